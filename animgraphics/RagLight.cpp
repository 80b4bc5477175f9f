/*
 * Sends model lights to fixed-function OpenGL. RagLight::apply turns the light's attributes into
 * parameters of one GL light and enables it, while RagLightingModel::apply sets the ambient colour
 * that belongs to no light. Both need a current context, and GL transforms positions and spot
 * directions by the modelview matrix in force at the call, so the view must be set up before the
 * lights are applied.
 */
#include "animgraphics/RagLight.h"

#include <GL/gl.h>

#include <cstdlib>

#include "model/RaOwnedList.h"

RagLight::RagLight() : glLight(-1), intensity(1.0f)
{
}

void RagLight::apply(int32_t slot)
{
    if (!on)
        return;
    // Tested after the on flag, so a light that is off may carry any slot number.
    if (slot < 0 || slot > 7)
        std::abort();
    GLenum light = GLenum(GL_LIGHT0 + slot);

    for (RtDLListReadCursor c(attributes); c.isValid(); c.next()) {
        const Ra_LightAttr* a = RaListItem<Ra_LightAttr>(c);
        switch (a->kind) {
        case Ra_LightAttr::Diffuse:
        case Ra_LightAttr::Ambient:
        case Ra_LightAttr::Specular: {
            const Ra_LightRGBAttr* rgb = static_cast<const Ra_LightRGBAttr*>(a);
            // Intensity 0.5 turns a red of 0.8 into 0.4; alpha is not scaled.
            GLfloat v[4] = {rgb->red * intensity, rgb->green * intensity, rgb->blue * intensity, 1.0f};
            GLenum name = a->kind == Ra_LightAttr::Diffuse  ? GL_DIFFUSE
                          : a->kind == Ra_LightAttr::Ambient ? GL_AMBIENT
                                                             : GL_SPECULAR;
            glLightfv(light, name, v);
            break;
        }
        case Ra_LightAttr::Position: {
            const RaLightPosAttr* p = static_cast<const RaLightPosAttr*>(a);
            // GL takes w = 0 as a direction towards a light infinitely far away.
            GLfloat v[4] = {p->x, p->y, p->z, p->w};
            glLightfv(light, GL_POSITION, v);
            break;
        }
        case Ra_LightAttr::SpotDirection: {
            const RaLightSpotDirectionAttr* d = static_cast<const RaLightSpotDirectionAttr*>(a);
            GLfloat v[3] = {d->x, d->y, d->z};
            glLightfv(light, GL_SPOT_DIRECTION, v);
            break;
        }
        case Ra_LightAttr::SpotLight: {
            const RaLightSpotLightAttr* s = static_cast<const RaLightSpotLightAttr*>(a);
            glLightf(light, GL_SPOT_EXPONENT, s->exponent);
            glLightf(light, GL_SPOT_CUTOFF, s->cutoff);
            break;
        }
        case Ra_LightAttr::Attenuation: {
            // The quadratic term keeps GL's value.
            const RaLightAttenuationAttr* t = static_cast<const RaLightAttenuationAttr*>(a);
            glLightf(light, GL_CONSTANT_ATTENUATION, t->constant);
            glLightf(light, GL_LINEAR_ATTENUATION, t->linear);
            break;
        }
        // GL has this setting for the lighting model as a whole, not for a single light.
        case Ra_LightAttr::LocalViewer:
            break;
        default:
            std::abort();
        }
    }
    glEnable(light);
    glLight = int32_t(light);
}

RagLightingModel::RagLightingModel()
{
}

RagLightingModel::~RagLightingModel()
{
    clear();
}

void RagLightingModel::apply()
{
    // Sent even without an ambient attribute, since GL's own default is a grey of 0.2, not black.
    GLfloat v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (const RaLightAmbientAttr* ambient = ambientAttr()) {
        v[0] = ambient->red;
        v[1] = ambient->green;
        v[2] = ambient->blue;
    }
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, v);
}
