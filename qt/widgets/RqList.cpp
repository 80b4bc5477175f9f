/*
 * Shows a list of texts, each item paired with a closure pointer, with an optional header above
 * and a row of buttons. The same rows are kept in three places: QListWidget draws them, items_
 * pairs closure and item in row order, and itemMap_ leads from item to closure, so a row added or
 * removed in one must change in all. Callers count positions from 1, with 0 for none. Selection
 * changes made in code pass through changeSelection(), which can silence the list; the slots then
 * stay quiet, and the callers bring the buttons up to date themselves.
 */
#include "qt/widgets/RqList.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "qt/widgets/RqMessageBox.h"
#include "qt/widgets/RqPatternDialog.h"
#include "qt/widgets/RqText.h"
#include "qt/widgets/RqWidgetHandle.h"

namespace {

// Untranslated text is Latin-1, as the texts read back from the list are.
QString translated(const RtStr& text)
{
    return RqTranslate("RqList", text.isNull() ? "" : text.c_str());
}

RtStr latin1(const QString& text)
{
    return RtStr(text.toLatin1().constData());
}

QString plain(const RtStr& text)
{
    return QString::fromLatin1(text.isNull() ? "" : text.c_str());
}

} // namespace

// With a row height of at least 1, asks for room for visibleRows rows: five rows of 18 pixels with
// margins of 1 above and below give 92.
QSize RqList::ListWidget::minimumSizeHint() const
{
    const QSize base = QListWidget::minimumSizeHint();
    if (rowHeight < 1)
        return base;
    const QMargins m = contentsMargins();
    return QSize(base.width(), m.top() + m.bottom() + visibleRows * rowHeight);
}

// ---- ListBtnsClient ----

bool RqList::ListBtnsClient::hasSelection() const
{
    // With no list behind it the client answers like an empty one: no selection, no positions, a
    // count of 0, and requests to change something do nothing.
    return list_ && list_->hasSelection();
}

RtArray<int> RqList::ListBtnsClient::selectedPositions() const
{
    return list_ ? list_->selectedPositions() : RtArray<int>();
}

int RqList::ListBtnsClient::topVisiblePosition() const
{
    return list_ ? list_->topVisiblePosition() : 0;
}

int RqList::ListBtnsClient::bottomVisiblePosition() const
{
    return list_ ? list_->bottomVisiblePosition() : 0;
}

void RqList::ListBtnsClient::swapItems(int position1, int position2)
{
    if (list_)
        list_->swapItems(position1, position2);
}

void RqList::ListBtnsClient::selectPosition(int position, bool notify)
{
    if (list_)
        list_->selectPosition(position, notify);
}

void RqList::ListBtnsClient::setTopPosition(int position)
{
    if (list_)
        list_->setTopPosition(position);
}

void RqList::ListBtnsClient::setBottomPosition(int position)
{
    if (list_)
        list_->setBottomPosition(position);
}

int RqList::ListBtnsClient::count() const
{
    return list_ ? list_->count() : 0;
}

// ---- RqList ----

RqList::RqList(const char* title, QWidget* parent)
    : QWidget(parent), mainLayout_(new QVBoxLayout(this)), titleLabel_(nullptr),
      headerRow_(nullptr), selectButton_(nullptr), unselectButton_(nullptr),
      listWidget_(nullptr), patternDialog_(nullptr), listBtnsClient_(new ListBtnsClient(this)),
      buttonRow_(this)
{
    buttonRow_.client = listBtnsClient_;
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    mainLayout_->setSpacing(2);
    if (title) {
        ensureHeaderRow();
        titleLabel_ = new QLabel(translated(title), this);
        headerRow_->addWidget(titleLabel_, 0);
    }
    listWidget_ = new ListWidget(this);
    // A long list (thousands of cameras) is laid out a hundred items per
    // turn of the event loop instead of all before the window's first
    // picture; short lists are laid out at once as before.
    listWidget_->setLayoutMode(QListView::Batched);
    listWidget_->setBatchSize(100);
    connect(listWidget_, SIGNAL(itemSelectionChanged()), this, SLOT(_itemSelectionChanged()));
    connect(listWidget_, SIGNAL(itemDoubleClicked(QListWidgetItem*)), this,
            SLOT(_itemDoubleClicked()));
    mainLayout_->addWidget(listWidget_, 1);
}

