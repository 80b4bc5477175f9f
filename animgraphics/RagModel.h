// The drawable model an animation shows: the body tree indexed by body id
// under the root body "ReferenceSystemZero", the materials indexed by
// 1-based material id, three built-in flat materials, the lights and
// lighting models, the slider groups, the muscles that name body ids, and
// the body scaling currently applied. It owns all of these but the muscles
// and the textures of its materials.
#ifndef RAG_MODEL_H
#define RAG_MODEL_H

#include <cstdint>
#include <istream>
#include <ostream>
#include <set>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtList.h"
#include "base/RtStr.h"

class RaBodyObj;
class RaBodyScalingSet;
class RaLightingModel;
class RaMaterial;
class RaMDSliderGroup;
class RaModel;
class RaModelData;
class RaMuscle;
class RagBody;
struct RagBodyDrawContext;
class RagBodyRebuildBatch;
class RagBodyVisitor;
class RagLight;
class RagMaterial;
class RagSliderGroup;
class RagVertex;

class RagModel {
public:
    enum : int64_t { Tag = 0x661774A };
    // Body slots after init: ids 0 to 100.
    enum { InitialBodySlots = 101 };

    RagModel();
    ~RagModel();
    RagModel(const RagModel&) = delete;
    RagModel& operator=(const RagModel&) = delete;

    // The root body, 101 body slots and the built-ins red, green, blue.
    void init();
    void createRootBody();
    // Back to the state after construction; the muscles are not deleted.
    void clear();

    // Lookups; ids outside the arrays give null.
    RagBody* body(int id) const;
    RagBody* bodyByName(const char* name) const;
    RagMaterial* material(int id) const;
    int maxMaterialId() const;
    int materialCount() const;
    int firstFreeBodyId() const;
    void topLevelBodies(RtDArray<RagBody*>& out) const;
    void bodyNames(RtList<RtStr>& out) const;
    void addBodyNames(std::set<RtStr>& out) const;
    void materialList(RtList<RagMaterial*>& out) const;
    void materialsNamed(const RtStr& name, RtList<RagMaterial*>& out) const;
    // 0 when none matches.
    int findMatchingMaterialId(const RaMaterial& m, bool compareTextures) const;
    bool isMaterialUsed(int id) const;
    bool bodyUsesMaterial(int materialId, int bodyIndex) const;
    bool materialsValid() const;
    bool isValid() const;
    bool elementsValid() const;
    bool isEmpty() const { return empty; }
    bool hasTransparentElements() const;
    bool hasBones() const;
    bool hasElements() const;

    // Materials. The new material takes the first free id from 1.
    int addMaterial(const RaMaterial& m);
    void deleteMaterial(int id);
    void deleteUnusedMaterials();

    // GL objects; a GL context must be current.
    void createGLObjects();
    void releaseGLObjects();
    void setupGL();
    bool texturesChanged() const;
    void rememberTextureFileTimes();

    // Lights: GL_LIGHT0 on, in list order; at most seven.
    void applyLights();
    int lightsOnCount() const;

    // Alpha override of the materials whose display list is not built yet.
    bool setAlphaOverride(float alpha);
    bool hasAlphaOverride() const;
    bool clearAlphaOverride();

    // Body editing. An id given as new must be free: a taken or negative
    // one changes nothing (null from the adding forms).
    RagBody* addChildBody(RagBody* parent, int id);
    RagBody* insertParentBody(RagBody* body, int id);
    void renumberBody(int oldId, int newId);
    void removeBody(int id);
    void renameEffectBodyIds(int oldParentId, int oldId, int newParentId, int newId);

    // Over all bodies in id order. Without a batch, a temporary one.
    void rebuildBodies(RagBodyRebuildBatch* batch);
    void rebuildBodies();
    void rebuildAll(RagBodyRebuildBatch* batch);
    void rebuildAll();
    // The whole tree through the root body.
    void drawBodies(RagBodyDrawContext& context);
    void drawBodies();
    void bindMaterialTables();
    void normalizeAndSaveVertices();
    void clearOverrideMaterials();
    // The given transform applies after the root's own; needs a current GL
    // context.
    void transformRoot(const RtCoordSystem& m);
    void visitVertices(RagBodyVisitor& visitor);
    void resetGeometry();
    void clearElements();
    void updateBones();
    void setBoneSetting(int value);
    // Every body's textured elements by the texels under them, with one
    // cache of alpha maps for all bodies.
    void classifyTextureAlpha();
    void print(std::ostream& out);
    // False, with a line on standard error, at the first flex2 effect that
    // names a body the model does not have.
    bool checkFlex2References() const;

