/*
 * Turns a body's element lists into vertex arrays and render elements, and draws a tree of bodies
 * from them with OpenGL. A rebuild gives each distinct combination of vertex, texture coordinates
 * and normal one array entry, then packs polygons of one material into runs that index those
 * entries. Drawing goes down the tree, multiplying matrices on the way, and calls the geometry
 * step of a body when the current pass, opaque, transparent or see-through, has something for it.
 * Suitable opaque bodies are not drawn on the spot but handed to a batch, which merges them into
 * one array in the coordinates of the frame. The batch recognises unchanged bodies by the stamp
 * that a rebuild renews, so arrays must not change without a new stamp. Per-draw flags are cleared
 * after a body is drawn and have to be set again before the next draw.
 */
#include "animgraphics/RagBodyDrawContext.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagBodyRenderElement.h"
#include "animgraphics/RagGLPicker.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagSliderGroup.h"
#include "animgraphics/RagTexturedPolygon.h"
#include "animgraphics/RagVertex.h"
#include "graphics/RgGl.h"
#include "graphics/RgGlExtensions.h"
#include "graphics/RgGlShapes.h"
#include "model/RaMaterial.h"

bool RagBody::vertexArraysEnabled = true;
bool RagBody::materialLighting = true;

uint64_t RagBodyNewStamp()
{
    // The counter is raised before it is returned, so the first stamp is 1 and 0 is not handed
    // out.
    static uint64_t last = 0;
    return ++last;
}

// ---- Rebuild batch ----

void RagBodyRebuildBatch::setDeferred(bool on)
{
    // The flag has to change before the loop: each rebuild asks noteRebuild, which would put the
    // body straight back into the queue while deferred is still set. The queue is swapped out
    // first, so the loop does not walk a set that could change under it.
    deferred = on;
    std::set<RagBody*> queued;
    queued.swap(pending);
    if (!on)
        for (RagBody* body : queued)
            body->rebuildRenderArrays(this);
}

// True tells the caller to stop, because the body is queued for later; the set keeps a body once
// however often it asks. False means the rebuild goes ahead now and is counted.
bool RagBodyRebuildBatch::noteRebuild(RagBody* body)
{
    if (deferred) {
        pending.insert(body);
        return true;
    }
    ++rebuildCounts[body];
    return false;
}

int RagBodyRebuildBatch::rebuildCount(RagBody* body) const
{
    // Looked up with find so that asking about a body does not add an entry. Requests that are
    // still queued are not in the count.
    std::map<RagBody*, int>::const_iterator it = rebuildCounts.find(body);
    return it == rebuildCounts.end() ? 0 : it->second;
}

namespace {

// m := m x b, both column-major as GL multiplies them.
void multiplyOnto(float m[16], const float b[16])
{
    // The product is built aside because each column of the result reads the whole of the old m.
    float out[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c * 4 + r] = m[r] * b[c * 4] + m[4 + r] * b[c * 4 + 1] + m[8 + r] * b[c * 4 + 2] +
                             m[12 + r] * b[c * 4 + 3];
    std::copy(out, out + 16, m);
}

// Alpha byte of a packed colour as GL will draw it.
uint32_t drawnAlpha(uint32_t packed) { return RgGlApplyColorOverride(packed) >> 24; }

// The colour bits and the alpha travel separately: the top byte of packed is masked off, and the
// alpha argument alone decides the opacity.
void flatColour(uint32_t packed, uint8_t alpha) { RagMaterial::applyColor(packed & 0xFFFFFF, alpha); }

typedef void (*ClientActiveTextureFn)(GLenum);

// Texture coordinate pointers belong to the client-active unit; without
// multitexture there is only unit 0 anyway.
void clientActiveUnit0()
{
    // The entry point is looked up once, on first use, and a failed lookup is remembered too.
    // Later calls only test the pointer.
    static bool looked = false;
    static ClientActiveTextureFn fn = nullptr;
    if (!looked) {
        fn = reinterpret_cast<ClientActiveTextureFn>(RgGlGetProcAddress("glClientActiveTexture"));
        looked = true;
    }
    if (fn)
        fn(GL_TEXTURE0);
}

// A strict order that keeps NaN depths out of the sort's way.
bool depthLess(float a, float b)
{
    // Two NaN depths compare as equal and a NaN sorts after each number. A plain less-than would
    // make NaN equal to everything, which breaks the ordering std::sort relies on.
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

// The element's vertices, texture coordinates (or null) and the normal of
// its vertex i, for the kinds drawn from the arrays.
struct ArrayElement {
    // The pointers are borrowed from the element, so an instance must not outlive it. For kinds
    // outside the switch count stays 0, and loops over the corners do nothing.
    RagVertex** vertices = nullptr;
    int count = 0;
    const RaTextureCoords* coords = nullptr;
    const RtPoint* faceNormal = nullptr;  // polygons: one for all vertices
    const RtPoint* meshNormals = nullptr;  // meshes: one per vertex

    explicit ArrayElement(const Rag_BodyElement* e)
    {
        switch (e->kind) {
        case Rag_BodyElement::Polygon:
        case Rag_BodyElement::TexturedPolygon: {
            const RagPolygon* p = static_cast<const RagPolygon*>(e);
            vertices = p->vertices;
            count = p->vertexCount;
            faceNormal = &p->normal;
            if (e->kind == Rag_BodyElement::TexturedPolygon)
                coords = static_cast<const RagTexturedPolygon*>(e)->texCoords;
            break;
        }
        case Rag_BodyElement::TMesh:
        case Rag_BodyElement::TexturedTMesh: {
            const RagTMesh* m = static_cast<const RagTMesh*>(e);
            vertices = m->vertices;
            count = m->vertexCount;
            meshNormals = m->faceNormals;
            if (e->kind == Rag_BodyElement::TexturedTMesh)
                coords = static_cast<const RagTexturedTMesh*>(e)->texCoords;
            break;
        }
        default:
            break;
        }
    }

    // The normal is passed in because one corner is entered under two normals. Coordinates become
    // part of the key only when the element has them, so a vertex with two different texture
    // positions gets two entries.
    RagRenderKey key(int i, const RtPoint& normal) const
    {
        return coords ? RagRenderKey(vertices[i], coords[i].s, coords[i].t, normal)
                      : RagRenderKey(vertices[i], normal);
    }
    RtPoint elementNormal(int i) const
    {
        if (faceNormal)
            return *faceNormal;
        return meshNormals ? meshNormals[i] : RtPoint();
    }
};

// Whether the three blend effects of v move it by the slider values h,
// h + 1, h + 2 of group, each on its own axis.
bool unitBlendTriple(const RagVertex& v, int& h, RagSliderGroup*& group)
{
    // Example: effects on sliders 4, 5 and 6 of one group, moving by (1,0,0), (0,1,0) and (0,0,1)
    // in that order, give h = 4. The comparison is exact, so a step of 0.999 fails. h and group
    // may have been written even when the result is false.
    if (v.effects.count != 3)
        return false;
    static const float unit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
        if (v.effects[k]->kind != Ra_VertexEffect::Blend)
            return false;
        const RagVertexBlendEffect* b = static_cast<const RagVertexBlendEffect*>(v.effects[k]);
        if (b->dx != unit[k][0] || b->dy != unit[k][1] || b->dz != unit[k][2])
            return false;
        if (k == 0) {
            h = b->sliderIndex;
            group = b->group;
        } else if (b->sliderIndex != h + k || b->group != group) {
            return false;
        }
    }
    return true;
}

void corner(const float c[3], const float centre[3])
{
    // The normal points from the box centre out through the corner, which lets lines be lit
    // although they have no surface. A corner lying on the centre keeps a zero normal instead of
    // dividing by zero. GL takes the current normal with the vertex, so the normal is sent first.
    float n[3] = {c[0] - centre[0], c[1] - centre[1], c[2] - centre[2]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0)
        for (float& x : n)
            x /= length;
    RgGlNormal3fv(n);
    RgGlVertex3fv(c);
}

}  // namespace

