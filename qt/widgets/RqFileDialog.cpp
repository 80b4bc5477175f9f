/*
 * Lets the user browse directories and pick one or several files through a filter field, two
 * lists, a directory history and a selection field. The widgets exist only after createWidgets(),
 * so many methods first check created_ or a widget pointer. Slots change directory_ and the
 * patterns and then call refresh(), which replaces unusable values and refills both lists;
 * goToPath() and goToDirectory() lead there too. The file list writes its choice to selectedPath_
 * and the selection field, and _accept() takes the field's text as the answer, asks the verify
 * handler and closes.
 */
#include "qt/widgets/RqFileDialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "base/RtFile.h"
#include "base/RtStatus.h"
#include "base/RtStrMatcher.h"
#include "qt/widgets/ExceptionDialog.h"
#include "qt/widgets/RqComboBox.h"
#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqList.h"
#include "qt/widgets/RqMessageBox.h"
#include "qt/widgets/RqStrDialog.h"
#include "qt/widgets/RqText.h"
#include "qt/widgets/RqToolToggle.h"

namespace {

const char* const context = "RqFileDialog";
const char* const noPadding =
    "padding-top: 0px;padding-bottom: 0px;padding-left: 0px;padding-right: 0px;";

// Null and empty count alike here. Elsewhere they differ: a null selectedPath_, for instance,
// tells afterShow() that no path has been chosen yet.
bool isEmpty(const RtStr& text)
{
    return text.isNull() || text.length() == 0;
}

bool endsWithSlash(const RtStr& text)
{
    return !isEmpty(text) && text[text.length() - 1] == '/';
}

bool exists(const RtStr& path)
{
    return !isEmpty(path) && RtFileExists(path.c_str());
}

bool isDirectory(const RtStr& path)
{
    return !isEmpty(path) && RtIsDirectory(path.c_str(), true);
}

// A directory needs execute permission to be entered and read permission to be listed, so both are
// asked for.
bool isUsableDirectory(const RtStr& path)
{
    const char* p = path.c_str();
    return exists(path) && RtIsDirectory(p, true) && RtFileIsExecutable(p) &&
           RtFileIsReadable(p);
}

// Fields are read and written as Latin-1, one character per byte. A UTF-8 name with the bytes C3
// A9 shows as two characters but comes back as the same two bytes.
RtStr textOf(const QLineEdit* edit)
{
    return RtStr(edit->text().toLatin1().constData());
}

void showText(QLineEdit* edit, const RtStr& text)
{
    // Setting the text from code must not look like typing to whoever listens to the field.
    const QSignalBlocker blocker(edit);
    edit->setText(QString::fromLatin1(text.isNull() ? "" : text.c_str()));
}

bool hasWildcard(const RtStr& pattern)
{
    return !pattern.isNull() && (pattern.findChar('*') || pattern.findChar('?'));
}

QLabel* label(const char* text)
{
    return new QLabel(RqTranslate(context, text));
}

} // namespace

// True only when the directory has been made. A refusal gives false without further ado; a failed
// creation is first shown in a box together with whatever else is on the global chain, which is
// cleared by that.
bool RqAskCreateDirectory(QWidget* parent, const RtStr& path)
{
    RtStr question;
    question.format("Directory \"%s\" does not exist, create it?", path.c_str());
    if (!RqQuestionMessageBox(parent, question.c_str()))
        return false;
    if (RtMakeDirPath(path))
        return true;
    RtGlobalStatus.error("Unable to create \"%s\".", path.c_str());
    RqShowGlobalStatus(parent);
    return false;
}

RtStr RqResolveDirectory(QWidget* parent, const RtStr& path, const RtStr& fallback,
                         bool* failed)
{
    // The answer is not looked at: the directory test below decides, and it also covers a path
    // that exists but is a plain file, for which no question is asked.
    if (!path.isNull() && !RtFileExists(path.c_str()))
        RqAskCreateDirectory(parent, path);
    if (!path.isNull() && isDirectory(path)) {
        if (failed)
            *failed = false;
        return path;
    }
    if (failed)
        *failed = true;
    // A null fallback leads to the default directory, so a failed lookup still gives the caller a
    // directory to show.
    return fallback.isNull() ? RuFSDialogBase::defaultDirectory() : fallback;
}

