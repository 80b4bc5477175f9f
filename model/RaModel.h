// The graphic model in record form: a tree of bodies indexed by body id,
// the materials, lights and lighting models, the geometry elements, the
// muscles, the slider groups and the units. The model owns everything it
// points to; a body only names the elements whose body id is its id. The
// model is read from and written to the v1 graphic model file here.
#ifndef RA_MODEL_H
#define RA_MODEL_H

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtIntArray.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "model/RaBody.h"
#include "model/RaElementIndexer.h"

class RaBodyTree;
class RaBone;
class RaConstVertexVisitor;
class RaFlexiblePolygon;
class RaFrame;
class RaLight;
class RaLightingModel;
class RaLine;
class RaMDSliderGroup;
class RaMapping;
class RaMaterial;
class RaMuscle;
class RaPolygon;
class RaTMesh;
class RaTexturedPolygon;
class RaTexturedTMesh;
class RaVertex;
class RaVertexVisitor;

class RaModel {
public:
    enum : int64_t { Signature = 9985563 };
    // Body ids index the body array; a file naming a larger one is refused
    // rather than given an array of that size.
    enum { MaxBodyId = 100000 };

    RaModel();
    // Takes the other model's combine flag and units, then assigns it.
    RaModel(const RaModel& other);
    // A deep copy; the units stay this model's own.
    RaModel& operator=(const RaModel& other);
    ~RaModel();

    // Deletes everything owned; the file version, the combine flag and the
    // units stay.
    void clear();
    bool isEmpty() const { return bodies.count == 0; }
    // Occupied slots other than slot 0.
    int bodyCount() const;
    // Vertices of the polygons, textured polygons, tMeshes, textured tMeshes
    // and lines.
    int vertexCount() const;

    // --- bodies ---
    RaBody* findBody(const char* name) const;
    // Every body reached from the children of body 0.
    void bodyNames(std::set<RtStr>& names) const;
    // Every body reached from body 0 that has no children, depth first.
    void leafBodies(RtList<RaBody*>& out) const;
    // A new body from the node, linked under the body in the slot of its
    // parent id and stored in the slot of its id; null, and nothing stored,
    // for an id below 0 or above MaxBodyId.
    RaBody* addBody(const RaBodyObj& node);
    RaBody* addBody(int id, int parentId, const char* name, const RtCoordSystem& matrix);
    // Body 0 "ReferenceSystemZero" with parent id -1.
    RaBody* addReferenceBody();
    // A body with one tMesh per mesh of the object, in the object's own
    // transform; null, and no geometry, when the status holds an error after
    // the body was added.
    RaBody* addBodyWithGeometry(int id, int parentId, const char* name, const RtCoordSystem& matrix,
                                int materialId, const Rt_GeoObj& object);
    // Its bones are deleted, its children move under its parent; its other
    // elements stay in the model. Body 0 is not removed this way.
    void removeBody(RaBody* body);
    // The body and every reference to its old id in the model; an id below
    // 0, above MaxBodyId or of another body changes nothing.
    void changeBodyId(RaBody* body, int newId);
    void changeBodyId(int oldId, int newId);
    // The ids of the bodies and their own elements only.
    void swapBodyIds(int idA, int idB);
    // Parent links and children from the parent ids, children in ascending
    // id order. A parent id that names no body, or a chain of parents that
    // runs in a circle, leaves the body unlinked.
    void linkBodies();

    // --- materials ---
    RaMaterial* findMaterialById(int id) const;
    RaMaterial* findMaterial(const char* name) const;
    // 0 when no material matches.
    int matchingMaterialId(const RaMaterial& material, bool compareTextures) const;
    int highestMaterialId() const;
    // The smallest free id from 1 up.
    int unusedMaterialId() const;
    // The first of name_2, name_3, ... that no material has.
    RtStr unusedMaterialName(const RtStr& name) const;
    RaMaterial* addMaterial(const RaMaterial& material);
    // The built-in materials under the given id; nothing checks that the
    // id is free.
    void addDefaultMaterial(int id);
    void addBoneMaterial(int id);
    // New strings, owned by the caller; repeated names come again.
    void textureFileNames(RtList<RtStr*>& out) const;
    void usedMaterials(RtList<RaMaterial*>& out) const;
    void unusedMaterials(RtList<RaMaterial*>& out) const;
    void materialsOfBody(RtList<RaMaterial*>& out, int bodyId) const;
    // With renumber, the remaining ids become 1, 2, ... where they are
    // larger, and the elements follow.
    void removeUnusedMaterials(bool renumber);

    // --- lights ---
    void addLightingModel(const RaLightingModel& model);
    void addLight(const RaLight& light);
    void deleteLights();

