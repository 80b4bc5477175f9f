/*
 * Creates, copies, compares, reads and writes materials, each of which owns a list of attributes
 * beside its textures and a transparency flag. Attributes are made by kind in newAttrOfKind(), and
 * packValues() flattens them into a code and its values for both comparison and writing. Reading
 * follows numeric codes up to a closing 0, the form write() produces, and adds to what the
 * material already holds. fileVersion has to be set before read(), because it decides whether
 * textures are accepted. Failures are reported through the global status, which read() and write()
 * also consult to learn whether a texture failed.
 */
#include "model/RaMaterial.h"

#include "base/RtStatus.h"
#include "model/RaMDMaterial.h"
#include "model/RaOwnedList.h"
#include "model/RaRecordIO.h"

Ra_MatAttr::~Ra_MatAttr() {}

// The file code goes first and the return value points just past the last value, so callers get
// the length by subtraction. The buffer needs room for four floats here.
float* Ra_MatRGBAttr::packValues(float* buffer) const
{
    *buffer++ = float(fileCode());
    *buffer++ = red;
    *buffer++ = green;
    *buffer++ = blue;
    return buffer;
}

void Ra_MatRGBAttr::copyValues(const Ra_MatAttr& other)
{
    // A source of the other value type fails the cast and leaves the colour as it was. The
    // different colour kinds can copy from one another.
    if (const Ra_MatRGBAttr* o = dynamic_cast<const Ra_MatRGBAttr*>(&other)) {
        red = o->red;
        green = o->green;
        blue = o->blue;
    }
}

float* Ra_MatFAttr::packValues(float* buffer) const
{
    *buffer++ = float(fileCode());
    *buffer++ = value;
    return buffer;
}

void Ra_MatFAttr::copyValues(const Ra_MatAttr& other)
{
    if (const Ra_MatFAttr* o = dynamic_cast<const Ra_MatFAttr*>(&other))
        value = o->value;
}

namespace {

// Indexed by kind.
const char* const kAttrNames[] = {"emission", "ambient", "diffuse", "specular", "shininess", "alpha"};

// The caller owns the result. An unknown kind gives null, which addAttribute() passes on.
Ra_MatAttr* newAttrOfKind(int kind)
{
    switch (kind) {
    case Ra_MatAttr::Emission: return new RaMatEmissionAttr;
    case Ra_MatAttr::Ambient: return new RaMatAmbientAttr;
    case Ra_MatAttr::Diffuse: return new RaMatDiffuseAttr;
    case Ra_MatAttr::Specular: return new RaMatSpecularAttr;
    case Ra_MatAttr::Shininess: return new RaMatShininessAttr;
    case Ra_MatAttr::Alpha: return new RaMatAlphaAttr;
    default: return nullptr;
    }
}

struct BuiltInMaterial {
    const char* name;
    float emission[3];
    float ambient[3];
    float diffuse[3];
    float specular[3];
    float shininess;
    float alpha;
};

// The default's ambient red differs from its green and blue on purpose.
const BuiltInMaterial kDefaultMaterial = {"default_material", {0, 0, 0}, {0.1402f, 0.1429f, 0.1429f},
                                          {0.5f, 0.5f, 0.5f}, {0.1959f, 0.1959f, 0.1959f}, 60, 1};
const BuiltInMaterial kBoneMaterial = {"bone_material", {0, 0, 0}, {0.7f, 0.7f, 0.7f}, {0.7f, 0.7f, 0.7f},
                                       {0, 0, 0}, 30, 1};

// Attributes are appended to those already present, so start from an empty material to get just
// these six. The temporaries may die at once because addAttribute() makes its own copies.
void makeBuiltIn(RaMaterial& m, const BuiltInMaterial& b, int id)
{
    const float* e = b.emission;
    const float* a = b.ambient;
    const float* d = b.diffuse;
    const float* s = b.specular;
    m.addAttribute(RaMatEmissionAttr(e[0], e[1], e[2]));
    m.addAttribute(RaMatAmbientAttr(a[0], a[1], a[2]));
    m.addAttribute(RaMatDiffuseAttr(d[0], d[1], d[2]));
    m.addAttribute(RaMatSpecularAttr(s[0], s[1], s[2]));
    m.addAttribute(RaMatShininessAttr(b.shininess));
    m.addAttribute(RaMatAlphaAttr(b.alpha));
    m.id = id;
    m.name = RtStr(b.name);
}

bool sameValues(const Ra_MatAttr& a, const Ra_MatAttr& b)
{
    float va[16], vb[16];
    float* ea = a.packValues(va);
    float* eb = b.packValues(vb);
    // Different lengths mean a colour against a single value, and they have to be ruled out before
    // the loop.
    if (ea - va != eb - vb)
        return false;
    // Index 0 is the file code, which needs no test as sameAppearance() has compared the kinds. A
    // NaN equals nothing, so a material containing one does not even match its own copy.
    for (int i = 1; i < ea - va; ++i)
        if (!(va[i] == vb[i]))
            return false;
    return true;
}

}  // namespace

