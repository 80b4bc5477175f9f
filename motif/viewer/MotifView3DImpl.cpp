/*
 * Builds the menus, runs the file dialogs and takes the scene apart at the end. Menu tables
 * written for the core become widgets, and those the core switches later are recorded in
 * menuWidgets. Commands reach the object in two ways: ordinary entries carry a MotifMenuCall
 * record that runs after the menu has closed, while toggles, hidden buttons and popup buttons
 * carry an index into commands_ that commandActivated runs directly. File commands pick a dialog
 * by kind, prepare it and run it modally.
 */
#include "motif/viewer/MotifView3DImpl.h"

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/Separator.h>
#include <Xm/ToggleB.h>

#include "base/RtStatus.h"
#include "motif/viewer/MotifFileDialog.h"
#include "motif/widgets/RwAccelerator.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwShortCutManager.h"
#include "motif/widgets/RwWidgetName.h"
#include "viewer/CameraGlyphs.h"
#include "viewer/MainDrawable.h"
#include "viewer/ViewerMenuTables.h"

namespace {

typedef View3D::View3DImpl Core;

const char* const kChangeLog =
    "StageMap changes\n"
    "\n"
    "0.17.5\n"
    "  - The Motif and Qt viewers share one core: menus, short cuts and file\n"
    "    dialogs behave alike in both.\n"
    "  - T and R switch between translating and rotating the selected cameras.\n"
    "  - Ctrl+S aims the view at the selected cameras.\n"
    "  - The visibility lattice window imports and exports its settings.\n"
    "  - The floor dialog sets size, grid and offsets of the floor.\n"
    "\n"
    "0.17.0\n"
    "  - Reference calibrations: lines join cameras of the same name.\n"
    "  - Camera sets and camera parameter files are imported and exported.\n"
    "  - Undo and redo of every camera edit.\n";

// Empty texts count as none for the Xt calls below.
const char* textOf(const RtStr& text)
{
    return text.isNull() ? "" : text.c_str();
}

Widget createSeparator(Widget parent)
{
    return RwCreateManagedWidget(XmCreateSeparator, parent, "separator", nullptr, 0);
}

// The accelerator of a menu key text, shown at the item's right.
void setMenuAccelerator(Widget item, const RtStr& key)
{
    // A key without a translation leaves the item untouched, so no accelerator text is shown for a
    // key that was not bound.
    const RtStr translation = RwAcceleratorTranslation(key);
    if (translation.isNull())
        return;
    RwArgList args;
    args.add(XmNacceleratorText, reinterpret_cast<XtArgVal>(args.addXmString(key.c_str())));
    // This only displays the key; the translation passed on below is what binds it.
    XtSetValues(item, args.args(), args.count());
    _addAccelerator(item, translation.c_str());
}

}  // namespace

// Both flags start false: status is queued until showPendingStatus, and the destructor leaves the
// scene alone until buildWidgets has made one.
MotifView3D::Impl::Impl(MotifView3D* view_)
    : RwCallbackHandler<MotifView3D::Impl>(this), view(view_), widgets_(view_), mainForm(nullptr),
      menuBar(nullptr), calibDialog("calibDialog"), calibParamsDialog("calibParamsDialog"),
      cameraSetDialog("cameraSetDialog"), cameraParamsDialog("cameraParamsDialog"),
      animDialog("animDialog"), cameraPropertiesForm(cameraPropertyWidgets), dialogsReady(false),
      sceneBuilt_(false)
{
}

MotifView3D::Impl::~Impl()
{
    // Comes before the scene is taken apart, so the link made in buildWidgets is gone by then.
    propertyObserver.unlink();
    if (sceneBuilt_) {
        // The child and the drawables leave the scene before the animation data is freed, so the
        // scene does not hold on to an animation whose data is gone.
        sceneManip.removeChild(&referenceAnim);
        sceneManip.removeDrawable(mainDrawable);
        // The lattice is among the scene's drawables only while it is shown.
        if (latticeShown)
            sceneManip.removeDrawable(&latticeDrawable);
        FreeAnimationData(referenceAnim);
        FreeAnimationData(sceneManip);
    }
}

// Returns the command's index dressed as a pointer, because a member function pointer need not fit
// into an XtPointer. With two toggles in the Options menu, these get 0 and 1, the two hidden
// buttons 2 and 3, and the popup buttons 4 and 5. commands_ must only grow, as widgets keep their
// indexes.
XtPointer MotifView3D::Impl::registerCommand(Command command)
{
    commands_.append(command);
    return reinterpret_cast<XtPointer>(static_cast<intptr_t>(commands_.count - 1));
}

void MotifView3D::Impl::commandActivated(XtPointer index, XtPointer)
{
    const intptr_t i = reinterpret_cast<intptr_t>(index);
    // An index outside the list is ignored.
    if (i >= 0 && i < commands_.count)
        (this->*commands_[int(i)])();
}

