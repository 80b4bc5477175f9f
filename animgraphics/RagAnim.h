// The animated model drawable: shows one RagModel in a GL view, moved by a
// mapping and a motion, with per-body state (hidden, selected, current,
// axes, draw overrides), drawables attached to the animation or to its
// bodies, and child animations that hang on the animation or on one of its
// bodies and show the parent's frame minus their frame offset. The scene
// root derives from it. Model, mapping, motion, children and attached
// drawables are not owned. Main thread only; GL work needs a current
// context.
#ifndef RAG_ANIM_H
#define RAG_ANIM_H

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "animgraphics/RagDrawable.h"
#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagSliderGroup.h"
#include "base/RtArray.h"
#include "base/RtColor.h"
#include "base/RtCoordSystem.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "model/RaUnlockedBodyMap.h"

class RaFrame;
class RaMapping;
class RaMotion;
class RaMotionGroup;
class RtInterpCurve;
class RaUnlockedTransformList;
class RagBody;
class RagBodyBatch;
class RagVertex;
class RagModel;
struct RagBodyDrawContext;

// Draw settings of an animation; a body entry holds one that overrides
// parts of it.
struct RagAnimDrawStyle {
    enum { NormalMode = 0, FacetedMode = 1, BoxMode = 2 };

    bool modeOverride = false;  // body entries: displayMode replaces the animation's
    int32_t displayMode = NormalMode;
    bool flagsOverride = false;  // body entries: wireframe, deform, castsShadow replace
    bool wireframe = false;
    bool deform = true;
    bool refreshVertices = false;
    bool backFaceCulling = true;
    bool castsShadow = true;
    bool bonesSeeThrough = false;
    float styleValue = 0.5f;  // weight of the bone tint
    // 0xBBGGRR, alpha in the high byte when given; a colour without alpha
    // is drawn opaque.
    std::optional<uint32_t> flatColor;
    RagMaterial* material = nullptr;  // override material, not owned
};

class RagAnim;

struct RagAnimBodyData_t {
    void setSelected(bool value);

    int32_t bodyId = -1;
    RtList<RagAnim*> childAnims;
    RtList<RagDrawable*> bodyDrawables;  // child animations on the body too
    RtList<RagDrawable*> bodySeeThroughDrawables;
    bool current = false;
    bool hidden = false;
    bool showAxes = false;
    RagAnimDrawStyle style;
    bool selected = false;
    int64_t selectionSequence = 0;
};

// One body of one animation.
struct RagAnimBody_t {
    RagAnim* anim = nullptr;
    RagBody* body = nullptr;
};

// Bodies grouped by their animation, as the scene keeps its selection.
typedef std::map<RagAnim*, std::set<RagBody*>> RagAnimBodyMap;

// Clears out and puts every pair's body into its animation's set.
void RagGroupBodiesByAnim(RagAnimBodyMap& out, const RtDArray<RagAnimBody_t>& pairs);
const std::set<RagBody*>* RagFindAnim(const RagAnimBodyMap& map, RagAnim* anim);
bool RagMapHas(const RagAnimBodyMap& map, RagAnim* anim, RagBody* body);
void RagMapAnims(const RagAnimBodyMap& map, RtList<RagAnim*>& out);
bool RagMapHasBodies(const RagAnimBodyMap& map);
int RagMapBodyCount(const RagAnimBodyMap& map);
void RagMapAddAnims(const RagAnimBodyMap& map, std::set<RagAnim*>& out);
void RagAddAnims(const RtDArray<RagAnimBody_t>& pairs, std::set<RagAnim*>& out);

// What collectBodies asks of a body.
// Told after each body (smoothing: with the pass number) or frame (motion
// editing: with the frame number); false stops the work.
typedef bool (*RagProgressFunc)(RagAnim* anim, RaMotion* motion, void* userData, int step);

// A caller's function with its arguments, for callbacks of another form.
struct RagProgressRecord {
    RagProgressFunc function = nullptr;
    RagAnim* anim = nullptr;
    void* userData = nullptr;
};
// Calls record->function (record->anim, motion, record->userData, step);
// true when no function is stored.
bool RagProgressAdapter(RagAnim* anim, RaMotion* motion, void* record, int step);

// The extrapolation of m1 away from m0: translation 2 t1 - t0, rotation
// R1.transpose(R0).R1.
void RagReflectMatrix(RtCoordSystem& out, const RtCoordSystem& m0, const RtCoordSystem& m1);
// One five-point smoothing pass of one body's DOF matrices over source
// frames [first, last] into destination; the two frames at each end and
// frames whose window misses a source frame are left alone.
void RagSmoothBodyPass(RaMotion& destination, const RaMotion& source, int firstFrame, int lastFrame,
                       RaBodyMapRef map);
// One pass for the body (when mapped) and, recursive, its descendants, the
// function told after each mapped body.
bool RagSmoothBodyTree(RaMotion& destination, RagAnim* anim, const RagBody* body, bool recursive, int firstFrame,
                       int lastFrame, int pass, RagProgressFunc progress, void* userData);

// Maps a parameter t in [0, 1], over a span of the given number of frames
// (0 where none applies), to a new t.
class RagEasing {
public:
    virtual ~RagEasing() {}
    virtual float ease(float t, int span) const = 0;
};

// One animation whose motion a splice replaced.
struct RagSpliceRecord {
    RagAnim* anim = nullptr;
    int32_t cutStart = 0;
    int32_t cutEnd = 0;
    bool hasMasterTimecode = false;
    RagAnim* sourceAnim = nullptr;
    int32_t sourceStart = 0;
    int32_t sourceEnd = 0;
    bool sourceHasMasterTimecode = false;
    RagAnim* target = nullptr;
};

