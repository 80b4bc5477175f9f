// Graphic model files into and out of a drawable model: opening and
// reading either version, and turning the bodies back into v2 model data
// (bodies, vertex sets with their effects, texture coordinates, material
// groups) or into a v1 model.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagLight.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/RagSliderGroup.h"
#include "animgraphics/RagTexturedPolygon.h"
#include "animgraphics/RagVertex.h"
#include "base/RtCompStream.h"
#include "base/RtEulerAngles.h"
#include "base/RtFile.h"
#include "base/RtStatus.h"
#include "model/RaBodyTree.h"
#include "model/RaBone.h"
#include "model/RaLight.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaModelData.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

const char ModelFileId[] = "Ryn Graphic Model File";

// A null RtStr becomes "", because callers build a std::string from the result and constructing
// one from a null pointer is undefined.
const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// The error pushed after before, if any.
bool errorSince(const RtStatusRecord* before)
{
    // Both tests are needed: the newest record may be an error that was there before the call
    // began, or a new record that is not an error.
    return RtGlobalStatus.newest() != before && RtGlobalStatus.newestIsError();
}

// Texture coordinate pairs equal in s and t share one entry; a pair with a
// NaN equals nothing.
class TextureCoordTable {
public:
    // Returns the 1-based number of the pair, which is the count right after it was appended: the
    // first pair gets 1, a second different pair 2, and a repeat of the first gets 1 again.
    int number(const RaTextureCoords& c)
    {
        // NaN pairs go in without a key, so two of them with the same bits still get separate
        // entries.
        if (std::isnan(c.s) || std::isnan(c.t)) {
            coords.append(c);
            return coords.count;
        }
        // Adding 0 makes -0 and +0 one key, as == has them.
        const float s = c.s + 0.0f, t = c.t + 0.0f;
        // The key is built from the bits of the floats, copied with memcpy because reading a float
        // through an integer pointer is undefined. For s = 0.5 and t = 0.25 the bits are
        // 0x3F000000 and 0x3E800000, giving the key 0x3F0000003E800000.
        uint32_t ks, kt;
        std::memcpy(&ks, &s, sizeof ks);
        std::memcpy(&kt, &t, sizeof kt);
        const uint64_t key = uint64_t(ks) << 32 | kt;
        auto found = numbers.find(key);
        if (found != numbers.end())
            return found->second;
        coords.append(c);
        numbers.emplace(key, coords.count);
        return coords.count;
    }

    RtDArray<RaTextureCoords> coords;

private:
    std::unordered_map<uint64_t, int> numbers;
};

// The groups of one body's geometry by material, in first-seen order.
class MaterialGroups {
public:
    // Finds or makes the group for a material by pointer; null is a key like any other and gathers
    // what has no material. The returned reference points into a vector, so use it before the next
    // call to of(), which may grow the vector and move the groups.
    RaMDMaterialGroup& of(const RagMaterial* m)
    {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == m)
                return groups[i];
        // keys and groups grow together, so the same index gives a material and its group.
        keys.push_back(m);
        groups.emplace_back();
        return groups.back();
    }

    std::vector<const RagMaterial*> keys;
    std::vector<RaMDMaterialGroup> groups;
};

// The name under which elements without a material are written, its
// MATERIAL section added to out the first time.
RtStr defaultMaterialName(RaModelData& out)
{
    // Called when a group without a material is about to be written, so the section is added only
    // if needed. If out already has a material of this name, that one is used as it stands.
    RaMDMaterial m;
    m.makeDefault();
    if (!out.findMaterial(m.name))
        out.addMaterial(m);
    return m.name;
}

// A v1 polygon's vertices from the drawable ones.
void exportVertices(RtDArray<RaVertex>& out, RagVertex* const* vertices, int count)
{
    // RagExportVertices takes a list, so the plain array is copied into one first. out is given
    // its full size of default vertices before the call.
    RtDArray<RagVertex*> list;
    for (int i = 0; i < count; ++i)
        list.append(vertices[i]);
    out.resizeFill(count, RaVertex());
    RagExportVertices(out, list, -2, -2, -1, -1, nullptr, nullptr);
}

}  // namespace