// Makes no widgets; createWidgets() has to be called before the dialog has anything to show.
// firstShow_ here is separate from the private flag of the same name in RqDialog: this one serves
// startDirectory_, the other the window placement.
RqFileDialog::RqFileDialog(const char* contextName, QWidget* parent, Qt::WindowFlags flags)
    : RqDialog(parent, flags), RuFSDialogBase(RtStr(contextName ? contextName : "Default")),
      multipleSelection(false), created_(false), firstShow_(true), newDirDialog_(nullptr),
      dirHistory_(nullptr), sortByName_(nullptr), sortByTime_(nullptr),
      sortDirectionButton_(nullptr), sortGroup_(nullptr), dirList_(nullptr), fileList_(nullptr),
      filterEdit_(nullptr), dirPatternEdit_(nullptr), newButton_(nullptr),
      showHiddenToggle_(nullptr), selectionEdit_(nullptr), okButton_(nullptr),
      cancelButton_(nullptr), menuItem_(nullptr), verifyHandler_(nullptr)
{
}

RqFileDialog::RqFileDialog(QWidget* parent, Qt::WindowFlags flags)
    : RqFileDialog("Default", parent, flags)
{
}

RqFileDialog::~RqFileDialog()
{
    // The dialog owns its verify handler; the widgets go with their Qt parents.
    delete verifyHandler_;
}

void RqFileDialog::setVerifyHandler(RtVerifyHandler<RqFileDialog>* handler)
{
    // Setting the same handler again must not delete it, since it would then stay installed as a
    // dangling pointer. Otherwise the dialog takes ownership of the new handler, and null simply
    // removes the old one.
    if (handler == verifyHandler_)
        return;
    delete verifyHandler_;
    verifyHandler_ = handler;
}

