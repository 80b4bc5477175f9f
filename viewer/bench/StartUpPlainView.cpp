// The floor of the viewers' start-up: a plain Xlib and GLX program that reads
// a calibration file and draws what the viewers draw at start-up
// (StartUpPlainDraw) in a 1024 x 768 window. Then it waits until it is killed.
//
//   StartUpPlainView FILE.cal
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <vector>

#include "viewer/bench/StartUpPlainDraw.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.cal\n", argv[0]);
        return 2;
    }
    const std::vector<CameraRecord> cameras = PlainReadCameras(argv[1]);
    if (cameras.empty()) {
        std::fprintf(stderr, "%s: no cameras\n", argv[1]);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 16, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual)
        return 1;
    const Window root = RootWindow(display, visual->screen);
    XSetWindowAttributes wa = {};
    wa.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    wa.event_mask = ExposureMask | StructureNotifyMask;
    const int width = 1024, height = 768;
    const Window window = XCreateWindow(display, root, 0, 0, width, height, 0, visual->depth,
                                        InputOutput, visual->visual, CWColormap | CWEventMask, &wa);
    XStoreName(display, window, "StartUpPlainView");
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    XMapWindow(display, window);
    glXMakeCurrent(display, window, context);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            PlainDraw(cameras, width, height);
            glXSwapBuffers(display, window);
        }
    }
}
