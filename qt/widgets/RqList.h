// A list of text items that each carry an opaque data pointer, their
// closure, with an optional title, "S" (select by pattern) and "U"
// (unselect) buttons and a button row below. Positions count from 1.
#ifndef RQ_LIST_H
#define RQ_LIST_H

#include <map>

#include <QListWidget>
#include <QWidget>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "base/RtStrMatcher.h"
#include "qt/widgets/RqListBtns.h"
#include "viewer/RuList.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RqPatternDialog;

// Changes with notify false send no itemSelectionChanged(); the buttons are
// brought up to date either way. Removals never notify.
class RqList : public QWidget, public RuList
{
    Q_OBJECT

public:
    struct PClosureItem
    {
        void* closure;
        QListWidgetItem* item;
    };

    struct ClosureText
    {
        void* closure;
        RtStr text;
    };

    // Keeps a given number of rows visible once told their height.
    class ListWidget : public QListWidget
    {
    public:
        explicit ListWidget(QWidget* parent) : QListWidget(parent), rowHeight(-1), visibleRows(0)
        {
        }
        QSize minimumSizeHint() const override;

        int32_t rowHeight;
        int32_t visibleRows;
    };

    class ListBtnsClient : public RuListBtnsClient<RqList>
    {
    public:
        explicit ListBtnsClient(RqList* list) : list_(list) {}
        bool hasSelection() const override;
        RtArray<int> selectedPositions() const override;
        int topVisiblePosition() const override;
        int bottomVisiblePosition() const override;
        void swapItems(int position1, int position2) override;
        void selectPosition(int position, bool notify) override;
        void setTopPosition(int position) override;
        void setBottomPosition(int position) override;
        int count() const override;
        RqList* list() const override { return list_; }

    private:
        RqList* list_;
    };

    typedef RqListButton<RqList> Button;

    explicit RqList(const char* title = nullptr, QWidget* parent = nullptr);
    ~RqList() override;

    // ---- RuList ----
    int count() const override;
    int selectedCount() const override;
    void removeAllItems() override;
    void removeSelectedItem() override;
    void removeItems(const RtArray<void*>& closures) override;
    bool hasSelection() const override;
    void* selectedData() const override;
    RtDArray<void*> selectedDataArray() const override;
    RtStr itemText(void* closure) const override;
    void scrollToSelection() override;
    void deselectAll(bool notify) override;
    bool containsData(void* closure) const override;
    // In extended mode the closure's items replace the selection.
    void selectData(void* closure, bool notify) override;
    // Selects exactly the items of the closures; true when that changed the
    // selection.
    bool selectDataArray(const RtArray<void*>& closures, bool notify) override;
    void setItemText(void* closure, const RtStr& text, bool keepSelection = true) override;
    void insertItem(const RtStr& text, void* closure, int position) override;
    // The texts are shown as given, untranslated.
    void addItems(const RtArray<RtStr>& texts, const RtArray<void*>& closures) override;
    RtDArray<RtStr> itemTexts() const override;
    RtDArray<void*> itemData() const override;
    RuWidget widget() override;
    void setVisible(bool visible) override;
    void updateButtons() override;
    // Leaves the buttons as they are.
    void appendItem(const RtStr& text, void* closure) override;

    // ---- further operations ----
    // 0 single, 1 extended selection; other values change nothing.
    void setSelectionPolicy(int policy);
    void setSelectionMode(QAbstractItemView::SelectionMode mode);
    QAbstractItemView::SelectionMode selectionMode() const;
    QListWidget* listWidget() const { return listWidget_; }
    QVBoxLayout* mainLayout() const { return mainLayout_; }
    void setTitle(const char* text);
    QLabel* titleLabel() const { return titleLabel_; }
    void addPatternSelectButton();
    void addUnselectAllButton();
    QPushButton* selectButton() const { return selectButton_; }
    QPushButton* unselectButton() const { return unselectButton_; }
    RqPatternDialog* patternDialog() const { return patternDialog_; }
    void setVisibleItemCount(int rows);
    bool hasItemText(const RtStr& text) const;
    void selectItemByText(const RtStr& text, bool notify);
    int positionOfText(const RtStr& text) const;
    RtStr itemTextAt(int position) const;
    void setItemTextAt(int position, const RtStr& text);
    void* dataAt(int position) const;
    QListWidgetItem* itemOfData(void* closure) const;
    void itemsOfData(RtArray<QListWidgetItem*>& out, void* closure) const;
    bool isDataSelected(void* closure) const;
    // Adds the closures' items to the selection, or takes them out of it.
    void selectDatas(const RtArray<void*>& closures, bool notify);
    void deselectDatas(const RtArray<void*>& closures, bool notify);
    // In extended mode the item replaces the selection.
    void selectPosition(int position, bool notify);
    void selectPositions(const RtArray<int>& positions, bool notify);
    int firstSelectedPosition() const;
    RtArray<int> selectedPositions() const;
    RtArray<RtStr> selectedTexts() const;
    bool positionAt(const QPoint& point, int* position) const;
    int topVisiblePosition() const;
    // The item count when no item reaches the bottom of the view.
    int bottomVisiblePosition() const;
    void setTopPosition(int position);
    void setBottomPosition(int position);
    void swapItems(int position1, int position2);
    void removePosition(int position);
    void removeData(void* closure);
    void setItemTexts(const RtArray<ClosureText>& pairs);
    void addItemsFromLists(const RtList<RtStr>& texts, const RtList<void*>& closures);

    // ---- button row ----
    // kind 0: always enabled; 1: enabled while something is selected.
    Button* addButton(const RtStr& label, Button::Action action, void* userData, int kind,
                      int isDefault = 0);
    Button* addButtonWithSensitivity(const RtStr& label, Button::Action action,
                                     Button::Sensitivity sensitivity, void* userData,
                                     int isDefault = 0);
    void addButtonRow();
    void addMoveControl(const RtStr& label, RqListBtns<RqList>::Moved moved, void* movedData,
                        RqListBtns<RqList>::MayMove mayMove, void* mayMoveData,
                        RqListBtns<RqList>::MoveState moveState, void* moveStateData,
                        RqListBtns<RqList>::DoMove doMove, void* doMoveData);
    RqListBtns<RqList>& buttonRow() { return buttonRow_; }

signals:
    void itemSelectionChanged();
    void itemDoubleClicked();

private slots:
    void _itemSelectionChanged();
    void _itemDoubleClicked();
    void _patternApplyClicked();
    void _selectClicked();
    void _unselectClicked();

private:
    QListWidgetItem* itemAt(int position) const;
    int indexOfItem(QListWidgetItem* item) const;
    void forget(QListWidgetItem* item);
    void record(QListWidgetItem* item, void* closure, int index);
    void ensureHeaderRow();
    // Selects or deselects under the notification rule.
    void changeSelection(const QItemSelection& selection, QItemSelectionModel::SelectionFlags how,
                         bool notify);
    QItemSelection selectionOfClosures(const RtArray<void*>& closures) const;
    void clearQuietly();

    QVBoxLayout* mainLayout_;
    QLabel* titleLabel_;
    QHBoxLayout* headerRow_;
    QPushButton* selectButton_;
    QPushButton* unselectButton_;
    ListWidget* listWidget_;
    RqPatternDialog* patternDialog_;
    std::map<QListWidgetItem*, void*> itemMap_;
    RtStrMatcher matcher_;
    ListBtnsClient* listBtnsClient_;
    RqListBtns<RqList> buttonRow_;
    RtDArray<PClosureItem> items_;
};

#endif
