/*
 * Implements a tabbed box with a strip of labels above a stack of pages, drawing the tab outlines,
 * the line under the strip and the page frame with Xlib. Tabs are kept in a list that also works
 * without widgets: those added before create() are built by it, later ones at once. All pages
 * share one area and only the current tab's page is mapped. User input goes through clicked() and
 * program calls through setCurrentTab(), and both end in makeCurrent(), which recolours, notifies,
 * swaps pages and redraws. A change to the set of visible tabs must be followed by attachTabs()
 * and drawBaseline(), since tabs are attached to one another and the line depends on their
 * positions.
 */
#include "motif/widgets/RwTabBox.h"

#include <X11/keysym.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>

#include <algorithm>
#include <cstdio>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwButtonPixmaps.h"
#include "motif/widgets/RwXmStr.h"

namespace {

// Shared by all tab boxes, set each time one is created.
Pixel gUnselectedBackground = 0;
Pixel gSelectedBackground = 0;
Pixel gSelectedForeground = 0;
Pixel gUnselectedForeground = 0;
// The unselected foreground is read once, from the first label built on the darker background, and
// then kept for all boxes.
bool gHaveUnselectedForeground = false;

// Client data for handlers that need both the box and the tab. One is allocated per built tab and
// shared by the handlers on its label form and the widgets inside it; freeRef() deletes it when
// the label form is destroyed.
struct TabRef {
    RwTabBox* box;
    RwTab* tab;
};

void freeRef(Widget, XtPointer clientData, XtPointer)
{
    delete static_cast<TabRef*>(clientData);
}

void outlineExposed(Widget, XtPointer clientData, XEvent* event, Boolean*)
{
    // Exposures come in series; count reaches 0 with the last one, so the outline is redrawn once
    // per series.
    if (event->type == Expose && event->xexpose.count == 0) {
        TabRef* ref = static_cast<TabRef*>(clientData);
        ref->box->drawOutline(ref->tab);
    }
}

void baselineExposed(Widget, XtPointer clientData, XEvent* event, Boolean*)
{
    if (event->type == Expose && event->xexpose.count == 0)
        static_cast<RwTabBox*>(clientData)->drawBaseline();
}

void pageFrameExposed(Widget, XtPointer clientData, XEvent* event, Boolean*)
{
    if (event->type == Expose && event->xexpose.count == 0)
        static_cast<RwTabBox*>(clientData)->drawPageFrame();
}

const unsigned kModifiers = ShiftMask | ControlMask | Mod1Mask;

// User input can be vetoed by mayChangeCallback before anything changes. Calls from the program go
// straight to makeCurrent() and are not asked about.
void clicked(const TabRef* ref)
{
    RwTabBox* box = ref->box;
    if (box->mayChangeCallback &&
        !box->mayChangeCallback(box, ref->tab->name.c_str(), box->mayChangeData))
        return;
    box->makeCurrent(ref->tab, true, true);
}

void labelInput(Widget, XtPointer clientData, XEvent* event, Boolean*)
{
    const TabRef* ref = static_cast<TabRef*>(clientData);
    // A click counts on release and without Shift, Control or Mod1; the space bar selects the tab
    // that has the focus.
    if (event->type == ButtonRelease && event->xbutton.button == Button1 &&
        (event->xbutton.state & kModifiers) == 0)
        clicked(ref);
    else if (event->type == KeyPress && XLookupKeysym(&event->xkey, 0) == XK_space)
        clicked(ref);
}

void popupInput(Widget, XtPointer clientData, XEvent* event, Boolean*)
{
    const TabRef* ref = static_cast<TabRef*>(clientData);
    if (event->type != ButtonPress || event->xbutton.button != Button3 ||
        (event->xbutton.state & kModifiers) != 0 || !ref->tab->popupMenu)
        return;
    // The label takes the focus first, then the menu is positioned from the event; managing a
    // popup menu is what makes it appear.
    XmProcessTraversal(ref->tab->label, XmTRAVERSE_CURRENT);
    XmMenuPosition(ref->tab->popupMenu, &event->xbutton);
    XtManageChild(ref->tab->popupMenu);
}

// Runs when the form is destroyed. The tab list outlives the widgets, so each GC is released and
// each widget pointer cleared; the tabs keep their names and pages, and later calls see an unbuilt
// box.
void releaseGCs(Widget w, XtPointer clientData, XtPointer)
{
    RwTabList* list = static_cast<RwTabList*>(clientData);
    GC* gcs[] = {&list->topThickGC, &list->topThinGC, &list->bottomThickGC, &list->bottomThinGC,
                 &list->darkGC};
    for (GC* gc : gcs)
        if (*gc) {
            XtReleaseGC(w, *gc);
            *gc = nullptr;
        }
    list->tabParent = list->workAreaParent = list->childArea = nullptr;
    list->box->form = nullptr;
    for (RwTab* tab : list->entries)
        tab->labelForm = tab->innerForm = tab->label = tab->popupIcon = tab->popupMenu =
            tab->workArea = nullptr;
}

GC lineGC(Widget w, Pixel foreground, Pixel background, int width)
{
    XGCValues values;
    values.foreground = foreground;
    values.background = background;
    values.line_width = width;
    // XtGetGC hands out shared GCs, so their values must not be changed afterwards and each one
    // needs its own XtReleaseGC.
    return XtGetGC(w, GCForeground | GCBackground | GCLineWidth, &values);
}

void setColours(Widget w, Pixel background, Pixel foreground, bool withHighlight)
{
    if (!w)
        return;
    if (withHighlight)
        XtVaSetValues(w, XmNbackground, background, XmNforeground, foreground,
                      XmNhighlightColor, foreground, nullptr);
    else
        XtVaSetValues(w, XmNbackground, background, XmNforeground, foreground, nullptr);
}

// Drawing before the window exists is skipped; the first exposure then does it.
bool drawable(Widget w)
{
    return w && XtIsRealized(w) && XtWindow(w);
}

}  // namespace