    // --- elements (the model stores copies) ---
    void addBone(const RaBone& bone);
    RaPolygon* addPolygon(int bodyId, const RaPolygon& polygon);
    RaTexturedPolygon* addTexturedPolygon(int bodyId, const RaTexturedPolygon& polygon);
    RaTMesh* addTMesh(int bodyId, const RaTMesh& mesh);
    RaTexturedTMesh* addTexturedTMesh(int bodyId, const RaTexturedTMesh& mesh);
    RaLine* addLine(int bodyId, const RaLine& line);
    // The copies get the body id.
    void addPolygons(int bodyId, const std::vector<RaPolygon*>& polygons);
    void addTexturedPolygons(int bodyId, const std::vector<RaTexturedPolygon*>& polygons);
    void addTMeshes(int bodyId, const std::vector<RaTMesh*>& meshes);
    void addTexturedTMeshes(int bodyId, const std::vector<RaTexturedTMesh*>& meshes);

    // Deletes the element at the position of the body's list; the body's
    // last element and the vector's last take the freed places.
    void removePolygon(int bodyId, int index, RaElementIndexer<RaPolygon>& indexer);
    void removePolygon(int bodyId, int index);
    void removeTexturedPolygon(int bodyId, int index, RaElementIndexer<RaTexturedPolygon>& indexer);
    void removeTexturedPolygon(int bodyId, int index);
    // Polygons, textured polygons, flexible polygons, tMeshes and textured
    // tMeshes; bones, lines and muscles stay.
    void deleteGeometry();
    void deleteBones();

    // --- the elements of one kind of one body ---
    // Take: the body's elements leave the model's vector for out (appended);
    // the body's list still names them. Remove: the body's list is emptied
    // and the elements deleted. Set: copies go to the model and become the
    // body's list.
    void takePolygonsOfBody(std::vector<RaPolygon*>& out, int bodyId);
    void takeTexturedPolygonsOfBody(std::vector<RaTexturedPolygon*>& out, int bodyId);
    void takeFlexiblePolygonsOfBody(std::vector<RaFlexiblePolygon*>& out, int bodyId);
    void takeTMeshesOfBody(std::vector<RaTMesh*>& out, int bodyId);
    void takeTexturedTMeshesOfBody(std::vector<RaTexturedTMesh*>& out, int bodyId);
    void takeBonesOfBody(std::vector<RaBone*>& out, int bodyId);
    void removePolygonsOfBody(int bodyId);
    void removeTexturedPolygonsOfBody(int bodyId);
    void removeFlexiblePolygonsOfBody(int bodyId);
    void removeTMeshesOfBody(int bodyId);
    void removeTexturedTMeshesOfBody(int bodyId);
    void removeBonesOfBody(int bodyId);
    void setPolygonsOfBody(int bodyId, const std::vector<RaPolygon*>& polygons);
    void setTexturedPolygonsOfBody(int bodyId, const std::vector<RaTexturedPolygon*>& polygons);
    void setFlexiblePolygonsOfBody(int bodyId, const std::vector<RaFlexiblePolygon*>& polygons);
    // Every vertex of the polygons, textured polygons, tMeshes, textured
    // tMeshes and lines, in that order.
    void collectVertexPointers(RtArray<RaVertex*>& out) const;

    // --- clean-up and triangulation ---
    // Repeated vertices leave the polygons and textured polygons (a last one
    // equal to the first too); those left with fewer than 3 vertices leave
    // the model and their bodies. True when any polygon was removed.
    bool cleanPolygons();
    bool cleanPolygonList();
    bool cleanTexturedPolygonList();
    // The body's polygons, textured polygons and flexible polygons of 4 or
    // more vertices become fans of triangles; polygons and textured polygons
    // drop triangles without area. The body's elements move to the end of
    // the model's lists. Nothing changes when the status holds an error.
    void triangulateBody(RaBody* body);
    // Every body, in slot order.
    void triangulate();

    // --- moving a body subtree to another model ---
    // The body and its descendants, with their elements and the materials
    // these use, go under the target's reference body; ids stay, material
    // ids follow the target's materials. With keepPlacement the body's
    // matrix becomes its placement under body 0. Refused with an error, and
    // nothing changed, for a missing body, body 0, a body not below body 0,
    // a material id naming no material, or an id the target already uses.
    void moveSubtree(RaModel& target, int bodyId, bool keepPlacement);
    // The elements of the bodies, kind by kind, leave this model's lists for
    // the end of the target's, in order; muscles stay. The bodies' own lists
    // are not touched.
    void moveElementsOfBodies(RaModel& target, const std::set<int>& bodyIds);

    // --- flexing ---
    // One ring of spreading (RaBody::spreadFlexEffects) on every body with a
    // parent, or on those the list names.
    void spreadFlexEffects(const RtList<int>& bodyIds, float tolerance);

    // Every polygon and textured polygon whose vertices, taken together,
    // follow another body more than their own moves to that body, its
    // vertices re-expressed in that body's rest frame and their flex2
    // effects to it dropped; one left with 2 vertices or fewer is deleted.
    // A polygon whose dominant body is missing stays.
    void moveFlexedPolygons();

