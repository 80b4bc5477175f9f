#include "model/RaLight.h"

#include "base/RtStatus.h"
#include "model/RaOwnedList.h"
#include "model/RaRecordIO.h"

// Virtual, so that deleting an attribute through a base pointer also destroys the derived part.
Ra_LightAttr::~Ra_LightAttr() {}

// Needs room for 4 floats. A diffuse colour (1, 0.5, 0) becomes 101, 1, 0.5, 0; a specular one
// packs the same code, so the buffer alone cannot tell the two apart.
float* Ra_LightRGBAttr::packValues(float* buffer) const
{
    *buffer++ = float(fileCode());
    *buffer++ = red;
    *buffer++ = green;
    *buffer++ = blue;
    // The parameter itself has moved past the last value, so the caller gets the length as result
    // minus its own pointer, here 4.
    return buffer;
}

float* Ra_LightVectorAttr::packValues(float* buffer) const
{
    *buffer++ = float(fileCode());
    *buffer++ = x;
    *buffer++ = y;
    *buffer++ = z;
    return buffer;
}

// The longest form, 5 floats with w last; a buffer that must take any of these attributes is sized
// by it.
float* RaLightPosAttr::packValues(float* buffer) const
{
    *buffer++ = float(fileCode());
    *buffer++ = x;
    *buffer++ = y;
    *buffer++ = z;
    *buffer++ = w;
    return buffer;
}

float* RaLightLocalViewerAttr::packValues(float* buffer) const
{
    *buffer++ = float(fileCode());
    *buffer++ = value;
    return buffer;
}

// Packs 3 floats. The quadratic term stays out, so a consumer of the buffer cannot restore it.
float* RaLightAttenuationAttr::packValues(float* buffer) const
{
    *buffer++ = float(fileCode());
    *buffer++ = constant;
    *buffer++ = linear;
    return buffer;
}

float* RaLightSpotLightAttr::packValues(float* buffer) const
{
    *buffer++ = float(fileCode());
    *buffer++ = exponent;
    *buffer++ = cutoff;
    return buffer;
}