// ---- Lists and render arrays ----

void RagBody::rebuild()
{
    RagBodyRebuildBatch batch;
    sortElementsByTransparency(&batch);
}

// With arrays on, the opaque and transparent lists are taken as they stand and only the arrays are
// made anew. Changes that move an element between the lists need the sorting path instead.
void RagBody::refresh(RagBodyRebuildBatch* batch)
{
    computeBoundingBox();
    if (vertexArraysEnabled)
        rebuildRenderArrays(batch);
    else
        rebuild();
}

void RagBody::refresh()
{
    RagBodyRebuildBatch batch;
    refresh(&batch);
}

// Children are handled before this body's flag is set, because hasTransparent covers the whole
// subtree and draw uses it to skip the subtree. The recursive call stands outside the
// or-expression, so a transparent child does not keep its later siblings from being updated.
void RagBody::rebuildRenderArraysTree(RagBodyRebuildBatch* batch)
{
    if (batch)
        sortElementsByTransparency(batch);
    bool childTransparent = false;
    for (int i = 0; i < children.count; ++i) {
        children[i]->rebuildRenderArraysTree(batch);
        childTransparent = childTransparent || children[i]->hasTransparent;
    }
    hasTransparent = transparentElements.count > 0 || childTransparent || bonesTransparent();
}

void RagBody::rebuildRenderArrays(RagBodyRebuildBatch* batch)
{
    // The array switch is tested first, so nothing is queued or counted while arrays are off. A
    // true from noteRebuild means the batch will call again later.
    if (!vertexArraysEnabled || (batch && batch->noteRebuild(this)))
        return;
    // Taken before the early returns below, so that a body that has become empty also looks
    // changed to a batch that remembers the old stamp.
    renderArraysStamp = RagBodyNewStamp();
    vertexArray.freeAll();
    normalArray.freeAll();
    texCoordArray.freeAll();
    deleteRenderElements();
    if (elementCount == 0)
        return;
    // Tried once the arrays are empty, since it fills them itself. On success the body has its
    // single render element and the general path must not run.
    if (buildAnimatedGeometry())
        return;

    // map gives the array position of a key and keys lists the keys in that position order; the
    // render elements later find their indices through map.
    RagRenderKeyMap map;
    std::vector<RagRenderKey> keys;
    collectArrayEntries(map, keys);
    const int n = int(keys.size());
    if (n > 0) {
        // Entry k takes three floats at 3k for position and normal and two at 2k for texture
        // coordinates: entry 5 starts at 15, 15 and 10. One index therefore serves the three
        // arrays.
        vertexArray.resizeStorage(3 * n);
        normalArray.resizeStorage(3 * n);
        texCoordArray.resizeStorage(2 * n);
        for (int k = 0; k < n; ++k) {
            const RagRenderKey& key = keys[k];
            float* p = vertexArray.data + 3 * k;
            float* nrm = normalArray.data + 3 * k;
            float* t = texCoordArray.data + 2 * k;
            p[0] = key.vertex->x, p[1] = key.vertex->y, p[2] = key.vertex->z;
            nrm[0] = key.normal.x, nrm[1] = key.normal.y, nrm[2] = key.normal.z;
            // Entries without coordinates still fill their slot, or the indices of the texture
            // array would drift from those of the other two.
            t[0] = key.hasTexCoord ? key.s : 0.0f;
            t[1] = key.hasTexCoord ? key.t : 0.0f;
        }
    }
    // One slot per element is the usual upper bound, since runs of polygons share a render
    // element. Only the first renderElementCount slots are in use.
    renderElements.resizeFill(elementCount, nullptr);
    buildRenderElements(opaqueElements, false, map);
    buildRenderElements(transparentElements, true, map);
}

