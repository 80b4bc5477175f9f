/*
 * Reads and writes the MATERIAL and TEXTURE text blocks and builds material records from a v1
 * model. Both readers are loops that take one tag and its value, set the field it names and stop
 * at a null tag, where a missing NAME is reported. RaMDMaterial::read hands the text of a nested
 * TEXTURE block to RaMDTexture::read through a stream of its own. Neither reader returns a result:
 * errors go to RtGlobalStatus, and the caller has to look there. The RaModelData methods at the
 * end fill and query the model's material list.
 */
#include "model/RaMDMaterial.h"

#include "base/RtAppDirs.h"
#include "base/RtFile.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "model/RaMDSyntax.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaModelData.h"
#include "model/RaOwnedList.h"
#include "model/RaRecordIO.h"

namespace {

// $NAME references expanded; a relative path is taken from the model's
// directory.
RtStr texturePath(const RtStr& value, const RtStr& modelDir)
{
    // Expansion comes before the test for an absolute path, because a leading $NAME may stand for
    // an absolute directory; joined first, it would end up behind modelDir.
    RtStr path(value);
    path.expandEnvVars();
    if (!modelDir.isNull() && !RtIsAbsolutePath(path))
        path = RtJoinPath(modelDir, path);
    return path;
}

// A path under the data directory as "$" + its variable + the rest.
void writePath(std::ostream& out, const RtStr& path)
{
    // A null path writes nothing, so the caller's label stays on its line without a value.
    if (path.isNull())
        return;
    RaWriteName(out, RtCollapseEnvPrefix(path, RtAppDataDirVarName()));
}

// colour is set after the whole vector has been parsed; on failure it keeps its old numbers and
// its unset flag.
bool readColor(const RtStr& value, RaMDColor& colour, const char* what)
{
    RtStr text(value);
    RtPoint p;
    if (!RtParseVector(text, p, &RtGlobalStatus)) {
        RtGlobalError("Unable to read value for %s.", what);
        return false;
    }
    colour.r = p.x;
    colour.g = p.y;
    colour.b = p.z;
    colour.unset = false;
    return true;
}

// RtParseFloat is given no status, so the message is added here. The flag is cleared together with
// the number, since the writer goes by the flag: a value of 0 that was read is written again.
bool readValue(const RtStr& value, RaMDValue& v, const char* what)
{
    RtStr text(value);
    float f = 0.0f;
    if (!RtParseFloat(text, &f)) {
        RtGlobalError("Unable to read value for %s.", what);
        return false;
    }
    v.value = f;
    v.unset = false;
    return true;
}

// An unset colour leaves no line, so it is still unset when the output is read back; black that
// was set is written as 0 0 0.
void writeColor(std::ostream& out, const char* label, const RaMDColor& c)
{
    if (!c.unset)
        out << label << c.r << ' ' << c.g << ' ' << c.b << '\n';
}

void writeValue(std::ostream& out, const char* label, const RaMDValue& v)
{
    if (!v.unset)
        out << label << v.value << '\n';
}

}  // namespace

