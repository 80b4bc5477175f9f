// Queries of the OpenGL implementation: listed extensions, the version,
// entry points fetched at run time, and cached answers for multitexturing,
// cube maps and two-sided stencil. Each answer is computed on first use, with
// a context current, and kept for the process.
#ifndef RG_GL_EXTENSIONS_H
#define RG_GL_EXTENSIONS_H

typedef void (*RgGlProc)();

// True when a blank-separated word of list has the name's length and equals
// it ignoring case; false for a null list.
bool RgExtensionListHas(const char* name, const char* list);
bool RgGlHasExtension(const char* name);

// The text up to the first blank, split at '.' into at most three numbers;
// missing ones are 0, and all are 0 for a null text or one that begins with a
// blank.
void RgParseGlVersion(const char* text, int& major, int& minor, int& release);
void RgGlVersion(int& major, int& minor, int& release);

// Through glXGetProcAddressARB of "libGL.so.1", opened on the first call;
// null when the library or the entry point is missing.
RgGlProc RgGlGetProcAddress(const char* name);

bool RgGlHasMultitexture();
// With multitexture GL_MAX_TEXTURE_UNITS, else 1.
int RgGlMaxTextureUnits();
// Units 0 to 4 when multitexture is available; otherwise nothing.
void RgGlActiveTexture(int unit);
void RgGlMultiTexCoord2f(int unit, float s, float t);
// 0 cube maps, 1 multitexture, 2 two-sided stencil; false for other codes.
bool RgGlSupports(int code);

bool RgGlHasExtSwapControl();
bool RgGlHasSgiSwapControl();
bool RgGlHasMesaSwapControl();

#endif
