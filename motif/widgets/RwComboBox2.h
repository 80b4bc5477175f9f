// The library's drop-down combo box: a text field with an arrow beside it
// that pops up a list of text items, each with a data pointer, in an
// override-redirect shell under the field. Positions count from 1.
#ifndef RW_COMBO_BOX2_H
#define RW_COMBO_BOX2_H

#include <Xm/Xm.h>

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtStr.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwList.h"
#include "viewer/RuComboBox2.h"

class RwComboBox2 : public RuComboBox2
{
public:
    typedef void (*ChangedCallback)(RwComboBox2* combo, void* data);

    RwComboBox2();
    RwComboBox2(const RwComboBox2&) = delete;
    RwComboBox2& operator=(const RwComboBox2&) = delete;
    ~RwComboBox2() override;

    // A box that is not editable shows its first item as soon as it has one.
    void appendItem(const RtStr& text, void* data) override;
    void addItems(const RtArray<RtStr>& texts, const RtArray<void*>& data) override;
    void removeAllItems() override;
    void removeItem(void* data) override;
    void removeItems(void* firstData, int count) override;
    int count() const override;
    bool hasItem(const RtStr& text) const override;
    bool containsData(void* data) const override;
    // Never calls the changed callback.
    void selectItem(const RtStr& text, bool notify) override;
    // With notify, the changed callback follows a change of the current
    // item, or any choice with notifyAlways.
    void selectData(void* data, bool notify) override;
    bool hasSelection() const override;
    // Null without a current item.
    RtStr selectedText() override;
    RtStr selectedText() const override;
    void* selectedData() const override;
    void* itemData(int position) const override;
    void setItemText(void* data, const RtStr& text) override;
    void replaceData(void* oldData, void* newData) override;
    void swapItems(void* data1, void* data2) override;
    RuWidget widget() override;
    bool isCreated() const override;
    bool hasLabel() const override;
    void setLabel(const RtStr& text) override;

    virtual void create(Widget parent, const char* name);
    virtual void create(Widget parent, const char* name, const RwArgList& args);

    // Without a text notification.
    void setText(const RtStr& text);
    RtStr text() const;
    void showPopup();
    // Closes an open popup without taking the list's choice.
    void closePopup();
    void closePopup(bool takeChoice);
    // The arrow only.
    void setSensitive(bool sensitive);
    void manage();
    void unmanage();
    bool isManaged() const;
    void swapPositions(int a, int b);
    int positionOfData(void* data) const;
    RtDArray<void*> itemDataArray() const;
    void setColumns(int n);
    void setVisibleItems(int n);
    void setEditable(bool isEditable);
    // Up (-1) or down (1) one item, as the arrow keys in the field do.
    void moveSelection(int step);

    bool notifyAlways;
    int32_t labelOffset;
    RtStr labelText;
    ChangedCallback changedCallback;
    void* callbackData;
    Widget form;
    Widget label;
    Widget innerForm;
    Widget textField;
    Widget arrow;
    Widget popupShell;
    Widget topShell;
    RwList list;
    bool editable;
    bool useBackground;
    Pixel background;
    bool popupShown;
    bool cursorToEnd;
    int32_t selectedPosition;
    int32_t columns;
    int32_t visibleItems;
    bool ignoreNextRelease;
    bool settingText;
    bool armed;

private:
    void takePosition(int position, bool notify);
    void showSelected();
    // The item under a release in the list becomes the list's choice.
    void pickItemAt(int rootX, int rootY);
    bool insideList(int rootX, int rootY) const;
    bool insideShell(int rootX, int rootY) const;
    bool onArrow(int rootX, int rootY) const;
    void placePopup();
    void removeHandlers();
    static void arrowActivated(Widget, XtPointer self, XtPointer);
    static void textActivated(Widget, XtPointer self, XtPointer);
    static void textChanged(Widget, XtPointer self, XtPointer);
    static void textKey(Widget, XtPointer self, XEvent* event, Boolean*);
    static void popupEvent(Widget, XtPointer self, XEvent* event, Boolean*);
    static void listKey(Widget, XtPointer self, XEvent* event, Boolean*);
    static void scrollBarReleased(Widget, XtPointer self, XEvent* event, Boolean*);
    static void topShellChanged(Widget, XtPointer self, XEvent* event, Boolean*);
    static void formDestroyed(Widget, XtPointer self, XtPointer);

    Widget listWidget_;
    Widget scrollBar_;
};

#endif
