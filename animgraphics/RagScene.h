// The root animation of one 3-D view: the models shown are its child
// animations; around them it keeps the process-wide light table and lighting
// model, a floor and axes, fog and stencil-shadow settings, one selection of
// bodies across the tree, GL picking, frame stepping over the whole tree and
// the switch between a Y-up and a Z-up world. The toolkit view draws it
// through the pure toolkitDraw, normally by drawIfVisible. Main thread only;
// GL work needs the view's context current.
#ifndef RAG_SCENE_H
#define RAG_SCENE_H

#include <cstdint>
#include <map>
#include <set>

#include "animgraphics/RagAnim.h"
#include "animgraphics/RagAxes.h"
#include "animgraphics/RagFloor.h"
#include "animgraphics/RagGLPicker.h"
#include "animgraphics/RagLight.h"
#include "animgraphics/RagShadowVolumes.h"
#include "base/RtArray.h"
#include "base/RtCoordSystem.h"
#include "base/RtPoint.h"

class RagScene;
class RagVertex;
class Rag_BodyElement;
class RgGLConfig;

typedef void (*RagSceneOverlayCallback)(RagScene* scene, void* data);
typedef void (*RagScenePreDrawCallback)(RagScene* scene, void* data, RagSceneOverlayCallback overlay,
                                        void* overlayData);
// Its result is the result of the redraw.
typedef int64_t (*RagScenePostDrawCallback)(RagScene* scene, void* data);
// True accepts the body for selection and picking.
typedef bool (*RagSceneSelectionFilter)(RagScene* scene, RagAnim* anim, int32_t bodyId, void* data);

// The table of scene lights; a light's id is its slot + 1 and slot i is
// GL_LIGHT0 + i. It owns the lights in it.
class RagSceneLights
{
public:
    enum { SlotCount = 8 };

    explicit RagSceneLights(int slotCount = SlotCount);
    ~RagSceneLights();
    RagSceneLights(const RagSceneLights&) = delete;
    RagSceneLights& operator=(const RagSceneLights&) = delete;

    // The one table every scene uses unless told otherwise.
    static RagSceneLights& processTable();

    int size() const { return slots.count; }
    RagLight* light(int slot) const;
    // Puts the light into the slot (a light already there is deleted).
    void setLight(int slot, RagLight* light);
    // Into the first empty slot; -1, nothing taken, when full.
    int addLight(RagLight* light);
    // True when no slot is empty, and for a table without slots.
    bool isFull() const;
    // Empties the slot; the caller gets the light.
    RagLight* takeLight(int slot);

    RtArray<RagLight*> slots;
};

// The view picking draws through.
class RagSceneViewInterface
{
public:
    virtual ~RagSceneViewInterface() {}
    virtual void viewport(int& xmin, int& xmax, int& ymin, int& ymax) = 0;
    virtual void beginGL() = 0;
    virtual void endGL() = 0;
    virtual RagAnim* scene() = 0;
};

// The Wheel hooks' step: 10, 4 for size 1, 40 for size 2; negated for
// direction 1.
int32_t RagWheelStep(int32_t direction, int32_t size);

class RagScene : public RagAnim
{
public:
    enum { NoShadows = 0, LightShadows = 1, DarkShadows = 2 };

    RagScene();
    RagScene(const RagScene&) = delete;
    RagScene& operator=(const RagScene&) = delete;
    ~RagScene() override;

    // The lighting model every scene shares.
    static RagLightingModel& lightingModel();

    // ---- virtual operations ----
    void deselectAnim(RagAnim* anim) override;
    virtual void pick(RtDArray<RagPickAnimBody>& hits, bool withGhosts, float x1, float y1, float x2, float y2);
    // GL selection pick of the window rectangle (origin bottom left, corners
    // in any order): nearest hit first, refused bodies left out.
    virtual void pickInView(RtDArray<RagPickAnimBody>& hits, bool withGhosts, RagSceneViewInterface* view,
                            float x1, float y1, float x2, float y2);
    virtual void toolkitDraw(RgGLConfig* config, RagSceneOverlayCallback overlay, void* overlayData) = 0;
    // Shadows are only drawn in a perspective view.
    virtual bool isOrthographic() const { return false; }

    // ---- lights ----
    void setLights(RagSceneLights* table);
    RagSceneLights* lightsTable() const { return lights; }
    void ensureDefaultLight();
    // The slot of the new default light; -1 when the table is full.
    int32_t addDefaultLight();
    RagLight* light(int32_t slot) const;
    int32_t lastLightSlot() const { return lights->size() - 1; }
    void removeLight(int32_t slot);
    void setLightCastsShadows(int32_t slot, bool on);
    void setLightShowsVolumes(int32_t slot, bool on);
    // The lighting model, then the lights whose fixedToView equals the
    // argument, shadow casters left out while skipShadowCasters is set and
    // shadows are on.
    void applyLights(bool fixedToView, bool skipShadowCasters);