// Elements with vertex effects are left out because their vertices move between frames; they get
// render elements that draw the element itself. The others enter each corner twice, and shared
// corners collapse into one entry.
void RagBody::collectArrayEntries(RagRenderKeyMap& map, std::vector<RagRenderKey>& keys) const
{
    // The corner total gives the reserve below its upper bound: a quad has 4 corners and so at
    // most 8 keys, fewer when the vertex and face normals agree.
    size_t corners = 0;
    for (int i = 0; i < elementCount; ++i)
        if (!elements[i]->hasVertexEffects())
            corners += size_t(ArrayElement(elements[i]).count);
    keys.reserve(keys.size() + 2 * corners);
    auto add = [&](const RagRenderKey& key) {
        // No node is made for a key already there.
        if (map.try_emplace(key, int(keys.size())).second)
            keys.push_back(key);
    };
    for (int i = 0; i < elementCount; ++i) {
        const Rag_BodyElement* e = elements[i];
        if (e->hasVertexEffects())
            continue;
        const ArrayElement a(e);
        for (int k = 0; k < a.count; ++k) {
            // The entry with the vertex normal serves smooth shading, the one with the element's
            // own normal flat shading. Both are kept so that switching the shading needs no
            // rebuild.
            add(a.key(k, a.vertices[k]->normal));
            add(a.key(k, a.elementNormal(k)));
        }
    }
}

// Consecutive polygons of one material become one render element. Plain and textured runs are
// collected side by side, and a mesh in between does not close them. Example: two plain polygons,
// a mesh and a third plain polygon, all of one material, give the mesh first and then one run of
// three. The result may thus differ from the list order.
void RagBody::buildRenderElements(const RtDArray<Rag_BodyElement*>& list, bool transparent,
                                  const RagRenderKeyMap& map)
{
    auto append = [&](Rag_BodyRenderElement* r) {
        if (renderElementCount >= renderElements.count)
            renderElements.resizeFill(renderElementCount + 1, nullptr);
        renderElements[renderElementCount++] = r;
    };
    auto toArray = [](const auto& run, auto& out) {
        out.resizeStorage(int(run.size()));
        std::copy(run.begin(), run.end(), out.data);
    };
    std::vector<RagPolygon*> plainRun;
    std::vector<RagTexturedPolygon*> texturedRun;
    auto closePlain = [&]() {
        // An empty run adds nothing, so the closing calls after the loop can be made
        // unconditionally.
        if (plainRun.empty())
            return;
        RtDArray<RagPolygon*> run;
        toArray(plainRun, run);
        RagPolyGroupRenderElement* r = new RagPolyGroupRenderElement(transparent);
        r->build(map, run);
        append(r);
        plainRun.clear();
    };
    auto closeTextured = [&]() {
        if (texturedRun.empty())
            return;
        RtDArray<RagTexturedPolygon*> run;
        toArray(texturedRun, run);
        RagTPolyGroupRenderElement* r = new RagTPolyGroupRenderElement(transparent);
        r->build(map, run);
        append(r);
        texturedRun.clear();
    };

    for (int i = 0; i < list.count; ++i) {
        Rag_BodyElement* e = list[i];
        // Tested before the kind, because such an element has no entries in map whatever its kind
        // is.
        if (e->hasVertexEffects()) {
            append(new RagBasicRenderElement(e, transparent));
        } else if (e->kind == Rag_BodyElement::TMesh || e->kind == Rag_BodyElement::TexturedTMesh) {
            RagTMeshRenderElement* r = new RagTMeshRenderElement(static_cast<RagTMesh*>(e), transparent);
            r->build(map);
            append(r);
        } else if (e->kind == Rag_BodyElement::Polygon) {
            RagPolygon* p = static_cast<RagPolygon*>(e);
            // Comparing with the front is enough: a polygon joins only when it matches, so the
            // members of a run share one material.
            if (!plainRun.empty() && plainRun.front()->material != p->material)
                closePlain();
            plainRun.push_back(p);
        } else if (e->kind == Rag_BodyElement::TexturedPolygon) {
            RagTexturedPolygon* p = static_cast<RagTexturedPolygon*>(e);
            // hasAlpha splits runs as well as the material does, since a textured run is drawn
            // under one setting for its polygons.
            if (!texturedRun.empty() &&
                (texturedRun.front()->material != p->material || texturedRun.front()->hasAlpha != p->hasAlpha))
                closeTextured();
            texturedRun.push_back(p);
        } else {
            append(new RagBasicRenderElement(e, transparent));
        }
    }
    // The last runs are still open when the list ends; without these calls their polygons would
    // not be drawn.
    closePlain();
    closeTextured();
}

// Handles a body whose vertex positions are taken directly from slider values, so that one render
// element can draw it. The old geometry map goes first, and a new one is made only after the last
// check has passed, so a null map marks a body on the general path.
bool RagBody::buildAnimatedGeometry()
{
    delete geometryMap;
    geometryMap = nullptr;
    // The count comparison demands effects on each vertex, as effectVertices has one entry per
    // vertex that has them. Transparent elements rule the body out because the single render
    // element is made for the opaque list alone.
    if (vertices.count == 0 || effectVertices.count != vertices.count || transparentElements.count > 0 ||
        opaqueElements.count == 0)
        return false;

    RagSliderGroup* group = nullptr;
    RtDArray<int> valueIndex;
    valueIndex.resizeStorage(vertices.count);
    for (int i = 0; i < vertices.count; ++i) {
        int h = -1;
        RagSliderGroup* g = nullptr;
        if (!vertices[i] || !unitBlendTriple(*vertices[i], h, g))
            return false;
        // The first vertex fixes the group that the others must share. With 6 values in the group,
        // h may be at most 3, as h + 2 = 5 is the last index.
        if (i == 0)
            group = g;
        // Three values from h on must exist in the group when it is built.
        if (g != group || !g || h < 0 || h + 2 >= g->values.count)
            return false;
        valueIndex[i] = h;
    }

    RagMaterial* material = nullptr;
    for (int i = 0; i < opaqueElements.count; ++i) {
        const Rag_BodyElement* e = opaqueElements[i];
        if (e->kind != Rag_BodyElement::Polygon)
            return false;
        // Elements without a material are accepted and drawn under the material the others share.
        // Two different materials, or none at all, rule the body out.
        if (e->material) {
            if (material && e->material != material)
                return false;
            material = e->material;
        }
    }
    if (!material)
        return false;

    // The render element is given the addresses of the body's own array and vertex list, so both
    // must stay in place while it exists.
    RagAnimatedGeoRenderElement* r = new RagAnimatedGeoRenderElement(material, &vertexArray, &vertices);
    // A failed build may have filled part of the arrays. They are emptied again so that the
    // general path starts from nothing.
    if (!r->build(normalArray, opaqueElements)) {
        delete r;
        vertexArray.freeAll();
        normalArray.freeAll();
        return false;
    }
    renderElements.resizeFill(1, nullptr);
    renderElements[0] = r;
    renderElementCount = 1;
    geometryMap = new RagBodyGeometryMap;
    geometryMap->valueIndex = valueIndex;
    geometryMap->group = group;
    return true;
}

