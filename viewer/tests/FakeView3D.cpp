/*
 * Plays the viewer's front end without real widgets: lists, fields, tabs and dialogs keep their
 * state in plain members, and calls that a test may want to check add lines to the front end's
 * log. FakeView3DImpl owns the scene and the FakeWidgets, through which the core reaches the fakes
 * by reference. File dialogs take their answers from the queues scriptedPaths and
 * overwriteAnswers, which must be filled before the command that opens the dialog. The chosen path
 * goes to the callback, and what showStatus then finds in the global status decides whether the
 * dialog closes or takes the next path.
 */
#include "viewer/tests/FakeView3D.h"

#include <sys/stat.h>

#include <algorithm>

#include "animgraphics/RagFloor.h"
#include "animgraphics/tests/RagTestSceneManip.h"
#include "viewer/CameraGlyphs.h"
#include "viewer/MainDrawable.h"
#include "viewer/SceneManipController.h"

namespace {

// The client data pointers carry small integers such as camera ids, so a pointer made from id 3 is
// logged as "3".
std::string Id(void* data)
{
    return std::to_string(reinterpret_cast<intptr_t>(data));
}

// Joins the ids with single blanks, as in "1 3 5". An empty array gives an empty string, so a log
// line such as "removeItems " then keeps its trailing blank.
std::string Ids(const RtArray<void*>& data)
{
    std::string out;
    for (int i = 0; i < data.count; ++i)
        out += (i ? " " : "") + Id(data[i]);
    return out;
}

const char* Bool(bool b)
{
    return b ? "true" : "false";
}

const char* const TabNames[2] = {"Cameras", "Knowns"};

}  // namespace

// Keeps a null string apart from an empty one in the log: null prints as (null), empty as nothing.
std::string FakeText(const RtStr& text)
{
    return text.isNull() ? "(null)" : text.c_str();
}

// ---- FakeCallLog ----

std::vector<std::string> FakeCallLog::matching(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0)
            out.push_back(line);
    return out;
}

// The swap leaves the log empty, so the next call returns only the lines added in between.
std::vector<std::string> FakeCallLog::take()
{
    std::vector<std::string> out;
    out.swap(lines);
    return out;
}

// ---- FakeList ----

int FakeList::find(void* data) const
{
    // The first match wins; a second item with the same data is not reached until the first is
    // gone.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].data == data)
            return int(i);
    return -1;
}

// The flag is the caller's wish to have the core told; without a callback set, nothing happens
// even when it is true.
void FakeList::notify(bool really)
{
    if (really && notified)
        notified(notifiedData);
}

int FakeList::selectedCount() const
{
    return int(std::count_if(items.begin(), items.end(), [](const Item& i) { return i.selected; }));
}

void FakeList::removeAllItems()
{
    log("removeAllItems");
    items.clear();
}

void FakeList::removeSelectedItem()
{
    // Removes just the first selected item and returns at once, since the erase shifts the items
    // behind it. Other selected items stay, and no notification is sent.
    log("removeSelectedItem");
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].selected) {
            items.erase(items.begin() + i);
            return;
        }
}

void FakeList::removeItems(const RtArray<void*>& data)
{
    log("removeItems " + Ids(data));
    // The position is looked up afresh for each value because every erase shifts the later items.
    // Values that are not in the list are skipped.
    for (int k = 0; k < data.count; ++k) {
        int i = find(data[k]);
        if (i >= 0)
            items.erase(items.begin() + i);
    }
}

void* FakeList::selectedData() const
{
    for (const Item& i : items)
        if (i.selected)
            return i.data;
    return nullptr;
}

RtDArray<void*> FakeList::selectedDataArray() const
{
    RtDArray<void*> out;
    for (const Item& i : items)
        if (i.selected)
            out.append(i.data);
    return out;
}

RtStr FakeList::itemText(void* data) const
{
    int i = find(data);
    return i < 0 ? RtStr() : items[i].text;
}

void FakeList::scrollToSelection()
{
    log("scrollToSelection");
}

