/*
 * Lets the user browse directories and pick one or more files in a Motif dialog. The state that
 * counts is currentDirectory, the two name patterns and selectionPath; createWidgets builds the
 * fields and lists, and refresh fills them from that state. User actions arrive through the
 * callbacks at the end, which change the state and then usually go through goToDirectory, goToPath
 * or refresh. A null currentDirectory stands for the default directory, and refresh leaves a slash
 * at its end so that names can be appended to it directly. Many methods may be called before the
 * widgets exist: they then just store state or do nothing, and prepareToShow catches up.
 */
#include "motif/widgets/RwFSDialog.h"

#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cstdint>

#include "base/RtDirHistLib.h"
#include "base/RtFile.h"
#include "base/RtList.h"
#include "base/RtStatus.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwExceptionDialog.h"
#include "motif/widgets/RwMessageBox.h"
#include "motif/widgets/RwTextField.h"
#include "motif/widgets/RwXmStr.h"

namespace {

// Put in the selection field while two or more files are selected. It is no path: fileListChanged
// makes the field read-only with it, and selectedNames then takes the names from the list.
const char* const kMultiple = "<multiple>";

// Xt wants argument counts as an unsigned Cardinal, while the list counts in another type.
Cardinal cardinal(const RwArgList& args)
{
    return static_cast<Cardinal>(args.count());
}

// Gives "" for a null string, so the result can go to a format, a Motif call or a concatenation
// without a test.
const char* chars(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// Null and "" are different states here: for currentDirectory, null quietly means the default,
// while "" makes refresh ring the bell first. Use this only where the two may be treated alike.
bool isEmpty(const RtStr& s)
{
    return s.isNull() || s.length() == 0;
}

bool endsWithSlash(const RtStr& s)
{
    return !isEmpty(s) && s[s.length() - 1] == '/';
}

// Works on its own copy, so the caller's string keeps its blanks. Null becomes "", which lets
// callers ask for length() without a null test.
RtStr trimmed(RtStr s)
{
    if (s.isNull())
        return RtStr("");
    s.trimLeft();
    s.trimRight();
    return s;
}

// The field's whole text, trimmed at both ends.
RtStr fieldText(Widget field)
{
    // XmTextFieldGetString hands out an allocated copy that the caller must free with XtFree; the
    // text is taken into an RtStr first.
    char* value = XmTextFieldGetString(field);
    RtStr text(value != nullptr ? value : "");
    XtFree(value);
    return trimmed(text);
}

// Only * and ? count. A plain name such as "notes.txt" has no wildcard, and applyFilterText
// replaces it with "*" when the user enters just a directory.
bool hasWildcard(const RtStr& pattern)
{
    return !pattern.isNull() && (pattern.findChar('*') || pattern.findChar('?'));
}

// Listing a directory takes read permission, and reaching the entries in it takes execute (search)
// permission, so both are required.
bool isUsableDirectory(const RtStr& dir)
{
    const char* p = chars(dir);
    return RtFileExists(p) && RtIsDirectory(p, true) && RtFileIsReadable(p) &&
           RtFileIsExecutable(p);
}

// The null test lets refresh and others ring without checking their widget. The 100 is the loudest
// setting XBell takes, relative to the user's base volume.
void bell(Widget w)
{
    if (w != nullptr)
        XBell(XtDisplay(w), 100);
}

// The base arguments are copied before the label is added, so one list can be passed to several
// calls unchanged. The compound string only has to live until the widget is created, because the
// label keeps its own copy.
Widget createLabel(Widget parent, const char* name, const char* text, const RwArgList& base)
{
    RwXmStr string(text);
    RwArgList args(base);
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(string.xmString()));
    return XtCreateManagedWidget(name, xmLabelWidgetClass, parent, args.args(), cardinal(args));
}

Widget createButton(Widget parent, const char* name, const char* text, const RwArgList& base)
{
    RwXmStr string(text);
    RwArgList args(base);
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(string.xmString()));
    args.add(XmNshadowThickness, RwShadowThickness());
    args.add(XmNhighlightThickness, RwHighlightThickness());
    return XtCreateManagedWidget(name, xmPushButtonWidgetClass, parent, args.args(),
                                 cardinal(args));
}

Widget createField(Widget parent, const char* name, const RwArgList& base)
{
    RwArgList args(base);
    args.add(XmNshadowThickness, RwShadowThickness());
    args.add(XmNhighlightThickness, RwHighlightThickness());
    Widget field = XtCreateManagedWidget(name, xmTextFieldWidgetClass, parent, args.args(),
                                         cardinal(args));
    // Goes through the same function that fileListChanged and refresh use to lock and unlock the
    // selection field, so that a field starts in the state they switch back to.
    RwSetTextFieldEditable(field, true);
    return field;
}

// A toggle that looks like a button staying pressed.
Widget createPressToggle(Widget parent, const char* name, const char* text, bool set,
                         const RwArgList& base)
{
    RwXmStr string(text);
    RwArgList args(base);
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(string.xmString()));
    // Without the indicator square the set state has to show in another way: fillOnSelect fills
    // the whole toggle while it is on.
    args.add(XmNindicatorOn, False);
    args.add(XmNfillOnSelect, True);
    args.add(XmNshadowThickness, 1);
    args.add(XmNhighlightThickness, 1);
    args.add(XmNmarginHeight, 0);
    args.add(XmNset, set ? True : False);
    return XtCreateManagedWidget(name, xmToggleButtonWidgetClass, parent, args.args(),
                                 cardinal(args));
}

}  // namespace

// ---- Missing directories ----

bool RwAskCreateDirectory(Widget parent, const RtStr& path)
{
    // True only when the directory was made. A refusal and a failure both give false, but a
    // failure has already been shown to the user, so callers need not report it again.
    RtStr question;
    question.format("Directory \"%s\" does not exist, create it?", chars(path));
    // Only a Yes creates it: a question that ended unanswered is no consent.
    if (RwAskYesNo(parent, question.c_str()) != 1)
        return false;
    if (RtMakeDirPath(path))
        return true;
    RtGlobalError("Unable to create \"%s\".", chars(path));
    RwShowGlobalStatus(parent);
    return false;
}