// Every frame of the motion strictly between keys a and b gets the body's
// values interpolated between the keys.
void interpolateBody(RaMotion& motion, int keyA, int keyB, RaBodyMapRef map, const RagEasing* easing);
// out := the motion's frames up to cutStart, a cross-fade into source's
// frames after sourceStart until cutEnd, then the rest of source moved to
// follow. False when progress refuses a frame.
bool splice(const RaMotion& motion, int cutStart, int cutEnd, const RaMotion& source, int sourceStart,
            const RaMapping& mapping, RaMotion& out, RagProgressFunc progress, RagAnim* anim, void* userData,
            const RagEasing* easing);
// Over the animation tree: the frames after cutStart up to sourceStart go,
// later ones move back, those between cutStart and cutEnd cross-fade.
bool cutWithCrossfade(RagAnim* anim, int cutStart, int cutEnd, int sourceStart, RagProgressFunc progress,
                      void* userData, const RagEasing* easing, RtList<RagSpliceRecord>* records);
// In parallel down the trees of anim, target and source (child i of each):
// target's motion := anim's up to cutStart, a cross-fade over length frames
// into source's from sourceStart, then the rest of source's. A target
// without a motion gets a new one, which the caller owns.
bool transitionInto(RagAnim* anim, RagAnim* target, int cutStart, int length, RagAnim* source, int sourceStart,
                    RagProgressFunc progress, void* userData, const RagEasing* easing,
                    RtList<RagSpliceRecord>* records);
// cutWithCrossfade on motions whose frames from sourceStart on were first
// moved so that the position at sourceStart meets that at cutStart; the
// result goes into the group and the tree keeps its motions.
bool cutAndAlign(RagAnim* anim, RaMotionGroup& result, int cutStart, int cutEnd, int sourceStart, const bool* mask,
                 RagProgressFunc progress, void* userData, const RagEasing* easing, const RagAnim* reference,
                 const RagBody* body, RtList<RagSpliceRecord>* records);

struct RagBodyFilter {
    bool stopBelowRejected = false;
    bool anyDofs = false;
    bool needTranslation = false;
    bool needRotation = false;
    bool skipHidden = false;
};

class RagAnim : public RagDrawable
{
public:
    // Highlight colours, 0xBBGGRR.
    static const uint32_t SelectedColor = 0xFFFFFF;
    static const uint32_t CurrentColor = 0x00FFFF;

    class BoneColorParams
    {
    public:
        // Creates or releases the GL objects of a material.
        class MaterialDefiner
        {
        public:
            virtual ~MaterialDefiner() {}
            virtual void define(RagMaterial* m);
            virtual void undefine(RagMaterial* m);
        };

        BoneColorParams();
        ~BoneColorParams();
        BoneColorParams(const BoneColorParams&) = delete;
        BoneColorParams& operator=(const BoneColorParams&) = delete;

        // Eight slots, each a new material of its table colour.
        void makeBoneColors();
        bool hasBoneColors() const;
        RtDArray<RagMaterial*>* boneColorTable();
        RagMaterial* boneMaterial();
        void forEachMaterial(MaterialDefiner& definer, bool define);
        void setPackedColor(uint32_t colour);
        bool setAlphaOverride(float alpha);
        bool setTint(const RtFColor& colour, float weight);
        bool clearTint();
        bool applyStyleTint(const RagAnimDrawStyle& style);

        bool useBoneColors;
        RtDArray<RagMaterial*> boneMaterials;  // owned
        bool useSingleMaterial;
        uint32_t packedColor;  // 0xBBGGRR
        RagMaterial singleMaterial;
    };

    // The bone-colour table, red, green, blue bytes.
    static const uint8_t BoneColorTable[8][3];

    RagAnim();
    // Builds no frame index for the motion: frame queries, and so every
    // motion edit, find no frame until setMotion or rebuildFrameIndex runs.
    RagAnim(RagModel* model, RaMapping* mapping, RaMotion* motion, void* userData);
    RagAnim(const RagAnim& other);
    RagAnim& operator=(const RagAnim&) = delete;
    ~RagAnim() override;

    // ---- virtual operations, in slot order ----
    void draw(bool pushMatrix) override;
    bool isPickable() const override { return pickable; }
    virtual void setModel(RagModel* model);
    virtual void setMapping(RaMapping* mapping);
    virtual void setUserData(void* data) { userData_ = data; }
    virtual void createGLObjects(bool recursive);
    virtual void releaseGLObjects(bool recursive);
    virtual void rebuildBodyData();
    virtual void rebuildFrameIndex();
    virtual bool hasActiveMotion() const { return motion_ != nullptr; }
    virtual RaMotion* activeMotion() const { return motion_; }
    virtual void spareHook1() {}
    virtual void spareHook2() {}
    virtual void spareHook3() {}
    virtual void spareHook4() {}
    virtual int firstFrame() const;
    virtual int lastFrame() const { return lastDataFrame(); }
    virtual RaFrame* frameData() const;
    virtual bool setAlpha(bool flag, bool recursive, float alpha);
    virtual bool clearAlpha(bool flag, bool recursive);
    virtual bool hasAlphaOverride(bool recursive) const;
    virtual bool hasAnimAlpha() const { return animAlpha_ != -1.0f; }
    virtual float animAlpha() const { return animAlpha_; }
    virtual void setFrame(int frame);
    virtual void drawAtFrame(bool pushMatrix, int frame);
    virtual void drawSeeThrough(bool pushMatrix) { drawSeeThroughAt(&coordSystem, pushMatrix); }
    virtual bool spareQuery() const { return false; }
    virtual void deselectAnim(RagAnim* anim);
    virtual bool beginBodyDraw(RagBody* body, RagBodyDrawContext* context, RtCoordSystem* dofMatrix);
    virtual void drawBodyDrawables(RagBody* body, RagBodyDrawContext* context, bool hasChildren);
    virtual void render(const RtCoordSystem* matrix, bool pushMatrix, bool transparentPass, bool hiddenPass);
    virtual void doHideBody(int id);
    virtual void doShowBody(int id);