RwTabList::RwTabList(RwTabBox* owner) : box(owner) {}

// The list owns its tabs, but not the pages their page pointers refer to.
RwTabList::~RwTabList()
{
    for (RwTab* tab : entries)
        delete tab;
}

RwTabBox::RwTabBox() : form(nullptr), tabs(new RwTabList(this)) {}

RwTabBox::~RwTabBox()
{
    // The callback's client data is the list deleted below, so it must not be called after this.
    if (form)
        XtRemoveCallback(form, XmNdestroyCallback, releaseGCs, tabs);
    delete tabs;
}

void RwTabBox::create(Widget parent, const char* name)
{
    create(parent, name, RwArgList());
}

// Creates the strip, the page area, the GCs and the colours, then builds the tabs already in the
// list. The colours must be known before buildTab() runs, because it uses them for the labels. The
// outer form stays unmanaged until manage().
void RwTabBox::create(Widget parent, const char* name, const RwArgList& args)
{
    RwTabList& t = *tabs;
    form = XmCreateForm(parent, const_cast<char*>(name), args.args(), args.count());
    const int thickness = RwShadowThickness();
    t.thickness = static_cast<uint16_t>(thickness);

    RwArgList tabArgs;
    tabArgs.attachToForm("LRT");
    t.tabParent = XmCreateForm(form, const_cast<char*>("tabParent"), tabArgs.args(),
                               tabArgs.count());
    RwArgList pageArgs;
    // The margin reserves the border that drawPageFrame() paints, so the pages do not cover it.
    pageArgs.add(XmNmarginWidth, thickness);
    pageArgs.add(XmNmarginHeight, thickness);
    pageArgs.attachToForm("LRB");
    pageArgs.attachTo("T", t.tabParent);
    t.workAreaParent = XmCreateForm(form, const_cast<char*>("workAreaParent"), pageArgs.args(),
                                    pageArgs.count());

    Pixel background = 0, top = 0, bottom = 0;
    XtVaGetValues(t.tabParent, XmNbackground, &background, XmNtopShadowColor, &top,
                  XmNbottomShadowColor, &bottom, nullptr);
    t.topThickGC = lineGC(t.tabParent, top, background, thickness);
    t.topThinGC = lineGC(t.tabParent, top, background, 1);
    t.bottomThickGC = lineGC(t.tabParent, bottom, background, thickness);
    t.bottomThinGC = lineGC(t.tabParent, bottom, background, 1);
    XtAddEventHandler(t.workAreaParent, ExposureMask, False, pageFrameExposed, this);
    XtAddCallback(form, XmNdestroyCallback, releaseGCs, tabs);

    RwArgList dummyFormArgs;
    // An unmapped label form with the same offsets as a real tab. It still counts in the layout,
    // so the strip keeps the height of one tab even when no tab is visible, and it supplies the
    // default label colours.
    dummyFormArgs.add(XmNmappedWhenManaged, False);
    dummyFormArgs.attachToForm("LTB");
    dummyFormArgs.add(XmNbottomOffset, thickness);
    Widget dummyForm = XmCreateForm(t.tabParent, const_cast<char*>("dummyLabelForm"),
                                    dummyFormArgs.args(), dummyFormArgs.count());
    RwXmStr x("X");
    RwArgList dummyArgs;
    dummyArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(x.xmString()));
    dummyArgs.add(XmNhighlightThickness, 1);
    dummyArgs.add(XmNtraversalOn, True);
    dummyArgs.add(XmNmarginHeight, 0);
    dummyArgs.add(XmNmarginWidth, 2);
    dummyArgs.attachToForm("LRTB");
    dummyArgs.add(XmNleftOffset, thickness + 3);
    dummyArgs.add(XmNrightOffset, thickness + 3);
    dummyArgs.add(XmNtopOffset, thickness + 1);
    Widget dummy = XmCreateLabel(dummyForm, const_cast<char*>("dummyLabel"), dummyArgs.args(),
                                 dummyArgs.count());
    XtManageChild(dummy);
    XtManageChild(dummyForm);

    Pixel labelBackground = 0, labelForeground = 0;
    XtVaGetValues(dummy, XmNbackground, &labelBackground, XmNforeground, &labelForeground,
                  nullptr);
    XColor c;
    c.pixel = labelBackground;
    XQueryColor(XtDisplay(dummy), DefaultColormapOfScreen(XtScreen(dummy)), &c);
    char text[16];
    // Unselected tabs get 85 % of each colour channel. X reports 16 bits per channel, so the upper
    // 8 are taken: 0xc0 is 192, 192 * 0.85 is 163.2, and the result is written as a3.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", int((c.red >> 8) * 0.85),
                  int((c.green >> 8) * 0.85), int((c.blue >> 8) * 0.85));
    gUnselectedBackground = RwStringToPixel(dummy, text);
    gSelectedBackground = labelBackground;
    gSelectedForeground = labelForeground;
    XGCValues dark;
    dark.foreground = gUnselectedBackground;
    t.darkGC = XtGetGC(t.tabParent, GCForeground, &dark);
    XtAddEventHandler(t.tabParent, ExposureMask, False, baselineExposed, this);

    for (RwTab* tab : t.entries)
        buildTab(tab);
    if (!t.entries.empty() && !t.current)
        makeCurrent(t.entries.front(), false, false);
    else if (t.current)
        makeCurrent(t.current, false, false);
    // The pages lie on top of one another, so just the current one may be mapped.
    for (RwTab* tab : t.entries)
        XtSetMappedWhenManaged(tab->workArea, tab == t.current);

    RwArgList childArgs;
    childArgs.attachToForm("RB");
    childArgs.add(XmNbottomOffset, thickness);
    t.childArea = XmCreateForm(t.tabParent, const_cast<char*>("childAreaWidget"),
                               childArgs.args(), childArgs.count());
    // Called after childArea exists, because it also attaches that area to the last visible tab.
    attachTabs();
    XtManageChild(t.childArea);
    XtManageChild(t.tabParent);
    XtManageChild(t.workAreaParent);
}

