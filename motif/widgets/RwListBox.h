// A Motif XmList with one data pointer per item, kept in step with the items
// through every insertion, deletion, move and replacement. Positions count
// from 1; insertions at 0 or past the end append, every other operation
// ignores positions outside the list and data not in it.
#ifndef RW_LIST_BOX_H
#define RW_LIST_BOX_H

#include <Xm/Xm.h>

#include <cstdint>

// The data pointer of the item at XmList position p is closures[p - 1]. Code that adds, drops or
// reorders items through Xm calls on the widget directly breaks that pairing; replacing item text
// in place does not, because no item changes its position.
struct RwListBox {
    int32_t magic;
    Widget list;
    void** closures;  // malloc'd, exactly n_closures entries; null when empty
    // Has to match the widget's own item count. RwListHandler::itemData and dataList walk the
    // table by this number without asking the widget.
    int32_t n_closures;
};

const int32_t RwListBoxMagic = 0x918273;

void RwListBoxInit(RwListBox* box, Widget list);
// Releases what the struct holds, not the struct itself: RwListHandler::setBox deletes an owned
// box right after this call.
void RwListBoxFree(RwListBox* box);
bool RwListBoxIsNull(const RwListBox* box);
Widget RwListBoxWidget(const RwListBox* box);

int RwListBoxItemCount(const RwListBox* box);
int RwListBoxVisibleItemCount(const RwListBox* box);
int RwListBoxTopPos(const RwListBox* box);
int RwListBoxBottomPos(const RwListBox* box);
bool RwListBoxItemExists(const RwListBox* box, const char* text);
int RwListBoxItemPos(const RwListBox* box, const char* text);

bool RwListBoxHasData(const RwListBox* box, const void* data);
// Returns 0 for data that is not in the list, which cannot be mistaken for an item because
// positions start at 1. RwListHandler::selectData and setItemTexts both depend on that 0.
int RwListBoxDataPos(const RwListBox* box, const void* data);
// Null is also a legal stored value, since RwListHandler::insertItems stores it for a text that
// has no data, so a null result does not prove that the position is empty.
void* RwListBoxPosData(const RwListBox* box, int position);
void* RwListBoxFirstData(const RwListBox* box);
void* RwListBoxLastData(const RwListBox* box, int* count = nullptr);
void** RwListBoxDataTable(const RwListBox* box, int* count);

// In one buffer shared by every list box: valid until the next call.
const char* RwListBoxItemText(const RwListBox* box, int position);
const char* RwListBoxDataText(const RwListBox* box, const void* data);
const char* RwListBoxFirstSelectedText(const RwListBox* box);

bool RwListBoxHasSelection(const RwListBox* box);
int RwListBoxFirstSelectedPos(const RwListBox* box);
void* RwListBoxFirstSelectedData(const RwListBox* box);
// malloc'd arrays the caller frees; null and 0 when nothing is selected.
void RwListBoxSelectedPositions(const RwListBox* box, int** out, int* count);
void RwListBoxSelectedData(const RwListBox* box, void*** out, int* count);
bool RwListBoxIsPosSelected(const RwListBox* box, int position);
bool RwListBoxIsDataSelected(const RwListBox* box, const void* data);

void RwListBoxInsertItem(RwListBox* box, const char* text, void* data, int position);
void RwListBoxAppendItem(RwListBox* box, const char* text, void* data);
void RwListBoxInsertItemBefore(RwListBox* box, const char* text, void* data, const void* before);
// Entry i of texts goes with entry i of data, so both arrays need count entries. The caller keeps
// both arrays and may free them as soon as this returns, as RwListHandler::insertItems does.
void RwListBoxInsertItems(RwListBox* box, const char** texts, void** data, int count,
                          int position);

void RwListBoxSelectPos(RwListBox* box, int position, bool notify);
void RwListBoxSelectData(RwListBox* box, const void* data, bool notify);
void RwListBoxSelectDataArray(RwListBox* box, void* const* data, int count, bool notify);
bool RwListBoxSelectItem(RwListBox* box, const char* text, bool notify);
// True when every position used was valid.
bool RwListBoxSelectPositions(RwListBox* box, const int* positions, int count, bool notify);
bool RwListBoxDeselectData(RwListBox* box, const void* data);
void RwListBoxDeselectAll(RwListBox* box);

void RwListBoxSetTopPos(RwListBox* box, int position);
void RwListBoxSetBottomPos(RwListBox* box, int position);
void RwListBoxSetTopData(RwListBox* box, const void* data);
void RwListBoxSetBottomData(RwListBox* box, const void* data);

void RwListBoxDeletePos(RwListBox* box, int position);
void RwListBoxDeleteData(RwListBox* box, const void* data);
void RwListBoxDeleteFirstSelected(RwListBox* box);
void RwListBoxDeletePositions(RwListBox* box, const int* positions, int count);
void RwListBoxDeleteDataArray(RwListBox* box, void* const* data, int count);
// The number of items comes first and the starting position second. To cut a list of 5 down to 3,
// RwListHandler::setItems passes 2 and 4, which removes positions 4 and 5.
void RwListBoxDeleteItemsPos(RwListBox* box, int item_count, int position);
void RwListBoxDeleteAll(RwListBox* box);

void RwListBoxReplaceItemsPos(RwListBox* box, XmString* items, int count, int position);
void RwListBoxSetItemTextPos(RwListBox* box, int position, const char* text,
                             bool reselectPositions);
void RwListBoxSetDataText(RwListBox* box, const void* data, const char* text,
                          bool reselectPositions);
// Texts and data are parallel arrays, as in RwListBoxInsertItems. RwListHandler::setItems passes
// at most as many entries as the list already holds and inserts the remainder separately.
void RwListBoxReplaceItems(RwListBox* box, const char** texts, void** data, int count,
                           int position);
void RwListBoxSetPosData(RwListBox* box, int position, void* data);
void RwListBoxReplaceData(RwListBox* box, const void* oldData, void* newData);
void RwListBoxSwapPos(RwListBox* box, int p1, int p2);
void RwListBoxSwapData(RwListBox* box, const void* d1, const void* d2);
void RwListBoxMoveData(RwListBox* box, const void* data, int to);
void RwListBoxMoveDataAfter(RwListBox* box, const void* data, const void* after);
void RwListBoxMoveDataToTop(RwListBox* box, const void* data);

#endif
