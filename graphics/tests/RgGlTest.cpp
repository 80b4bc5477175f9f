/*
 * Checks the GL wrapper layer by calling it and comparing the result with raw GL queries, GLU or
 * matrices computed in software. The cases cover the matrix stacks, projection and viewport, state
 * codes, colour override, error reports and text output. The layer keeps state of its own beside
 * GL's, such as the tracked matrix mode, the pushes beyond GL's stack, the override and the text
 * functions. Cases that change the override, the text functions or the matrix mode therefore often
 * put them back before they end.
 */
#include "graphics/RgGl.h"

#include <GL/glu.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtCoordSystem.h"
#include "graphics/tests/RgTestGlxArea.h"

namespace {

class RgGlLayer : public RgGlAreaTest
{
};

// Returns a copy of the current model-view matrix, so that a snapshot stays valid while later
// calls change the stack.
std::vector<float> modelView()
{
    std::vector<float> m(16);
    RgGlGetModelViewMatrix(m.data());
    return m;
}

// Adds a default tolerance to the shared helper. The qualified name matters: without it the call
// would find this function and recurse.
void expectMatrixNear(const float* a, const float* b, float tolerance = 1e-5f)
{
    RgTest::expectMatrixNear(a, b, tolerance);
}

// Returns the oldest recorded error and clears the rest, because GL can hold more than one error
// flag and leftovers would show up in a later check. With no error pending it returns GL_NO_ERROR.
GLenum drainErrors()
{
    GLenum first = glGetError();
    while (glGetError() != GL_NO_ERROR) {
    }
    return first;
}

} // namespace

TEST_F(RgGlLayer, FortyModelViewPushesRestoreEveryMatrixAndGlDepth)
{
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    std::vector<std::vector<float>> before;
    for (int i = 1; i <= 40; ++i) {
        // Taken before push i, so before[i - 1] is the matrix that pop i has to bring back.
        before.push_back(modelView());
        EXPECT_EQ(RgGlPushMatrix(), i);
        // The translation and rotation make each level differ from its neighbours, so a pop that
        // restored the wrong level would be noticed.
        RgGlTranslate(float(i), 0, 0);
        RgGlRotateZ(0.1f);
        // GL holds the first 31 pushes; the rest are kept in software.
        EXPECT_EQ(RgGlGetMatrixStackDepth(0), i < 32 ? i + 1 : 32) << "push " << i;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); // GL's stack never overflowed
    // Pops run through the software entries first. Pop 32 removes the last of them and leaves GL's
    // depth at 32; pop 31 is the first taken from GL and gives 31.
    for (int i = 40; i >= 1; --i) {
        RgGlPopMatrix();
        expectMatrixNear(modelView().data(), before[size_t(i - 1)].data());
        EXPECT_EQ(RgGlGetMatrixStackDepth(0), i <= 32 ? i : 32) << "pop " << i;
    }
    EXPECT_EQ(RgGlGetMatrixStackDepth(0), 1);
}

TEST_F(RgGlLayer, ProjectionPushesAlwaysGoToGl)
{
    GLint maxDepth = 0;
    glGetIntegerv(GL_MAX_PROJECTION_STACK_DEPTH, &maxDepth);
    RgGlSetMatrixMode(1);
    // With a maxDepth of 32, for example, this makes 40 pushes: 31 fit above the base matrix and 9
    // are refused. The 40 pops below then succeed 31 times and underflow 9 times.
    for (int i = 0; i < maxDepth + 8; ++i)
        RgGlPushMatrix();
    // GL refused the pushes beyond its stack: none went to the software stack.
    EXPECT_EQ(RgGlGetMatrixStackDepth(1), maxDepth);
    // Draining here also clears the overflow, so that the check after the pops can see only their
    // underflow.
    EXPECT_EQ(drainErrors(), GLenum(GL_STACK_OVERFLOW));
    for (int i = 0; i < maxDepth + 8; ++i)
        RgGlPopMatrix();
    EXPECT_EQ(RgGlGetMatrixStackDepth(1), 1);
    EXPECT_EQ(drainErrors(), GLenum(GL_STACK_UNDERFLOW));
    RgGlSetMatrixMode(0);
    // The projection pushes and pops must not have moved the model-view depth.
    EXPECT_EQ(RgGlGetMatrixStackDepth(0), 1);
}