void RwTabBox::manage()
{
    XtManageChild(form);
}

void RwTabBox::unmanage()
{
    XtUnmanageChild(form);
}

bool RwTabBox::isManaged() const
{
    return form && XtIsManaged(form);
}

// Sets the tab's width from the text in the label's own font: with a thickness of 2 and a text 40
// pixels wide it is 4 + 40 + 16 = 60. Must be called again when the name changes.
void RwTabBox::sizeLabelForm(RwTab* tab)
{
    XmFontList fonts = nullptr;
    XtVaGetValues(tab->label, XmNfontList, &fonts, nullptr);
    RwXmStr text(tab->name);
    Dimension width = fonts ? XmStringWidth(fonts, text.xmString()) : 0;
    XtVaSetValues(tab->labelForm, XmNwidth, Dimension(2 * tabs->thickness + width + 16), nullptr);
}

// Builds a tab's label form, the inner form with the label, the optional popup parts and the page.
// Neither its place in the strip nor its selection is settled here; callers follow up with
// attachTabs() and makeCurrent().
void RwTabBox::buildTab(RwTab* tab)
{
    RwTabList& t = *tabs;
    // Counts tabs ever built and does not fall on removal, so widget names stay unique within the
    // box.
    const int n = int(t.builtCount++);
    const int thickness = t.thickness;
    char name[32];

    std::snprintf(name, sizeof name, "labelForm%d", n);
    RwArgList formArgs;
    formArgs.attachToForm("TB");
    // Leaves a strip free below the tabs, where drawBaseline() paints on the parent.
    formArgs.add(XmNbottomOffset, thickness);
    tab->labelForm = XmCreateForm(t.tabParent, name, formArgs.args(), formArgs.count());
    TabRef* ref = new TabRef{this, tab};
    XtAddCallback(tab->labelForm, XmNdestroyCallback, freeRef, ref);
    XtAddEventHandler(tab->labelForm, ExposureMask, False, outlineExposed, ref);

    std::snprintf(name, sizeof name, "label%d", n);
    RwArgList innerArgs;
    innerArgs.add(XmNmarginWidth, 0);
    innerArgs.add(XmNmarginHeight, 0);
    innerArgs.attachToForm("LRTB");
    innerArgs.add(XmNleftOffset, thickness + 3);
    innerArgs.add(XmNrightOffset, thickness + 3);
    innerArgs.add(XmNtopOffset, thickness + 1);
    // The first tab keeps the default background, which is also that of a selected tab; the others
    // start in the unselected colour.
    if (n > 0)
        innerArgs.add(XmNbackground, gUnselectedBackground);
    tab->innerForm = XmCreateForm(tab->labelForm, name, innerArgs.args(), innerArgs.count());

    RwXmStr text(tab->name);
    RwArgList labelArgs;
    labelArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(text.xmString()));
    labelArgs.add(XmNhighlightThickness, 1);
    labelArgs.add(XmNtraversalOn, True);
    labelArgs.add(XmNmarginWidth, 2);
    labelArgs.add(XmNmarginHeight, 0);
    // With a popup the right side stays free, as the icon is attached there.
    labelArgs.attachToForm(tab->hasPopup ? "LTB" : "LTBR");
    if (n > 0)
        labelArgs.add(XmNbackground, gUnselectedBackground);
    tab->label = XmCreateLabel(tab->innerForm, name, labelArgs.args(), labelArgs.count());
    XtManageChild(tab->label);
    if (!gHaveUnselectedForeground && n > 0) {
        XtVaGetValues(tab->label, XmNforeground, &gUnselectedForeground, nullptr);
        gHaveUnselectedForeground = true;
    }
    XtAddEventHandler(tab->label, ButtonReleaseMask | KeyPressMask, False, labelInput, ref);

    if (tab->hasPopup) {
        RwArgList iconArgs;
        iconArgs.attachTo("L", tab->label, 1);
        iconArgs.attachToForm("TB");
        iconArgs.add(XmNmarginWidth, 0);
        iconArgs.add(XmNmarginHeight, 0);
        tab->popupIcon = XmCreateLabel(tab->innerForm, const_cast<char*>("popupIcon"),
                                       iconArgs.args(), iconArgs.count());
        RwTabPopupMenuPixmaps().apply(tab->popupIcon);
        XtManageChild(tab->popupIcon);
        Arg a[1];
        XtSetArg(a[0], XmNshadowThickness, RwShadowThickness());
        tab->popupMenu = XmCreatePopupMenu(tab->label, const_cast<char*>("popupMenu"), a, 1);
        // The three widgets have separate windows, so each needs the handler for button 3 to work
        // anywhere on the tab.
        Widget targets[] = {tab->label, tab->innerForm, tab->popupIcon};
        for (Widget w : targets)
            XtAddEventHandler(w, ButtonPressMask, False, popupInput, ref);
    }
    XtManageChild(tab->innerForm);
    sizeLabelForm(tab);
    if (!tab->hidden)
        XtManageChild(tab->labelForm);

    std::snprintf(name, sizeof name, "workArea%d", n);
    RwArgList workArgs;
    // Pages start unmapped, so a new one does not cover the current page; makeCurrent() maps the
    // chosen one.
    workArgs.add(XmNmappedWhenManaged, False);
    workArgs.attachToForm("LRTB");
    tab->workArea = XmCreateForm(t.workAreaParent, name, workArgs.args(), workArgs.count());
    if (!tab->hidden)
        XtManageChild(tab->workArea);
}

