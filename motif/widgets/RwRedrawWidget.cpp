/*
 * Paints a realized widget synchronously by handing its class's expose procedure a made-up Expose
 * event and a region, both covering the whole widget.
 */
#include "motif/widgets/RwRedrawWidget.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>

#include <cstring>

void RwRedrawWidget(Widget w)
{
    if (w == nullptr || !XtIsRealized(w))
        return;
    XtExposeProc expose = XtClass(w)->core_class.expose;
    if (expose == nullptr)
        return;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xexpose.type = Expose;
    event.xexpose.display = XtDisplay(w);
    event.xexpose.window = XtWindow(w);
    event.xexpose.width = width;
    event.xexpose.height = height;
    // A count of 0 marks the last exposure of a series, so procedures that wait for it paint now.
    event.xexpose.count = 0;
    Region region = XCreateRegion();
    XRectangle rect = {0, 0, width, height};
    XUnionRectWithRegion(&rect, region, region);
    expose(w, &event, region);
    XDestroyRegion(region);
}

void RwClearAndRedrawWidget(Widget w)
{
    if (w == nullptr || !XtIsRealized(w))
        return;
    // Zero width and height reach to the window's far edges; False stops exposures that would
    // paint it again.
    XClearArea(XtDisplay(w), XtWindow(w), 0, 0, 0, 0, False);
    RwRedrawWidget(w);
}