    // ---- binding ----
    void copySettings(const RagAnim& other);
    RagModel* model() const { return model_; }
    RaMapping* mapping() const { return mapping_; }
    RaMotion* motion() const { return motion_; }
    void* userData() const { return userData_; }
    void rebuildBodyDataKeeping();
    // The body's map with the mapping's filter; nulls past bodyMaps.
    RaBodyMapRef bodyMap(int bodyId) const;
    // The entry of a body id; null for ids without one.
    RagAnimBodyData_t* bodyEntry(int bodyId);
    const RagAnimBodyData_t* bodyEntry(int bodyId) const;

    // Model edits that keep the per-body state.
    void removeBody(int id);
    RagBody* addChildBody(RagBody* parent, int newId);
    void renumberBody(int oldId, int newId);

    // ---- drawable lists ----
    void addDrawable(RagDrawable* d);
    void addTransparentDrawable(RagDrawable* d);
    void addSeeThroughDrawable(RagDrawable* d);
    void addBodyDrawable(int bodyId, RagDrawable* d);
    void addBodySeeThroughDrawable(int bodyId, RagDrawable* d);
    RagDrawable* removeDrawable(RagDrawable* d);
    RagDrawable* removeTransparentDrawable(RagDrawable* d);
    RagDrawable* removeSeeThroughDrawable(RagDrawable* d);
    RagDrawable* removeBodyDrawable(int bodyId, RagDrawable* d);
    RagDrawable* removeBodySeeThroughDrawable(int bodyId, RagDrawable* d);
    void removeBodyChildAnim(int bodyId, RagAnim* anim);
    bool hasDrawable(RagDrawable* d) const;
    bool hasTransparentDrawable(RagDrawable* d) const;
    bool hasBodyDrawable(int bodyId, RagDrawable* d) const;
    void printDrawables(std::ostream& out) const;

    // ---- child animations ----
    void insertChild(RagAnim* child, int position, int bodyId);
    void addChild(RagAnim* child) { insertChild(child, -1, -1); }
    void insertChildAt(RagAnim* child, int position) { insertChild(child, position, -1); }
    void addBodyChild(int bodyId, RagAnim* child) { insertChild(child, -1, bodyId); }
    void insertBodyChildAt(int bodyId, RagAnim* child, int position) { insertChild(child, position, bodyId); }
    void removeChild(RagAnim* child);
    void removeBodyChild(int bodyId, RagAnim* child);
    void moveTo(RagAnim* newParent, int bodyId, int position);
    RtList<RagAnim*> bodyChildren(int bodyId) const;
    void collectBodyChildren(RtDArray<RagAnim*>& anims, RtDArray<int>& bodyIds) const;
    // Pre-order.
    void descendantAnims(RtList<RagAnim*>& out) const;
    // From {null, null} at the top down to {anim, null}.
    static void ancestorChain(RtList<RagAnimBody_t>& out, RagAnim* anim);
    static void commonAncestor(RagAnimBody_t& out, RagAnim* a, RagAnim* b);
    // The list must not be empty.
    static void commonAncestorOf(RagAnimBody_t& out, const RtList<RagAnim*>& anims);
    static void commonAncestorOf(RagAnimBody_t& out, const RagAnimBodyMap& selection);
    void collectShownBodyPairs(RtDArray<RagAnimBody_t>& out, bool recursive,
                               const std::set<RtStr>* excludedNames) const;

    // ---- frames ----
    void setMotion(RaMotion* motion);
    RaFrame* frameAt(int frame) const;
    bool hasDataAt(int frame) const;
    int nextDataFrame(int frame) const;
    int prevDataFrame(int frame) const;
    int lastDataFrame() const;
    void setFrameOffset(int offset);
    int frame() const { return *currentFrame; }
    bool modelsValid(bool recursive) const;

    // ---- motion smoothing ----
    // destination := the motion, then the given passes of smoothing, each on
    // the previous result. The bound motion is never changed.
    bool smoothMotion(RaMotion& destination, const RagBody* body, bool recursive, int firstFrame, int lastFrame,
                      int passes, RagProgressFunc progress, void* userData);
    bool smoothMotionAll(RaMotion& destination, int firstFrame, int lastFrame, int passes,
                         RagProgressFunc progress, void* userData);

    // ---- motion editing ----
    // The previous data frame is the angle reference with fromPrevious.
    void setBodyPose(const RagBody* body, const RtCoordSystem& target, int frame, bool fromPrevious);
    // New DOF matrix = M x old (post: old x M) over the data frames of
    // [first, last].
    void transformBodyMotion(const RagBody* body, const RtCoordSystem& M, int first, int last, bool fromPrevious);
    void postTransformBodyMotion(const RagBody* body, const RtCoordSystem& M, int first, int last,
                                 bool fromPrevious);
    // M given in model coordinates.
    void transformBodyMotionInModel(const RagBody* body, const RtCoordSystem& M, int first, int last,
                                    bool fromPrevious);
    void transformRootMotions(const RtCoordSystem& M, int first, int last, bool fromPrevious);
    // Only the mapped roots whose map drives all six degrees of freedom.
    void transformFreeRootMotions(const RtCoordSystem& M, int first, int last, bool fromPrevious);
    // Down the tree, M taken into each child's coordinates and frames.
    void transformTreeMotions(const RtCoordSystem& M, int first, int last);
    // The mean DOF translation of the mapped roots; the origin without any.
    RtPoint meanRootPosition(int frame) const;
    // M about meanRootPosition (frame).
    void transformRootsAbout(const RtCoordSystem& M, int first, int last, int frame);
    // M about the origin of the body's mapped root at the frame, or about a pivot.
    void rotateRootAboutBody(const RagBody* body, const RtCoordSystem& M, int first, int last, int frame);
    void transformRootAboutPoint(const RagBody* body, const RtCoordSystem& M, const RtPoint& pivot, int first,
                                 int last);
    // Moves the mapped roots of motion over [first, last] by the position at
    // `to` minus that at `from`, both taken from the bound motion: the body's
    // chain origin, or without a body the roots' mean. mask (x, y, z; null:
    // all) says which axes move. motion must hold the bound motion's frame
    // ids (a copy of it): the frame index is not rebuilt for it.
    void moveRootsBetweenFrames(RaMotion& motion, int first, int last, int from, int to, const bool* mask,
                                const RagBody* body);
    // Per data frame the body's mapped root moves so that the body's local
    // point lies on the model point.
    void pinBodyPoint(const RagBody* body, const RtPoint& local, const RtPoint& world, int first, int last);
    // M given in the body's coordinates at `frame`, applied to its mapped root.
    void transformRootInBodyFrame(const RagBody* body, const RtCoordSystem& M, int frame, int first, int last);
    // Moves the body's mapped root so that the body at `frame` lies where the
    // reference body lies at the reference frame.
    void alignBodyToBody(const RagBody* reference, int referenceFrame, const RagBody* body, int frame, int first,
                         int last);