// Offers to create a missing path, then tests the file system again instead of using the answer.
// That one test covers a refusal, a failed creation and a path that is a plain file. A null path
// goes straight to the fallback, and a null fallback to the default directory; failed is set on
// every route.
RtStr RwResolveDirectory(Widget parent, const RtStr& path, const RtStr& fallback, bool* failed)
{
    if (!path.isNull() && !RtFileExists(path.c_str()))
        RwAskCreateDirectory(parent, path);
    if (!path.isNull() && RtFileExists(path.c_str()) && RtIsDirectory(path.c_str(), true)) {
        *failed = false;
        return path;
    }
    *failed = true;
    return fallback.isNull() ? RuFSDialogBase::defaultDirectory() : fallback;
}

// ---- Construction ----

RwFSDialog::RwFSDialog() : RuFSDialog()
{
    init();
}

RwFSDialog::RwFSDialog(const char* contextName) : RuFSDialog(RtStr(contextName))
{
    init();
}

// Runs from both constructors, before any widget exists. The null widget pointers matter: methods
// test them to tell whether createWidgets has run.
void RwFSDialog::init()
{
    showHiddenToggle = sortByNameToggle = sortByTimeToggle = sortArrow = nullptr;
    filterText = filterForm = selectionForm = dirPatternText = newDirButton = nullptr;
    extraArea = selectionText = popupMenu = hiddenToggle = nullptr;
    hasExtraArea = false;
    filePattern = "*";
    dirPattern = "*";
    verifyCallback = nullptr;
    // Makes prepareToShow record startDirectory on the first showing and leave it alone on later
    // ones.
    firstShow = true;
    multipleSelection = false;
    RwDialogBase::setTitle("Select File");
    setButtons(RwOkCancelButtons);
    setMargin(2);
    setResizable(true);
}

// Xt finds the handler to remove by function and data, so these must match the XtAddEventHandler
// call in createWidgets. Left in place, the handler would be called with a pointer to a destroyed
// object.
RwFSDialog::~RwFSDialog()
{
    // The list's form is forgotten once destroyed, and its widget with it.
    if (fileList.form != nullptr && fileList.listWidget() != nullptr)
        XtRemoveEventHandler(fileList.listWidget(), ButtonPressMask, False, fileListPressed,
                             this);
}

// ---- Widgets ----

