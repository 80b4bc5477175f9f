// A front end for tests of the viewer core: every widget the core asks for
// is a plain record, every call the core makes on them is written to one
// log, the 3-D view is the test scene manipulator (an off-screen GL area
// in the test's X server) and the file dialogs take their answers from a
// script. Built like a real front end: the core first, then the widgets,
// then the set-up of the scene view.
#ifndef VIEWER_TESTS_FAKE_VIEW3D_H
#define VIEWER_TESTS_FAKE_VIEW3D_H

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RtArray.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"
#include "viewer/CameraList.h"
#include "viewer/CameraPropertiesForm.h"
#include "viewer/CameraPropertyWidgets.h"
#include "viewer/KnownPropertyWidgets.h"
#include "viewer/KnownsList.h"
#include "viewer/RaguFloorDialog.h"
#include "viewer/RuFSDialogBase.h"
#include "viewer/RuList.h"
#include "viewer/RuTabBox.h"
#include "viewer/View3D.h"
#include "viewer/View3DImpl.h"
#include "viewer/VisibilityLatticeWindow.h"

class RagTestSceneManip;

// One line per call, "operation argument ...".
class FakeCallLog {
public:
    void add(const std::string& line) { lines.push_back(line); }
    // The lines that start with prefix, in order.
    std::vector<std::string> matching(const std::string& prefix) const;
    int count(const std::string& prefix) const { return int(matching(prefix).size()); }
    // All lines, and forgets them.
    std::vector<std::string> take();
    void clear() { lines.clear(); }

    std::vector<std::string> lines;
};

// "(null)" for a null string.
std::string FakeText(const RtStr& text);

class FakeList : public RuList {
public:
    struct Item {
        RtStr text;
        void* data;
        bool selected;
    };

    FakeList(FakeCallLog& log, const std::string& name) : log_(log), name_(name) {}

    int count() const override { return int(items.size()); }
    int selectedCount() const override;
    void removeAllItems() override;
    void removeSelectedItem() override;
    void removeItems(const RtArray<void*>& data) override;
    bool hasSelection() const override { return selectedCount() > 0; }
    void* selectedData() const override;
    RtDArray<void*> selectedDataArray() const override;
    RtStr itemText(void* data) const override;
    void scrollToSelection() override;
    void deselectAll(bool notify) override;
    bool containsData(void* data) const override;
    void selectData(void* data, bool notify) override;
    bool selectDataArray(const RtArray<void*>& data, bool notify) override;
    void setItemText(void* data, const RtStr& text, bool keepSelection) override;
    void insertItem(const RtStr& text, void* data, int position) override;
    void addItems(const RtArray<RtStr>& texts, const RtArray<void*>& data) override;
    RtDArray<RtStr> itemTexts() const override;
    RtDArray<void*> itemData() const override;
    RuWidget widget() override { return RuWidget(this); }
    void setVisible(bool visible) override;
    void updateButtons() override;
    void appendItem(const RtStr& text, void* data) override;

    // The texts of the selected items, in list order.
    std::vector<std::string> selectedTexts() const;
    std::vector<std::string> texts() const;

    std::vector<Item> items;
    // Told after a change with notify true.
    void (*notified)(void* data) = nullptr;
    void* notifiedData = nullptr;

private:
    void log(const std::string& line) { log_.add(name_ + "." + line); }
    void notify(bool really);
    int find(void* data) const;

    FakeCallLog& log_;
    std::string name_;
};

class FakeCameraList : public CameraList {
public:
    explicit FakeCameraList(FakeCallLog& log) : items(log, "cameraList"), log_(log) {}

    void setSelectedCameras(const RtArray<void*>& cameraIds) override;
    RuList& list() override { return items; }
    const RuList& list() const override { return items; }

    FakeList items;

private:
    FakeCallLog& log_;
};

class FakeKnownsList : public KnownsList {
public:
    explicit FakeKnownsList(FakeCallLog& log) : items(log, "knownsList") {}

    RuList& list() override { return items; }
    const RuList& list() const override { return items; }

    FakeList items;
};

class FakeKnownPropertyWidgets : public KnownPropertyWidgets {
public:
    explicit FakeKnownPropertyWidgets(FakeCallLog& log) : log_(log) {}

    void showPage(int page) override;
    void setFieldText(WhichTextField field, const RtStr& text) override;

    int page = EmptyPage;
    RtStr texts[4];

private:
    FakeCallLog& log_;
};

// The fields report a user's edit to their observer the way the Motif
// build does: each change of the text as kind 0, the end of the edit as
// kind 1. Texts the core sets are not reported.
class FakeCameraPropertyWidgets final : public CameraPropertyWidgets {
public:
    explicit FakeCameraPropertyWidgets(FakeCallLog& log);
    ~FakeCameraPropertyWidgets();

