// A combo box whose items each carry an opaque data pointer, their closure,
// addressed by closure or by index.
#ifndef RQ_COMBO_BOX_H
#define RQ_COMBO_BOX_H

#include <map>

#include <QWidget>

#include "base/RtArray.h"
#include "base/RtStr.h"

class QComboBox;

// Inserting and removing items never reports a change; selecting reports
// exactly when asked to.
class RqComboBox : public QWidget
{
    Q_OBJECT

public:
    struct ClosureIndex
    {
        void* closure;
        int index;
    };

    explicit RqComboBox(QWidget* parent = nullptr);

    void appendItem(const RtStr& text, void* closure);
    void addItems(const RtArray<RtStr>& texts, const RtArray<void*>& closures);
    void removeAllItems();
    void removeItemAt(int index);
    // Every item recorded with the closure.
    void removeData(void* closure);
    // n items from the one recorded with the closure.
    void removeItems(void* closure, int n);
    int indexOfData(void* closure) const;
    bool containsData(void* closure) const;
    void* dataAt(int index) const;
    void* selectedData() const;
    bool hasItemText(const RtStr& text) const;
    RtStr itemText(int index) const;
    void setItemText(void* closure, const RtStr& text);
    void setItemEnabledAt(int index, bool enabled);
    void setItemEnabled(void* closure, bool enabled);
    // An index of -1 makes no item current.
    void setCurrentIndex(int index, bool notify);
    void selectData(void* closure, bool notify);
    void selectText(const RtStr& text, bool notify);
    int count() const;
    int currentIndex() const;

    QComboBox* comboBox() const { return comboBox_; }

signals:
    void currentIndexChanged(int index);

private:
    void record(void* closure, int index);

    QComboBox* comboBox_;
    std::map<int, void*> indexMap_;
    RtDArray<ClosureIndex> closures_;
};

#endif