    // Over the data frames strictly between from and to, this motion's record
    // takes motion's pose of the body with the offset between the two
    // motions blended from that at `from` to that at `to`. Nothing when a
    // record at either end is missing or both offsets are none.
    void blendBodyOffset(const RaMotion& motion, int from, int to, RaBodyMapRef map, int mode,
                         const RagEasing* easing);
    // blendBodyOffset for every body map whose body the model has.
    void blendOffsets(const RaMotion& motion, int from, int to, int mode, const RagEasing* easing);
    // motion over [first key, last key] takes, for each listed body, the
    // offset from its own pose to this motion's splined between the keys, so
    // that it matches this motion at the keys. keys ascend.
    void splineOffsets(RaMotion& motion, const RtDArray<int>& keys, const RtDArray<RagBody*>& bodies, int mode);
    // output's records strictly between first and last take this motion's
    // values re-sampled along the easing: the body's (recursive: and its
    // descendants'), or without a body whole frames. Records output lacks are
    // passed over. False when progress refuses a frame.
    bool easeFrames(RaMotion& output, const RagBody* body, bool recursive, int first, int last,
                    const RagEasing* easing, RagProgressFunc progress, void* userData);
    // output := this motion with every frame missing between first and last
    // made by interpolating its neighbouring data frames.
    bool bakeFrames(int first, int last, RaMotion& output, const RagEasing* easing, RagProgressFunc progress,
                    void* userData);
    bool bakeFramesLinear(int first, int last, RaMotion& output, RagProgressFunc progress, void* userData);

    // The group tree takes a copy of every motion of the animation tree: one
    // frame (empty without data there), or whole motions.
    void snapshotFrame(RaMotionGroup& group, int frame) const;
    void snapshotMotions(RaMotionGroup& group) const;
    // result's motions (loaded into the tree for the work, the tree's own
    // restored after) translated over [first, last] by the position at `to`
    // minus that at `from`: the body's in the reference animation (null:
    // this one), or without a body the mean centre of the tree's character
    // roots. mask as for moveRootsBetweenFrames.
    void offsetMotionsToMatch(RaMotionGroup& result, int first, int last, int from, int to, const bool* mask,
                              const RagAnim* reference, const RagBody* body);

    // The frame count of [first, last] played from the start to the end speed.
    static int retimedLength(int first, int last, float startSpeed, float endSpeed);
    // The bound motion's section re-timed into destination; false when the
    // callback refuses a frame.
    bool retimeSection(int first, int last, int newLength, RaMotion& destination, RagProgressFunc progress,
                       float startSpeed, float endSpeed, void* userData);
    bool retimeSectionWithCurve(int first, int last, int newLength, RaMotion& destination,
                                const RtInterpCurve* curve, RagProgressFunc progress, void* userData);
    // The section's span scaled by factor: 2 plays it over twice as many frames.
    bool retimeSectionScaled(int first, int last, RaMotion& destination, const RtInterpCurve* curve,
                             RagProgressFunc progress, float factor, void* userData);

    // ---- slider groups ----
    void setUpSliders();
    int applySliderGroups(const RaFrame* frame);
    int applySliderGroupsNow();

    // ---- drawing ----
    void drawAt(const RtCoordSystem* matrix, bool pushMatrix);
    void renderAt(const RtCoordSystem* matrix, bool pushMatrix) { render(matrix, pushMatrix, false, false); }
    void renderTransparent(const RtCoordSystem* matrix, bool pushMatrix) { render(matrix, pushMatrix, true, false); }
    void renderAtFrame(bool pushMatrix, int frame);
    // The context's callbacks; data is the animation.
    static bool preDrawBody(RagBody* body, RagBodyDrawContext* context, RtCoordSystem* dofMatrix, int64_t data);
    static void postDrawBody(RagBody* body, RagBodyDrawContext* context, bool hasChildren, int64_t data);
    bool bodyDofMatrix(RtCoordSystem* out, RagBody* body, const RaFrame* frame) const;
    void updateBodyMatrices(RagBody* body, const RaFrame* frame);
    void renderWithoutDrawables(const RtCoordSystem* matrix, bool pushMatrix);
    void renderHiddenBodies(const RtCoordSystem* matrix, bool pushMatrix);
    void drawHiddenBodies(bool pushMatrix);
    void drawTreeWithoutDrawables(const RtCoordSystem* matrix, bool pushMatrix);
    void drawShownChildren(void (RagAnim::*walk)(const RtCoordSystem*, bool));
    bool hasTransparencyInTree() const;
    void drawTransparentTree(const RtCoordSystem* matrix, bool pushMatrix);
    void drawTransparentTree(bool pushMatrix) { drawTransparentTree(&coordSystem, pushMatrix); }
    bool hasVisibleSeeThrough(bool recursive) const;
    void drawSeeThroughAt(const RtCoordSystem* matrix, bool pushMatrix);

    // ---- body display state ----
    void hideBody(int id);
    void showBody(int id);
    void hideAllBodies(bool recursive);
    void showAllBodies(bool recursive);
    void hideSelectedBodies();
    void hideUnselectedBodies();
    void hideAllBodiesBut(int id);
    void hideBodies(const RtList<RagBody*>& bodies);
    void showBodies(const RtList<RagBody*>& bodies);
    void updateAllBodiesHidden();
    bool isBodyHidden(int id) const;
    bool hasHiddenBodies(bool recursive) const;
    int hiddenBodyCount() const;
    int hiddenBodyCountInTree() const;
    void hiddenBodyIds(RtList<int>& out) const;