void RwFSDialog::createWidgets(Widget area)
{
    // Directory history.
    RwArgList histFormArgs;
    histFormArgs.attachToForm("LRT");
    // Created unmanaged and managed once its children exist, so the form is laid out once and not
    // again for each child. The filter and selection forms are done the same way.
    Widget histForm = XtCreateWidget("dirHistForm", xmFormWidgetClass, area,
                                     histFormArgs.args(), cardinal(histFormArgs));
    RwArgList histLabelArgs;
    histLabelArgs.attachToForm("LT");
    Widget histLabel = createLabel(histForm, "dirHistLabel", "Dir History", histLabelArgs);
    // The combo box is given the colour of the form around it, which is known only once that form
    // has been created.
    Pixel formBackground = 0;
    XtVaGetValues(histForm, XmNbackground, &formBackground, nullptr);
    history.useBackground = true;
    history.background = formBackground;
    history.editable = false;
    history.cursorToEnd = true;
    history.notifyAlways = true;
    // historySelected is a static function and gets the dialog back through this pointer.
    history.callbackData = this;
    history.changedCallback = historySelected;
    RwArgList comboArgs;
    comboArgs.attachToForm("LR");
    comboArgs.attachTo("T", histLabel);
    history.create(histForm, "dirHistComboBox", comboArgs);
    history.manage();
    {
        // Fills the combo box with the directories kept under historyContext. The hasItem test
        // keeps a directory that is remembered twice from being listed twice.
        RtList<RtStr> remembered;
        RtDirHistLib::instance().getEntries(historyContext, remembered);
        for (RtDLListReadCursor c(remembered); c.isValid(); c.next()) {
            const RtStr& dir = *static_cast<const RtStr*>(c.data());
            if (!history.hasItem(dir))
                history.appendItem(dir, nullptr);
        }
        remembered.deleteAll();
    }
    XtManageChild(histForm);

    // Filter.
    RwArgList filterFormArgs;
    filterFormArgs.add(XmNwidth, 700);
    filterFormArgs.attachToForm("LR");
    filterFormArgs.attachTo("T", histForm);
    filterForm = XtCreateWidget("filterForm", xmFormWidgetClass, area, filterFormArgs.args(),
                                cardinal(filterFormArgs));
    RwArgList filterLabelArgs;
    filterLabelArgs.attachToForm("LT");
    Widget filterLabel = createLabel(filterForm, "filterLabel", "Filter", filterLabelArgs);
    // The button is made before the text field because the field's right edge is attached to it,
    // and an attachment needs an existing widget.
    RwArgList clearFilterArgs;
    clearFilterArgs.attachToForm("RB");
    clearFilterArgs.attachTo("T", filterLabel);
    Widget clearFilter = createButton(filterForm, "clearFilterBtn", "X", clearFilterArgs);
    addCallback(clearFilter, XmNactivateCallback, &RwFSDialog::clearFilterActivated, nullptr);
    RwArgList filterTextArgs;
    filterTextArgs.attachToForm("LB");
    filterTextArgs.attachTo("R", clearFilter);
    filterTextArgs.attachTo("T", filterLabel);
    filterText = createField(filterForm, "filterText", filterTextArgs);
    addCallback(filterText, XmNactivateCallback, &RwFSDialog::filterActivated, nullptr);
    XtManageChild(filterForm);

    // Selection.
    RwArgList selectionFormArgs;
    // Attached to the bottom and not to the filter form: the fixed rows hold the top and bottom
    // edges, and the split pane, attached between them, takes whatever height is left.
    selectionFormArgs.attachToForm("LRB");
    selectionForm = XtCreateWidget("selectionForm", xmFormWidgetClass, area,
                                   selectionFormArgs.args(), cardinal(selectionFormArgs));
    RwArgList selectionLabelArgs;
    selectionLabelArgs.attachToForm("LT");
    Widget selectionLabel =
        createLabel(selectionForm, "selectionLabel", "Selection", selectionLabelArgs);
    RwArgList clearSelectionArgs;
    clearSelectionArgs.attachToForm("RB");
    clearSelectionArgs.attachTo("T", selectionLabel);
    Widget clearSelection =
        createButton(selectionForm, "clearSelectionBtn", "X", clearSelectionArgs);
    addCallback(clearSelection, XmNactivateCallback, &RwFSDialog::clearSelectionActivated,
                nullptr);
    RwArgList selectionTextArgs;
    selectionTextArgs.attachToForm("LB");
    selectionTextArgs.attachTo("R", clearSelection);
    selectionTextArgs.attachTo("T", selectionLabel);
    selectionText = createField(selectionForm, "selectionText", selectionTextArgs);
    addCallback(selectionText, XmNactivateCallback, &RwFSDialog::selectionActivated, nullptr);
    XtManageChild(selectionForm);

    // Read once, here, so enableChildArea has to be called before the widgets are created. The
    // extra area sits directly above the selection form and becomes the lower edge for the split
    // pane.
    if (hasExtraArea) {
        RwArgList extraArgs;
        extraArgs.attachToForm("LR");
        extraArgs.attachTo("B", selectionForm);
        extraArea = XtCreateManagedWidget("childArea", xmFormWidgetClass, area, extraArgs.args(),
                                          cardinal(extraArgs));
    }

    RwArgList paneArgs;
    paneArgs.attachToForm("LR");
    paneArgs.attachTo("T", filterForm);
    paneArgs.attachTo("B", extraArea != nullptr ? extraArea : selectionForm);
    splitPane.build(area, "panedWindow", paneArgs);

    RwArgList fill;
    fill.attachToForm("LRTB");

    // Directories.
    dirList.title.setText("Dirs");
    // The list's settings and callbacks are filled in before its create call, which builds the
    // widgets from them.
    dirList.visibleItems = 25;
    dirList.setSelectionMode(RwListBrowse);
    // Selecting a directory only previews it in the filter field; the default action below is what
    // enters it.
    dirList.browseSelectCallback = dirListSelected;
    dirList.browseSelectData = this;
    dirList.buttons.defaultAction = dirListActivated;
    dirList.buttons.defaultData = this;
    dirList.create(splitPane.leftForm, "dirList", fill);
    {
        Widget titleForm = dirList.title.form;
        RwArgList newArgs;
        newArgs.add(XmNmarginHeight, 0);
        newArgs.attachToForm("RTB");
        // Made first although it stands at the right end, since the pattern field is stretched
        // between the title label and this button.
        newDirButton = createButton(titleForm, "newDirBtn", "New", newArgs);
        addCallback(newDirButton, XmNactivateCallback, &RwFSDialog::newDirActivated, nullptr);
        RwArgList patternArgs;
        patternArgs.add(XmNcolumns, 4);
        patternArgs.add(XmNmarginHeight, 0);
        patternArgs.attachTo("L", dirList.title.label, 5);
        patternArgs.attachTo("R", newDirButton, 5);
        patternArgs.attachToForm("TB");
        dirPatternText = createField(titleForm, "dirsText", patternArgs);
        // Shows the "*" that init gave dirPattern. The cast is there because Motif declares the
        // parameter as a plain char*.
        XmTextFieldSetString(dirPatternText, const_cast<char*>("*"));
        addCallback(dirPatternText, XmNactivateCallback, &RwFSDialog::dirPatternActivated,
                    nullptr);
    }

    // Files.
    fileList.title.setText("Files");
    fileList.visibleItems = 25;
    // The selection mode follows multipleSelection as it is at this moment, so that flag has to be
    // set before the widgets are created.
    fileList.setSelectionMode(multipleSelection ? RwListExtended : RwListBrowse);
    // The extended and the browse callback both lead to fileListChanged, so either selection mode
    // keeps the selection field up to date.
    fileList.extendedSelectCallback = fileListChanged;
    fileList.extendedSelectData = this;
    fileList.browseSelectCallback = fileListChanged;
    fileList.browseSelectData = this;
    fileList.buttons.defaultAction = fileListActivated;
    fileList.buttons.defaultData = this;
    fileList.create(splitPane.rightForm, "fileList", fill);
    // The press handler brings up the "Hidden" menu. The destructor removes it with the same mask,
    // function and data.
    XtAddEventHandler(fileList.listWidget(), ButtonPressMask, False, fileListPressed, this);
    {
        Widget titleForm = fileList.title.form;
        RwArgList arrowArgs;
        arrowArgs.add(XmNmarginHeight, 0);
        // Up stands for descending and down for ascending; showSortDirection keeps to the same
        // mapping.
        arrowArgs.add(XmNarrowDirection, descending ? XmARROW_UP : XmARROW_DOWN);
        arrowArgs.add(XmNshadowThickness, RwShadowThickness());
        arrowArgs.add(XmNhighlightThickness, RwHighlightThickness());
        arrowArgs.attachToForm("RTB");
        sortArrow = XtCreateManagedWidget("sortDirectionArrow", xmArrowButtonWidgetClass,
                                          titleForm, arrowArgs.args(), cardinal(arrowArgs));
        addCallback(sortArrow, XmNactivateCallback, &RwFSDialog::sortArrowActivated, nullptr);

        // This title bar is built from right to left: arrow, sort box, "Sort By:" label, "Show
        // Hidden". Each widget is attached to the one made before it, so the order of creation
        // can't be changed freely.
        RwArgList boxArgs;
        boxArgs.add(XmNorientation, XmHORIZONTAL);
        boxArgs.add(XmNpacking, XmPACK_COLUMN);
        boxArgs.add(XmNmarginHeight, 0);
        boxArgs.attachTo("R", sortArrow);
        boxArgs.attachToForm("TB");
        Widget box = XmCreateRadioBox(titleForm, const_cast<char*>("sortByRadioBox"),
                                      boxArgs.args(), cardinal(boxArgs));
        RwArgList none;
        sortByNameToggle =
            createPressToggle(box, "sortByNameToggle", "Name", sortKey == SortByName, none);
        sortByTimeToggle =
            createPressToggle(box, "sortByModTimeToggle", "Time", sortKey == SortByTime, none);
        // The sort key itself travels as the callback's client data, widened through intptr_t to
        // pointer size; sortToggleChanged turns it back into an int.
        addCallback(sortByNameToggle, XmNvalueChangedCallback, &RwFSDialog::sortToggleChanged,
                    reinterpret_cast<XtPointer>(static_cast<intptr_t>(SortByName)));
        addCallback(sortByTimeToggle, XmNvalueChangedCallback, &RwFSDialog::sortToggleChanged,
                    reinterpret_cast<XtPointer>(static_cast<intptr_t>(SortByTime)));
        // XmCreateRadioBox returns an unmanaged widget, so the box has to be managed explicitly.
        XtManageChild(box);

        RwArgList sortLabelArgs;
        sortLabelArgs.attachTo("R", box);
        sortLabelArgs.attachToForm("TB");
        Widget sortLabel = createLabel(titleForm, "sortByLabel", "Sort By:", sortLabelArgs);
        RwArgList hiddenArgs;
        hiddenArgs.attachTo("R", sortLabel, 10);
        hiddenArgs.attachToForm("TB");
        // Starts off, so the first listing leaves out hidden files and its rows carry no marks.
        showHiddenToggle =
            createPressToggle(titleForm, "showHiddenToggle", "Show Hidden", false, hiddenArgs);
        addCallback(showHiddenToggle, XmNvalueChangedCallback, &RwFSDialog::showHiddenChanged,
                    nullptr);
    }

    dirList.updateButtons();
    dirList.setVisible(true);
    fileList.updateButtons();
    fileList.setVisible(true);
    splitPane.show();

    // takeDirectory does not remember a directory set before the dialog was created, so this makes
    // up for it.
    if (!currentDirectory.isNull())
        rememberDirectory(currentDirectory);
}

