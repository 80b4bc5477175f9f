// Two panes side by side in a drawing area, with a sash between them that
// the user drags with button 1. Callers build their panes in leftForm and
// rightForm.
#ifndef RW_SPLIT_PANE_H
#define RW_SPLIT_PANE_H

#include <Xm/Xm.h>

#include <cstdint>

#include "base/RtStr.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwCallbackHandler.h"

class RwSplitPane : public RwCallbackHandler<RwSplitPane>
{
public:
    static const int kSashWidth = 9;

    RwSplitPane();
    RwSplitPane(const RwSplitPane&) = delete;
    RwSplitPane& operator=(const RwSplitPane&) = delete;
    ~RwSplitPane();

    void build(Widget parent, const RtStr& name, const RwArgList& args);
    bool isShown() const;
    void show();
    void hide();
    // Places the panes; explicit takes leftWidth as the left pane's width.
    void layout(bool explicitWidth, int leftWidth);

    Widget form;
    Widget leftForm;
    Widget sash;
    Widget rightForm;
    bool leftHidden;
    bool rightHidden;
    bool dragging;
    int32_t dragStartX;
    int32_t lastLineX;
    bool keepLeftWidth;
    GC xorGC;

private:
    void place(Widget pane, int x, int width, int height);
    int paneWidth(Widget pane) const;
    void resized(XtPointer clientData, XtPointer callData);
    void applyVisibility();
    void firstPlacement();
    void drawLine(int rootX);
    void endDrag(int rootX);
    static void sashButton(Widget, XtPointer self, XEvent* event, Boolean*);
    static void sashMotion(Widget, XtPointer self, XEvent* event, Boolean*);
    static void formVisible(Widget, XtPointer self, XEvent* event, Boolean*);
    static void formDestroyed(Widget, XtPointer self, XtPointer);

    bool leftEmpty_;
    bool rightEmpty_;
};

#endif