    // ---- GL objects ----
    using RagAnim::createGLObjects;
    using RagAnim::releaseGLObjects;
    void createGLObjects();
    void releaseGLObjects();
    // Without touching the texture environment.
    void createGLObjectsOnly();
    void releaseGLObjectsOnly();

    // ---- shadows ----
    // Switching between 0 and non-zero builds or frees the shadow data of
    // every body in the tree.
    void setShadowMode(int32_t mode);
    void setShadowMode(bool on) { setShadowMode(on ? int32_t(LightShadows) : int32_t(NoShadows)); }

    // ---- redraw ----
    // Pre-draw callback, picker names reset, toolkitDraw, no material
    // current; the post-draw callback's result or 0.
    int64_t renderView(RgGLConfig* config, RagSceneOverlayCallback overlay, void* overlayData);
    // Nothing when hidden; otherwise the whole draw pass. config may be null
    // while picking.
    void drawIfVisible(const RgGLConfig* config, RagSceneOverlayCallback overlay, void* overlayData);

    // ---- frames over the whole tree ----
    int32_t currentFrame() const { return frame(); }
    int32_t firstSceneFrame() { return firstFrameInTree(); }
    int32_t lastSceneFrame() { return lastFrameInTree(); }
    bool isAtFirstFrame() { return frame() == firstFrameInTree(); }
    bool isAtLastFrame() { return frame() == lastFrameInTree(); }
    void goToFirstFrame() { setFrame(firstFrameInTree()); }
    void goToLastFrame() { setFrame(lastFrameInTree()); }
    int32_t previousFrameFrom(int32_t frame);
    int32_t nextFrameFrom(int32_t frame);
    int32_t previousFrame() { return previousFrameFrom(frame()); }
    int32_t nextFrame() { return nextFrameFrom(frame()); }
    void stepBackward();
    void stepForward();
    void setFrameOfDescendant(RagAnim* descendant, int32_t frame);
    // True as soon as the frame converted up from the descendant is 0 or
    // less before the ancestor is reached.
    bool frameOutOfRangeInPath(RagAnim* ancestor, RagAnim* descendant, int32_t frame) const;

    // ---- scene transform and up axis ----
    void setZUp();
    void setYUp();
    void sceneEulerAngles(float& a, float& up, float& b) const;
    void setSceneEulerAngles(float a, float up, float b);
    void sceneTranslation(float& a, float& up, float& b) const;
    void setSceneTranslation(float a, float up, float b);
    void recenterOn(const RtPoint& p);
    // Scene transform x model-view x projection, as GL has them now.
    void sceneToClipMatrix(RtCoordSystem& out) const;
    void clipToSceneMatrix(RtCoordSystem& out) const;
    // The scene points of the near and far clip planes under (x, y).
    void unprojectNdc(RtPoint& nearPoint, RtPoint& farPoint, float x, float y) const;
    void matrixToRoot(RtCoordSystem& out, RagAnim* anim) const;
    void matrixToRoot(RtCoordSystem& out, RagAnim* anim, int32_t frame) const;
    void bodyPointInScene(RagAnim* root, RtPoint& out, RagAnim* anim, RagBody* body, bool& ok) const;

    // ---- tree ----
    void showAxes(bool show);
    void showAllChildBodies();
    void hideAllBodiesOf(RagAnim* anim, bool recursive) { anim->hideAllBodies(recursive); }
    void showAllBodiesOf(RagAnim* anim, bool recursive) { anim->showAllBodies(recursive); }

    // ---- picking ----
    // One body under the point; repeated clicks cycle from near to far
    // through the bodies there. Both null without a hit.
    void pickNext(RagAnim*& anim, RagBody*& body, bool ignoreCurrent, RagSceneViewInterface* view, float x,
                  float y);

    // ---- geometric hit testing ----
    // One face hit of the geometric test: a polygon, a mesh triangle, a line
    // segment, a bounding-box face or a bone polygon under the rectangle.
    struct HitFaceData_t {
        RagAnim* anim;
        RagBody* body;
        Rag_BodyElement* element;  // null for box faces and bone polygons
        int32_t elementIndex;      // -1 for box faces and bone polygons
        float normal[3];           // body coordinates; 0 for line segments
        float point[3];            // body coordinates
        float depth;               // normalised device z, -1 near to 1 far
        // The clipped piece in normalised device coordinates, valid during
        // the callback only; null for box faces and bone polygons.
        RtDArray<RtPoint>* polygon;
    };
    struct HitVertexData_t {
        RagAnim* anim;
        RagBody* body;
        RagVertex* vertex;
        float depth;
    };
    // clipToBody undoes the body-to-clip matrix; depth and normal repeat the
    // record's.
    typedef void (*FaceHitCallback)(const HitFaceData_t& hit, void* data, const RtCoordSystem& clipToBody,
                                    float depth, const float* normal);
    typedef void (*VertexHitCallback)(const HitVertexData_t& hit, void* data, RagVertex* vertex, float depth);

