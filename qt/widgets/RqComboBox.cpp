/*
 * Wraps a QComboBox and keeps two records of which data pointer belongs to which row: indexMap_
 * leads from row to closure, closures_ from closure to row. Adding and removing must change both
 * together with the inner box, or lookups land on the wrong row. Signals are held back either at
 * the inner box or at this wrapper; both work, because the inner box's change signal is forwarded
 * through this object's own.
 */
#include "qt/widgets/RqComboBox.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QStringList>
#include <QVBoxLayout>

#include "qt/widgets/RqText.h"

namespace {

const char* const context = "RqComboBox";

} // namespace

RqComboBox::RqComboBox(QWidget* parent) : QWidget(parent), comboBox_(nullptr)
{
    QVBoxLayout* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    comboBox_ = new QComboBox;
    layout->addWidget(comboBox_, 1);
    connect(comboBox_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RqComboBox::currentIndexChanged);
}

// The index is the row the item has or is about to get. One closure may be recorded for several
// rows, while a row maps to one closure.
void RqComboBox::record(void* closure, int index)
{
    indexMap_[index] = closure;
    ClosureIndex entry = {closure, index};
    closures_.append(entry);
}

void RqComboBox::appendItem(const RtStr& text, void* closure)
{
    record(closure, comboBox_->count());
    // The first item added to an empty box becomes current, which would otherwise be reported as a
    // change.
    bool blocked = comboBox_->blockSignals(true);
    comboBox_->addItem(RqTranslate(context, text));
    comboBox_->blockSignals(blocked);
}

void RqComboBox::addItems(const RtArray<RtStr>& texts, const RtArray<void*>& closures)
{
    int first = comboBox_->count();
    QStringList list;
    for (int i = 0; i < texts.count; ++i)
        list << RqFromText(texts[i]);
    bool blocked = comboBox_->blockSignals(true);
    comboBox_->addItems(list);
    comboBox_->blockSignals(blocked);
    // Texts beyond the last closure get no record, so dataAt() gives null for their rows.
    for (int i = 0; i < texts.count && i < closures.count; ++i)
        record(closures[i], first + i);
}

void RqComboBox::removeAllItems()
{
    bool blocked = blockSignals(true);
    for (int i = comboBox_->count() - 1; i >= 0; --i)
        comboBox_->removeItem(i);
    indexMap_.clear();
    closures_.resize(0);
    blockSignals(blocked);
}

void RqComboBox::removeItemAt(int index)
{
    if (index < 0 || index >= comboBox_->count())
        return;
    bool blocked = blockSignals(true);
    std::map<int, void*> kept;
    // Rows behind the removed one move up by one: when row 1 of 0, 1, 2 goes, the closure of row 2
    // is kept under 1.
    for (const auto& entry : indexMap_) {
        if (entry.first < index)
            kept[entry.first] = entry.second;
        else if (entry.first > index)
            kept[entry.first - 1] = entry.second;
    }
    indexMap_.swap(kept);
    // Backwards, so that a removal does not shift entries still to be visited.
    for (int i = closures_.count - 1; i >= 0; --i) {
        if (closures_[i].index == index)
            closures_.remove(i, 1);
        else if (closures_[i].index > index)
            --closures_[i].index;
    }
    comboBox_->removeItem(index);
    blockSignals(blocked);
}

void RqComboBox::removeData(void* closure)
{
    // Each removal drops the closure's entry for that item, so this ends.
    for (int index = indexOfData(closure); index >= 0; index = indexOfData(closure))
        removeItemAt(index);
}

void RqComboBox::removeItems(void* closure, int n)
{
    int first = indexOfData(closure);
    if (first < 0)
        return;
    int end = first + n;
    if (end > comboBox_->count())
        end = comboBox_->count();
    // Last row first, since each removal renumbers the rows behind it.
    for (int i = end - 1; i >= first; --i)
        removeItemAt(i);
}

int RqComboBox::indexOfData(void* closure) const
{
    // With a closure recorded more than once, the earliest entry in closures_ wins.
    for (int i = 0; i < closures_.count; ++i) {
        if (closures_[i].closure == closure)
            return closures_[i].index;
    }
    return -1;
}

bool RqComboBox::containsData(void* closure) const
{
    return indexOfData(closure) >= 0;
}

void* RqComboBox::dataAt(int index) const
{
    auto found = indexMap_.find(index);
    return found == indexMap_.end() ? nullptr : found->second;
}

void* RqComboBox::selectedData() const
{
    return dataAt(comboBox_->currentIndex());
}

bool RqComboBox::hasItemText(const RtStr& text) const
{
    // appendItem() stores translated texts, so the wanted text is translated before comparing.
    QString wanted = RqTranslate(context, text);
    for (int i = 0; i < comboBox_->count(); ++i) {
        if (comboBox_->itemText(i) == wanted)
            return true;
    }
    return false;
}

RtStr RqComboBox::itemText(int index) const
{
    return RqToStr(comboBox_->itemText(index));
}

void RqComboBox::setItemText(void* closure, const RtStr& text)
{
    int index = indexOfData(closure);
    if (index >= 0)
        comboBox_->setItemText(index, RqTranslate(context, text));
}

void RqComboBox::setItemEnabledAt(int index, bool enabled)
{
    // Rows are disabled through the QStandardItemModel that a QComboBox has by default; with
    // another kind of model nothing happens.
    QStandardItemModel* model = qobject_cast<QStandardItemModel*>(comboBox_->model());
    if (!model)
        return;
    if (QStandardItem* item = model->item(index))
        item->setEnabled(enabled);
}

void RqComboBox::setItemEnabled(void* closure, bool enabled)
{
    int index = indexOfData(closure);
    if (index >= 0)
        setItemEnabledAt(index, enabled);
}

void RqComboBox::setCurrentIndex(int index, bool notify)
{
    // The earlier state is put back at the end, so notify does not override a caller that has
    // already blocked this widget.
    bool blocked = signalsBlocked();
    if (!notify)
        blockSignals(true);
    comboBox_->setCurrentIndex(index);
    blockSignals(blocked);
}

void RqComboBox::selectData(void* closure, bool notify)
{
    // An unknown closure gives -1 and so clears the selection.
    setCurrentIndex(indexOfData(closure), notify);
}

void RqComboBox::selectText(const RtStr& text, bool notify)
{
    setCurrentIndex(comboBox_->findText(RqTranslate(context, text),
                                        Qt::MatchExactly | Qt::MatchCaseSensitive),
                    notify);
}

int RqComboBox::count() const
{
    return comboBox_->count();
}

int RqComboBox::currentIndex() const
{
    return comboBox_->currentIndex();
}
