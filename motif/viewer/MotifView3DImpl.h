// The Motif implementation object of the viewer core: it owns the widget
// objects of the main window (menus, file dialogs, "Changes", the lattice
// window) and answers the core's toolkit hooks.
#ifndef MOTIF_VIEW3D_IMPL_H
#define MOTIF_VIEW3D_IMPL_H

// First: names of the scene clash with macros of the X headers.
#include "motif/viewer/RagwSceneManip.h"

#include <Xm/Xm.h>

#include <vector>

#include "base/RtArray.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"
#include "motif/viewer/MotifCameraList.h"
#include "motif/viewer/MotifCameraPropertyWidgets.h"
#include "motif/viewer/MotifMenuBuilder.h"
#include "motif/viewer/MotifVisibilityLatticeWindow.h"
#include "motif/viewer/RagwFloorDialog.h"
#include "motif/widgets/RwCallbackHandler.h"
#include "motif/widgets/RwFSDialog.h"
#include "motif/widgets/RwScrolledTextDialog.h"
#include "motif/widgets/RwSplitPane.h"
#include "motif/widgets/RwTabBox.h"
#include "viewer/RuMenuCommand.h"
#include "viewer/View3DImpl.h"

#include "motif/viewer/MotifView3D.h"

// A menu entry as created: where its widget goes, null for separators.
template <class T>
struct BasicMenuButtonSpec {
    RtStr label;
    void (T::*command)();
    Widget* widget;
};

class MotifView3D::Impl : public RwCallbackHandler<MotifView3D::Impl>, public View3D::View3DImpl
{
public:
    typedef void (View3D::View3DImpl::*Command)();

    // An entry of the hidden menu: the key works while the menu stays unseen.
    struct ButtonSpec2 {
        RtStr label;
        RtStr key;
        Command command;
    };

    // The core's widget collection, reached through the facade.
    class MotifWidgets : public View3D::View3DImpl::Widgets
    {
    public:
        explicit MotifWidgets(MotifView3D* view_) : view(view_) {}
        virtual ~MotifWidgets() {}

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

        MotifView3D* view;

    private:
        Impl& impl() const;
    };

    explicit Impl(MotifView3D* view);
    ~Impl() override;

    // ---- toolkit hooks ----
    void showChangesDialog() override;
    void redrawScene() override;
    Widgets& widgets() override { return widgets_; }
    RgManipHandler* manipHandler() override;
    void runFileDialog(int fileKind, int action, const RtStr& initialPath, void* client,
                       FileDialogCallback callback) override;
    bool floorDialogExists() override;
    void createFloorDialog() override;

    // The whole window under parent, the main form unmanaged.
    void buildWidgets(Widget parent, const char* name);
    // Until the main form shows, exception dialogs have no parent to show
    // over: showStatus keeps the chains, and this shows them.
    void showPendingStatus();

    // The menu bar "menuBar" in form, attached left, top and right, with
    // every menu; managed.
    Widget buildMenuBar(Widget form);
    MotifPulldown buildMenu(Widget menuBar, const RtStr& menuLabel,
                            const RtDArray<BasicMenuCommand<View3D::View3DImpl>>& table);
    MotifPulldown buildOptionsMenu(Widget menuBar);
    MotifPulldown buildHiddenMenu(Widget menuBar);
    // Translate and Rotate at the end of the scene view's popup menu.
    void addPopupEntries(Widget popupMenu);

    // Where the "Changes" dialog and the version box go.
    Widget sceneViewWidget() const;

    // The dialog of a file kind and its widget name; types 1 and 6 share
    // one. Null for any other type.
    RwFSDialog* fileDialogOf(int fileKind, const char** name);

    MotifView3D* view;
    MotifWidgets widgets_;
    Widget mainForm;
    Widget menuBar;
    RwSplitPane splitPane;
    RwTabBox tabBox;
    MotifCameraList cameraList;
    MotifKnownsList knownsList;
    RagwSceneManip sceneManip;
    RwFSDialog calibDialog;
    RwFSDialog calibParamsDialog;
    RwFSDialog cameraSetDialog;
    RwFSDialog cameraParamsDialog;
    RwFSDialog animDialog;
    MotifKnownPropertyWidgets knownPropertyWidgets;
    // The fields before the form that refers to them.
    MotifCameraPropertyWidgets cameraPropertyWidgets;
    MotifCameraPropertyWidget cameraPropertiesForm;
    BasicMenuWidgets<Widget> menuWidgets;
    RwScrolledTextDialog changesDialog;
    MotifVisibilityLatticeWindow latticeWindow;
    RagwFloorDialog floorDialog;
    bool dialogsReady;
    std::vector<RtStatus> pendingStatus;

private:
    bool sceneBuilt_;
    // The client data of each registered command callback is its index here.
    RtDArray<Command> commands_;
    XtPointer registerCommand(Command command);
    void commandActivated(XtPointer index, XtPointer);
};

#endif