// ---- Drawing the tree ----

void RagBody::resetDrawFlags()
{
    // With drawElements and drawBones off as well, a body shows nothing until its flags are set
    // again for the next draw.
    seeThrough = false;
    pickable = true;
    drawBoundingBox = false;
    axesMode = 0;
    boxProxy = wireframe = flatShading = drawElements = drawBones = noDeform = bonesOnlyWhenPicking = false;
}

// The order matters: the body's matrix, the callback's transform, the scale, the geometry, the
// second callback, then the children. Children inherit both the matrix and the scale, so a scale
// of 2 here and 0.5 in a child cancel out for that child.
void RagBody::draw(RagBodyDrawContext& ctx, bool pushMatrix)
{
    // Skips the whole subtree, since hasTransparent includes the descendants. The see-through pass
    // cannot use this shortcut, because see-through bodies draw their opaque elements there too.
    // The return comes before the flags are reset, so skipped bodies keep theirs.
    if (ctx.transparentPass && !ctx.seeThroughPass && !hasTransparent)
        return;
    const bool drawnInPass = seeThrough == ctx.seeThroughPass;
    uint16_t depth = 0;
    if (pushMatrix)
        depth = RgGlPushMatrix();
    RgGlMultMatrix(drawMatrix.m);
    float outerMatrix[16];
    // Batched bodies are drawn after the GL matrix has moved on, so the product is also kept in
    // memory. The outer value is saved here because this copy has no stack of its own.
    if (ctx.batch) {
        std::copy(ctx.batchMatrix, ctx.batchMatrix + 16, outerMatrix);
        multiplyOnto(ctx.batchMatrix, drawMatrix.m);
    }

    RagGLPicker& picker = RagGLPicker::instance();
    if (picker.isPicking() && pickable && drawnInPass && (elementCount > 0 || bones.count > 0))
        RgGlLoadName(picker.addName(this));

    if (ctx.preDraw) {
        RtCoordSystem transform;
        // Only the batch's copy is multiplied by the transform here. A callback that returns true
        // has to apply the same transform to the GL matrix itself, or batched and directly drawn
        // bodies would part.
        const bool hasTransform = ctx.preDraw(this, &ctx, &transform, ctx.preDrawData);
        if (hasTransform && ctx.batch)
            multiplyOnto(ctx.batchMatrix, transform.m);
        if (drawnInPass && !boxProxy && drawElements && effectVertices.count > 0) {
            evaluateAllEffects(hasTransform ? &transform : nullptr);
            if (ctx.recomputeNormals && vertices.count > 0)
                computeNormals();
        }
    }

    const float s = scale();
    RgGlScale(s, s, s);
    if (ctx.batch) {
        const float scaling[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
        multiplyOnto(ctx.batchMatrix, scaling);
    }
    // In the transparent pass a body may be visited only for a transparent descendant. Its own
    // geometry is then left out, but the walk goes on to the children.
    if (ctx.seeThroughPass || !ctx.transparentPass || transparentElements.count > 0 || bonesTransparent())
        drawGeometry(ctx);
    if (ctx.postDraw)
        ctx.postDraw(this, &ctx, children.count > 0, ctx.postDrawData);
    // The last child needs no push of its own: what it leaves on the matrix is discarded by the
    // pop of the nearest ancestor that pushed. A chain of single children therefore uses one stack
    // level instead of one per body. Nothing after this loop may rely on this body's matrix.
    for (int i = 0; i < children.count; ++i)
        children[i]->draw(ctx, i < children.count - 1);
    // Restored whether or not the GL matrix was pushed, so the next sibling starts from its
    // parent's matrix.
    if (ctx.batch)
        std::copy(outerMatrix, outerMatrix + 16, ctx.batchMatrix);
    resetDrawFlags();
    if (pushMatrix)
        RgGlPopMatrix(depth);
}

void RagBody::drawWithOwnMatrix()
{
    // Uses a context of its own instead of the caller's. Neither scale_ nor the children take
    // part.
    RagBodyDrawContext empty;
    const uint16_t depth = RgGlPushMatrix();
    RgGlMultMatrix(drawMatrix.m);
    drawGeometry(empty);
    RgGlPopMatrix(depth);
}

void RagBody::drawGeometry(RagBodyDrawContext& ctx)
{
    RagGLPicker& picker = RagGLPicker::instance();
    const bool picking = picker.isPicking();
    // A body belongs to either the see-through pass or the ordinary ones, by its flag. The axes
    // and the selection box further down stand outside this test and have conditions of their own.
    if (seeThrough == ctx.seeThroughPass) {
        if (picking && pickable && (elementCount > 0 || bones.count > 0))
            RgGlLoadName(picker.addName(this));
        if (wireframe && !boxProxy) {
            RgGlSetPolygonMode(1);
            RgGlSetLineWidth(1);
        }
        // The pass decides which bones are drawn, so opaque and transparent ones of the same body
        // come up in different passes. The override reaches bones only when it was set for them
        // too.
        if (drawBones && (picking || !bonesOnlyWhenPicking))
            drawBoneElements(false, ctx.transparentPass, ctx.faceMaterials, wireframe,
                             overrideOnBones && overrideMaterial ? overrideMaterial : ctx.boneMaterial);

        if (drawElements && elementCount > 0) {
            if (boxProxy) {
                RagMaterial* m = overrideMaterial ? overrideMaterial : mainMaterial;
                bool wasTexturing = true;
                // The box has no texture coordinates, so texturing is switched off for it.
                // Transparency is worked out again for that state because the pass test below
                // reads it; both values are put back after the box, since other elements share the
                // material.
                if (m) {
                    wasTexturing = m->texturingOn;
                    m->texturingOn = false;
                    m->transparent = m->computeTransparent();
                }
                bool drawBox = false;
                if (materialColoring) {
                    // A missing material counts as opaque, so the box is drawn in exactly one of
                    // the two passes.
                    drawBox = (m && m->transparent) == ctx.transparentPass;
                    if (drawBox)
                        applyDrawMaterial(m);
                } else if (!ctx.transparentPass) {
                    drawBox = true;
                    flatColour(flatColor, 255);
                }
                if (drawBox) {
                    if (wireframe) {
                        RgGlSetLineWidth(1);
                        drawBoxOutline(0);
                    } else {
                        drawSolidBox();
                    }
                }
                if (m) {
                    m->texturingOn = wasTexturing;
                    m->transparent = m->computeTransparent();
                }
            } else if (ctx.transparentPass) {
                // Three ways to colour the elements are tried in turn: one override material, each
                // element's own material, or a flat colour with alpha below 255. When none
                // applies, an opaque override or an opaque flat colour has been dealt with in the
                // opaque pass and nothing is drawn here.
                const bool seeThroughHere = ctx.seeThroughPass && seeThrough;
                bool draw = true, bind = false;
                if ((overrideMaterial && overrideMaterial->transparent) || seeThroughHere) {
                    applyDrawMaterial(overrideMaterial);
                } else if (!overrideMaterial && materialColoring) {
                    bind = true;
                } else if (!overrideMaterial && drawnAlpha(flatColor) < 255) {
                    flatColour(flatColor, uint8_t(flatColor >> 24));
                } else {
                    draw = false;
                }
                if (draw) {
                    // Sorted copies: the lists keep the order the render
                    // elements were built from.
                    if (seeThroughHere) {
                        // Opaque elements go first so that the transparent ones blend over them.
                        RtDArray<Rag_BodyElement*> opaque(opaqueElements);
                        sortByDepth(opaque);
                        drawElementList(opaque, bind, flatShading);
                    }
                    RtDArray<Rag_BodyElement*> transparent(transparentElements);
                    sortByDepth(transparent);
                    drawElementList(transparent, bind, flatShading);
                }
            } else {
                // The counterpart of the choice above: a transparent override or a flat colour
                // with alpha below 255 leaves the elements to the transparent pass. A flat colour
                // whose drawn alpha is 0x80 is skipped here, one with 0xFF is drawn.
                bool draw = true, bind = false;
                if (overrideMaterial) {
                    draw = !overrideMaterial->transparent;
                    if (draw)
                        applyDrawMaterial(overrideMaterial);
                } else if (materialColoring) {
                    bind = true;
                } else if (drawnAlpha(flatColor) == 255) {
                    flatColour(flatColor, 255);
                } else {
                    draw = false;
                }
                // Only bodies drawn with their own materials can join a batch, since the batch
                // binds the material of each run itself and knows nothing of an override or flat
                // colour.
                const bool batched = draw && bind && ctx.batch && vertexArraysEnabled && vertices.count > 0 &&
                                     RagBodyBatch::takes(*this);
                if (batched) {
                    ctx.batch->add(*this, ctx.batchMatrix, flatShading);
                } else if (draw && flatShading) {
                    // Under one colour the split by transparency does not matter, so the full
                    // element list is drawn. With own materials the transparent elements must wait
                    // for their pass.
                    if (!bind) {
                        for (int i = 0; i < elementCount; ++i)
                            elements[i]->drawFlat();
                    } else if (vertexArraysEnabled) {
                        if (vertices.count > 0)
                            drawRenderArraysFlat(true);
                    } else {
                        drawElementList(opaqueElements, true, true);
                    }
                } else if (draw) {
                    if (vertexArraysEnabled)
                        drawRenderArrays(bind);
                    else
                        drawElementList(opaqueElements, bind, false);
                }
            }
        }
        if (wireframe)
            RgGlSetPolygonMode(2);
    }
    if (!ctx.transparentPass) {
        // Labels may be drawn over everything: the bodies before come first.
        if (axesMode == 2 && ctx.batch && (!seeThrough || ctx.axesOnSeeThrough))
            ctx.batch->flush();
        if (axesMode != 0 && (!seeThrough || ctx.axesOnSeeThrough))
            drawAxes(axesMode == 2);
        if (drawBoundingBox)
            drawSelectionBox();
    }
}

// ---- Client arrays ----

void RagBody::drawRenderArrays(bool bindMaterials)
{
    if (vertices.count == 0)
        return;
    // The arrays are empty when the elements all have vertex effects. Their render elements need
    // no client arrays, so no client state is touched.
    const bool arrays = vertexArray.count > 0;
    if (arrays) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, vertexArray.data);
        glNormalPointer(GL_FLOAT, 0, normalArray.count > 0 ? normalArray.data : nullptr);
    }
    bool texCoords = false;
    for (int i = 0; i < renderElementCount; ++i) {
        Rag_BodyRenderElement* r = renderElements[i];
        // Transparent render elements are skipped only when materials are bound; under a single
        // colour set by the caller they belong to the same draw.
        if (bindMaterials && r->transparent)
            continue;
        // The coordinate array is switched only where textured and untextured elements meet.
        // Leaving it on for an untextured element would make GL read coordinates that element does
        // not use.
        if (arrays && r->isTextured() != texCoords) {
            texCoords = !texCoords;
            clientActiveUnit0();
            if (texCoords) {
                glTexCoordPointer(2, GL_FLOAT, 0, texCoordArray.count > 0 ? texCoordArray.data : nullptr);
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            } else {
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
        }
        r->draw(bindMaterials);
    }
    // Client state outlives the call, so an array left enabled would be read by the next draw
    // through a pointer that may no longer be valid.
    if (texCoords) {
        clientActiveUnit0();
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (arrays) {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

void RagBody::drawRenderArraysFlat(bool skipTransparent)
{
    if (vertices.count == 0)
        return;
    const bool arrays = vertexArray.count > 0;
    if (arrays) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, vertexArray.data);
        // Only the pointer is set here. The normal array is enabled in the loop, for the render
        // elements that read their normals from it.
        glNormalPointer(GL_FLOAT, 0, normalArray.count > 0 ? normalArray.data : nullptr);
    }
    bool texCoords = false, normals = false;
    for (int i = 0; i < renderElementCount; ++i) {
        Rag_BodyRenderElement* r = renderElements[i];
        if (skipTransparent && r->transparent)
            continue;
        if (arrays) {
            if (r->isTextured() != texCoords) {
                texCoords = !texCoords;
                clientActiveUnit0();
                if (texCoords) {
                    glTexCoordPointer(2, GL_FLOAT, 0, texCoordArray.count > 0 ? texCoordArray.data : nullptr);
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                } else {
                    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
                }
            }
            // With the array disabled GL uses the current normal for the vertices, which lets a
            // render element without array normals supply its own. Like the texture state, it is
            // switched only on a change.
            if (r->hasNormals() != normals) {
                normals = !normals;
                if (normals)
                    glEnableClientState(GL_NORMAL_ARRAY);
                else
                    glDisableClientState(GL_NORMAL_ARRAY);
            }
        }
        r->drawAlt();
    }
    if (texCoords) {
        clientActiveUnit0();
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (arrays) {
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
}

void RagBody::drawElementList(const RtDArray<Rag_BodyElement*>& list, bool bindMaterials, bool flatShading)
{
    for (int i = 0; i < list.count; ++i) {
        Rag_BodyElement* e = list[i];
        // An element without a material leaves the state of the element before it in force.
        if (bindMaterials)
            applyDrawMaterial(e->material);
        if (flatShading)
            e->drawFlat();
        else
            e->draw();
    }
}

void RagBody::sortByDepth(RtDArray<Rag_BodyElement*>& list)
{
    float m[16];
    // Depths are worked out once per element under the matrix current at the call, so the body's
    // matrix has to be in place before sorting.
    RgGlGetModelViewMatrix(m);
    std::vector<std::pair<float, Rag_BodyElement*>> byDepth;
    byDepth.reserve(list.count);
    for (int i = 0; i < list.count; ++i) {
        const Rag_BodyElement* e = list[i];
        const float x = (e->minX() + e->maxX()) / 2;
        const float y = (e->minY() + e->maxY()) / 2;
        const float z = (e->minZ() + e->maxZ()) / 2;
        // The third row of the column-major matrix gives the eye-space z of the box centre. The
        // eye looks along negative z, so ascending order puts the farthest first: -10 comes before
        // -3. Elements are ordered by their centres only, not split where they cross.
        byDepth.emplace_back(x * m[2] + y * m[6] + z * m[10] + m[14], list[i]);
    }
    std::sort(byDepth.begin(), byDepth.end(),
              [](const std::pair<float, Rag_BodyElement*>& a, const std::pair<float, Rag_BodyElement*>& b) {
                  return depthLess(a.first, b.first);
              });
    for (int i = 0; i < list.count; ++i)
        list[i] = byDepth[i].second;
}

void RagBody::applyDrawMaterial(RagMaterial* m)
{
    if (!m)
        return;
    // With lighting on, the material is made current as a whole; the lines below are reached only
    // for flat colours. A material without a diffuse attribute leaves the current colour as it is.
    if (materialLighting) {
        RagMakeCurrent(m);
        return;
    }
    const RaMatDiffuseAttr* diffuse = dynamic_cast<const RaMatDiffuseAttr*>(m->findAttr(Ra_MatAttr::Diffuse));
    if (!diffuse)
        return;
    // Clamped before the cast so that a component cannot spill into its neighbour's byte. Red goes
    // lowest: (1, 0.5, 0) gives 255, 127 and 0, packed as 0x007FFF.
    auto byte = [](float c) { return uint32_t(std::min(255.0f, std::max(0.0f, c * 255.0f))); };
    RagMaterial::applyColor(byte(diffuse->red) | byte(diffuse->green) << 8 | byte(diffuse->blue) << 16, 255);
}

// ---- Bones, axes and boxes ----

bool RagBody::bonesTransparent() const
{
    // The first two tests do not depend on the bone, so they decide at the first one; they stand
    // inside the loop so that a body without bones answers false.
    for (int i = 0; i < bones.count; ++i) {
        if (overrideMaterial)
            return overrideMaterial->transparent;
        if (!materialColoring)
            return drawnAlpha(flatColor) < 255;
        if (bones[i].material && bones[i].material->transparent)
            return true;
    }
    return false;
}

void RagBody::drawBoneElements(bool all, bool transparentWanted, const RtArray<RagMaterial*>* faceMaterials,
                               bool wireframeBones, RagMaterial* material)
{
    for (int i = 0; i < bones.count; ++i) {
        const RagBone& bone = bones[i];
        // Uses the same order as bonesTransparent: override, then the bone's own material, then
        // the flat colour. Calling it once for each value of transparentWanted draws a bone
        // exactly once.
        if (!all) {
            bool transparent;
            if (overrideMaterial)
                transparent = overrideMaterial->transparent;
            else if (materialColoring)
                transparent = bone.material && bone.material->transparent;
            else
                transparent = drawnAlpha(flatColor) < 255;
            if (transparent != transparentWanted)
                continue;
        }
        if (wireframeBones)
            bone.drawBoneLines(faceMaterials, material);
        else
            bone.drawBone(faceMaterials, material);
    }
}

void RagBody::drawAxes(bool labelled)
{
    // The root ignores axesSizePercent and keeps a length of 10 and a radius of 0.15. Other bodies
    // without elements use the same sizes scaled by their percentage.
    const float c = (id() == 0 ? 100.0f : axesSizePercent) / 100.0f;
    float length = 10.0f * c, radius = 0.15f * c;
    if (id() != 0 && elementCount > 0) {
        ensureBox();
        float f = FLT_MAX;
        for (int axis = 0; axis < 3; ++axis) {
            const float lo = box[2 * axis], hi = box[2 * axis + 1];
            float d;
            // An axis whose range contains the origin counts the nearer face, any other the
            // farther one. For x -2..6, y 3..5 and z -4..-1 the distances are 2, 5 and 4, so f is
            // 2.
            if (lo <= 0 && 0 <= hi)
                d = std::min(std::fabs(lo), std::fabs(hi));
            else if (lo > 0)
                d = std::fabs(hi);
            else
                d = std::fabs(lo);
            f = std::min(f, d);
        }
        // The 8 units on top of f let the arrows reach out of the box along its shortest axis: f =
        // 2 gives a length of 10 at 100 percent.
        length = (f + 8.0f) * c;
        radius = 0.1f * c;
    }
    static const char* const labels[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        if (axisMaterials)
            applyDrawMaterial(axisMaterials[axis]);
        RgArrow arrow;
        arrow.length = length;
        arrow.start = RtPoint(0, 0, 0);
        arrow.vector = RtPoint(axis == 0 ? length : 0, axis == 1 ? length : 0, axis == 2 ? length : 0);
        // The label sits a little past the tip, at 10.5 for a length of 10.
        arrow.labelPosition = arrow.vector * 1.05f;
        arrow.radius = radius;
        arrow.label = labelled ? labels[axis] : nullptr;
        arrow.withHead = 1;
        arrow.lineWidth = 0;
        RgDrawArrow(arrow);
        // A label is drawn in its own colour behind the material's back.
        if (labelled)
            RagMaterial::releaseCurrent();
    }
}

void RagBody::drawSolidBox()
{
    if (elementCount == 0 && bones.count == 0)
        return;
    ensureBox();
    const float x0 = box[0], x1 = box[1], y0 = box[2], y1 = box[3], z0 = box[4], z1 = box[5];
    struct Face {
        float n[3];
        float v[4][3];
    };
    // The corners of each face run counter-clockwise seen from outside, matching the outward
    // normal. Changing their order would turn the face round for culling and two-sided lighting.
    const Face faces[6] = {
        {{0, 0, -1}, {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}},
        {{0, 0, 1}, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}},
        {{-1, 0, 0}, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}},
        {{1, 0, 0}, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}},
        {{0, 1, 0}, {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}},
        {{0, -1, 0}, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}},
    };
    for (const Face& face : faces) {
        RgGlBeginPolygon();
        RgGlNormal3fv(face.n);
        for (const auto& v : face.v)
            RgGlVertex3fv(v);
        RgGlEndPolygon();
    }
}

