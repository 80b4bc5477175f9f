// One body of an animated model in its drawable form: a node of the body
// tree with its own matrices and scale, the elements and bones that belong
// to it, the vertices they share, and the material settings it is drawn
// under. The model owns every body; a body owns its elements, vertices and
// bones but never its children.
#ifndef RAG_BODY_H
#define RAG_BODY_H

#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

#include "animgraphics/RagBodyRenderElement.h"
#include "animgraphics/RagBone.h"
#include "animgraphics/RagModelComponent.h"
#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtList.h"
#include "base/RtPoint.h"
#include "base/RtRedBlackTree.h"
#include "base/RtStr.h"
#include "model/RaBody.h"
#include "model/RaTexture.h"

class RaBodyObj;
class RaBodyScaling;
class RaBone;
class RaFlexiblePolygon;
class RaMapping;
class RaMotion;
class RgAlphaCountTable;
class RgTexture2d;
struct RagShadowData;
class RaMDMaterialGroup;
class RaPolygon;
class RaTMesh;
class RaTexturedPolygon;
class RaTexturedTMesh;
class RagPolygon;
class RagTMesh;
class RagTexturedPolygon;
class RagTexturedTMesh;
class RaMDVertices;
struct RagBodyDrawContext;
class RagBodyRebuildBatch;
class RagEasing;
class RagMaterial;
class RagModel;
class RagSliderGroup;
class RagVertex;
class Rag_BodyElement;
class Rag_BodyRenderElement;

struct RagBody_EffectVertex {
    RtPoint restPosition;
    RtPoint restNormal;
    RagVertex* vertex;
};

// Alpha maps of texture images by their pixel data, shared by the bodies
// of a model while their textured elements are classified.
class RagAlphaMapCache {
public:
    RagAlphaMapCache() {}
    RagAlphaMapCache(const RagAlphaMapCache&) = delete;
    RagAlphaMapCache& operator=(const RagAlphaMapCache&) = delete;
    ~RagAlphaMapCache();
    // The map of the texture's image, made when missing.
    const RgAlphaCountTable& mapFor(const RgTexture2d& texture);

    std::map<const uint32_t*, RgAlphaCountTable*> maps;  // owned
};

struct RagBodyGeometryMap {
    RtDArray<int> valueIndex;  // one per vertex
    RagSliderGroup* group;
};

// Called for every element or vertex of a body tree, depth first.
class RagBodyVisitor {
public:
    virtual ~RagBodyVisitor() {}
    virtual void visitElement(Rag_BodyElement&) {}
    virtual void visitVertex(RagVertex&) {}
};

// A number never handed out before in this process.
uint64_t RagBodyNewStamp();

class RagBody : public RaGenericBody, public Rag_ModelComponent {
public:
    enum : int64_t { Signature = 15633055 };
    // Element storage grows in steps of this many slots.
    enum { ElementStep = 500 };
    // Margin around bones in the bounding box.
    static const float BonePadding;

    RagBody();
    ~RagBody() override;
    RagBody(const RagBody&) = delete;
    RagBody& operator=(const RagBody&) = delete;

    const RtStr& name() const override { return name_; }
    int parentId() const override;
    int id() const override { return id_; }
    RaGenericBody* parent() const override { return parent_; }
    int numChildren() const override { return children.count; }
    RaGenericBody* child(int i) const override { return children[i]; }
    RtCoordSystem matrix() const override { return localMatrix; }
    float scale() const override { return scale_; }

    // Tree and transforms.
    void updateTransforms();
    void removeChild(int id);
    // Ids are compared; the root (id 0) is never an ancestor.
    bool isDescendantOf(const RagBody* ancestor) const;
    // From the root (the first body of id 0 going up) down to this body;
    // the caller deletes the entries (RtList::deleteAll).
    void ancestorChain(RtList<RagBody*>& list) const;
    static RagBody* commonAncestor(const RagBody* a, const RagBody* b);
    static RagBody* commonAncestor(const RtList<RagBody*>& bodies);
    RagBody* findInSubtree(int id);
    // Body to model coordinates, without the root's own transform.
    void getModelMatrix(RtCoordSystem& out) const;
    // The new local matrix is the old one followed by m; needs a current GL
    // context.
    void setLocalFromGL(const RtCoordSystem& m);
    // Stored parent id, id, name and local matrix into a model body node.
    void fillBodyObj(RaBodyObj& out) const;
    void localRotation(RtRotMatrix& out) const;
    bool hasChildWithId(int id) const;

