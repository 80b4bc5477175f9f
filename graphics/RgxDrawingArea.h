// The GLX variant of the drawing area: the concrete GLX window supplies its
// drawable and context, and makes them current with glXMakeCurrent.
#ifndef RGX_DRAWING_AREA_H
#define RGX_DRAWING_AREA_H

#include "graphics/RgDrawingArea.h"

// As <GL/glx.h> declares them, without pulling Xlib's macros into every
// file that names a GLX drawing area.
typedef unsigned long XID;
typedef XID GLXDrawable;
typedef struct __GLXcontextRec* GLXContext;

class RgxDrawingArea : public RgDrawingArea
{
public:
    virtual GLXDrawable glxDrawable() = 0;
    // Where the area's context is kept; it may change while the window lives.
    virtual GLXContext* glxContextPtr() = 0;
};

#endif
