// The thin procedural layer through which the drawing code talks to
// fixed-function OpenGL. It hides GL enumerants behind small integer codes
// and keeps a little process-wide state: the tracked matrix mode, push depths
// with a software overflow of the model-view stack, the in-primitive flag, the
// last raster position, a colour override, the font size class and scale and
// the text functions of the front end. It owns no GL object and creates no
// context: every call expects the calling thread's current context.
//
// Packed colours are 0xAABBGGRR: red in the low byte, alpha in the high one.
#ifndef RG_GL_H
#define RG_GL_H

#include <cstdint>

class RtCoordSystem;

// ---- Matrix stack and transforms ----

// Codes: 0 model-view, 1 projection, 2 texture.
void RgGlSetMatrixMode(int code);
// Pushes the current matrix of the tracked mode; answers the new depth of
// that mode. Model-view pushes from depth 32 on are kept in software.
uint16_t RgGlPushMatrix();
// Pops the tracked mode's matrix. The argument is the value the matching push
// returned; it is not used.
void RgGlPopMatrix(uint16_t depth = 0);
// GL's own stack depth for code 0, 1 or 2; any other code is fatal.
int RgGlGetMatrixStackDepth(int code);
// The projection matrix unless the tracked mode is model-view.
void RgGlGetCurrentMatrix(float m[16]);
void RgGlGetModelViewMatrix(float m[16]);
void RgGlGetProjectionMatrix(float m[16]);
void RgGlLoadMatrix(const float m[16]);
void RgGlMultMatrix(const float m[16]);
void RgGlLoadIdentity();
void RgGlTranslate(float x, float y, float z);
void RgGlScale(float x, float y, float z);
void RgGlRotateX(float radians);
void RgGlRotateY(float radians);
void RgGlRotateZ(float radians);
void RgGlFrustum(float left, float right, float bottom, float top, float nearZ, float farZ);
void RgGlOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
// Loads a 2-D projection; the tracked mode ends as model-view.
void RgGlSetOrtho2D(float left, float right, float bottom, float top);
// Multiplies a rotation by -twist about z, then a look from eye to centre
// with (0, 1, 0) up, onto the current matrix.
void RgGlLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY,
                float centreZ, float twistDegrees);
// The matrix RgGlLookAt multiplies on, computed in software.
void RgMakeLookAtMatrix(RtCoordSystem& out, float eyeX, float eyeY, float eyeZ,
                        float centreX, float centreY, float centreZ, float twistDegrees);
// Model-view followed by projection, as GL composes them; the tracked mode
// ends as model-view.
void RgGetModelViewProjection(RtCoordSystem& out);
// Whether GL's texture matrix is the identity.
bool RgGlTextureMatrixIsIdentity();

// ---- Viewport, pixels and raster ----

// Inclusive pixel bounds.
void RgGlGetViewport(int& left, int& right, int& bottom, int& top);
void RgGlSetViewport(int left, int right, int bottom, int top);
void RgGlGetViewportSize(int64_t& width, int64_t& height);
void RgGlReadDepthRect(float* out, int left, int right, int bottom, int top);
void RgGlSetPixelZoom(float x, float y);
void RgGlSetRasterPos(float x, float y, float z);
void RgGlSetRasterPos2D(float x, float y);
// The position last given to the two setters (not read back from GL).
void RgGlGetRasterPos(float& x, float& y, float& z);

// ---- State switches ----

void RgGlSetBackFaceCulling(bool on);
void RgGlSetTwoSidedLighting(bool on);
void RgGlSetDepthTest(bool on);
void RgGlEnableDepthTest();
void RgGlDisableDepthTest();
// Codes 0..7: NEVER, LESS, EQUAL, LEQUAL, GREATER, NOTEQUAL, GEQUAL, ALWAYS.
void RgGlSetDepthFunc(int code);
void RgGlSetDepthWriteMask(bool on);
void RgGlSetColorWriteMask(bool red, bool green, bool blue, bool alpha);
// Codes 0..11: ZERO, ONE, DST_COLOR, SRC_COLOR, ONE_MINUS_DST_COLOR,
// ONE_MINUS_SRC_COLOR, SRC_ALPHA, ONE_MINUS_SRC_ALPHA, DST_ALPHA,
// ONE_MINUS_DST_ALPHA, SRC_ALPHA_SATURATE, CONSTANT_COLOR. (1, 0) turns
// blending off, every other pair on.
void RgGlSetBlendFunc(int sourceCode, int destinationCode);
void RgGlSetFlatShading(bool flat);
void RgGlSetLineWidth(int width);
int RgGlGetLineWidth();
void RgGlSetLineStipple(int factor, uint16_t pattern);
void RgGlEnableLineStipple();
void RgGlDisableLineStipple();
void RgGlEnablePolygonOffsetFill();
void RgGlDisablePolygonOffsetFill();
void RgGlEnablePolygonOffsetLine();
void RgGlDisablePolygonOffsetLine();
void RgGlSetPolygonOffset(float factor, float units);
// Codes 0 POINT, 1 LINE, 2 FILL; set for front and back faces.
void RgGlSetPolygonMode(int code);
// The back-face mode; an unknown mode reads as 2.
int RgGlGetPolygonMode();
// Lights 0..7.
void RgGlEnableLight(int i);
void RgGlDisableLight(int i);
bool RgGlIsLightEnabled(int i);
int RgGlGetStencilBits();
void RgGlClearDepthBuffer();
void RgGlClearColorBuffer();
void RgGlClearColorIndex(unsigned index);
void RgGlSetClearColor(uint32_t packed);
void RgGlSetColorIndex(int index);