TEST_F(RgGlLayer, UnmatchedPopsDoNotWrapTheDepthCounter)
{
    RgGlSetMatrixMode(0);
    RgGlPopMatrix();
    RgGlPopMatrix();
    EXPECT_EQ(drainErrors(), GLenum(GL_STACK_UNDERFLOW));
    // Had the counter wrapped, these pops would look for software entries
    // that were never pushed.
    RgGlLoadIdentity();
    std::vector<std::vector<float>> before;
    // 34 pushes go past the 31 that GL holds, so three entries reach the software stack and both
    // kinds of pop are exercised.
    for (int i = 1; i <= 34; ++i) {
        before.push_back(modelView());
        // The first push still returns 1, which shows that the two unmatched pops left the counter
        // at 0.
        EXPECT_EQ(RgGlPushMatrix(), i);
        RgGlTranslate(0, float(i), 0);
    }
    for (int i = 34; i >= 1; --i) {
        RgGlPopMatrix();
        expectMatrixNear(modelView().data(), before[size_t(i - 1)].data());
    }
    EXPECT_EQ(RgGlGetMatrixStackDepth(0), 1);
}

TEST(RgGlLayerDeath, StackDepthOfAnUnknownModeAborts)
{
    // The abort happens in a child process. No context is set up for this case, and the pattern is
    // anchored so that the message has to open a line of the error output.
    EXPECT_DEATH(RgGlGetMatrixStackDepth(3), "^Invalid mode\\.\n");
}

TEST_F(RgGlLayer, CurrentMatrixFollowsTheTrackedMode)
{
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    // The scale marks the projection and the translation marks the model-view matrix, so that
    // elements 0 and 12 tell which of the two was read.
    RgGlScale(2, 2, 2);
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    RgGlTranslate(5, 6, 7);
    float m[16];
    RgGlGetCurrentMatrix(m);
    EXPECT_FLOAT_EQ(m[12], 5);
    RgGlSetMatrixMode(2); // not model-view: the projection is read
    RgGlGetCurrentMatrix(m);
    EXPECT_FLOAT_EQ(m[0], 2);
    EXPECT_FLOAT_EQ(m[12], 0);
    // The tracked mode outlives the call, so it is put back to model-view.
    RgGlSetMatrixMode(0);
}

TEST_F(RgGlLayer, RotationsTakeRadians)
{
    struct Case {
        void (*rotate)(float);
        float x, y, z;
    } cases[] = {{RgGlRotateX, 1, 0, 0}, {RgGlRotateY, 0, 1, 0}, {RgGlRotateZ, 0, 0, 1}};
    for (const Case& c : cases) {
        RgGlLoadIdentity();
        c.rotate(float(M_PI / 3));
        std::vector<float> ours = modelView();
        // The reference turns the same axis by 60 degrees, which is pi / 3 radians, with GL's own
        // call.
        glLoadIdentity();
        glRotatef(60, c.x, c.y, c.z);
        expectMatrixNear(ours.data(), modelView().data());
    }
}

TEST_F(RgGlLayer, Ortho2DLoadsTheProjectionAndReturnsToModelView)
{
    // Starting in projection mode makes the return to model-view, checked below, a real change.
    RgGlSetMatrixMode(1);
    // Bounds half a unit outside 0 to 639 and 0 to 479 put whole coordinates on the pixel centres
    // of a 640 x 480 window.
    RgGlSetOrtho2D(-0.5f, 639.5f, -0.5f, 479.5f);
    float ours[16];
    RgGlGetProjectionMatrix(ours);
    auto expected = RgTest::projectionFrom([] { gluOrtho2D(-0.5, 639.5, -0.5, 479.5); });
    expectMatrixNear(ours, expected.data());

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    RgGlLoadIdentity();
    RgGlTranslate(1, 2, 3);
    float current[16];
    RgGlGetCurrentMatrix(current); // tracked as model-view too
    EXPECT_FLOAT_EQ(current[13], 2);
}