namespace {

// A new attribute of the class the kind names with the values of a; null
// when the kind is unknown or a is not of that kind's family.
Ra_LightAttr* copyOfKind(const Ra_LightAttr& a)
{
    // The kind field, not the object's class, picks the class of the copy; the casts only check
    // that the values needed are there.
    switch (a.kind) {
    case Ra_LightAttr::Diffuse:
    case Ra_LightAttr::Ambient:
    case Ra_LightAttr::Specular: {
        // The cast goes to the shared colour class, so one check serves three kinds. As kind is a
        // public field, a diffuse object whose kind was set to Ambient is copied as an ambient
        // attribute.
        const Ra_LightRGBAttr* c = dynamic_cast<const Ra_LightRGBAttr*>(&a);
        if (!c)
            return nullptr;
        if (a.kind == Ra_LightAttr::Diffuse)
            return new RaLightDiffuseAttr(c->red, c->green, c->blue);
        if (a.kind == Ra_LightAttr::Ambient)
            return new RaLightAmbientAttr(c->red, c->green, c->blue);
        return new RaLightSpecularAttr(c->red, c->green, c->blue);
    }
    case Ra_LightAttr::Position: {
        const RaLightPosAttr* p = dynamic_cast<const RaLightPosAttr*>(&a);
        return p ? new RaLightPosAttr(p->x, p->y, p->z, p->w) : nullptr;
    }
    case Ra_LightAttr::LocalViewer: {
        const RaLightLocalViewerAttr* v = dynamic_cast<const RaLightLocalViewerAttr*>(&a);
        return v ? new RaLightLocalViewerAttr(v->value) : nullptr;
    }
    case Ra_LightAttr::Attenuation: {
        const RaLightAttenuationAttr* t = dynamic_cast<const RaLightAttenuationAttr*>(&a);
        // Unlike the packed form, a copy keeps the quadratic term.
        return t ? new RaLightAttenuationAttr(t->constant, t->linear, t->quadratic) : nullptr;
    }
    case Ra_LightAttr::SpotDirection: {
        const Ra_LightVectorAttr* d = dynamic_cast<const Ra_LightVectorAttr*>(&a);
        return d ? new RaLightSpotDirectionAttr(d->x, d->y, d->z) : nullptr;
    }
    case Ra_LightAttr::SpotLight: {
        const RaLightSpotLightAttr* s = dynamic_cast<const RaLightSpotLightAttr*>(&a);
        return s ? new RaLightSpotLightAttr(s->exponent, s->cutoff) : nullptr;
    }
    default:
        return nullptr;
    }
}

void appendCopy(RtList<Ra_LightAttr*>& list, const Ra_LightAttr& a)
{
    // A null copy adds nothing, so an unknown kind or a mismatched object is ignored without a
    // report.
    if (Ra_LightAttr* copy = copyOfKind(a))
        list.append(copy);
}

Ra_LightAttr* firstOfKind(const RtList<Ra_LightAttr*>& list, int kind)
{
    // The first match in list order wins. Further attributes of the same kind may be in the list,
    // but lookups by kind do not see them.
    for (RtDLListReadCursor c(list); c.isValid(); c.next()) {
        Ra_LightAttr* a = RaListItem<Ra_LightAttr>(c);
        if (a->kind == kind)
            return a;
    }
    return nullptr;
}

// One entry line: the code, then the values, fields three blanks apart.
void writeEntry(std::ostream& out, const Ra_LightAttr& a)
{
    // 16 leaves ample room: the longest attribute packs 5 floats.
    float values[16];
    float* end = a.packValues(values);
    // Together with the fixed notation set by writeEntries this gives six decimals: position (0,
    // 0, 1, 0) has the value fields 0.000000, 0.000000, 1.000000 and 0.000000.
    out.precision(6);
    // The code is printed as an integer from fileCode, because values[0] would come out as
    // 102.000000. The loop therefore starts at index 1.
    out << a.fileCode();
    for (float* v = values + 1; v < end; ++v)
        out << "   " << *v;
    out << '\n';
}

// Message of a failed entry of the record, by kind; null when the record
// does not carry the kind.
const char* entryWriteMessage(int kind, bool light)
{
    // Serves as the filter too: null means the kind is left out of the record. Specular falls to
    // the default for both records; written with its code 101 it would be read back as diffuse.
    switch (kind) {
    case Ra_LightAttr::Diffuse: return light ? "Unable to write color attribute data." : nullptr;
    case Ra_LightAttr::Ambient: return "Unable to write ambient attribute data.";
    case Ra_LightAttr::Position: return light ? "Unable to write position attribute data." : nullptr;
    case Ra_LightAttr::LocalViewer: return light ? nullptr : "Unable to write local viewer attribute data.";
    case Ra_LightAttr::Attenuation: return light ? nullptr : "Unable to write attenuation attribute data.";
    case Ra_LightAttr::SpotDirection: return light ? "Unable to write spot direction attribute data." : nullptr;
    case Ra_LightAttr::SpotLight: return light ? "Unable to write spot light attribute data." : nullptr;
    default: return nullptr;
    }
}

// The entries and the closing 0 of record G or I.
void writeEntries(std::ostream& out, const RtList<Ra_LightAttr*>& attributes, bool light)
{
    // Must be set before the first entry, since writeEntry sets only the precision. Both settings
    // remain on the caller's stream afterwards.
    out.setf(std::ios::fixed, std::ios::floatfield);
    for (RtDLListReadCursor c(attributes); c.isValid(); c.next()) {
        const Ra_LightAttr& a = *RaListItem<Ra_LightAttr>(c);
        const char* failed = entryWriteMessage(a.kind, light);
        if (!failed)
            continue;
        writeEntry(out, a);
        // Returns before the closing 0 is written, so a failed record has no terminator.
        if (!out) {
            RtGlobalError("%s", failed);
            return;
        }
    }
    // The read loops stop only at this code or at an error, so the 0 is needed even when no entry
    // was written.
    out << "0\n";
}

}  // namespace