// Chains the visible tabs from left to right with one pixel between them, then puts childArea
// after the last. Hidden and unbuilt tabs are skipped, so no visible tab stays attached to one
// that is out of sight or about to be destroyed.
void RwTabBox::attachTabs()
{
    RwTabList& t = *tabs;
    Widget previous = nullptr;
    for (RwTab* tab : t.entries) {
        if (tab->hidden || !tab->labelForm)
            continue;
        if (previous)
            XtVaSetValues(tab->labelForm, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget,
                          previous, XmNleftOffset, 1, nullptr);
        else
            XtVaSetValues(tab->labelForm, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 0,
                          nullptr);
        previous = tab->labelForm;
    }
    if (!t.childArea)
        return;
    if (previous)
        XtVaSetValues(t.childArea, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, previous,
                      nullptr);
    else
        XtVaSetValues(t.childArea, XmNleftAttachment, XmATTACH_FORM, nullptr);
}

void RwTabBox::addTab(const char* name, void* page, bool hasPopup)
{
    RwTab* tab = new RwTab;
    tab->name = name;
    tab->page = page;
    tab->hasPopup = hasPopup ? 1 : 0;
    tabs->entries.push_back(tab);
    // Without a form the tab is only recorded and create() builds it later.
    if (!form)
        return;
    buildTab(tab);
    attachTabs();
    drawBaseline();
    // The only tab in the list becomes current by itself, and the callback is told. The page frame
    // is drawn explicitly because it is left blank while there is no current tab.
    if (tabs->entries.size() == 1) {
        makeCurrent(tab, true, false);
        drawPageFrame();
    }
}