TEST_F(RgGlLayer, SoftwareLookAtMatchesGl)
{
    struct Case {
        float eye[3], centre[3], twist;
    } cases[] = {
        {{0, 0, 10}, {0, 0, 0}, 0},
        {{173.8f, 0, 0}, {0, 0, 0}, 90},
        {{3, -4, 5}, {1, 2, -1}, 30},
        {{-2, 1, -7}, {0.5f, 0.5f, 0.5f}, -45},
    };
    for (const Case& c : cases) {
        RgGlLoadIdentity();
        RgGlLookAt(c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1], c.centre[2], c.twist);
        RtCoordSystem ours;
        RgMakeLookAtMatrix(ours, c.eye[0], c.eye[1], c.eye[2], c.centre[0], c.centre[1],
                           c.centre[2], c.twist);
        // The tolerance is wider than the default because floats near 173.8 are about 1.5e-5
        // apart, so even a difference in the last bit would exceed 1e-5.
        expectMatrixNear(ours.m, modelView().data(), 1e-4f);
    }
}

TEST_F(RgGlLayer, ModelViewProjectionIsComposedAsGlDoes)
{
    RgGlSetMatrixMode(1);
    RgGlLoadIdentity();
    RgGlFrustum(-1, 1, -0.75f, 0.75f, 1, 100);
    RgGlSetMatrixMode(0);
    RgGlLoadIdentity();
    RgGlTranslate(1, 2, -10);
    RgGlRotateY(0.3f);
    RtCoordSystem mv, p, expected, ours;
    RgGlGetModelViewMatrix(mv.m);
    RgGlGetProjectionMatrix(p.m);
    RtMultiplyCoordSystem(expected, mv, p); // row vectors: model-view acts first

    // Left in projection mode on purpose: the call has to find both matrices whatever the mode,
    // and it ends in model-view mode with the stack as it was.
    RgGlSetMatrixMode(1);
    RgGetModelViewProjection(ours);
    expectMatrixNear(ours.m, expected.m, 1e-5f);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    expectMatrixNear(modelView().data(), mv.m); // popped again
    EXPECT_EQ(RgGlGetMatrixStackDepth(0), 1);
}

TEST_F(RgGlLayer, ViewportUsesInclusiveBounds)
{
    int l, r, b, t;
    RgGlGetViewport(l, r, b, t);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 639);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(t, 479);
    // Both ends count, so the width is 109 - 10 + 1 = 100 and the height 69 - 20 + 1 = 50.
    RgGlSetViewport(10, 109, 20, 69);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[0], 10);
    EXPECT_EQ(v[1], 20);
    EXPECT_EQ(v[2], 100);
    EXPECT_EQ(v[3], 50);
    int64_t w, h;
    RgGlGetViewportSize(w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    RgGlSetViewport(0, 639, 0, 479);
    RgGlGetViewport(l, r, b, t);
    EXPECT_EQ(r, 639);
    EXPECT_EQ(t, 479);
}