// Returns null for an unknown kind and then leaves *name as it was. Calibrations and reference
// calibrations share one dialog, so whichever comes first creates it for both.
RwFSDialog* MotifView3D::Impl::fileDialogOf(int fileKind, const char** name)
{
    struct Entry {
        int kind;
        RwFSDialog Impl::*dialog;
        const char* name;
    };
    // Member pointers let one static table serve every Impl; the dialog itself is found on this
    // object when an entry matches.
    static const Entry kDialogs[] = {
        {CalibrationFile, &Impl::calibDialog, "calibDialog"},
        {ReferenceCalibrationFile, &Impl::calibDialog, "calibDialog"},
        {CalibParamsFile, &Impl::calibParamsDialog, "calibParamsDialog"},
        {CameraSetFile, &Impl::cameraSetDialog, "cameraSetDialog"},
        {CameraParamsFile, &Impl::cameraParamsDialog, "cameraParamsDialog"},
        {AnimationFile, &Impl::animDialog, "animDialog"},
    };
    for (const Entry& e : kDialogs) {
        if (e.kind == fileKind) {
            if (name != nullptr)
                *name = e.name;
            return &(this->*e.dialog);
        }
    }
    return nullptr;
}

// Returns after the user has cancelled, the callback has succeeded or the dialog has lost its
// widgets. The callback may run several times, as an error leads back to the dialog.
void MotifView3D::Impl::runFileDialog(int fileKind, int action, const RtStr& initialPath,
                                      void* client, FileDialogCallback callback)
{
    const char* name = nullptr;
    RwFSDialog* dialog = fileDialogOf(fileKind, &name);
    const FileDialogSpec spec = fileDialogSpec(fileKind, action);
    // The core asks only for its own kinds and actions; anything else has
    // no dialog to show.
    if (dialog == nullptr || spec.title.isNull())
        return;
    PrepareFileDialog(mainForm, *dialog, name, textOf(spec.title), textOf(spec.directory),
                      textOf(spec.pattern), initialPath);
    RunFileDialog(*dialog, client, callback, spec.forSaving);
}

void MotifView3D::Impl::showChangesDialog()
{
    // The dialog is built on the first call and only shown again later. Its settings are made
    // before create; the text and cursor position are set afterwards.
    if (changesDialog.widget() == nullptr) {
        changesDialog.setButtons(RwCloseButtons);
        changesDialog.setModality(0);
        changesDialog.setTitle("Changes");
        changesDialog.columns = 80;
        changesDialog.rows = 25;
        changesDialog.editable = false;
        changesDialog.cursorPositionVisible = false;
        changesDialog.create(sceneViewWidget(), "changesDialog");
        changesDialog.setText(kChangeLog);
        // Puts the cursor at the start of the text, so the newest entry is in view.
        changesDialog.setInsertionPosition(0);
    }
    changesDialog.show();
}

// The order of the build calls is the order of the cascades in the bar. The bar is managed once
// they all exist.
Widget MotifView3D::Impl::buildMenuBar(Widget form)
{
    RwArgList args;
    args.attachToForm("LTR");
    menuBar = RwCreateWidget(XmCreateMenuBar, form, "menuBar", args);
    buildMenu(menuBar, "File", ViewerFileMenu<Core>());
    buildMenu(menuBar, "Edit", ViewerEditMenu<Core>());
    buildMenu(menuBar, "View", ViewerViewMenu<Core>());
    buildMenu(menuBar, "Tools", ViewerToolsMenu<Core>());
    buildOptionsMenu(menuBar);
    buildHiddenMenu(menuBar);
    const MotifPulldown help = buildMenu(menuBar, "Help", ViewerHelpMenu<Core>());
    // Motif sets the help cascade apart at the far end of the bar.
    XtVaSetValues(menuBar, XmNmenuHelpWidget, help.cascade, nullptr);
    XtManageChild(menuBar);
    return menuBar;
}

// Turns a table into a menu in three passes: one slot per entry, then the widgets, then recording
// and accelerators. For the entries Open, null label, Exit, slots 0 and 2 receive buttons, while
// slot 1 stays null for the separator and is skipped in the last pass.
MotifPulldown MotifView3D::Impl::buildMenu(Widget bar, const RtStr& menuLabel,
                                           const RtDArray<BasicMenuCommand<Core>>& table)
{
    const RtDArray<RuMenuCommandSpec<Core>> specs = RuMenuCommandSpecs(table, ViewerShortCuts<Core>());
    RtDArray<Widget> slots;
    // Sized in full before the addresses of its elements are taken below; growing it later could
    // move them and leave the button specs pointing at old storage.
    slots.resize(specs.count);
    RtDArray<BasicMenuButtonSpec<Impl>> buttons;
    for (int i = 0; i < specs.count; ++i) {
        slots[i] = nullptr;
        // The table's commands are members of the core class and convert to members of Impl, which
        // derives from it.
        buttons.append(BasicMenuButtonSpec<Impl>{specs[i].label, specs[i].command,
                                                 specs[i].label.isNull() ? nullptr : &slots[i]});
    }

    const MotifPulldown menu = CreatePulldown(bar, menuLabel.c_str());
    for (int i = 0; i < buttons.count; ++i) {
        if (buttons[i].label.isNull())
            createSeparator(menu.pulldown);
        else
            *buttons[i].widget =
                CreateMenuEntry<Impl>(this, menu.pulldown, buttons[i].label.c_str(),
                                      buttons[i].command);
    }
    for (int i = 0; i < specs.count; ++i) {
        if (slots[i] == nullptr)
            continue;
        // The command decides which member of menuWidgets, if any, receives the widget, so items
        // are recognised without comparing labels.
        RuRecordMenuWidget(ViewerMenuWidgetTable<Core, Widget>(), specs[i].command, menuWidgets,
                           slots[i]);
        if (!specs[i].key.isNull())
            setMenuAccelerator(slots[i], specs[i].key);
    }
    return menu;
}

