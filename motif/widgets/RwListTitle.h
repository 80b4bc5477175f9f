// The title line above a Motif list: the title text at the left and, at the
// right, optional buttons acting on the selection ("U" unselect all, "S"
// select by pattern, an "All" toggle and one extra button of the owner). The
// title reaches its list only through RwListTitleClient.
#ifndef RW_LIST_TITLE_H
#define RW_LIST_TITLE_H

#include <Xm/Xm.h>

#include "base/RtArray.h"
#include "base/RtStr.h"
#include "base/RtStrMatcher.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwStrDialog.h"

// The list as its title sees it; positions count from 1.
template <class L>
class RwListTitleClient
{
public:
    virtual ~RwListTitleClient() {}

    virtual bool isMultiSelect() const = 0;
    virtual bool hasSelection() const = 0;
    virtual int firstSelectedPosition() const = 0;
    virtual void selectPosition(int position, bool notify) = 0;
    virtual void selectPositions(const RtArray<int>& positions, bool notify) = 0;
    virtual void selectAll() = 0;
    virtual void deselectAll(bool notify) = 0;
    virtual void scrollToSelection() = 0;
    virtual RtDArray<RtStr> itemTexts() const = 0;
    virtual RtDArray<void*> itemData() const = 0;
};

// What the extra button does; shift tells whether Shift was held.
class RwListTitleAction
{
public:
    virtual ~RwListTitleAction() {}
    virtual void run(bool shift) = 0;
};

class RwList;

class RwListTitle
{
public:
    RwListTitle();
    RwListTitle(const RwListTitle&) = delete;
    RwListTitle& operator=(const RwListTitle&) = delete;
    // Not virtual: embedded in its list.
    ~RwListTitle();

    // The form is left unmanaged.
    void build(Widget parent, const char* name, const RwArgList& args);
    // Before build it decides whether a title is built at all.
    void setText(const RtStr& text);
    // A button right of *previous (or at the form's right); *previous
    // becomes it.
    Widget addButton(Widget form, Widget* previous, const RtStr& label);
    void addExtraButton(Widget* previous);
    bool isAllSet() const;
    void setAll(bool set);
    void clearAll();
    // Appends the positions of the items matching the pattern; letter case
    // does not matter.
    void matchPositions(const char* pattern, RtDArray<int>& out, bool wildcards);
    // The pattern dialog's Apply.
    void applyPattern();

    Widget selectForm;
    Widget form;
    Widget label;
    Widget allToggle;
    RtStr text;
    bool wantSelectForm;
    bool hasAllToggle;
    bool hasSelectByPattern;
    bool hasUnselectAll;
    RtStr extraLabel;
    // When false, the title deletes extraAction unless a button took it.
    bool extraActionShared;
    RwListTitleAction* extraAction;
    RtStr extraHelp;
    RwPatternDialog patternDialog;
    RtStrMatcher matcher;
    RtStrMatcher* matcherRef;
    RwListTitleClient<RwList>* client;

private:
    static void unselectActivated(Widget, XtPointer self, XtPointer);
    static void selectActivated(Widget, XtPointer self, XtPointer);
    static void allChanged(Widget, XtPointer self, XtPointer callData);
    static void patternApplied(RwPatternDialog* dialog, void* self);
    static void extraActivated(Widget, XtPointer action, XtPointer callData);
    static void extraDestroyed(Widget, XtPointer action, XtPointer);
};

#endif