TEST_F(RgGlLayer, DepthRectAndRasterPosition)
{
    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The array starts at 0 and the buffer was cleared to 0.25, so an element that the read
    // skipped would show.
    float depth[6] = {0, 0, 0, 0, 0, 0};
    RgGlReadDepthRect(depth, 5, 7, 9, 10); // 3 x 2
    for (float d : depth)
        EXPECT_NEAR(d, 0.25f, 1e-6f);

    float x, y, z;
    RgGlSetRasterPos(1, 2, 3);
    RgGlGetRasterPos(x, y, z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(z, 3);
    // The 2D form has to set z to 0 as well; the 3 from the call above would otherwise remain.
    RgGlSetRasterPos2D(4, 5);
    RgGlGetRasterPos(x, y, z);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(z, 0);
}

TEST_F(RgGlLayer, BlendingIsOffExactlyForOneZero)
{
    struct Case {
        int source, destination;
        bool blending;
        GLint glSource, glDestination;
    } cases[] = {
        {1, 0, false, GL_ONE, GL_ZERO},
        {0, 1, true, GL_ZERO, GL_ONE},
        {6, 7, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {2, 9, true, GL_DST_COLOR, GL_ONE_MINUS_DST_ALPHA},
        {10, 11, true, GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR},
    };
    for (const Case& c : cases) {
        RgGlSetBlendFunc(c.source, c.destination);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blending) << c.source << "," << c.destination;
        GLint s = 0, d = 0;
        glGetIntegerv(GL_BLEND_SRC, &s);
        glGetIntegerv(GL_BLEND_DST, &d);
        // The factors are checked for the first row too: 1, 0 turns blending off but still hands
        // GL_ONE and GL_ZERO to GL.
        EXPECT_EQ(s, c.glSource);
        EXPECT_EQ(d, c.glDestination);
    }
}

TEST_F(RgGlLayer, CodesMapToGlValues)
{
    // The position in this array is the layer's code, so the order of the entries is what is being
    // tested.
    const GLint depthFuncs[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    for (int code = 0; code < 8; ++code) {
        RgGlSetDepthFunc(code);
        GLint f = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &f);
        EXPECT_EQ(f, depthFuncs[code]);
    }
    for (int i = 0; i < 8; ++i) {
        RgGlEnableLight(i);
        EXPECT_TRUE(RgGlIsLightEnabled(i));
        EXPECT_EQ(glIsEnabled(GL_LIGHT0 + i), GL_TRUE);
        RgGlDisableLight(i);
        EXPECT_FALSE(RgGlIsLightEnabled(i));
    }
    const GLint modes[] = {GL_POINT, GL_LINE, GL_FILL};
    for (int code = 0; code < 3; ++code) {
        RgGlSetPolygonMode(code);
        GLint m[2];
        glGetIntegerv(GL_POLYGON_MODE, m);
        EXPECT_EQ(m[0], modes[code]);
        EXPECT_EQ(m[1], modes[code]);
        EXPECT_EQ(RgGlGetPolygonMode(), code);
    }
    // The back-face mode is reported.
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_LINE);
    EXPECT_EQ(RgGlGetPolygonMode(), 1);
    // Now the front has code 0 and the back code 2, so an answer taken from the front face would
    // give 0.
    glPolygonMode(GL_FRONT, GL_POINT);
    glPolygonMode(GL_BACK, GL_FILL);
    EXPECT_EQ(RgGlGetPolygonMode(), 2);
}

TEST_F(RgGlLayer, StateSwitches)
{
    RgGlSetBackFaceCulling(true);
    GLint face = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(face, GL_BACK);
    RgGlSetBackFaceCulling(false);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);

    RgGlSetDepthTest(true);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    RgGlDisableDepthTest();
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);

    RgGlSetDepthWriteMask(false);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    RgGlSetDepthWriteMask(true);

    RgGlSetTwoSidedLighting(true);
    GLint twoSided = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    EXPECT_EQ(twoSided, 1);

    glLineWidth(2.7f);
    EXPECT_EQ(RgGlGetLineWidth(), 2); // truncated
    RgGlSetLineWidth(3);
    EXPECT_EQ(RgGlGetLineWidth(), 3);

    EXPECT_EQ(RgGlGetStencilBits(), 8);

    // The colour word holds alpha, blue, green and red from its high byte to its low byte: 0x80,
    // 0xff, 0x00 and 0x33 here.
    RgGlSetClearColor(0x80ff0033);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_NEAR(clear[0], 0x33 / 255.0f, 1e-6f);
    EXPECT_NEAR(clear[1], 0.0f, 1e-6f);
    EXPECT_NEAR(clear[2], 1.0f, 1e-6f);
    EXPECT_NEAR(clear[3], 0x80 / 255.0f, 1e-6f);

    RgGlBeginPoints();
    RgGlVertex2f(0, 0);
    EXPECT_TRUE(RgGlInPrimitive());
    RgGlEndPoints();
    EXPECT_FALSE(RgGlInPrimitive());
}

