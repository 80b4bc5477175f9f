// A help bubble that follows the pointer over a list and shows the text of
// the item under it, for items wider than the list.
#ifndef RW_LIST_ITEM_BUBBLE_HANDLER_H
#define RW_LIST_ITEM_BUBBLE_HANDLER_H

#include <Xm/Xm.h>

#include "base/RtStr.h"
#include "motif/widgets/RwHelpBubble.h"

class RwListItemBubbleHandler : public RwHelpBubble
{
public:
    // What the handler needs of a list.
    class ListClient
    {
    public:
        ListClient() = default;
        virtual ~ListClient() = default;
        // Positions count from 1.
        virtual bool itemAt(int* position, int* column, int x, int y) = 0;
        virtual int count() = 0;
        virtual int columns() { return 1; }
        virtual RtStr itemText(int position, int column) = 0;
        virtual Widget widget() = 0;
    };
    typedef void (*TextFunction)(RwListItemBubbleHandler* handler, RtStr* out, int position,
                                 XtPointer userData);

    explicit RwListItemBubbleHandler(ListClient* client);
    ~RwListItemBubbleHandler();

    void attach();
    // The text for the point; empty off the items.
    void updateText(int x, int y);

    ListClient* client;
    TextFunction textCallback;
    XtPointer userData;

private:
    static void moved(Widget w, XtPointer self, XEvent* event, Boolean* goOn);
    Widget motionWidget;
};

#endif