    void markBodySelected(int id);
    void unmarkBodySelected(int id);
    bool isBodySelected(int id) const;
    bool hasSelectedBodies() const;
    int selectedBodyCount() const;
    void lastSelectedBody(RagBody*& body, int64_t& sequence) const;
    void setCurrentBody(int id);
    void clearCurrentBody();
    bool isCurrentBody(int id) const;
    RagBody* currentBody() const;
    bool hasCurrentBody() const { return currentBody() != nullptr; }
    // The body colour of a flat colour: opaque unless it carries an alpha.
    static uint32_t bodyFlatColor(uint32_t colour) { return colour >> 24 ? colour : colour | 0xFF000000u; }
    // The next value of the process-wide selection counter.
    static int64_t nextSelectionSequence();

    void showAllBodyAxes(bool show);
    void setBodyShowAxes(int id, bool show);
    bool bodyShowsAxes(const RagBody* body) const;
    int axesShownCount() const;
    void setAxesStyle(bool value);
    void setShowHiddenAxes(bool value);
    void setAxesSize(float percent);

    void setWireframe(bool value, bool recursive);
    void setShowGeometry(bool value, bool recursive);
    void setShowBones(bool value, bool recursive);
    void setDeform(bool value, bool recursive);
    void setRefreshVertices(bool value, bool recursive);
    void setBonesSeeThrough(bool value, bool recursive);
    void setBackFaceCulling(bool value, bool recursive);
    void setDisplayMode(int mode, bool recursive);
    void setFlatShading(bool value, bool recursive);
    void setTwoSidedLighting(bool value, bool recursive);
    void setOverlayFlag(bool value, bool recursive);
    void setDrawStyle(const RagAnimDrawStyle& style, bool recursive);
    void setBodyStyle(int id, const RagAnimDrawStyle& style, bool recursive);
    RagAnimDrawStyle* bodyStyle(int id);
    void clearBodyStyleOverrides(bool recursive);
    bool castsShadow(int id) const;

    void collectBodies(RagAnimBodyMap& target, const RagBodyFilter& filter, bool recursive);
    bool hasDrivenDofs(const RagBody* body) const;

    // ---- tree walks ----
    void forEachChild(void (RagAnim::*op)());
    void forEachChild(void (RagAnim::*op)(bool), bool value);
    // Each child's setter with recursive true, so the whole subtree follows.
    template <class T, class V>
    void forEachChild(void (RagAnim::*op)(T, bool), const V& value)
    {
        for (RagAnim* c : children)
            (c->*op)(value, true);
    }
    bool hasAnimatedModelInTree() const;
    bool hasLightsInTree() const;
    bool hasBonesInTree() const;
    bool hasElementsInTree() const;
    bool ownsBodyInTree(const RagBody* body) const;
    bool isEmptyTree() const;
    void applyLightsInTree();
    int descendantCount(bool recursive) const;
    bool isDescendantOf(const RagAnim* ancestor) const;
    int indexInParent() const;
    bool hasChildOnBody() const;
    int bodyChildAnimCount() const;
    bool anyBodyHasDrawables() const;
    bool anyBodyHasChildAnims() const;

    // ---- frames across the tree ----
    int firstFrameInTree();
    int lastFrameInTree();
    bool hasFramesInTree();
    int prevDataFrameInTree(int frame);
    int stepDataFramesInTree(int frame, int count);
    bool hasDataAtInTree(int frame);
    // A tie goes to the later frame for direction 0, the earlier for 1.
    int nearestDataFrameInTree(int frame, int direction);
    int nearestDataFrameInTree(int frame) { return nearestDataFrameInTree(frame, 0); }
    int nearestOwnDataFrame(int frame, int direction);
    int nearestOwnDataFrame(int frame) { return nearestOwnDataFrame(frame, 0); }
    int countDataFramesInTree(int from, int to);
    bool hasDataFramesIn(int from, int to);
    int firstFrameOfChildren();
    void syncFrameToParent();
    // frame + the frame offsets from the descendant up to this animation.
    int frameFromDescendant(const RagAnim* descendant, int frame) const;
    // frame taken in the parent's time; -1 when target is not in the subtree.
    int frameInSubtree(const RagAnim* target, int frame) const;

    // ---- motion trees ----
    void assignMotionTree(const RaMotionGroup& node);
    bool motionTreeEqualAt(const RaMotionGroup& node, int frameInNode, int frame) const;
    void restoreMotionTreeFrame(const RaMotionGroup& node, int frameInNode, int frame);

