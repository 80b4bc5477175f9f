/*
 * Lets callers work on a list box with RtStr, RtArray and RtList values instead of raw C arrays.
 * Item operations get the box through needBox, which aborts when there is none, so setBox has to
 * come first. Batch calls copy their input into temporary arrays, pass these to the RwListBox
 * functions and free them; the overloads for linked lists convert to an array first. Changing only
 * texts goes straight to the XmList, since the data pointers stay where they are.
 */
#include "motif/widgets/RwListHandler.h"

#include <Xm/List.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Never returns null. The pointer belongs to s, so s has to outlive its use; the batch functions
// rely on their input arrays staying alive during the call.
const char* chars(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// Each node's data is the address of an element, not the element itself, even when T is a pointer
// type. The elements are copied in list order.
template <class T>
RtDArray<T> fromList(const RtList<T>& list)
{
    RtDArray<T> out;
    for (RtDLListNode* n = list.firstNode(); n != nullptr; n = n->next)
        out.append(*static_cast<const T*>(n->data));
    return out;
}

}  // namespace

RwListHandler::RwListHandler() : ownsBox(false), selectionPolicy(XmBROWSE_SELECT), box(nullptr)
{
}

RwListHandler::~RwListHandler()
{
    // Setting no box frees the current one if it is owned and leaves a borrowed one alone.
    setBox(nullptr, false);
}

RwListBox* RwListHandler::needBox() const
{
    if (box == nullptr) {
        std::fprintf(stderr, "RwListHandler: no list box\n");
        std::abort();
    }
    return box;
}

void RwListHandler::setBox(RwListBox* newBox, bool owned)
{
    // Passing the current box again frees nothing and only changes the ownership flag. An owned
    // box has to come from new, because it is deleted here after its contents are freed.
    if (box != nullptr && ownsBox && box != newBox) {
        RwListBoxFree(box);
        delete box;
    }
    box = newBox;
    ownsBox = owned;
}

void RwListHandler::addItem(const RtStr& text, void* data, int position)
{
    RwListBoxInsertItem(needBox(), chars(text), data, position);
}

void RwListHandler::setSelectionPolicy(int policy)
{
    // The policy is remembered even when there is no box or widget to apply it to yet.
    selectionPolicy = policy;
    if (box != nullptr && box->list != nullptr)
        XtVaSetValues(box->list, XmNselectionPolicy, static_cast<unsigned char>(policy), nullptr);
}

void RwListHandler::insertItems(const RtArray<RtStr>& texts, const RtArray<void*>& data,
                                int position)
{
    // Fetched before the empty check, so a missing box aborts even when there is nothing to
    // insert.
    RwListBox* b = needBox();
    const int n = texts.count;
    if (n <= 0)
        return;
    const char** strings = static_cast<const char**>(std::malloc(sizeof(char*) * size_t(n)));
    void** pointers = static_cast<void**>(std::malloc(sizeof(void*) * size_t(n)));
    for (int i = 0; i < n; ++i) {
        strings[i] = chars(texts[i]);
        // The data array may be shorter than the texts; items beyond its end get a null pointer.
        pointers[i] = i < data.count ? data[i] : nullptr;
    }
    RwListBoxInsertItems(b, strings, pointers, n, position);
    // Only the arrays are freed. The strings in them still belong to texts.
    std::free(strings);
    std::free(pointers);
}

// Overwrites the positions that the old and new contents share, then trims or extends the list.
// Going from 5 items to 3 replaces 1 to 3 and deletes 2 items from position 4; going from 3 to 5
// replaces 1 to 3 and inserts 2 at position 4.
void RwListHandler::setItems(const RtArray<RtStr>& texts, const RtArray<void*>& data)
{
    RwListBox* b = needBox();
    const int n = texts.count;
    const int c = RwListBoxItemCount(b);
    const int common = n < c ? n : c;
    if (common > 0) {
        const char** strings =
            static_cast<const char**>(std::malloc(sizeof(char*) * size_t(common)));
        void** pointers = static_cast<void**>(std::malloc(sizeof(void*) * size_t(common)));
        for (int i = 0; i < common; ++i) {
            strings[i] = chars(texts[i]);
            pointers[i] = i < data.count ? data[i] : nullptr;
        }
        RwListBoxReplaceItems(b, strings, pointers, common, 1);
        std::free(strings);
        std::free(pointers);
    } else {
        // Either the old or the new list is empty, so nothing is replaced and the selection is
        // cleared explicitly.
        RwListBoxDeselectAll(b);
    }
    if (n < c) {
        RwListBoxDeleteItemsPos(b, c - n, n + 1);
    } else if (n > c) {
        RtDArray<RtStr> restTexts;
        RtDArray<void*> restData;
        for (int i = c; i < n; ++i) {
            restTexts.append(texts[i]);
            restData.append(i < data.count ? data[i] : nullptr);
        }
        insertItems(restTexts, restData, c + 1);
    }
}

void RwListHandler::removeData(const RtArray<void*>& data)
{
    RwListBox* b = needBox();
    if (data.count > 0)
        RwListBoxDeleteDataArray(b, data.data, data.count);
}

void RwListHandler::removeDataList(const RtList<void*>& data)
{
    removeData(fromList(data));
}

void RwListHandler::removePositions(const RtArray<int>& positions)
{
    RwListBoxDeletePositions(needBox(), positions.data, positions.count);
}

