// The Qt viewer: the facade, the implementation object that derives from the
// viewer core and owns the main window with every widget in it, and the
// widget references the core works through.
#ifndef QT_VIEW3D_H
#define QT_VIEW3D_H

#include <QAction>

#include "qt/viewer/MainWindow.h"
#include "qt/viewer/QtCameraList.h"
#include "qt/viewer/QtCameraPropertyWidgets.h"
#include "qt/viewer/QtFileSelector.h"
#include "qt/viewer/QtKnownsPropertyWidgets.h"
#include "qt/viewer/QtVisibilityLatticeWindow.h"
#include "viewer/View3D.h"
#include "viewer/View3DImpl.h"

class RagqFloorDialog;
class RqScrolledTextDialog;
class RqTabBox;

class QtView3D : public View3D
{
public:
    class Impl;

    // Builds the core and the main window.
    QtView3D();
    ~QtView3D() override;
    QtView3D(const QtView3D&) = delete;
    QtView3D& operator=(const QtView3D&) = delete;

    View3DImpl& impl() override;
    VisibilityLatticeWindow& visibilityLatticeWindow();

    Impl* impl_;
};

class QtView3D::Impl : public View3D::View3DImpl
{
public:
    // The main window and every widget object in it. Pointer members are Qt
    // children of the window.
    struct MainWindowWidgets {
        explicit MainWindowWidgets(View3D::View3DImpl& core);
        MainWindowWidgets(const MainWindowWidgets&) = delete;
        MainWindowWidgets& operator=(const MainWindowWidgets&) = delete;

        MainWindow mainWindow;
        QtSceneManip sceneView;
        QtCameraList* cameraList;
        QtCameraPropertiesForm cameraPropertiesForm;
        RqTabBox* tabBox;
        QtKnownsList* knownsList;
        QtKnownsPropertyWidgets knownPropertyWidgets;
        View3D::View3DImpl::BasicMenuWidgets<QAction*> menuWidgets;
        QtVisibilityLatticeWindow visibilityLatticeWindow;
        RagqFloorDialog* floorDialog;
        RqScrolledTextDialog* changesDialog;
    };

    class WidgetsRef : public View3D::View3DImpl::Widgets
    {
    public:
        explicit WidgetsRef(MainWindowWidgets* widgets) : widgets(widgets) {}
        virtual ~WidgetsRef() = default;

        void setUndoRedoItem(int which, const MenuItemState& state) override;
        RagSceneManip& sceneManip() override;
        bool isSceneViewRealized() override;
        CameraPropertiesForm& cameraPropertiesForm() override;
        CameraList& cameraList() override;
        void setTitle(const RtStr& title) override;
        void setSaveCalibrationEnabled(bool enabled) override;
        RuTabBox& tabBox() override;
        KnownsList& knownsList() override;
        const KnownsList& knownsList() const override;
        KnownPropertyWidgets& knownPropertyWidgets() override;
        bool showStatus(RtStatus* status) override;
        void setRemoveReferenceEnabled(bool enabled) override;
        void showError(const RtStr& message) override;
        void showInformation(const RtStr& message, int columns) override;
        VisibilityLatticeWindow& visibilityLatticeWindow() override;
        void createVisibilityLatticeWindow() override;
        bool isLocalManipulation() override;
        RaguFloorDialog& floorDialog() override;

        MainWindowWidgets* widgets;  // not owned
    };

    Impl();
    ~Impl() override;

    void showChangesDialog() override;
    // Only while the view is visible.
    void redrawScene() override;
    Widgets& widgets() override { return widgetsRef; }
    RgManipHandler* manipHandler() override;
    // One modeless dialog serves every file command; a new request takes it
    // over, and its OK completes only the newest.
    void runFileDialog(int fileKind, int action, const RtStr& initialPath, void* client,
                       FileDialogCallback callback) override;
    bool floorDialogExists() override;
    void createFloorDialog() override;

    virtual void addCameraStub();
    virtual void moveCamerasStub();
    // The floor command's way: an existing dialog gets its client data and
    // change callback again before the core loads and shows it.
    void showFloorDialog() override;

    // The floor dialog's change callback; data is the Impl.
    static void floorChanged(RagqFloorDialog* dialog, void* data);

    MainWindowWidgets mainWidgets;
    WidgetsRef widgetsRef;
    QtFileSelector selector;
};

// The text of the "Changes" window.
extern const char* const QtViewerChangeLog;

#endif