    // ---- body transforms ----
    // Scale x DOFs x rest matrix of the body and each ancestor below body 0,
    // the body's factors first; a null frame or mapping leaves the DOFs out.
    static void bodyModelMatrixAtFrame(RtCoordSystem& out, const RaFrame* frame, const RaMapping* mapping,
                                       const RagBody* body, bool includeOwnDofs);
    // matrices[id] for the body and first for its ancestors not yet visited;
    // both arrays grow to the body ids met.
    void computeBodyMatrix(const RagBody* body, const RaFrame* frame, RtDArray<RtCoordSystem>& matrices,
                           RtDArray<bool>& visited) const;
    void modelPointToBody(RtPoint& out, const RagBody* body, const RtPoint& point, bool& ok) const;
    void modelPointToBodyAt(RtPoint& out, const RagBody* body, const RtPoint& point, int frame) const;
    // The identity for a frame the motion lacks or an unknown body; the rest
    // matrix without a model, mapping and motion.
    void bodyMatrixAt(RtCoordSystem& out, int bodyId, int frame, const RaMotion* motion) const;
    void bodyMatrixNow(RtCoordSystem& out, const RagBody* body, bool includeOwnDofs) const;
    void bodyMatrixNow(RtCoordSystem& out, int bodyId, bool includeOwnDofs) const;
    void parentBodyMatrix(RtCoordSystem& out, int frame, const RaMotion* motion) const;
    void parentBodyMatrix(RtCoordSystem& out) const { parentBodyMatrix(out, *currentFrame, nullptr); }
    void parentBodyMatrixNow(RtCoordSystem& out) const;
    // coordSystem x the parent body's matrix.
    void placement(RtCoordSystem& out, int frame, const RaMotion* motion) const;
    void placement(RtCoordSystem& out) const { placement(out, *currentFrame, nullptr); }
    void placementNow(RtCoordSystem& out) const;
    // On the ancestor: the placements from the descendant up to, not
    // including, this animation.
    void matrixFromDescendant(RtCoordSystem& out, const RagAnim* descendant) const;
    void matrixFromDescendantNow(RtCoordSystem& out, const RagAnim* descendant, bool includeOwnDofs = true) const;
    void matrixFromDescendantAt(RtCoordSystem& out, const RagAnim* descendant, int frame,
                                const RaMotion* motion) const;
    void pointFromDescendant(RtPoint& out, const RagAnim* descendant, const RtPoint& point) const;
    void pointToDescendant(RtPoint& out, const RagAnim* descendant, const RtPoint& point) const;
    void pointFromDescendantNow(RtPoint& out, const RagAnim* descendant, const RtPoint& point) const;
    void pointToDescendantNow(RtPoint& out, const RagAnim* descendant, const RtPoint& point) const;
    void pointFromDescendantAt(RtPoint& out, const RagAnim* descendant, const RtPoint& point, int frame,
                               const RaMotion* motion) const;
    void pointToDescendantAt(RtPoint& out, const RagAnim* descendant, const RtPoint& point, int frame,
                             const RaMotion* motion) const;
    void matrixBetweenDescendants(RtCoordSystem& out, const RagAnim* from, const RagAnim* to) const;
    // The body's matrix in the descendant's model at its motion frame, then
    // the placements of the animations above the descendant.
    void bodyMatrixInAncestor(RtCoordSystem& out, int frame, const RagAnim* descendant,
                              const RagBody* body) const;
    void bodyMatrixInAncestor(RtCoordSystem& out, int frame, const RagAnim* descendant, int bodyId) const;
    void getCoordSystem(RtCoordSystem& out) const { out = coordSystem; }
    void setCoordSystem(const RtCoordSystem& in) { coordSystem = in; }
    void postMultiply(const RtCoordSystem& m) { coordSystem.postMultiply(m); }
    void decomposeCoordSystem(RtPoint& translation, RtPoint& angles, RtPoint& scale) const;
    void composeCoordSystem(const RtPoint& translation, const RtRotMatrix& rotation, const RtPoint& scale);
    void composeCoordSystemFromAngles(const RtPoint& translation, const RtPoint& angles, const RtPoint& scale);

    // ---- vertex positions at a frame ----
    void deformBodyVertices(RagBody* body, int frame, int first, int count);
    void deformAllBodyVertices(RagBody* body, int frame);
    void deformAllBodies(int frame);
    // False for a vertex index outside the body.
    bool vertexPositionAt(RtPoint& out, int frame, RagBody* body, int vertex);
    RagVertex* nearestVertex(const RtPoint& point, RagBody* body, int frame);
    // The weights' x, y, z weigh the three vertices; false for an index
    // outside the body.
    bool pointOnTriangle(RtPoint& out, RagBody* body, int frame, const int triangle[3], const RtPoint& weights);

    // ---- character roots and body groups ----
    // A body is driven when its map translates or rotates it; without a
    // mapping no body is. Mapped roots are the topmost driven bodies below
    // body 0; character roots are the children of body 0, an undriven one
    // replaced by the mapped roots below it when it has any. With skipHidden
    // a hidden body is passed over and the search goes on below it.
    void characterRoots(RtList<RagBody*>& out, bool skipHidden) const;
    void mappedRoots(RtList<RagBody*>& out) const;
    int mappedRootCount() const;
    void firstCharacterRoot(RagBody*& out) const;
    // Depth first over the tree; both null when none.
    void findCharacterRoot(RagAnim*& anim, RagBody*& body);
    bool hasCharacters() const;
    // The first root that is the body or one of its ancestors; null for none.
    RagBody* characterRootOf(const RagBody* body) const;
    RagBody* mappedRootOf(const RagBody* body) const;
    // Pre-order over the tree: animations with a model and a mapping, one
    // pair per character root.
    void treeRootPairs(RtList<RagBody*>& bodies, RtList<RagAnim*>& anims);
    int treeRootPairCount() const;
    // Every animation with a model, one pair per character root.
    void treeTopBodyPairs(RtList<RagBody*>& bodies, RtList<RagAnim*>& anims, bool skipHidden);
    int treeTopBodyPairCount() const;

    // Body lists, appended to the given list (a list copy would lose its
    // elements' ownership); the caller empties it with deleteAll.
    void bodyAndDescendants(RtList<RagBody*>& list, RagBody* body) const;
    // Up to, not including, body 0.
    static void bodyAndAncestors(RtList<RagBody*>& list, const RagAnim* anim, RagBody* body);
    static void descendantsOf(RtList<RagBody*>& list, const RagAnim* anim, RagBody* body);
    // The descendants of the body's character root (of the body itself when
    // it has none), then that root; nothing for an unknown id.
    void characterBodies(RtList<RagBody*>& list, int bodyId) const;
    // Nothing when the body has no mapped root.
    void mappedRootSubtree(RtList<RagBody*>& list, const RagBody* body) const;

    void hideBodySubtree(int bodyId);
    void showBodySubtree(int bodyId);
    void hideBodyChain(int bodyId);
    void hideCharacter(int bodyId);
    void showCharacter(int bodyId);
    void hideSelectedSubtrees();
    // A selected body without a mapped root hides nothing; each child
    // animation is visited once.
    void hideSelectedMappedSubtrees();
    void selectedBodies(RtDArray<RagBody*>& out) const;

