/*
 * Answers questions about the OpenGL implementation and hands out entry points that must be looked
 * up at run time. Support is decided from the extension list first and the entry points second,
 * and the outcome stays in file-level variables, where -1 marks a question not yet asked. A
 * negative answer is kept as well, so the first query has to come with a context current. The
 * texture calls test a second cached flag, whose first use runs the multitexture query and so
 * fills the function pointers they call.
 */
#include "graphics/RgGlExtensions.h"

#include <GL/gl.h>
#include <dlfcn.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

typedef RgGlProc (*GetProcAddressFn)(const GLubyte* name);
typedef void (*ActiveTextureFn)(GLenum unit);
typedef void (*MultiTexCoord2fFn)(GLenum unit, GLfloat s, GLfloat t);

// -1: not asked yet.
int multitexture = -1;
int cubeMaps = -1;
int twoSidedStencil = -1;
int maxTextureUnits = -1;
// The active-texture switch keeps its own copy of the multitexture answer.
int switchMultitexture = -1;

// Filled by RgGlHasMultitexture and usable only once it has answered true: a failed lookup can
// leave some of these set and others null.
RgGlProc activeTexture = nullptr;
RgGlProc multiTexCoord[4] = {nullptr, nullptr, nullptr, nullptr};
RgGlProc activeStencilFace = nullptr;

bool switchHasMultitexture()
{
    if (switchMultitexture < 0)
        switchMultitexture = RgGlHasMultitexture() ? 1 : 0;
    return switchMultitexture == 1;
}

// Highest unit passed on, inclusive: unit 4 reaches GL, unit 5 is dropped without a message.
const int maxSwitchedUnit = 4;

} // namespace

bool RgExtensionListHas(const char* name, const char* list)
{
    if (!list || !name)
        return false;
    size_t length = std::strlen(name);
    for (const char* p = list; *p;) {
        while (*p == ' ')
            ++p;
        const char* word = p;
        while (*p && *p != ' ')
            ++p;
        // The lengths must agree, so GL_EXT_foo is not found in GL_EXT_foobar. A trailing blank in
        // the list yields an empty word, which the length > 0 test keeps from matching an empty
        // name.
        if (size_t(p - word) == length && length > 0 && strncasecmp(word, name, length) == 0)
            return true;
    }
    return false;
}

bool RgGlHasExtension(const char* name)
{
    return RgExtensionListHas(name, reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
}

void RgParseGlVersion(const char* text, int& major, int& minor, int& release)
{
    major = minor = release = 0;
    if (!text || *text == ' ')
        return;
    std::string number(text, std::strcspn(text, " "));
    int* out[3] = {&major, &minor, &release};
    size_t at = 0;
    // For "2.1 Mesa" number is "2.1": the first pass stores 2 and moves at to 2, the second finds
    // no dot, stores 1 and stops, so release stays 0.
    for (int k = 0; k < 3 && at <= number.size(); ++k) {
        size_t dot = number.find('.', at);
        std::string part = number.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        *out[k] = int(std::strtol(part.c_str(), nullptr, 10));
        if (dot == std::string::npos)
            break;
        at = dot + 1;
    }
}

void RgGlVersion(int& major, int& minor, int& release)
{
    RgParseGlVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)), major, minor, release);
}

RgGlProc RgGlGetProcAddress(const char* name)
{
    static bool opened = false;
    static GetProcAddressFn getProcAddress = nullptr;
    if (!opened) {
        // Set before the attempt, so a failed open is reported once and not tried again; later
        // calls just return null.
        opened = true;
        // Kept open for the life of the process, as the entry points are.
        if (void* library = dlopen("libGL.so.1", RTLD_NOW)) {
            getProcAddress =
                reinterpret_cast<GetProcAddressFn>(dlsym(library, "glXGetProcAddressARB"));
        } else {
            const char* error = dlerror();
            fprintf(stderr, "ERROR: %s\n", error ? error : "");
        }
    }
    return getProcAddress ? getProcAddress(reinterpret_cast<const GLubyte*>(name)) : nullptr;
}

bool RgGlHasMultitexture()
{
    if (multitexture < 0) {
        multitexture = 0;
        // The list is asked first because glXGetProcAddressARB may return a pointer even for a
        // function the context does not support.
        if (RgGlHasExtension("GL_ARB_multitexture")) {
            static const char* const names[4] = {"glMultiTexCoord1fARB", "glMultiTexCoord2fARB",
                                                 "glMultiTexCoord3fARB", "glMultiTexCoord4fARB"};
            bool all = (activeTexture = RgGlGetProcAddress("glActiveTextureARB")) != nullptr;
            // Stops at the first missing entry point; one gap makes the whole answer no.
            for (int i = 0; all && i < 4; ++i)
                all = (multiTexCoord[i] = RgGlGetProcAddress(names[i])) != nullptr;
            multitexture = all ? 1 : 0;
        }
    }
    return multitexture == 1;
}

int RgGlMaxTextureUnits()
{
    if (maxTextureUnits < 0) {
        // Stays 1 without multitexture, and also if the query below fails and writes nothing.
        GLint units = 1;
        if (RgGlHasMultitexture())
            glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        maxTextureUnits = units;
    }
    return maxTextureUnits;
}

void RgGlActiveTexture(int unit)
{
    if (switchHasMultitexture() && unit >= 0 && unit <= maxSwitchedUnit)
        reinterpret_cast<ActiveTextureFn>(activeTexture)(GL_TEXTURE0 + unit);
}

void RgGlMultiTexCoord2f(int unit, float s, float t)
{
    // Entry 1 of the table is glMultiTexCoord2fARB, the one that matches this signature.
    if (switchHasMultitexture() && unit >= 0 && unit <= maxSwitchedUnit)
        reinterpret_cast<MultiTexCoord2fFn>(multiTexCoord[1])(GL_TEXTURE0 + unit, s, t);
}

bool RgGlSupports(int code)
{
    switch (code) {
    case 0:
        if (cubeMaps < 0)
            cubeMaps = RgGlHasExtension("GL_ARB_texture_cube_map") ? 1 : 0;
        return cubeMaps == 1;
    case 1:
        return RgGlHasMultitexture();
    case 2:
        // The entry point is fetched only when the extension is listed; both are needed for a yes.
        if (twoSidedStencil < 0)
            twoSidedStencil = RgGlHasExtension("GL_EXT_stencil_two_side") &&
                                      (activeStencilFace =
                                           RgGlGetProcAddress("glActiveStencilFaceEXT")) != nullptr
                                  ? 1
                                  : 0;
        return twoSidedStencil == 1;
    default:
        return false;
    }
}

bool RgGlHasExtSwapControl() { return RgGlHasExtension("GLX_EXT_swap_control"); }

bool RgGlHasSgiSwapControl() { return RgGlHasExtension("GLX_SGI_swap_control"); }

bool RgGlHasMesaSwapControl() { return RgGlHasExtension("GLX_MESA_swap_control"); }
