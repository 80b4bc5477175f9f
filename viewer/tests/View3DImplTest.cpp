// The viewer document through the fake front end: construction and the
// scene view's set-up, the camera and reference bodies with the selection
// kept across rebuilds, posing, reference links, the title, the property
// display and the links between the core and the front end's objects.
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/tests/RagTestSceneManip.h"
#include "base/tests/RtTestSupport.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "model/RaMotion.h"
#include "viewer/CameraGlyphs.h"
#include "viewer/MainDrawable.h"
#include "viewer/View3DImpl.h"
#include "viewer/tests/CamerasTestSupport.h"
#include "viewer/tests/EditTestSupport.h"
#include "viewer/tests/FakeView3D.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. The question to
// __has_feature sits in an #if of its own because a preprocessor without it could not parse the
// call, even behind an &&. The macro switches off the time limit of the thousand-camera test.
#define VIEW3D_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIEW3D_TEST_SANITIZED 1
#endif
#endif

namespace {

using Strings = std::vector<std::string>;

// The caller owns the camera returned: the tests either hand it to setCameras or
// setReferenceCameras, or hold it in a unique_ptr. A null name leaves extras.name as the
// constructor made it, which is how the tests get an unnamed camera.
Camera* NewCamera(int id, const RtDArray<float>& dlt, const char* name)
{
    Camera* camera = new Camera(id, CameraGeometryFromCoefficients(dlt));
    if (name)
        camera->extras.name = name;
    return camera;
}

// The top camera turned to look along -x from (500, 0, 0).
Camera* NewSideCamera(int id, const char* name)
{
    Camera* camera = NewCamera(id, ViewerTest::topCamera(), name);
    camera->setRotationAngles(RtPoint(0, 90, 0));
    // Replaces the position the top camera came with. Tests read the 500 back as the first
    // variable of this camera's body, where a top camera has its 500 in the third.
    camera->setTranslation(RtPoint(500, 0, 0));
    return camera;
}

Camera* NewTopCamera(int id, const char* name)
{
    return NewCamera(id, ViewerTest::topCamera(), name);
}

RtDArray<float> ZeroCoefficients()
{
    RtDArray<float> dlt;
    dlt.resizeFill(11, 0.0f);
    return dlt;
}

// Probes the ids 1 to 64 one by one, so the result is ascending whatever order the cameras were
// added in. A body with a higher id is not reported, so tests that use this must keep their ids
// within that range.
std::vector<int> BodyIds(const RagAnim& anim)
{
    std::vector<int> ids;
    if (!anim.model())
        return ids;
    for (int id = 1; id <= 64; ++id)
        if (anim.model()->body(id))
            ids.push_back(id);
    return ids;
}

// (animation is the scene, body id) of each selected body, in the
// scene's order.
std::vector<int> SelectedSceneIds(RagScene& scene)
{
    std::vector<int> ids;
    // The scene's selection can name bodies of another animation too, such as the reference one,
    // whose ids may equal those of the scene's cameras. Comparing the animation keeps them apart,
    // and entries without a body are skipped before the id is read.
    for (int i = 0; i < scene.selection.count; ++i)
        if (scene.selection[i].anim == &scene && scene.selection[i].body)
            ids.push_back(scene.selection[i].body->id());
    return ids;
}

// The edit fixture's set-up, with the cameras set straight into the
// document.
class View3DImplTest : public ViewerTest::EditTest {
protected:
    // Replaces the document's cameras and hands the new pointers to it, so a test must not delete
    // them while they are in the array. The argument's order becomes the array's order, which the
    // camera indices in the links refer to. Bodies, glyphs and links are untouched until they are
    // rebuilt.
    void setCameras(std::vector<Camera*> list)
    {
        DeleteCameras(core().cameras);
        for (Camera* c : list)
            core().cameras.append(c);
    }
    void setReferenceCameras(std::vector<Camera*> list)
    {
        DeleteCameras(core().referenceCameras);
        for (Camera* c : list)
            core().referenceCameras.append(c);
    }
    // What a command does after the cameras changed.
    void showCameras()
    {
        // Bodies come first, since the glyph animation then fills the frame variables that pose
        // them. The links are worked out last, once both camera lists have their bodies.
        core().rebuildCameraBodies();
        core().cameras.updateGlyphAnimation(scene());
        core().rebuildReferenceBodies();
        core().updateReferenceLinks();
    }

};

TEST_F(View3DImplTest, StartsEmptyWithTheSceneViewSetUp)
{
    FakeView3DImpl& c = core();
    EXPECT_EQ(c.cameras.count, 0);
    EXPECT_EQ(c.referenceCameras.count, 0);
    EXPECT_EQ(c.clipboard.count, 0);
    EXPECT_EQ(c.selection.count, 0);
    EXPECT_EQ(c.knownPoints.pointCount, 0);
    EXPECT_TRUE(c.calibrationPath.isNull());
    EXPECT_TRUE(c.cameraSetPath.isNull());
    EXPECT_EQ(c.manipulationMode, 0);
    EXPECT_FALSE(c.manipulationUndoPending);
    EXPECT_EQ(c.commandStack.count(), 0);
    EXPECT_EQ(c.cameraStateUndo.count(), 0);
    // The expected matrix is the identity: of the indices 0 to 15, those divisible by 5 (0, 5, 10
    // and 15) are the diagonal of a 4 by 4 matrix.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(c.handleFrameAtGrab.m[i], (i % 5 == 0) ? 1.0f : 0.0f);

    EXPECT_FALSE(c.latticeShown);
    // The lattice drawable is wired to the document's cameras and holds its default settings from
    // the start, although it is not among the scene's drawables yet. Showing it later takes no
    // more than adding it to the scene.
    EXPECT_EQ(c.latticeDrawable.cameras, &c.cameras);
    EXPECT_EQ(c.latticeDrawable.settings, VisibilityLatticeSettings());
    EXPECT_EQ(c.latticeDrawable.settings.divsX, 10);
    EXPECT_EQ(c.latticeDrawable.settings.minDistance, 60.0f);

    ASSERT_NE(c.mainDrawable, nullptr);
    // The drawable points at the document's own arrays instead of holding a copy, so a test may
    // replace the cameras without linking the drawable again.
    EXPECT_EQ(c.mainDrawable->cameras, &c.cameras);
    EXPECT_EQ(c.mainDrawable->referenceCameras, &c.referenceCameras);

    // The front end's set-up of its scene view.
    RagTestSceneManip& s = scene();
    EXPECT_TRUE(s.hasDrawable(c.mainDrawable));
    EXPECT_FALSE(s.hasDrawable(&c.latticeDrawable));
    EXPECT_EQ(s.drawStyle.displayMode, int(RagAnimDrawStyle::FacetedMode));
    EXPECT_EQ(c.referenceAnim.drawStyle.displayMode, int(RagAnimDrawStyle::NormalMode));
    EXPECT_NE(s.flatShading, 0);
    EXPECT_FALSE(s.axes.hidden);
    EXPECT_TRUE(s.extendedPickEnabled);
    // Both callbacks get the same controller as their data, and through it a change made in the
    // scene reaches the core. ClientObjectsReachTheCore exercises the mouse mode callback.
    EXPECT_EQ(s.selectionChangedData, &c.sceneManipController);
    EXPECT_EQ(s.mouseModeChangedData, &c.sceneManipController);
    EXPECT_EQ(s.frame(), 1);
    ASSERT_EQ(s.children.size(), 1u);
    EXPECT_EQ(s.children[0], &c.referenceAnim);

    // The whole list of matching calls is compared, so a second call during set-up would fail here
    // just as a missing one would.
    EXPECT_EQ(c.log.matching("setRemoveReferenceEnabled"), Strings{"setRemoveReferenceEnabled false"});
    EXPECT_EQ(c.log.matching("setSaveCalibrationEnabled"), Strings{"setSaveCalibrationEnabled false"});
    FakeCameraPropertyWidgets& fields = c.widgets_.propertiesForm.fields;
    // The link is a pair of pointers, one from the fields to the observer and one back. Both must
    // be set, because each side needs the other's address to end the link.
    EXPECT_EQ(fields.observer, &c.propertyObserver);
    EXPECT_EQ(c.propertyObserver.widgets, &fields);

    // Once realized the scene builds its GL objects inside its bracket.
    const int madeCurrent = s.area.makeCurrentCalls;
    View3D& facade = view;
    facade.afterRealize();
    EXPECT_GT(s.area.makeCurrentCalls, madeCurrent);
    // A depth of zero after the call shows that each begin of the GL bracket was matched by its
    // end.
    EXPECT_EQ(s.glDepth, 0);
}

TEST_F(View3DImplTest, TitleFollowsTheCalibrationPath)
{
    const struct {
        const char* path;
        const char* title;
        bool saveEnabled;
    } cases[] = {
        {"/data/cal/stage.cal", "StageMap - /data/cal/stage.cal", true},
        {nullptr, "StageMap", false},
        {"relative/100%.cal", "StageMap - relative/100%.cal", true},
    };
    // The cases run in one document, so the null path follows a set one and must bring back the
    // bare title and disable saving. The percent sign in the last path has to come through
    // unchanged, which would fail if the path were used as a format string.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.title);
        core().calibrationPath = k.path ? RtStr(k.path) : RtStr();
        core().log.clear();
        core().updateTitle();
        // The log was cleared just before the call, so it holds what updateTitle did and nothing
        // else: the title first, then the state of the save command.
        EXPECT_EQ(core().log.take(), (Strings{std::string("setTitle ") + k.title,
                                              std::string("setSaveCalibrationEnabled ") +
                                                  (k.saveEnabled ? "true" : "false")}));
        EXPECT_EQ(FakeText(core().widgets_.title), k.title);
    }
}