bool RwListHandler::selectPositions(const RtArray<int>& positions, bool notify)
{
    return RwListBoxSelectPositions(needBox(), positions.data, positions.count, notify);
}

bool RwListHandler::selectData(const RtArray<void*>& data, bool notify)
{
    RwListBox* b = needBox();
    // Unknown data is kept as position 0 rather than dropped, so that the result turns false when
    // some of the data is not in the list.
    RtDArray<int> positions;
    for (int i = 0; i < data.count; ++i)
        positions.append(RwListBoxDataPos(b, data[i]));  // 0 for a stranger: invalid
    return selectPositions(positions, notify);
}

bool RwListHandler::selectDataList(const RtList<void*>& data, bool notify)
{
    return selectData(fromList(data), notify);
}

void RwListHandler::setItemText(void* data, const RtStr& text, bool keepSelection)
{
    RwListBoxSetDataText(needBox(), data, chars(text), keepSelection);
}

void RwListHandler::setItemTexts(const RtArray<RwListDataText_t>& items)
{
    RwListBox* b = needBox();
    RtDArray<RwListPosItem_t> byPosition;
    for (int i = 0; i < items.count; ++i) {
        int p = RwListBoxDataPos(b, items[i].data);
        // Unlike selectData, this drops unknown data, because position 0 names no item whose text
        // could be replaced.
        if (p != 0)
            byPosition.append(RwListPosItem_t{p, items[i].text});
    }
    replacePositions(byPosition);
}

void RwListHandler::replacePositions(const RtArray<RwListPosItem_t>& items)
{
    RwListBox* b = needBox();
    const int n = items.count;
    if (n <= 0)
        return;
    int* positions = static_cast<int*>(std::malloc(sizeof(int) * size_t(n)));
    XmString* strings = static_cast<XmString*>(std::malloc(sizeof(XmString) * size_t(n)));
    for (int i = 0; i < n; ++i) {
        positions[i] = items[i].position;
        // The casts serve an Xm signature that takes non-const char pointers; the text is only
        // read.
        strings[i] = XmStringCreate(const_cast<char*>(chars(items[i].text)),
                                    const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    }
    int* selected = nullptr;
    int selectedCount = 0;
    // The selection is saved before the replacement, which can change which items count as
    // selected.
    RwListBoxSelectedPositions(b, &selected, &selectedCount);
    // Bypasses the RwListBox functions. Each item keeps its position, so the closures table still
    // matches and needs no update.
    XmListReplacePositions(b->list, positions, strings, n);
    // Restores the saved selection without notification. If nothing was selected before, anything
    // the replacement left selected, such as a new text equal to a selected one, is cleared
    // instead.
    if (selectedCount > 0)
        RwListBoxSelectPositions(b, selected, selectedCount, false);
    else if (RwListBoxHasSelection(b))
        RwListBoxDeselectAll(b);
    std::free(selected);
    // The list widget keeps its own copies, so the strings made here are freed.
    for (int i = 0; i < n; ++i)
        XmStringFree(strings[i]);
    std::free(strings);
    std::free(positions);
}

void RwListHandler::replacePositions(const RtList<RwListPosItem_t>& items)
{
    replacePositions(fromList(items));
}

int RwListHandler::selectedCount() const
{
    int count = 0;
    XtVaGetValues(needBox()->list, XmNselectedItemCount, &count, nullptr);
    return count;
}

RtDArray<int> RwListHandler::selectedPositions() const
{
    int* positions = nullptr;
    int count = 0;
    RwListBoxSelectedPositions(needBox(), &positions, &count);
    RtDArray<int> out;
    for (int i = 0; i < count; ++i)
        out.append(positions[i]);
    // The array is null when nothing is selected, which free accepts.
    std::free(positions);
    return out;
}

RtDArray<void*> RwListHandler::selectedData() const
{
    void** data = nullptr;
    int count = 0;
    RwListBoxSelectedData(needBox(), &data, &count);
    RtDArray<void*> out;
    for (int i = 0; i < count; ++i)
        out.append(data[i]);
    std::free(data);
    return out;
}

RtDArray<RtStr> RwListHandler::selectedTexts() const
{
    // The table returned by XtVaGetValues belongs to the widget and must not be freed or changed;
    // only the text made from each item is released.
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(needBox()->list, XmNselectedItems, &items, XmNselectedItemCount, &count,
                  nullptr);
    RtDArray<RtStr> out;
    for (int i = 0; i < count && items != nullptr; ++i) {
        char* text = static_cast<char*>(XmStringUnparse(items[i], nullptr, XmCHARSET_TEXT,
                                                        XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
        out.append(RtStr(text != nullptr ? text : ""));
        XtFree(text);
    }
    return out;
}

// Returns a copy of the pointers in item order, so index i holds the data of position i + 1, with
// null for items that have none.
RtArray<void*> RwListHandler::itemData() const
{
    RwListBox* b = needBox();
    RtArray<void*> out;
    for (int i = 0; i < b->n_closures; ++i)
        out.append(b->closures[i]);
    return out;
}

RtList<void*> RwListHandler::dataList() const
{
    RwListBox* b = needBox();
    RtList<void*> out;
    for (int i = 0; i < b->n_closures; ++i)
        out.append(b->closures[i]);
    return out;
}

void RwListHandler::showList()
{
    XtManageChild(needBox()->list);
}

void RwListHandler::hideList()
{
    // The widget keeps its items and selection while unmanaged, so showList brings the same list
    // back.
    XtUnmanageChild(needBox()->list);
}