MotifPulldown MotifView3D::Impl::buildOptionsMenu(Widget bar)
{
    MotifPulldown menu;
    menu.pulldown = XmCreatePulldownMenu(bar, const_cast<char*>("optionsMenu"), nullptr, 0);
    const RtDArray<MenuItemSpec>& table = ViewerOptionsMenu<Core>();
    for (int i = 0; i < table.count; ++i) {
        const MenuItemSpec& entry = table[i];
        Widget item;
        // A toggle reports a changed value rather than an activation, so it goes through
        // commandActivated. Its command therefore runs inside the callback, unlike that of a plain
        // entry, which waits for the menu to finish.
        if (entry.toggle) {
            RwArgList args;
            args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString(entry.label.c_str())));
            RtStr name = RwWidgetNameFromLabel(entry.label);
            name += "Toggle";
            item = RwCreateManagedWidget(XmCreateToggleButton, menu.pulldown, name.c_str(), args);
            addValueChangedCallback(item, &Impl::commandActivated, registerCommand(entry.command));
        } else {
            item = CreateCallbackButton<Impl>(this, menu.pulldown, entry.label.c_str(),
                                              entry.command);
        }
        // isLocalManipulation later reads its toggle from menuWidgets.
        RuRecordMenuWidget(ViewerMenuWidgetTable<Core, Widget>(), entry.command, menuWidgets, item);
    }
    menu.cascade = CreateCascade(bar, "Options", menu.pulldown);
    return menu;
}

// Holds buttons that exist for their keys alone: T and R switch the manipulation mode although no
// visible menu of the bar offers them here.
MotifPulldown MotifView3D::Impl::buildHiddenMenu(Widget bar)
{
    static const ButtonSpec2 kHidden[] = {
        {"Translate", "T", &Core::translateModeCommand},
        {"Rotate", "R", &Core::rotateModeCommand},
    };
    MotifPulldown menu;
    menu.pulldown = XmCreatePulldownMenu(bar, const_cast<char*>("hiddenMenu"), nullptr, 0);
    for (const ButtonSpec2& entry : kHidden) {
        Widget button = CreateMenuButton(menu.pulldown, entry.label.c_str());
        addCallback(button, XmNactivateCallback, &Impl::commandActivated,
                    registerCommand(entry.command));
        const RtStr translation = RwAcceleratorTranslation(entry.key);
        // Defaults for the parser's two results: no key and no modifiers.
        KeySym key = NoSymbol;
        int modifiers = 0;
        RwParseAccelerator(translation.c_str(), &key, &modifiers);
        // The manager's functions are shared by the whole process, so a name is added once, while
        // each button is still attached to it.
        if (!RwShortCutManager::hasFunction(entry.label))
            RwShortCutManager::addFunction(entry.label, key, modifiers);
        RwShortCutManager::addWidget(entry.label, button, true);
    }
    // Unmapped, so it takes no room in the bar while its keys still work.
    RwArgList args;
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString("Hidden")));
    args.add(XmNsubMenuId, reinterpret_cast<XtArgVal>(menu.pulldown));
    args.add(XmNmappedWhenManaged, False);
    menu.cascade = RwCreateManagedWidget(XmCreateCascadeButton, bar, "hiddenCascade", args);
    return menu;
}

// Call once per popup, after the scene view has created it; each call adds another separator and
// pair of buttons.
void MotifView3D::Impl::addPopupEntries(Widget popupMenu)
{
    struct Entry {
        const char* name;
        const char* label;
        const char* key;
        Command command;
    };
    static const Entry kEntries[] = {
        {"translateBtn", "Translate", "T", &Core::translateModeCommand},
        {"rotateBtn", "Rotate", "R", &Core::rotateModeCommand},
    };
    createSeparator(popupMenu);
    for (const Entry& e : kEntries) {
        RwArgList args;
        args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString(e.label)));
        // Display only: the keys themselves are handled through the buttons of buildHiddenMenu, so
        // none are bound here.
        args.add(XmNacceleratorText, reinterpret_cast<XtArgVal>(args.addXmString(e.key)));
        Widget button = RwCreateManagedWidget(XmCreatePushButton, popupMenu, e.name, args);
        // Registers the command again under an index of its own; both indexes lead to the same
        // member function.
        addCallback(button, XmNactivateCallback, &Impl::commandActivated,
                    registerCommand(e.command));
    }
}
