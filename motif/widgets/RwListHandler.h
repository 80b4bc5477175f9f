// Between a list and its list box: keeps the selection policy and turns the
// base containers into the list box's plain arrays and back.
#ifndef RW_LIST_HANDLER_H
#define RW_LIST_HANDLER_H

#include <Xm/Xm.h>

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "motif/widgets/RwListBox.h"

struct RwListPosItem_t {
    int32_t position;
    RtStr text;
};

struct RwListDataText_t {
    void* data;
    RtStr text;
};

class RwListHandler
{
public:
    RwListHandler();
    RwListHandler(const RwListHandler&) = delete;
    RwListHandler& operator=(const RwListHandler&) = delete;
    // Deliberately not virtual: lists embed their handler and never delete it
    // through a pointer to it.
    ~RwListHandler();

    virtual void addItem(const RtStr& text, void* data, int position);

    // A box given with owned set is freed and deleted with the handler or
    // when another replaces it.
    void setBox(RwListBox* newBox, bool owned);
    void setSelectionPolicy(int policy);
    void insertItems(const RtArray<RtStr>& texts, const RtArray<void*>& data, int position);
    void setItems(const RtArray<RtStr>& texts, const RtArray<void*>& data);
    void removeData(const RtArray<void*>& data);
    void removeDataList(const RtList<void*>& data);
    void removePositions(const RtArray<int>& positions);
    bool selectPositions(const RtArray<int>& positions, bool notify);
    bool selectData(const RtArray<void*>& data, bool notify);
    bool selectDataList(const RtList<void*>& data, bool notify);
    void setItemText(void* data, const RtStr& text, bool keepSelection);
    void setItemTexts(const RtArray<RwListDataText_t>& items);
    void replacePositions(const RtArray<RwListPosItem_t>& items);
    void replacePositions(const RtList<RwListPosItem_t>& items);
    int selectedCount() const;
    RtDArray<int> selectedPositions() const;
    RtDArray<void*> selectedData() const;
    RtDArray<RtStr> selectedTexts() const;
    RtArray<void*> itemData() const;
    RtList<void*> dataList() const;
    void showList();
    void hideList();

    bool ownsBox;
    int32_t selectionPolicy;
    RwListBox* box;

private:
    RwListBox* needBox() const;
};

#endif