RqList::~RqList()
{
    delete listBtnsClient_;
}

void RqList::ensureHeaderRow()
{
    if (headerRow_)
        return;
    headerRow_ = new QHBoxLayout;
    // Index 0 puts the header above the list even when a title or button asks for it long after
    // construction.
    mainLayout_->insertLayout(0, headerRow_, 0);
}

QListWidgetItem* RqList::itemAt(int position) const
{
    // Positions run from 1 to the count, so position 3 is items_[2]. The null result for all
    // others serves other methods as their range check.
    if (position < 1 || position > items_.count)
        return nullptr;
    return items_[position - 1].item;
}

int RqList::indexOfItem(QListWidgetItem* item) const
{
    for (int i = 0; i < items_.count; ++i) {
        if (items_[i].item == item)
            return i;
    }
    return -1;
}

// Call this after the item has gone into listWidget_, with the same row as index: the methods here
// use an index into items_ as a row number.
void RqList::record(QListWidgetItem* item, void* closure, int index)
{
    itemMap_[item] = closure;
    PClosureItem entry = {closure, item};
    items_.insert(index, 1, entry);
}

void RqList::forget(QListWidgetItem* item)
{
    itemMap_.erase(item);
    const int i = indexOfItem(item);
    if (i >= 0)
        items_.remove(i, 1);
}

int RqList::count() const
{
    return listWidget_->count();
}

int RqList::selectedCount() const
{
    return listWidget_->selectedItems().count();
}

void RqList::removeAllItems()
{
    {
        // The block keeps _itemSelectionChanged() from updating the buttons during the loop, when
        // items_ still holds items already deleted and selectedPositions() would read them. Going
        // from the last row up leaves the remaining row numbers valid.
        const QSignalBlocker blocker(this);
        for (int row = listWidget_->count() - 1; row >= 0; --row) {
            QListWidgetItem* item = listWidget_->takeItem(row);
            itemMap_.erase(item);
            delete item;
        }
        items_.resize(0);
    }
    updateButtons();
}

void RqList::removeSelectedItem()
{
    const QList<QListWidgetItem*> selected = listWidget_->selectedItems();
    if (selected.isEmpty())
        return;
    {
        const QSignalBlocker blocker(this);
        // One item goes, even when several are selected: the first in the order of
        // selectedItems(), which need not be the topmost.
        QListWidgetItem* item = selected.first();
        listWidget_->takeItem(listWidget_->row(item));
        forget(item);
        delete item;
    }
    updateButtons();
}

void RqList::removeItems(const RtArray<void*>& closures)
{
    // Each entry removes one item, so a closure listed twice removes two items that share it. An
    // unknown one is passed over.
    for (int i = 0; i < closures.count; ++i)
        removeData(closures[i]);
    updateButtons();
}

bool RqList::hasSelection() const
{
    return !listWidget_->selectedItems().isEmpty();
}

void* RqList::selectedData() const
{
    const RtDArray<void*> data = selectedDataArray();
    return data.count > 0 ? data[0] : nullptr;
}

RtDArray<void*> RqList::selectedDataArray() const
{
    RtDArray<void*> out;
    for (QListWidgetItem* item : listWidget_->selectedItems()) {
        auto it = itemMap_.find(item);
        out.append(it == itemMap_.end() ? nullptr : it->second);
    }
    return out;
}

RtStr RqList::itemText(void* closure) const
{
    QListWidgetItem* item = itemOfData(closure);
    return item ? latin1(item->text()) : RtStr();
}