void RqFileDialog::createWidgets()
{
    // A second call does nothing. The layout below is the dialog's only one, so the standard
    // buttons of RqDialog, which install their own, cannot be combined with it.
    if (created_)
        return;
    QVBoxLayout* layout = new QVBoxLayout(this);

    layout->addWidget(label("Dir History"));
    dirHistory_ = new RqComboBox(this);
    connect(dirHistory_, SIGNAL(currentIndexChanged(int)), this,
            SLOT(_dirHistCurrentIndexChanged(int)));
    layout->addWidget(dirHistory_);

    layout->addWidget(label("Filter"));
    filterEdit_ = new RqLineEdit(this);
    RqRememberBaseColour(filterEdit_);
    connect(filterEdit_, SIGNAL(returnPressed()), this, SLOT(_fileFilterReturnPressed()));
    layout->addWidget(filterEdit_);

    QSplitter* splitter = new QSplitter(this);
    QWidget* left = new QWidget(splitter);
    QVBoxLayout* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* dirsRow = new QHBoxLayout;
    QLabel* dirsLabel = label("Dirs");
    dirsLabel->setContentsMargins(0, 0, 0, 0);
    dirsLabel->setStyleSheet(noPadding);
    dirsRow->addWidget(dirsLabel);
    dirPatternEdit_ = new RqLineEdit(left);
    RqRememberBaseColour(dirPatternEdit_);
    dirPatternEdit_->setText("*");
    RqSetFieldReadOnly(dirPatternEdit_, false);
    dirPatternEdit_->setContentsMargins(0, 0, 0, 0);
    dirPatternEdit_->setTextMargins(0, 0, 0, 0);
    dirPatternEdit_->setStyleSheet(QString("font-size: 12px;") + noPadding);
    connect(dirPatternEdit_, SIGNAL(returnPressed()), this, SLOT(_dirFilterReturnPressed()));
    dirsRow->addWidget(dirPatternEdit_);
    newButton_ = new QPushButton(RqTranslate(context, "New"), left);
    newButton_->setObjectName("newBtn");
    // Return in a line edit also reaches the dialog, which presses its default button. With these
    // two off, Return in the filter field does not open the new directory dialog as well.
    newButton_->setDefault(false);
    newButton_->setAutoDefault(false);
    newButton_->setStyleSheet("QPushButton#newBtn {padding-top: 2px;padding-bottom: 2px;"
                              "padding-left: 3px;padding-right: 3px; }");
    connect(newButton_, SIGNAL(clicked()), this, SLOT(_newDirClicked()));
    dirsRow->addWidget(newButton_);
    leftLayout->addLayout(dirsRow);
    dirList_ = new RqList(nullptr, left);
    connect(dirList_, SIGNAL(itemSelectionChanged()), this, SLOT(_dirItemSelectionChanged()));
    connect(dirList_, SIGNAL(itemDoubleClicked()), this, SLOT(_dirItemDoubleClicked()));
    leftLayout->addWidget(dirList_);

    QWidget* right = new QWidget(splitter);
    QVBoxLayout* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* filesRow = new QHBoxLayout;
    filesRow->addWidget(label("Files"));
    filesRow->addStretch();
    showHiddenToggle_ = new RqToolToggle(right);
    showHiddenToggle_->setText(RqTranslate(context, "Show Hidden"));
    showHiddenToggle_->setContentsMargins(0, 0, 0, 0);
    showHiddenToggle_->setStyleSheet(noPadding);
    connect(showHiddenToggle_, SIGNAL(stateChanged(bool)), this, SLOT(_showHiddenChanged(bool)));
    filesRow->addWidget(showHiddenToggle_);
    filesRow->addSpacing(5);
    filesRow->addWidget(label("Sort By:"));
    sortByName_ = new RqToolToggle(right);
    sortByName_->setText(RqTranslate(context, "Name"));
    sortByTime_ = new RqToolToggle(right);
    sortByTime_->setText(RqTranslate(context, "Time"));
    sortGroup_ = new QButtonGroup(this);
    // The button ids are the sort keys themselves, so _sortByBtnGroupClicked() can pass the id
    // straight on to setSortBy().
    sortGroup_->addButton(sortByName_, SortByName);
    sortGroup_->addButton(sortByTime_, SortByTime);
    checkSortToggle();
    connect(sortGroup_, SIGNAL(buttonClicked(int)), this, SLOT(_sortByBtnGroupClicked(int)));
    filesRow->addWidget(sortByName_);
    filesRow->addWidget(sortByTime_);
    sortDirectionButton_ = new QPushButton(right);
    // Kept from becoming the default button, for the same reason as the New button.
    sortDirectionButton_->setAutoDefault(false);
    connect(sortDirectionButton_, &QPushButton::clicked, this, [this] { toggleSortDirection(); });
    filesRow->addWidget(sortDirectionButton_);
    filesRow->addSpacing(1);
    rightLayout->addLayout(filesRow);
    fileList_ = new RqList(nullptr, right);
    // Without this policy the list widget does not emit customContextMenuRequested, and the Hidden
    // menu would not appear.
    fileList_->listWidget()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fileList_->listWidget(), SIGNAL(customContextMenuRequested(const QPoint&)), this,
            SLOT(_showFileListContextMenu(const QPoint&)));
    // multipleSelection is read once here, so it has to be set before createWidgets() to have an
    // effect on the list.
    fileList_->setSelectionMode(multipleSelection ? QAbstractItemView::ExtendedSelection
                                                  : QAbstractItemView::SingleSelection);
    connect(fileList_, SIGNAL(itemSelectionChanged()), this, SLOT(_fileItemSelectionChanged()));
    connect(fileList_, SIGNAL(itemDoubleClicked()), this, SLOT(_fileItemDoubleClicked()));
    rightLayout->addWidget(fileList_);
    // The splitter scales these as weights: a quarter for the directories, the rest for the files.
    splitter->setSizes(QList<int>() << 25 << 75);
    layout->addWidget(splitter, 1);

    layout->addWidget(label("Selection"));
    selectionEdit_ = new RqLineEdit(this);
    RqRememberBaseColour(selectionEdit_);
    connect(selectionEdit_, SIGNAL(returnPressed()), this, SLOT(_selectionReturnPressed()));
    layout->addWidget(selectionEdit_);

    QGridLayout* buttons = new QGridLayout;
    okButton_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                RqTranslate(context, "OK"), this);
    cancelButton_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                    RqTranslate(context, "Cancel"), this);
    for (QPushButton* b : {okButton_, cancelButton_}) {
        // Return in the selection field already runs _accept() through returnPressed; a default OK
        // button would run it a second time.
        b->setDefault(false);
        b->setAutoDefault(false);
    }
    buttons->addWidget(okButton_, 0, 1);
    buttons->addWidget(cancelButton_, 0, 2);
    // The empty outer columns take up all spare width and so keep the two buttons centred.
    buttons->setColumnStretch(0, 1);
    buttons->setColumnStretch(1, 0);
    buttons->setColumnStretch(2, 0);
    buttons->setColumnStretch(3, 1);
    buttons->setColumnMinimumWidth(1, cancelButton_->minimumSizeHint().width());
    connect(okButton_, SIGNAL(clicked()), this, SLOT(_accept()));
    connect(cancelButton_, SIGNAL(clicked()), this, SLOT(reject()));
    layout->addLayout(buttons);

    // Set last, so methods called while the widgets are being built still take the dialog as not
    // created.
    created_ = true;
}

// ---- RuFSDialogBase ----

const RtStr& RqFileDialog::selectedPath() const
{
    // Once the field exists its text wins over the stored path, so typed text is seen without
    // Return. The call overwrites selectedPath_, and the reference it returns follows later
    // changes of that member.
    if (selectionEdit_)
        selectedPath_ = textOf(selectionEdit_);
    return selectedPath_;
}