// With the flag set this notifies even when nothing was selected, unlike selectDataArray, which
// stays silent without a change.
void FakeList::deselectAll(bool notifyCore)
{
    log(std::string("deselectAll ") + Bool(notifyCore));
    for (Item& i : items)
        i.selected = false;
    notify(notifyCore);
}

bool FakeList::containsData(void* data) const
{
    return find(data) >= 0;
}

// Adds to the selection and leaves the other items as they are. Unknown data is logged but neither
// selects nor notifies, while an item that was already selected still notifies.
void FakeList::selectData(void* data, bool notifyCore)
{
    log("selectData " + Id(data) + " " + Bool(notifyCore));
    int i = find(data);
    if (i < 0)
        return;
    items[i].selected = true;
    notify(notifyCore);
}

// Replaces the whole selection and notifies at most once. With items 1, 2, 3 of which 1 and 2 are
// selected, the data {2, 3} turns item 1 off and item 3 on and returns true; the same call again
// returns false and does not notify. Data without an item has no effect.
bool FakeList::selectDataArray(const RtArray<void*>& data, bool notifyCore)
{
    log("selectDataArray " + Ids(data) + " " + Bool(notifyCore));
    bool changed = false;
    for (Item& item : items) {
        bool want = false;
        for (int k = 0; k < data.count && !want; ++k)
            want = data[k] == item.data;
        // The comparison needs the old flag, so it must come before the assignment below.
        changed = changed || want != item.selected;
        item.selected = want;
    }
    if (changed)
        notify(notifyCore);
    return changed;
}

void FakeList::setItemText(void* data, const RtStr& text, bool keepSelection)
{
    log("setItemText " + Id(data) + " " + FakeText(text) + " " + Bool(keepSelection));
    int i = find(data);
    if (i < 0)
        return;
    // Giving up the selection here is silent: the flag is cleared without a call to notify.
    items[i].text = text;
    if (!keepSelection)
        items[i].selected = false;
}

void FakeList::insertItem(const RtStr& text, void* data, int position)
{
    log("insertItem " + FakeText(text) + " " + Id(data) + " " + std::to_string(position));
    // Positions count from 1; 0 or one past the end appends.
    size_t at = position >= 1 && position <= int(items.size()) ? size_t(position - 1) : items.size();
    // With three items, position 2 becomes index 1, so the new item is second; positions 0, 4 and
    // anything else out of range become index 3, the end. The new item starts unselected.
    items.insert(items.begin() + at, Item{text, data, false});
}

void FakeList::addItems(const RtArray<RtStr>& texts, const RtArray<void*>& data)
{
    log("addItems " + Ids(data));
    // Stops at the shorter of the two arrays, although the log line above lists all the data.
    for (int k = 0; k < texts.count && k < data.count; ++k)
        items.push_back(Item{texts[k], data[k], false});
}

RtDArray<RtStr> FakeList::itemTexts() const
{
    RtDArray<RtStr> out;
    for (const Item& i : items)
        out.append(i.text);
    return out;
}

RtDArray<void*> FakeList::itemData() const
{
    RtDArray<void*> out;
    for (const Item& i : items)
        out.append(i.data);
    return out;
}

void FakeList::setVisible(bool visible)
{
    // Only logged; the list keeps no visibility state to ask for.
    log(std::string("setVisible ") + Bool(visible));
}

void FakeList::updateButtons()
{
    log("updateButtons");
}

void FakeList::appendItem(const RtStr& text, void* data)
{
    log("appendItem " + FakeText(text) + " " + Id(data));
    items.push_back(Item{text, data, false});
}

std::vector<std::string> FakeList::selectedTexts() const
{
    std::vector<std::string> out;
    for (const Item& i : items)
        if (i.selected)
            out.push_back(FakeText(i.text));
    return out;
}

std::vector<std::string> FakeList::texts() const
{
    std::vector<std::string> out;
    for (const Item& i : items)
        out.push_back(FakeText(i.text));
    return out;
}

