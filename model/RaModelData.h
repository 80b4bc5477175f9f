// Model data: the keyword-section form of a graphic model, one plain record
// per section in file order, with the flags and units of the file. The model
// data owns every record its arrays point to.
#ifndef RA_MODEL_DATA_H
#define RA_MODEL_DATA_H

#include <cstdint>
#include <map>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtPoint.h"
#include "base/RtStr.h"
#include "model/RaTexture.h"

class RaModel;

// Ending of a vertex set's name: the set of body "arm" is "arm_vertices".
extern const char* const RaMDVerticesSuffix;
enum { RaMDVerticesSuffixLength = 9 };

struct RaMDBody {
    // As the file reader makes it: id unset, no offset, order Z, Y, X.
    RaMDBody();

    RtStr name;
    int id;
    bool idUnset;  // id is then 0
    float translation[3];
    float rotation[3];            // angles about X, Y and Z
    RtDArray<int> rotationOrder;  // axis codes 1 X, 2 Y, 3 Z
    RtStr parentName;
};

class RaMDSliderGroup {
public:
    // The names in the given order, and as order the permutation that
    // sorts them (order[k]: index of the k-th name in byte order).
    void setSliderNames(const RtArray<RtStr>& names);
    // Names that are already sorted; order becomes 0, 1, ...
    void setSortedSliderNames(const RtArray<RtStr>& names);
    // Index in sliderNames of the slider, or -1.
    int findSlider(const RtStr& name) const;

    RtStr name;
    RtDArray<RtStr> sliderNames;
    RtDArray<int> order;
};

// A colour or value of a material that a file may leave out.
struct RaMDColor {
    float r = 0, g = 0, b = 0;
    bool unset = true;
};
struct RaMDValue {
    float value = 0;
    bool unset = true;
};

struct RaMDTexture {
    RtStr name;  // the image file
    RtStr alphaOverrideImage;
    int type = 0;
    int unit = -1;
};

struct RaMDMaterial {
    RtStr name;
    RaMDColor emission;
    RaMDColor ambient;
    RaMDColor diffuse;
    RaMDColor specular;
    RaMDValue shininess;
    RaMDValue alpha;
    RtDArray<RaMDTexture> textures;
};

struct RaMDFlexVEffects {
    struct Weight {
        float weight;
        int vertexIndex;
    };
    RtStr bodyName;
    RtDArray<Weight> weights;
};

struct RaMDBlendVEffects {
    struct Vector {
        float x, y, z;
        int vertexIndex;
    };
    RtStr sliderGroup;  // the group's name
    int sliderIndex = -1;
    RtDArray<Vector> vectors;
};

class RaMDVertices {
public:
    RaMDVertices() {}
    // New copies of every effect record.
    RaMDVertices(const RaMDVertices& other);
    RaMDVertices& operator=(const RaMDVertices&) = delete;
    ~RaMDVertices();

    // Appends a new record with the effect's body name and weights.
    void appendFlexEffect(const RaMDFlexVEffects& effect);
    void clearEffects();

    RtStr name;
    RtDArray<RtPoint> coordinates;
    RtList<RaMDFlexVEffects*> flexEffects;     // owned
    RtDArray<RaMDBlendVEffects*> blendEffects;  // owned
};

struct RaMDTVertexIndex {
    int vertexIndex;
    int textureCoordIndex;
};

// All vertex indices of one kind of element, concatenated: element k runs
// from starts[k] to starts[k + 1]; starts has one entry more than there are
// elements and begins with 0.
struct RaMDIndexList {
    RaMDIndexList() { starts.append(0); }
    void clear();

    RtDArray<int> indices;
    RtDArray<unsigned long> starts;
};
struct RaMDTIndexList {
    RaMDTIndexList() { starts.append(0); }
    void clear();

    RtDArray<RaMDTVertexIndex> pairs;
    RtDArray<unsigned long> starts;
};

struct RaMDBone {
    RtPoint start;
    RtPoint end;
};

class RaMDMaterialGroup {
public:
    RaMDMaterialGroup() : lineWidth(1) {}
    // No material, every list empty, line width 1.
    void clear();

    RtStr material;  // the material's name
    RtDArray<RaMDBone> bones;
    RaMDIndexList polygons;
    RaMDIndexList triangleStrips;
    RaMDTIndexList texturedPolygons;
    RaMDTIndexList texturedTriangleStrips;
    RaMDIndexList lines;
    int lineWidth;
};

class RaMDGeometry {
public:
    RaMDGeometry() {}
    RaMDGeometry(const RaMDGeometry& other);
    RaMDGeometry& operator=(const RaMDGeometry& other);
    ~RaMDGeometry();

    // The material groups deleted, both names null, no texture coordinates.
    void clear();