RtArray<RtStr> RqFileDialog::selectedNames() const
{
    RtArray<RtStr> names;
    if (!created_)
        return names;
    const RtArray<RtStr> texts = fileList_->selectedTexts();
    // With no file or one file selected the field decides, so a typed name counts even if it is
    // not in the list. With two or more, the field holds only a placeholder and the paths are
    // built from the list.
    if (texts.count < 2) {
        names.append(textOf(selectionEdit_));
        return names;
    }
    // In list order.
    const RtArray<int> positions = fileList_->selectedPositions();
    for (int i = 0; i < positions.count; ++i)
        names.append(RtJoinPath(directory_, stripHiddenMark(fileList_->itemTextAt(positions[i]))));
    return names;
}

bool RqFileDialog::isShown() const
{
    return !isHidden();
}

// List positions count from 1, and 0 means not found. Before the widgets exist the answer is false
// and position is not written.
bool RqFileDialog::hasDirectoryItem(const RtStr& name, int* position) const
{
    if (!created_)
        return false;
    const int p = dirList_->positionOfText(name);
    if (position)
        *position = p;
    return p > 0;
}

bool RqFileDialog::hasFileItem(const RtStr& name, int* position) const
{
    if (!created_)
        return false;
    // Shown with their mark while hidden files are listed.
    int p = fileList_->positionOfText(name);
    // While marks are shown, a file called notes is listed with two blanks or with "H " in front,
    // so both forms are tried after the bare name. The position found is that of the marked row.
    if (p == 0 && showsHidden()) {
        p = fileList_->positionOfText(RtStr("  ") + name);
        if (p == 0)
            p = fileList_->positionOfText(RtStr("H ") + name);
    }
    if (position)
        *position = p;
    return p > 0;
}

void RqFileDialog::selectDirectoryItem(const RtStr& name, int)
{
    dirList_->selectItemByText(name, true);
    dirList_->scrollToSelection();
}

void RqFileDialog::selectFileItem(const RtStr& name, int position)
{
    // A known position supplies the row's own text, mark included; the bare name would not match a
    // row reading "H notes".
    const RtStr text = position > 0 ? fileList_->itemTextAt(position) : name;
    fileList_->selectItemByText(text, true);
    fileList_->scrollToSelection();
}

void RqFileDialog::clearDirHistory()
{
    // An unblocked change of the current entry would reach _dirHistCurrentIndexChanged() and send
    // the dialog to another directory.
    const QSignalBlocker blocker(dirHistory_);
    dirHistory_->removeAllItems();
}

void RqFileDialog::addDirHistoryEntry(const RtStr& dir, bool select)
{
    const QSignalBlocker blocker(dirHistory_);
    // History entries carry no data pointer; they are found again by their text.
    dirHistory_->appendItem(dir, nullptr);
    if (select)
        dirHistory_->selectText(dir, false);
}

void RqFileDialog::selectDirHistoryEntry(const RtStr& dir)
{
    const QSignalBlocker blocker(dirHistory_);
    dirHistory_->selectText(dir, false);
}