// ---- RuFSDialogBase ----

const RtStr& RwFSDialog::selectedPath() const
{
    // Although const, this brings selectionPath up to date with what the user typed. Before the
    // widgets exist, the stored path is returned as it is.
    if (selectionText != nullptr) {
        // An empty field selects nothing; as "" it would send the next
        // showing to the default directory.
        const RtStr text = fieldText(selectionText);
        selectionPath = text.length() > 0 ? text : RtStr();
    }
    return selectionPath;
}

RtArray<RtStr> RwFSDialog::selectedNames() const
{
    // With fewer than two files selected the field decides, so a typed name counts even if the
    // list doesn't have it; an empty field then gives one empty string. With two or more, the
    // field holds only the marker, and each row is stripped of its mark and joined to
    // currentDirectory. The array is empty only while there are no widgets.
    RtDArray<RtStr> names;
    if (selectionText == nullptr)
        return names;
    if (fileList.selectedCount() < 2) {
        names.append(fieldText(selectionText));
        return names;
    }
    const RtDArray<RtStr> texts = fileList.selectedTexts();
    for (int i = 0; i < texts.count; ++i)
        names.append(RtJoinPath(currentDirectory, stripHiddenMark(texts[i])));
    return names;
}

bool RwFSDialog::isShown() const
{
    return RwDialogBase::isShown();
}

bool RwFSDialog::isCreated() const
{
    // Created is not the same as shown: after finish has hidden the dialog, its widgets are still
    // there to be read and filled.
    return dialogWidget != nullptr;
}

bool RwFSDialog::hasDirectoryItem(const RtStr& name, int* position) const
{
    if (!isCreated())
        return false;
    // List positions start at 1, so 0 or less means there is no such item. Before creation the
    // method returns false without writing to position.
    const int p = RwListBoxItemPos(dirList.listBox(), chars(name));
    if (position != nullptr)
        *position = p;
    return p > 0;
}

bool RwFSDialog::hasFileItem(const RtStr& name, int* position) const
{
    if (!isCreated())
        return false;
    // The rows are compared one by one, without their marks, because a row may read "H core" while
    // the caller asks for "core".
    const RtDArray<RtStr> texts = fileList.itemTexts();
    for (int i = 0; i < texts.count; ++i) {
        if (stripHiddenMark(texts[i]) == name) {
            // Turns the array index into a list position: the row at index 0 is position 1.
            if (position != nullptr)
                *position = i + 1;
            return true;
        }
    }
    if (position != nullptr)
        *position = 0;
    return false;
}

void RwFSDialog::selectDirectoryItem(const RtStr& name, int position)
{
    if (!isCreated())
        return;
    // A positive position is used as given and the name is ignored; otherwise the name is looked
    // up, and an unknown name leaves the selection as it was. selectFileItem works the same way.
    if (position <= 0 && !hasDirectoryItem(name, &position))
        return;
    RwListBoxSelectPos(dirList.listBox(), position, true);
    dirList.updateButtons();
    dirList.scrollToSelection();
}

void RwFSDialog::selectFileItem(const RtStr& name, int position)
{
    if (!isCreated())
        return;
    if (position <= 0 && !hasFileItem(name, &position))
        return;
    RwListBoxSelectPos(fileList.listBox(), position, true);
    fileList.updateButtons();
    fileList.scrollToSelection();
}

void RwFSDialog::goToPath(const RtStr& path, bool onlyWhenShown)
{
    // The path is stored even when the dialog isn't shown, so that prepareToShow can go there
    // later.
    selectionPath = path;
    if (!onlyWhenShown || isShown()) {
        const bool isDir = !isEmpty(path) && RtIsDirectory(path.c_str(), true);
        const RtStr d = directoryOf(this, path, isDir);
        bool refreshed = false;
        // A missing directory is not listed here and currentDirectory stays as it is for now;
        // refreshed records this for the test below.
        if (RtFileExists(d.c_str())) {
            currentDirectory = d;
            refresh();
            refreshed = true;
        }
        // Handles a file that the current pattern keeps out of the list. For "/tmp/a.c" with the
        // pattern "*.h" the row is missing, so the pattern is widened to "*" and the directory
        // listed again. If it was just listed with "*", a second pass could find nothing new and
        // is skipped.
        if (isEmpty(path) || (!isDir && !endsWithSlash(path))) {
            if (!hasFileItem(RtBaseName(path), nullptr) &&
                (!refreshed || filePattern != RtStr("*"))) {
                currentDirectory = d;
                filePattern = "*";
                refresh();
            }
        }
        // A copy is passed, so the argument stays intact even if selectionPath changes during the
        // call.
        if (!selectionPath.isNull())
            selectPathItem(RtStr(selectionPath));
        rememberDirectory(d);
        if (history.isCreated() && history.hasItem(d))
            history.selectItem(d, false);
    }
    // Must come last: refresh rewrites the selection field from its old text and the directory,
    // and this puts the requested path back.
    showSelectionPath();
}

void RwFSDialog::showSelectionPath()
{
    // A null selectionPath clears the field.
    if (selectionText != nullptr)
        RwSetText(selectionText, chars(selectionPath));
}

void RwFSDialog::clearDirHistory()
{
    if (history.isCreated())
        history.removeAllItems();
}

void RwFSDialog::addDirHistoryEntry(const RtStr& dir, bool select)
{
    if (!history.isCreated())
        return;
    history.appendItem(dir, nullptr);
    if (select)
        history.selectItem(dir, false);
}

