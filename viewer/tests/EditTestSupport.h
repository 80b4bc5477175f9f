// Shared by the tests of the edit commands and the camera handles: a fake
// front end with cameras loaded as an import loads them, and the user's
// list selection.
#ifndef VIEWER_TESTS_EDIT_TEST_SUPPORT_H
#define VIEWER_TESTS_EDIT_TEST_SUPPORT_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "animgraphics/RagBody.h"
#include "animgraphics/RagModel.h"
#include "animgraphics/tests/RagTestSceneManip.h"
#include "base/tests/RtTestSupport.h"
#include "model/RaMotion.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "viewer/View3DImpl.h"
#include "viewer/tests/CamerasTestSupport.h"
#include "viewer/tests/FakeView3D.h"

namespace ViewerTest {

using Ints = std::vector<int>;
using Strings = std::vector<std::string>;
using Field = CameraPropertyWidgets;

// The top camera of the test support moved to (x, y, 500).
inline Camera* NewCamera(int id, float x, float y, const char* name = nullptr)
{
    Camera* camera = new Camera(id, CameraGeometryFromCoefficients(ViewerTest::topCamera()));
    camera->setTranslation(RtPoint(x, y, 500));
    if (name)
        camera->extras.name = name;
    return camera;
}

inline void* Data(int id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

class EditTest : public ::testing::Test {
public:
    void SetUp() override
    {
        RtGlobalStatus.clear();
        RtTest::keepLoadedLibraries();
        RgTest::installTextFunctions();
    }
    void TearDown() override { RtGlobalStatus.clear(); }

    FakeView3DImpl& core() { return view.fake(); }
    RagTestSceneManip& scene() { return *view.fake().scene; }
    FakeList& list() { return core().widgets_.cameraList_.items; }
    FakeCameraPropertyWidgets& fields() { return core().widgets_.propertiesForm.fields; }
    const MenuItemState& undoItem() { return core().widgets_.undoRedo[0]; }
    const MenuItemState& redoItem() { return core().widgets_.undoRedo[1]; }

    // The cameras enter the document as an import does, then nothing is
    // selected and the history is empty.
    void load(std::vector<Camera*> list)
    {
        Cameras made;
        for (Camera* c : list)
            made.append(c);
        core().addCameras(made);
        DeleteCameras(made);
        core().setSelection(RtDArray<int>());
        core().clearUndoHistory();
        core().log.clear();
    }
    // Five cameras, ids 1 to 5, 100 apart along x.
    void loadFive()
    {
        std::vector<Camera*> five;
        for (int id = 1; id <= 5; ++id)
            five.push_back(NewCamera(id, 100.0f * id, 0));
        load(five);
    }
    // The user selects exactly these items in the camera list.
    void selectInList(const Ints& ids)
    {
        for (FakeList::Item& item : list().items)
            item.selected = std::find(ids.begin(), ids.end(), int(reinterpret_cast<intptr_t>(item.data))) !=
                            ids.end();
        static_cast<CameraListHandler&>(core().cameraListHandler).selectionChanged();
    }

    Ints cameraIds()
    {
        Ints ids;
        for (int i = 0; i < core().cameras.count; ++i)
            ids.push_back(core().cameras[i]->id);
        return ids;
    }
    Ints listIds()
    {
        Ints ids;
        for (const FakeList::Item& item : list().items)
            ids.push_back(int(reinterpret_cast<intptr_t>(item.data)));
        return ids;
    }
    Ints listSelectedIds()
    {
        Ints ids;
        for (const FakeList::Item& item : list().items)
            if (item.selected)
                ids.push_back(int(reinterpret_cast<intptr_t>(item.data)));
        return ids;
    }
    Ints selection()
    {
        return Ints(core().selection.data, core().selection.data + core().selection.count);
    }
    // The ids of the scene's own selected bodies, ascending.
    Ints sceneSelectedIds()
    {
        Ints ids;
        for (int i = 0; i < scene().selection.count; ++i)
            if (scene().selection[i].anim == &scene())
                ids.push_back(scene().selection[i].body->id());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    Ints bodyIds()
    {
        Ints ids;
        for (int id = 1; id <= 64; ++id)
            if (scene().model() && scene().model()->body(id))
                ids.push_back(id);
        return ids;
    }
    // The window point (y from the top) where a scene point is drawn.
    bool windowPoint(const RtPoint& p, int& x, int& y)
    {
        scene().beginGL();
        const RtCoordSystem eye = scene().eyeMatrix();
        float projection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        scene().endGL();
        RtCoordSystem toEye;
        toEye.setRigidInverse(eye);
        RtPoint e, w;
        RtTransformPoint(e, p, toEye);
        if (!RagSceneManip::projectToWindow(e, RtCoordSystem(projection), scene().area.width,
                                            scene().area.height, w))
            return false;
        x = int(w.x + 0.5f);
        y = scene().flipY(int(w.y + 0.5f));
        return x >= 0 && x < scene().area.width && y >= 0 && y < scene().area.height;
    }
    float tx(int id) { return core().findCamera(id)->pose.translation().x; }
    float fovX(int id) { return (*ComputeCameraProperties(*core().findCamera(id))).fovX; }

    FakeView3D view;
};

}  // namespace ViewerTest

#endif