// ---- lists and fields ----

void FakeCameraList::setSelectedCameras(const RtArray<void*>& cameraIds)
{
    // Sets the flags directly instead of going through selectDataArray, so the items' notification
    // callback does not run and the log gets this one line.
    log_.add("cameraList.setSelectedCameras " + Ids(cameraIds));
    for (FakeList::Item& item : items.items) {
        item.selected = false;
        for (int k = 0; k < cameraIds.count; ++k)
            if (cameraIds[k] == item.data)
                item.selected = true;
    }
}

void FakeKnownPropertyWidgets::showPage(int p)
{
    log_.add("knownFields.showPage " + std::to_string(p));
    page = p;
}

void FakeKnownPropertyWidgets::setFieldText(WhichTextField field, const RtStr& text)
{
    log_.add("knownFields.setFieldText " + std::to_string(field) + " " + FakeText(text));
    // The field number is logged as given, but only 0 to 3 have a text to store; others are
    // ignored.
    const int i = field;
    if (i >= 0 && i < 4)
        texts[i] = text;
}

FakeCameraPropertyWidgets::FakeCameraPropertyWidgets(FakeCallLog& log) : log_(log)
{
    for (int i = 0; i < FieldCount; ++i) {
        texts[i] = "";
        enabled[i] = true;
    }
}

FakeCameraPropertyWidgets::~FakeCameraPropertyWidgets()
{
    // The observer holds a pointer to these widgets and may outlive them, so it is unlinked here.
    // The comparison leaves alone an observer that has since been linked to other widgets.
    if (linkedObserver && linkedObserver->widgets == this)
        linkedObserver->unlink();
}

void FakeCameraPropertyWidgets::setFieldText(int field, const RtStr& text)
{
    log_.add("propertyFields.setFieldText " + std::to_string(field) + " " + FakeText(text));
    if (field >= 0 && field < FieldCount)
        texts[field] = text;
}

void FakeCameraPropertyWidgets::setFieldEnabled(int field, bool on)
{
    log_.add("propertyFields.setFieldEnabled " + std::to_string(field) + " " + Bool(on));
    if (field >= 0 && field < FieldCount)
        enabled[field] = on;
}

RtStr FakeCameraPropertyWidgets::fieldText(int field)
{
    // Reads are logged as well, so looking at a field through this method adds a line; a test can
    // read texts directly to avoid that.
    log_.add("propertyFields.fieldText " + std::to_string(field));
    return field >= 0 && field < FieldCount ? texts[field] : RtStr();
}

// Plays the user typing into a field. The text is stored first, because the observer may read it
// back while handling TextChanged, and EditingEnded follows only when endEdit is set. The edit
// itself is not logged, which keeps it apart from texts set through setFieldText.
void FakeCameraPropertyWidgets::userEdit(int field, const std::string& text, bool endEdit)
{
    if (field < 0 || field >= FieldCount)
        return;
    texts[field] = text.c_str();
    if (observer)
        observer->fieldEvent(field, TextChanged);
    // The observer is tested again because handling the first event may have cleared it.
    if (endEdit && observer)
        observer->fieldEvent(field, EditingEnded);
}

void FakeCameraPropertiesForm::setVisible(bool on)
{
    log_.add(std::string("propertiesForm.setVisible ") + Bool(on));
    visible = on;
}

// ---- tab box ----

int FakeTabBox::indexOf(const RtStr& name) const
{
    for (int i = 0; i < 2; ++i)
        if (!name.isNull() && name == TabNames[i])
            return i;
    return -1;
}

int FakeTabBox::indexOf(RuWidget page) const
{
    // The tab pages are no real widgets but the numbers 1 and 2 stored as pointers, matching
    // currentPage. Page 2 gives index 1; a null page or any other value gives -1.
    intptr_t p = reinterpret_cast<intptr_t>(page.get());
    return p >= 1 && p <= 2 ? int(p - 1) : -1;
}

