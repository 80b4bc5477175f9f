// The file selection dialog of the Qt build: directory history, filter,
// directory and file lists with hidden-file marks, new directories, and a
// selection field whose OK the owner checks through a verify handler.
#ifndef RQ_FILE_DIALOG_H
#define RQ_FILE_DIALOG_H

#include "base/RtDirConfig.h"
#include "base/RtStr.h"
#include "base/RtVerifyHandler.h"
#include "qt/widgets/RqDialog.h"
#include "viewer/RuFSDialogBase.h"

class QButtonGroup;
class QListWidgetItem;
class QPoint;
class QPushButton;
class RqComboBox;
class RqLineEdit;
class RqList;
class RqStrDialog;
class RqToolToggle;

class RqFileDialog : public RqDialog, public RuFSDialogBase
{
    Q_OBJECT

public:
    RqFileDialog(const char* contextName, QWidget* parent = nullptr,
                 Qt::WindowFlags flags = Qt::WindowFlags());
    explicit RqFileDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~RqFileDialog() override;

    // ---- RuFSDialogBase ----
    const RtStr& directory() const override { return directory_; }
    // The selection field's text as typed.
    const RtStr& selectedPath() const override;
    RtArray<RtStr> selectedNames() const override;
    bool isShown() const override;
    bool isCreated() const override { return created_; }
    bool hasDirectoryItem(const RtStr& name, int* position) const override;
    bool hasFileItem(const RtStr& name, int* position) const override;
    void selectDirectoryItem(const RtStr& name, int position) override;
    void selectFileItem(const RtStr& name, int position) override;
    void goToPath(const RtStr& path, bool onlyWhenShown) override;
    void clearDirHistory() override;
    void addDirHistoryEntry(const RtStr& directory, bool select) override;
    void selectDirHistoryEntry(const RtStr& directory) override;
    void showSortDirection(bool descending) override;
    bool isFilterEditable() const override;
    void setFilter(const RtStr& text) override;
    bool isSelectionEditable() const override;
    void setSelectionText(const RtStr& text) override;

    // The owner builds the widgets once, before the first show.
    void createWidgets();
    // Without force only a usable directory is taken; anything else gives
    // the default directory.
    void setDirectory(const RtStr& path, bool force, bool quiet);
    void setPattern(const RtStr& pattern);
    // Checks the directory and fills both lists from the disk.
    void refresh();
    void goToDirectory(const RtStr& path);
    // Takes ownership; the previous handler is deleted.
    void setVerifyHandler(RtVerifyHandler<RqFileDialog>* handler);
    RtVerifyHandler<RqFileDialog>* verifyHandler() const { return verifyHandler_; }
    // The "New Directory" prompt's check: true once the directory is made.
    bool createNewDirectory();

    // Several files may be selected; set before createWidgets.
    bool multipleSelection;

    const RtStr& filePattern() const { return filePattern_; }
    const RtStr& dirPattern() const { return dirPattern_; }
    const RtStr& startDirectory() const { return startDirectory_; }
    RqComboBox* dirHistory() const { return dirHistory_; }
    RqLineEdit* filterEdit() const { return filterEdit_; }
    RqLineEdit* dirPatternEdit() const { return dirPatternEdit_; }
    RqLineEdit* selectionEdit() const { return selectionEdit_; }
    RqList* dirList() const { return dirList_; }
    RqList* fileList() const { return fileList_; }
    QPushButton* newButton() const { return newButton_; }
    RqToolToggle* showHiddenToggle() const { return showHiddenToggle_; }
    RqToolToggle* sortByNameToggle() const { return sortByName_; }
    RqToolToggle* sortByTimeToggle() const { return sortByTime_; }
    QPushButton* sortDirectionButton() const { return sortDirectionButton_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    RqStrDialog* newDirDialog() const { return newDirDialog_; }

protected:
    // After a directory-list selection and after a file-selection change.
    virtual void directorySelected() {}
    virtual void fileSelectionChanged() {}

    void beforeShow() override;
    void afterShow() override;

private slots:
    void _onShowClearSelection();
    void _dirHistCurrentIndexChanged(int index);
    void _fileFilterReturnPressed();
    void _dirFilterReturnPressed();
    void _newDirClicked();
    void _dirItemSelectionChanged();
    void _dirItemDoubleClicked();
    void _sortByBtnGroupClicked(int id);
    void _showHiddenChanged(bool);
    void _fileItemSelectionChanged();
    void _fileItemDoubleClicked();
    void _fileHiddenToggled(bool hidden);
    void _showFileListContextMenu(const QPoint& point);
    void _selectionReturnPressed();
    void _accept();

private:
    bool showsHidden() const;
    RtStr stripHiddenMark(const RtStr& text) const;
    RtStr selectedDirectoryPath() const;
    void checkSortToggle();
    void focusSelection();

    bool created_;
    bool firstShow_;
    mutable RtStr selectedPath_;
    RqStrDialog* newDirDialog_;
    RqComboBox* dirHistory_;
    RqToolToggle* sortByName_;
    RqToolToggle* sortByTime_;
    QPushButton* sortDirectionButton_;
    QButtonGroup* sortGroup_;
    RtStr startDirectory_;
    RtStr directory_;
    RtStr filePattern_;
    RtStr dirPattern_;
    RtDirConfig dirConfig_;
    RqList* dirList_;
    RqList* fileList_;
    RqLineEdit* filterEdit_;
    RqLineEdit* dirPatternEdit_;
    QPushButton* newButton_;
    RqToolToggle* showHiddenToggle_;
    RqLineEdit* selectionEdit_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    // The file the "Hidden" action was opened on.
    QListWidgetItem* menuItem_;
    RtVerifyHandler<RqFileDialog>* verifyHandler_;
};

// Asks whether to make the missing directory; true only when it was made.
bool RqAskCreateDirectory(QWidget* parent, const RtStr& path);
// The path when it is (or, asked, becomes) a directory; otherwise failed is
// set and the fallback (or the default directory) returned.
RtStr RqResolveDirectory(QWidget* parent, const RtStr& path, const RtStr& fallback,
                         bool* failed);

#endif