// Lets changes made by the program move the focus along only when it already was on a tab label,
// so it is not pulled out of a page.
bool RwTabBox::focusOnTabLabel() const
{
    if (!tabs->tabParent)
        return false;
    Widget focus = XmGetFocusWidget(tabs->tabParent);
    for (const RwTab* tab : tabs->entries)
        if (focus && tab->label == focus)
            return true;
    return false;
}

// Selects a tab; null or the current tab changes nothing and sends no callback. It also works
// without widgets, in which case it updates the state and notifies.
void RwTabBox::makeCurrent(RwTab* tab, bool notify, bool takeFocus)
{
    RwTabList& t = *tabs;
    if (!tab || tab == t.current)
        return;
    if (form && t.current) {
        setColours(t.current->label, gUnselectedBackground, gUnselectedForeground, true);
        setColours(t.current->innerForm, gUnselectedBackground, gUnselectedForeground, true);
    }
    for (RwTab* e : t.entries)
        e->isCurrent = false;
    tab->isCurrent = true;
    t.current = tab;
    if (form) {
        setColours(tab->label, gSelectedBackground, gSelectedForeground, true);
        setColours(tab->innerForm, gSelectedBackground, gSelectedForeground, true);
    }
    // The callback runs before the pages are swapped, so it can fill the new page while that is
    // still unmapped. It sees the new tab as current already.
    if (notify && changedCallback)
        changedCallback(this, changedData);
    if (!form)
        return;
    // Compares with t.current rather than tab, because the callback may have selected yet another
    // tab.
    for (RwTab* e : t.entries)
        if (e->workArea)
            XtSetMappedWhenManaged(e->workArea, e == t.current);
    redrawAll();
    if (takeFocus && tab->label)
        XmProcessTraversal(tab->label, XmTRAVERSE_CURRENT);
}

void RwTabBox::redrawAll()
{
    if (!drawable(tabs->tabParent))
        return;
    for (RwTab* tab : tabs->entries)
        drawOutline(tab);
    drawBaseline();
}