// Links are pairs of zero-based indices, listed in the order of the references. In the second case
// reference 0, "side", finds camera 2 by name, then the unnamed reference 1 gets camera 0, the
// first one still free, even though that camera is named "top".
TEST_F(View3DImplTest, LinksReferenceCamerasByName)
{
    struct Link {
        int camera, reference;
        // Comparing two vectors of links with == needs this operator on the element.
        bool operator==(const Link& o) const { return camera == o.camera && reference == o.reference; }
    };
    const struct {
        const char* what;
        std::vector<const char*> current;
        std::vector<const char*> reference;
        std::vector<Link> links;
        Strings labels;
    } cases[] = {
        {"names in another order", {"top", "side"}, {"side", "top"}, {{1, 0}, {0, 1}}, {"(null)", "(null)"}},
        {"an unnamed reference takes the first free camera", {"top", nullptr, "side"}, {"side", nullptr},
         {{2, 0}, {0, 1}}, {"(null)", "(null)"}},
        {"an unnamed camera takes a named reference", {nullptr}, {"spare"}, {{0, 0}}, {"(null)"}},
        {"unmatched references are labelled", {"top"}, {"top", "spare", "cam 100%"},
         {{0, 0}}, {"(null)", "2 (spare)", "3 (cam 100%)"}},
        {"an unmatched unnamed reference has its number", {"top", "side"}, {"top", "side", nullptr},
         {{0, 0}, {1, 1}}, {"(null)", "(null)", "3"}},
        {"no reference calibration", {"top"}, {}, {}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Camera*> current, reference;
        for (size_t i = 0; i < k.current.size(); ++i)
            current.push_back(NewTopCamera(int(i) + 1, k.current[i]));
        for (size_t i = 0; i < k.reference.size(); ++i)
            reference.push_back(NewTopCamera(int(i) + 1, k.reference[i]));
        setCameras(current);
        setReferenceCameras(reference);
        core().updateReferenceLinks();

        std::vector<Link> links;
        for (int i = 0; i < core().mainDrawable->connections.count; ++i)
            links.push_back({core().mainDrawable->connections[i].cameraIndex,
                             core().mainDrawable->connections[i].referenceIndex});
        EXPECT_TRUE(links == k.links);
        Strings labels;
        // There is one label for each reference, linked or not. A linked one has a null label,
        // which reads as "(null)" here, and an unlinked one shows its number counted from 1:
        // "spare" at index 1 gives "2 (spare)".
        for (int i = 0; i < core().mainDrawable->referenceLabels.count; ++i)
            labels.push_back(FakeText(core().mainDrawable->referenceLabels[i]));
        EXPECT_EQ(labels, k.labels);
    }
}

TEST_F(View3DImplTest, RebuildingBodiesKeepsTheSelectedCameras)
{
    setCameras({NewTopCamera(4, "top"), NewSideCamera(2, "side"), NewCamera(9, ZeroCoefficients(), nullptr)});
    core().rebuildCameraBodies();
    EXPECT_EQ(BodyIds(scene()), (std::vector<int>{2, 4, 9}));
    // Body names count the places in the camera array, not the ids: the array is 4, 2, 9, so
    // camera 4 is "cam1" and camera 2 is "cam2".
    EXPECT_EQ(FakeText(scene().model()->body(4)->name()), "cam1");
    EXPECT_EQ(FakeText(scene().model()->body(2)->name()), "cam2");
    // A camera of zero coefficients still has its body.
    EXPECT_EQ(FakeText(scene().model()->body(9)->name()), "cam3");

    // Cameras 2 and 4 selected, 2 current.
    core().selection = RtDArray<int>({4, 2});
    // The scene keeps a selection of its own, by body instead of by camera id, so it is set here
    // to agree with the document's. Body 2 is passed as the current one, which the rebuild must
    // keep as well.
    RagAnimBodyMap bodies;
    bodies[&scene()].insert(scene().model()->body(4));
    scene().setSelection(bodies, &scene(), scene().model()->body(2));
    ASSERT_EQ(SelectedSceneIds(scene()).size(), 2u);

    core().rebuildCameraBodies();
    std::vector<int> selected = SelectedSceneIds(scene());
    // The order of the scene's selection is not under test, so the ids are sorted before the
    // comparison.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (std::vector<int>{2, 4}));
    ASSERT_NE(scene().currentBody(), nullptr);
    EXPECT_EQ(scene().currentAnim(), &scene());
    EXPECT_EQ(scene().currentBody()->id(), 2);

    // Camera 2 goes (its id leaves the selection first, as the commands do):
    // only 4 stays selected.
    delete core().cameras[1];
    // Index 1 is camera 2 in the array 4, 2, 9. The camera is deleted while the array still holds
    // its pointer, and the entry has to go before anything walks the array again.
    core().cameras.remove(1, 1);
    core().selection = RtDArray<int>({4});
    core().rebuildCameraBodies();
    EXPECT_EQ(BodyIds(scene()), (std::vector<int>{4, 9}));
    EXPECT_EQ(SelectedSceneIds(scene()), (std::vector<int>{4}));

    // Nothing selected: the rebuild selects nothing.
    core().selection.freeAll();
    // Both selections are emptied, the document's and the scene's, so that neither can bring a
    // body back into the selection.
    scene().clearSelection();
    core().rebuildCameraBodies();
    EXPECT_FALSE(scene().hasSelection());
}

TEST_F(View3DImplTest, ReferenceBodiesAreBuiltAndPosedInTheirAnimation)
{
    setCameras({NewTopCamera(1, "top")});
    // This reference has the same id and name as the document's camera. The two do not collide,
    // because reference bodies live in an animation of their own with its own model and frame.
    Camera* moved = NewTopCamera(1, "top");
    moved->setTranslation(RtPoint(100, 0, 500));
    setReferenceCameras({moved, NewSideCamera(2, "spare")});
    showCameras();
    EXPECT_EQ(BodyIds(scene()), (std::vector<int>{1}));
    EXPECT_EQ(BodyIds(core().referenceAnim), (std::vector<int>{1, 2}));
    ASSERT_NE(core().referenceAnim.mapping(), nullptr);
    RaFrame* frame = core().referenceAnim.frameData();
    ASSERT_NE(frame, nullptr);
    // Body 1 by variables 1 to 6 (TX TY TZ first), body 2 by 7 to 12.
    EXPECT_NEAR(frame->sysVar(1), 100.0f, 1e-3f);
    EXPECT_NEAR(frame->sysVar(3), 500.0f, 1e-3f);
    // The second body's variables start at 6 + 1 = 7, its TX, and the side camera stands at x =
    // 500.
    EXPECT_NEAR(frame->sysVar(7), 500.0f, 1e-3f);
}

TEST_F(View3DImplTest, PosesOneCameraBodyInTheCurrentFrame)
{
    setCameras({NewTopCamera(3, "top"), NewSideCamera(7, "side")});
    core().rebuildCameraBodies();
    core().cameras.updateGlyphAnimation(scene());
    RaFrame* frame = scene().frameData();
    ASSERT_NE(frame, nullptr);
    // Two bodies with six variables each.
    ASSERT_EQ(frame->count, 12);
    EXPECT_NEAR(frame->sysVar(3), 500.0f, 1e-3f);
    EXPECT_NEAR(frame->sysVar(7), 500.0f, 1e-3f);

    core().cameras[1]->setTranslation(RtPoint(10, 20, 30));
    // Both cameras are moved but one body is posed, so the frame must show the new values of
    // camera 7 beside the old ones of camera 3.
    core().cameras[0]->setTranslation(RtPoint(-1, -2, -3));
    // That id 7 starts at variable 7 is a coincidence. Variables go by the body's place and not by
    // its id: camera 3 has 1 to 6, camera 7 comes second and has 7 to 12.
    core().poseCameraBody(7);
    // Body 7: variables 7 to 9; body 3 keeps its values until it is posed.
    EXPECT_NEAR(frame->sysVar(7), 10.0f, 1e-3f);
    EXPECT_NEAR(frame->sysVar(8), 20.0f, 1e-3f);
    EXPECT_NEAR(frame->sysVar(9), 30.0f, 1e-3f);
    EXPECT_NEAR(frame->sysVar(3), 500.0f, 1e-3f);

    // The glyph's transform is the camera's pose.
    RtCoordSystem dof;
    // The matrix is built from the frame's variables and compared with the pose in all 16
    // elements. Camera 7 is turned by 90 degrees about y, so this covers the angles as well as the
    // position.
    ASSERT_TRUE(scene().bodyDofMatrix(&dof, scene().model()->body(7), frame));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(dof.m[i], core().cameras[1]->pose.m[i], 1e-3f) << i;

    core().poseAllCameraBodies();
    EXPECT_NEAR(frame->sysVar(1), -1.0f, 1e-3f);
    EXPECT_NEAR(frame->sysVar(3), -3.0f, 1e-3f);
    // Unknown ids are skipped.
    core().poseCameraBody(5);
    // A skipped id must not leave an error record in the global status either.
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

TEST_F(View3DImplTest, PropertyFieldsShowTheSelectedCameras)
{
    // The pointers stay usable after the cameras are handed over, as long as setCameras is not
    // called again; the cases below move the cameras through them.
    Camera* a = NewTopCamera(1, "top");
    Camera* b = NewSideCamera(2, "side");
    setCameras({a, b});
    FakeCameraPropertyWidgets& fields = core().widgets_.propertiesForm.fields;

    core().selection = RtDArray<int>({1});
    core().refreshCameraProperties();
    EXPECT_TRUE(core().widgets_.propertiesForm.visible);
    EXPECT_EQ(FakeText(fields.texts[CameraPropertyWidgets::Name]), "top");
    EXPECT_TRUE(fields.enabled[CameraPropertyWidgets::Name]);
    EXPECT_EQ(FakeText(fields.texts[CameraPropertyWidgets::TZ]), "500.00");
    EXPECT_EQ(FakeText(fields.texts[CameraPropertyWidgets::FovX]), "90.00");

    const struct {
        float txA, txB;
        const char* shown;
    } cases[] = {{1.004f, 0.996f, "1.00"}, {1.0f, 2.0f, ""}};
    // Values are compared as they are shown. 1.004 and 0.996 differ but both round to "1.00", so
    // the common text appears; 1 and 2 have no common text, so the field is empty yet still open
    // to edits.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shown);
        a->setTranslation(RtPoint(k.txA, 0, 500));
        b->setTranslation(RtPoint(k.txB, 0, 0));
        core().selection = RtDArray<int>({1, 2});
        core().refreshCameraProperties();
        EXPECT_EQ(FakeText(fields.texts[CameraPropertyWidgets::TX]), k.shown);
        EXPECT_TRUE(fields.enabled[CameraPropertyWidgets::TX]);
        // A name belongs to a single camera, so its field is disabled as soon as two are selected,
        // while TX stays enabled.
        EXPECT_FALSE(fields.enabled[CameraPropertyWidgets::Name]);
    }

    // The end of an edit refills the fields from the document: the typed
    // text goes.
    core().selection = RtDArray<int>({1});
    core().refreshCameraProperties();
    fields.userEdit(CameraPropertyWidgets::FovX, "180", true);
    EXPECT_EQ(FakeText(fields.texts[CameraPropertyWidgets::FovX]), "90.00");

    core().selection.freeAll();
    core().refreshCameraProperties();
    EXPECT_FALSE(core().widgets_.propertiesForm.visible);
    EXPECT_FALSE(fields.enabled[CameraPropertyWidgets::TZ]);
}

TEST_F(View3DImplTest, ClientObjectsReachTheCore)
{
    core().calibrationPath = "/data/cal_stage_b_abc01_2017x.cal";
    // Calls go through the window's client interface, the type by which the lattice window knows
    // the document.
    VisibilityLatticeWindow::Client& lattice = core().latticeClient;
    EXPECT_EQ(FakeText(lattice.calibrationPath()), "/data/cal_stage_b_abc01_2017x.cal");

    // A navigation mode picked with notification switches the handles off.
    core().manipulationMode = 2;
    scene().setMouseMode(3, true);
    EXPECT_EQ(core().manipulationMode, 0);
    core().manipulationMode = 1;
    // With false as the second argument the mode changes without the callback, so the core's
    // handle mode stays at 1. Code that changes the mouse mode while a handle is in use depends on
    // this difference.
    scene().setMouseMode(2, false);
    EXPECT_EQ(core().manipulationMode, 1);
}

TEST_F(View3DImplTest, ListsCamerasByIdAndName)
{
    const struct {
        int id;
        const char* name;
        const char* text;
    } cases[] = {{3, nullptr, "Camera 3"}, {3, "left", "Camera 3 (left)"}, {12, "50% off", "Camera 12 (50% off)"}};
    for (const auto& k : cases) {
        // This camera never enters the document, so the test has to delete it itself.
        std::unique_ptr<Camera> camera(NewTopCamera(k.id, k.name));
        EXPECT_EQ(FakeText(CameraItemText(*camera)), k.text);
    }
}

// The document's lattice drawable counts the document's cameras: "top"
// alone sees the default lattice, drawn in the colours of one camera.
TEST_F(View3DImplTest, LatticeDrawableCountsTheDocumentsCameras)
{
    setCameras({NewTopCamera(1, "top")});
    showCameras();
    // Axes and floor are turned off so that nothing but the cameras and the lattice can colour a
    // pixel.
    scene().axes.hidden = true;
    scene().floor.drawSurface = false;
    scene().floor.drawGrid = false;
    scene().setSize(400, 400, 3600);
    auto latticePixels = [this]() {
        core().drawNow();
        int n = 0;
        for (int y = 0; y < scene().area.height; ++y)
            for (int x = 0; x < scene().area.width; ++x) {
                // Red is in the lowest byte and the mask drops the top one: 0xa90055 is red 0x55 =
                // 85, green 0, blue 0xa9 = 169. The match is exact, so blending or another shade
                // would not be counted.
                uint32_t p = RgTest::readPixel(x, y) & 0xffffff;
                n += p == 0xa90055 || p == 0xcc0033;  // (85, 0, 169), (51, 0, 204)
            }
        return n;
    };
    // The count without the lattice must be zero, or the pixels counted after adding it would
    // prove nothing.
    EXPECT_EQ(latticePixels(), 0);
    scene().addDrawable(&core().latticeDrawable);
    EXPECT_GT(latticePixels(), 1000);
    scene().removeDrawable(&core().latticeDrawable);
}

// Either side of the property link may go first; the other is left with
// a null pointer, never a dangling one.
TEST(View3DImplLinkTest, PropertyLinkEndsWithEitherSide)
{
    RtTest::keepLoadedLibraries();
    FakeCallLog log;
    // Declared before the view, so it is destroyed after it. That lets the test see the observer
    // go first, while the widgets in the inner block go before the observer.
    FakeCameraPropertyWidgets outlives(log);
    {
        FakeView3D view;
        FakeView3DImpl& core = view.fake();
        FakeCameraPropertyWidgets& own = core.widgets_.propertiesForm.fields;

        // Relinking detaches the fields linked before.
        core.propertyObserver.link(&outlives, &outlives.observer);
        // The widgets' way back to the observer is set by hand, since link() is given just the
        // address of the pointer in the other direction.
        outlives.linkedObserver = &core.propertyObserver;
        EXPECT_EQ(own.observer, nullptr);
        EXPECT_EQ(outlives.observer, &core.propertyObserver);

        {
            // Taking over the link must clear the pointer in outlives at once, and the end of this
            // block then destroys the linked widgets while the core is still alive.
            auto first = std::make_unique<FakeCameraPropertyWidgets>(log);
            core.propertyObserver.link(first.get(), &first->observer);
            first->linkedObserver = &core.propertyObserver;
            EXPECT_EQ(outlives.observer, nullptr);
        }
        EXPECT_EQ(core.propertyObserver.widgets, nullptr);

        // Linked once more so that the view's end, at the close of this block, meets a live link
        // from the other side.
        core.propertyObserver.link(&outlives, &outlives.observer);
    }
    EXPECT_EQ(outlives.observer, nullptr);
    // The observer went with the view, so the pointer set by hand above is dropped before outlives
    // itself is destroyed.
    outlives.linkedObserver = nullptr;
}

// Cameras "top" and "side", a reference pair ("top" moved, "spare"): blue
// glyphs with their ids, white reference glyphs, a magenta line from top
// to top and the label "2 (spare)".
TEST_F(View3DImplTest, DrawsTheCamerasThroughTheFrontEnd)
{
    Camera* side = NewSideCamera(2, "side");
    side->setTranslation(RtPoint(150, 0, 400));
    setCameras({NewTopCamera(1, "top"), side});
    Camera* moved = NewTopCamera(1, "top");
    moved->setTranslation(RtPoint(-120, 80, 450));
    Camera* spare = NewSideCamera(2, "spare");
    spare->setTranslation(RtPoint(-150, -100, 400));
    setReferenceCameras({moved, spare});
    showCameras();
    // Looking down -z at the cameras from (0, 0, 883).
    scene().setCenter(0, 0, 400);
    scene().setSize(400, 400, 3600);
    scene().axes.hidden = true;
    scene().floor.drawSurface = false;
    scene().floor.drawGrid = false;

    // The recorded texts are shared by the whole test program, so those of earlier frames are
    // cleared before this one is drawn.
    RgTest::drawnTexts().clear();
    core().drawNow();
    const int w = scene().area.width, h = scene().area.height;
    RgTest::saveBackBufferPng(std::string(::testing::TempDir()) + "View3DImplTest.png", w, h);

    Strings texts;
    for (const RgTest::DrawnText& t : RgTest::drawnTexts())
        texts.push_back(t.text);
    std::sort(texts.begin(), texts.end());
    // The two ids come from the document's cameras. The reference "top" is linked, so it adds a
    // line but no label.
    EXPECT_EQ(texts, (Strings{"1", "2", "2 (spare)"}));

    int magenta = 0, white = 0, blue = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red is the lowest byte, then green, then blue. The limits below are loose so that
            // shaded or smoothed pixels still count.
            uint32_t p = RgTest::readPixel(x, y);
            int r = p & 0xff, g = (p >> 8) & 0xff, b = (p >> 16) & 0xff;
            magenta += r > 200 && g < 40 && b > 200;
            white += r > 200 && g > 200 && b > 200;
            blue += r < 40 && g < 40 && b > 60;
        }
    EXPECT_GT(magenta, 20);
    EXPECT_GT(white, 50);
    EXPECT_GT(blue, 50);

    // Without the reference calibration no magenta is left.
    setReferenceCameras({});
    // Replacing the references leaves the drawable's connections as they were; this call
    // recomputes them, and without it the old line's indices would refer to cameras that are gone.
    showCameras();
    core().drawNow();
    magenta = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = RgTest::readPixel(x, y);
            magenta += (p & 0xff) > 200 && ((p >> 8) & 0xff) < 40 && ((p >> 16) & 0xff) > 200;
        }
    EXPECT_EQ(magenta, 0);
}