    // --- vertices of a body's polygons, textured polygons and tMeshes ---
    // Flexible polygons, lines and bones are not visited.
    void visitBodyVertices(const RaBodyObj& body, RaVertexVisitor& visitor);
    void visitBodyVertices(const RaBodyObj& body, RaConstVertexVisitor& visitor) const;
    // Centre of the vertices' box and the largest distance from it; a body
    // without vertices gives (0, 0, 0) and 1.
    void bodyBoundingSphere(const RaBodyObj& body, RtPoint& centre, float& radius) const;
    // Model coordinates become each body's rest frame, from the children of
    // body 0 down; body 0 itself stays.
    void localize();
    void localizeChildren(int parentId, const RtCoordSystem& parentWorld);
    // The reverse: each body's vertices go to the world in the rest pose
    // (no mapping) or in the frame's pose, flex and flex2 effects blended in.
    void pose(const RaMapping* mapping, const RaFrame* frame);
    void poseChildren(int parentId, const RtCoordSystem& parentWorld, const RaMapping* mapping,
                      const RaFrame* frame, const RtDArray<RtCoordSystem>& restWorld,
                      const RtDArray<RtCoordSystem>& posedWorld);

    // --- skeletons ---
    // Bones from each body below body 0 to the centre of its children's
    // origins and from there to each child; leafBones gives a childless
    // body one bone to its own translation (or to the origin).
    void makeBonesFromHierarchy(int materialId, bool leafBones, bool leafBonesAtOrigin);

    // --- comparing structures ---
    // The same body tree, rest matrices within 0.001 per element and equal
    // DOFs where anything below is driven; equal names decide between
    // children that fit alike. On success the map, when given, pairs the
    // body names of this model with the other's.
    bool matchesModel(const RaMapping& mapping, const RaModel& other, const RaMapping& otherMapping,
                      std::map<RtStr, RtStr>* bodyNameMap, bool ignoreDrivenTranslations) const;

    // --- slider groups (the model keeps copies) ---
    RaMDSliderGroup* findSliderGroup(const RtStr& name) const;
    void removeSliderGroup(const RtStr& name);
    void setSliderGroups(const RtList<RaMDSliderGroup*>& groups);
    void setSliderGroups(const RtArray<RaMDSliderGroup*>& groups);
    void appendSliderGroups(const RtList<RaMDSliderGroup*>& groups);

    // --- model files of either version ---
    // Clears the model, checks the header and reads a v1 or a v2.00 file.
    // Relative names of a v2.00 file are taken from modelDir; cacheKey names
    // the file in the model-data cache (null for none). After a failure the
    // model is empty; failures go to the process-wide status.
    void read(std::istream& in, const RtStr& modelDir, const RtStr& cacheKey);
    void read(std::istream& in, const RtStr& modelDir);
    // Opens the path (decompressing by its ending) and reads it.
    void load(const char* path);
    void read(const char* path) { load(path); }
    // A v2.00 file, which keeps the lines and slider groups that a v1 file
    // loses.
    void saveAsV2(const char* path) const;

    // Copies of the bodies' nodes, linked by parent id.
    void fillBodyTree(RaBodyTree& tree) const;

    // --- the v1 file ---
    // The two header lines; the version is stored when given. Failures go
    // to the process-wide status.
    static bool checkHeader(std::istream& in, float* version);
    static bool checkFileHeader(const char* path, float* version);
    // The next character that is not white space; 0 at the end.
    static char nextRecordLetter(std::istream& in);
    // The records after the header, into an empty model; fileVersion is the
    // file's. Failures go to the process-wide status.
    void readRecords(std::istream& in);
    // A version 1.30 file.
    void write(std::ostream& out) const;
    void save(const char* path) const;

    int64_t signature;
    float fileVersion;  // of the file read; 0 for a model built in memory
    bool combineVertexNormals;
    RtDArray<RaBody*> bodies;  // index = body id; empty slots null
    RtList<RaLightingModel*> lightingModels;
    RtList<RaLight*> lights;
    RtList<RaMaterial*> materials;
    std::vector<RaPolygon*> polygons;
    std::vector<RaBone*> bones;
    std::vector<RaTexturedPolygon*> texturedPolygons;
    std::vector<RaFlexiblePolygon*> flexiblePolygons;
    std::vector<RaTMesh*> tMeshes;
    std::vector<RaTexturedTMesh*> texturedTMeshes;
    std::vector<RaLine*> lines;
    std::vector<RaMuscle*> muscles;
    RtList<RaMDSliderGroup*> sliderGroups;
    RtStr lengthUnit;
    float lengthScale;
    RtStr angleUnit;
    float angleScale;

private:
    class Reader;

    RaBody* bodyAt(int id) const;
    // Cuts the array after its last occupied slot, never below one slot.
    void trimBodies();
    // Ids of the bodies whose chain of parent ids ends at body 0 or at a
    // parent id naming no body (true), or runs in a circle (false).
    std::vector<bool> parentChainsEnd() const;
    void sortMaterials(RtList<RaMaterial*>* used, RtList<RaMaterial*>* unused) const;
    void writeRecords(std::ostream& out) const;
};

#endif