void FakeTabBox::setTabHidden(const RtStr& name, bool on)
{
    log_.add("tabBox.setTabHidden " + FakeText(name) + " " + Bool(on));
    int i = indexOf(name);
    if (i >= 0)
        hidden[i] = on;
}

void FakeTabBox::setTabHidden(RuWidget page, bool on)
{
    int i = indexOf(page);
    // The log shows the page number, counted from 1, so an unknown page appears as 0.
    log_.add("tabBox.setTabHidden page " + std::to_string(i + 1) + " " + Bool(on));
    if (i >= 0)
        hidden[i] = on;
}

bool FakeTabBox::isTabHidden(const RtStr& name) const
{
    int i = indexOf(name);
    // An unknown tab counts as not hidden.
    return i >= 0 && hidden[i];
}

bool FakeTabBox::isTabHidden(RuWidget page) const
{
    int i = indexOf(page);
    return i >= 0 && hidden[i];
}

RtStr FakeTabBox::currentTabName() const
{
    return TabNames[current];
}

RuWidget FakeTabBox::currentPage() const
{
    return RuWidget(reinterpret_cast<void*>(intptr_t(current + 1)));
}

RtStr FakeTabBox::tabName(RuWidget page) const
{
    int i = indexOf(page);
    return i >= 0 ? RtStr(TabNames[i]) : RtStr();
}

// An unknown name or the tab that is already current ends the call after the log line, without a
// callback.
void FakeTabBox::setCurrentTab(const RtStr& name, bool notify)
{
    log_.add("tabBox.setCurrentTab " + FakeText(name) + " " + Bool(notify));
    int i = indexOf(name);
    if (i < 0 || i == current)
        return;
    // Set before the callback runs, so that currentTabName and currentPage already answer with the
    // new tab inside it.
    current = i;
    if (notify && changedCallback)
        changedCallback(this, changedData);
}

// Goes through the overload by name, which does the logging, so an unknown page leaves no line in
// the log.
void FakeTabBox::setCurrentTab(RuWidget page, bool notify)
{
    int i = indexOf(page);
    if (i >= 0)
        setCurrentTab(RtStr(TabNames[i]), notify);
}

void FakeTabBox::setTabLabel(RuWidget page, const RtStr& text)
{
    log_.add("tabBox.setTabLabel " + std::to_string(indexOf(page) + 1) + " " + FakeText(text));
}

int FakeTabBox::visibleTabCount() const
{
    return int(!hidden[0]) + int(!hidden[1]);
}

// ---- file dialog ----

RtArray<RtStr> FakeFSDialog::selectedNames() const
{
    // The dialog holds a single selection, so the array has one entry, or none while the selection
    // is null.
    RtArray<RtStr> out;
    if (!selection_.isNull())
        out.append(selection_);
    return out;
}

void FakeFSDialog::goToPath(const RtStr& path, bool onlyWhenShown)
{
    log("goToPath " + FakeText(path));
    // A dialog that is not shown keeps its directory and selection when the caller asks for this,
    // though the call has been logged.
    if (onlyWhenShown && !shown_)
        return;
    directory_ = directoryOf(this, path, false);
    selection_ = path;
}

void FakeFSDialog::setDirectory(const RtStr& directory, bool)
{
    log("setDirectory " + FakeText(directory));
    directory_ = directory;
}

void FakeFSDialog::setPattern(const RtStr& p)
{
    log("setPattern " + FakeText(p));
    pattern = p;
}

void FakeFSDialog::setTitle(const RtStr& t)
{
    log("setTitle " + FakeText(t));
    title = t;
}

void FakeFSDialog::prepareToShow()
{
    // The shown flag set here keeps the loop in runScriptedDialog going until finish clears it.
    log("show");
    shown_ = true;
}

void FakeFSDialog::finish()
{
    log("close");
    shown_ = false;
}

// ---- lattice window and floor dialog ----

void FakeLatticeWindow::show()
{
    front_.log.add("latticeWindow.show");
}