void RwFSDialog::selectDirHistoryEntry(const RtStr& dir)
{
    if (history.isCreated())
        history.selectItem(dir, false);
}

void RwFSDialog::showSortDirection(bool isDescending)
{
    // Before the arrow exists nothing is lost, since createWidgets sets its direction from
    // descending.
    if (sortArrow != nullptr)
        XtVaSetValues(sortArrow, XmNarrowDirection, isDescending ? XmARROW_UP : XmARROW_DOWN,
                      nullptr);
}

bool RwFSDialog::isFilterEditable() const
{
    // XtIsSensitive also takes the parents into account, so a field inside a disabled form counts
    // as not editable. isSelectionEditable applies the same three tests.
    return filterText != nullptr && XtIsSensitive(filterText) && RwIsEditable(filterText);
}

void RwFSDialog::setFilter(const RtStr& text)
{
    if (filterText != nullptr)
        RwSetText(filterText, chars(text));
}

bool RwFSDialog::isSelectionEditable() const
{
    return selectionText != nullptr && XtIsSensitive(selectionText) &&
           RwIsEditable(selectionText);
}

void RwFSDialog::setSelectionText(const RtStr& text)
{
    if (selectionText != nullptr)
        RwSetText(selectionText, chars(text));
}

// ---- RuFSDialog ----

bool RwFSDialog::isNull() const
{
    return dialogWidget == nullptr;
}

void RwFSDialog::enableChildArea()
{
    hasExtraArea = true;
}

bool RwFSDialog::takeDirectory(const RtStr& dir, bool remember)
{
    // A directory that can't be used does not leave the old one in place: currentDirectory becomes
    // the default and the result is false. Nothing is listed here; callers that want new lists
    // call refresh themselves.
    const RtStr withSlash = withTrailingSlash(dir);
    if (!isUsableDirectory(withSlash)) {
        currentDirectory = defaultDirectory();
        return false;
    }
    currentDirectory = withSlash;
    if (remember && isCreated())
        rememberDirectory(currentDirectory);
    return true;
}

void RwFSDialog::setDirectory(const RtStr& dir, bool force)
{
    // Forced, the directory is taken without any test, so it may not exist yet. That question is
    // left to refresh or prepareToShow, which can offer to create it.
    if (force) {
        currentDirectory = withTrailingSlash(dir);
        return;
    }
    takeDirectory(dir, true);
}

void RwFSDialog::setPattern(const RtStr& pattern)
{
    filePattern = pattern;
    if (!isCreated())
        return;
    if (currentDirectory.isNull())
        currentDirectory = defaultDirectory();
    setFilter(currentDirectory + chars(filePattern));
}

void RwFSDialog::setTitle(const RtStr& title)
{
    RwDialogBase::setTitle(chars(title));
}

void RwFSDialog::goToPath(const RtStr& path)
{
    // While the dialog is hidden this stores the path and updates the field, without touching the
    // lists.
    goToPath(path, true);
}

RuWidget RwFSDialog::widget()
{
    return RuWidget(dialogWidget);
}

void RwFSDialog::goToDirectory(const RtStr& path)
{
    // The old value is kept for comparison because takeDirectory may answer an unusable path with
    // the default directory. What counts is whether currentDirectory changed: if not, the lists
    // are left alone.
    const RtStr before = currentDirectory;
    takeDirectory(path, false);
    if (currentDirectory == before)
        return;
    refresh();
    // The new listing has dropped the old rows, so the item for the stored path has to be selected
    // again.
    if (!selectionPath.isNull())
        selectPathItem(RtStr(selectionPath));
}

RtStr RwFSDialog::selectedDirectoryPath() const
{
    const RtStr item = RtStr(RwListBoxFirstSelectedText(dirList.listBox()));
    if (item == RtStr("..")) {
        // The slash at the end goes first, or the last component could not be split off:
        // "/usr/lib/" becomes "/usr/lib", whose parent is "/usr". A null parent is taken as the
        // root.
        const RtStr up = RtDirName(currentDirectory.dropRight(1));
        return withTrailingSlash(up.isNull() ? RtStr("/") : up);
    }
    return withTrailingSlash(currentDirectory + chars(item));
}

bool RwFSDialog::showsHidden() const
{
    // False until the toggle exists, which fits rows without marks.
    return showHiddenToggle != nullptr && XmToggleButtonGetState(showHiddenToggle);
}

RtStr RwFSDialog::stripHiddenMark(const RtStr& text) const
{
    // refresh puts two characters, "H " or two blanks, before each name while hidden files are
    // shown, so "H core" gives "core". This relies on the rows having been listed with the toggle
    // in its present state, which is why changing the toggle refreshes at once.
    if (showsHidden() && !text.isNull() && text.length() >= 2)
        return text.mid(2);
    return text;
}