    bool rootHasFreeTranslation(const RagBody* body) const;
    bool rootHasFreeTranslationIfAnimated(const RagBody* body) const;
    bool rootIsFree(const RagBody* body) const;
    bool anyRootHasFreeTranslation() const;
    bool anyRootIsFree() const;
    bool treeAnyRootHasFreeTranslation();
    bool treeAnyRootIsFree();

    // ---- body centres and bounds ----
    // In this animation's model coordinates: the box centre or the origin of
    // the body at a frame (the static model matrix for frame -1 or without a
    // model, mapping and motion; the rest pose at a frame the motion lacks).
    void bodyCenter(RtPoint& out, RagBody* body, int frame) const;
    void bodyOrigin(RtPoint& out, RagBody* body, int frame) const;
    // ok false, out untouched, when a motion is bound but the current frame
    // has no data.
    void currentBodyCenter(RtPoint& out, RagBody* body, bool& ok) const;
    void currentBodyOrigin(RtPoint& out, RagBody* body, bool& ok) const;
    void staticBodyCenter(RtPoint& out, RagBody* body) const;
    void staticBodyOrigin(RtPoint& out, RagBody* body) const;

    // Means over (animation, body) pairs, in the ancestor's coordinates;
    // pairs without a model or without data at the frame are left out, and
    // ok false leaves out untouched.
    static void meanPairPosition(const RagAnim* ancestor, bool useCenters, RtPoint& out,
                                 const RtList<RagAnim*>& anims, const RtList<RagBody*>& bodies, bool& ok);
    static void meanPairCenter(const RagAnim* ancestor, RtPoint& out, const RtList<RagAnim*>& anims,
                               const RtList<RagBody*>& bodies, bool& ok)
    {
        meanPairPosition(ancestor, true, out, anims, bodies, ok);
    }
    static void meanPairOrigin(const RagAnim* ancestor, RtPoint& out, const RtList<RagAnim*>& anims,
                               const RtList<RagBody*>& bodies, bool& ok)
    {
        meanPairPosition(ancestor, false, out, anims, bodies, ok);
    }
    // frame is in the ancestor's frame numbers.
    static void meanPairPositionAt(const RagAnim* ancestor, bool useCenters, RtPoint& out,
                                   const RtList<RagAnim*>& anims, const RtList<RagBody*>& bodies, int frame,
                                   bool& ok);
    static void meanPairCenterAt(const RagAnim* ancestor, RtPoint& out, const RtList<RagAnim*>& anims,
                                 const RtList<RagBody*>& bodies, int frame, bool& ok)
    {
        meanPairPositionAt(ancestor, true, out, anims, bodies, frame, ok);
    }
    static void meanPairOriginAt(const RagAnim* ancestor, RtPoint& out, const RtList<RagAnim*>& anims,
                                 const RtList<RagBody*>& bodies, int frame, bool& ok)
    {
        meanPairPositionAt(ancestor, false, out, anims, bodies, frame, ok);
    }
    void meanRootOriginAt(RtPoint& out, int frame, bool& ok);
    // The mean box centre of the top-level bodies of anim's tree, bodies
    // named in excludedNames left out.
    static bool meanBodyCenter(const RagAnim* ancestor, RtPoint& out, RagAnim* anim, bool skipHidden,
                               const std::set<RtStr>* excludedNames);

    // On a reference animation: per pair the matrix from body coordinates
    // into this animation's, through the common root, at a frame of the
    // ancestor; valid false for pairs without a model or data there.
    void bodyMatricesAt(RtDArray<RtCoordSystem>& matrices, RtDArray<bool>& valid,
                        const RtDArray<RagAnimBody_t>& pairs, const RagAnim* ancestor, int frame) const;
    // Eight box corners per valid pair, corner i taking the maximum on x, y,
    // z for bits 0, 1, 2 of i.
    void bodyBoxCornersAt(RtArray<RtPoint>& points, const RtDArray<RagAnimBody_t>& pairs, const RagAnim* ancestor,
                          int frame) const;
    // The corners of the axis-aligned box around all those corners; false
    // when there are none.
    bool bodiesBoxAt(RtArray<RtPoint>& corners, const RtDArray<RagAnimBody_t>& pairs, const RagAnim* ancestor,
                     int frame) const;
    void currentBodyMatrices(RtDArray<RtCoordSystem>& matrices, RtDArray<bool>& valid,
                             const RtDArray<RagAnimBody_t>& pairs) const;
    void currentBodyBoxCorners(RtArray<RtPoint>& points, const RtDArray<RagAnimBody_t>& pairs) const;

    // ---- materials, alpha, bone colours ----
    void createOverrideMaterialGLObjects();
    bool setMaterialsAlpha(bool flag, bool recursive, float alpha);
    bool clearMaterialsAlpha(bool flag, bool recursive);
    void restoreMaterialsAlpha(bool flag, bool recursive);
    void setAnimAlpha(float alpha, bool recursive);
    bool setAnimAlphaAndMaterials(bool flag, bool recursive, float alpha);
    void makeBoneColorsOnce();
    void setUseBoneColors(bool value);
    bool useBoneColors() const { return boneColors && boneColors->useBoneColors; }
    void setBonePackedColor(uint32_t colour);
    void setUseSingleBoneMaterial(bool value);
    void applyBoneTint();
    void setBoneTint(const RtFColor& colour, float weight);
    void clearBoneTint();
    bool boneColorsHaveGLObjects() const;
    void defineBoneMaterials();
    void undefineBoneMaterials();
    void setOverrideMaterial(RagMaterial* material, bool recursive);
    void forgetMaterial(RagMaterial* material, bool recursive);