    RtStr bodyName;
    RtStr verticesName;
    RtDArray<RaTextureCoords> textureCoords;
    RtList<RaMDMaterialGroup*> materialGroups;  // owned
};

struct RaMDInclude {
    RtStr fileName;
    int bodyIdOffset = 0;
    RtStr bodyNameSuffix = RtStr("");
};

// The first non-null group of that name; null when none.
RaMDSliderGroup* RaMDFindSliderGroup(const RtDArray<RaMDSliderGroup*>& groups, const RtStr& name);

// Visitors of the geometry of every body, in body order.
class RaMDGeometryVisitor {
public:
    virtual ~RaMDGeometryVisitor() {}
    virtual void visit(RaMDBody* body, RaMDGeometry* geometry) = 0;
};
class RaMDVerticesVisitor {
public:
    virtual ~RaMDVerticesVisitor() {}
    virtual void visit(RaMDBody* body, RaMDVertices* vertices) = 0;
};
class RaMDMaterialGroupVisitor {
public:
    virtual ~RaMDMaterialGroupVisitor() {}
    virtual void visit(RaMDBody* body, RaMDMaterialGroup* group) = 0;
};

class RaModelData {
public:
    RaModelData();
    RaModelData(const RaModelData& other);
    RaModelData& operator=(const RaModelData& other);
    ~RaModelData();

    // Each appends a deep copy and returns it.
    RaMDBody* addBody(const RaMDBody& body);
    RaMDSliderGroup* addSliderGroup(const RaMDSliderGroup& group);
    RaMDMaterial* addMaterial(const RaMDMaterial& material);
    RaMDVertices* addVertices(const RaMDVertices& vertices);
    RaMDGeometry* addGeometry(const RaMDGeometry& geometry);
    RaMDInclude* addInclude(const RaMDInclude& include);
    // Replaces every slider group by copies of these.
    void setSliderGroups(const RtArray<RaMDSliderGroup>& groups);

    // Null (or 0) when none.
    RaMDBody* findBody(const RtStr& name) const;
    RaMDBody* findBodyById(int id) const;
    // The largest set id; 0 when none is set or all are negative.
    int maxBodyId() const;
    RaMDMaterial* findMaterial(const RtStr& name) const;
    RaMDVertices* findVertices(const RtStr& name) const;
    void geometriesOfBody(RtList<RaMDGeometry*>& out, const RtStr& bodyName) const;
    void childBodies(const RtStr& name, RtList<RaMDBody*>& out) const;

    // The materials of that name and every material group that names it.
    void renameMaterial(const char* oldName, const char* newName);
    // Bodies, parents, geometries, vertex sets and flex records.
    void renameBodies(const std::map<RtStr, RtStr>& names);

    // Each material name of a material group once, in order of first use.
    void usedMaterialNames(RtList<RtStr>& out) const;
    void removeUnusedMaterials();
    void removeVertices(const RtStr& name);
    void removeGeometries(const RtStr& bodyName);
    // Every geometry and every vertex set.
    void clearGeometry();
    void clearIncludes();

    // No body, slider group, material, vertex set or geometry; with
    // withIncludes, no include either.
    bool isEmpty() const;
    bool isEmpty(bool withIncludes) const;

    void visitGeometries(RaMDGeometryVisitor& visitor) const;
    void visitVertices(RaMDVerticesVisitor& visitor) const;
    void visitMaterialGroups(RaMDMaterialGroupVisitor& visitor) const;

    // --- into a v1 model ---
    // Meant for a model without bodies and materials (a read clears its
    // model first): the structure, then the elements with bones. Errors go
    // to the process-wide status and stop the conversion; what was added
    // stays in the model.
    void convertToModel(RaModel& model) const;
    // The combine flag, units, slider groups, materials and bodies.
    void convertStructureToModel(RaModel& model) const;
    void convertMaterialsToModel(RaModel& model) const;
    // The reference body, then one body per section.
    void convertBodiesToModel(RaModel& model) const;
    void convertGeometryToModel(RaModel& model) const;
    // The name of the first material here that looks the same as the given
    // one, both taken as v1 materials; null when none does.
    RtStr matchingMaterialName(const RaMDMaterial& material, bool compareTextures) const;

    bool bodiesExternal;
    bool materialsExternal;
    RtStr lengthUnit;
    float lengthScale;
    RtStr angleUnit;
    float angleScale;
    bool combineVertexNormals;
    RtDArray<RaMDBody*> bodies;
    RtDArray<RaMDSliderGroup*> sliderGroups;
    RtDArray<RaMDMaterial*> materials;
    RtDArray<RaMDVertices*> vertices;
    RtDArray<RaMDGeometry*> geometries;
    RtDArray<RaMDInclude*> includes;

private:
    void clear();
};

#endif