// Gives the form of a name used in model data, with each space turned into an underscore: "left
// arm" becomes "left_arm". Sections refer to each other by name, so a name must pass through here
// both where it is defined and where it is used.
RtStr RagModel::writtenName(const RtStr& name)
{
    std::string text(textOf(name));
    for (char& c : text)
        if (c == ' ')
            c = '_';
    return RtStr(text.c_str());
}

// Opens the file, lets readAcceptedModel do the reading, and reports problems through
// RtGlobalStatus instead of a return value. A null path is handled as an empty one.
void RagModel::loadFile(const char* path)
{
    const char* shown = path ? path : "";
    RtCompIFStream in;
    const RtStatusRecord* before = RtGlobalStatus.newest();
    in.open(shown, &RtGlobalStatus, std::ios::in);
    if (errorSince(before))
        return;
    if (!in) {
        RtGlobalError("Unable to open \"%s\".", shown);
        return;
    }
    RtStr directory = RtDirName(shown);
    // A path without a directory part is read relative to the current directory.
    if (directory.isNull())
        directory = RtStr(".");
    // A rejected header leaves the model as it was.
    if (readAcceptedModel(in, directory, RtStr(shown)) && RtGlobalStatus.newestIsError()) {
        // Past the header the model may be partly built, so it is emptied instead of being left
        // half loaded.
        RtGlobalError("Unable to read \"%s\".", shown);
        clear();
    }
    in.close();
}

// The result is dropped here, so a caller learns of a failure from RtGlobalStatus alone.
void RagModel::readModel(std::istream& in, const RtStr& directory, const RtStr& cacheKey)
{
    readAcceptedModel(in, directory, cacheKey);
}

// True means that the header was accepted, not that the rest was read well; loadFile needs the
// difference to decide whether to clear the model.
bool RagModel::readAcceptedModel(std::istream& in, const RtStr& directory, const RtStr& cacheKey)
{
    float version = 0;
    if (!RaModel::checkHeader(in, &version)) {
        RtGlobalError("File is not a valid %s.", ModelFileId);
        return false;
    }
    // The version picks the reader: 1.5 goes through RaModel and its records, while 2.0 and above
    // go through RaModelData. Either way the file is first read into a temporary, and the drawable
    // model is built from that.
    if (version < 2.0f) {
        RaModel model;
        model.fileVersion = version;
        model.readRecords(in);
        if (!RtGlobalStatus.newestIsError())
            buildFromModel(model);
    } else {
        RaModelData data;
        data.readContents(in, directory, true, cacheKey);
        if (!RtGlobalStatus.newestIsError())
            buildFromModelData(data);
    }
    return true;
}

void RagModel::readModel(std::istream& in, const RtStr& directory)
{
    readModel(in, directory, RtStr());
}

// The work goes in steps: check that the path is writable, open, write, then close. A failure
// after opening calls abandon() in place of close().
void RagModel::saveFile(const char* path)
{
    const char* shown = path ? path : "";
    if (!RtCheckWritableFile(shown, &RtGlobalStatus))
        return;
    RtCompOFStream out;
    out.open(shown, &RtGlobalStatus, std::ios::out);
    if (!out) {
        out.abandon();
        RtGlobalError("Unable to save file \"%s\".", shown);
        return;
    }
    // Taken after the file is open, so that only errors pushed by the writer count against it.
    const RtStatusRecord* before = RtGlobalStatus.newest();
    writeModel(out);
    // A writer that gave up left a short file with a good stream; it must
    // not replace the old one.
    if (errorSince(before)) {
        out.abandon();
        RtGlobalError("Unable to write \"%s\".", shown);
        return;
    }
    out.close();
}

// Output is in the v2 form whatever version the model was loaded from, since it goes through
// RaModelData.
void RagModel::writeModel(std::ostream& out)
{
    RaModelData data;
    toModelData(data, false);
    data.write(out);
}

