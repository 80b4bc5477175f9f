// One redraw of a scene, and the stencil shadow passes inside it.
#include <GL/gl.h>

#include "animgraphics/RagMaterial.h"
#include "animgraphics/RagScene.h"
#include "base/RtColor.h"
#include "graphics/RgGLConfig.h"
#include "graphics/RgGl.h"

namespace {

// These small numbers are arguments for the RgGl setters, not GL constants; shadowPasses calls GL
// directly and so uses GL_ONE, GL_LESS and the like.
enum { BlendZero = 0, BlendOne = 1, BlendSrcAlpha = 6, BlendOneMinusSrcAlpha = 7 };
enum { DepthLess = 1, DepthGreater = 4 };

void enableFog(float r, float g, float b, float density)
{
    const GLfloat colour[4] = {r, g, b, 1};
    glEnable(GL_FOG);
    glFogf(GL_FOG_DENSITY, density);
    glFogfv(GL_FOG_COLOR, colour);
}

} // namespace

void RagScene::drawIfVisible(const RgGLConfig* config, RagSceneOverlayCallback overlay, void* overlayData)
{
    if (hidden)
        return;
    const bool picking = RagGLPicker::instance().isPicking();
    // Without a view configuration there is no frustum to build the shadow
    // projection from.
    const bool withShadows = !picking && config && (shadowMode == LightShadows || shadowMode == DarkShadows) &&
                             !isOrthographic();
    // In LightShadows mode the base pass leaves casting lights out, and shadowPasses adds each
    // one's light only where it is unshadowed. DarkShadows lights the base pass fully and darkens
    // the shadowed pixels afterwards.
    const bool skipCasters = withShadows && shadowMode == LightShadows;

    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_RESCALE_NORMAL);

    if (withShadows) {
        const double l = config->frustum[0], r = config->frustum[1], b = config->frustum[2],
                     t = config->frustum[3], n = config->frustum[4];
        // The far plane at infinity, so that extruded volumes are never clipped.
        GLdouble m[16] = {0};
        // Column-major, as GL expects. With n = 1, a point at distance 1 gets depth (0.9998 -
        // 1.9998) / 1 = -1, and one infinitely far away approaches 0.9998, still inside the clip
        // limit of 1. The matrix stays loaded for all passes, so the GL_EQUAL depth test in
        // shadowPasses meets identical depths.
        m[0] = 2 * n / (r - l);
        m[5] = 2 * n / (t - b);
        m[8] = (r + l) / (r - l);
        m[9] = (t + b) / (t - b);
        m[10] = -0.9998;
        m[11] = -1;
        m[14] = -1.9998 * n;
        RgGlSetMatrixMode(1);
        RgGlPushMatrix();
        glLoadMatrixd(m);
        RgGlSetMatrixMode(0);
    }

    // GL transforms a light's position by the model-view matrix current when it is set, so
    // view-fixed lights go before the scene transform and the others after it.
    applyLights(true, skipCasters);
    RgGlPushMatrix();
    RgGlMultMatrix(coordSystem.m);
    applyLights(false, skipCasters);
    if (!picking) {
        if (!floor.hidden)
            floor.draw(true);
        if (!axes.hidden)
            axes.draw(true);
    }
    // drawAt receives coordSystem itself, so the scene transform must be off the stack by then or
    // it would apply twice.
    RgGlPopMatrix();

    float fogR = 0, fogG = 0, fogB = 0;
    if (fogEnabled) {
        RtUnpackColor(&fogR, &fogG, &fogB, fogColor);
        enableFog(fogR, fogG, fogB, fogDensity);
    }
    if (!picking || isPickable())
        drawAt(&coordSystem, true);
    if (fogEnabled)
        glDisable(GL_FOG);

    // Runs after the opaque bodies, whose depths the volumes are tested against, and before the
    // transparent ones, which write no depth.
    if (withShadows)
        shadowPasses(config);

    RgGlSetBlendFunc(BlendSrcAlpha, BlendOneMinusSrcAlpha);
    RgGlSetDepthWriteMask(false);
    drawTransparentTree(&coordSystem, true);
    if (overlay)
        overlay(this, overlayData);
    RgGlSetDepthWriteMask(true);
    RgGlSetBlendFunc(BlendOne, BlendZero);

    if (hasVisibleSeeThrough(true)) {
        // The hidden parts faint, then the visible ones at full strength.
        RgGlSetColorOverride(0xFF000000u, 0x3F000000u);
        RgGlSetDepthWriteMask(false);
        // DepthGreater passes only fragments behind the stored depth, the occluded parts. Depth
        // writes are off here so that the second draw, with DepthLess, still compares against the
        // untouched depths.
        RgGlSetDepthFunc(DepthGreater);
        RgGlSetBlendFunc(BlendSrcAlpha, BlendOneMinusSrcAlpha);
        drawSeeThroughAt(&coordSystem, true);
        RgGlSetColorOverride(0, 0);
        RgGlSetDepthWriteMask(true);
        RgGlSetDepthFunc(DepthLess);
        RgGlSetBlendFunc(BlendOne, BlendZero);
        drawSeeThroughAt(&coordSystem, true);
    }

    if (ghostHiddenBodies && hasHiddenBodies(true)) {
        RagMaterial::releaseCurrent();
        // The alpha changes only between a release and a create, so the GL objects are rebuilt
        // once with 0.35 and once more with the restored values. Both rebuilds happen on every
        // redraw that shows ghosts.
        RagAnim::releaseGLObjects(true);
        setMaterialsAlpha(true, true, 0.35f);
        RagAnim::createGLObjects(true);
        RgGlSetBlendFunc(BlendSrcAlpha, BlendOneMinusSrcAlpha);
        RgGlSetDepthWriteMask(false);
        drawHiddenBodies(true);
        RgGlSetDepthWriteMask(true);
        RgGlSetBlendFunc(BlendOne, BlendZero);
        RagMaterial::releaseCurrent();
        RagAnim::releaseGLObjects(true);
        restoreMaterialsAlpha(true, true);
        RagAnim::createGLObjects(true);
    }

    for (int i = 0; i < 8; ++i)
        RgGlDisableLight(i);
    // glPopAttrib does not restore matrix stacks, so the projection is popped by hand, under the
    // same condition that pushed it.
    if (withShadows) {
        RgGlSetMatrixMode(1);
        RgGlPopMatrix();
        RgGlSetMatrixMode(0);
    }
    glPopAttrib();
    RagMaterial::releaseCurrent();
}

