/* Preloaded into a program under test or benchmark: every glXSwapBuffers of a
 * window at least RT_SWAP_MIN_AREA pixels large (so a view, not a colour
 * swatch) writes one byte to the file descriptor RT_SWAP_FD, after the real
 * swap returned. With RT_SWAP_EXIT set the process ends with status 0 after
 * that many such swaps, for profiling a start-up to its first picture. With
 * RT_SWAP_WHOLE set only swaps of a back buffer as large as the window count:
 * a driver may draw into a buffer of the window's old size until a swap. */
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

static int isLargeWindow(Display* display, GLXDrawable drawable, long minArea, int whole)
{
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth))
        return 0;
    if ((long)width * (long)height < minArea)
        return 0;
    if (!whole)
        return 1;
    /* A read outside the buffer leaves the pixel as it was. */
    GLubyte pixel[4] = {1, 2, 3, 4};
    GLint pack;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels((GLint)width - 1, (GLint)height - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    return !(pixel[0] == 1 && pixel[1] == 2 && pixel[2] == 3 && pixel[3] == 4);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    static SwapFunction real;
    static long seen;
    if (!real)
        real = (SwapFunction)dlsym(RTLD_NEXT, "glXSwapBuffers");
    const int large = isLargeWindow(display, drawable, envNumber("RT_SWAP_MIN_AREA", 0),
                                    envNumber("RT_SWAP_WHOLE", 0) != 0);
    if (real)
        real(display, drawable);
    if (!large)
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