void RagBody::drawBoxOutline(float margin)
{
    float lo[3], hi[3];
    // A body with nothing in it still gets a box of 2 units to each side, so its outline can be
    // seen; a margin of 0.5 makes that 2.5.
    if (elementCount == 0 && bones.count == 0) {
        for (int axis = 0; axis < 3; ++axis)
            lo[axis] = -2.0f, hi[axis] = 2.0f;
    } else {
        ensureBox();
        for (int axis = 0; axis < 3; ++axis)
            lo[axis] = box[2 * axis], hi[axis] = box[2 * axis + 1];
    }
    float centre[3];
    for (int axis = 0; axis < 3; ++axis) {
        lo[axis] -= margin;
        hi[axis] += margin;
        centre[axis] = (lo[axis] + hi[axis]) / 2;
    }
    // Corner k of a face: x from bit 0 of the loop order, y from bit 1.
    auto at = [&](int k, float z, float out[3]) {
        // The corners follow the edge of the rectangle. Plain counting order, with (0,1) before
        // (1,1), would draw a diagonal.
        static const int loop[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        out[0] = loop[k][0] ? hi[0] : lo[0];
        out[1] = loop[k][1] ? hi[1] : lo[1];
        out[2] = z;
    };
    // Two closed loops give the eight edges at the low and high z; the four strips below add the
    // edges that join them.
    for (float z : {lo[2], hi[2]}) {
        RgGlBeginLineLoop();
        for (int k = 0; k < 4; ++k) {
            float c[3];
            at(k, z, c);
            corner(c, centre);
        }
        RgGlEndLineLoop();
    }
    for (int k = 0; k < 4; ++k) {
        float a[3], b[3];
        at(k, lo[2], a);
        at(k, hi[2], b);
        RgGlBeginLineStrip();
        corner(a, centre);
        corner(b, centre);
        RgGlEndLineStrip();
    }
}

void RagBody::drawSelectionBox()
{
    RagMaterial::applyColor(boxColor, 255);
    RgGlSetLineWidth(1);
    // The margin keeps the lines clear of the body's own outermost faces, which would otherwise
    // cover them in part.
    drawBoxOutline(0.5f);
}

// ---- Bodies drawn from one array ----

bool RagBodyBatch::enabled = true;

void RagBodyBatch::begin()
{
    // The matrices given to add are relative to this one, so it has to be read before the walk
    // over the tree changes the model-view matrix.
    glGetFloatv(GL_MODELVIEW_MATRIX, frame_);
    pending_.clear();
    // Groups from the frame before are kept and numbered from 0 again, so the n-th flush of this
    // frame is compared with the n-th flush of the last.
    next_ = 0;
}

// The two arrays must have the same length because make reads a position and a normal through one
// index. A body whose render elements are all transparent is refused, as it would add nothing.
bool RagBodyBatch::takes(const RagBody& body)
{
    if (body.wireframe || body.boxProxy || body.vertexArray.count == 0 ||
        body.normalArray.count != body.vertexArray.count)
        return false;
    bool any = false;
    for (int i = 0; i < body.renderElementCount; ++i) {
        const Rag_BodyRenderElement* r = body.renderElements[i];
        if (!r || r->transparent)
            continue;
        // Plain polygon runs only: their lists index the body's arrays.
        if (r->kind != Rag_BodyRenderElement::PolyGroup)
            return false;
        any = true;
    }
    return any;
}

// Only the address of the body is stored, and its arrays are read when the batch is flushed. The
// body must exist and keep its arrays until then.
void RagBodyBatch::add(const RagBody& body, const float matrix[16], bool faceNormals)
{
    Entry e;
    e.body = &body;
    // The stamp shows that the arrays are the same ones, which the address alone cannot: a new
    // body may be placed where a deleted one stood.
    e.stamp = body.renderArraysStamp;
    e.faceNormals = faceNormals;
    std::copy(matrix, matrix + 16, e.matrix);
    pending_.push_back(e);
}

void RagBodyBatch::make(Group& group)
{
    group.vertices.clear();
    group.runs.clear();
    // Runs of one material in the order the bodies draw them.
    std::vector<RagMaterial*> materials;
    // Triangles are gathered per material across the bodies, so bodies sharing a material end up
    // in one draw call.
    std::vector<std::vector<float>> perMaterial;
    for (const Entry& e : group.entries) {
        const RagBody& b = *e.body;
        const float* m = e.matrix;
        // Normals through the inverse transpose of the upper 3 x 3, kept at
        // their length, as GL's rescaling keeps unit normals unit.
        const double a = m[0], bb = m[4], c = m[8], d = m[1], ee = m[5], f = m[9], g = m[2], h = m[6],
                     k = m[10];
        // n holds the cofactors of the upper 3 x 3 by rows. For a scale of (2,1,1) they are 1, 2,
        // 2 on the diagonal, and dividing by the determinant 2 gives 0.5, 1, 1, the factors a
        // normal needs under that scale.
        const double det = a * (ee * k - f * h) - bb * (d * k - f * g) + c * (d * h - ee * g);
        double n[9] = {ee * k - f * h, -(d * k - f * g), d * h - ee * g,
                       -(bb * k - c * h), a * k - c * g, -(a * h - bb * g),
                       bb * f - c * ee, -(a * f - c * d), a * ee - bb * d};
        // The length is set again later, so the division matters for its sign: a mirroring matrix
        // has a negative determinant and would otherwise turn the normals round. A zero
        // determinant leaves the cofactors undivided.
        if (det != 0)
            for (double& x : n)
                x /= det;
        for (int i = 0; i < b.renderElementCount; ++i) {
            const Rag_BodyRenderElement* r = b.renderElements[i];
            if (!r || r->transparent)
                continue;
            // The cast relies on takes, which refuses a body with an opaque render element of
            // another kind.
            const RagPolyGroupRenderElement* p = static_cast<const RagPolyGroupRenderElement*>(r);
            // The two lists hold the same polygons; the choice decides whether the indices lead to
            // the face normals or to the vertex normals.
            const RagTriangleIndexList& list = e.faceNormals ? p->trianglesB : p->trianglesA;
            if (list.used <= 0)
                continue;
            size_t at = std::find(materials.begin(), materials.end(), p->material) - materials.begin();
            if (at == materials.size()) {
                materials.push_back(p->material);
                perMaterial.emplace_back();
            }
            std::vector<float>& out = perMaterial[at];
            const int count = 3 * list.triangleCount;
            // The indices are resolved into separate vertices, since the transformed copies of
            // different bodies share nothing. The draw can then do without an index list.
            for (int v = 0; v < count; ++v) {
                const int index = list.indices[v];
                const float* pos = b.vertexArray.data + 3 * index;
                const float* nrm = b.normalArray.data + 3 * index;
                for (int row = 0; row < 3; ++row)
                    out.push_back(m[row] * pos[0] + m[4 + row] * pos[1] + m[8 + row] * pos[2] + m[12 + row]);
                // The cofactors over the determinant are the inverse's transpose.
                double t[3];
                for (int row = 0; row < 3; ++row)
                    t[row] = n[3 * row] * nrm[0] + n[3 * row + 1] * nrm[1] + n[3 * row + 2] * nrm[2];
                const double length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
                const double want = std::sqrt(double(nrm[0]) * nrm[0] + double(nrm[1]) * nrm[1] +
                                              double(nrm[2]) * nrm[2]);
                // A normal that comes out as zero stays zero instead of dividing by zero.
                const double s = length > 0 ? want / length : 0;
                for (int row = 0; row < 3; ++row)
                    out.push_back(float(t[row] * s));
            }
        }
    }
    for (size_t i = 0; i < materials.size(); ++i) {
        // A vertex takes six floats, so sizes are divided by 6. Materials with 36 and 18 floats
        // become the runs first 0, count 6 and first 6, count 3.
        const int first = int(group.vertices.size() / 6);
        group.vertices.insert(group.vertices.end(), perMaterial[i].begin(), perMaterial[i].end());
        group.runs.push_back({materials[i], first, int(perMaterial[i].size() / 6)});
    }
}

void RagBodyBatch::flush()
{
    // An empty flush uses up no group; the numbering stays in step with the flushes that really
    // draw.
    if (pending_.empty())
        return;
    if (next_ >= groups_.size())
        groups_.resize(next_ + 1);
    Group& group = groups_[next_++];
    // The group is reused only if the same bodies come in the same order with equal stamps,
    // shading and bitwise equal matrices. One body that moves makes the whole group anew, while a
    // still scene costs only this comparison.
    bool same = group.entries.size() == pending_.size();
    for (size_t i = 0; same && i < pending_.size(); ++i) {
        const Entry &a = group.entries[i], &b = pending_[i];
        same = a.body == b.body && a.stamp == b.stamp && a.faceNormals == b.faceNormals &&
               std::memcmp(a.matrix, b.matrix, sizeof a.matrix) == 0;
    }
    lastMade_ = !same;
    lastBodies_ = int(pending_.size());
    if (!same) {
        // make reads group.entries, so the new entries have to be in place first. The old ones
        // land in pending_ and are cleared with it, which keeps the storage for the next round.
        group.entries.swap(pending_);
        make(group);
    }
    pending_.clear();

    const uint16_t depth = RgGlPushMatrix();
    // The vertices already contain the matrices of the tree, so they are drawn under the frame's
    // matrix and not under the one current in the walk.
    RgGlLoadMatrix(frame_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    // Position and normal alternate, three floats each, hence a stride of 24 bytes and the normals
    // starting three floats in.
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), group.vertices.data());
    glNormalPointer(GL_FLOAT, 6 * sizeof(float), group.vertices.data() + 3);
    for (const Run& run : group.runs) {
        RagMakeCurrent(run.material);
        glDrawArrays(GL_TRIANGLES, run.first, run.count);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    RgGlPopMatrix(depth);
}

void RagBodyBatch::end()
{
    // Bodies still waiting are drawn first, since that may use one more group. Then the groups
    // this frame did not reach are dropped: with 3 from the last frame and 1 used now, 2 go.
    flush();
    groups_.resize(next_);
}