    // Bounding box; readers recompute it when it is not valid.
    void computeBoundingBox();
    float maxExtent();
    float maxAbsCoordinate();
    void extents(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ, float boneSize,
                 int boneSides);
    void print(std::ostream& out);

    // Materials.
    bool usesMaterial(const RagMaterial* material) const;
    void materialsUsed(RtDArray<RagMaterial*>& out) const;
    bool anyMaterialTransparent() const;
    void setOverrideMaterial(RagMaterial* m, bool onBones, bool skipCheck);
    void clearOverrideMaterial(bool skipCheck);
    void useMaterials();
    void useFlatColor(uint32_t packedColor);

    // Elements and bones.
    void addElement(Rag_BodyElement* element);
    bool removeElement(Rag_BodyElement* element);
    void removeElements(const RtDArray<Rag_BodyElement*>& list);
    void trimElementStorage();
    void clearElements();
    // As clearElements, but elements of the bone kind stay.
    void clearGeometry();
    void addBone(const RagBone& bone);
    void addBoneFromModel(const RaBone& bone, RagMaterial* material);
    void clearBones();
    void updateBones();
    void setBoneSides(int sides);
    // True when an element has no material; its kind goes to kind when given.
    bool firstElementWithoutMaterial(int* kind) const;
    // The polygon or mesh at index replaced by its textured kind with default
    // coordinates; other kinds come back unchanged.
    Rag_BodyElement* makeTextured(int index);
    // New copies of the coordinates of every textured polygon and mesh.
    void collectTextureCoords(RtList<RaTextureCoords>& out) const;

    // Geometry from model data: one material group after the other over one
    // vertex table; the body's vertices grow by the vertices each group uses.
    // An element with an index outside the tables is dropped.
    void addGeometry(const RtList<RaMDMaterialGroup*>& materialGroups, const RaMDVertices* vertexData,
                     const RtDArray<RaTextureCoords>& textureCoords, const RtDArray<RagBody*>& bodies,
                     const RtDArray<RagMaterial*>& materials, const RtDArray<RagSliderGroup*>& sliderGroups);
    // Elements from v1 model elements; their vertices are welded by position
    // in the vertex tree until flushVertexTree.
    RagPolygon* addPolygon(const RaPolygon& polygon, RagMaterial* material,
                           const RtArray<RagSliderGroup*>& sliderGroups);
    RagTexturedPolygon* addTexturedPolygon(const RaTexturedPolygon& polygon, RagMaterial* material,
                                           const RtArray<RagSliderGroup*>& sliderGroups);
    // A plain polygon whose free vertices follow the parent fully.
    RagPolygon* addFlexiblePolygon(const RaFlexiblePolygon& polygon, RagMaterial* material,
                                   const RtArray<RagSliderGroup*>& sliderGroups);
    RagTMesh* addTMesh(const RaTMesh& mesh, RagMaterial* material, const RtArray<RagSliderGroup*>& sliderGroups);
    RagTexturedTMesh* addTexturedTMesh(const RaTexturedTMesh& mesh, RagMaterial* material,
                                       const RtArray<RagSliderGroup*>& sliderGroups);
    // A copy of another body's polygon or mesh (plain or textured) whose
    // vertices join this body's vertex tree, their effects moved over to
    // this body; null for other kinds. Run flushVertexTree afterwards.
    Rag_BodyElement* copyElement(const Rag_BodyElement* source, int sourceBodyId, int sourceParentId,
                                 const RtArray<int>* bodyIdMap);
    // The tree's vertices join the vertex array in position order.
    void flushVertexTree();
    void transformTreeVertices(const RtCoordSystem& m);
    void vertexTreeToArray(RtDArray<RagVertex*>& out) const;
    // One entry per vertex with effects, its current state as the rest state.
    void rebuildEffectVertices();

    // One vertex per position over polygons and meshes; the merged vertices'
    // flex weights are averaged and their other effects kept.
    void mergeCoincidentVertices();
    // Deletes the vertices that no element uses.
    void removeUnusedVertices();

    static RagMaterial* findMaterial(const RtDArray<RagMaterial*>& materials, const RtStr& name);
    // The material of most elements, the earliest on a tie.
    void chooseMainMaterial();
    // Elements of one material stand together, groups in order of first use;
    // then the render arrays.
    void groupElementsByMaterial(RagBodyRebuildBatch* batch);