// Fills out with materials, slider groups and then the body tree. With bodiesOnly set, only the
// BODY sections are made: no materials, slider groups, vertices or geometry.
void RagModel::toModelData(RaModelData& out, bool bodiesOnly)
{
    out.combineVertexNormals = combineVertexNormals;
    // Both scales are 1, so lengths and angles are passed on with no conversion.
    out.lengthUnit = RtStr("INCHES");
    out.lengthScale = 1.0f;
    out.angleUnit = RtStr("RADIANS");
    out.angleScale = 1.0f;
    if (!bodiesOnly) {
        for (int i = 0; i < materials.count; ++i) {
            // The material and slider group lists may have empty slots, which are passed over.
            if (!materials[i])
                continue;
            RaMDMaterial m;
            materials[i]->toModelData(m);
            // The reader takes no blank in a material name, and the
            // material groups name it with "_".
            m.name = writtenName(m.name);
            out.addMaterial(m);
        }
        for (int i = 0; i < sliderGroups.count; ++i) {
            if (!sliderGroups[i])
                continue;
            RaMDSliderGroup g;
            sliderGroups[i]->exportTo(g);
            out.addSliderGroup(g);
        }
    }
    // The root itself gets no section; its children name "GLOBAL" as their parent instead.
    if (RagBody* root = body(0))
        for (int i = 0; i < root->children.count; ++i)
            exportBody(out, root->children[i], bodiesOnly);
}

// Writes one body and then, by recursion, its children, so a parent's section comes before those
// of its children.
void RagModel::exportBody(RaModelData& out, RagBody* b, bool bodiesOnly)
{
    const RtStr name = writtenName(b->name());
    RaMDBody section;
    section.name = name;
    section.id = b->id();
    section.idUnset = false;
    // The same order array is stored in the section and used to split the matrix into angles. The
    // two must agree, or the angles would be applied about the wrong axes when read back.
    static const int order[3] = {3, 2, 1};
    section.rotationOrder.freeAll();
    for (int axis : order)
        section.rotationOrder.append(axis);
    RtRotMatrix r;
    b->localRotation(r);
    RtRotMatrixToEuler(section.rotation, order, r);
    const RtPoint t = b->localMatrix.translation();
    section.translation[0] = t.x;
    section.translation[1] = t.y;
    section.translation[2] = t.z;
    const int parentId = b->parentId();
    const RagBody* parent = body(parentId);
    // A child of body 0, or a body whose parent id finds nothing, is attached to "GLOBAL". Other
    // parents are named in written form to match their own section.
    section.parentName = parentId == 0 || !parent ? RtStr("GLOBAL") : writtenName(parent->name());
    out.addBody(section);

    if (!bodiesOnly)
        exportBodyGeometry(out, b, name, b->vertices);
    for (int i = 0; i < b->children.count; ++i)
        exportBody(out, b->children[i], bodiesOnly);
}

