/* Preloaded into a program under test or benchmark: every glXSwapBuffers of a
 * window at least RT_SWAP_MIN_AREA pixels large (so a view, not a colour
 * swatch) writes one byte to the file descriptor RT_SWAP_FD, after the real
 * swap returned. With RT_SWAP_EXIT set the process ends with status 0 after
 * that many such swaps, for profiling a start-up to its first picture. */
#define _GNU_SOURCE
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

typedef void (*SwapFunction)(Display*, GLXDrawable);

static long envNumber(const char* name, long fallback)
{
    const char* text = getenv(name);
    return text && *text ? strtol(text, NULL, 10) : fallback;
}

static int isLargeWindow(Display* display, GLXDrawable drawable, long minArea)
{
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth))
        return 0;
    return (long)width * (long)height >= minArea;
}

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static SwapFunction real;
    static long seen;
    if (!real)
        real = (SwapFunction)dlsym(RTLD_NEXT, "glXSwapBuffers");
    if (real)
        real(display, drawable);
    if (!isLargeWindow(display, drawable, envNumber("RT_SWAP_MIN_AREA", 0)))
        return;
    ++seen;
    const long fd = envNumber("RT_SWAP_FD", -1);
    if (fd >= 0) {
        const char byte = 's';
        if (write((int)fd, &byte, 1) != 1) {
            /* The reader went away; nothing to tell. */
        }
    }
    const long exitAfter = envNumber("RT_SWAP_EXIT", 0);
    if (exitAfter > 0 && seen >= exitAfter) {
        glFinish();
        _exit(0);
    }
}