// ---- Primitives ----

void RgGlBeginPolygon();
void RgGlEndPolygon();
void RgGlBeginLineStrip();
void RgGlEndLineStrip();
void RgGlBeginLineLoop();
void RgGlEndLineLoop();
void RgGlBeginPoints();
void RgGlEndPoints();
bool RgGlInPrimitive();
void RgGlVertex3fv(const float v[3]);
void RgGlVertex3f(float x, float y, float z);
void RgGlVertex2fv(const float v[2]);
void RgGlVertex2f(float x, float y);
void RgGlVertex2iv(const int v[2]);
void RgGlNormal3fv(const float n[3]);
void RgGlNormal3f(float x, float y, float z);
void RgGlTexCoord2fv(const float t[2]);
void RgGlTexCoord2f(float s, float t);

// ---- Selection names ----

void RgGlInitNames();
void RgGlPushName(int name);
void RgGlPopName();
void RgGlLoadName(int name);

// ---- Colour ----

// Every colour set afterwards becomes (colour & ~mask) | bits; (0, 0) is off.
void RgGlSetColorOverride(uint32_t mask, uint32_t bits);
void RgGlGetColorOverride(uint32_t& mask, uint32_t& bits);
uint32_t RgGlApplyColorOverride(uint32_t packed);
// An unlit colour: lighting stays off afterwards.
void RgGlSetColorWithAlpha(uint32_t rgb, uint32_t alpha);
void RgGlSetColor(uint32_t rgb);

// ---- Text ----

// One text of RgGlDrawTexts: drawn at the raster position of the point in
// the packed colour (alpha in the high byte).
struct RgGlText {
    float x, y, z;
    const char* text;
    uint32_t colour;
};

// Installed by the front end when it creates its GL widget.
struct RgGlTextFunctions {
    void (*drawString)(const char* text); // at the raster position
    int (*height)();
    int (*stringWidth)(const char* text);
    int (*ascent)();
    int (*adjustedAscent)();
    int (*descent)();
};

// Opaque texts in one go, each as drawString with the raster position at
// its point and its colour: for a front end whose text is depth-tested at
// its raster position and writes depth as the scene does, so that a text
// looks the same whenever it is drawn.
typedef void (*RgGlDrawStringsFunction)(const RgGlText* texts, int count);

// Where a front end that draws text over everything, without depth test or
// depth writes, puts a text: a window rectangle of whole pixels and its
// place in a texture that holds, as intensity, the text in white as the
// front end blends it (premultiplied coverage, for GL_ONE,
// GL_ONE_MINUS_SRC_ALPHA). Outside 0..1 the texture reads opaque white.
struct RgGlTextPatch {
    bool drawn;  // false: drawString draws nothing of this text
    float x0, y0, x1, y1;
    float s0, t0, s1, t1;
    unsigned texture;
};
// The patches of the texts at their raster points under the current
// matrices and viewport, all in one texture, for the caller to draw in its
// own order among other drawing; false when the front end cannot tell them
// for the current drawing area.
typedef bool (*RgGlTextPatchesFunction)(const RgGlText* texts, int count, RgGlTextPatch* out);

void RgGlSetTextFunctions(const RgGlTextFunctions& functions);
const RgGlTextFunctions& RgGlGetTextFunctions();
// Optional companions of a front end's text functions; each serves only
// while the installed drawString is the one it was given with.
void RgGlSetDrawStringsFunction(RgGlDrawStringsFunction function, void (*drawString)(const char*));
void RgGlSetTextPatchesFunction(RgGlTextPatchesFunction function, void (*drawString)(const char*));
// Before the front end installs its functions nothing is drawn and every
// measure is 0.
void RgGlDrawText(const char* text);
// True when the front end draws many texts in one go, so that their order
// among other drawing does not show.
bool RgGlDrawsTextsAtOnce();
// Each text as RgGlSetColorWithAlpha (its colour), RgGlSetRasterPos (its
// point) and RgGlDrawText would draw it, one after the other; in one go
// when the front end can and no colour override makes a text translucent.
// The colour of the last text stays current, lighting off.
void RgGlDrawTexts(const RgGlText* texts, int count);
// The texts' patches when the front end draws text over everything and can
// tell them; false otherwise.
bool RgGlTextPatches(const RgGlText* texts, int count, RgGlTextPatch* out);
int RgGlTextHeight();
int RgGlTextWidth(const char* text);
int RgGlTextAscent();
int RgGlTextAdjustedAscent();
int RgGlTextDescent();
// Size class 0..6 into the front end's font table, and a scale (1 at start).
void RgGlSetFontSize(int sizeClass);
int RgGlGetFontSize();
void RgGlSetFontScale(float scale);
float RgGlGetFontScale();

// ---- Texture environment ----

// A process-wide setting, 0 at start. The animated model resets it before it
// releases its GL objects and sets and applies it before creating them.
class RgTexEnvMode
{
public:
    static int32_t value();
    // To 0 when below 1.
    static void reset();
    // To 1 when below 1.
    static void setModulate();
    // GL_MODULATE, whatever the value.
    static void apply();

private:
    static int32_t mode;
};

// ---- Errors ----

// One glGetError call.
bool RgGlHasError();
// Reads every pending error, one line "label: (code) text" each on standard
// error; true when there was one.
bool RgGlReportErrors(const char* label);

#endif