// Makes one stencil pass over the volumes of the light last given to prepareForLight. cullFace
// names the side left out: GL_FRONT draws the back faces. The flags stay set in shadowVolumes
// until the next call.
void RagScene::drawShadowVolumes(int cullFace, int stencilZFail, int stencilZPass, bool group, bool sides,
                                 bool nearCap, bool nearOffset, bool farCap)
{
    glCullFace(cullFace);
    glStencilOp(GL_KEEP, stencilZFail, stencilZPass);
    shadowVolumes.volumeGroup = group;
    shadowVolumes.drawSides = sides;
    shadowVolumes.drawNearCap = nearCap;
    shadowVolumes.offsetNearCap = nearOffset;
    shadowVolumes.drawFarCap = farCap;
    shadowVolumes.drawVolumes();
}

void RagScene::shadowPasses(const RgGLConfig* config)
{
    GLfloat savedAmbient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, savedAmbient);
    const GLfloat black[4] = {0, 0, 0, 0};
    // The base pass already contains the ambient term; without black here every additive light
    // pass would add it again.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glEnable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);

    const int slotCount = lights->size();
    for (int i = 0; i < slotCount; ++i) {
        RagLight* l = lights->light(i);
        // Lights that cast no shadow have already lit the base pass and would otherwise be added a
        // second time.
        if (l && !l->castsShadows())
            RgGlDisableLight(i);
    }

    int64_t width = 0, height = 0;
    RgGlGetViewportSize(width, height);
    shadowVolumes.scene = this;

    for (int i = 0; i < slotCount; ++i) {
        RagLight* l = lights->light(i);
        if (!l || !l->on || !l->castsShadows())
            continue;
        glClear(GL_STENCIL_BUFFER_BIT);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDisable(GL_LIGHTING);
        glShadeModel(GL_FLAT);
        RagMaterial::releaseCurrent();

        if (l->fixedToView) {
            l->apply(i);
        } else {
            RgGlPushMatrix();
            RgGlMultMatrix(coordSystem.m);
            l->apply(i);
            RgGlPopMatrix();
        }

        shadowVolumes.frustumLeft = config->frustum[0];
        shadowVolumes.frustumRight = config->frustum[1];
        shadowVolumes.frustumBottom = config->frustum[2];
        shadowVolumes.frustumTop = config->frustum[3];
        shadowVolumes.frustumNear = config->frustum[4];
        shadowVolumes.frustumFar = config->frustum[5];
        shadowVolumes.prepareForLight(l);

        glEnable(GL_CULL_FACE);
        glStencilFunc(GL_ALWAYS, 0, ~0u);
        glStencilMask(~0u);

        if (shadowMode == DarkShadows) {
            // Counts on depth failure, which also works with the eye inside a volume but needs
            // closed caps. For a point inside one volume, the back face behind it fails (+1) and
            // the front face before it passes (0), leaving 1. For a point in front of the volume
            // both fail, +1 - 1 = 0. Increments come first because GL_DECR stops at 0.
            drawShadowVolumes(GL_FRONT, GL_INCR, GL_KEEP, true, true, true, true, true);
            drawShadowVolumes(GL_FRONT, GL_INCR, GL_KEEP, false, true, true, true, true);
            drawShadowVolumes(GL_BACK, GL_DECR, GL_KEEP, true, true, true, true, true);
            drawShadowVolumes(GL_BACK, GL_DECR, GL_KEEP, false, true, true, true, true);
        } else {
            // This group counts on depth pass, with sides alone: front faces add 1, back faces
            // take 1 away. A point inside one volume has only the front face before it and keeps
            // 1; a point beyond it gets 1 - 1 = 0.
            drawShadowVolumes(GL_BACK, GL_KEEP, GL_INCR, true, true, false, false, false);
            drawShadowVolumes(GL_FRONT, GL_KEEP, GL_DECR, true, true, false, false, false);
            drawShadowVolumes(GL_FRONT, GL_INCR, GL_INCR, false, false, true, false, true);
            drawShadowVolumes(GL_FRONT, GL_INCR, GL_KEEP, false, true, false, false, false);
            drawShadowVolumes(GL_BACK, GL_DECR, GL_KEEP, false, false, true, false, false);
            drawShadowVolumes(GL_BACK, GL_DECR, GL_KEEP, false, true, false, false, false);
        }

        if (shadowMode == LightShadows) {
            glEnable(GL_LIGHTING);
            glStencilFunc(GL_EQUAL, 0, ~0u);
            // Drawing a pixel raises its stencil from 0 to 1, so a second surface at the same
            // depth fails the test and the light is added only once.
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            glEnable(GL_CULL_FACE);
            glDepthFunc(GL_EQUAL);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glCullFace(GL_BACK);
            glShadeModel(GL_SMOOTH);
            // Black fog dims the added light without adding fog colour again. With fog factor f,
            // the base f*a + (1-f)*fog plus f*b gives f*(a+b) + (1-f)*fog.
            if (fogEnabled)
                enableFog(0, 0, 0, fogDensity);
            drawTreeWithoutDrawables(&coordSystem, true);
            if (fogEnabled)
                glDisable(GL_FOG);
        } else {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthMask(GL_FALSE);
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_STENCIL_TEST);
            glStencilMask(0);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glStencilFunc(GL_NOTEQUAL, 0, ~0u);
            // One quad over the viewport darkens each shadowed pixel once per light: with
            // shadowAlpha 0.4, one shadow leaves 0.6 of the colour and two overlapping ones 0.36.
            RagMaterial::applyColorF(0, 0, 0, shadowAlpha);
            RgGlSetMatrixMode(1);
            RgGlPushMatrix();
            RgGlSetMatrixMode(0);
            RgGlPushMatrix();
            RgGlLoadIdentity();
            RgGlSetOrtho2D(0, float(width), 0, float(height));
            glBegin(GL_QUADS);
            glVertex3f(0, 0, 0.0001f);
            glVertex3f(float(width), 0, 0.0001f);
            glVertex3f(float(width), float(height), 0.0001f);
            glVertex3f(0, float(height), 0.0001f);
            glEnd();
            RgGlPopMatrix();
            RgGlSetMatrixMode(1);
            RgGlPopMatrix();
            RgGlSetMatrixMode(0);
            // glClear obeys the stencil mask, so with 0 left here the next light's clear would do
            // nothing and counts would carry over.
            glStencilMask(~0u);
            glEnable(GL_DEPTH_TEST);
        }
        // The next light's volumes need the ordinary depth test again, and its additive pass must
        // not include this light.
        glDepthFunc(GL_LESS);
        RgGlDisableLight(i);
    }

    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, savedAmbient);
    // The transparent, see-through and ghost draws that follow in drawIfVisible need the lights
    // switched off above.
    for (int i = 0; i < slotCount; ++i) {
        RagLight* l = lights->light(i);
        if (l && l->on)
            RgGlEnableLight(i);
    }
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
}