void FakeLatticeWindow::setFieldText(int field, const RtStr& text)
{
    if (field >= 0 && field < FieldCount)
        texts[field] = text;
}

RtStr FakeLatticeWindow::fieldText(int field)
{
    return field >= 0 && field < FieldCount ? texts[field] : RtStr("");
}

void FakeLatticeWindow::showFieldError(int field, const RtStr& message)
{
    front_.log.add("latticeWindow.showFieldError " + std::to_string(field) + " " + FakeText(message));
}

void FakeLatticeWindow::runFileDialog(const RtStr& title, const RtStr& directory,
                                      const RtStr& pattern, const RtStr& path, bool forSaving,
                                      void* clientData, FileCallback callback)
{
    front_.log.add("latticeWindow.runFileDialog " + FakeText(title));
    // The window borrows the front end's dialog for kind 0, so title, pattern and directory set
    // here stay in that dialog until its next use sets them again.
    FakeFSDialog& dialog = front_.fileDialog(0);
    dialog.setTitle(title);
    dialog.setPattern(pattern);
    // The directory goes in before the path, because goToPath replaces it with one derived from
    // the path.
    dialog.setDirectory(directory, true);
    if (!path.isNull())
        dialog.goToPath(path, false);
    front_.runScriptedDialog(dialog, forSaving, clientData, callback);
}

void FakeFloorDialog::FakeWidgets::setOffsetLabel(int which, const RtStr& text)
{
    if (which >= 0 && which < 3)
        offsetLabels[which] = text;
}

void FakeFloorDialog::setFromFloor(const RagFloor&)
{
    log_.add("floorDialog.setFromFloor");
}

void FakeFloorDialog::show()
{
    log_.add("floorDialog.show");
}

// ---- widgets ----

FakeWidgets::FakeWidgets(FakeView3DImpl& front)
    : cameraList_(front.log), propertiesForm(front.log), tabs(front.log),
      knownsList_(front.log), knownFields(front.log), latticeWindow(front), front_(front)
{
    // Index 0 is undo and index 1 is redo, the same numbering setUndoRedoItem takes; both start
    // disabled.
    undoRedo[0] = MenuItemState{"Undo", false};
    undoRedo[1] = MenuItemState{"Redo", false};
}

FakeWidgets::~FakeWidgets() = default;

void FakeWidgets::setUndoRedoItem(int which, const MenuItemState& state)
{
    front_.log.add("setUndoRedoItem " + std::to_string(which) + " " + FakeText(state.text) + " " +
                   Bool(state.enabled));
    if (which == 0 || which == 1)
        undoRedo[which] = state;
}

RagSceneManip& FakeWidgets::sceneManip()
{
    return *front_.scene;
}

bool FakeWidgets::isSceneViewRealized()
{
    return true;
}

CameraPropertiesForm& FakeWidgets::cameraPropertiesForm()
{
    return propertiesForm;
}

CameraList& FakeWidgets::cameraList()
{
    return cameraList_;
}

void FakeWidgets::setTitle(const RtStr& t)
{
    front_.log.add("setTitle " + FakeText(t));
    title = t;
}

void FakeWidgets::setSaveCalibrationEnabled(bool on)
{
    front_.log.add(std::string("setSaveCalibrationEnabled ") + Bool(on));
    saveCalibrationEnabled = on;
}

RuTabBox& FakeWidgets::tabBox()
{
    return tabs;
}

KnownsList& FakeWidgets::knownsList()
{
    return knownsList_;
}

const KnownsList& FakeWidgets::knownsList() const
{
    return knownsList_;
}

KnownPropertyWidgets& FakeWidgets::knownPropertyWidgets()
{
    return knownFields;
}