    // Which textured elements are drawn as transparent, from the texels
    // under them; meshes that are partly transparent become triangles.
    void splitTexturedTMeshes(RagAlphaMapCache& cache);
    void computePolygonAlpha(RagTexturedPolygon& polygon, RagAlphaMapCache& cache);

    // Effects that refer to other bodies.
    void removeFlexTo(int bodyId);
    void retargetFlex(int oldParent, int fromBody, int newParent, int toBody);

    // Drawing
    // Elements are drawn through client arrays and render elements; off,
    // one by one and no render arrays are built.
    static bool vertexArraysEnabled;
    // Off, a material is drawn as the flat colour of its first diffuse
    // attribute.
    static bool materialLighting;
    // The body and its subtree for one pass; resets the per-draw flags of
    // every body it draws.
    void draw(RagBodyDrawContext& ctx, bool pushMatrix);
    void drawGeometry(RagBodyDrawContext& ctx);
    void drawWithOwnMatrix();
    // Opaque and transparent lists anew, then the render arrays.
    void sortElementsByTransparency(RagBodyRebuildBatch* batch);
    void rebuild();
    // Null batch: rebuilt at once.
    void rebuildRenderArrays(RagBodyRebuildBatch* batch);
    // Without a batch only hasTransparent is recomputed over the tree.
    void rebuildRenderArraysTree(RagBodyRebuildBatch* batch);
    void refresh(RagBodyRebuildBatch* batch);
    void refresh();
    // The single render element of a body whose vertices all follow three
    // consecutive sliders of one group; false, and no geometry map, when
    // the body does not qualify.
    bool buildAnimatedGeometry();
    // One array entry per distinct key of the elements drawn from the
    // arrays; keys holds them in entry order.
    void collectArrayEntries(RagRenderKeyMap& map, std::vector<RagRenderKey>& keys) const;
    void buildRenderElements(const RtDArray<Rag_BodyElement*>& list, bool transparent, const RagRenderKeyMap& map);
    // all: every bone; else those whose transparency is transparentWanted.
    void drawBoneElements(bool all, bool transparentWanted, const RtArray<RagMaterial*>* faceMaterials,
                          bool wireframe, RagMaterial* material);
    void drawBoneElements(const RtArray<RagMaterial*>* faceMaterials, bool wireframe, RagMaterial* material)
    {
        drawBoneElements(true, false, faceMaterials, wireframe, material);
    }
    bool bonesTransparent() const;
    void drawAxes(bool labelled);
    void drawSolidBox();
    void drawBoxOutline(float margin);
    void drawSelectionBox();
    void drawRenderArrays(bool bindMaterials);
    void drawRenderArraysFlat(bool skipTransparent);
    void drawElementList(const RtDArray<Rag_BodyElement*>& list, bool bindMaterials, bool flatShading);
    // Farthest first under the current model-view matrix.
    static void sortByDepth(RtDArray<Rag_BodyElement*>& list);
    static void applyDrawMaterial(RagMaterial* m);
    // Every per-draw flag off, no axes, pickable.
    void resetDrawFlags();

    // Queries over the subtree.
    void visitElements(RagBodyVisitor& visitor);
    void visitVertices(RagBodyVisitor& visitor);
    typedef bool (RagBody::*Test)() const;
    bool anyInSubtree(Test test) const;
    bool anyInChildren(Test test) const;

    // Deformation. Rest state of the vertices with effects.
    void saveVertices();
    void restoreVertices(int first, int count);
    void restoreAllVertices();
    // posedGlobal from the frame transform t and the parent's.
    void computePosedGlobal(const RtCoordSystem& t);
    // Effect vertices first..first + count - 1 for the current frame; t is
    // the body's own frame transform, null when it has none.
    void evaluateEffects(int first, int count, const RtCoordSystem* t);
    void evaluateAllEffects(const RtCoordSystem* t);

    // Normals: face normals, then vertex normals as their sums, normalised.
    void computeNormals();
    // Without the face normals.
    void computeVertexNormals();
    // Nothing without vertices.
    void computeNormalsIfAny();
    void computeFaceNormals();
    void accumulateNormals();
    void normalizeNormals();

