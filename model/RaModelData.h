// Model data: the keyword-section form of a graphic model, one plain record
// per section in file order, with the flags and units of the file. The model
// data owns every record its arrays point to.
#ifndef RA_MODEL_DATA_H
#define RA_MODEL_DATA_H

#include <cstdint>
#include <map>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "model/RaMDBody.h"
#include "model/RaMDGeometry.h"
#include "model/RaMDMaterial.h"
#include "model/RaMDVertices.h"

class RaMaterial;
class RaModel;

struct RaMDInclude {
    RtStr fileName;
    int bodyIdOffset = 0;
    RtStr bodyNameSuffix = RtStr("");
};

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
    // The v2 form of a v1 material, and of every material of a v1 model in
    // list order.
    RaMDMaterial* addMaterial(const RaMaterial& material);
    void addMaterials(const RaModel& model);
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

    // The image file of every texture of every material, in order.
    void textureFileNames(RtDArray<RtStr>& names) const;
    // The vertex sets and geometry of other, appended to those of the same
    // names here with the indices moved behind what is already there.
    void mergeGeometry(const RaModelData& other);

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