    // Every piece of the tree under the window rectangle (corners in any
    // order, origin bottom left) of the view's scene, through the current GL
    // matrices; the caller has the view's context current.
    void hitTestRect(int32_t viewportXmin, int32_t viewportXmax, int32_t viewportYmin, int32_t viewportYmax,
                     int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool includeHidden, FaceHitCallback faceHit,
                     VertexHitCallback vertexHit, void* data, RagSceneViewInterface* view);
    // The tree of anim against the rectangle in normalised device
    // coordinates under viewMatrix (root to clip); root (anim when null)
    // gives the placement.
    void hitTestQuery(RagAnim* anim, int32_t pickableOnly, bool includeHidden, RtCoordSystem* viewMatrix,
                      FaceHitCallback faceHit, VertexHitCallback vertexHit, float xmin, float ymin, float xmax,
                      float ymax, void* data, RagAnim* root = nullptr);

    // ---- selection ----
    bool hasSelection() const { return selection.count > 0; }
    bool hasCurrentBody() const { return currentAnim_ != nullptr; }
    // The current (last selected) body and its animation.
    RagBody* currentBody() const { return currentBody_; }
    RagAnim* currentAnim() const { return currentAnim_; }
    void selectionByAnim(RagAnimBodyMap& out) const;
    void copySelection(RtDArray<RagAnimBody_t>& out) const;
    bool acceptsBody(RagAnim* anim, int32_t bodyId);

    void addToSelection(RagAnim* anim, RagBody* body);
    void deselectBody(RagAnim* anim, RagBody* body);
    void deselectAllOfAnim(RagAnim* anim);
    void deselectAnimTree(RagAnim* anim, bool recursive);
    void clearSelection();
    // Forgets the selection without unmarking the bodies.
    void dropSelection();
    void recomputeCurrent();
    // From body1 up to the common ancestor and down to body2.
    void hierarchyPath(RtDArray<RagAnimBody_t>& out, RagAnim* anim1, RagBody* body1, RagAnim* anim2,
                       RagBody* body2) const;
    // Mode 0 selects the body alone, 1 toggles it, 2 adds the path from the
    // current body; the body becomes current.
    void selectBody(RagAnim* anim, int32_t bodyId, int32_t mode);
    // 0 parent, 1 first child, 2 previous and 3 next sibling, 4 character
    // root, 5 deepest first descendant; true when it moved.
    bool selectRelative(int32_t direction);
    void setSelection(const RagAnimBodyMap& bodies, RagAnim* anim, RagBody* body);
    // Mode 1 toggles the nearest accepted body; other modes pick the next
    // body under the point (cycling within three seconds) and select it.
    void pickSelect(int32_t mode, RagSceneViewInterface* view, float x, float y);
    void pickSelectInOwnView(int32_t mode, float x, float y);

    void hideSelected();
    void showSelected();
    void hideSelectedWithDescendants();
    void showSelectedWithDescendants();
    void hideSelectedWithAncestors();
    void hideSelectedCharacters();
    void showSelectedCharacters();
    void hideAllButCurrent();
    // Only for a direct child of the scene.
    void hideChildBody(RagAnim* anim, int32_t bodyId);
    void showChildBody(RagAnim* anim, int32_t bodyId);

    // ---- fields ----
    bool stepDataFrames;
    bool ghostHiddenBodies;
    bool pickGhosts;
    int32_t shadowMode;
    bool fogEnabled;
    int32_t fogColor;  // 0x00BBGGRR
    float fogDensity;
    float shadowAlpha;
    RagFloor floor;
    RagAxes axes;
    RagShadowVolumes shadowVolumes;
    RagScenePreDrawCallback preDrawCallback;
    void* preDrawData;
    RagScenePostDrawCallback postDrawCallback;
    void* postDrawData;
    RagSceneSelectionFilter selectionFilter;
    void* selectionFilterData;
    RagAnim* currentAnim_;
    RagBody* currentBody_;
    RtDArray<RagAnimBody_t> selection;
    int64_t lastPickTime;
    RagSceneLights* lights;  // not owned

private:
    void shadowPasses(const RgGLConfig* config);
    void drawShadowVolumes(int cullFace, int stencilZFail, int stencilZPass, bool group, bool sides,
                           bool nearCap, bool nearOffset, bool farCap);
    void buildShadowData(bool build);
    void setCurrentPair(RagAnim* anim, RagBody* body);
    void clearCurrentMark();
    void noteLastSelected(RagAnim* anim, RagAnim*& bestAnim, RagBody*& bestBody, int64_t& bestSequence) const;
};

#endif
