// A drop-down box of text items that each carry a data pointer, as a front
// end implements it. Positions count from 1.
#ifndef RU_COMBO_BOX2_H
#define RU_COMBO_BOX2_H

#include "base/RtArray.h"
#include "base/RtStr.h"
#include "viewer/RuWidget.h"

class RuComboBox2
{
public:
    virtual ~RuComboBox2() {}

    virtual void appendItem(const RtStr& text, void* data) = 0;
    virtual void addItems(const RtArray<RtStr>& texts, const RtArray<void*>& data) = 0;
    virtual void removeAllItems() = 0;
    virtual void removeItem(void* data) = 0;
    // count items from the one with firstData on.
    virtual void removeItems(void* firstData, int count) = 0;
    virtual int count() const = 0;
    virtual bool hasItem(const RtStr& text) const = 0;
    virtual bool containsData(void* data) const = 0;
    virtual void selectItem(const RtStr& text, bool notify) = 0;
    virtual void selectData(void* data, bool notify) = 0;
    virtual bool hasSelection() const = 0;
    virtual RtStr selectedText() = 0;
    virtual RtStr selectedText() const = 0;
    virtual void* selectedData() const = 0;
    virtual void* itemData(int position) const = 0;
    virtual void setItemText(void* data, const RtStr& text) = 0;
    virtual void replaceData(void* oldData, void* newData) = 0;
    virtual void swapItems(void* data1, void* data2) = 0;
    virtual RuWidget widget() = 0;
    virtual bool isCreated() const = 0;
    virtual bool hasLabel() const = 0;
    virtual void setLabel(const RtStr& text) = 0;
};

#endif