// Builds one body's vertex set and geometry. Vertices are numbered first, because effects and
// elements both refer to them by number; effects are then gathered into blocks, and bones and
// elements are sorted by material. vertexList decides which vertices exist here: an element using
// one outside it is left out.
void RagModel::exportBodyGeometry(RaModelData& out, RagBody* b, const RtStr& name,
                                  const RtArray<RagVertex*>& vertexList)
{
    // Must come before the loop below, which copies the coordinates straight from the vertices.
    b->restoreAllVertices();

    // Numbers are 1-based, and a vertex listed twice keeps its first one. The list {A, null, B, A}
    // gives two coordinates, with A = 1 and B = 2.
    std::unordered_map<const RagVertex*, int> numbers;
    RaMDVertices vertexSet;
    vertexSet.name = RaMDVerticesName(name);
    for (int i = 0; i < vertexList.count; ++i) {
        const RagVertex* v = vertexList[i];
        if (!v || numbers.count(v))
            continue;
        vertexSet.coordinates.append(RtPoint(v->x, v->y, v->z));
        numbers.emplace(v, vertexSet.coordinates.count);
    }

    // Flex weights per referenced body, bodies in first-seen order.
    const int parentId = b->parentId();
    // The map sorts by body id, so this list is what keeps the first-seen order.
    std::vector<int> referenced;
    std::map<int, RtDArray<RaMDFlexVEffects::Weight>> weights;
    // Blend vectors per (slider group index, slider index).
    std::map<std::pair<int, int>, RtDArray<RaMDBlendVEffects::Vector>> vectors;
    for (int i = 0; i < vertexList.count; ++i) {
        const RagVertex* v = vertexList[i];
        if (!v)
            continue;
        // The lookup adds nothing: every non-null vertex of the list was numbered by the loop
        // above.
        const int number = numbers[v];
        for (int k = 0; k < v->effects.count; ++k) {
            const Rag_VertexEffect* e = static_cast<const Rag_VertexEffect*>(v->effects[k]);
            // Stays -1 when the effect gives no flex weight, either because it is a blend or
            // because its body can't be found; the check after the branches then skips it.
            int target = -1;
            float weight = 0;
            if (e->kind == Ra_VertexEffect::Flex) {
                // A Flex effect holds no body id here and means the parent. With body 0 as the
                // parent, or none found, the weight is dropped.
                if (parentId != 0 && body(parentId))
                    target = parentId;
                weight = static_cast<const RagVertexFlexEffect*>(e)->weight;
            } else if (e->kind == Ra_VertexEffect::Flex2) {
                const RagVertexFlex2Effect* f = static_cast<const RagVertexFlex2Effect*>(e);
                // Flex2 names its own body. If that is the parent, its weights join those of the
                // Flex effects in one block.
                if (body(f->bodyId))
                    target = f->bodyId;
                weight = f->weight;
            } else if (e->kind == Ra_VertexEffect::Blend) {
                const RagVertexBlendEffect* blend = static_cast<const RagVertexBlendEffect*>(e);
                int group = -1;
                // The group is found by pointer and turned into its index. sliderGroups can have
                // null slots, so without the test on blend->group an effect with no group would
                // match one of them.
                for (int g = 0; g < sliderGroups.count && group < 0; ++g)
                    if (blend->group && sliderGroups[g] == blend->group)
                        group = g;
                if (group >= 0 && blend->sliderIndex >= 0)
                    vectors[std::make_pair(group, int(blend->sliderIndex))].append(
                        RaMDBlendVEffects::Vector{blend->dx, blend->dy, blend->dz, number});
            }
            if (target < 0)
                continue;
            // The first weight for a body opens its list and records its place in the order.
            auto found = weights.find(target);
            if (found == weights.end()) {
                referenced.push_back(target);
                found = weights.emplace(target, RtDArray<RaMDFlexVEffects::Weight>()).first;
            }
            found->second.append(RaMDFlexVEffects::Weight{weight, number});
        }
    }
    for (int target : referenced) {
        RaMDFlexVEffects block;
        block.bodyName = writtenName(body(target)->name());
        block.weights = weights[target];
        if (block.weights.count > 0)
            vertexSet.appendFlexEffect(block);
    }
    for (const auto& entry : vectors) {
        const RagSliderGroup* group = sliderGroups[entry.first.first];
        // An index past the group's last slider is dropped: with 3 slider names, 0 to 2 are
        // written and 3 is not.
        if (entry.first.second >= group->sliderNames.count || entry.second.count == 0)
            continue;
        RaMDBlendVEffects block;
        block.sliderGroup = group->name;
        block.sliderIndex = entry.first.second;
        block.vectors = entry.second;
        vertexSet.addBlendEffect(block);
    }

    // Material groups: bones first, then the elements, in their order.
    TextureCoordTable coords;
    MaterialGroups groups;
    for (int i = 0; i < b->bones.count; ++i) {
        const RagBone& bone = b->bones[i];
        groups.of(bone.material).bones.append(RaMDBone{bone.start, bone.end});
    }
    // Turns vertex pointers into numbers and fails on the first one that has none, which includes
    // a null pointer. It may have filled part of out by then, so callers pass a scratch list and
    // copy from it only on success.
    auto numbered = [&numbers](RagVertex* const* vs, int count, RtDArray<int>& out) {
        for (int k = 0; k < count; ++k) {
            auto found = numbers.find(vs[k]);
            if (found == numbers.end())
                return false;
            out.append(found->second);
        }
        return true;
    };
    // Adds one untextured run, all of it or nothing.
    auto plain = [&](RaMDIndexList& list, RagVertex* const* vs, int count) {
        RtDArray<int> indices;
        if (!numbered(vs, count, indices))
            return;
        for (int k = 0; k < indices.count; ++k)
            list.indices.append(indices[k]);
        // What is stored is the count after the run, which is the offset where the next one
        // begins: runs of 3 and then 4 vertices append 3 and 7.
        list.starts.append(static_cast<unsigned long>(list.indices.count));
    };
    // As plain, but each vertex is paired with a coordinate number. An element without coordinates
    // is dropped even if its vertices are fine. Coordinates are numbered only after the vertices
    // pass, so a dropped element leaves no unused entries in the table.
    auto textured = [&](RaMDTIndexList& list, RagVertex* const* vs, const RaTextureCoords* tc, int count) {
        RtDArray<int> indices;
        if (!tc || !numbered(vs, count, indices))
            return;
        for (int k = 0; k < indices.count; ++k)
            list.pairs.append(RaMDTVertexIndex{indices[k], coords.number(tc[k])});
        list.starts.append(static_cast<unsigned long>(list.pairs.count));
    };
    // groups.of() runs before the element is checked, so a dropped element can leave an empty
    // group behind; those are passed over when the groups are written.
    for (int i = 0; i < b->elementCount; ++i) {
        Rag_BodyElement* e = b->elements[i];
        switch (e->kind) {
        case Rag_BodyElement::Polygon: {
            const RagPolygon* p = static_cast<const RagPolygon*>(e);
            plain(groups.of(e->material).polygons, p->vertices, p->vertexCount);
            break;
        }
        case Rag_BodyElement::TexturedPolygon: {
            const RagTexturedPolygon* p = static_cast<const RagTexturedPolygon*>(e);
            textured(groups.of(e->material).texturedPolygons, p->vertices, p->texCoords, p->vertexCount);
            break;
        }
        case Rag_BodyElement::TMesh: {
            const RagTMesh* m = static_cast<const RagTMesh*>(e);
            plain(groups.of(e->material).triangleStrips, m->vertices, m->vertexCount);
            break;
        }
        case Rag_BodyElement::TexturedTMesh: {
            const RagTexturedTMesh* m = static_cast<const RagTexturedTMesh*>(e);
            textured(groups.of(e->material).texturedTriangleStrips, m->vertices, m->texCoords, m->vertexCount);
            break;
        }
        default:
            break;
        }
    }

    RaMDGeometry geometry;
    geometry.bodyName = name;
    // A body with bones but no vertices gets no vertex set, and its geometry then names none.
    if (vertexSet.coordinates.count > 0) {
        out.addVertices(vertexSet);
        geometry.verticesName = vertexSet.name;
    }
    geometry.textureCoords = coords.coords;
    for (size_t i = 0; i < groups.groups.size(); ++i) {
        RaMDMaterialGroup& group = groups.groups[i];
        // This comes before the material is named, so an empty group can't bring the default
        // material into out.
        if (group.bones.count == 0 && group.elementCount() == 0)
            continue;
        const RagMaterial* m = groups.keys[i];
        group.material = m ? writtenName(m->name) : defaultMaterialName(out);
        geometry.addMaterialGroup(group);
    }
    // Without a group there is no GEOMETRY section, though the vertex set may already have been
    // added.
    if (geometry.materialGroups.count > 0)
        out.addGeometry(geometry);
}