// Stands for the modal message box. A null argument means the global status. The records are
// logged newest first on one line, so a warning with messages b after a reads "showStatus Warning
// | b | a", and they are also kept in statusDialogs. Returns true only when the newest record is
// an error; a warning is shown but returns false.
bool FakeWidgets::showStatus(RtStatus* status)
{
    if (!status)
        status = &RtGlobalStatus;
    if (!status->hasRecords())
        return false;
    const bool error = status->newestIsError();
    std::vector<std::string> dialog{error ? "Error" : "Warning"};
    for (const RtStatusRecord* r = status->newest(); r; r = r->older())
        dialog.push_back(FakeText(r->message()));
    std::string line = "showStatus " + dialog[0];
    for (size_t i = 1; i < dialog.size(); ++i)
        line += " | " + dialog[i];
    front_.log.add(line);
    statusDialogs.push_back(dialog);
    // The chain is emptied only after the messages were copied, so the next call does not show
    // them again.
    status->clear();
    return error;
}

void FakeWidgets::setRemoveReferenceEnabled(bool on)
{
    front_.log.add(std::string("setRemoveReferenceEnabled ") + Bool(on));
    removeReferenceEnabled = on;
}

void FakeWidgets::showError(const RtStr& message)
{
    front_.log.add("showError " + FakeText(message));
}

void FakeWidgets::showInformation(const RtStr& message, int columns)
{
    front_.log.add("showInformation " + std::to_string(columns) + " " + FakeText(message));
}

VisibilityLatticeWindow& FakeWidgets::visibilityLatticeWindow()
{
    return latticeWindow;
}

void FakeWidgets::createVisibilityLatticeWindow()
{
    front_.log.add("createVisibilityLatticeWindow");
    latticeWindow.created = true;
}

bool FakeWidgets::isLocalManipulation()
{
    return localManipulation;
}

RaguFloorDialog& FakeWidgets::floorDialog()
{
    // Valid only after createFloorDialog; floorDialogExists tells whether that has happened.
    return *floorDialog_;
}

// ---- the front end ----

FakeView3DImpl::FakeView3DImpl(int width, int height)
    : scene(new RagTestSceneManip(width, height)), widgets_(*this)
{
    // What every front end does after building its widgets, in this order.
    SetUpSceneManip(*scene, mainDrawable, &sceneManipController);
    // Both animations get their empty data before the reference becomes a child of the scene and
    // the frame is set.
    InitEmptyAnimation(*scene);
    InitEmptyAnimation(referenceAnim);
    scene->addChild(&referenceAnim);
    scene->setFrame(1);
    updateRemoveReferenceItem();
    widgets_.setSaveCalibrationEnabled(!calibrationPath.isNull());

    // The link goes both ways: the observer learns of the fields and of their observer slot, and
    // the fields remember the observer so that their destructor can unlink it.
    FakeCameraPropertyWidgets& fields = widgets_.propertiesForm.fields;
    propertyObserver.link(&fields, &fields.observer);
    fields.linkedObserver = &propertyObserver;
}

FakeView3DImpl::~FakeView3DImpl()
{
    // The reference animation and the drawables are detached from the scene before any animation
    // data is freed, so the scene no longer refers to them. The lattice is attached only while
    // latticeShown is set, hence the test.
    scene->removeChild(&referenceAnim);
    scene->removeDrawable(mainDrawable);
    if (latticeShown)
        scene->removeDrawable(&latticeDrawable);
    FreeAnimationData(referenceAnim);
    FreeAnimationData(*scene);
}

void FakeView3DImpl::showChangesDialog()
{
    log.add("showChangesDialog");
}

void FakeView3DImpl::redrawScene()
{
    // Only asks the scene for a redraw and counts the request, so a test can check redraws without
    // drawing; drawNow does the drawing.
    log.add("redrawScene");
    ++redraws;
    scene->requestRedraw();
}

RgManipHandler* FakeView3DImpl::manipHandler()
{
    return scene->manipHandler();
}

FakeFSDialog& FakeView3DImpl::fileDialog(int fileKind)
{
    // The reference calibration shares the dialog of the calibration files, so the directory and
    // selection left by one are seen by the other. Each dialog is made on first use and carries
    // its key in its log name.
    const int key = fileKind == ReferenceCalibrationFile ? int(CalibrationFile) : fileKind;
    std::unique_ptr<FakeFSDialog>& dialog = fileDialogs[key];
    if (!dialog)
        dialog.reset(new FakeFSDialog(log, "fileDialog" + std::to_string(key)));
    return *dialog;
}