TEST_F(RgGlLayer, ColourOverrideDrawsOpaqueBlue)
{
    // One unit is one pixel here, so the square from 10 to 20 drawn below surely covers pixel (15,
    // 15).
    RgGlSetOrtho2D(0, 640, 0, 480);
    RgGlLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_LIGHTING);

    // Bits set in the mask are replaced by the second argument and the others are kept: 0x80123456
    // keeps its 0x80 and takes ff0000 below it, giving 0x80ff0000.
    RgGlSetColorOverride(0x00ffffff, 0x00ff0000);
    uint32_t mask, bits;
    RgGlGetColorOverride(mask, bits);
    EXPECT_EQ(mask, 0x00ffffffu);
    EXPECT_EQ(bits, 0x00ff0000u);
    EXPECT_EQ(RgGlApplyColorOverride(0x80123456), 0x80ff0000u);

    // Setting a colour also turns lighting off; with lighting on, GL would not use the current
    // colour directly. The alpha becomes 1 because the plain colour carries none.
    RgGlSetColor(0x123456);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    RgGlBeginPolygon();
    RgGlVertex2f(10, 10);
    RgGlVertex2f(20, 10);
    RgGlVertex2f(20, 20);
    RgGlVertex2f(10, 20);
    RgGlEndPolygon();
    EXPECT_EQ(RgTest::readPixel(15, 15), 0xffff0000u); // no alpha buffer: read as opaque

    // An empty mask replaces nothing, so the colour below arrives unchanged: 0x123456 is blue
    // 0x12, green 0x34 and red 0x56.
    RgGlSetColorOverride(0, 0);
    RgGlSetColorWithAlpha(0x123456, 0x40);
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_NEAR(c[0], 0x56 / 255.0f, 1e-6f);
    EXPECT_NEAR(c[2], 0x12 / 255.0f, 1e-6f);
    EXPECT_NEAR(c[3], 0x40 / 255.0f, 1e-6f);
}

TEST_F(RgGlLayer, ReportErrorsDrainsAndNamesThem)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RgGlReportErrors("quiet"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    glEnable(0x7fff); // invalid enumerant
    EXPECT_TRUE(RgGlHasError());
    // Raised again so that the report below has an error to find even if the query above cleared
    // the first one.
    glEnable(0x7fff);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(RgGlReportErrors("here"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "here: (1280) invalid enumerant\n");
    EXPECT_FALSE(RgGlHasError());
}

TEST(RgGlText, CallsWithoutFunctionsDoNothing)
{
    RgGlTextFunctions none = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    RgGlSetTextFunctions(none); // as before the front end installs its own
    RgGlDrawText("x");
    EXPECT_EQ(RgGlTextHeight(), 0);
    EXPECT_EQ(RgGlTextWidth("abc"), 0);
    EXPECT_EQ(RgGlTextAscent(), 0);
    EXPECT_EQ(RgGlTextAdjustedAscent(), 0);
    EXPECT_EQ(RgGlTextDescent(), 0);
}

namespace {

int batchCalls = 0;
// Only counts calls and records no text, so a batch shows in batchCalls while single texts show in
// drawnTexts.
void countBatch(const RgGlText*, int) { ++batchCalls; }
// Does nothing; what matters is that its address differs from the installed drawString.
void otherText(const char*) {}

} // namespace

// Many texts go to the front end in one call when it can take them and
// every text stays opaque, else one by one through the text functions; the
// last text's colour stays current either way, and text functions with
// another drawString leave the one-call function unused.
TEST_F(RgGlLayer, TextsGoInOneCallOnlyWhenTheFrontEndDrawsThemAlike)
{
    const RgGlText texts[] = {{1, 2, 3, "a", 0xFF0000FF}, {4, 5, 6, "bc", 0xFF00FF00}};
    // In the third row the override turns the alpha of both texts from 0xFF to 0x3F, so they must
    // go one by one. The fourth row replaces only the blue byte, so the texts stay opaque and one
    // call is enough.
    const struct {
        bool atOnce;
        uint32_t overrideMask, overrideBits;
        int calls;
        size_t oneByOne;
    } cases[] = {
        {false, 0, 0, 0, 2},
        {true, 0, 0, 1, 0},
        {true, 0xFF000000, 0x3F000000, 0, 2},
        {true, 0x00FF0000, 0x00400000, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.atOnce << " " << std::hex << c.overrideMask);
        RgTest::installTextFunctions();
        // The batch function is registered together with the drawString it stands in for, so the
        // text functions have to be installed first.
        RgGlSetDrawStringsFunction(c.atOnce ? countBatch : nullptr, RgGlGetTextFunctions().drawString);
        EXPECT_EQ(RgGlDrawsTextsAtOnce(), c.atOnce);
        RgGlSetColorOverride(c.overrideMask, c.overrideBits);
        RgTest::drawnTexts().clear();
        batchCalls = 0;
        // Switched on so that the last check of the loop shows that drawing texts turns lighting
        // off.
        glEnable(GL_LIGHTING);
        RgGlDrawTexts(texts, 2);
        RgGlSetColorOverride(0, 0);
        EXPECT_EQ(batchCalls, c.calls);
        ASSERT_EQ(RgTest::drawnTexts().size(), c.oneByOne);
        if (c.oneByOne) {
            EXPECT_EQ(RgTest::drawnTexts()[1].text, "bc");
            EXPECT_EQ(RgTest::drawnTexts()[1].x, 4);
        }
        float x, y, z;
        RgGlGetRasterPos(x, y, z);
        // The raster position is that of the second text on either path, as is the colour:
        // 0xFF00FF00 is opaque green.
        EXPECT_EQ(z, 6);
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[1], 1.0f);
        EXPECT_EQ(colour[0], 0.0f);
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    }
    // The batch function is registered validly here, then only drawString is exchanged. The
    // mismatch alone has to disable the one-call path.
    RgGlSetDrawStringsFunction(countBatch, RgGlGetTextFunctions().drawString);
    RgGlTextFunctions other = RgGlGetTextFunctions();
    other.drawString = otherText;
    RgGlSetTextFunctions(other);
    EXPECT_FALSE(RgGlDrawsTextsAtOnce());
    batchCalls = 0;
    RgGlDrawTexts(texts, 2);
    EXPECT_EQ(batchCalls, 0);
    // These functions outlast the test, so the batch function is removed and the usual text
    // functions go back in.
    RgGlSetDrawStringsFunction(nullptr, nullptr);
    RgTest::installTextFunctions();
}

