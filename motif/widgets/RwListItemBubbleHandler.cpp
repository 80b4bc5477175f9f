/*
 * Turns pointer motion over a list into the bubble's text. attach() takes the widget from the
 * client and registers moved(), which passes the coordinates of a motion event to updateText().
 * That asks the client what lies there and hands the result to the bubble's setText().
 */
#include "motif/widgets/RwListItemBubbleHandler.h"

RwListItemBubbleHandler::RwListItemBubbleHandler(ListClient* client_)
    : client(client_), textCallback(nullptr), userData(nullptr), motionWidget(nullptr)
{
}

RwListItemBubbleHandler::~RwListItemBubbleHandler()
{
    // The bubble's widget is forgotten when it is destroyed; so is ours then.
    if (widget != nullptr && motionWidget != nullptr)
        XtRemoveEventHandler(motionWidget, PointerMotionMask, False, moved, this);
}

void RwListItemBubbleHandler::attach()
{
    motionWidget = client->widget();
    RwHelpBubble::attach(motionWidget, "itemBubble");
    XtAddEventHandler(motionWidget, PointerMotionMask, False, moved, this);
}

void RwListItemBubbleHandler::updateText(int x, int y)
{
    int position = 0, column = 0;
    RtStr itemText("");
    // Positions and columns count from 1, so the zeros set above, like a hit past the last item,
    // leave the text empty.
    if (client->itemAt(&position, &column, x, y) && position > 0 && column > 0 &&
        position <= client->count() && column <= client->columns()) {
        if (textCallback != nullptr)
            textCallback(this, &itemText, position, userData);
        else
            itemText = client->itemText(position, column);
    }
    setText(itemText.isNull() ? "" : itemText.c_str(), false);
}

void RwListItemBubbleHandler::moved(Widget, XtPointer self, XEvent* event, Boolean*)
{
    if (event->type == MotionNotify)
        static_cast<RwListItemBubbleHandler*>(self)->updateText(event->xmotion.x,
                                                                event->xmotion.y);
}
