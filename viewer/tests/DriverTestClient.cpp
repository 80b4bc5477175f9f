// A small plain-Xlib program for the driver's own tests: a titled window
// with a red square, pointer and key input echoed on standard output, the
// PRIMARY selection owned with a known text, and exit status 3 when asked to
// close through WM_DELETE_WINDOW.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <cstdio>
#include <cstring>

namespace {

const char* const selectionText = "driver test selection";

// Each request gets exactly one SelectionNotify, even one for a target that is not supported, so
// the requesting client is not left waiting. The data has to be stored in the requestor's property
// before the event is sent, because the event tells it to read that property.
void answerSelection(Display* d, const XSelectionRequestEvent& request)
{
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XSelectionEvent reply = {};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // An obsolete requestor may leave the property as None; the target atom then names the
    // property to write.
    reply.property = request.property == None ? request.target : request.property;
    if (request.target == targets) {
        // Format 32 data is handed to Xlib as an array of longs, which Atom already matches, and
        // the count of 3 is in elements, not bytes.
        Atom offered[] = {targets, utf8, XA_STRING};
        XChangeProperty(d, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered), 3);
    } else if (request.target == utf8 || request.target == XA_STRING) {
        XChangeProperty(d, request.requestor, reply.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(selectionText), int(strlen(selectionText)));
    } else {
        // A reply whose property is None tells the requestor that the conversion was refused.
        reply.property = None;
    }
    XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

} // namespace

int main()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 30, 40, 240, 180, 0, BlackPixel(d, screen),
                                   WhitePixel(d, screen));
    XStoreName(d, w, "Driver Test Client");
    XClassHint hint = {const_cast<char*>("driverTestClient"), const_cast<char*>("DriverTestClient")};
    XSetClassHint(d, w, &hint);
    Atom deleteAtom = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &deleteAtom, 1);
    Cursor crosshair = XCreateFontCursor(d, XC_crosshair);
    XDefineCursor(d, w, crosshair);
    // Events are selected before the window is mapped, otherwise the first Expose could be missed
    // and the square never drawn.
    XSelectInput(d, w, ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask);

    XColor red = {};
    red.red = 0xFFFF;
    red.flags = DoRed | DoGreen | DoBlue;
    XAllocColor(d, DefaultColormap(d, screen), &red);
    GC gc = XCreateGC(d, w, 0, nullptr);
    XSetForeground(d, gc, red.pixel);

    XSetSelectionOwner(d, XA_PRIMARY, w, CurrentTime);
    XMapWindow(d, w);

    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
        case Expose:
            // Exposures come in series, and count is the number still to follow, so the square is
            // drawn once, at the last.
            if (e.xexpose.count == 0)
                XFillRectangle(d, w, gc, 60, 50, 40, 30);
            break;
        case ButtonPress:
            printf("button %u at %d %d\n", e.xbutton.button, e.xbutton.x, e.xbutton.y);
            break;
        case ButtonRelease:
            printf("release %u at %d %d\n", e.xbutton.button, e.xbutton.x, e.xbutton.y);
            break;
        case KeyPress: {
            char text[16] = {};
            KeySym keysym = NoSymbol;
            XLookupString(&e.xkey, text, sizeof text - 1, &keysym, nullptr);
            const char* name = XKeysymToString(keysym);
            // The mask drops Caps Lock, Num Lock and pointer button bits, so the printed state
            // depends on Shift, Control and Mod1 alone. A keysym without a name prints as none.
            printf("key %s state %u\n", name ? name : "none", e.xkey.state & (ShiftMask | ControlMask | Mod1Mask));
            break;
        }
        case MappingNotify:
            // Without this, XLookupString would go on using the old key map after a change.
            XRefreshKeyboardMapping(&e.xmapping);
            break;
        case SelectionRequest:
            answerSelection(d, e.xselectionrequest);
            break;
        case ClientMessage:
            if (Atom(e.xclient.data.l[0]) == deleteAtom) {
                printf("closed\n");
                fflush(stdout);
                XFreeGC(d, gc);
                XFreeCursor(d, crosshair);
                XCloseDisplay(d);
                return 3;
            }
            break;
        }
        // Standard output into a pipe is block buffered, so a reader sees each line in time only
        // because of this flush.
        fflush(stdout);
    }
}