TEST_F(RgGlLayer, TextGoesThroughTheInstalledFunctions)
{
    RgTest::installTextFunctions();
    RgTest::drawnTexts().clear();
    RgGlSetRasterPos(1, 2, 3);
    RgGlDrawText("label");
    ASSERT_EQ(RgTest::drawnTexts().size(), 1u);
    EXPECT_EQ(RgTest::drawnTexts()[0].text, "label");
    EXPECT_EQ(RgTest::drawnTexts()[0].y, 2);
    EXPECT_EQ(RgGlTextHeight(), 13);
    EXPECT_EQ(RgGlTextWidth("abc"), 21);
    EXPECT_EQ(RgGlTextAscent(), 10);
    EXPECT_EQ(RgGlTextAdjustedAscent(), 8);
    EXPECT_EQ(RgGlTextDescent(), 3);

    // Read before the setters run, so this expects that nothing earlier in the process has changed
    // the scale.
    EXPECT_EQ(RgGlGetFontScale(), 1.0f);
    RgGlSetFontSize(4);
    RgGlSetFontScale(1.5f);
    EXPECT_EQ(RgGlGetFontSize(), 4);
    EXPECT_EQ(RgGlGetFontScale(), 1.5f);
}

TEST_F(RgGlLayer, TextureEnvironmentMode)
{
    EXPECT_EQ(RgTexEnvMode::value(), 0);
    RgTexEnvMode::setModulate();
    EXPECT_EQ(RgTexEnvMode::value(), 1);
    RgTexEnvMode::reset(); // only below 1
    EXPECT_EQ(RgTexEnvMode::value(), 1);

    // GL starts with GL_MODULATE, so another mode is set first; otherwise the check would pass
    // even if apply() did nothing.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    RgTexEnvMode::apply();
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_MODULATE);
}
