// The Qt viewer's GL text as patches of one texture (RgGlTextPatch): each
// text is painted once by Qt's own GL painter, in white, into a framebuffer
// object of the view's context, its pixels kept in a texture of all texts
// painted so far, and placed where the text functions' drawString paints
// it. A caller then draws many texts from one array among its own drawing.
#ifndef RGQ_TEXT_PATCHES_H
#define RGQ_TEXT_PATCHES_H

#include "graphics/RgGl.h"

// For the text functions installed now (RgqInstallTextFunctions).
void RgqInstallTextPatches();
// False when the current drawing area is no GL widget of Qt's.
bool RgqTextPatches(const RgGlText* texts, int count, RgGlTextPatch* out);

#endif