// Paints the tab's border on its label form: light on the left and top, dark on the right, with
// rounded upper corners and no bottom line. The thick style is used for the current tab when the
// thickness exceeds 1.
void RwTabBox::drawOutline(RwTab* tab)
{
    RwTabList& t = *tabs;
    Widget w = tab->labelForm;
    if (!drawable(w) || tab->hidden)
        return;
    Display* d = XtDisplay(w);
    Window win = XtWindow(w);
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    const int W = width, H = height;
    XClearWindow(d, win);
    if (tab->isCurrent && t.thickness > 1) {
        XDrawLine(d, win, t.topThickGC, 1, 6, 1, H);
        XDrawLine(d, win, t.topThickGC, 7, 1, W - 7, 1);
        XDrawLine(d, win, t.bottomThickGC, W - 1, 6, W - 1, H);
        // Angles are in 1/64 degree from three o'clock. Both arcs start at the top: +90 degrees
        // runs down the left side, -90 degrees down the right.
        XDrawArc(d, win, t.topThickGC, 1, 0, 12, 12, 90 * 64, 90 * 64);
        XDrawArc(d, win, t.bottomThickGC, W - 13, 1, 12, 12, 90 * 64, -90 * 64);
    } else {
        XDrawLine(d, win, t.topThinGC, 0, 6, 0, H);
        XDrawLine(d, win, t.topThinGC, 6, 0, W - 6, 0);
        XDrawLine(d, win, t.bottomThinGC, W - 1, 4, W - 1, H);
        XDrawArc(d, win, t.topThinGC, 0, 0, 12, 12, 90 * 64, 90 * 64);
        XDrawArc(d, win, t.bottomThinGC, W - 12, 0, 12, 12, 90 * 64, -90 * 64);
    }
    // The label form keeps the default background, and only the inner form is recoloured, so the
    // band between outline and inner form has to be filled in the unselected colour.
    if (!tab->isCurrent) {
        GC g = t.darkGC;
        // The tops of the columns follow the rounded corner: x = 1 starts at y = 4, and x = 4 at y
        // = 1.
        for (int i = 0; i < 4; ++i)
            XDrawLine(d, win, g, 1 + i, 4 - i, 1 + i, H);
        XDrawLine(d, win, g, 5, 1, 5, H);
        for (int i = 0; i < 3; ++i)
            XDrawLine(d, win, g, 6, 1 + i, W - 4 + i, 1 + i);
        for (int i = 0; i < 4; ++i)
            XDrawLine(d, win, g, W - 2 - i, 4, W - 2 - i, H);
    }
}

// Paints the bottom two pixel rows of the strip, below the tabs. A light line runs under
// unselected tabs and on to the right edge, while the current tab gets none, so it appears joined
// to its page. The positions are read from the label forms, so this must follow any change to the
// layout.
void RwTabBox::drawBaseline()
{
    RwTabList& t = *tabs;
    Widget w = t.tabParent;
    if (!drawable(w))
        return;
    Display* d = XtDisplay(w);
    Window win = XtWindow(w);
    XClearWindow(d, win);
    if (!t.current)
        return;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    const int W = width, H = height;
    const int y1 = H - 1, y2 = H - 2;
    const int th = t.thickness;
    bool first = true;
    bool afterCurrent = false;
    RwTab* last = nullptr;
    int lastX = 0, lastW = 0;
    for (RwTab* tab : t.entries) {
        if (tab->hidden || !tab->labelForm)
            continue;
        Position px = 0;
        Dimension pw = 0;
        XtVaGetValues(tab->labelForm, XmNx, &px, XmNwidth, &pw, nullptr);
        const int x = px, tw = pw;
        if (!tab->isCurrent) {
            XDrawLine(d, win, t.topThinGC, x - th + 1 - (first ? 0 : 1), y1, x + tw + th + 1, y1);
            if (th > 1) {
                XDrawPoint(d, win, t.topThickGC, x, y2);
                XDrawLine(d, win, t.darkGC, x + 1, y2, x + tw - th, y2);
                XDrawPoint(d, win, t.bottomThickGC, x + tw - 1, y2);
            }
            // The current tab's right edge is continued down into the strip when its neighbour is
            // handled, with the neighbour's x as reference.
            if (afterCurrent) {
                XDrawPoint(d, win, t.bottomThinGC, x - 1 - th, y2);
                XDrawPoint(d, win, t.bottomThinGC, x - 1 - th, y1);
                XDrawPoint(d, win, t.bottomThinGC, x - th, y2);
            }
        } else {
            if (th > 1) {
                XDrawPoint(d, win, t.topThickGC, x, y2);
                XDrawPoint(d, win, t.topThickGC, x + 1, y2);
            }
            // A current tab at the far left continues its light edge down to the page frame.
            if (first) {
                XDrawPoint(d, win, t.topThickGC, 0, y1);
                XDrawPoint(d, win, t.topThickGC, 0, y2);
                if (th > 1) {
                    XDrawPoint(d, win, t.topThickGC, 1, y1);
                    XDrawPoint(d, win, t.topThickGC, 1, y2);
                }
            }
        }
        afterCurrent = tab->isCurrent;
        first = false;
        last = tab;
        lastX = x;
        lastW = tw;
    }
    if (last) {
        const int end = lastX + lastW - th + 1;
        XDrawLine(d, win, t.topThickGC, end, y1, W, y1);
        if (last->isCurrent) {
            // No neighbour follows, so its position is computed instead: attachTabs() would start
            // it one pixel after this tab. A tab at 0 with width 60 gives 61.
            const int x = lastX + lastW + 1;
            XDrawPoint(d, win, t.bottomThinGC, x - 1 - th, y2);
            XDrawPoint(d, win, t.bottomThinGC, x - 1 - th, y1);
            XDrawPoint(d, win, t.bottomThinGC, x - th, y2);
        }
        XDrawPoint(d, win, t.bottomThinGC, W - 1, y1);
    }
}