void RwFSDialog::refresh()
{
    if (!isCreated())
        return;
    // Which directory to show.
    if (!currentDirectory.isNull() && currentDirectory.length() == 0) {
        // An empty directory is treated as a mistake and rings; a null one quietly means the
        // default. Both end up at the default directory below.
        bell(filterText);
        currentDirectory = RtStr();
    } else if (!currentDirectory.isNull() && RtFileExists(currentDirectory.c_str())) {
        // The path exists but is a plain file, so it can't be listed.
        if (!RtIsDirectory(currentDirectory.c_str(), true)) {
            bell(filterText);
            currentDirectory = RtStr();
        } else if (currentDirectory[0] != '/') {
            // A relative directory such as "." is made absolute, so that the paths built from it
            // and shown to the user don't depend on the working directory.
            currentDirectory = RtAbsolutePath(currentDirectory);
        }
    } else if (!currentDirectory.isNull()) {
        // The question is asked only while the dialog is on screen. Otherwise, and on a refusal,
        // the missing directory is dropped for the default.
        if (!isShown() || !RwAskCreateDirectory(filterText, currentDirectory))
            currentDirectory = RtStr();
    }
    if (currentDirectory.isNull())
        currentDirectory = defaultDirectory();
    // The code below appends names directly, so "/tmp" must become "/tmp/" for "a.c" to give
    // "/tmp/a.c".
    currentDirectory = withTrailingSlash(currentDirectory);

    if (dirPattern.isNull())
        dirPattern = "*";
    // The pattern is matched against bare names, which contain no slash, so a pattern with one
    // could match nothing and is replaced.
    if (filePattern.isNull() || filePattern.findChar('/'))
        filePattern = "*";
    setFilter(currentDirectory + chars(filePattern));

    // A file name in the field survives a change of directory: with "/a/x.txt" typed and "/b/" now
    // current, the field becomes "/b/x.txt". A directory, an empty field or the marker for several
    // files gives way to the current directory. This has to run before the file list is emptied,
    // since it asks how many rows are selected.
    const RtStr typed = fieldText(selectionText);
    if (fileList.selectedCount() < 2 && typed.length() > 0 && !endsWithSlash(typed) &&
        !RtIsDirectory(typed.c_str(), true))
        setSelectionText(currentDirectory + chars(RtBaseName(typed)));
    else
        setSelectionText(currentDirectory);
    // fileListChanged may have locked the field for a multiple selection, which the new listing
    // ends.
    RwSetTextFieldEditable(selectionText, true);

    // A bad configuration file must leave nothing behind.
    {
        // The copy keeps records that were waiting before the load; putting it back discards
        // whatever the load added.
        RtStatus saved(RtGlobalStatus);
        RtGlobalStatus.clear();
        dirConfig.load(currentDirectory);
        RtGlobalStatus = saved;
    }

    RtStrMatcher dirMatcher;
    dirMatcher.setPattern(chars(dirPattern), true, false);
    RtStrMatcher fileMatcher;
    fileMatcher.setPattern(chars(filePattern), true, false);
    const bool markHidden = showsHidden();
    const RtStr configName = RtDirConfig::fileName();
    RtDArray<RtStr> dirs;
    RtDArray<RtStr> files;
    const RtDArray<RtStr> names = listDirectory();
    for (int i = 0; i < names.count; ++i) {
        const RtStr& name = names[i];
        const RtStr path = currentDirectory + chars(name);
        // An entry may be gone by now, between reading the directory and looking at it.
        if (!RtFileExists(path.c_str()))
            continue;
        if (RtIsDirectory(path.c_str(), true)) {
            // A directory that doesn't match its pattern is dropped, not passed on to the file
            // pattern.
            if (dirMatcher.matches(name.c_str()))
                dirs.append(name);
            continue;
        }
        // The file that stores the hidden marks is itself left out of the list, even when hidden
        // files are shown.
        if (!fileMatcher.matches(name.c_str()) || name == configName)
            continue;
        // With "Show Hidden" on, all matching files are listed and the mark tells them apart; both
        // prefixes are two characters wide so that stripHiddenMark can cut a fixed length. With it
        // off, hidden files are left out and names stand alone.
        const bool hidden = dirConfig.isHidden(name);
        if (markHidden)
            files.append(RtStr(hidden ? "H " : "  ") + name);
        else if (!hidden)
            files.append(name);
    }

    dirList.removeAllItems();
    dirList.updateButtons();
    // The root has no parent, so it gets no ".." row.
    if (currentDirectory != RtStr("/"))
        dirList.appendItem("..", nullptr);
    // addItems takes an array of item data beside the texts, and these rows have none. The array
    // is reused for the files, resized to their count and set to null throughout.
    RtDArray<void*> none;
    for (int i = 0; i < dirs.count; ++i)
        none.append(nullptr);
    dirList.addItems(dirs, none);
    fileList.removeAllItems();
    fileList.updateButtons();
    none.resize(files.count);
    for (int i = 0; i < files.count; ++i)
        none[i] = nullptr;
    fileList.addItems(files, none);
}

void RwFSDialog::setSortToggles()
{
    if (sortByNameToggle == nullptr)
        return;
    // The last False keeps Motif from calling the value-changed callbacks, so showing the sort key
    // doesn't set it again.
    XmToggleButtonSetState(sortByNameToggle, sortKey == SortByName ? True : False, False);
    XmToggleButtonSetState(sortByTimeToggle, sortKey == SortByTime ? True : False, False);
}

void RwFSDialog::prepareToShow()
{
    if (firstShow) {
        startDirectory = currentDirectory;
        firstShow = false;
    }
    setSortToggles();
    refreshDirHistory();
    RwDialogBase::show();
    // Without a dialog widget there are no fields or lists to fill, and the steps below would use
    // null widgets.
    if (dialogWidget == nullptr)
        return;
    if (currentDirectory.isNull() || RtFileExists(currentDirectory.c_str()) ||
        RwAskCreateDirectory(filterText, currentDirectory)) {
        // A stored selection decides where the dialog opens; only without one does it open at the
        // current directory.
        if (selectionPath.isNull()) {
            if (currentDirectory.isNull())
                currentDirectory = defaultDirectory();
            selectionPath = currentDirectory;
        }
        // The field is filled before goToPath because refresh, called from there, reads it to find
        // the file name to keep.
        showSelectionPath();
        // The false makes it go there regardless of whether the dialog already counts as shown.
        goToPath(RtStr(selectionPath), false);
    } else {
        // The user declined to create the missing directory, so the dialog opens at the default
        // one.
        currentDirectory = defaultDirectory();
        refresh();
    }
    XmProcessTraversal(selectionText, XmTRAVERSE_CURRENT);
}

void RwFSDialog::finish()
{
    // A cancelled dialog leaves no trace in the directory history.
    if (accepted)
        rememberSelectedDirectory();
    // The combo box's list is closed first, so that it can't stay open over a dialog that is gone.
    history.closePopup();
    RwDialogBase::hide();
}

bool RwFSDialog::verifySelection()
{
    // Reads the field again, since the user may have typed a path without selecting a row.
    if (selectionText != nullptr)
        selectionPath = fieldText(selectionText);
    // For "/tmp/new/a.txt" with "/tmp/new" missing, the user is asked to create it, and a refusal
    // or failure makes the selection invalid. The file itself need not exist. The caller's
    // verifyCallback has the last word; without one the selection is accepted.
    const RtStr dir = RtDirName(selectionPath);
    if (!dir.isNull() && !RtFileExists(dir.c_str()) &&
        !RwAskCreateDirectory(selectionForm, dir))
        return false;
    return verifyCallback == nullptr || verifyCallback(this, callbackData);
}

// ---- State ----

void RwFSDialog::saveState(RwFSDialogState& state) const
{
    // The saved directory is the default when none is set. The selection is null when the field is
    // empty, and restoreState then skips goToPath.
    state.directory = currentDirectory.isNull() ? defaultDirectory() : currentDirectory;
    state.pattern = filePattern;
    state.selection = selectedPath();
    state.contextName = historyContext;
}

