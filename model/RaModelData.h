// Model data: the keyword-section form of a graphic model, one plain record
// per section in file order, with the flags and units of the file. The model
// data owns every record its arrays point to.
#ifndef RA_MODEL_DATA_H
#define RA_MODEL_DATA_H

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"
#include "model/RaMDBody.h"
#include "model/RaMDGeometry.h"
#include "model/RaMDMaterial.h"
#include "model/RaMDVertices.h"

class RaBody;
class RaMaterial;
class RaMDVertexCollector;
class RaModel;

struct RaMDInclude {
    // The entries of an INCLUDE block; FILE_NAME is required and has its
    // $NAME references expanded. Errors go to the process-wide status.
    void read(std::istream& in);
    // Indented for nesting in another block; a file name under the data
    // directory is written with the directory's variable.
    void write(std::ostream& out) const;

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
    // Each appends the record itself (made with new), which the data then
    // owns, as the add of a copy would leave it.
    RaMDBody* adoptBody(RaMDBody* body);
    RaMDVertices* adoptVertices(RaMDVertices* vertices);
    RaMDGeometry* adoptGeometry(RaMDGeometry* geometry);
    // The v2 form of a v1 material, and of every material of a v1 model in
    // list order.
    RaMDMaterial* addMaterial(const RaMaterial& material);
    void addMaterials(const RaModel& model);
    // The built-in default material.
    void addDefaultMaterial();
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

    // --- from a v1 model ---
    // Into freshly made data (sections are appended): bodies parents first,
    // materials, slider groups, units, and per body with elements a set of
    // shared vertices and a geometry section. Body and material names that
    // the file could not tell apart get "_2", "_3", ...; a body name no file
    // can hold fails with an error.
    void convertFromModel(const RaModel& model, bool combineEqualVertices);
    // One body's section (not its children's), the materials its elements
    // use that the data does not have by name, its vertices and geometry.
    void convertBodyFromModel(const RaModel& model, int bodyId, bool combineEqualVertices);
    void addBodyFromModel(const RaBody& body);
    // The body's section, then its children's trees in order.
    void addBodyTreeFromModel(const RaBody& body);
    // The trees of every root of the model.
    void addBodiesFromModel(const RaModel& model);
    void addVerticesFromModel(const RaModel& model, const RaBody& body, const RaMDVertexCollector& collector);
    // Without a collector, bones only.
    void addGeometryFromModel(const RaModel& model, const RaBody& body, const RaMDVertexCollector* collector);

    // --- the v2.00 file ---
    // The two header lines; the version is stored when given.
    static bool checkHeader(std::istream& in, float* version, RtStatus* status);
    // Opens the path (decompressing by its ending) for the header check;
    // false without a message of its own when it cannot be opened.
    static bool checkFileHeader(const char* path, float* version, RtStatus* status);
    // The entries after the header, appended; relative texture names are
    // taken from modelDir. Errors go to the process-wide status.
    void readSections(std::istream& in, const RtStr& modelDir);
    // readSections, or a copy of the cached data for a non-null key, then
    // the includes resolved when asked.
    void readContents(std::istream& in, const RtStr& modelDir, bool resolveIncludes, const RtStr& cacheKey);
    void readContents(std::istream& in, const RtStr& modelDir, bool resolveIncludes);
    // The header check, then readContents.
    void read(std::istream& in, const RtStr& modelDir, bool resolveIncludes, const RtStr& cacheKey);
    void read(std::istream& in, const RtStr& modelDir, bool resolveIncludes);
    // Opens and reads the path, with the path as cache key.
    void load(const char* path, bool resolveIncludes);
    // Loads every included file, then merges them in file order; a file
    // being read already is refused. No include section is left.
    void resolveIncludes(RtStatus* status);
    // Every geometry section names a body section (unless the bodies are
    // external) and an existing vertex set.
    void checkGeometryBodies(RtStatus* status);
    void readUnits(std::istream& in);
    void write(std::ostream& out) const;
    void writeSections(std::ostream& out, RtStatus* status) const;
    std::ostream& writeUnits(std::ostream& out) const;
    void writeGeometry(std::ostream& out) const;
    // Through RtCompOFStream (compressing by the ending); a failed save
    // keeps the old file. The saved data goes into the cache.
    void save(const char* path) const;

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