// ---------------------------------------------------------------------------

RaLightingModel::RaLightingModel() : id(0), on(false) {}

// The new list gets its own objects, so either model can be changed or destroyed without touching
// the other.
RaLightingModel::RaLightingModel(const RaLightingModel& other) : id(other.id), on(other.on)
{
    for (RtDLListReadCursor c(other.attributes); c.isValid(); c.next()) {
        const Ra_LightAttr& a = *RaListItem<Ra_LightAttr>(c);
        if (a.kind == Ra_LightAttr::Ambient || a.kind == Ra_LightAttr::LocalViewer ||
            a.kind == Ra_LightAttr::Attenuation)
            appendCopy(attributes, a);
    }
}

RaLightingModel::~RaLightingModel()
{
    clear();
}

// Pointers obtained earlier from ambientAttr must not be used after this, as the attributes they
// point to are deleted.
void RaLightingModel::clear()
{
    id = 0;
    on = false;
    RaDeleteOwned(attributes);
}

// The caller keeps its object; the model holds a separate copy.
void RaLightingModel::addAttribute(const Ra_LightAttr& attribute)
{
    appendCopy(attributes, attribute);
}

// Null when the model has no ambient attribute. The result is the model's own object, so changes
// through it change the model, and the caller must not delete it.
RaLightAmbientAttr* RaLightingModel::ambientAttr() const
{
    return dynamic_cast<RaLightAmbientAttr*>(firstOfKind(attributes, Ra_LightAttr::Ambient));
}

// Does not clear first: attributes are appended to those already held, so a reused model needs
// clear before it. The body "7 1 2 0.2 0.2 0.2 0" gives id 7, on, and one ambient attribute.
void RaLightingModel::read(std::istream& in)
{
    if (!(in >> id)) {
        RtGlobalError("Unable to read lighting model id.");
        return;
    }
    // With the stream's default flags a bool is read from 0 or 1 only; a 2 fails here.
    if (!(in >> on)) {
        RtGlobalError("Unable to read lighting model on/off status.");
        return;
    }
    for (;;) {
        int code;
        if (!(in >> code)) {
            RtGlobalError("Unable to read lighting model attribute type.");
            return;
        }
        // Sized for the longest entry of this record, the three ambient values.
        float v[3];
        switch (code) {
        case 0:
            return;
        case 201:
            if (!RaReadFloats(in, v, 1)) {
                RtGlobalError("Unable to read lighting model local viewer attribute.");
                return;
            }
            attributes.append(new RaLightLocalViewerAttr(v[0]));
            break;
        case 202:
            if (!RaReadFloats(in, v, 2)) {
                RtGlobalError("Unable to read lighting model attenuation attribute.");
                return;
            }
            // The record has two values for this entry, so the quadratic term is set to 0.
            attributes.append(new RaLightAttenuationAttr(v[0], v[1], 0.0f));
            break;
        case 2:
            if (!RaReadFloats(in, v, 3)) {
                RtGlobalError("Unable to read lighting model ambient attribute.");
                return;
            }
            attributes.append(new RaLightAmbientAttr(v[0], v[1], v[2]));
            break;
        // Reading cannot go on past an unknown code, because the number of values behind it is not
        // known.
        default:
            RtGlobalError("Unknown lighting model attribute type %d.", code);
            return;
        }
    }
}

void RaLightingModel::write(std::ostream& out) const
{
    // The flag is written as an integer, so the text stays 0 or 1 even on a stream set to print
    // bools as words.
    out << "G   " << id << "   " << (on ? 1 : 0) << '\n';
    if (!out) {
        RtGlobalError("Unable to write id and flag indicating whether the lighting model is on or off.");
        return;
    }
    writeEntries(out, attributes, false);
}