    void setFieldText(int field, const RtStr& text) override;
    void setFieldEnabled(int field, bool enabled) override;
    RtStr fieldText(int field) override;

    // The user types the text into the field, then leaves it when endEdit.
    void userEdit(int field, const std::string& text, bool endEdit);

    CameraPropertyWidgets::Observer* observer = nullptr;
    // Told when the fields go first.
    View3D::View3DImpl::CameraPropertyWidgetsObserver* linkedObserver = nullptr;
    RtStr texts[FieldCount];
    bool enabled[FieldCount];

private:
    FakeCallLog& log_;
};

class FakeCameraPropertiesForm : public CameraPropertiesForm {
public:
    explicit FakeCameraPropertiesForm(FakeCallLog& log) : fields(log), log_(log) {}

    void setVisible(bool visible) override;
    CameraPropertyWidgets& propertyWidgets() override { return fields; }

    FakeCameraPropertyWidgets fields;
    bool visible = false;

private:
    FakeCallLog& log_;
};

// The tabs "Cameras" and "Knowns"; pages are the tab's index plus one.
class FakeTabBox : public RuTabBox {
public:
    explicit FakeTabBox(FakeCallLog& log) : log_(log) {}

    void setTabHidden(const RtStr& name, bool hidden) override;
    void setTabHidden(RuWidget page, bool hidden) override;
    bool isTabHidden(const RtStr& name) const override;
    bool isTabHidden(RuWidget page) const override;
    RtStr currentTabName() const override;
    RuWidget currentPage() const override;
    RtStr tabName(RuWidget page) const override;
    void setCurrentTab(const RtStr& name, bool notify) override;
    void setCurrentTab(RuWidget page, bool notify) override;
    void setTabLabel(RuWidget page, const RtStr& text) override;
    int tabCount() const override { return 2; }
    int visibleTabCount() const override;
    RuWidget widget() override { return RuWidget(this); }

    int current = 0;
    bool hidden[2] = {false, false};

private:
    int indexOf(const RtStr& name) const;
    int indexOf(RuWidget page) const;

    FakeCallLog& log_;
};

class FakeView3DImpl;

// Answers taken from the front end's script.
class FakeFSDialog : public RuFSDialog {
public:
    FakeFSDialog(FakeCallLog& log, const std::string& name) : log_(log), name_(name) {}

    const RtStr& directory() const override { return directory_; }
    const RtStr& selectedPath() const override { return selection_; }
    RtArray<RtStr> selectedNames() const override;
    bool isShown() const override { return shown_; }
    bool isCreated() const override { return true; }
    bool hasDirectoryItem(const RtStr&, int*) const override { return false; }
    bool hasFileItem(const RtStr&, int*) const override { return false; }
    void selectDirectoryItem(const RtStr&, int) override {}
    void selectFileItem(const RtStr&, int) override {}
    void goToPath(const RtStr& path, bool onlyWhenShown) override;
    void clearDirHistory() override {}
    void addDirHistoryEntry(const RtStr&, bool) override {}
    void selectDirHistoryEntry(const RtStr&) override {}
    void showSortDirection(bool) override {}
    bool isFilterEditable() const override { return false; }
    void setFilter(const RtStr&) override {}
    bool isSelectionEditable() const override { return true; }
    void setSelectionText(const RtStr& text) override { selection_ = text; }

    bool isNull() const override { return false; }
    void enableChildArea() override {}
    void setDirectory(const RtStr& directory, bool force) override;
    void setPattern(const RtStr& pattern) override;
    void setTitle(const RtStr& title) override;
    void goToPath(const RtStr& path) override { goToPath(path, false); }
    void refresh() override {}
    void prepareToShow() override;
    void finish() override;
    RuWidget widget() override { return RuWidget(this); }

    RtStr pattern;
    RtStr title;

private:
    void log(const std::string& line) { log_.add(name_ + "." + line); }

    FakeCallLog& log_;
    std::string name_;
    RtStr directory_;
    RtStr selection_;
    bool shown_ = false;
};

class FakeLatticeWindow : public VisibilityLatticeWindow {
public:
    explicit FakeLatticeWindow(FakeView3DImpl& front) : front_(front) {}
    ~FakeLatticeWindow() = default;

    bool isCreated() override { return created; }
    void show() override;
    bool isEnabledChecked() override { return enabledChecked; }
    void setFieldText(int field, const RtStr& text) override;
    RtStr fieldText(int field) override;
    void showFieldError(int field, const RtStr& message) override;
    void runFileDialog(const RtStr& title, const RtStr& directory, const RtStr& pattern,
                       const RtStr& path, bool forSaving, void* clientData,
                       FileCallback callback) override;

