/*
 * Extrudes the faces of bodies away from a light and draws the result as shadow volumes. The
 * geometry is gathered once per body by buildShadowCache; prepareForLight then walks the scene and
 * stores in that data where the light stands, which faces look at it and which edges form the
 * outline. drawVolumes walks the same tree and draws from the stored results, so it has to follow
 * prepareForLight. Both share one walk, and preparedLight being set or null decides between
 * updating and drawing. The walk keeps each body's pose in the GL modelview matrix, so the view's
 * context must be current and its view matrix loaded.
 */
#include "animgraphics/RagShadowVolumes.h"

#include <GL/gl.h>

#include <cmath>
#include <unordered_map>

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagLight.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagVertex.h"
#include "base/RtPolygonClipper.h"
#include "graphics/RgDrawingArea.h"
#include "graphics/RgGl.h"

namespace {

// out = v.M for a homogeneous row vector.
RtHomogenCoord transformed(const RtHomogenCoord& v, const RtCoordSystem& m)
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    RtTransformVec4(out, in, m);
    return RtHomogenCoord(out[0], out[1], out[2], out[3]);
}

// Read back from GL, so the result is whatever the tree walk has multiplied up to this moment.
RtCoordSystem currentModelView()
{
    RtCoordSystem m;
    RgGlGetModelViewMatrix(m.m);
    return m;
}

// One such vertex is enough to leave a face without a stored normal, which makes facesLight
// compute the normal from the corners on each test.
bool hasEffects(RagVertex* const* vertices, int count)
{
    for (int i = 0; i < count; ++i)
        if (vertices[i]->hasEffects())
            return true;
    return false;
}

// The w of 0 places the vertex infinitely far away along the line from the light through v. A
// light at (0, 0, 5) and a vertex at (1, 0, 0) give the direction (1, 0, -5). Only meant for
// lights with a position; drawPart handles w 0 separately.
void vertexAtInfinity(const RagVertex* v, const RtHomogenCoord& l)
{
    glVertex4f(v->x - l.x, v->y - l.y, v->z - l.z, 0.0f);
}

}  // namespace

// With the sides and both caps off, drawVolumes emits no geometry until the caller switches some
// of them on. The frustum values must also be set before prepareForLight, because the
// near-rectangle test reads them.
RagShadowVolumes::RagShadowVolumes()
    : scene(nullptr),
      preparedLight(nullptr),
      bodyLight(nullptr),
      lightColour(nullptr),
      drawSides(false),
      volumeGroup(false),
      drawFarCap(false),
      drawNearCap(false),
      offsetNearCap(false),
      showVolumes(false),
      skipLitFaces(false),
      frustumLeft(0),
      frustumRight(0),
      frustumBottom(0),
      frustumTop(0),
      frustumNear(0),
      frustumFar(0)
{
}

// ---- the two passes ----