    // ---- fields ----
    RagAnim* parent;
    RagBody* parentBody;  // null: the child hangs on the parent itself

protected:
    RagModel* model_;
    RaMapping* mapping_;
    RaMotion* motion_;
    void* userData_;

public:
    int32_t ownFrame;
    RtList<RagDrawable*> drawables;
    RtList<RagDrawable*> transparentDrawables;
    RtList<RagDrawable*> seeThroughDrawables;
    RtDArray<RagAnimBodyData_t*> bodyData;  // owned entries, one per body
    RtDArray<int> bodyIndex;  // body id -> index into bodyData, -1 for none
    RtDArray<RagSliderGroupMap> sliderGroupMaps;
    bool drawChildren;
    float axesSize;
    RagAnimDrawStyle drawStyle;
    RtDArray<RaBodyMapRef> bodyMaps;  // by body id
    bool axesStyle;
    bool showHiddenAxes;
    bool showGeometry;
    bool showBones;
    bool pickable;
    bool cullingApplied;
    bool allBodiesHidden;
    int32_t flatShading;
    bool twoSidedLighting;
    bool overlayFlag;
    RtCoordSystem coordSystem;

protected:
    float animAlpha_;

public:
    BoneColorParams* boneColors;  // owned
    bool boneColorsMade;
    int32_t* currentFrame;
    int32_t firstFrameNumber;
    RtDArray<int> frameIndex;
    std::vector<RagAnim*> children;  // drawing order
    int32_t frameOffset;

    // Null before the first normal pass that batched its bodies.
    const RagBodyBatch* bodyBatch() const { return bodyBatch_; }

private:
    // The arrays the normal pass draws plain bodies from; made on the first
    // such pass.
    RagBodyBatch* bodyBatch_;

    void initDefaults();
    void finishConstruction();
    RtList<RagDrawable*>* bodyDrawableList(int bodyId, bool seeThrough);
    void dropFromChildren(RagAnim* child);
    void applyAxesStyleToTree(bool value);
    bool alphaRoutine(bool flag, bool recursive, const float* alpha);
    void restoreBodyColoring(RagBody* body, const RagAnimBodyData_t& entry);
    void overrideFlags(bool& forceOnAllElements) const;
    void collectBodiesBelow(RagAnimBodyMap& target, const RagBodyFilter& filter, RagBody* body);
    bool bodyPasses(const RagBody* body, const RagBodyFilter& filter, bool& hiddenReject) const;
    bool collectMappedRoots(RtList<RagBody*>& out, const RagBody* below, bool skipHidden) const;
    void collectCharacterRoots(RtList<RagBody*>& out, const RagBody* below, bool skipHidden) const;
    bool rootDrives(const RagBody* body, bool rotationToo) const;
    void bodyPointAt(RtPoint& out, RagBody* body, int frame, bool center) const;
    void currentBodyPoint(RtPoint& out, RagBody* body, bool& ok, bool center) const;
    void pairMatrices(RtDArray<RtCoordSystem>& matrices, RtDArray<bool>& valid,
                      const RtDArray<RagAnimBody_t>& pairs, const RagAnim* ancestor, int frame, bool now) const;
    void boxCorners(RtArray<RtPoint>& points, const RtDArray<RagAnimBody_t>& pairs,
                    const RtDArray<RtCoordSystem>& matrices, const RtDArray<bool>& valid) const;
};

// ---- frames between animations of one tree ----
int RagFrameInDescendant(const RagAnim* ancestor, const RagAnim* descendant, int frame);
int RagConvertFrame(const RagAnim* ancestor, const RagAnim* from, int frame, const RagAnim* to);
float RagFrameFromDescendantF(const RagAnim* ancestor, const RagAnim* descendant, float frame);
float RagFrameInDescendantF(const RagAnim* ancestor, const RagAnim* descendant, float frame);
// The whole frames are converted, the fraction kept.
float RagConvertFrameF(const RagAnim* ancestor, const RagAnim* from, float frame, const RagAnim* to);

// ---- body transforms ----
// Identity, then the body's map applied for the frame.
void RagBodyDofMatrix(RtCoordSystem& out, const RaFrame* frame, const RaMapping* mapping, const RagBody* body);
void RagApplyTransforms(RtCoordSystem& matrix, const RaFrame* frame, const RaUnlockedTransformList& list);
// Onto the current GL matrix.
void RagMultDofMatrix(const RaFrame* frame, const RaUnlockedTransformList& list);
void RagBodyPointToModel(RtPoint& out, const RaFrame* frame, const RaMapping* mapping, const RagBody* body,
                         const RtPoint& point);
void RagModelVectorToBody(RtPoint& out, const RaFrame* frame, const RaMapping* mapping, const RagBody* body,
                          const RtPoint& vector);
void RagModelPointToBody(RtPoint& out, const RaFrame* frame, const RaMapping* mapping, const RagBody* body,
                         const RtPoint& point);
void RagStaticBodyToModel(RtPoint& out, const RagBody* body, const RtPoint& point);
void RagStaticModelVectorToBody(RtPoint& out, const RagBody* body, const RtPoint& vector);
void RagStaticModelPointToBody(RtPoint& out, const RagBody* body, const RtPoint& point);
void RagStaticBodyMatrix(RtCoordSystem& out, const RagBody* body);
// Row lengths as scale, the normalised rotation's angles in the order Z, Y,
// X (radians); a zero row stays zero.
void RagDecomposeMatrix(RtPoint& translation, RtPoint& angles, RtPoint& scale, const RtCoordSystem& matrix);
void RagComposeMatrix(RtCoordSystem& out, const RtPoint& translation, const RtRotMatrix& rotation,
                      const RtPoint& scale);
// S x Rx x Ry x Rz with the translation.
void RagComposeMatrixFromAngles(RtCoordSystem& out, const RtPoint& translation, const RtPoint& angles,
                                const RtPoint& scale);
float RagVectorLength(const RtPoint& v);
void RagMatrixAboutPoint(RtCoordSystem& out, const RtCoordSystem& matrix, const RtPoint& point);
// The body map's rotation values by axis, the last on an axis winning.
void RagDofRotationAngles(RtPoint& angles, const RaFrame& frame, RaBodyMapRef ref);

#endif