    // Body scaling. Reciprocal factors (1 for 0), the current translation as
    // the correction.
    void makeInverseScaling(const RaBodyScaling& in, RaBodyScaling& out) const;
    void setScalingOrigin(const RaBodyScaling& scaling);
    void restoreScalingOrigin();
    // The vertices and listed children scaled along the rotated axes; the
    // inverse forms divide by the factors, the flex forms blend flex
    // vertices toward the weighted body's scaling by their flex weight.
    void applyScaling(const RaBodyScaling& scaling);
    void applyInverseScaling(const RaBodyScaling& scaling);
    void applyFlexScaling(const RaBodyScaling& scaling, const RaBodyScaling& weighted);
    void applyInverseFlexScaling(const RaBodyScaling& scaling, const RaBodyScaling& weighted);

    // Motion editing between key frames, for the body when the mapping maps
    // it and, recursive, for every descendant that it maps: the values of the
    // frames strictly between the keys interpolated between them, or every
    // frame between the first and last key splined through the keys.
    void interpolateBodyKeys(RaMotion& motion, const RaMapping& mapping, int keyA, int keyB, bool recursive,
                             const RagEasing* easing) const;
    void splineBodyKeys(RaMotion& motion, const RaMapping& mapping, const RtDArray<int>& keys,
                        bool recursive) const;

    // Shadow-volume data anew from the polygons and triangle meshes.
    void buildShadowCache();
    // Shadow-volume data goes.
    void releaseShadowCache();

    bool isValid() const;
    // The element part of isValid.
    bool elementsValid() const;

    int64_t signature;
    int32_t id_;
    int32_t storedParentId;
    RtStr name_;
    // Per-draw flags: set by the animation before each draw.
    bool seeThrough;
    bool pickable;
    bool drawBoundingBox;
    int32_t axesMode;  // 0 none, 1 axes, 2 labelled axes
    bool boxProxy, wireframe, flatShading, drawElements, drawBones, noDeform, bonesOnlyWhenPicking;
    // 1: the geometric hit test goes to the elements without the box pre-test.
    uint8_t pickMode = 0;
    uint32_t boxColor;  // 0xBBGGRR
    float axesSizePercent;
    float box[6];  // minX, maxX, minY, maxY, minZ, maxZ
    bool boxValid;
    RagBody* parent_;
    RtCoordSystem localMatrix;
    float scale_;
    RtDArray<RagBody*> children;  // not owned
    RagShadowData* shadowData;  // owned; null while shadows are off
    RtPoint savedTranslation;
    RtCoordSystem drawMatrix;
    RagModel* model;
    RtCoordSystem restGlobal;
    RtCoordSystem posedGlobal;
    RagMaterial** axisMaterials;  // the model's red, green, blue
    RagMaterial* mainMaterial;
    RagMaterial* overrideMaterial;  // not owned
    bool overrideOnBones;
    uint32_t flatColor;  // 0xAABBGGRR
    bool materialColoring;
    RtRedBlackTree vertexTree;
    RtDArray<RagVertex*> vertices;  // owned
    RtDArray<RagBody_EffectVertex> effectVertices;
    RagBodyGeometryMap* geometryMap;  // owned
    RtDArray<Rag_BodyElement*> elements;  // owned; nulls past elementCount
    RtDArray<Rag_BodyElement*> transparentElements;
    RtDArray<Rag_BodyElement*> opaqueElements;
    RtDArray<Rag_BodyRenderElement*> renderElements;  // owned
    int32_t renderElementCount;
    bool hasTransparent;
    RtDArray<RagBone> bones;
    int32_t elementCount;
    int32_t normalsComputed;
    RtDArray<float> vertexArray, normalArray, texCoordArray;
    bool hasDeformingEffects;
    // New whenever the render arrays are made, unique among all bodies.
    uint64_t renderArraysStamp;

private:
    void ensureBox();
    void deleteVertices();
    void deleteRenderElements();
    // map: body vertex index per model vertex (-1: none yet).
    void addFlexEffects(const RaMDVertices& data, const RtArray<int>& map, const RtDArray<RagBody*>& bodies);
    void addBlendEffects(const RaMDVertices& data, const RtArray<int>& map,
                         const RtDArray<RagSliderGroup*>& sliderGroups);
    bool evaluateAnimatedGeometry();
    void scaleVertices(const RaBodyScaling& scaling, const RaBodyScaling* weighted, bool inverse);
};

// Drops every vertex at the same position as the one before it, and a last
// vertex at the first one's position, with the texture coordinates at the
// same places when given. True when anything went.
bool RagRemoveRepeatedVertices(RtDArray<RagVertex*>& vertices, RtArray<RaTextureCoords>* coords);

#endif
