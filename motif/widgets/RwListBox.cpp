/*
 * Pairs a Motif list widget with a table of data pointers, so that callers can address items by
 * pointer as well as by position. Entry i of the table belongs to list position i + 1, and
 * inserting, deleting or moving items has to change both sides. Calls that take data look up its
 * position first, with 0 meaning not found, and pass that to the matching position call, which
 * ignores it. Texts go to Motif as temporary XmStrings and come back through one shared buffer. A
 * box must be initialised before other calls, and its widget must be alive for any call that
 * queries it.
 */
#include "motif/widgets/RwListBox.h"

#include <Xm/List.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Holds the text last returned by RwListBoxItemText. All boxes share it, so the next text lookup
// on any list frees the previous result.
char* gItemText = nullptr;

// Treats null as an empty text. The caller owns the result and releases it with XmStringFree.
XmString makeString(const char* text)
{
    return XmStringCreate(const_cast<char*>(text != nullptr ? text : ""),
                          const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
}

// Only for resources of type int: Xt writes through the address with the resource's own size, so a
// narrower one would not fill value properly.
int intResource(const RwListBox* box, const char* name)
{
    int value = 0;
    XtVaGetValues(box->list, name, &value, nullptr);
    return value;
}

// Checks against the widget's item count, not the table's length. Code that indexes closures
// directly therefore also compares with n_closures.
bool validPos(const RwListBox* box, int position)
{
    return position >= 1 && position <= RwListBoxItemCount(box);
}

// Resizes the table to n entries; the first min(old, n) are kept.
void resizeTable(RwListBox* box, int n)
{
    // Handled apart, because realloc with size 0 has no dependable result. An empty table is
    // always a null pointer with count 0.
    if (n <= 0) {
        std::free(box->closures);
        box->closures = nullptr;
        box->n_closures = 0;
        return;
    }
    void** grown = static_cast<void**>(std::realloc(box->closures, sizeof(void*) * size_t(n)));
    if (grown == nullptr)
        std::abort();
    // realloc leaves added memory unset, so new entries start as null. When shrinking, the loop
    // does not run.
    for (int i = box->n_closures; i < n; ++i)
        grown[i] = nullptr;
    box->closures = grown;
    box->n_closures = n;
}

// Opens room for count entries at the 0-based index.
void openTable(RwListBox* box, int index, int count)
{
    const int old = box->n_closures;
    // Without this limit old - index would be negative and turn into a huge size for memmove.
    if (index > old)
        index = old;
    resizeTable(box, old + count);
    // With 3 entries, index 1 and count 2, the table grows to 5 and entries 1 and 2 move to 3 and
    // 4. The gap at 1 and 2 still holds old values, which the caller overwrites.
    std::memmove(box->closures + index + count, box->closures + index,
                 sizeof(void*) * size_t(old - index));
}

// Removes count entries from the 0-based index.
void removeTable(RwListBox* box, int index, int count)
{
    if (index < 0 || index >= box->n_closures || count <= 0)
        return;
    // Trims a run that passes the end: with 5 entries, index 3 and count 4, only 2 are removed.
    if (count > box->n_closures - index)
        count = box->n_closures - index;
    // The tail has to move down before the table shrinks, because shrinking gives up the memory at
    // the end.
    std::memmove(box->closures + index, box->closures + index + count,
                 sizeof(void*) * size_t(box->n_closures - index - count));
    resizeTable(box, box->n_closures - count);
}

// Goes through RwListBoxReplaceItemsPos, so the selection is saved and put back around the change.
void replaceOne(RwListBox* box, int position, const char* text)
{
    XmString str = makeString(text);
    RwListBoxReplaceItemsPos(box, &str, 1, position);
    XmStringFree(str);
}

// Duplicates the text because the shared buffer is lost at the next lookup. The result is null for
// a bad position and is otherwise released with free.
char* copyItemText(const RwListBox* box, int position)
{
    const char* text = RwListBoxItemText(box, position);
    return text != nullptr ? strdup(text) : nullptr;
}

}  // namespace

// Overwrites the fields without reading them, so a raw box is acceptable. A box that already has a
// table needs RwListBoxFree first, or that table leaks.
void RwListBoxInit(RwListBox* box, Widget list)
{
    box->magic = RwListBoxMagic;
    box->list = list;
    box->closures = nullptr;
    box->n_closures = 0;
}