RaMaterial::RaMaterial() : signature(Signature), fileVersion(0.0f), id(0), transparent(false) {}

RaMaterial::RaMaterial(const RaMaterial& other) : RaMaterial()
{
    copyFrom(other);
}

RaMaterial& RaMaterial::operator=(const RaMaterial& other)
{
    // On self-assignment clear() would delete the attributes before they could be copied. clear()
    // resets only the id, name and attributes; copyFrom() overwrites the remaining members.
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

RaMaterial::~RaMaterial()
{
    clear();
}

void RaMaterial::copyFrom(const RaMaterial& other)
{
    // Expects an empty attribute list, since it appends. The signature is not copied because the
    // constructor has set it.
    fileVersion = other.fileVersion;
    id = other.id;
    name = other.name;
    transparent = other.transparent;
    for (RtDLListReadCursor c(other.attributes); c.isValid(); c.next())
        addAttribute(*RaListItem<Ra_MatAttr>(c));
    textures = other.textures;
}

void RaMaterial::clear()
{
    id = 0;
    name = RtStr();
    RaDeleteOwned(attributes);
}

RtStr RaDefaultMaterialName()
{
    return RtStr(kDefaultMaterial.name);
}

RtStr RaBoneMaterialName()
{
    return RtStr(kBoneMaterial.name);
}

void RaMaterial::makeDefault(int id_)
{
    makeBuiltIn(*this, kDefaultMaterial, id_);
}

void RaMaterial::makeBoneMaterial(int id_)
{
    makeBuiltIn(*this, kBoneMaterial, id_);
}

// Takes its numbers from the same table as RaMaterial::makeDefault(), so the two defaults cannot
// drift apart. It assigns members instead of appending, so repeated calls give the same result.
void RaMDMaterial::makeDefault()
{
    const BuiltInMaterial& b = kDefaultMaterial;
    name = RtStr(b.name);
    emission = {b.emission[0], b.emission[1], b.emission[2], false};
    ambient = {b.ambient[0], b.ambient[1], b.ambient[2], false};
    diffuse = {b.diffuse[0], b.diffuse[1], b.diffuse[2], false};
    specular = {b.specular[0], b.specular[1], b.specular[2], false};
    shininess = {b.shininess, false};
    alpha = {b.alpha, false};
}

Ra_MatAttr* RaMaterial::addAttribute(const Ra_MatAttr& attribute)
{
    // The copy is made by kind first, so its type suits the values that follow. The returned
    // pointer stays owned by the material; an unknown kind adds nothing and returns null.
    Ra_MatAttr* a = newAttrOfKind(attribute.kind);
    if (!a)
        return nullptr;
    a->copyValues(attribute);
    attributes.append(a);
    return a;
}

// Each generated method appends before it returns, so the caller fills in the attribute through
// the pointer but must not delete it.
#define RA_NEW_ATTR(Method, Class)      \
    Class* RaMaterial::Method()         \
    {                                   \
        Class* a = new Class;           \
        attributes.append(a);           \
        return a;                       \
    }
RA_NEW_ATTR(newEmissionAttr, RaMatEmissionAttr)
RA_NEW_ATTR(newAmbientAttr, RaMatAmbientAttr)
RA_NEW_ATTR(newDiffuseAttr, RaMatDiffuseAttr)
RA_NEW_ATTR(newSpecularAttr, RaMatSpecularAttr)
RA_NEW_ATTR(newShininessAttr, RaMatShininessAttr)
RA_NEW_ATTR(newAlphaAttr, RaMatAlphaAttr)
#undef RA_NEW_ATTR

bool RaMaterial::sameAppearance(const RaMaterial& other) const
{
    // Attributes are compared in list order, so the same ones in another order differ. Id, name
    // and textures are left out.
    if (transparent != other.transparent || attributes.length() != other.attributes.length())
        return false;
    RtDLListReadCursor a(attributes), b(other.attributes);
    for (; a.isValid() && b.isValid(); a.next(), b.next()) {
        const Ra_MatAttr& x = *RaListItem<Ra_MatAttr>(a);
        const Ra_MatAttr& y = *RaListItem<Ra_MatAttr>(b);
        if (x.kind != y.kind || !sameValues(x, y))
            return false;
    }
    return true;
}

RaMaterial* RaFindMatchingMaterial(const RtList<RaMaterial*>& materials, const RaMaterial& material,
                                   bool compareTextures)
{
    for (RtDLListReadCursor c(materials); c.isValid(); c.next()) {
        RaMaterial* candidate = RaListItem<RaMaterial>(c);
        if (!candidate->sameAppearance(material))
            continue;
        if (!compareTextures)
            return candidate;
        // Equal counts keep the index below within both arrays. Textures have to match in order,
        // and the first material that passes is returned.
        if (candidate->textures.count != material.textures.count)
            continue;
        bool same = true;
        for (int i = 0; same && i < material.textures.count; ++i)
            same = candidate->textures[i] == material.textures[i];
        if (same)
            return candidate;
    }
    return nullptr;
}

void RaMaterial::read(std::istream& in)
{
    if (!(in >> id)) {
        RtGlobalError("Unable to read id.");
        return;
    }
    // The name is what remains of the line after the id.
    name.readLine(in);
    if (in.fail()) {
        RtGlobalError("Unable to read material name.");
        return;
    }
    // A name of nothing but blanks ends up empty and is replaced, so id 7 gives material_7.
    name.trimLeft().trimRight().removeWhitespace();
    if (name.length() == 0)
        name.format("material_%d", id);

    int code;
    do {
        if (!(in >> code)) {
            RtGlobalError("Unable to read material attribute type.");
            return;
        }
        // For the colours the code is the kind plus one. Shininess is 5, but alpha is 7, so these
        // two are picked by name below.
        if (code >= 1 && code <= 4) {
            float rgb[3];
            // The values go into a local array first, so a failed read has no attribute to free.
            // The branch for single values reads straight into the new attribute and must delete
            // it on failure.
            if (!RaReadFloats(in, rgb, 3)) {
                RtGlobalError("Unable to read material %s attribute.", kAttrNames[code - 1]);
                return;
            }
            Ra_MatAttr* a = newAttrOfKind(code - 1);
            Ra_MatRGBAttr* c = static_cast<Ra_MatRGBAttr*>(a);
            c->red = rgb[0];
            c->green = rgb[1];
            c->blue = rgb[2];
            attributes.append(a);
        } else if (code == 5 || code == 7) {
            Ra_MatFAttr* a = static_cast<Ra_MatFAttr*>(newAttrOfKind(code == 5 ? Ra_MatAttr::Shininess
                                                                               : Ra_MatAttr::Alpha));
            if (!RaReadFloat(in, a->value)) {
                delete a;
                RtGlobalError("Unable to read material %s attribute.", code == 5 ? "shininess" : "alpha");
                return;
            }
            attributes.append(a);
        } else if (code == 100) {
            // The float nearest to 1.1 is about 1.10000002, so a file of version 1.1 passes this
            // test in double.
            if (double(fileVersion) < 1.1) {
                RtGlobalError("The data file version (%.2f) does not support textures. Support for "
                              "textures began with version 1.10.",
                              double(fileVersion));
            } else {
                // Kept whether or not its entry was read completely.
                RaTexture texture;
                texture.read(in);
                textures.append(texture);
                if (RtGlobalStatus.newestIsError())
                    RtGlobalError("Unable to read texture data.");
            }
        } else if (code == 101) {
            // A failed read shows as the next code failing.
            int flag;
            if (in >> flag)
                transparent = flag != 0;
        } else if (code != 0) {
            RtGlobalError("Unknown material attribute %d.", code);
        }
    } while (!RtGlobalStatus.newestIsError() && code != 0);
}

void RaMaterial::write(std::ostream& out) const
{
    out << "M   " << id;
    if (!out) {
        RtGlobalError("Unable to write id.");
        return;
    }
    out << "  ";
    RaWriteName(out, name) << std::endl;
    if (!out) {
        RtGlobalError("Unable to write material name.");
        return;
    }
    // This setting, like the precision below, stays on the caller's stream after the return.
    out.setf(std::ios::fixed, std::ios::floatfield);
    for (RtDLListReadCursor c(attributes); c.isValid(); c.next()) {
        const Ra_MatAttr& a = *RaListItem<Ra_MatAttr>(c);
        // Kinds outside the table are skipped, which also keeps the index into kAttrNames valid.
        if (a.kind < Ra_MatAttr::Emission || a.kind > Ra_MatAttr::Alpha)
            continue;
        float values[16];
        float* end = a.packValues(values);
        // The code is written as an integer because read() expects one; the packed float would
        // come out with decimals. The loop therefore starts at values + 1: a shininess of 60 gives
        // its code, three spaces and 60.000000.
        out << a.fileCode() << "   ";
        if (!out) {
            RtGlobalError("Unable to write %s attribute type.", kAttrNames[a.kind]);
            return;
        }
        out.precision(6);
        for (float* v = values + 1; v < end; ++v)
            out << (v > values + 1 ? "   " : "") << *v;
        out << '\n';
        if (!out) {
            RtGlobalError("Unable to write %s attribute data.", kAttrNames[a.kind]);
            return;
        }
    }
    for (int i = 0; i < textures.count; ++i) {
        textures[i].write(out);
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to write texture data.");
            return;
        }
    }
    // The line is written only when the flag is set, since a newly constructed material is already
    // not transparent.
    if (transparent)
        out << "101 1\n";
    // read() stops at this 0; without it, it would take whatever follows as another code.
    out << "0\n";
}