// Adds vertices and geometry for just the bodies listed. It adds no BODY sections and does not go
// down to children; null entries are skipped.
void RagModel::exportBodiesGeometry(const RtArray<RagBody*>& list, RaModelData& out)
{
    for (int i = 0; i < list.count; ++i)
        if (RagBody* b = list[i])
            exportBodyGeometry(out, b, writtenName(b->name()), b->vertices);
}

// The v1 counterpart of toModelData. It also carries lights and lighting models, and it refers to
// bodies and materials by id where v2 uses names.
void RagModel::toModel(RaModel& out)
{
    out.combineVertexNormals = combineVertexNormals;
    // The model's own root is not exported, since the walk below starts at its children.
    out.addReferenceBody();
    for (int i = 0; i < materials.count; ++i) {
        if (!materials[i])
            continue;
        RaMaterial m;
        materials[i]->toMaterial(m);
        out.addMaterial(m);
    }
    for (RtDLListReadCursor c(lights); c.isValid(); c.next())
        out.addLight(*RaListItem<RagLight>(c));
    for (RtDLListReadCursor c(lightingModels); c.isValid(); c.next())
        out.addLightingModel(*RaListItem<RaLightingModel>(c));
    if (RagBody* root = body(0))
        exportBodyToModel(out, root);
}