// Releases the table only; the widget and the objects behind the data pointers stay with their
// owners. With magic cleared, RwListBoxIsNull then reports true.
void RwListBoxFree(RwListBox* box)
{
    box->magic = 0;
    box->list = nullptr;
    std::free(box->closures);
    box->closures = nullptr;
    box->n_closures = 0;
}

bool RwListBoxIsNull(const RwListBox* box)
{
    // The order matters, since each test makes the next one possible: the magic is read only from
    // a non-null box, and the list class is checked only on something Xt accepts as an object.
    return box == nullptr || box->magic != RwListBoxMagic || box->list == nullptr ||
           !XtIsObject(box->list) || !XmIsList(box->list);
}

Widget RwListBoxWidget(const RwListBox* box)
{
    return box->list;
}

int RwListBoxItemCount(const RwListBox* box)
{
    return intResource(box, XmNitemCount);
}

int RwListBoxVisibleItemCount(const RwListBox* box)
{
    return intResource(box, XmNvisibleItemCount);
}

int RwListBoxTopPos(const RwListBox* box)
{
    return intResource(box, XmNtopItemPosition);
}

int RwListBoxBottomPos(const RwListBox* box)
{
    // With top position 3 and 5 visible rows this gives 7. It can exceed the item count when the
    // list is shorter than its window: 2 items in 5 rows give 5.
    return RwListBoxTopPos(box) + RwListBoxVisibleItemCount(box) - 1;
}

bool RwListBoxItemExists(const RwListBox* box, const char* text)
{
    XmString str = makeString(text);
    bool exists = XmListItemExists(box->list, str);
    XmStringFree(str);
    return exists;
}

int RwListBoxItemPos(const RwListBox* box, const char* text)
{
    XmString str = makeString(text);
    int position = XmListItemPos(box->list, str);
    XmStringFree(str);
    return position;
}

bool RwListBoxHasData(const RwListBox* box, const void* data)
{
    return RwListBoxDataPos(box, data) != 0;
}

// A linear search in which the first match wins, so of several items with the same pointer only
// the topmost is found. A null data pointer matches the first null entry. Returns 0 when there is
// no match.
int RwListBoxDataPos(const RwListBox* box, const void* data)
{
    for (int i = 0; i < box->n_closures; ++i)
        if (box->closures[i] == data)
            return i + 1;
    return 0;
}

void* RwListBoxPosData(const RwListBox* box, int position)
{
    // Tested against the table, so position 0 from a failed search gives null, as does the last
    // position of an empty table.
    if (position < 1 || position > box->n_closures)
        return nullptr;
    return box->closures[position - 1];
}

void* RwListBoxFirstData(const RwListBox* box)
{
    return RwListBoxPosData(box, 1);
}

void* RwListBoxLastData(const RwListBox* box, int* count)
{
    if (count != nullptr)
        *count = box->n_closures;
    return RwListBoxPosData(box, box->n_closures);
}

void** RwListBoxDataTable(const RwListBox* box, int* count)
{
    *count = box->n_closures;
    // This is the live table, not a copy. Any insert or delete may move or free it, so don't keep
    // the pointer across such a call, and don't free it.
    return box->closures;
}