// ---------------------------------------------------------------------------

RaLight::RaLight() : id(0), on(false), sceneFlag1(false), sceneFlag2(false), fixedToView(false) {}

// The filter shows with the spot light defaults: of their 7 attributes the copy holds 6, as
// attenuation is dropped while specular is kept.
RaLight::RaLight(const RaLight& other)
    : id(other.id), on(other.on), sceneFlag1(false), sceneFlag2(false), fixedToView(other.fixedToView)
{
    for (RtDLListReadCursor c(other.attributes); c.isValid(); c.next()) {
        const Ra_LightAttr& a = *RaListItem<Ra_LightAttr>(c);
        if (a.kind != Ra_LightAttr::Attenuation && a.kind != Ra_LightAttr::LocalViewer)
            appendCopy(attributes, a);
    }
}

RaLight::~RaLight()
{
    clear();
}

void RaLight::clear()
{
    id = 0;
    on = false;
    fixedToView = false;
    RaDeleteOwned(attributes);
}

// Attenuation is accepted here although copying the light later drops it.
void RaLight::addAttribute(const Ra_LightAttr& attribute)
{
    if (attribute.kind != Ra_LightAttr::LocalViewer)
        appendCopy(attributes, attribute);
}

Ra_LightAttr* RaLight::findAttr(int kind) const
{
    return firstOfKind(attributes, kind);
}

// Null when the light has none. This and the getters below find the first attribute by kind and
// then check its class, so an object whose class does not fit its kind gives null, not a wrong
// type.
RaLightDiffuseAttr* RaLight::diffuseAttr() const
{
    return dynamic_cast<RaLightDiffuseAttr*>(findAttr(Ra_LightAttr::Diffuse));
}

RaLightSpecularAttr* RaLight::specularAttr() const
{
    return dynamic_cast<RaLightSpecularAttr*>(findAttr(Ra_LightAttr::Specular));
}

RaLightPosAttr* RaLight::positionAttr() const
{
    return dynamic_cast<RaLightPosAttr*>(findAttr(Ra_LightAttr::Position));
}

RaLightAttenuationAttr* RaLight::attenuationAttr() const
{
    return dynamic_cast<RaLightAttenuationAttr*>(findAttr(Ra_LightAttr::Attenuation));
}

RaLightSpotDirectionAttr* RaLight::spotDirectionAttr() const
{
    return dynamic_cast<RaLightSpotDirectionAttr*>(findAttr(Ra_LightAttr::SpotDirection));
}

RaLightSpotLightAttr* RaLight::spotLightAttr() const
{
    return dynamic_cast<RaLightSpotLightAttr*>(findAttr(Ra_LightAttr::SpotLight));
}

// Like the other default sets, this appends without looking for existing kinds. Since findAttr
// returns the first match, an attribute already there stays in effect; call clear first to replace
// it.
void RaLight::addAmbientLightDefaults()
{
    attributes.append(new RaLightAmbientAttr(1, 1, 1));
    attributes.append(new RaLightDiffuseAttr(0, 0, 0));
    attributes.append(new RaLightSpecularAttr(0, 0, 0));
}

// Of these 7 attributes write puts 5 in the record; specular and attenuation are left out.
void RaLight::addSpotLightDefaults()
{
    attributes.append(new RaLightPosAttr(0, 0, 1, 1));
    attributes.append(new RaLightSpotDirectionAttr(0, 0, -1));
    attributes.append(new RaLightSpotLightAttr(0, 20));
    attributes.append(new RaLightAmbientAttr(0, 0, 0));
    attributes.append(new RaLightDiffuseAttr(1, 1, 1));
    attributes.append(new RaLightSpecularAttr(0, 0, 0));
    attributes.append(new RaLightAttenuationAttr(1, 0, 0));
}

