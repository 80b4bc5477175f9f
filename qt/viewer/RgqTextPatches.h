// The Qt viewer's GL text as patches of one texture (RgGlTextPatch): each
// text is painted once by Qt, in white, as drawString would paint it on the
// view, its pixels kept in a texture of all texts painted so far in the
// view's context, and placed where drawString paints it. A caller then
// draws many texts from one array among its own drawing.
#ifndef RGQ_TEXT_PATCHES_H
#define RGQ_TEXT_PATCHES_H

#include "graphics/RgGl.h"

// For the text functions installed now (RgqInstallTextFunctions).
void RgqInstallTextPatches();
// False when the current drawing area is no GL widget of Qt's, or when a
// text does not fit: wider or higher than a page of painting (1024 pixels),
// or new to a texture full at its largest size (8192 x 8192). The caller
// then draws the texts with drawString.
bool RgqTextPatches(const RgGlText* texts, int count, RgGlTextPatch* out);

#endif