// Fields without an entry keep what they held, so the caller passes a new texture for each block;
// a name left from before would satisfy the NAME check.
void RaMDTexture::read(std::istream& in, const RtStr& modelDir)
{
    for (;;) {
        RtStr tag, value;
        bool isValue = false;
        if (!RtReadTag(in, tag, value, &isValue, &RtGlobalStatus))
            return;
        // A null tag ends the entries. Checking here, after all of them, lets NAME stand anywhere
        // in the block.
        if (tag.isNull()) {
            if (name.isNull())
                RtGlobalError("No NAME specified in TEXTURE section.");
            return;
        }
        if (RaMDIsKeyword(tag, "NAME")) {
            RtStr path;
            if (!RaMDTakeName(value, isValue, path, "TEXTURE names cannot contain spaces.",
                              "Invalid value for NAME in TEXTURE section.", &RtGlobalStatus))
                return;
            name = texturePath(path, modelDir);
        } else if (RaMDIsKeyword(tag, "ALPHA_OVERRIDE_IMAGE")) {
            if (!isValue) {
                RtGlobalError("Invalid value for ALPHA_OVERRIDE_IMAGE in TEXTURE section.");
                return;
            }
            alphaOverrideImage = texturePath(value, modelDir);
        } else if (RaMDIsKeyword(tag, "TYPE")) {
            if (isValue && value.compareNoCase("2D_DECAL") == 0) {
                type = Decal2D;
            } else if (isValue && value.compareNoCase("CUBE_ENV") == 0) {
                type = CubeEnv;
            } else if (isValue && value.compareNoCase("2D_ENV") == 0) {
                type = Env2D;
            } else {
                RtGlobalError("Invalid value for TYPE in TEXTURE section.");
                // An unknown type fails the texture but not the reading.
                if (!isValue)
                    return;
            }
        } else if (RaMDIsKeyword(tag, "UNIT")) {
            if (!isValue) {
                RtGlobalError("Invalid value for UNIT in TEXTURE section.");
                return;
            }
            RtStr text(value);
            int v = 0;
            // Parsed into a local, so that unit keeps its old value when the text is not a number.
            if (!RtParseInt(text, &v)) {
                RtGlobalError("Unable to read value for UNIT in TEXTURE section.");
                return;
            }
            unit = v;
        } else if (RaMDIsKeyword(tag, "S_ATTRIBUTES") || RaMDIsKeyword(tag, "T_ATTRIBUTES")) {
            // The value is not looked at: either entry alone makes the type Env2D. A TYPE entry
            // further down still overrides it, as the last assignment wins.
            type = Env2D;
        } else {
            RaMDReportUnrecognized(tag, &RtGlobalStatus);
            return;
        }
    }
}

void RaMDTexture::write(std::ostream& out) const
{
    out << "  TEXTURE {\n    NAME: ";
    writePath(out, name);
    out << '\n';
    if (!alphaOverrideImage.isNull()) {
        out << "    ALPHA_OVERRIDE_IMAGE: ";
        writePath(out, alphaOverrideImage);
        out << '\n';
    }
    if (unit > 0)
        out << "    UNIT: " << unit << '\n';
    // Decal2D needs no TYPE line, being the type a new texture starts with when the text is read
    // back.
    if (type == Env2D)
        out << "    TYPE: 2D_ENV\n";
    else if (type == CubeEnv)
        out << "    TYPE: CUBE_ENV\n";
    out << "  }\n";
}

// An entry that fails ends the reading, and the fields set before it stay, so a failed material is
// partly filled.
void RaMDMaterial::read(std::istream& in, const RtStr& modelDir)
{
    for (;;) {
        RtStr tag, value;
        bool isValue = false;
        if (!RtReadTag(in, tag, value, &isValue, &RtGlobalStatus))
            return;
        if (tag.isNull()) {
            if (name.isNull())
                RtGlobalError("No NAME specified in MATERIAL section.");
            return;
        }
        if (RaMDIsKeyword(tag, "NAME")) {
            if (!RaMDTakeName(value, isValue, name, "Material names cannot contain spaces.",
                              "Invalid value for NAME in MATERIAL section.", &RtGlobalStatus))
                return;
        } else if (RaMDIsKeyword(tag, "EMISSION")) {
            if (!readColor(value, emission, "EMISSION"))
                return;
        } else if (RaMDIsKeyword(tag, "AMBIENT")) {
            if (!readColor(value, ambient, "AMBIENT"))
                return;
        } else if (RaMDIsKeyword(tag, "DIFFUSE")) {
            if (!readColor(value, diffuse, "DIFFUSE"))
                return;
        } else if (RaMDIsKeyword(tag, "SPECULAR")) {
            if (!readColor(value, specular, "SPECULAR"))
                return;
        } else if (RaMDIsKeyword(tag, "SHININESS")) {
            if (!readValue(value, shininess, "SHININESS"))
                return;
        } else if (RaMDIsKeyword(tag, "ALPHA")) {
            if (!readValue(value, alpha, "ALPHA"))
                return;
        } else if (RaMDIsKeyword(tag, "TEXTURE")) {
            RaMDTexture texture;
            RtISStream text(value.isNull() ? "" : value.c_str());
            texture.read(text, modelDir);
            // texture.read returns nothing, so its outcome is taken from the process-wide status.
            // An unknown TYPE, which texture.read itself reads past, ends the material here,
            // before the texture is appended.
            if (RtGlobalStatus.newestIsError()) {
                RtGlobalError("Unable to read TEXTURE section.");
                return;
            }
            textures.append(texture);
        } else if (RaMDIsKeyword(tag, "VERTEX_SHADER") || RaMDIsKeyword(tag, "FRAGMENT_SHADER")) {
            // Accepted for older files; nothing uses them.
        } else {
            RaMDReportUnrecognized(tag, &RtGlobalStatus);
            return;
        }
    }
}