// Draws the left, right and bottom borders, one pixel line per unit of thickness, each nested
// inside the last; the top edge is the line in the strip. Without a current tab the area is just
// cleared.
void RwTabBox::drawPageFrame()
{
    RwTabList& t = *tabs;
    Widget w = t.workAreaParent;
    if (!drawable(w))
        return;
    Display* d = XtDisplay(w);
    Window win = XtWindow(w);
    XClearWindow(d, win);
    if (!t.current)
        return;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    const int W = width, H = height;
    for (int i = 0; i < t.thickness; ++i) {
        // Each inner line ends one row higher, which cuts the corner diagonally: with H = 100,
        // column 0 ends at row 99 and column 1 at row 98.
        XDrawLine(d, win, t.topThinGC, i, 0, i, H - 1 - i);
        XDrawLine(d, win, t.bottomThinGC, W - 1 - i, 0, W - 1 - i, H - 1 - i);
        XDrawLine(d, win, t.bottomThinGC, i + 1, H - 1 - i, W - 1 - i, H - 1 - i);
    }
}

// Returns the first match in the order of the list, so of two tabs with the same name the later
// one is out of reach by name.
RwTab* RwTabBox::find(const RtStr& name) const
{
    for (RwTab* tab : tabs->entries)
        if (tab->name == name)
            return tab;
    return nullptr;
}

RwTab* RwTabBox::find(RuWidget page) const
{
    for (RwTab* tab : tabs->entries)
        if (tab->page == page.get())
            return tab;
    return nullptr;
}

// Shows or hides a tab without losing its page. Hiding the current tab selects the first visible
// one from the start of the list; if there is none, it remains current and its page is mapped
// again once it is shown.
void RwTabBox::setHidden(RwTab* tab, bool hidden)
{
    if (!tab || tab->hidden == hidden)
        return;
    tab->hidden = hidden;
    if (!form)
        return;
    if (hidden) {
        // Read before the label form is unmanaged, since the focus cannot stay on a label that
        // disappears.
        const bool focus = focusOnTabLabel();
        XtUnmanageChild(tab->labelForm);
        if (tab == tabs->current) {
            XtSetMappedWhenManaged(tab->workArea, False);
            for (RwTab* e : tabs->entries)
                if (!e->hidden) {
                    makeCurrent(e, true, focus);
                    break;
                }
        }
    } else {
        XtManageChild(tab->labelForm);
        // Needed for a tab that was already hidden when built, as buildTab() leaves its page
        // unmanaged.
        XtManageChild(tab->workArea);
        if (tab == tabs->current)
            XtSetMappedWhenManaged(tab->workArea, True);
    }
    attachTabs();
    drawBaseline();
}

void RwTabBox::setTabHidden(const RtStr& name, bool hidden) { setHidden(find(name), hidden); }
void RwTabBox::setTabHidden(RuWidget page, bool hidden) { setHidden(find(page), hidden); }

bool RwTabBox::isTabHidden(const RtStr& name) const
{
    RwTab* tab = find(name);
    return tab && tab->hidden;
}

bool RwTabBox::isTabHidden(RuWidget page) const
{
    RwTab* tab = find(page);
    return tab && tab->hidden;
}

RtStr RwTabBox::currentTabName() const
{
    return tabs->current ? tabs->current->name : RtStr();
}

RuWidget RwTabBox::currentPage() const
{
    return tabs->current ? tabs->current->page : nullptr;
}

RtStr RwTabBox::tabName(RuWidget page) const
{
    RwTab* tab = find(page);
    return tab ? tab->name : RtStr();
}

// An unknown name yields a null tab, which makeCurrent() ignores, so the selection stays as it is.
void RwTabBox::setCurrentTab(const RtStr& name, bool notify)
{
    makeCurrent(find(name), notify, focusOnTabLabel());
}

void RwTabBox::setCurrentTab(RuWidget page, bool notify)
{
    makeCurrent(find(page), notify, focusOnTabLabel());
}