void FakeView3DImpl::runFileDialog(int fileKind, int action, const RtStr& initialPath,
                                   void* client, FileDialogCallback callback)
{
    log.add("runFileDialog " + std::to_string(fileKind) + " " + std::to_string(action) + " " +
            FakeText(initialPath));
    // Set up from the core's FileDialogSpec of the kind and action, as a
    // front end's dialog is.
    const FileDialogSpec spec = fileDialogSpec(fileKind, action);
    FakeFSDialog& dialog = fileDialog(fileKind);
    dialog.setTitle(spec.title);
    dialog.setPattern(spec.pattern);
    // A null path opens the dialog in the directory of the spec; otherwise goToPath sets both
    // directory and selection.
    if (initialPath.isNull())
        dialog.setDirectory(spec.directory, true);
    else
        dialog.goToPath(initialPath, false);
    runScriptedDialog(dialog, spec.forSaving, client, callback);
}

// Plays the user at an open dialog, taking one scripted path per pass. When opening with the paths
// "missing" and "present", the first logs an error and stays in the loop, and the second goes to
// the callback and closes the dialog unless an error is reported. Every pass either removes a path
// or closes the dialog, so the loop ends.
void FakeView3DImpl::runScriptedDialog(FakeFSDialog& dialog, bool forSaving, void* client,
                                       FileDialogCallback callback)
{
    dialog.prepareToShow();
    while (dialog.isShown()) {
        // An empty queue cancels the dialog, and so does a null path. The null entry is removed,
        // so a script can cancel one dialog and still supply paths to the next.
        if (scriptedPaths.empty() || scriptedPaths.front().isNull()) {
            if (!scriptedPaths.empty())
                scriptedPaths.pop_front();
            log.add("dialog cancelled");
            dialog.finish();
            return;
        }
        const RtStr path = scriptedPaths.front();
        scriptedPaths.pop_front();
        // Set before the checks below, so a rejected path remains as the dialog's selection, too.
        dialog.setSelectionText(path);
        struct stat st;
        const bool exists = stat(path.c_str(), &st) == 0;
        if (forSaving && exists) {
            // Without a scripted answer the overwrite question is answered with yes. A no returns
            // to the loop for the next path, without calling the callback.
            const bool yes = overwriteAnswers.empty() || overwriteAnswers.front();
            if (!overwriteAnswers.empty())
                overwriteAnswers.pop_front();
            log.add(std::string("question Overwrite existing file? ") + (yes ? "yes" : "no"));
            if (!yes)
                continue;
        } else if (!forSaving && !exists) {
            log.add("dialog error No such file.");
            continue;
        }
        log.add("dialog confirmed " + FakeText(path));
        // The callback reports failure through the global status. An error keeps the dialog open
        // for another path, while a warning or an empty status closes it; showStatus has cleared
        // the chain either way, so the next attempt starts fresh.
        callback(client, path, &RtGlobalStatus);
        if (!widgets_.showStatus(&RtGlobalStatus))
            dialog.finish();
    }
}

bool FakeView3DImpl::floorDialogExists()
{
    return widgets_.floorDialog_ != nullptr;
}

void FakeView3DImpl::createFloorDialog()
{
    log.add("createFloorDialog");
    // Calling this again destroys the previous dialog, so references obtained earlier from
    // floorDialog become invalid.
    widgets_.floorDialog_.reset(new FakeFloorDialog(log));
}

void FakeView3DImpl::applyFloorDialog()
{
    // Without a dialog the floor stays as it is and no redraw is counted.
    if (!widgets_.floorDialog_)
        return;
    widgets_.floorDialog_->applyTo(scene->floor);
    redrawScene();
}

void FakeView3DImpl::drawNow()
{
    scene->drawNow();
}