    // Building (RagModelBuild.cpp). A build starts from a cleared model and
    // runs inside one rebuild batch; without one, a temporary batch.
    void buildFromModelData(const RaModelData& data, RagBodyRebuildBatch& batch);
    void buildFromModelData(const RaModelData& data);
    void buildFromModel(const RaModel& model);
    // The materials (ids moved past the largest present) and the elements
    // of a v1 model added to the bodies this model has.
    void mergeModel(const RaModel& model);
    void addGeometry(const RaModelData& data);
    void buildGeometry(const RaModelData& data);
    void buildSliderGroups(const RtDArray<RaMDSliderGroup*>& groups);
    // Trims, collects vertices, computes and combines normals, saves the
    // rest copies and binds the material tables.
    void finishBuild(RagBodyRebuildBatch& batch);
    void finishBuild();
    // Vertices of different bodies within 0.01 of each other in world space
    // add up their normals; the sums are not normalised.
    void combineVertexNormalsAcrossBodies();
    void recombineVertexNormals();

    // Model files (RagModelFile.cpp). Errors go to the process-wide status.
    void loadFile(const char* path);
    void readModel(std::istream& in, const RtStr& directory, const RtStr& cacheKey);
    void readModel(std::istream& in, const RtStr& directory);
    // A v2.00 file; the old file stays when the save fails.
    void saveFile(const char* path);
    void writeModel(std::ostream& out);
    void toModelData(RaModelData& out, bool bodiesOnly);
    void exportBody(RaModelData& out, RagBody* body, bool bodiesOnly);
    void exportBodyGeometry(RaModelData& out, RagBody* body, const RtStr& name, const RtArray<RagVertex*>& vertices);
    void exportBodiesGeometry(const RtArray<RagBody*>& list, RaModelData& out);
    void toModel(RaModel& out);
    void exportBodyToModel(RaModel& out, RagBody* parent);
    // New linked copies of the body nodes by id, empty slots null; the
    // caller owns them.
    void toBodyObjects(RtDArray<RaBodyObj*>& out) const;
    // A body's name as files hold it: blanks become "_".
    static RtStr writtenName(const RtStr& name);

    // Body scaling (RagModelScaling.cpp). setScaling first undoes a scaling
    // still applied, and keeps the undo set of the new one.
    void applyScaling(const RaBodyScalingSet& set);
    void applyScalingAndRebuild(const RaBodyScalingSet& set, RagBodyRebuildBatch& batch);
    void setScaling(const RaBodyScalingSet& set);
    void removeScaling();
    void collectUndoScaling(const RaBodyScalingSet& set, RaBodyScalingSet& undo);

    int64_t tag;
    RtDArray<RagMaterial*> builtInMaterials;  // owned: red, green, blue
    RtDArray<RagMaterial*> materials;  // owned; id n at index n - 1, gaps null
    RtList<RagLight*> lights;  // owned
    RtList<RaLightingModel*> lightingModels;  // owned
    RtDArray<RagBody*> bodies;  // owned; id n at index n, gaps null
    RtList<RaMuscle*> muscles;  // not owned
    RtDArray<RagSliderGroup*> sliderGroups;  // owned; id n at index n - 1
    int32_t bodyCount;  // bodies other than the root
    bool combineVertexNormals;
    RaBodyScalingSet* scaling;  // owned undo set of the applied scaling
    bool empty;
    int32_t reserved;

private:
    void trimBodySlots();
    void storeBody(RagBody* b, int id);
    static void attachAsLastChild(RagBody* parent, RagBody* child);
    // World matrices by body index: local times the parent's, the root's the
    // identity; bodies outside the root's tree keep the identity.
    void worldMatrices(RtDArray<RtCoordSystem>& out) const;
    // readModel; false when the header was refused.
    bool readAcceptedModel(std::istream& in, const RtStr& directory, const RtStr& cacheKey);
};

#endif
