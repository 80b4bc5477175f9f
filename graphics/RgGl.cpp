/*
 * Wraps fixed-function OpenGL in plain functions, turning small integer codes into GL enumerants
 * through lookup tables. Most functions pass straight through to GL, but some also keep file-level
 * state that has to agree with it. Matrix pushes and pops rely on the mode recorded by
 * RgGlSetMatrixMode, so changing the mode directly in GL would break them. Colours set for drawing
 * go through the override in RgGlSetColorWithAlpha, and text goes through function pointers that
 * the front end installs. The state is shared by the whole process without locking, and is not
 * kept per context.
 */
#include "graphics/RgGl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/RtCoordSystem.h"

namespace {

// The position in each of these tables is the public code. Codes are used as indexes without a
// range check, so callers must stay within the documented ranges.
const GLenum matrixModes[] = {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE};
const GLenum depthFuncs[] = {GL_NEVER,    GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                             GL_GREATER,  GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const GLenum blendFactors[] = {GL_ZERO,
                               GL_ONE,
                               GL_DST_COLOR,
                               GL_SRC_COLOR,
                               GL_ONE_MINUS_DST_COLOR,
                               GL_ONE_MINUS_SRC_COLOR,
                               GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA,
                               GL_SRC_ALPHA_SATURATE,
                               GL_CONSTANT_COLOR};
const GLenum polygonModes[] = {GL_POINT, GL_LINE, GL_FILL};

// GL guarantees 32 model-view entries; pushes from this depth on are kept here.
const unsigned modelViewGlDepth = 32;

// A model-view matrix saved outside GL. The nodes form a linked stack with the newest at
// overflowHead; RgGlPushMatrix allocates them and RgGlPopMatrix frees them.
struct OverflowNode {
    float m[16];
    OverflowNode* next;
};

// Must match GL's current matrix mode, and starts at 0 because GL starts in model-view.
int32_t trackedMode = 0;
// Outstanding pushes for each mode code, counted from 0 and including those kept in software.
uint16_t pushDepth[3] = {0, 0, 0};
OverflowNode* overflowHead = nullptr;
bool inPrimitive = false;
float rasterPos[3] = {0, 0, 0};
// Bits cleared from a colour before overrideBits are set; with both at 0 colours pass unchanged.
uint32_t overrideMask = 0;
uint32_t overrideBits = 0;
RgGlTextFunctions textFunctions = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
RgGlDrawStringsFunction drawStrings = nullptr;
// The drawString that drawStrings was registered with. If another drawString is installed later,
// the two differ and the batch function is no longer used.
void (*drawStringsFor)(const char*) = nullptr;
RgGlTextPatchesFunction textPatches = nullptr;
void (*textPatchesFor)(const char*) = nullptr;
int32_t fontSizeClass = 0;
float fontScale = 1.0f;

const float radiansToDegrees = 57.295776f;

// GL accepts only a few calls between glBegin and glEnd; the flag lets other code ask through
// RgGlInPrimitive whether a primitive is open.
void beginPrimitive(GLenum kind)
{
    inPrimitive = true;
    glBegin(kind);
}

void endPrimitive()
{
    inPrimitive = false;
    glEnd();
}

void setEnabled(GLenum cap, bool on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

} // namespace

// ---- Matrix stack and transforms ----

void RgGlSetMatrixMode(int code)
{
    // GL and trackedMode change together, since push and pop choose their counter and their method
    // by trackedMode.
    glMatrixMode(matrixModes[code]);
    trackedMode = code;
}

uint16_t RgGlPushMatrix()
{
    uint16_t depth = ++pushDepth[trackedMode];
    // GL's stack holds the current matrix as well, so 32 entries allow 31 pushes. Push 32 is the
    // first one saved in software. Projection and texture pushes go to GL at any depth.
    if (trackedMode != 0 || depth < modelViewGlDepth) {
        glPushMatrix();
    } else {
        OverflowNode* node = new OverflowNode;
        // GL's current matrix stays as it is, just as after a real push; only a copy is put aside.
        glGetFloatv(GL_MODELVIEW_MATRIX, node->m);
        node->next = overflowHead;
        overflowHead = node;
    }
    return depth;
}

void RgGlPopMatrix(uint16_t)
{
    uint16_t& depth = pushDepth[trackedMode];
    // The depth is tested before it is lowered, so the pop of push 32 takes the software path that
    // the push took.
    if (trackedMode != 0 || depth < modelViewGlDepth) {
        glPopMatrix();
    } else if (OverflowNode* node = overflowHead) {
        // Model-view is the tracked mode here, so the load restores the matrix on top of GL's own
        // stack.
        glLoadMatrixf(node->m);
        overflowHead = node->next;
        delete node;
    }
    // An unmatched pop leaves GL's underflow error; the counter must not wrap
    // round into the software range, where no node is left to pop.
    if (depth > 0)
        --depth;
}

// GL counts the base matrix, so this is 1 with nothing pushed, where pushDepth is 0. Matrices
// saved in software are not included.
int RgGlGetMatrixStackDepth(int code)
{
    GLenum query;
    switch (code) {
    case 0:
        query = GL_MODELVIEW_STACK_DEPTH;
        break;
    case 1:
        query = GL_PROJECTION_STACK_DEPTH;
        break;
    case 2:
        query = GL_TEXTURE_STACK_DEPTH;
        break;
    default:
        fputs("Invalid mode.\n", stderr);
        abort();
    }
    GLint depth = 0;
    glGetIntegerv(query, &depth);
    return depth;
}

void RgGlGetCurrentMatrix(float m[16])
{
    glGetFloatv(trackedMode != 0 ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, m);
}

void RgGlGetModelViewMatrix(float m[16]) { glGetFloatv(GL_MODELVIEW_MATRIX, m); }

void RgGlGetProjectionMatrix(float m[16]) { glGetFloatv(GL_PROJECTION_MATRIX, m); }

void RgGlLoadMatrix(const float m[16]) { glLoadMatrixf(m); }

void RgGlMultMatrix(const float m[16]) { glMultMatrixf(m); }

void RgGlLoadIdentity() { glLoadIdentity(); }

void RgGlTranslate(float x, float y, float z) { glTranslatef(x, y, z); }

void RgGlScale(float x, float y, float z) { glScalef(x, y, z); }

// glRotatef takes degrees, while callers of these three functions pass radians.
void RgGlRotateX(float radians) { glRotatef(radians * radiansToDegrees, 1, 0, 0); }

void RgGlRotateY(float radians) { glRotatef(radians * radiansToDegrees, 0, 1, 0); }

void RgGlRotateZ(float radians) { glRotatef(radians * radiansToDegrees, 0, 0, 1); }

void RgGlFrustum(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    glFrustum(left, right, bottom, top, nearZ, farZ);
}

void RgGlOrtho(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    glOrtho(left, right, bottom, top, nearZ, farZ);
}

void RgGlSetOrtho2D(float left, float right, float bottom, float top)
{
    // Switching through RgGlSetMatrixMode rather than glMatrixMode keeps trackedMode right for
    // later pushes.
    RgGlSetMatrixMode(1);
    glLoadIdentity();
    gluOrtho2D(left, right, bottom, top);
    RgGlSetMatrixMode(0);
}

void RgGlLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY,
                float centreZ, float twistDegrees)
{
    // GL applies the last multiplied transform first, so points go through the look and then turn
    // about the viewing axis.
    glRotatef(-twistDegrees, 0, 0, 1);
    gluLookAt(eyeX, eyeY, eyeZ, centreX, centreY, centreZ, 0, 1, 0);
}

void RgMakeLookAtMatrix(RtCoordSystem& out, float eyeX, float eyeY, float eyeZ,
                        float centreX, float centreY, float centreZ, float twistDegrees)
{
    // A zero vector is left as it is, which avoids dividing by zero when eye and centre coincide
    // or the view runs along y.
    auto normalize = [](float v[3]) {
        float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len > 0) {
            v[0] /= len;
            v[1] /= len;
            v[2] /= len;
        }
    };
    auto cross = [](float out[3], const float a[3], const float b[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    const float eye[3] = {eyeX, eyeY, eyeZ};
    const float up[3] = {0, 1, 0};
    float f[3] = {centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
    normalize(f);
    float s[3], u[3];
    cross(s, f, up);
    normalize(s);
    // s and f are perpendicular unit vectors here, or zero, so u needs no normalizing.
    cross(u, s, f);

    RtCoordSystem look;
    // Points are row vectors: the side, up and backward axes fill the columns, and row 3 holds the
    // translation that brings the eye to the origin. An eye at (0, 0, 10) looking at the origin
    // gives s = (1, 0, 0), u = (0, 1, 0) and a z translation of -10.
    for (int k = 0; k < 3; ++k) {
        look(k, 0) = s[k];
        look(k, 1) = u[k];
        look(k, 2) = -f[k];
        look(k, 3) = 0;
    }
    auto dot = [](const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    look(3, 0) = -dot(s, eye);
    look(3, 1) = -dot(u, eye);
    look(3, 2) = dot(f, eye);
    look(3, 3) = 1;

    RtCoordSystem twist;
    twist.preRotateZ(-twistDegrees / radiansToDegrees);
    // With row vectors the left matrix acts first, so the look comes before the twist, as in
    // RgGlLookAt.
    RtMultiplyCoordSystem(out, look, twist);
}

void RgGetModelViewProjection(RtCoordSystem& out)
{
    float modelView[16], projection[16];
    // Both matrices are read before the model-view matrix is borrowed as a workspace for the
    // product.
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    RgGlSetMatrixMode(0);
    // This push also works when GL's own stack is full, because RgGlPushMatrix then saves the
    // matrix in software.
    RgGlPushMatrix();
    glLoadMatrixf(projection);
    glMultMatrixf(modelView);
    glGetFloatv(GL_MODELVIEW_MATRIX, out.m);
    RgGlPopMatrix();
}

bool RgGlTextureMatrixIsIdentity()
{
    GLfloat texture[16];
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    // Elements 0, 5, 10 and 15 are the diagonal. The comparison is exact, so a matrix with even a
    // small rounding error does not count as the identity.
    for (int i = 0; i < 16; ++i)
        if (texture[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    return true;
}

// ---- Viewport, pixels and raster ----

void RgGlGetViewport(int& left, int& right, int& bottom, int& top)
{
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    left = v[0];
    bottom = v[1];
    // GL stores origin and size: 800 pixels from 0 give right = 799. An empty viewport gives right
    // = left - 1.
    right = v[0] + v[2] - 1;
    top = v[1] + v[3] - 1;
}

void RgGlSetViewport(int left, int right, int bottom, int top)
{
    glViewport(left, bottom, right - left + 1, top - bottom + 1);
}

void RgGlGetViewportSize(int64_t& width, int64_t& height)
{
    int left, right, bottom, top;
    RgGlGetViewport(left, right, bottom, top);
    // Widening before the subtraction keeps the arithmetic in 64 bits.
    width = int64_t(right) - left + 1;
    height = int64_t(top) - bottom + 1;
}

void RgGlReadDepthRect(float* out, int left, int right, int bottom, int top)
{
    // The caller's buffer needs one float for each pixel, so bounds 0 to 9 by 0 to 4 need 50. Rows
    // come bottom first.
    glReadPixels(left, bottom, right - left + 1, top - bottom + 1, GL_DEPTH_COMPONENT, GL_FLOAT,
                 out);
}

void RgGlSetPixelZoom(float x, float y) { glPixelZoom(x, y); }

void RgGlSetRasterPos(float x, float y, float z)
{
    glRasterPos3f(x, y, z);
    // Kept as given, before GL transforms it, so RgGlGetRasterPos needs no query and answers in
    // the caller's coordinates.
    rasterPos[0] = x;
    rasterPos[1] = y;
    rasterPos[2] = z;
}

void RgGlSetRasterPos2D(float x, float y)
{
    glRasterPos2f(x, y);
    rasterPos[0] = x;
    rasterPos[1] = y;
    rasterPos[2] = 0;
}

void RgGlGetRasterPos(float& x, float& y, float& z)
{
    x = rasterPos[0];
    y = rasterPos[1];
    z = rasterPos[2];
}

// ---- State switches ----

void RgGlSetBackFaceCulling(bool on)
{
    if (on) {
        glEnable(GL_CULL_FACE);
        // Set each time, because other GL code may have chosen front faces.
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void RgGlSetTwoSidedLighting(bool on) { glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, on ? 1 : 0); }

void RgGlSetDepthTest(bool on) { setEnabled(GL_DEPTH_TEST, on); }

void RgGlEnableDepthTest() { glEnable(GL_DEPTH_TEST); }

void RgGlDisableDepthTest() { glDisable(GL_DEPTH_TEST); }

void RgGlSetDepthFunc(int code) { glDepthFunc(depthFuncs[code]); }

void RgGlSetDepthWriteMask(bool on) { glDepthMask(on ? GL_TRUE : GL_FALSE); }

void RgGlSetColorWriteMask(bool red, bool green, bool blue, bool alpha)
{
    glColorMask(red, green, blue, alpha);
}

void RgGlSetBlendFunc(int sourceCode, int destinationCode)
{
    // ONE with ZERO writes the source unchanged, so blending can be off for that pair.
    setEnabled(GL_BLEND, !(sourceCode == 1 && destinationCode == 0));
    glBlendFunc(blendFactors[sourceCode], blendFactors[destinationCode]);
}

void RgGlSetFlatShading(bool flat) { glShadeModel(flat ? GL_FLAT : GL_SMOOTH); }

void RgGlSetLineWidth(int width) { glLineWidth(float(width)); }

int RgGlGetLineWidth()
{
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    // The fraction is dropped, so a width of 1.5 set elsewhere reads as 1.
    return int(width);
}

void RgGlSetLineStipple(int factor, uint16_t pattern) { glLineStipple(factor, pattern); }

void RgGlEnableLineStipple() { glEnable(GL_LINE_STIPPLE); }

void RgGlDisableLineStipple() { glDisable(GL_LINE_STIPPLE); }

void RgGlEnablePolygonOffsetFill() { glEnable(GL_POLYGON_OFFSET_FILL); }

void RgGlDisablePolygonOffsetFill() { glDisable(GL_POLYGON_OFFSET_FILL); }

void RgGlEnablePolygonOffsetLine() { glEnable(GL_POLYGON_OFFSET_LINE); }

void RgGlDisablePolygonOffsetLine() { glDisable(GL_POLYGON_OFFSET_LINE); }

void RgGlSetPolygonOffset(float factor, float units) { glPolygonOffset(factor, units); }

void RgGlSetPolygonMode(int code) { glPolygonMode(GL_FRONT_AND_BACK, polygonModes[code]); }

int RgGlGetPolygonMode()
{
    // GL returns the front mode and then the back mode. The initial values stand if the query
    // fails.
    GLint modes[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    switch (modes[1]) {
    case GL_POINT:
        return 0;
    case GL_LINE:
        return 1;
    default:
        return 2;
    }
}

void RgGlEnableLight(int i) { glEnable(GL_LIGHT0 + i); }

void RgGlDisableLight(int i) { glDisable(GL_LIGHT0 + i); }

bool RgGlIsLightEnabled(int i) { return glIsEnabled(GL_LIGHT0 + i) == GL_TRUE; }

int RgGlGetStencilBits()
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    return bits;
}

// glClear obeys the depth write mask: while RgGlSetDepthWriteMask is off, this clears nothing.
void RgGlClearDepthBuffer() { glClear(GL_DEPTH_BUFFER_BIT); }

// Likewise limited by the colour write mask, and it fills with the colour last given to
// RgGlSetClearColor.
void RgGlClearColorBuffer() { glClear(GL_COLOR_BUFFER_BIT); }

void RgGlClearColorIndex(unsigned index) { glClearIndex(float(index)); }

void RgGlSetClearColor(uint32_t packed)
{
    // Only sets the colour for later clears, without the override. 0xFF0000FF becomes red 1, green
    // 0, blue 0, alpha 1.
    glClearColor(float(packed & 0xff) / 255.0f, float((packed >> 8) & 0xff) / 255.0f,
                 float((packed >> 16) & 0xff) / 255.0f, float(packed >> 24) / 255.0f);
}

void RgGlSetColorIndex(int index) { glIndexi(index); }

// ---- Primitives ----

void RgGlBeginPolygon() { beginPrimitive(GL_POLYGON); }

void RgGlEndPolygon() { endPrimitive(); }

void RgGlBeginLineStrip() { beginPrimitive(GL_LINE_STRIP); }

void RgGlEndLineStrip() { endPrimitive(); }

void RgGlBeginLineLoop() { beginPrimitive(GL_LINE_LOOP); }

void RgGlEndLineLoop() { endPrimitive(); }

void RgGlBeginPoints() { beginPrimitive(GL_POINTS); }

void RgGlEndPoints() { endPrimitive(); }

bool RgGlInPrimitive() { return inPrimitive; }

void RgGlVertex3fv(const float v[3]) { glVertex3fv(v); }

void RgGlVertex3f(float x, float y, float z) { glVertex3f(x, y, z); }

void RgGlVertex2fv(const float v[2]) { glVertex2fv(v); }

void RgGlVertex2f(float x, float y) { glVertex2f(x, y); }

void RgGlVertex2iv(const int v[2]) { glVertex2iv(v); }

void RgGlNormal3fv(const float n[3]) { glNormal3fv(n); }

void RgGlNormal3f(float x, float y, float z) { glNormal3f(x, y, z); }

void RgGlTexCoord2fv(const float t[2]) { glTexCoord2fv(t); }

void RgGlTexCoord2f(float s, float t) { glTexCoord2f(s, t); }

// ---- Selection names ----

void RgGlInitNames() { glInitNames(); }

// A negative name wraps to a large unsigned value. GL ignores the name calls outside selection
// mode.
void RgGlPushName(int name) { glPushName(GLuint(name)); }

void RgGlPopName() { glPopName(); }

void RgGlLoadName(int name) { glLoadName(GLuint(name)); }

// ---- Colour ----

void RgGlSetColorOverride(uint32_t mask, uint32_t bits)
{
    overrideMask = mask;
    overrideBits = bits;
}

void RgGlGetColorOverride(uint32_t& mask, uint32_t& bits)
{
    mask = overrideMask;
    bits = overrideBits;
}

// Mask 0xFF000000 with bits 0x80000000 turns opaque red 0xFF0000FF into 0x800000FF, about half
// transparent.
uint32_t RgGlApplyColorOverride(uint32_t packed) { return (packed & ~overrideMask) | overrideBits; }

void RgGlSetColorWithAlpha(uint32_t rgb, uint32_t alpha)
{
    // With lighting on, GL would take the colour from the material and lights instead of glColor.
    glDisable(GL_LIGHTING);
    // The top byte of rgb has to be 0, since it would otherwise mix with alpha.
    uint32_t c = RgGlApplyColorOverride(rgb | alpha << 24);
    glColor4ub(GLubyte(c & 0xff), GLubyte((c >> 8) & 0xff), GLubyte((c >> 16) & 0xff),
               GLubyte(c >> 24));
}

// Opaque unless the colour override changes the alpha.
void RgGlSetColor(uint32_t rgb) { RgGlSetColorWithAlpha(rgb, 255); }

// ---- Text ----

void RgGlSetTextFunctions(const RgGlTextFunctions& functions) { textFunctions = functions; }

const RgGlTextFunctions& RgGlGetTextFunctions() { return textFunctions; }

void RgGlSetDrawStringsFunction(RgGlDrawStringsFunction function, void (*drawString)(const char*))
{
    // Stored as a pair so that RgGlDrawsTextsAtOnce can check that the function still belongs to
    // the installed drawString.
    drawStrings = function;
    drawStringsFor = drawString;
}

void RgGlSetTextPatchesFunction(RgGlTextPatchesFunction function, void (*drawString)(const char*))
{
    textPatches = function;
    textPatchesFor = drawString;
}

void RgGlDrawText(const char* text)
{
    if (textFunctions.drawString)
        textFunctions.drawString(text);
}

bool RgGlDrawsTextsAtOnce()
{
    return drawStrings && textFunctions.drawString && drawStringsFor == textFunctions.drawString;
}

void RgGlDrawTexts(const RgGlText* texts, int count)
{
    // An empty list returns before texts[count - 1] is read below, and leaves colour, lighting and
    // raster position alone.
    if (count <= 0)
        return;
    bool atOnce = RgGlDrawsTextsAtOnce();
    // One text that is not fully opaque after the override sends the whole list down the
    // one-by-one path, which keeps the order of blending.
    for (int i = 0; i < count && atOnce; ++i)
        atOnce = RgGlApplyColorOverride(texts[i].colour) >> 24 == 0xFF;
    if (!atOnce) {
        for (int i = 0; i < count; ++i) {
            // The colour has to come before the raster position, because glRasterPos captures the
            // current colour for the bitmaps that follow.
            RgGlSetColorWithAlpha(texts[i].colour & 0xFFFFFF, texts[i].colour >> 24);
            RgGlSetRasterPos(texts[i].x, texts[i].y, texts[i].z);
            RgGlDrawText(texts[i].text);
        }
        return;
    }
    // The texts carry their colours as given, without the override applied.
    drawStrings(texts, count);
    // Leaves the recorded position and the current colour as the one-by-one path would, so callers
    // see the same state either way.
    const RgGlText& last = texts[count - 1];
    rasterPos[0] = last.x;
    rasterPos[1] = last.y;
    rasterPos[2] = last.z;
    RgGlSetColorWithAlpha(last.colour & 0xFFFFFF, last.colour >> 24);
}

int RgGlTextHeight() { return textFunctions.height ? textFunctions.height() : 0; }

int RgGlTextWidth(const char* text)
{
    return textFunctions.stringWidth ? textFunctions.stringWidth(text) : 0;
}

int RgGlTextAscent() { return textFunctions.ascent ? textFunctions.ascent() : 0; }

int RgGlTextAdjustedAscent()
{
    return textFunctions.adjustedAscent ? textFunctions.adjustedAscent() : 0;
}

int RgGlTextDescent() { return textFunctions.descent ? textFunctions.descent() : 0; }

// Only stored here, as is the scale; neither one changes a GL setting or the measures above.
void RgGlSetFontSize(int sizeClass) { fontSizeClass = sizeClass; }

int RgGlGetFontSize() { return fontSizeClass; }

void RgGlSetFontScale(float scale) { fontScale = scale; }

float RgGlGetFontScale() { return fontScale; }

bool RgGlTextPatches(const RgGlText* texts, int count, RgGlTextPatch* out)
{
    // Refused when the patch function was registered with a different drawString; out is then left
    // untouched.
    if (!textPatches || !textFunctions.drawString || textPatchesFor != textFunctions.drawString)
        return false;
    return textPatches(texts, count, out);
}

// ---- Texture environment ----

int32_t RgTexEnvMode::mode = 0;

int32_t RgTexEnvMode::value() { return mode; }

void RgTexEnvMode::reset()
{
    // Only values below 1 are changed, so a 1 from setModulate survives a reset.
    if (mode < 1)
        mode = 0;
}

void RgTexEnvMode::setModulate()
{
    if (mode < 1)
        mode = 1;
}

void RgTexEnvMode::apply() { glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE); }

// ---- Errors ----

bool RgGlHasError() { return glGetError() != GL_NO_ERROR; }

bool RgGlReportErrors(const char* label)
{
    bool any = false;
    // GL can hold several error flags and each glGetError call returns and clears one, so the loop
    // runs until none is left. An error already taken by RgGlHasError is gone and does not appear
    // here.
    for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
        const GLubyte* text = gluErrorString(code);
        // The code is printed in decimal, so GL_INVALID_ENUM shows as 1280. A code unknown to GLU
        // has no text and prints as an empty string.
        fprintf(stderr, "%s: (%d) %s\n", label, int(code),
                text ? reinterpret_cast<const char*>(text) : "");
        any = true;
    }
    return any;
}