// Handles the children of parent, not parent itself. Each body is added first, then its elements
// and bones, and then its own children by recursion.
void RagModel::exportBodyToModel(RaModel& out, RagBody* parent)
{
    for (int c = 0; c < parent->children.count; ++c) {
        RagBody* b = parent->children[c];
        RaBodyObj node;
        b->fillBodyObj(node);
        out.addBody(node);
        b->restoreAllVertices();
        const int id = b->id();
        for (int i = 0; i < b->elementCount; ++i) {
            const Rag_BodyElement* e = b->elements[i];
            // Id 0 stands for no material, both here and for the bones below.
            const int materialId = e->material ? e->material->id() : 0;
            switch (e->kind) {
            case Rag_BodyElement::Polygon:
            case Rag_BodyElement::TexturedPolygon: {
                // This cast serves both polygon kinds, so it relies on a RagTexturedPolygon being
                // a RagPolygon.
                const RagPolygon* p = static_cast<const RagPolygon*>(e);
                RaPolygon polygon;
                polygon.bodyId = id;
                polygon.materialId = materialId;
                polygon.sFlag = p->sprite;
                RtDArray<RaVertex> vertices;
                exportVertices(vertices, p->vertices, p->vertexCount);
                polygon.setVertices(vertices);
                if (e->kind == Rag_BodyElement::Polygon) {
                    out.addPolygon(id, polygon);
                } else {
                    const RagTexturedPolygon* tp = static_cast<const RagTexturedPolygon*>(e);
                    RtDArray<RaTextureCoords> tc;
                    // With no coordinates the list stays empty and the polygon is still added,
                    // whereas the v2 export leaves such an element out.
                    for (int k = 0; k < tp->vertexCount && tp->texCoords; ++k)
                        tc.append(tp->texCoords[k]);
                    out.addTexturedPolygon(id, RaTexturedPolygon(polygon, tc));
                }
                break;
            }
            case Rag_BodyElement::TMesh: {
                const RagTMesh* m = static_cast<const RagTMesh*>(e);
                RaTMesh mesh;
                mesh.bodyId = id;
                mesh.materialId = materialId;
                exportVertices(mesh.vertices, m->vertices, m->vertexCount);
                // One swap flag is copied per vertex, keeping the two lists the same length.
                for (int k = 0; k < m->vertexCount; ++k)
                    mesh.swapFlags.append(m->swapFlags[k]);
                out.addTMesh(id, mesh);
                break;
            }
            case Rag_BodyElement::TexturedTMesh: {
                const RagTexturedTMesh* m = static_cast<const RagTexturedTMesh*>(e);
                RaTexturedTMesh mesh;
                mesh.bodyId = id;
                mesh.materialId = materialId;
                exportVertices(mesh.vertices, m->vertices, m->vertexCount);
                for (int k = 0; k < m->vertexCount; ++k)
                    mesh.swapFlags.append(m->swapFlags[k]);
                RtDArray<RaTextureCoords> tc;
                for (int k = 0; k < m->vertexCount && m->texCoords; ++k)
                    tc.append(m->texCoords[k]);
                mesh.setTextureCoords(tc);
                out.addTexturedTMesh(id, mesh);
                break;
            }
            default:
                break;
            }
        }
        for (int i = 0; i < b->bones.count; ++i) {
            const RagBone& bone = b->bones[i];
            RaBone made;
            made.bodyId = id;
            made.materialId = bone.material ? bone.material->id() : 0;
            made.start = bone.start;
            made.end = bone.end;
            out.addBone(made);
        }
        exportBodyToModel(out, b);
    }
}

// Makes a linked tree of RaBodyObj copies that the caller must delete. Temporary nodes are filled
// from the bodies, tree.set() makes the linked nodes from them, and the temporaries are then
// deleted.
void RagModel::toBodyObjects(RtDArray<RaBodyObj*>& out) const
{
    RtDArray<RaBodyObj*> nodes;
    // Slots match those of bodies, and an empty one stays null, so positions don't shift. Deleting
    // a null slot later does nothing.
    nodes.resizeFill(bodies.count, nullptr);
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i]) {
            nodes[i] = new RaBodyObj;
            bodies[i]->fillBodyObj(*nodes[i]);
        }
    RaBodyTree tree;
    tree.set(nodes);
    for (int i = 0; i < nodes.count; ++i)
        delete nodes[i];
    // The linked copies now belong to the caller.
    out = tree.nodes;
    // out now holds these pointers, so the tree gives up its list to leave them with one owner.
    tree.nodes.freeAll();
}