void RagShadowVolumes::prepareForLight(RagLight* light)
{
    if (!scene || !light)
        return;
    RtCoordSystem sceneMatrix;
    scene->getCoordSystem(sceneMatrix);
    if (const RaLightPosAttr* p = light->positionAttr()) {
        eyeLight = RtHomogenCoord(p->x, p->y, p->z, p->w);
        // A light fixed to the view already has its position in eye coordinates. Any other is
        // given in scene coordinates and goes through the scene matrix first and the view matrix
        // second, as row vectors multiply from the left.
        if (!light->fixedToView) {
            RtCoordSystem toEye;
            RtMultiplyCoordSystem(toEye, sceneMatrix, currentModelView());
            eyeLight = transformed(eyeLight, toEye);
        }
    } else {
        // Without a position the light shines from where GL has it, which
        // is kept in eye coordinates.
        GLfloat v[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        // A negative glLight has no GL light to ask, so the default stays: a directional light
        // shining from +z in eye space.
        if (light->glLight >= 0)
            glGetLightfv(GLenum(light->glLight), GL_POSITION, v);
        eyeLight = RtHomogenCoord(v[0], v[1], v[2], v[3]);
    }
    showVolumes = light->showsShadowVolumes();
    // Only the pointer is kept, and drawVolumes reads it later, so the light's colour attribute
    // has to stay alive until the volumes are drawn.
    lightColour = light->diffuseAttr();
    preparedLight = &eyeLight;
    visitAnim(scene, &sceneMatrix);
    // Cleared so that the next walk draws instead of updating.
    preparedLight = nullptr;
}

void RagShadowVolumes::drawVolumes()
{
    preparedLight = nullptr;
    if (!scene)
        return;
    RtCoordSystem sceneMatrix;
    scene->getCoordSystem(sceneMatrix);
    visitAnim(scene, &sceneMatrix);
}

// Pushes the matrices of one animation, visits its bodies, then recurses into its children. The
// null check allows a call without a transform of its own.
void RagShadowVolumes::visitAnim(RagAnim* anim, const RtCoordSystem* transform)
{
    // Set anew for each animation. A child overwrites it, which does no harm because the bodies of
    // this animation are visited before its children.
    skipLitFaces = anim->drawStyle.backFaceCulling;
    const uint16_t depth = RgGlPushMatrix();
    RtCoordSystem onParent;
    anim->parentBodyMatrixNow(onParent);
    RgGlMultMatrix(onParent.m);
    if (transform)
        RgGlMultMatrix(transform->m);
    // Hiding an animation drops its own bodies only; its children are still visited below. The
    // bodies are reached from body 0 through their child lists.
    if (anim->model() && !anim->hidden)
        if (RagBody* root = anim->model()->body(0))
            visitBody(anim, root);
    for (RagAnim* child : anim->children)
        visitAnim(child, &child->coordSystem);
    RgGlPopMatrix(depth);
}

// The matrix order is draw matrix, degree-of-freedom matrix, then scale, and the children are
// visited before the pop, so they inherit all three. A body that casts no shadow is skipped alone;
// its children still get their turn.
void RagShadowVolumes::visitBody(RagAnim* anim, RagBody* body)
{
    const uint16_t depth = RgGlPushMatrix();
    RgGlMultMatrix(body->drawMatrix.m);
    RtCoordSystem dof;
    if (const RaFrame* frame = anim->frameData())
        if (anim->bodyDofMatrix(&dof, body, frame))
            RgGlMultMatrix(dof.m);
    const float s = body->scale();
    RgGlScale(s, s, s);
    if (body->shadowData && anim->castsShadow(body->id())) {
        if (preparedLight)
            updateData(*body->shadowData);
        else
            drawData(*body->shadowData);
    }
    for (int i = 0; i < body->children.count; ++i)
        visitBody(anim, body->children[i]);
    RgGlPopMatrix(depth);
}

// ---- building ----

void RagShadowVolumes::collectFaces(RagShadowData& data, RagBody& body)
{
    for (int i = 0; i < body.elementCount; ++i) {
        Rag_BodyElement* e = body.elements[i];
        if (!e)
            continue;
        switch (e->kind) {
        case Rag_BodyElement::Polygon:
        case Rag_BodyElement::TexturedPolygon:
            addPolygonFace(data, *static_cast<RagPolygon*>(e));
            break;
        case Rag_BodyElement::TMesh:
        case Rag_BodyElement::TexturedTMesh:
            addTMeshFaces(data, *static_cast<RagTMesh*>(e));
            break;
        default:
            break;
        }
    }
}

void RagShadowVolumes::addPolygonFace(RagShadowData& data, RagPolygon& polygon)
{
    // Fewer than three corners enclose nothing and give no plane.
    if (polygon.vertexCount < 3)
        return;
    RagShadowFace face;
    face.vertices.assign(polygon.vertices, polygon.vertices + polygon.vertexCount);
    // The normal is borrowed from the polygon and read as three consecutive floats, so the element
    // has to outlive the shadow data. A polygon with deformable vertices keeps null here.
    if (!hasEffects(polygon.vertices, polygon.vertexCount))
        face.normal = &polygon.normal.x;
    data.faces.push_back(face);
}

// Unrolls the strip into triangles of consistent winding. With all swap flags 0, vertices 0 to 4
// give (0,1,2), (2,1,3) and (2,3,4). The consistency matters because linkEdges joins only edges
// that run in opposite directions.
void RagShadowVolumes::addTMeshFaces(RagShadowData& data, RagTMesh& mesh)
{
    const int n = mesh.vertexCount;
    if (n < 3)
        return;
    RagVertex* const* p = mesh.vertices;
    RagVertex* pair[2] = {p[0], p[1]};
    int slot = 0;
    for (int k = 2; k < n; ++k) {
        RagShadowFace face;
        face.vertices = {pair[0], pair[1], p[k]};
        // Face normals are indexed by the vertex that completes the triangle, so the first one
        // used is entry 2.
        if (!hasEffects(face.vertices.data(), 3))
            face.normal = &mesh.faceNormals[k].x;
        data.faces.push_back(face);
        pair[slot] = p[k];
        // A nonzero flag leaves the slot alone, so the next vertex replaces the one just stored
        // and the strip turns about the other vertex of the pair. With the flag set at vertex 2,
        // the triangles become (0,1,2), (2,1,3) and (3,1,4).
        if (mesh.swapFlags[k] == 0)
            slot = 1 - slot;
    }
}

void RagShadowVolumes::linkEdges(RagShadowData& data)
{
    linkEdges(data.faces);
}

// Joins faces whose edges run between the same two vertices in opposite directions. Vertices are
// compared by address, so corners that merely coincide in position stay unconnected. All edge
// lists are filled before any matching, because the map holds pointers into them.
void RagShadowVolumes::linkEdges(std::vector<RagShadowFace>& faces)
{
    std::unordered_map<const RagVertex*, std::vector<RagShadowEdge*>> byStart;
    for (RagShadowFace& f : faces) {
        const size_t n = f.vertices.size();
        f.edges.assign(n, RagShadowEdge());
        for (size_t i = 0; i < n; ++i) {
            RagShadowEdge& e = f.edges[i];
            e.face = &f;
            e.start = f.vertices[i];
            e.end = f.vertices[(i + 1) % n];
            byStart[e.start].push_back(&e);
        }
    }
    for (RagShadowFace& f : faces) {
        for (RagShadowEdge& e : f.edges) {
            if (e.neighbour)
                continue;
            auto it = byStart.find(e.end);
            if (it == byStart.end())
                continue;
            for (RagShadowEdge* o : it->second) {
                // An edge takes one neighbour at most. If three faces meet at an edge, the one
                // left over keeps a border edge there, and its part counts as open.
                if (o->end != e.start || o->face == &f || o->neighbour)
                    continue;
                e.neighbour = o->face;
                o->neighbour = &f;
                // Facing flags start out false on every new face, so joined edges are no outline
                // yet. That makes the initial state consistent, and updatePart can wait for the
                // first flag that changes.
                e.silhouette = false;
                o->silhouette = false;
                break;
            }
        }
    }
}

// Flood fill over the neighbour links. Each unvisited face starts a part; one border edge makes
// the whole part open, and one face without a stored normal makes it non-rigid. A cube of six
// joined quads yields one closed part, a lone polygon an open one.
void RagShadowVolumes::buildParts(RagShadowData& data)
{
    data.parts.clear();
    std::unordered_map<const RagShadowFace*, bool> taken;
    for (RagShadowFace& start : data.faces) {
        if (taken[&start])
            continue;
        RagShadowPart part;
        std::vector<RagShadowFace*> pending{&start};
        taken[&start] = true;
        // Faces are reached once each; the stack keeps deep meshes off the
        // call stack.
        while (!pending.empty()) {
            RagShadowFace* f = pending.back();
            pending.pop_back();
            part.faces.push_back(f);
            for (const RagShadowEdge& e : f->edges) {
                if (!e.neighbour) {
                    part.closed = false;
                    continue;
                }
                bool& seen = taken[e.neighbour];
                if (!seen) {
                    seen = true;
                    pending.push_back(e.neighbour);
                }
            }
        }
        for (const RagShadowFace* f : part.faces)
            if (!f->normal)
                part.rigid = false;
        data.parts.push_back(part);
    }
}

// The three steps depend on each other in this order. The data borrows vertices and normals from
// the body's elements, so it has to be rebuilt whenever those are replaced.
void RagBody::buildShadowCache()
{
    releaseShadowCache();
    shadowData = new RagShadowData;
    RagShadowVolumes::collectFaces(*shadowData, *this);
    RagShadowVolumes::linkEdges(*shadowData);
    RagShadowVolumes::buildParts(*shadowData);
}

// ---- facing flags and silhouettes ----

bool RagShadowVolumes::facesLight(const RagShadowFace& face, const RtHomogenCoord& light)
{
    if (face.vertices.empty())
        return false;
    RtPoint n;
    const RagVertex* p;
    if (face.normal) {
        n = RtPoint(face.normal[0], face.normal[1], face.normal[2]);
        p = face.vertices.front();
    } else {
        const size_t count = face.vertices.size();
        for (size_t i = 0; i < count; ++i) {
            const RagVertex& c = *face.vertices[i];
            const RagVertex& q = *face.vertices[(i + count - 1) % count];
            // Sums over the edges to get a normal whose length is twice the face's area, which is
            // fine since only the sign is used. The unit square (0,0), (1,0), (1,1), (0,1) in the
            // plane z = 0 gives (0, 0, 2).
            n.x += (q.y - c.y) * (q.z + c.z);
            n.y += (q.z - c.z) * (q.x + c.x);
            n.z += (q.x - c.x) * (q.y + c.y);
        }
        p = face.vertices.back();
    }
    return n.x * light.x + n.y * light.y + n.z * light.z - light.w * RtDotProduct(n, *p) >= 0.0f;
}

// Reads the flags of the neighbours, so all faces of a part need their new facing flag before this
// runs on the first one. Border edges are always outline.
void RagShadowVolumes::markSilhouetteEdges(RagShadowFace& face)
{
    for (RagShadowEdge& e : face.edges)
        e.silhouette = !e.neighbour || e.neighbour->facesLight != face.facesLight;
}

void RagShadowVolumes::updateData(RagShadowData& data)
{
    if (!preparedLight)
        return;
    // The inverse is kept as a member because nearRectangleInVolume uses it to bring the near
    // rectangle into body space.
    inverseModelView.setInverse(currentModelView());
    const RtHomogenCoord l = transformed(*preparedLight, inverseModelView);
    RaLightPosAttr& stored = data.lightPosition;
    // The comparison is in body space, so a moving body counts as a moving light. It is made
    // against the stored position, not the previous frame's, so slow drift adds up until it passes
    // 0.001 and triggers an update.
    const bool moved = std::fabs(l.x - stored.x) >= 0.001f || std::fabs(l.y - stored.y) >= 0.001f ||
                       std::fabs(l.z - stored.z) >= 0.001f || std::fabs(l.w - stored.w) >= 0.001f;
    if (moved)
        stored.set(l.x, l.y, l.z, l.w);
    bodyLight = &stored;
    for (RagShadowPart& part : data.parts)
        updatePart(part, moved);
}

void RagShadowVolumes::updatePart(RagShadowPart& part, bool lightMoved)
{
    if (!bodyLight)
        return;
    if (lightMoved || !part.rigid) {
        bool changed = false;
        for (RagShadowFace* f : part.faces) {
            // With the light at rest, only faces without a stored normal can have turned.
            if (!lightMoved && f->normal)
                continue;
            const bool facing = facesLight(*f, *bodyLight);
            if (facing != f->facesLight) {
                f->facesLight = facing;
                changed = true;
            }
        }
        if (changed)
            for (RagShadowFace* f : part.faces)
                markSilhouetteEdges(*f);
    }
    // Repeated even when nothing else changed, because the camera can move while the light keeps
    // its place relative to the body.
    part.nearRectangleInVolume = nearRectangleInVolume(part);
}

// ---- the near-rectangle test ----

namespace {

// Keeps the side of polygon where (p - point).normal > 0; false when
// nothing is left.
bool clipToPlane(RtDArray<RtPoint>& polygon, const RtPoint& point, const RtPoint& normal)
{
    RtPolygonPlaneClipper clipper(point, normal);
    clipper.clip(polygon, 0);
    if (clipper.pieces.empty())
        return false;
    // The near rectangle is convex, so a plane leaves one piece of it at most and the first piece
    // is the whole result.
    const std::vector<int>& kept = clipper.pieces.front().vertexIndices;
    RtDArray<RtPoint> next;
    for (int i : kept)
        next.append(clipper.vertices[size_t(i)].point);
    polygon = next;
    return true;
}

}  // namespace

// Tells whether part of the view's near rectangle may lie in the shadow volume. It clips the
// rectangle against the volume of the part's bounding box, which encloses the real one, so true
// can come too often. An open part answers true at once.
bool RagShadowVolumes::nearRectangleInVolume(const RagShadowPart& part) const
{
    if (!part.closed)
        return true;
    if (!bodyLight)
        return false;
    const RtHomogenCoord& l = *bodyLight;

    RtDArray<RtPoint> polygon;
    const RtPoint eyeCorners[4] = {RtPoint(frustumLeft, frustumTop, -frustumNear),
                                   RtPoint(frustumLeft, frustumBottom, -frustumNear),
                                   RtPoint(frustumRight, frustumBottom, -frustumNear),
                                   RtPoint(frustumRight, frustumTop, -frustumNear)};
    for (const RtPoint& c : eyeCorners) {
        RtPoint b;
        RtTransformPoint(b, c, inverseModelView);
        polygon.append(b);
    }

    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool first = true;
    for (const RagShadowFace* f : part.faces)
        for (const RagVertex* v : f->vertices) {
            const float c[3] = {v->x, v->y, v->z};
            for (int a = 0; a < 3; ++a) {
                if (first || c[a] < lo[a])
                    lo[a] = c[a];
                if (first || c[a] > hi[a])
                    hi[a] = c[a];
            }
            first = false;
        }
    if (first)
        return false;

    // Corner i takes the maximum on x, y, z for bits 0, 1, 2.
    RagVertex corners[8];
    for (int i = 0; i < 8; ++i) {
        corners[i].x = i & 1 ? hi[0] : lo[0];
        corners[i].y = i & 2 ? hi[1] : lo[1];
        corners[i].z = i & 4 ? hi[2] : lo[2];
    }
    // Each quad winds counter-clockwise seen from outside, so neighbouring quads share edges in
    // opposite directions, as linkEdges requires. Corner 5 has bits 0 and 2 set: largest x,
    // smallest y, largest z.
    static const int quads[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {0, 4, 6, 2},
                                    {1, 3, 7, 5}, {2, 6, 7, 3}, {0, 1, 5, 4}};
    static const float normals[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    std::vector<RagShadowFace> box(6);
    for (int q = 0; q < 6; ++q) {
        for (int k = 0; k < 4; ++k)
            box[size_t(q)].vertices.push_back(&corners[quads[q][k]]);
        box[size_t(q)].normal = normals[q];
        box[size_t(q)].facesLight = facesLight(box[size_t(q)], l);
    }

    for (const RagShadowFace& f : box) {
        if (!f.facesLight)
            continue;
        const RtPoint n(f.normal[0], f.normal[1], f.normal[2]);
        // The volume lies behind the lit faces, so the negated normal keeps what is on the inner
        // side.
        if (!clipToPlane(polygon, *f.vertices.front(), -n))
            return false;
    }

    linkEdges(box);
    for (RagShadowFace& f : box)
        markSilhouetteEdges(f);
    const RtPoint lxyz(l.x, l.y, l.z);
    for (const RagShadowFace& f : box) {
        if (!f.facesLight)
            continue;
        for (const RagShadowEdge& e : f.edges) {
            if (!e.silhouette)
                continue;
            const RtPoint a = *e.start;
            const RtPoint b = *e.end;
            RtPoint n;
            // The plane through the edge and the light, with its normal pointing into the volume.
            // For a lit top edge from (0,0,1) to (1,0,1) and a light at (0,0,10), the product of
            // (1,0,0) and (0,0,-9) is (0,9,0), towards the box. With w 0 the second factor is the
            // direction of the light rays.
            RtCrossProduct(n, b - a, l.w * a - lxyz);
            const float length = std::sqrt(RtDotProduct(n, n));
            if (length > 0.0f)
                n = n / length;
            if (!clipToPlane(polygon, a, n))
                return false;
        }
    }
    // Also reached when the light is inside the box: no face is lit then and nothing gets clipped.
    return true;
}

// ---- drawing ----

void RagShadowVolumes::drawData(RagShadowData& data)
{
    bodyLight = &data.lightPosition;
    for (const RagShadowPart& part : data.parts) {
        // Splits the parts in two groups: volumeGroup true draws closed parts clear of the near
        // rectangle, false draws the rest. Each part belongs to exactly one group, so covering
        // them all takes a call of drawVolumes for each setting.
        if ((part.closed && !part.nearRectangleInVolume) != volumeGroup)
            continue;
        if (showVolumes) {
            // The saved attributes bring back the caller's colour mask and blending after the
            // volume has been drawn visibly.
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // A light without a diffuse colour shows its volumes in white.
            if (lightColour)
                RagMaterial::applyColorF(lightColour->red, lightColour->green, lightColour->blue, 63.0f / 255.0f);
            else
                RagMaterial::applyColorF(1.0f, 1.0f, 1.0f, 63.0f / 255.0f);
            drawPart(part);
            glPopAttrib();
        } else {
            drawPart(part);
        }
    }
}

// Lit and unlit faces each give a volume of their own: the face in place, its copy at infinity and
// the sides between them. Unlit faces are reversed in place and lit ones at infinity, so both
// volumes wind outwards.
void RagShadowVolumes::drawPart(const RagShadowPart& part)
{
    if (!bodyLight)
        return;
    const RtHomogenCoord l = *bodyLight;
    const bool point = l.w != 0.0f;

    if (drawNearCap) {
        if (offsetNearCap) {
            // Only a pushed copy of the projection gets the depth offset. Mode 0 has to be
            // restored afterwards, since the tree walk goes on multiplying into the modelview
            // matrix.
            RgGlSetMatrixMode(1);
            RgGlPushMatrix();
            float p[16];
            RgGlGetProjectionMatrix(p);
            RgApplyDepthOffset(p, -1);
            RgGlLoadMatrix(p);
            RgGlSetMatrixMode(0);
        }
        for (const RagShadowFace* f : part.faces) {
            if (f->facesLight)
                continue;
            glBegin(GL_POLYGON);
            for (auto v = f->vertices.rbegin(); v != f->vertices.rend(); ++v)
                glVertex3f((*v)->x, (*v)->y, (*v)->z);
            glEnd();
        }
        if (offsetNearCap) {
            RgGlSetMatrixMode(1);
            RgGlPopMatrix();
            RgGlSetMatrixMode(0);
        }
    }

    for (const RagShadowFace* f : part.faces) {
        if (f->facesLight) {
            // Also skips the sides of the lit face. In a closed part the unlit neighbour draws the
            // same quad for a shared outline edge, so one complete volume remains.
            if (skipLitFaces)
                continue;
            if (drawNearCap) {
                glBegin(GL_POLYGON);
                for (const RagVertex* v : f->vertices)
                    glVertex3f(v->x, v->y, v->z);
                glEnd();
            }
            // Without a light position all vertices meet in a single point at infinity, so there
            // is no far cap to draw.
            if (drawFarCap && point) {
                glBegin(GL_POLYGON);
                for (auto v = f->vertices.rbegin(); v != f->vertices.rend(); ++v)
                    vertexAtInfinity(*v, l);
                glEnd();
            }
        } else if (drawFarCap && point) {
            glBegin(GL_POLYGON);
            for (const RagVertex* v : f->vertices)
                vertexAtInfinity(v, l);
            glEnd();
        }
        if (!drawSides)
            continue;
        for (const RagShadowEdge& e : f->edges) {
            if (!e.silhouette)
                continue;
            // The swap makes the lit and the unlit face of a shared edge produce quads of the same
            // winding.
            const RagVertex* a = f->facesLight ? e.end : e.start;
            const RagVertex* b = f->facesLight ? e.start : e.end;
            if (point) {
                glBegin(GL_POLYGON);
                glVertex3f(a->x, a->y, a->z);
                glVertex3f(b->x, b->y, b->z);
                vertexAtInfinity(b, l);
                vertexAtInfinity(a, l);
                glEnd();
            } else {
                glBegin(GL_TRIANGLES);
                glVertex3f(a->x, a->y, a->z);
                glVertex3f(b->x, b->y, b->z);
                // The sides of a directional light narrow to one point opposite the light: (0, 0,
                // 1, 0) gives (0, 0, -1, 0). A triangle is therefore enough.
                glVertex4f(-l.x, -l.y, -l.z, 0.0f);
                glEnd();
            }
        }
    }
}