// A 1000-camera setup: the document's rebuild and the first frame take
// well under a second on llvmpipe.
TEST_F(View3DImplTest, ThousandCamerasDrawTheirFirstFrameInUnderASecond)
{
    std::vector<Camera*> list;
    for (int i = 0; i < 1000; ++i) {
        Camera* c = NewTopCamera(i + 1, nullptr);
        // Lays the cameras out in 40 columns and 25 rows, 20 apart. The last one, i = 999, is in
        // column 39 and row 24, at x = 380 and y = 230.
        c->setTranslation(RtPoint(float(i % 40) * 20 - 400, float(i / 40) * 20 - 250, 500));
        list.push_back(c);
    }
    setCameras(list);
    // Set before the rebuild, which carries it over to the new bodies; the scene is expected to
    // have these three selected afterwards.
    core().selection = RtDArray<int>({1, 500, 1000});
    scene().setCenter(0, 0, 0);
    scene().setSize(1000, 1000, 6000);

    const auto start = std::chrono::steady_clock::now();
    core().rebuildCameraBodies();
    core().cameras.updateGlyphAnimation(scene());
    core().updateReferenceLinks();
    // The drawable has its own list of selected ids, which is filled here by hand.
    core().mainDrawable->selectedCameraIds = core().selection;
    core().drawNow();
    // Reading a pixel needs the scene's GL context to be current, so it is done inside the
    // bracket.
    scene().beginGL();
    const uint32_t pixel = RgTest::readPixel(0, 0);  // waits for the frame
    scene().endGL();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (void)pixel;
    // Asked for directly, because BodyIds stops at 64. The checks come after the clock has been
    // read and so do not count in the time.
    EXPECT_NE(scene().model()->body(1000), nullptr);
    EXPECT_EQ(SelectedSceneIds(scene()).size(), 3u);
    // Recorded in every build, including those with the address sanitizer, where the limit below
    // does not apply.
    RecordProperty("seconds", std::to_string(seconds));
#ifndef VIEW3D_TEST_SANITIZED
    EXPECT_LT(seconds, 1.0);
#endif
}

}  // namespace