void RqFileDialog::showSortDirection(bool descending)
{
    if (sortDirectionButton_)
        sortDirectionButton_->setIcon(
            style()->standardIcon(descending ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
}

bool RqFileDialog::isFilterEditable() const
{
    return filterEdit_ && filterEdit_->isEnabled() && !filterEdit_->isReadOnly();
}

void RqFileDialog::setFilter(const RtStr& text)
{
    if (!filterEdit_)
        return;
    const QSignalBlocker blocker(this);
    showText(filterEdit_, text);
}

bool RqFileDialog::isSelectionEditable() const
{
    return selectionEdit_ && selectionEdit_->isEnabled() && !selectionEdit_->isReadOnly();
}

void RqFileDialog::setSelectionText(const RtStr& text)
{
    if (!selectionEdit_)
        return;
    const QSignalBlocker blocker(this);
    showText(selectionEdit_, text);
}

// ---- directory and lists ----

void RqFileDialog::setDirectory(const RtStr& path, bool force, bool quiet)
{
    // The trailing slash is a rule for directory_: other methods append names directly, as in
    // "/tmp/" + "a.txt". This method changes only the member and perhaps the history, so the
    // caller has to call refresh() to bring the lists up to date.
    const RtStr dir = withTrailingSlash(path);
    if (force) {
        // A forced path is taken unchecked and is not added to the history; refresh() deals with
        // it later if it turns out to be unusable.
        directory_ = dir;
    } else if (isUsableDirectory(dir)) {
        directory_ = dir;
        if (created_ && !quiet)
            rememberDirectory(dir);
    } else {
        // An unusable path does not keep the previous directory but goes to the default one.
        directory_ = defaultDirectory();
    }
}

void RqFileDialog::setPattern(const RtStr& pattern)
{
    // Before the widgets exist the pattern is only stored. Afterwards the filter field shows it
    // behind the directory, but the file list keeps its rows until the next refresh().
    filePattern_ = pattern;
    if (!created_)
        return;
    if (directory_.isNull())
        directory_ = defaultDirectory();
    setFilter(directory_ + filePattern_);
}

bool RqFileDialog::showsHidden() const
{
    return showHiddenToggle_ && showHiddenToggle_->isChecked();
}

RtStr RqFileDialog::stripHiddenMark(const RtStr& text) const
{
    // The mark is exactly two characters, so "H notes" becomes "notes". While marks are off the
    // text is returned whole, because a file may really be called "H notes".
    if (!showsHidden() || text.isNull() || text.length() < 2)
        return text;
    return text.mid(2);
}

void RqFileDialog::refresh()
{
    if (!created_)
        return;
    // An unusable directory silently gives way to the default one.
    RtStr dir = directory_;
    // Leaves dir null for the cases that need the default directory: an empty text, a path that is
    // no directory, or a missing one the user does not want created. An existing relative path is
    // made absolute.
    if (!dir.isNull()) {
        if (dir.length() == 0) {
            dir = RtStr();
        } else if (RtFileExists(dir.c_str())) {
            if (!RtIsDirectory(dir.c_str(), true))
                dir = RtStr();
            else if (dir[0] != '/')
                dir = RtAbsolutePath(dir);
        } else if (!RqAskCreateDirectory(filterEdit_, dir)) {
            dir = RtStr();
        }
    }
    if (dir.isNull())
        dir = defaultDirectory();
    directory_ = withTrailingSlash(dir);

    if (dirPattern_.isNull())
        dirPattern_ = "*";
    // The pattern is compared with bare names, which hold no slash, so one with a slash could not
    // match any file.
    if (filePattern_.isNull() || filePattern_.findChar('/'))
        filePattern_ = "*";
    setFilter(directory_ + filePattern_);

    // Carries a single file name over to the new directory: with "/a/x.txt" in the field and
    // directory_ now "/b/", the field becomes "/b/x.txt". If the field is empty or names a
    // directory, or several files are selected, it gets the directory alone. This has to come
    // before the lists are emptied, since it counts the selected files.
    const RtStr typed = textOf(selectionEdit_);
    if (fileList_->selectedCount() < 2 && !isEmpty(typed) && !endsWithSlash(typed) &&
        !isDirectory(typed))
        setSelectionText(directory_ + RtBaseName(typed));
    else
        setSelectionText(directory_);
    // Undoes the lock that a multiple selection puts on the field.
    RqSetFieldReadOnly(selectionEdit_, false);

    {
        // A broken configuration file must leave nothing behind.
        RtStatus saved(RtGlobalStatus);
        // Putting the saved copy back also keeps records made before this call, which a plain
        // clear after loading would lose.
        RtGlobalStatus.clear();
        dirConfig_.load(directory_);
        RtGlobalStatus = saved;
    }

    RtStrMatcher dirMatcher;
    dirMatcher.setPattern(dirPattern_.c_str(), true, false);
    RtStrMatcher fileMatcher;
    fileMatcher.setPattern(filePattern_.c_str(), true, false);
    const bool marks = showsHidden();
    const RtStr configName = RtDirConfig::fileName();
    RtDArray<RtStr> dirs;
    RtDArray<RtStr> files;
    // Added without asking the directory pattern, so that the way up stays available under any
    // filter; the root has no parent to go to.
    if (directory_ != "/")
        dirs.append(RtStr(".."));
    const RtDArray<RtStr> names = listDirectory();
    for (int i = 0; i < names.count; ++i) {
        const RtStr& name = names[i];
        const RtStr path = directory_ + name;
        // An entry may vanish between the listing and this check.
        if (!RtFileExists(path.c_str()))
            continue;
        if (RtIsDirectory(path.c_str(), true)) {
            if (dirMatcher.matches(name.c_str()))
                dirs.append(name);
        } else if (fileMatcher.matches(name.c_str()) && name != configName) {
            const bool hidden = dirConfig_.isHidden(name);
            // While marks are on, every row gets a two-character prefix, hidden or not, because
            // stripHiddenMark() cuts two characters from each. With "  " missing, "notes" would
            // come back as "tes".
            if (marks)
                files.append(RtStr(hidden ? "H " : "  ") + name);
            else if (!hidden)
                files.append(name);
        }
    }
    dirList_->removeAllItems();
    RtDArray<void*> noData;
    // The data pointers stay null, since rows are looked up by text or position; the array only
    // has to match the texts in length.
    noData.resizeFill(dirs.count, nullptr);
    dirList_->addItems(dirs, noData);
    fileList_->removeAllItems();
    noData.resizeFill(files.count, nullptr);
    fileList_->addItems(files, noData);
}

void RqFileDialog::goToDirectory(const RtStr& path)
{
    const RtStr before = directory_;
    // Quiet, so moving this way adds no history entry from setDirectory().
    setDirectory(path, false, true);
    // Nothing is listed again when the directory stays the same, which includes a failed move that
    // ends in the default directory already shown.
    if (directory_ == before)
        return;
    refresh();
    // A copy, because a selection change in the file list assigns selectedPath_ while the item is
    // being selected.
    const RtStr selection = selectedPath_;
    if (!isEmpty(selection))
        selectPathItem(selection);
}

void RqFileDialog::goToPath(const RtStr& path, bool onlyWhenShown)
{
    // Stored even when the dialog is hidden and onlyWhenShown skips the rest; afterShow() then
    // goes to this path on the next show.
    selectedPath_ = path;
    if (!onlyWhenShown || isShown()) {
        const bool pathIsDir = isDirectory(path);
        const RtStr dir = directoryOf(this, path, pathIsDir);
        if (dir.isNull())
            return;
        bool refreshed = false;
        // An existing directory is listed anew even if it is the current one, so files made since
        // the last refresh show up. The file pattern is kept here.
        if ((dir != directory_ && pathIsDir) || exists(dir)) {
            directory_ = dir;
            refresh();
            refreshed = true;
        }
        // Reached only when dir is not on disk, so refresh() will offer to create it. The pattern
        // is widened to "*" to keep an old filter from leaving out the wanted file.
        if (!refreshed && (pathIsDir || !hasFileItem(RtBaseName(path), nullptr))) {
            directory_ = dir;
            filePattern_ = "*";
            refresh();
        }
        if (!isEmpty(path))
            selectPathItem(path);
        rememberDirectory(dir);
        // Selecting a text that is not in the history would leave the box with no current entry.
        if (dirHistory_ && dirHistory_->hasItemText(dir))
            selectDirHistoryEntry(dir);
    }
    // Done last, because refresh() and the list selection write to the field as well; the caller's
    // path has to be what remains.
    if (created_)
        setSelectionText(isEmpty(path) ? RtStr("") : path);
}

// ---- showing ----

void RqFileDialog::checkSortToggle()
{
    RqToolToggle* current = sortKey == SortByTime ? sortByTime_ : sortByName_;
    if (!current)
        return;
    const QSignalBlocker blocker(current);
    current->setChecked(true);
}

void RqFileDialog::focusSelection()
{
    selectionEdit_->setFocus(Qt::OtherFocusReason);
    // Puts the cursor behind the text without marking it, so typing adds to the path instead of
    // replacing it.
    selectionEdit_->end(false);
}

void RqFileDialog::beforeShow()
{
    if (firstShow_) {
        // Keeps the directory the dialog had when it was first shown; later shows do not change
        // it.
        startDirectory_ = directory_;
        firstShow_ = false;
    }
    if (!created_)
        return;
    checkSortToggle();
    refreshDirHistory();
}

void RqFileDialog::afterShow()
{
    if (!created_)
        return;
    updateSortArrow();
    // The directory may have been removed since it was set. If the user does not want it back, the
    // default one is listed and the stored selection is not followed.
    if (!directory_.isNull() && !RtFileExists(directory_.c_str()) &&
        !RqAskCreateDirectory(filterEdit_, directory_)) {
        directory_ = defaultDirectory();
        refresh();
        focusSelection();
        return;
    }
    // With no path chosen so far, the directory itself becomes the selection; otherwise the
    // earlier choice is shown again.
    if (selectedPath_.isNull()) {
        if (directory_.isNull() || !RtFileExists(directory_.c_str()))
            directory_ = defaultDirectory();
        setSelectionText(directory_);
        selectedPath_ = directory_;
    } else {
        setSelectionText(selectedPath_);
    }
    // A copy, since goToPath() assigns selectedPath_ while still using its argument.
    const RtStr path = selectedPath_;
    goToPath(path, false);
    focusSelection();
    // Queued for the next turn of the event loop, so it also removes a text selection made while
    // the events of showing are still being handled.
    QTimer::singleShot(0, this, SLOT(_onShowClearSelection()));
}

void RqFileDialog::_onShowClearSelection()
{
    if (selectionEdit_)
        selectionEdit_->deselect();
}

// ---- slots ----

void RqFileDialog::_dirHistCurrentIndexChanged(int index)
{
    // The box reports -1 when no entry is current, for which there is no directory to go to.
    if (index < 0)
        return;
    goToDirectory(dirHistory_->itemText(index));
}

void RqFileDialog::_fileFilterReturnPressed()
{
    // Taken as typed: blanks may belong to a name.
    const RtStr text = textOf(filterEdit_);
    if (isEmpty(text)) {
        // Null values make refresh() fall back to the default directory and to "*".
        directory_ = RtStr();
        filePattern_ = RtStr();
    } else if (endsWithSlash(text)) {
        directory_ = RqResolveDirectory(filterEdit_, text, directory_, nullptr);
        // A pattern with wildcards survives the move to another directory, while a plain file name
        // such as "x.txt" most likely fits only the old one and gives way to "*".
        if (!hasWildcard(filePattern_))
            filePattern_ = "*";
    } else {
        directory_ = RqResolveDirectory(filterEdit_, withTrailingSlash(RtDirName(text)),
                                        directory_, nullptr);
        filePattern_ = RtBaseName(text);
    }
    refresh();
}

void RqFileDialog::_dirFilterReturnPressed()
{
    RtStr text = textOf(dirPatternEdit_);
    // Trimmed, unlike the file filter, so a field of blanks counts as empty and turns back into
    // "*".
    text.trimLeft();
    text.trimRight();
    if (text.length() > 0) {
        dirPattern_ = text;
    } else {
        dirPattern_ = "*";
        showText(dirPatternEdit_, dirPattern_);
    }
    refresh();
}

RtStr RqFileDialog::selectedDirectoryPath() const
{
    const RtArray<RtStr> selected = dirList_->selectedTexts();
    if (selected.count == 0)
        return RtStr();
    // Resolved to the parent instead of being appended, so ".." parts do not pile up in
    // directory_.
    if (selected[0] == "..")
        return withTrailingSlash(RtDirName(directory_));
    return withTrailingSlash(directory_ + selected[0]);
}

void RqFileDialog::_dirItemSelectionChanged()
{
    const RtStr path = selectedDirectoryPath();
    // A single click only previews the directory in the filter field; the lists change on a double
    // click, or on Return in that field.
    if (!path.isNull())
        setFilter(path + (filePattern_.isNull() ? RtStr("") : filePattern_));
    directorySelected();
}

void RqFileDialog::_dirItemDoubleClicked()
{
    // Without a selection the path would be null, and setDirectory() would have to do with that.
    if (!dirList_->hasSelection())
        return;
    goToDirectory(selectedDirectoryPath());
}

void RqFileDialog::_sortByBtnGroupClicked(int id)
{
    setSortBy(id);
}

void RqFileDialog::_showHiddenChanged(bool)
{
    refresh();
}

void RqFileDialog::_fileItemSelectionChanged()
{
    const RtArray<RtStr> selected = fileList_->selectedTexts();
    if (selected.count == 0) {
        setSelectionText(directory_);
        selectedPath_ = directory_;
        RqSetFieldReadOnly(selectionEdit_, false);
    } else if (selected.count == 1) {
        // The mark is cut off first, so the path names the real file: "/a/" and "H x.txt" give
        // "/a/x.txt".
        selectedPath_ = directory_ + stripHiddenMark(selected[0]);
        setSelectionText(selectedPath_);
        RqSetFieldReadOnly(selectionEdit_, false);
    } else {
        // A placeholder, not a path. The field is locked so that it cannot be edited,
        // selectedPath_ is null, and callers get the files from selectedNames().
        setSelectionText("<multiple>");
        selectedPath_ = RtStr();
        RqSetFieldReadOnly(selectionEdit_, true);
    }
    fileSelectionChanged();
}

void RqFileDialog::_fileItemDoubleClicked()
{
    _accept();
}

void RqFileDialog::_showFileListContextMenu(const QPoint& point)
{
    QListWidget* list = fileList_->listWidget();
    QListWidgetItem* item = list->itemAt(point);
    if (!item)
        return;
    // Holds the clicked item while the menu is open, so that _fileHiddenToggled(), which runs
    // inside exec(), acts on it. It is reset afterwards because the item may go away with the next
    // refill of the list.
    menuItem_ = item;
    const RtStr name = stripHiddenMark(RtStr(item->text().toLatin1().constData()));
    QMenu menu(this);
    QAction* hidden = menu.addAction(RqTranslate(context, "Hidden"));
    hidden->setCheckable(true);
    // Set before the signal is connected; otherwise opening the menu on a hidden file would
    // already count as a toggle.
    hidden->setChecked(dirConfig_.isHidden(name));
    connect(hidden, SIGNAL(toggled(bool)), this, SLOT(_fileHiddenToggled(bool)));
    // The point is relative to the list's viewport, not to the list widget with its frame.
    menu.exec(list->viewport()->mapToGlobal(point));
    menuItem_ = nullptr;
}

void RqFileDialog::_fileHiddenToggled(bool hidden)
{
    // The file the menu was opened on, which a right click need not have
    // selected; without a menu, the first selected file.
    int position = 0;
    // Positions count from 1 but widget rows from 0, hence p - 1. Without a menu item the loop
    // does not run at all.
    for (int p = 1; p <= fileList_->count() && menuItem_; ++p) {
        if (fileList_->listWidget()->item(p - 1) == menuItem_)
            position = p;
    }
    if (position == 0) {
        const RtArray<int> selected = fileList_->selectedPositions();
        if (selected.count == 0)
            return;
        position = selected[0];
    }
    const RtStr name = stripHiddenMark(fileList_->itemTextAt(position));
    dirConfig_.setHidden(name, hidden);
    // Saved with each toggle, because refresh() loads the configuration from the directory again.
    dirConfig_.save(directory_);
    if (showsHidden()) {
        // With marks shown the row stays and only its prefix changes.
        fileList_->setItemTextAt(position, RtStr(hidden ? "H " : "  ") + name);
    } else if (hidden) {
        // The row is about to be removed, so the pointer to its item is dropped first.
        menuItem_ = nullptr;
        fileList_->removePosition(position);
        fileList_->updateButtons();
        setSelectionText(directory_);
    }
}

void RqFileDialog::_newDirClicked()
{
    // Made on first use and then kept, so the handler is installed only once.
    if (!newDirDialog_) {
        newDirDialog_ = new RqStrDialog(newButton_, "", "New Directory", "Name:", nullptr);
        newDirDialog_->setColumns(30);
        newDirDialog_->setVerifyHandler(new RtVerifyHandler<RqStrDialog>::BasicHandler<RqFileDialog>(
            this, &RqFileDialog::createNewDirectory));
    }
    newDirDialog_->exec();
}

// Runs as the verify step of the name dialog and answers true only when the directory has been
// made and listed. Each refusal first shows its reason in a box over that dialog.
bool RqFileDialog::createNewDirectory()
{
    const RtStr name = newDirDialog_->value();
    if (isEmpty(name)) {
        RqErrorMessageBox(newDirDialog_, "Enter a directory name.");
        return false;
    }
    const RtStr path = directory_ + name;
    if (RtFileExists(path.c_str())) {
        RqErrorMessageBox(newDirDialog_, RtIsDirectory(path.c_str(), true)
                                             ? "Directory already exists."
                                             : "A file with that name already exists.");
        return false;
    }
    RtStr why;
    if (!RtMakeDirPath(path, &why)) {
        // Adds a record only if the failed call left none, since RqShowGlobalStatus() opens
        // nothing for an empty chain. The "%s" keeps percent signs in a path from being read as
        // format codes.
        if (!RtGlobalStatus.hasRecords())
            RtGlobalStatus.error("%s", isEmpty(why) ? path.c_str() : why.c_str());
        RqShowGlobalStatus(newDirDialog_);
        return false;
    }
    refresh();
    return true;
}

void RqFileDialog::_selectionReturnPressed()
{
    _accept();
}

void RqFileDialog::_accept()
{
    // Read before the handler is asked, so that the handler finds the typed path in selectedPath_.
    selectedPath_ = textOf(selectionEdit_);
    const RtStr dir = RtDirName(selectedPath_);
    // Only the directory part has to exist: "/a/new/x.txt" raises the question when "/a/new" is
    // missing, not when just x.txt is. A refusal keeps the dialog open.
    if (!dir.isNull() && !RtFileExists(dir.c_str()) && !RqAskCreateDirectory(selectionEdit_, dir))
        return;
    if (verifyHandler_ && !verifyHandler_->verify(this))
        return;
    // Closes through QDialog directly, so canOk(), doApply() and the other steps of RqDialog are
    // not run; a subclass has to use the verify handler to object. The directory is remembered
    // only after a choice has been accepted.
    QDialog::accept();
    rememberSelectedDirectory();
}