// The label text doubles as the tab's name, so later lookups must use the new text.
void RwTabBox::setTabLabel(RuWidget page, const RtStr& text)
{
    RwTab* tab = find(page);
    if (!tab)
        return;
    tab->name = text;
    if (!tab->label)
        return;
    RwSetLabel(tab->label, text.c_str());
    // The width depends on the text, and the outline and baseline depend on the width, hence this
    // order.
    sizeLabelForm(tab);
    redrawAll();
}

int RwTabBox::tabCount() const
{
    return int(tabs->entries.size());
}

int RwTabBox::visibleTabCount() const
{
    return int(std::count_if(tabs->entries.begin(), tabs->entries.end(),
                             [](const RwTab* tab) { return !tab->hidden; }));
}

// Takes the tab out of view, destroys its widgets and deletes it; pointers to it are invalid
// afterwards.
void RwTabBox::remove(RwTab* tab)
{
    if (!tab)
        return;
    // Hiding first moves the selection to a visible tab and attaches the neighbours to each other,
    // so none refers to the label form when it is destroyed.
    setHidden(tab, true);
    std::vector<RwTab*>& entries = tabs->entries;
    auto it = std::find(entries.begin(), entries.end(), tab);
    const size_t index = size_t(it - entries.begin());
    if (form && tab->labelForm) {
        XtDestroyWidget(tab->labelForm);
        XtDestroyWidget(tab->workArea);
    }
    entries.erase(it);
    // Still current when the box has no widgets or no other tab is visible. The tab that moved
    // into its place follows, or the last one: after removing index 3 of four tabs, min(3, 2)
    // selects index 2. Clearing current first keeps makeCurrent() from recolouring the removed
    // tab's widgets.
    if (tabs->current == tab) {
        tabs->current = nullptr;
        if (!entries.empty()) {
            RwTab* next = entries[std::min(index, entries.size() - 1)];
            makeCurrent(next, true, false);
        }
    }
    delete tab;
    attachTabs();
    drawBaseline();
}

void RwTabBox::removeTab(const RtStr& name) { remove(find(name)); }
void RwTabBox::removeTab(RuWidget page) { remove(find(page)); }

// Works on built tabs only and is not remembered for one built later. Xt withholds keyboard and
// pointer input from insensitive widgets, so the tab cannot be clicked, but setCurrentTab() can
// still select it.
void RwTabBox::setTabSensitive(const RtStr& name, bool sensitive)
{
    RwTab* tab = find(name);
    if (!tab || !tab->labelForm)
        return;
    XtSetSensitive(tab->labelForm, sensitive);
    XtSetSensitive(tab->label, sensitive);
    XtSetSensitive(tab->workArea, sensitive);
}

void RwTabBox::setTabSensitive(RuWidget page, bool sensitive)
{
    RwTab* tab = find(page);
    // Goes by name, so with duplicate names the first tab of that name is the one changed.
    if (tab)
        setTabSensitive(tab->name, sensitive);
}

// Null for an unknown tab and also before create() or after the form's destruction, when the tab
// exists without widgets.
Widget RwTabBox::workArea(const RtStr& name) const
{
    RwTab* tab = find(name);
    return tab ? tab->workArea : nullptr;
}

Widget RwTabBox::workArea(RuWidget page) const
{
    RwTab* tab = find(page);
    return tab ? tab->workArea : nullptr;
}

Widget RwTabBox::label(const RtStr& name) const
{
    RwTab* tab = find(name);
    return tab ? tab->label : nullptr;
}

Widget RwTabBox::label(RuWidget page) const
{
    RwTab* tab = find(page);
    return tab ? tab->label : nullptr;
}

// Also null for a tab added without hasPopup.
Widget RwTabBox::popupMenu(const RtStr& name) const
{
    RwTab* tab = find(name);
    return tab ? tab->popupMenu : nullptr;
}

Widget RwTabBox::popupMenu(RuWidget page) const
{
    RwTab* tab = find(page);
    return tab ? tab->popupMenu : nullptr;
}

// Lists hidden tabs as well, in the order they were added; tabNames() uses the same order, so the
// indexes of both agree.
RtArray<void*> RwTabBox::pages() const
{
    RtArray<void*> out;
    for (RwTab* tab : tabs->entries)
        out.append(tab->page);
    return out;
}

RtArray<RtStr> RwTabBox::tabNames() const
{
    RtArray<RtStr> out;
    for (RwTab* tab : tabs->entries)
        out.append(tab->name);
    return out;
}

bool RwTabBox::hasTab(const RtStr& name) const { return find(name) != nullptr; }
bool RwTabBox::hasTab(RuWidget page) const { return find(page) != nullptr; }