// The result stays valid only until the next text lookup; copy it to keep it longer.
const char* RwListBoxItemText(const RwListBox* box, int position)
{
    if (!validPos(box, position))
        return nullptr;
    // Xt hands out the widget's own item array here, so it must be neither changed nor freed.
    XmStringTable items = nullptr;
    XtVaGetValues(box->list, XmNitems, &items, nullptr);
    if (items == nullptr)
        return nullptr;
    char* text = static_cast<char*>(XmStringUnparse(items[position - 1], nullptr, XmCHARSET_TEXT,
                                                    XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    // XtFree accepts null, which covers the first call.
    XtFree(gItemText);
    gItemText = text;
    return gItemText;
}

const char* RwListBoxDataText(const RwListBox* box, const void* data)
{
    return RwListBoxItemText(box, RwListBoxDataPos(box, data));
}

const char* RwListBoxFirstSelectedText(const RwListBox* box)
{
    return RwListBoxItemText(box, RwListBoxFirstSelectedPos(box));
}

bool RwListBoxHasSelection(const RwListBox* box)
{
    return RwListBoxFirstSelectedPos(box) != 0;
}

int RwListBoxFirstSelectedPos(const RwListBox* box)
{
    int* positions = nullptr;
    int count = 0;
    // Motif returns False when nothing is selected and otherwise allocates the array, which has to
    // go back through XtFree.
    if (!XmListGetSelectedPos(box->list, &positions, &count))
        return 0;
    int first = count > 0 ? positions[0] : 0;
    XtFree(reinterpret_cast<char*>(positions));
    return first;
}

void* RwListBoxFirstSelectedData(const RwListBox* box)
{
    return RwListBoxPosData(box, RwListBoxFirstSelectedPos(box));
}

void RwListBoxSelectedPositions(const RwListBox* box, int** out, int* count)
{
    *out = nullptr;
    *count = 0;
    int* positions = nullptr;
    int n = 0;
    if (!XmListGetSelectedPos(box->list, &positions, &n))
        return;
    // Copied into malloc memory so that callers can use free and need not know about Xt's
    // allocator. With no selection the outputs stay null and 0.
    if (n > 0) {
        *out = static_cast<int*>(std::malloc(sizeof(int) * size_t(n)));
        std::memcpy(*out, positions, sizeof(int) * size_t(n));
        *count = n;
    }
    XtFree(reinterpret_cast<char*>(positions));
}

void RwListBoxSelectedData(const RwListBox* box, void*** out, int* count)
{
    int* positions = nullptr;
    int n = 0;
    RwListBoxSelectedPositions(box, &positions, &n);
    *out = nullptr;
    *count = 0;
    // Nothing leaks here: positions is still null when the count is 0.
    if (n == 0)
        return;
    *out = static_cast<void**>(std::malloc(sizeof(void*) * size_t(n)));
    // Entry i belongs to the i-th selected position, and it is null where the table has no entry.
    // The caller frees the array, not what it points to.
    for (int i = 0; i < n; ++i)
        (*out)[i] = RwListBoxPosData(box, positions[i]);
    *count = n;
    std::free(positions);
}

bool RwListBoxIsPosSelected(const RwListBox* box, int position)
{
    return validPos(box, position) && XmListPosSelected(box->list, position);
}

bool RwListBoxIsDataSelected(const RwListBox* box, const void* data)
{
    return RwListBoxIsPosSelected(box, RwListBoxDataPos(box, data));
}

void RwListBoxInsertItem(RwListBox* box, const char* text, void* data, int position)
{
    RwListBoxInsertItems(box, &text, &data, 1, position);
}

void RwListBoxAppendItem(RwListBox* box, const char* text, void* data)
{
    // One past the last item is out of range on purpose; RwListBoxInsertItems turns it into an
    // append.
    RwListBoxInsertItem(box, text, data, RwListBoxItemCount(box) + 1);
}

void RwListBoxInsertItemBefore(RwListBox* box, const char* text, void* data, const void* before)
{
    int position = RwListBoxDataPos(box, before);
    // If before is not in the list, the item goes to the end.
    RwListBoxInsertItem(box, text, data, position == 0 ? RwListBoxItemCount(box) + 1 : position);
}

void RwListBoxInsertItems(RwListBox* box, const char** texts, void** data, int count,
                          int position)
{
    if (count <= 0)
        return;
    const int items = RwListBoxItemCount(box);
    // Positions outside the list mean the end: with 3 items, both 0 and 9 become 4.
    if (position < 1 || position > items)
        position = items + 1;
    openTable(box, position - 1, count);
    for (int i = 0; i < count; ++i)
        box->closures[position - 1 + i] = data[i];
    XmString* strings = static_cast<XmString*>(std::malloc(sizeof(XmString) * size_t(count)));
    for (int i = 0; i < count; ++i)
        strings[i] = makeString(texts[i]);
    // Motif takes 0 as the end of the list. The Unselected form keeps a new item from being
    // selected just because its text equals that of a selected one.
    XmListAddItemsUnselected(box->list, strings, count, position > items ? 0 : position);
    // Motif copies the strings it is given, so these can be released at once.
    for (int i = 0; i < count; ++i)
        XmStringFree(strings[i]);
    std::free(strings);
}

void RwListBoxSelectPos(RwListBox* box, int position, bool notify)
{
    if (validPos(box, position))
        XmListSelectPos(box->list, position, notify);
}

void RwListBoxSelectData(RwListBox* box, const void* data, bool notify)
{
    RwListBoxSelectPos(box, RwListBoxDataPos(box, data), notify);
}

void RwListBoxSelectDataArray(RwListBox* box, void* const* data, int count, bool notify)
{
    // Only the last entry passes notify on, so a batch runs the callback once at most instead of
    // once per item.
    for (int i = 0; i < count; ++i)
        RwListBoxSelectData(box, data[i], notify && i == count - 1);
}

bool RwListBoxSelectItem(RwListBox* box, const char* text, bool notify)
{
    XmString str = makeString(text);
    bool exists = XmListItemExists(box->list, str);
    if (exists) {
        XmListSelectItem(box->list, str, notify);
        // Also scrolls, so that the item found ends up as the last visible row.
        XmListSetBottomItem(box->list, str);
    }
    XmStringFree(str);
    return exists;
}

// Replaces the whole selection. Returns false if a position it looked at lies outside the list;
// under multiple and extended selection the valid ones are still selected.
bool RwListBoxSelectPositions(RwListBox* box, const int* positions, int count, bool notify)
{
    int itemCount = 0;
    // XmNselectionPolicy is an unsigned char resource, so the variable must have exactly that
    // type.
    unsigned char policy = XmBROWSE_SELECT;
    XtVaGetValues(box->list, XmNitemCount, &itemCount, XmNselectionPolicy, &policy, nullptr);
    bool ok = true;
    if (policy == XmMULTIPLE_SELECT || policy == XmEXTENDED_SELECT) {
        // Under extended selection each select would replace the last one.
        if (policy == XmEXTENDED_SELECT)
            XtVaSetValues(box->list, XmNselectionPolicy, XmMULTIPLE_SELECT, nullptr);
        XmListDeselectAllItems(box->list);
        for (int i = 0; i < count; ++i) {
            if (positions[i] >= 1 && positions[i] <= itemCount)
                XmListSelectPos(box->list, positions[i], False);
            else
                ok = false;
        }
        if (policy == XmEXTENDED_SELECT)
            XtVaSetValues(box->list, XmNselectionPolicy, XmEXTENDED_SELECT, nullptr);
    } else if (count == 0) {
        XmListDeselectAllItems(box->list);
    } else if (positions[0] >= 1 && positions[0] <= itemCount) {
        // Single and browse selection hold one item, so only the first position counts: {4, 7}
        // selects 4, and 7 is not even checked.
        XmListSelectPos(box->list, positions[0], False);
    } else {
        XmListDeselectAllItems(box->list);
        ok = false;
    }
    if (notify) {
        // policy still holds the value read at the start, so an extended list gets its own
        // callback despite the switch to multiple above.
        const char* callback = XmNbrowseSelectionCallback;
        if (policy == XmMULTIPLE_SELECT)
            callback = XmNmultipleSelectionCallback;
        else if (policy == XmSINGLE_SELECT)
            callback = XmNsingleSelectionCallback;
        else if (policy == XmEXTENDED_SELECT)
            callback = XmNextendedSelectionCallback;
        // The selects above ran silently, so this is the only notification. Handlers get null call
        // data, and they run even if the selection did not change or a position was bad.
        XtCallCallbacks(box->list, callback, nullptr);
    }
    return ok;
}

bool RwListBoxDeselectData(RwListBox* box, const void* data)
{
    int position = RwListBoxDataPos(box, data);
    if (!validPos(box, position))
        return false;
    XmListDeselectPos(box->list, position);
    // True means that the data was found, not that its item had been selected.
    return true;
}

void RwListBoxDeselectAll(RwListBox* box)
{
    XmListDeselectAllItems(box->list);
}

void RwListBoxSetTopPos(RwListBox* box, int position)
{
    if (validPos(box, position))
        XmListSetPos(box->list, position);
}

void RwListBoxSetBottomPos(RwListBox* box, int position)
{
    if (validPos(box, position))
        XmListSetBottomPos(box->list, position);
}

void RwListBoxSetTopData(RwListBox* box, const void* data)
{
    RwListBoxSetTopPos(box, RwListBoxDataPos(box, data));
}

void RwListBoxSetBottomData(RwListBox* box, const void* data)
{
    RwListBoxSetBottomPos(box, RwListBoxDataPos(box, data));
}

void RwListBoxDeletePos(RwListBox* box, int position)
{
    // Has to come before the deletion, since the check asks the widget for its current item count.
    if (!validPos(box, position))
        return;
    removeTable(box, position - 1, 1);
    XmListDeletePos(box->list, position);
}

void RwListBoxDeleteData(RwListBox* box, const void* data)
{
    RwListBoxDeletePos(box, RwListBoxDataPos(box, data));
}

void RwListBoxDeleteFirstSelected(RwListBox* box)
{
    RwListBoxDeletePos(box, RwListBoxFirstSelectedPos(box));
}

void RwListBoxDeletePositions(RwListBox* box, const int* positions, int count)
{
    if (count <= 0)
        return;
    const int items = RwListBoxItemCount(box);
    // Only positions inside the list, each once.
    bool* doomed = static_cast<bool*>(std::calloc(size_t(items) + 1, sizeof(bool)));
    int* valid = static_cast<int*>(std::malloc(sizeof(int) * size_t(count)));
    int n = 0;
    for (int i = 0; i < count; ++i) {
        int p = positions[i];
        // With 5 items, {2, 9, 2, 4} is reduced to {2, 4}. The flags have one spare element so
        // that a position can index them directly.
        if (p >= 1 && p <= items && !doomed[p]) {
            doomed[p] = true;
            valid[n++] = p;
        }
    }
    if (n > 0) {
        // All positions refer to the list as it was before the call, so they go in one request;
        // deleting one by one would shift the later ones.
        XmListDeletePositions(box->list, valid, n);
        int kept = 0;
        // Packs the survivors in place: a b c d e without 2 and 4 becomes a c e. kept never runs
        // ahead of i, so no entry is overwritten before it is read.
        for (int i = 0; i < box->n_closures; ++i)
            if (i + 1 > items || !doomed[i + 1])
                box->closures[kept++] = box->closures[i];
        resizeTable(box, kept);
    }
    std::free(valid);
    std::free(doomed);
}

void RwListBoxDeleteDataArray(RwListBox* box, void* const* data, int count)
{
    if (count <= 0)
        return;
    if (count == 1) {
        RwListBoxDeleteData(box, data[0]);
        return;
    }
    int* positions = static_cast<int*>(std::malloc(sizeof(int) * size_t(count)));
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // Looks up all positions before anything is deleted, because each deletion would shift the
        // items after it. Unknown data is skipped, and repeated positions are dropped by
        // RwListBoxDeletePositions.
        int p = RwListBoxDataPos(box, data[i]);
        if (p != 0)
            positions[n++] = p;
    }
    RwListBoxDeletePositions(box, positions, n);
    std::free(positions);
}

void RwListBoxDeleteItemsPos(RwListBox* box, int item_count, int position)
{
    const int items = RwListBoxItemCount(box);
    if (item_count <= 0 || !validPos(box, position))
        return;
    // Trims the run to the list: with 10 items, position 8 and count 5, 3 items go.
    if (item_count > items - position + 1)
        item_count = items - position + 1;
    // Reports a run that does not stop at the table's last entry. This only prints; the deletion
    // goes ahead either way.
    if (position + item_count - 1 != box->n_closures) {
        std::fprintf(stderr, "RwListBoxDeleteItemsPos: %d\n", position);
        std::fprintf(stderr, "  position: %d\n", position);
        std::fprintf(stderr, "  item_count: %d\n", item_count);
        std::fprintf(stderr, "  n_closures: %d\n", box->n_closures);
        std::fflush(stderr);
    }
    XmListDeleteItemsPos(box->list, item_count, position);
    // Exactly the run's entries go, wherever it ends.
    removeTable(box, position - 1, item_count);
}

void RwListBoxDeleteAll(RwListBox* box)
{
    XmListDeleteAllItems(box->list);
    // Frees the table but not the objects its entries point to, which remain the caller's.
    resizeTable(box, 0);
}

void RwListBoxReplaceItemsPos(RwListBox* box, XmString* items, int count, int position)
{
    if (count <= 0 || !validPos(box, position))
        return;
    void** selected = nullptr;
    int n = 0;
    // The selection is remembered as data pointers and looked up again after the replacement. The
    // table itself is not touched, so the new texts take over the old data.
    RwListBoxSelectedData(box, &selected, &n);
    XmListDeselectAllItems(box->list);
    XmListReplaceItemsPos(box->list, items, count, position);
    // By position list, so that an extended selection keeps all its items.
    int* positions = static_cast<int*>(std::malloc(sizeof(int) * size_t(n > 0 ? n : 1)));
    int found = 0;
    for (int i = 0; i < n; ++i)
        if (int p = RwListBoxDataPos(box, selected[i]))
            positions[found++] = p;
    // If nothing was selected, the deselect above already left the right state.
    if (found > 0)
        RwListBoxSelectPositions(box, positions, found, false);
    std::free(positions);
    std::free(selected);
}

void RwListBoxSetItemTextPos(RwListBox* box, int position, const char* text,
                             bool reselectPositions)
{
    if (!validPos(box, position))
        return;
    int* positions = nullptr;
    int n = 0;
    // replaceOne restores the selection by data pointer, which finds only the first of several
    // equal ones. Saved positions bring back exactly the rows that were selected.
    if (reselectPositions)
        RwListBoxSelectedPositions(box, &positions, &n);
    replaceOne(box, position, text);
    if (reselectPositions)
        RwListBoxSelectPositions(box, positions, n, false);
    std::free(positions);
}

void RwListBoxSetDataText(RwListBox* box, const void* data, const char* text,
                          bool reselectPositions)
{
    RwListBoxSetItemTextPos(box, RwListBoxDataPos(box, data), text, reselectPositions);
}

void RwListBoxReplaceItems(RwListBox* box, const char** texts, void** data, int count,
                           int position)
{
    // The whole run must fit or nothing happens: with 5 entries, position 4 and count 3 would end
    // at 6. Unlike RwListBoxReplaceItemsPos, this also replaces the data and leaves the selection
    // empty.
    if (count <= 0 || position < 1 || position + count - 1 > box->n_closures)
        return;
    XmListDeselectAllItems(box->list);
    XmString* strings = static_cast<XmString*>(std::malloc(sizeof(XmString) * size_t(count)));
    for (int i = 0; i < count; ++i)
        strings[i] = makeString(texts[i]);
    XmListReplaceItemsPosUnselected(box->list, strings, count, position);
    for (int i = 0; i < count; ++i) {
        XmStringFree(strings[i]);
        box->closures[position - 1 + i] = data[i];
    }
    std::free(strings);
}

// Changes only the pointer; the text and the selection stay as they are.
void RwListBoxSetPosData(RwListBox* box, int position, void* data)
{
    if (position >= 1 && position <= box->n_closures)
        box->closures[position - 1] = data;
}

void RwListBoxReplaceData(RwListBox* box, const void* oldData, void* newData)
{
    RwListBoxSetPosData(box, RwListBoxDataPos(box, oldData), newData);
}

void RwListBoxSwapPos(RwListBox* box, int p1, int p2)
{
    if (!validPos(box, p1) || !validPos(box, p2) || p1 > box->n_closures ||
        p2 > box->n_closures || p1 == p2)
        return;
    // Both texts are needed at once, and the second lookup frees the buffer of the first, hence
    // the copies.
    char* t1 = copyItemText(box, p1);
    char* t2 = copyItemText(box, p2);
    // Texts change while the table is still in its old order, so the selection can be restored
    // through it. The selection stays with the row: if row 1 was selected, it still is, now
    // showing the other item.
    RwListBoxSetItemTextPos(box, p1, t2, true);
    RwListBoxSetItemTextPos(box, p2, t1, true);
    std::free(t1);
    std::free(t2);
    void* d = box->closures[p1 - 1];
    box->closures[p1 - 1] = box->closures[p2 - 1];
    box->closures[p2 - 1] = d;
}

void RwListBoxSwapData(RwListBox* box, const void* d1, const void* d2)
{
    int p1 = RwListBoxDataPos(box, d1);
    int p2 = RwListBoxDataPos(box, d2);
    if (p1 != 0 && p2 != 0)
        RwListBoxSwapPos(box, p1, p2);
}

void RwListBoxMoveData(RwListBox* box, const void* data, int to)
{
    const int from = RwListBoxDataPos(box, data);
    if (from == 0 || from == to || !validPos(box, to) || to > box->n_closures)
        return;
    // The loop overwrites the starting row first, so its text and pointer are saved beforehand.
    char* moved = copyItemText(box, from);
    void* movedData = box->closures[from - 1];
    const int step = to > from ? 1 : -1;
    // Shifts the rows between by one towards the gap, then drops the item at the target. Moving a
    // to 3 in a b c d copies b to 1 and c to 2, then puts a at 3, which gives b c a d.
    for (int p = from; p != to; p += step) {
        char* text = copyItemText(box, p + step);
        replaceOne(box, p, text);
        std::free(text);
        box->closures[p - 1] = box->closures[p + step - 1];
    }
    replaceOne(box, to, moved);
    box->closures[to - 1] = movedData;
    std::free(moved);
}

void RwListBoxMoveDataAfter(RwListBox* box, const void* data, const void* after)
{
    int position = RwListBoxDataPos(box, after);
    RwListBoxMoveData(box, data, position == 0 ? 1 : position + 1);
}

void RwListBoxMoveDataToTop(RwListBox* box, const void* data)
{
    // The items above move down by one: c moved to the top of a b c gives c a b.
    RwListBoxMoveData(box, data, 1);
}