void RqList::scrollToSelection()
{
    const QList<QListWidgetItem*> selected = listWidget_->selectedItems();
    if (!selected.isEmpty())
        listWidget_->scrollToItem(selected.first());
}

// Applies the whole selection in one call, so listeners hear of one change at most. Without notify
// the signals of this widget are blocked, not those of listWidget_: the view still takes in the
// change, and _itemSelectionChanged() returns at once. The buttons are then not updated here, so
// callers do it afterwards. A list that was already blocked stays blocked.
void RqList::changeSelection(const QItemSelection& selection,
                             QItemSelectionModel::SelectionFlags how, bool notify)
{
    const bool wasBlocked = signalsBlocked();
    if (!notify)
        blockSignals(true);
    listWidget_->selectionModel()->select(selection, how);
    blockSignals(wasBlocked);
}

void RqList::clearQuietly()
{
    changeSelection(QItemSelection(), QItemSelectionModel::Clear, false);
}

void RqList::deselectAll(bool notify)
{
    changeSelection(QItemSelection(), QItemSelectionModel::Clear, notify);
    updateButtons();
}

bool RqList::containsData(void* closure) const
{
    return itemOfData(closure) != nullptr;
}

// Takes every item whose closure is listed, including several that share one. Row i of the model
// is items_[i].
QItemSelection RqList::selectionOfClosures(const RtArray<void*>& closures) const
{
    QItemSelection selection;
    for (int i = 0; i < items_.count; ++i) {
        for (int k = 0; k < closures.count; ++k) {
            if (items_[i].closure == closures[k]) {
                const QModelIndex index = listWidget_->model()->index(i, 0);
                selection.select(index, index);
                break;
            }
        }
    }
    return selection;
}

void RqList::selectData(void* closure, bool notify)
{
    // In extended mode the old selection is cleared without a signal, so that listeners hear once,
    // of the new item, and not of an empty selection in between.
    if (listWidget_->selectionMode() == QAbstractItemView::ExtendedSelection)
        clearQuietly();
    RtDArray<void*> one;
    one.append(closure);
    selectDatas(one, notify);
}

// Replaces the selection and tells whether the selected positions changed, with or without notify.
// selectedPositions() gives them in rising order, so comparing pairs is enough: {1, 3} and {1, 4}
// have equal counts but differ in the second entry, hence true.
bool RqList::selectDataArray(const RtArray<void*>& closures, bool notify)
{
    const RtArray<int> before = selectedPositions();
    changeSelection(selectionOfClosures(closures), QItemSelectionModel::ClearAndSelect, notify);
    updateButtons();
    const RtArray<int> after = selectedPositions();
    if (before.count != after.count)
        return true;
    for (int i = 0; i < before.count; ++i) {
        if (before[i] != after[i])
            return true;
    }
    return false;
}

void RqList::setItemText(void* closure, const RtStr& text, bool)
{
    if (QListWidgetItem* item = itemOfData(closure))
        item->setText(translated(text));
}

void RqList::insertItem(const RtStr& text, void* closure, int position)
{
    int index = position - 1;
    // Position 0 and positions beyond the end append. With three items, position 2 becomes index
    // 1, and 0, 4 and 9 all become index 3.
    if (index < 0 || index > items_.count)
        index = items_.count;
    QListWidgetItem* item = new QListWidgetItem(translated(text));
    listWidget_->insertItem(index, item);
    record(item, closure, index);
    updateButtons();
}

// Texts are shown as given, not translated as in insertItem(). A text without a matching closure
// gets a null one; surplus closures are ignored.
void RqList::addItems(const RtArray<RtStr>& texts, const RtArray<void*>& closures)
{
    QStringList list;
    for (int i = 0; i < texts.count; ++i)
        list.append(plain(texts[i]));
    const int first = listWidget_->count();
    listWidget_->addItems(list);
    for (int i = 0; i < texts.count; ++i)
        record(listWidget_->item(first + i), i < closures.count ? closures[i] : nullptr,
               first + i);
    updateButtons();
}