void RwFSDialog::restoreState(const RwFSDialogState& state)
{
    // Directory and pattern come first, since goToPath may list files with them and may widen the
    // pattern. The history is reread last because it depends on the context name just set.
    setDirectory(state.directory, false);
    setPattern(state.pattern);
    if (!state.selection.isNull())
        goToPath(state.selection);
    historyContext = state.contextName;
    refreshDirHistory();
}

RwDialogResult RwFSDialog::runWithState(RwFSDialogState& state)
{
    // Lends the dialog to the caller's state for one run and then gives it its own state back. The
    // caller's state is updated whatever the result, so a cancelled run also returns the last
    // directory and pattern. It has to be saved before previous is restored, which overwrites the
    // same members.
    RwFSDialogState previous;
    previous.directory = ".";
    previous.pattern = "*";
    previous.contextName = "default";
    saveState(previous);
    restoreState(state);
    const RwDialogResult result = runModalAndHide();
    saveState(state);
    restoreState(previous);
    return result;
}

// ---- Fields and lists ----

void RwFSDialog::applyFilterText()
{
    const RtStr t = fieldText(filterText);
    bool failed = false;
    // An empty field asks for the defaults: refresh replaces the null directory with the default
    // one and the null pattern with "*".
    if (t.length() == 0) {
        currentDirectory = RtStr();
        filePattern = RtStr();
        bell(filterText);
    } else if (endsWithSlash(t)) {
        // Only a directory was entered, as in "/usr/include/". A pattern with a wildcard, say
        // "*.h", stays in force, while a plain file name gives way to "*".
        currentDirectory = RwResolveDirectory(filterForm, t, currentDirectory, &failed);
        if (!hasWildcard(filePattern))
            filePattern = "*";
    } else {
        const RtStr part = RtDirName(t);
        currentDirectory = RwResolveDirectory(
            filterForm, part.isNull() ? part : withTrailingSlash(part), currentDirectory, &failed);
        filePattern = RtBaseName(t);
    }
    if (failed)
        bell(filterText);
    // Writes the directory and pattern actually in use back into the filter field, so a rejected
    // entry doesn't stay there.
    refresh();
}

void RwFSDialog::applyDirPattern()
{
    const RtStr t = fieldText(dirPatternText);
    if (t.length() > 0) {
        dirPattern = t;
    } else {
        // An empty field means all directories, and the "*" is written back so that the user sees
        // it.
        dirPattern = "*";
        RwSetText(dirPatternText, "*");
    }
    refresh();
}

void RwFSDialog::openNewDirectoryPrompt()
{
    // The prompt is built on first use and then reused, so its settings are made only once, before
    // create.
    if (newDirDialog.isNull()) {
        newDirDialog.RwDialogBase::setTitle("New Directory");
        newDirDialog.labelText = "Name:";
        newDirDialog.columns = RtNullable<int16_t>(30);
        newDirDialog.valueCallback = newDirectoryValue;
        newDirDialog.valueCallbackData = this;
        newDirDialog.create(XtParent(newDirButton), "newDirDialog");
    }
    // Clears the name left over from an earlier use.
    newDirDialog.setValue("");
    newDirDialog.show();
}

void RwFSDialog::createNewDirectory()
{
    // Each error returns with the prompt still open, so the user can correct the name; only
    // success hides it.
    const RtStr name = trimmed(newDirDialog.value());
    Widget parent = newDirDialog.RwDialogBase::widget();
    if (name.length() == 0) {
        RwShowError(parent, "Enter a directory name.");
        return;
    }
    const RtStr path = currentDirectory + chars(name);
    if (RtFileExists(path.c_str())) {
        RwShowError(parent, RtIsDirectory(path.c_str(), true)
                                ? "Directory already exists."
                                : "A file with that name already exists.");
        return;
    }
    RtStr reason;
    if (RtMakeDirPath(path, &reason)) {
        newDirDialog.hide();
        refresh();
        return;
    }
    // The failure must reach the user, with its reason.
    if (!reason.isNull())
        RtAddGlobalError(reason);
    // Added after the reason, this becomes the newest record and heads the message, with the
    // reason behind it as a detail.
    RtGlobalError("Unable to create \"%s\".", path.c_str());
    RwShowGlobalStatus(parent);
}

void RwFSDialog::hiddenToggled()
{
    // Works on the first selected row, which is the one popUpHidden selected before it posted the
    // menu.
    RwListBox* box = fileList.listBox();
    const int position = RwListBoxFirstSelectedPos(box);
    if (position <= 0 || hiddenToggle == nullptr)
        return;
    const RtStr name = stripHiddenMark(RtStr(RwListBoxItemText(box, position)));
    const bool hide = XmToggleButtonGetState(hiddenToggle);
    dirConfig.setHidden(name, hide);
    // Saved at once in the directory itself, so the mark survives the next refresh, which loads it
    // from there.
    dirConfig.save(currentDirectory);
    if (showsHidden()) {
        // Changes just this row, so the list isn't reread: hiding turns "  core" into "H core",
        // and the reverse.
        RwListBoxSetItemTextPos(box, position, chars(RtStr(hide ? "H " : "  ") + name), true);
    } else if (hide) {
        // Without marks, a file that becomes hidden leaves the list. Nothing is selected then, so
        // the field falls back to the directory.
        RwListBoxDeletePos(box, position);
        fileList.updateButtons();
        setSelectionText(currentDirectory);
    }
}

