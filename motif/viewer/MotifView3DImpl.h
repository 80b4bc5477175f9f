// The Motif implementation object of the viewer core: it owns the widget
// objects of the main window (menus, file dialogs, "Changes", the lattice
// window) and answers the core's toolkit hooks.
#ifndef MOTIF_VIEW3D_IMPL_H
#define MOTIF_VIEW3D_IMPL_H

#include <Xm/Xm.h>

#include "base/RtArray.h"
#include "base/RtStr.h"
#include "motif/viewer/MotifMenuBuilder.h"
#include "motif/viewer/MotifVisibilityLatticeWindow.h"
#include "motif/widgets/RwCallbackHandler.h"
#include "motif/widgets/RwFSDialog.h"
#include "motif/widgets/RwScrolledTextDialog.h"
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

    explicit Impl(MotifView3D* view);
    ~Impl() override;

    // ---- toolkit hooks ----
    void showChangesDialog() override;
    void runFileDialog(int fileKind, int action, const RtStr& initialPath, void* client,
                       FileDialogCallback callback) override;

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
    virtual Widget sceneViewWidget() const { return mainForm; }

    // The dialog of a file kind and its widget name; types 1 and 6 share
    // one. Null for any other type.
    RwFSDialog* fileDialogOf(int fileKind, const char** name);

    MotifView3D* view;
    Widget mainForm;
    Widget menuBar;
    RwFSDialog calibDialog;
    RwFSDialog calibParamsDialog;
    RwFSDialog cameraSetDialog;
    RwFSDialog cameraParamsDialog;
    RwFSDialog animDialog;
    BasicMenuWidgets<Widget> menuWidgets;
    RwScrolledTextDialog changesDialog;
    MotifVisibilityLatticeWindow latticeWindow;

private:
    // The client data of each registered command callback is its index here.
    RtDArray<Command> commands_;
    XtPointer registerCommand(Command command);
    void commandActivated(XtPointer index, XtPointer);
};

#endif