void RaLight::addDirectionalLightDefaults()
{
    attributes.append(new RaLightAmbientAttr(0, 0, 0));
    attributes.append(new RaLightDiffuseAttr(1, 1, 1));
    attributes.append(new RaLightSpecularAttr(1, 1, 1));
    attributes.append(new RaLightAttenuationAttr(1, 0, 0));
    // With w = 0 the homogeneous coordinate is a direction, not a place; the point and spot sets
    // use w = 1.
    attributes.append(new RaLightPosAttr(0, 0, 1, 0));
}

void RaLight::addPointLightDefaults()
{
    attributes.append(new RaLightPosAttr(0, 0, 1, 1));
    attributes.append(new RaLightAmbientAttr(0, 0, 0));
    attributes.append(new RaLightDiffuseAttr(1, 1, 1));
    attributes.append(new RaLightSpecularAttr(0, 0, 0));
    attributes.append(new RaLightAttenuationAttr(1, 0, 0));
}

// Same scheme as the lighting model's read: it appends to what is held, and an error leaves the
// part already read. The id comes first because the spot light warning names it.
void RaLight::read(std::istream& in)
{
    if (!(in >> id)) {
        RtGlobalError("Unable to read light id.");
        return;
    }
    if (!(in >> on)) {
        RtGlobalError("Unable to read light on/off status.");
        return;
    }
    for (;;) {
        int code;
        if (!(in >> code)) {
            RtGlobalError("Unable to read light attribute status.");
            return;
        }
        // Sized for the longest entry, the position with its w.
        float v[4];
        switch (code) {
        case 0:
            return;
        case 2:
            if (!RaReadFloats(in, v, 3)) {
                RtGlobalError("Unable to read light ambient attribute.");
                return;
            }
            attributes.append(new RaLightAmbientAttr(v[0], v[1], v[2]));
            break;
        case 101:
            if (!RaReadFloats(in, v, 3)) {
                RtGlobalError("Unable to read light color attribute.");
                return;
            }
            attributes.append(new RaLightDiffuseAttr(v[0], v[1], v[2]));
            break;
        case 102:
            if (!RaReadFloats(in, v, 4)) {
                RtGlobalError("Unable to read light position attribute.");
                return;
            }
            attributes.append(new RaLightPosAttr(v[0], v[1], v[2], v[3]));
            break;
        case 103:
            if (!RaReadFloats(in, v, 3)) {
                RtGlobalError("Unable to read light spot direction attribute.");
                return;
            }
            attributes.append(new RaLightSpotDirectionAttr(v[0], v[1], v[2]));
            break;
        case 104: {
            // Read as double, so that the range test and the warning work on the value before it
            // is narrowed to float.
            double exponent, cutoff;
            if (!(in >> exponent >> cutoff)) {
                RtGlobalError("Unable to read light spot light attribute.");
                return;
            }
            // Out of range is a warning, not an error, and reading goes on: 200 becomes 128 and -3
            // becomes 0. The cutoff is taken as it stands.
            if (exponent < 0.0 || exponent > 128.0) {
                const double clipped = exponent < 0.0 ? 0.0 : 128.0;
                RtGlobalWarning("Spot light exponent (%f) should be between 0.0 and 128.0.  Value clipped to %f.",
                                exponent, clipped);
                // Acts on the newest record, so it must directly follow the warning it completes.
                RtPrependToNewestStatus(nullptr, "Warning while reading light id %i.", id);
                exponent = clipped;
            }
            attributes.append(new RaLightSpotLightAttr(float(exponent), float(cutoff)));
            break;
        }
        // Codes 201 and 202 end here too, as they are known only to record G.
        default:
            RtGlobalError("Invalid light attribute.");
            return;
        }
    }
}

void RaLight::write(std::ostream& out) const
{
    out << "I   " << id << "   " << (on ? 1 : 0) << '\n';
    if (!out) {
        RtGlobalError("Unable to write id and flag indicating whether the light is on or off.");
        return;
    }
    // True selects record I: attenuation, local viewer and specular attributes are passed over
    // without a message.
    writeEntries(out, attributes, true);
}