    bool created = false;
    bool enabledChecked = false;
    RtStr texts[FieldCount];

private:
    FakeView3DImpl& front_;
};

class FakeFloorDialog : public RaguFloorDialog {
public:
    class FakeWidgets : public RaguFloorDialog::Widgets {
    public:
        void setOffsetLabel(int which, const RtStr& text) override;
        int automaticSizingIndex() const override { return sizingIndex; }
        void setAutomaticSizingIndex(int index) override { sizingIndex = index; }

        RtStr offsetLabels[3];
        int sizingIndex = 0;
    };

    explicit FakeFloorDialog(FakeCallLog& log) : log_(log) {}

    bool isCreated() const override { return true; }
    void setFromFloor(const RagFloor& floor) override;
    bool displaySurface() const override { return surface; }
    bool displayGrid() const override { return grid; }
    void setSurfaceSize(int feet) override { width = depth = feet; }
    int surfaceWidth() const override { return width; }
    int surfaceDepth() const override { return depth; }
    void setSurfaceWidth(int feet) override { width = feet; }
    void setSurfaceDepth(int feet) override { depth = feet; }
    int gridSpacing() const override { return spacing; }
    int32_t surfaceColor() const override { return surfaceColour; }
    int32_t gridColor() const override { return gridColour; }
    float rightOffset() const override { return offsets[0]; }
    float upOffset() const override { return offsets[1]; }
    float forwardOffset() const override { return offsets[2]; }
    void show() override;
    Widgets& widgets() override { return widgets_; }
    const Widgets& widgets() const override { return widgets_; }

    bool surface = true;
    bool grid = true;
    int width = 0;
    int depth = 0;
    int spacing = 0;
    int32_t surfaceColour = 0;
    int32_t gridColour = 0;
    float offsets[3] = {0, 0, 0};
    FakeWidgets widgets_;

private:
    FakeCallLog& log_;
};

class FakeWidgets : public View3D::View3DImpl::Widgets {
public:
    explicit FakeWidgets(FakeView3DImpl& front);
    ~FakeWidgets();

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

    // What the window shows.
    RtStr title;
    bool saveCalibrationEnabled = true;
    bool removeReferenceEnabled = true;
    bool localManipulation = false;
    MenuItemState undoRedo[2];
    // Of every exception dialog shown: its title, then its messages newest
    // first.
    std::vector<std::vector<std::string>> statusDialogs;

    FakeCameraList cameraList_;
    FakeCameraPropertiesForm propertiesForm;
    FakeTabBox tabs;
    FakeKnownsList knownsList_;
    FakeKnownPropertyWidgets knownFields;
    FakeLatticeWindow latticeWindow;
    std::unique_ptr<FakeFloorDialog> floorDialog_;

private:
    FakeView3DImpl& front_;
};

class FakeView3DImpl : public View3D::View3DImpl {
public:
    // The scene view is width x height pixels.
    FakeView3DImpl(int width = 400, int height = 300);
    ~FakeView3DImpl() override;

    void showChangesDialog() override;
    void redrawScene() override;
    Widgets& widgets() override { return widgets_; }
    RgManipHandler* manipHandler() override;
    void runFileDialog(int fileKind, int action, const RtStr& initialPath, void* client,
                       FileDialogCallback callback) override;
    bool floorDialogExists() override;
    void createFloorDialog() override;

    // The user applies the floor dialog.
    void applyFloorDialog();

    // The dialog runs through the script: each answer is a path the user
    // confirms, a null one cancels, and an empty script cancels too. A path
    // for saving that exists takes the next overwrite answer (yes when none
    // is left). Messages the dialog shows go to the log.
    void runScriptedDialog(FakeFSDialog& dialog, bool forSaving, void* client,
                           FileDialogCallback callback);
    // The dialog of a file kind; calibrations and reference calibrations
    // share one.
    FakeFSDialog& fileDialog(int fileKind);

    // Renders the scene now, as a redraw does.
    void drawNow();

    FakeCallLog log;
    std::deque<RtStr> scriptedPaths;
    std::deque<bool> overwriteAnswers;
    std::unique_ptr<RagTestSceneManip> scene;
    FakeWidgets widgets_;
    std::map<int, std::unique_ptr<FakeFSDialog>> fileDialogs;
    int redraws = 0;
};

// The facade, owning its core.
class FakeView3D : public View3D {
public:
    FakeView3D(int width = 400, int height = 300) : impl_(new FakeView3DImpl(width, height)) {}
    ~FakeView3D() override { delete impl_; }

    View3DImpl& impl() override { return *impl_; }
    FakeView3DImpl& fake() { return *impl_; }

private:
    FakeView3DImpl* impl_;
};

#endif