RtDArray<RtStr> RqList::itemTexts() const
{
    RtDArray<RtStr> out;
    for (int i = 0; i < items_.count; ++i)
        out.append(latin1(items_[i].item->text()));
    return out;
}

RtDArray<void*> RqList::itemData() const
{
    RtDArray<void*> out;
    for (int i = 0; i < items_.count; ++i)
        out.append(items_[i].closure);
    return out;
}

RuWidget RqList::widget()
{
    return RqWidgetHandle(this);
}

void RqList::setVisible(bool visible)
{
    QWidget::setVisible(visible);
}

void RqList::updateButtons()
{
    buttonRow_.updateButtons();
}

void RqList::appendItem(const RtStr& text, void* closure)
{
    QListWidgetItem* item = new QListWidgetItem(translated(text));
    listWidget_->addItem(item);
    record(item, closure, items_.count);
}

void RqList::setSelectionPolicy(int policy)
{
    if (policy == 0)
        listWidget_->setSelectionMode(QAbstractItemView::SingleSelection);
    else if (policy == 1)
        listWidget_->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void RqList::setSelectionMode(QAbstractItemView::SelectionMode mode)
{
    listWidget_->setSelectionMode(mode);
}

QAbstractItemView::SelectionMode RqList::selectionMode() const
{
    return listWidget_->selectionMode();
}

void RqList::setTitle(const char* text)
{
    if (!titleLabel_) {
        ensureHeaderRow();
        titleLabel_ = new QLabel(this);
        headerRow_->insertWidget(0, titleLabel_, 0);
    }
    titleLabel_->setText(translated(text));
}

void RqList::addPatternSelectButton()
{
    if (selectButton_)
        return;
    selectButton_ = new QPushButton(translated("S"), this);
    selectButton_->setObjectName("list_selectBtn");
    selectButton_->setStyleSheet(
        "QPushButton#list_selectBtn {  padding-left: 5px;  padding-right: 5px;}");
    connect(selectButton_, SIGNAL(clicked()), this, SLOT(_selectClicked()));
    if (!headerRow_) {
        ensureHeaderRow();
        headerRow_->addStretch();
        headerRow_->addWidget(selectButton_);
    } else if (unselectButton_) {
        // The row is already stretch, U or title, stretch, U. Index 1 or 2 puts the new button
        // right behind the stretch, so the order S, U holds whichever button was added first.
        headerRow_->insertWidget(titleLabel_ ? 2 : 1, selectButton_);
    } else {
        headerRow_->addStretch();
        headerRow_->addWidget(selectButton_);
    }
}

void RqList::addUnselectAllButton()
{
    if (unselectButton_)
        return;
    unselectButton_ = new QPushButton(translated("U"), this);
    unselectButton_->setObjectName("list_unselectBtn");
    unselectButton_->setStyleSheet(
        "QPushButton#list_unselectBtn {  padding-left: 5px;  padding-right: 5px;}");
    connect(unselectButton_, SIGNAL(clicked()), this, SLOT(_unselectClicked()));
    const bool fresh = !headerRow_;
    ensureHeaderRow();
    if (fresh || !selectButton_)
        headerRow_->addStretch();
    headerRow_->addWidget(unselectButton_);
}

void RqList::setVisibleItemCount(int rows)
{
    // A real item is needed to measure a row in the current font and style. It goes into
    // listWidget_ alone, not into items_, and has to be gone again before positions are used;
    // deleting a QListWidgetItem takes it out of its list. The blocked signals hide both steps.
    QListWidgetItem* probe = new QListWidgetItem("Testing 999");
    {
        const QSignalBlocker blocker(listWidget_);
        listWidget_->insertItem(0, probe);
        listWidget_->rowHeight = listWidget_->visualItemRect(probe).height();
        delete probe;
    }
    listWidget_->visibleRows = rows;
    listWidget_->updateGeometry();
}

bool RqList::hasItemText(const RtStr& text) const
{
    return positionOfText(text) > 0;
}

void RqList::selectItemByText(const RtStr& text, bool notify)
{
    const int position = positionOfText(text);
    if (position == 0)
        return;
    const QModelIndex index = listWidget_->model()->index(position - 1, 0);
    changeSelection(QItemSelection(index, index), QItemSelectionModel::ClearAndSelect, notify);
    updateButtons();
}

// Compares with the texts as shown, so an item whose text was translated is found by its
// translation. Of equal texts the first counts; 0 means none.
int RqList::positionOfText(const RtStr& text) const
{
    if (text.isNull())
        return 0;
    const QString wanted = QString::fromLatin1(text.c_str());
    for (int i = 0; i < items_.count; ++i) {
        if (items_[i].item->text() == wanted)
            return i + 1;
    }
    return 0;
}

RtStr RqList::itemTextAt(int position) const
{
    QListWidgetItem* item = itemAt(position);
    return item ? latin1(item->text()) : RtStr();
}

void RqList::setItemTextAt(int position, const RtStr& text)
{
    if (QListWidgetItem* item = itemAt(position))
        item->setText(translated(text));
}

void* RqList::dataAt(int position) const
{
    return position >= 1 && position <= items_.count ? items_[position - 1].closure : nullptr;
}

// Several items may share a closure; the first in row order is taken. Methods that look items up
// here, such as setItemText() and removeData(), thus act on that one alone, while itemsOfData()
// gathers all.
QListWidgetItem* RqList::itemOfData(void* closure) const
{
    for (int i = 0; i < items_.count; ++i) {
        if (items_[i].closure == closure)
            return items_[i].item;
    }
    return nullptr;
}

void RqList::itemsOfData(RtArray<QListWidgetItem*>& out, void* closure) const
{
    out.resize(0);
    for (int i = 0; i < items_.count; ++i) {
        if (items_[i].closure == closure)
            out.append(items_[i].item);
    }
}

bool RqList::isDataSelected(void* closure) const
{
    for (int i = 0; i < items_.count; ++i) {
        // An unselected item does not end the search, as a later one with the same closure may be
        // selected.
        if (items_[i].closure == closure && items_[i].item->isSelected())
            return true;
    }
    return false;
}

void RqList::selectDatas(const RtArray<void*>& closures, bool notify)
{
    changeSelection(selectionOfClosures(closures), QItemSelectionModel::Select, notify);
    updateButtons();
}

void RqList::deselectDatas(const RtArray<void*>& closures, bool notify)
{
    changeSelection(selectionOfClosures(closures), QItemSelectionModel::Deselect, notify);
    updateButtons();
}

void RqList::selectPosition(int position, bool notify)
{
    if (listWidget_->selectionMode() == QAbstractItemView::ExtendedSelection)
        clearQuietly();
    if (itemAt(position)) {
        const QModelIndex index = listWidget_->model()->index(position - 1, 0);
        // A single-selection list never holds two items.
        const bool single = listWidget_->selectionMode() == QAbstractItemView::SingleSelection;
        changeSelection(QItemSelection(index, index),
                        single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select,
                        notify);
    }
    updateButtons();
}

void RqList::selectPositions(const RtArray<int>& positions, bool notify)
{
    // Gathered into one selection, so that many positions give one signal at most; positions out
    // of range are left out.
    QItemSelection selection;
    for (int i = 0; i < positions.count; ++i) {
        if (itemAt(positions[i])) {
            const QModelIndex index = listWidget_->model()->index(positions[i] - 1, 0);
            selection.select(index, index);
        }
    }
    changeSelection(selection, QItemSelectionModel::Select, notify);
    updateButtons();
}

int RqList::firstSelectedPosition() const
{
    for (int i = 0; i < items_.count; ++i) {
        if (items_[i].item->isSelected())
            return i + 1;
    }
    return 0;
}

RtArray<int> RqList::selectedPositions() const
{
    // Built by walking the rows, so the positions rise whatever the order in which the items were
    // selected. selectedTexts() and selectedDataArray() follow selectedItems() and need not line
    // up with them.
    RtArray<int> out;
    for (int i = 0; i < items_.count; ++i) {
        if (items_[i].item->isSelected())
            out.append(i + 1);
    }
    return out;
}

RtArray<RtStr> RqList::selectedTexts() const
{
    RtArray<RtStr> out;
    for (QListWidgetItem* item : listWidget_->selectedItems())
        out.append(latin1(item->text()));
    return out;
}

bool RqList::positionAt(const QPoint& point, int* position) const
{
    QListWidgetItem* item = listWidget_->itemAt(point);
    if (!item)
        return false;
    if (position)
        *position = listWidget_->row(item) + 1;
    return true;
}

int RqList::topVisiblePosition() const
{
    QListWidgetItem* item = listWidget_->itemAt(0, 0);
    return item ? listWidget_->row(item) + 1 : 0;
}

int RqList::bottomVisiblePosition() const
{
    // When the rows end above the lower edge no item is found there and the last position is
    // given: 5 for five items in a tall list, 0 for an empty one.
    QListWidgetItem* item = listWidget_->itemAt(0, listWidget_->viewport()->height() - 1);
    return item ? listWidget_->row(item) + 1 : count();
}

void RqList::setTopPosition(int position)
{
    if (QListWidgetItem* item = itemAt(position))
        listWidget_->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void RqList::setBottomPosition(int position)
{
    if (QListWidgetItem* item = itemAt(position))
        listWidget_->scrollToItem(item, QAbstractItemView::PositionAtBottom);
}

// Exchanges texts and closures while both items stay in their rows. Rows 1 (A, a) and 2 (B, b)
// become 1 (B, b) and 2 (A, a). The selection stays with the row, so whoever moves an entry also
// has to select its new position.
void RqList::swapItems(int position1, int position2)
{
    QListWidgetItem* a = itemAt(position1);
    QListWidgetItem* b = itemAt(position2);
    if (!a || !b || a == b)
        return;
    const RtStr textA = latin1(a->text());
    a->setText(translated(latin1(b->text())));
    b->setText(translated(textA));
    PClosureItem& ea = items_[position1 - 1];
    PClosureItem& eb = items_[position2 - 1];
    void* closure = ea.closure;
    ea.closure = eb.closure;
    eb.closure = closure;
    // itemMap_ has to follow, or selectedData() would return the closure from before the swap.
    itemMap_[a] = ea.closure;
    itemMap_[b] = eb.closure;
}

void RqList::removePosition(int position)
{
    QListWidgetItem* item = itemAt(position);
    if (!item)
        return;
    {
        // Taking out a selected item makes listWidget_ report a change while items_ still lists
        // the item. The block keeps the buttons from being updated in that state; they follow once
        // both tables agree again.
        const QSignalBlocker blocker(this);
        listWidget_->takeItem(position - 1);
        forget(item);
        delete item;
    }
    updateButtons();
}

void RqList::removeData(void* closure)
{
    QListWidgetItem* item = itemOfData(closure);
    if (!item)
        return;
    removePosition(indexOfItem(item) + 1);
}

void RqList::setItemTexts(const RtArray<ClosureText>& pairs)
{
    // With painting held back, many new texts cost one repaint. The former setting comes back at
    // the end, so a caller that had switched updates off finds them still off.
    const bool wasEnabled = updatesEnabled();
    setUpdatesEnabled(false);
    for (int i = 0; i < pairs.count; ++i)
        setItemText(pairs[i].closure, pairs[i].text);
    setUpdatesEnabled(wasEnabled);
}

void RqList::addItemsFromLists(const RtList<RtStr>& texts, const RtList<void*>& closures)
{
    RtDArray<RtStr> textArray;
    RtDArray<void*> closureArray;
    RtDLListReadCursor t(texts);
    RtDLListReadCursor c(closures);
    // Walks both lists in step and ends with the shorter, so texts without a closure are dropped
    // here, whereas addItems() would add them with a null one.
    for (; t.isValid() && c.isValid(); t.next(), c.next()) {
        textArray.append(*static_cast<const RtStr*>(t.data()));
        closureArray.append(*static_cast<void* const*>(c.data()));
    }
    addItems(textArray, closureArray);
}

RqList::Button* RqList::addButton(const RtStr& label, Button::Action action, void* userData,
                                  int kind, int isDefault)
{
    return buttonRow_.addButton(label, action, nullptr, userData, kind, isDefault);
}

RqList::Button* RqList::addButtonWithSensitivity(const RtStr& label, Button::Action action,
                                                 Button::Sensitivity sensitivity, void* userData,
                                                 int isDefault)
{
    return buttonRow_.addButton(label, action, sensitivity, userData, Button::AsksCallback,
                                isDefault);
}

void RqList::addButtonRow()
{
    buttonRow_.addButtonRow();
}

void RqList::addMoveControl(const RtStr& label, RqListBtns<RqList>::Moved moved, void* movedData,
                            RqListBtns<RqList>::MayMove mayMove, void* mayMoveData,
                            RqListBtns<RqList>::MoveState moveState, void* moveStateData,
                            RqListBtns<RqList>::DoMove doMove, void* doMoveData)
{
    buttonRow_.addMoveControl(label, moved, movedData, mayMove, mayMoveData, moveState,
                              moveStateData, doMove, doMoveData);
}

// ---- slots ----

void RqList::_itemSelectionChanged()
{
    // Blocked signals mean a silent change: the code making it updates the buttons itself.
    // Otherwise the buttons come first, so that listeners find them in their new state.
    if (signalsBlocked())
        return;
    updateButtons();
    emit itemSelectionChanged();
}

void RqList::_itemDoubleClicked()
{
    if (signalsBlocked())
        return;
    updateButtons();
    emit itemDoubleClicked();
}

void RqList::_selectClicked()
{
    // Made at the first click and kept, so the connection exists once and each Apply runs the slot
    // a single time.
    if (!patternDialog_) {
        patternDialog_ = new RqPatternDialog(selectButton_);
        patternDialog_->setWindowTitle(translated("Select"));
        connect(patternDialog_, SIGNAL(applyClicked()), this, SLOT(_patternApplyClicked()));
    }
    patternDialog_->exec();
}

void RqList::_patternApplyClicked()
{
    const RtStr pattern = patternDialog_->pattern();
    matcher_.setPattern(pattern.c_str(), true, false);
    if (!matcher_.isValid()) {
        RqErrorMessageBox(patternDialog_, "Invalid pattern.");
        return;
    }
    RtArray<int> matches;
    for (int i = 0; i < items_.count; ++i) {
        if (matcher_.matches(items_[i].item->text().toLatin1().constData()))
            matches.append(i + 1);
    }
    if (matches.count == 0) {
        if (hasSelection())
            deselectAll(true);
        return;
    }
    const QAbstractItemView::SelectionMode mode = listWidget_->selectionMode();
    if (mode == QAbstractItemView::MultiSelection || mode == QAbstractItemView::ExtendedSelection) {
        // selectPositions() only adds, so the old selection has to go first. Listeners may hear
        // twice, of the empty selection and of the matches.
        if (hasSelection())
            deselectAll(true);
        selectPositions(matches, true);
    } else {
        // With room for one item, repeated Apply steps through the matches: for matches 2, 5 and 9
        // a selection at 5 moves to 9, and one at 9, or at a row that does not match, goes to 2.
        // The loop stops one short of the end, so the last match wraps to the first.
        int choice = matches[0];
        if (hasSelection()) {
            const int p = firstSelectedPosition();
            for (int i = 0; i + 1 < matches.count; ++i) {
                if (matches[i] == p) {
                    choice = matches[i + 1];
                    break;
                }
            }
        }
        selectPosition(choice, true);
    }
    scrollToSelection();
}

void RqList::_unselectClicked()
{
    deselectAll(true);
}