void RaMDMaterial::write(std::ostream& out) const
{
    out << "MATERIAL {\n  NAME: ";
    RaWriteName(out, name) << '\n';
    writeColor(out, "  EMISSION: ", emission);
    writeColor(out, "  AMBIENT: ", ambient);
    writeColor(out, "  DIFFUSE: ", diffuse);
    writeColor(out, "  SPECULAR: ", specular);
    writeValue(out, "  SHININESS: ", shininess);
    writeValue(out, "  ALPHA: ", alpha);
    for (int i = 0; i < textures.count; ++i)
        textures[i].write(out);
    out << "}\n";
    // A failed stream stays failed, so one test after the last output covers the writes above.
    if (out.fail())
        RtGlobalError("Unable to write file.");
}

// Textures are appended, not replaced: a second call on the same record would add them again.
// addMaterial calls this on a new record.
void RaMDMaterial::setFromMaterial(const RaMaterial& material)
{
    name = material.name;
    for (RtDLListReadCursor c(material.attributes); c.isValid(); c.next()) {
        const Ra_MatAttr* a = RaListItem<Ra_MatAttr>(c);
        if (!a)
            continue;
        // At most one of the two pointers gets set, and it picks both the field to fill and the
        // class to cast to. A kind outside the six cases leaves both null, and the attribute is
        // passed over.
        RaMDColor* colour = nullptr;
        RaMDValue* value = nullptr;
        switch (a->kind) {
        case Ra_MatAttr::Emission:
            colour = &emission;
            break;
        case Ra_MatAttr::Ambient:
            colour = &ambient;
            break;
        case Ra_MatAttr::Diffuse:
            colour = &diffuse;
            break;
        case Ra_MatAttr::Specular:
            colour = &specular;
            break;
        case Ra_MatAttr::Shininess:
            value = &shininess;
            break;
        case Ra_MatAttr::Alpha:
            value = &alpha;
            break;
        default:
            break;
        }
        if (colour) {
            // The cast relies on kind: the four colour kinds must be Ra_MatRGBAttr objects, the
            // other two Ra_MatFAttr. Of two attributes of one kind, the later in the list wins.
            const Ra_MatRGBAttr* rgb = static_cast<const Ra_MatRGBAttr*>(a);
            *colour = RaMDColor{rgb->red, rgb->green, rgb->blue, false};
        } else if (value) {
            *value = RaMDValue{static_cast<const Ra_MatFAttr*>(a)->value, false};
        }
    }
    for (int i = 0; i < material.textures.count; ++i) {
        const RaTexture& t = material.textures[i];
        RaMDTexture texture;
        texture.name = t.fileName;
        texture.alphaOverrideImage = t.alphaOverrideImage;
        // The number is taken over as it is, so RaTexture has to number its types as the enum in
        // RaMDTexture does.
        texture.type = t.type;
        texture.unit = -1;
        textures.append(texture);
    }
}

// ---------------------------------------------------------------------------

RaMDMaterial* RaModelData::addMaterial(const RaMaterial& material)
{
    // Nothing looks for a record of the same name, so adding a material twice gives two records.
    // The pointer returned is the one in the list, and changes through it change the model's data.
    RaMDMaterial* m = new RaMDMaterial;
    m->setFromMaterial(material);
    materials.append(m);
    return m;
}

void RaModelData::addMaterials(const RaModel& model)
{
    for (RtDLListReadCursor c(model.materials); c.isValid(); c.next())
        if (const RaMaterial* m = RaListItem<RaMaterial>(c))
            addMaterial(*m);
}

void RaModelData::textureFileNames(RtDArray<RtStr>& names) const
{
    // Names are added behind those the caller already has; a file used by two textures is listed
    // twice.
    for (int i = 0; i < materials.count; ++i) {
        if (!materials[i])
            continue;
        const RtDArray<RaMDTexture>& t = materials[i]->textures;
        // The range is 0 to 2, the three types the reader can set. A texture from setFromMaterial
        // may carry another number, and its name is then left out.
        for (int k = 0; k < t.count; ++k)
            if (t[k].type >= RaMDTexture::Decal2D && t[k].type <= RaMDTexture::CubeEnv)
                names.append(t[k].name);
    }
}