void RwFSDialog::popUpHidden(XEvent* event)
{
    // Answers only to the third button, pressed without Shift, Control, Mod1 or another button.
    // Other bits, such as Caps Lock, are let through on purpose, or the menu would not open while
    // the lock is on.
    const unsigned state = event->xbutton.state;
    if (event->xbutton.button != Button3 ||
        (state & (ShiftMask | ControlMask | Mod1Mask | Button1Mask | Button2Mask)) != 0)
        return;
    Widget list = fileList.listWidget();
    // Positions start at 1, and a press below the last row gives none, so the range is checked
    // before the row is used.
    const int position = XmListYToPos(list, static_cast<Position>(event->xbutton.y));
    if (position < 1 || position > fileList.count())
        return;
    // The row under the pointer becomes the selected one, because hiddenToggled later finds its
    // file through the selection.
    RwListBoxSelectPos(fileList.listBox(), position, true);
    fileList.updateButtons();
    if (popupMenu == nullptr) {
        // Posted here only: Motif's own posting would take the next press.
        RwArgList menuArgs;
        menuArgs.add(XmNpopupEnabled, XmPOPUP_DISABLED);
        // Made at the first press as a child of the list and reused afterwards; only the toggle's
        // state and sensitivity change from file to file.
        popupMenu = XmCreatePopupMenu(list, const_cast<char*>("popupMenu"), menuArgs.args(),
                                      cardinal(menuArgs));
        RwXmStr label("Hidden");
        hiddenToggle = XtVaCreateManagedWidget(
            "fileHiddenToggle", xmToggleButtonWidgetClass, popupMenu, XmNlabelString,
            label.xmString(), XmNvisibleWhenOff, True, XmNindicatorSize, 15, XmNset, False,
            nullptr);
        addCallback(hiddenToggle, XmNvalueChangedCallback, &RwFSDialog::hiddenChanged, nullptr);
    }
    const RtStr name = stripHiddenMark(RtStr(RwListBoxItemText(fileList.listBox(), position)));
    // Shows the file's present mark without notifying; otherwise opening the menu could itself run
    // hiddenToggled.
    XmToggleButtonSetState(hiddenToggle, dirConfig.isHidden(name) ? True : False, False);
    // Only where the marks can be saved.
    const RtStr configPath = RtDirConfig::filePath(currentDirectory);
    // An existing configuration file must itself be writable. If there is none yet, the directory
    // must be, since the file has to be created in it.
    const bool writable =
        RtFileExists(configPath.c_str())
            ? RtFileIsWritable(configPath.c_str())
            : RtFileExists(currentDirectory.c_str()) &&
                  RtIsDirectory(currentDirectory.c_str(), true) &&
                  RtFileIsWritable(currentDirectory.c_str());
    XtSetSensitive(hiddenToggle, writable ? True : False);
    // The position is set before the menu is managed, because managing a popup menu is what puts
    // it on the screen.
    XmMenuPosition(popupMenu, &event->xbutton);
    XtManageChild(popupMenu);
}

// ---- Callbacks ----

void RwFSDialog::historySelected(RwComboBox2* combo, void* self)
{
    // The callback can also come while nothing is selected, and there is then no directory to go
    // to.
    if (combo->hasSelection())
        static_cast<RwFSDialog*>(self)->goToDirectory(combo->selectedText());
}

void RwFSDialog::dirListSelected(RwList*, void* self)
{
    RwFSDialog* dialog = static_cast<RwFSDialog*>(self);
    dialog->setFilter(dialog->selectedDirectoryPath() + chars(dialog->filePattern));
    dialog->directorySelected();
}

void RwFSDialog::dirListActivated(RwList*, void* self, RuListBtnsClient<RwList>*,
                                  RwListBtns<RwList>*)
{
    RwFSDialog* dialog = static_cast<RwFSDialog*>(self);
    if (dialog->dirList.hasSelection())
        dialog->goToDirectory(dialog->selectedDirectoryPath());
}

void RwFSDialog::fileListChanged(RwList*, void* self)
{
    RwFSDialog* dialog = static_cast<RwFSDialog*>(self);
    const int n = dialog->fileList.selectedCount();
    // With no file selected, the selection is the directory itself and the user may type a name
    // after it.
    if (n == 0) {
        dialog->selectionPath = dialog->currentDirectory;
        dialog->setSelectionText(dialog->currentDirectory);
        RwSetTextFieldEditable(dialog->selectionText, true);
    } else if (n == 1) {
        const RtStr item(RwListBoxFirstSelectedText(dialog->fileList.listBox()));
        // The row's mark is cut off before the name is joined to the directory, or "H core" would
        // end up in the path.
        dialog->selectionPath = dialog->currentDirectory + chars(dialog->stripHiddenMark(item));
        dialog->setSelectionText(dialog->selectionPath);
        RwSetTextFieldEditable(dialog->selectionText, true);
    } else {
        // Several files have no single path, so the stored one is null. The field is locked
        // because editing the marker would have no meaning.
        dialog->selectionPath = RtStr();
        dialog->setSelectionText(kMultiple);
        RwSetTextFieldEditable(dialog->selectionText, false);
    }
    dialog->fileSelectionChanged();
}

void RwFSDialog::fileListActivated(RwList*, void* self, RuListBtnsClient<RwList>*,
                                   RwListBtns<RwList>*)
{
    // Activating a file does the same as pressing OK.
    static_cast<RwFSDialog*>(self)->okPressed();
}

void RwFSDialog::newDirectoryValue(RuStrDialog*, void* self)
{
    static_cast<RwFSDialog*>(self)->createNewDirectory();
}

void RwFSDialog::fileListPressed(Widget, XtPointer self, XEvent* event, Boolean*)
{
    if (event->type == ButtonPress)
        static_cast<RwFSDialog*>(self)->popUpHidden(event);
}

void RwFSDialog::filterActivated(XtPointer, XtPointer)
{
    applyFilterText();
}

void RwFSDialog::clearFilterActivated(XtPointer, XtPointer)
{
    clearFilter();
}

void RwFSDialog::selectionActivated(XtPointer, XtPointer)
{
    // Return in the selection field accepts the dialog, as OK does.
    okPressed();
}

void RwFSDialog::clearSelectionActivated(XtPointer, XtPointer)
{
    clearSelection();
}

void RwFSDialog::dirPatternActivated(XtPointer, XtPointer)
{
    applyDirPattern();
}

void RwFSDialog::newDirActivated(XtPointer, XtPointer)
{
    openNewDirectoryPrompt();
}

void RwFSDialog::sortArrowActivated(XtPointer, XtPointer)
{
    toggleSortDirection();
}

void RwFSDialog::sortToggleChanged(XtPointer key, XtPointer callData)
{
    XmToggleButtonCallbackStruct* cb = static_cast<XmToggleButtonCallbackStruct*>(callData);
    // In a radio box one click changes two toggles, the one going off and the one coming on; only
    // the latter sets the key. A missing event means that no user action is behind the change, and
    // it is ignored.
    if (cb != nullptr && cb->set && cb->event != nullptr)
        setSortBy(static_cast<int>(reinterpret_cast<intptr_t>(key)));
}

void RwFSDialog::showHiddenChanged(XtPointer, XtPointer)
{
    // The rows must be rebuilt at once, since stripHiddenMark goes by the toggle and would
    // otherwise cut two letters off unmarked names.
    refresh();
}

void RwFSDialog::hiddenChanged(XtPointer, XtPointer)
{

    hiddenToggled();
}
