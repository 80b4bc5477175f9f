// The Motif thumb wheel: a 120 x 16 wheel turned by dragging with button 1,
// drawn from four images shown in turn, with an optional home button. The
// value logic lives in the toolkit-neutral base.
#ifndef RW_THUMB_WHEEL_H
#define RW_THUMB_WHEEL_H

#include <Xm/Xm.h>

#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwButtonPixmaps.h"
#include "viewer/RuThumbWheel.h"

class RwThumbWheel final : public RuThumbWheel
{
public:
    enum { PlaceLeft = 0, PlaceCentre = 1, PlaceRight = 2 };

    explicit RwThumbWheel(bool withHomeButton = true);
    RwThumbWheel(const RwThumbWheel&) = delete;
    RwThumbWheel& operator=(const RwThumbWheel&) = delete;
    ~RwThumbWheel();

    // The caller manages the form.
    void create(Widget parent, const char* name, const RwArgList& args = RwArgList());
    void manage();
    void unmanage();
    void disableTraversal();

    void setHomeButtonVisible(bool visible) override;
    void showPointer(bool shown) override;
    void warpPointer(int x, int y) override;
    void showFrame(int frame) override;

    Widget form;
    Widget frame;
    Widget wheelArea;
    Widget homeButton;
    Pixmap framePixmaps[4];
    RwButtonPixmaps homePixmaps;
    int placement;

private:
    static void areaDestroyed(Widget w, XtPointer self, XtPointer callData);
    static void areaInput(Widget w, XtPointer self, XtPointer callData);
    static void areaMotion(Widget w, XtPointer self, XEvent* event, Boolean* goOn);
    static void homeActivated(Widget w, XtPointer self, XtPointer callData);
};

// The four wheel images, 0 to 3.
const char** RwThumbWheelXpm(int index);

#endif
