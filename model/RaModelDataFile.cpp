// The v2.00 graphic model file: the header, the top-level entries with the
// order rules, UNITS and INCLUDE sections, reading through the model-data
// cache with include resolution, writing and saving.
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/RtAppDirs.h"
#include "base/RtCompStream.h"
#include "base/RtFile.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "model/RaMDSyntax.h"
#include "model/RaMergeModelData.h"
#include "model/RaModelData.h"
#include "model/RaModelDataCache.h"
#include "model/RaReadingFile.h"

namespace {

const char kFileId[] = "Ryn Graphic Model File";
// The highest version checkHeader takes. RaModelData::write puts the version out as fixed text, so
// the two must be changed together.
const double kVersion = 2.0;

// Gives null strings as "", so the result can be streamed, parsed or joined without a test at each
// use.
const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// Without an argument it is asked after work that reports on the process-wide status. Functions
// that take a status of their own often ask both, since the calls they make may report on either.
bool failed(const RtStatus* status = nullptr)
{
    return RaMDHoldsError(status);
}

RtStr trimmed(const RtStr& s)
{
    RtStr t(textOf(s));
    t.trimLeft().trimRight();
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Header

bool RaModelData::checkHeader(std::istream& in, float* version, RtStatus* status)
{
    char line[80];
    // A first line of 80 or more characters does not fit the buffer and makes getline fail, so it
    // is refused like an empty file and not cut short.
    if (!in.getline(line, sizeof line)) {
        RtError(status, "Unable to read from file.");
        return false;
    }
    // The sizeof includes the terminating null, hence the minus one. Only the 22 characters of the
    // id are compared, so anything after them on the line, such as a carriage return, does no
    // harm.
    if (std::strncmp(line, kFileId, sizeof kFileId - 1) != 0) {
        RtError(status, "Invalid datafile type.");
        return false;
    }
    char v;
    // The extraction skips white space, so "v 2.00" is read as well as "v2.00". Afterwards the
    // stream stands right behind the number, where reading of the sections goes on.
    if (!(in >> v)) {
        RtError(status, "Unable to read version identifier.");
        return false;
    }
    if (v != 'v') {
        RtError(status, "Version identifier not found.");
        return false;
    }
    double number;
    if (!(in >> number)) {
        RtError(status, "Unable to read datafile version number.");
        return false;
    }
    // The integer part must be 2, and nothing above 2.0 is taken.
    if (!(std::trunc(number) == 2.0 && number <= kVersion)) {
        // Only 2.0 itself passes both tests: 1.9 truncates to 1, and 2.01 truncates to 2 but lies
        // above kVersion.
        RtError(status, "Unsupported datafile version %.2f. Application supports version %.2f.", number, kVersion);
        return false;
    }
    if (version)
        *version = float(number);
    return true;
}

bool RaModelData::checkFileHeader(const char* path, float* version, RtStatus* status)
{
    RtCompIFStream in;
    in.open(path ? path : "", status, std::ios::in);
    if (!in)
        return false;
    const bool ok = checkHeader(in, version, status);
    // Let the decompressing command run to its end.
    if (in.isCompressed()) {
        // A failed header check or the end of a short file leaves flags set that would make every
        // further read return at once.
        in.clear();
        char buffer[4096];
        // The last block is usually short, which makes read fail although it delivered data;
        // gcount keeps the loop going for it. The next read delivers nothing and ends the loop.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        }
    }
    in.close();
    return ok;
}

// ---------------------------------------------------------------------------
// Entries

namespace {

// The state of one pass over the entries: names and ids of the bodies and
// materials so far, so that each check is a lookup rather than a walk.
class SectionReader {
public:
    // Sections are appended, so what the data already holds is noted first: those bodies can serve
    // as parents, and their names and ids count as taken. The data is held by reference and must
    // outlive the reader.
    SectionReader(RaModelData& data, const RtStr& modelDir) : data_(data), modelDir_(modelDir)
    {
        for (int i = 0; i < data.bodies.count; ++i)
            if (const RaMDBody* b = data.bodies[i])
                noteBody(*b);
        for (int i = 0; i < data.materials.count; ++i)
            if (data.materials[i])
                materialNames_.insert(data.materials[i]->name);
    }

    void run(std::istream& in);

private:
    // False when reading stops, with or without an error.
    bool entry(const RtStr& tag, const RtStr& value, bool isValue);
    void body(const RtStr& value);
    void material(const RtStr& value);
    void noteBody(const RaMDBody& b)
    {
        bodyNames_.insert(b.name);
        // Unset ids stay out of the set, so more than one body may go without an id.
        if (!b.idUnset)
            bodyIds_.insert(b.id);
    }

    RaModelData& data_;
    RtStr modelDir_;
    std::set<RtStr> bodyNames_;
    std::set<int> bodyIds_;
    std::set<RtStr> materialNames_;
    // Set by the first INCLUDE section and not reset. From then on entry takes only COMMENT and
    // further INCLUDE entries.
    bool included_ = false;
};

void SectionReader::run(std::istream& in)
{
    for (int count = 1;; ++count) {
        RtStr tag, value;
        bool isValue = false;
        if (!RtReadTag(in, tag, value, &isValue, &RtGlobalStatus))
            return;
        // A null tag means the entries have run out. This and END are the only ways to reach the
        // final check; a read error, a refused entry or a cancel returns past it.
        if (tag.isNull() || RaMDIsKeyword(tag, "END"))
            break;
        // The status is asked as well because entry returns true after a BODY or MATERIAL section
        // even when its helper reported an error.
        if (!entry(tag, value, isValue) || failed())
            return;
        // Asks at entries 40, 80, 120 and so on. After a cancel, the sections read so far stay in
        // the data.
        if (count % 40 == 0 && RtCheckCancel())
            return;
    }
    // Waits until the entries are in, because a GEOMETRY section may come before the BODY or
    // VERTICES section it names.
    data_.checkGeometryBodies(&RtGlobalStatus);
}

bool SectionReader::entry(const RtStr& tag, const RtStr& value, bool isValue)
{
    // Tested ahead of the order rule below, so comments may also follow an INCLUDE section.
    if (RaMDIsKeyword(tag, "COMMENT"))
        return true;
    const bool include = RaMDIsKeyword(tag, "INCLUDE");
    if (included_ && !include) {
        RtAddGlobalError(tag + " cannot occur after an INCLUDE section.");
        return false;
    }
    if (RaMDIsKeyword(tag, "BODIES") || RaMDIsKeyword(tag, "MATERIALS")) {
        const bool bodies = RaMDIsKeyword(tag, "BODIES");
        if (!isValue || !(trimmed(value) == "EXTERNAL")) {
            RtGlobalError(bodies ? "Invalid value for BODIES section." : "Invalid value for MATERIALS section.");
            return false;
        }
        (bodies ? data_.bodiesExternal : data_.materialsExternal) = true;
    } else if (RaMDIsKeyword(tag, "COMBINE_VERTEX_NORMALS")) {
        RtStr text(textOf(value));
        int on = 0;
        if (!RtParseBool(text, &on, &RtGlobalStatus)) {
            RtGlobalError("Invalid value for COMBINE_VERTEX_NORMALS.");
            return false;
        }
        data_.combineVertexNormals = on != 0;
    } else if (RaMDIsKeyword(tag, "UNITS")) {
        RtISStream text(textOf(value));
        data_.readUnits(text);
        if (failed()) {
            RtGlobalError("Unable to read UNITS section.");
            return false;
        }
    } else if (RaMDIsKeyword(tag, "BODY")) {
        body(value);
    } else if (RaMDIsKeyword(tag, "SLIDER_GROUP")) {
        // The pointer owns the record until the read has succeeded. An error return therefore
        // frees it, and a half-read record never enters the data. The sections below work the same
        // way.
        std::unique_ptr<RaMDSliderGroup> g(new RaMDSliderGroup);
        g->read(textOf(value), &RtGlobalStatus);
        if (failed()) {
            RtGlobalError("Unable to read SLIDER_GROUP section.");
            return false;
        }
        data_.sliderGroups.append(g.release());
    } else if (RaMDIsKeyword(tag, "MATERIAL")) {
        material(value);
    } else if (RaMDIsKeyword(tag, "VERTICES")) {
        std::unique_ptr<RaMDVertices> v(new RaMDVertices);
        // Gets only the slider groups read so far, so a group has to come before the vertex sets
        // that use it.
        v->read(data_.sliderGroups, textOf(value), &RtGlobalStatus);
        if (failed()) {
            if (v->name.isNull())
                RtGlobalError("Unable to read VERTICES section.");
            else
                RtAddGlobalError(RtStr("Unable to read \"") + v->name + "\" VERTICES section.");
            return false;
        }
        data_.vertices.append(v.release());
    } else if (RaMDIsKeyword(tag, "GEOMETRY")) {
        std::unique_ptr<RaMDGeometry> g(new RaMDGeometry);
        // The external flag is looked at now, not at the end of the file, so a MATERIALS entry has
        // to precede the geometry it is meant for. Otherwise the read gets the materials collected
        // up to this point.
        g->read(textOf(value), data_.materialsExternal ? nullptr : &data_.materials, &RtGlobalStatus);
        if (failed()) {
            if (g->bodyName.isNull())
                RtGlobalError("Unable to read GEOMETRY section.");
            else
                RtAddGlobalError(RtStr("Unable to read GEOMETRY section \"") + g->bodyName + "\".");
            return false;
        }
        data_.geometries.append(g.release());
    } else if (include) {
        std::unique_ptr<RaMDInclude> i(new RaMDInclude);
        RtISStream text(textOf(value));
        i->read(text);
        if (failed()) {
            RtAddGlobalError(RtStr("Unable to read ") + tag + " section.");
            return false;
        }
        data_.includes.append(i.release());
        included_ = true;
    } else {
        RaMDReportUnrecognized(tag, &RtGlobalStatus);
        return false;
    }
    return true;
}

void SectionReader::body(const RtStr& value)
{
    std::unique_ptr<RaMDBody> b(new RaMDBody);
    RtISStream text(textOf(value));
    b->read(text);
    if (failed()) {
        RtGlobalError("Unable to read BODY section.");
        return;
    }
    if (b->parentName.isNull()) {
        RtAddGlobalError(RtStr("No parent specified for body ") + textOf(b->name) + ".");
        return;
    }
    // GLOBAL needs no section, but another parent must have been read already. This puts parents
    // before children and rules out loops: a body naming itself fails too, as its own name is not
    // noted yet.
    if (!RaMDIsKeyword(b->parentName, "GLOBAL") && !bodyNames_.count(b->parentName)) {
        RtAddGlobalError(RtStr("Body \"") + textOf(b->name) + "\" specifies an undefined parent body \"" +
                         b->parentName + "\".");
        return;
    }
    if (bodyNames_.count(b->name)) {
        RtAddGlobalError(RtStr("Multiple bodies have name \"") + textOf(b->name) + "\".");
        return;
    }
    if (!b->idUnset && bodyIds_.count(b->id)) {
        RtGlobalError("Multiple bodies have id %d.", b->id);
        return;
    }
    // Has to come before the release, which leaves b empty.
    noteBody(*b);
    data_.bodies.append(b.release());
}

void SectionReader::material(const RtStr& value)
{
    std::unique_ptr<RaMDMaterial> m(new RaMDMaterial);
    RtISStream text(textOf(value));
    m->read(text, modelDir_);
    if (failed()) {
        RtGlobalError("Unable to read MATERIAL section.");
        return;
    }
    // Geometry refers to materials by name, so a second one of the same name could not be told
    // apart.
    if (materialNames_.count(m->name)) {
        RtAddGlobalError(RtStr("Multiple materials have name \"") + textOf(m->name) + "\".");
        return;
    }
    materialNames_.insert(m->name);
    data_.materials.append(m.release());
}

}  // namespace

void RaModelData::readSections(std::istream& in, const RtStr& modelDir)
{
    // A new reader for each call starts with included_ false, so a later read into the same data
    // may bring further sections of other kinds.
    SectionReader(*this, modelDir).run(in);
}

void RaModelData::checkGeometryBodies(RtStatus* status)
{
    std::set<RtStr> names;
    for (int i = 0; i < bodies.count; ++i)
        if (bodies[i])
            names.insert(bodies[i]->name);
    for (int i = 0; i < geometries.count; ++i) {
        const RaMDGeometry* g = geometries[i];
        if (!g)
            continue;
        // With external bodies the names cannot be looked up here, so only the vertex sets are
        // checked.
        if (!bodiesExternal && !names.count(g->bodyName)) {
            RtAddError(status, RtStr("A GEOMETRY section specifies an undefined body name (") + textOf(g->bodyName) +
                                   ").");
            return;
        }
        g->checkVertices(vertices, status);
        if (failed(status))
            return;
    }
}

namespace {

// LENGTH or ANGLE: scale, blanks, one of the two unit words.
bool readUnit(const RtStr& value, const char* kind, const char* first, const char* second, RtStr& unit,
              float& scale)
{
    RtStr text(textOf(value));
    float s = 0;
    // Parsing takes what it reads off the front of text, so the identifier is looked for right
    // behind the number: "1.5 METERS" gives the scale 1.5 and then the word METERS.
    if (!RtParseFloat(text, &s)) {
        RtAddGlobalError(RtStr("Unable to read ") + kind + " scale factor.");
        return false;
    }
    const RtStr word = RtParseIdentifier(text, &RtGlobalStatus);
    if (word.isNull()) {
        RtAddGlobalError(RtStr("Unable to read ") + kind + " units.");
        return false;
    }
    if (word.compareNoCase(first) != 0 && word.compareNoCase(second) != 0) {
        RtAddGlobalError(RtStr("Unsupported ") + kind + " units \"" + word + "\".");
        return false;
    }
    // Both results are set together after every test has passed, so a bad entry leaves the former
    // unit and scale. The word keeps its spelling: "inches" is accepted and stored as written.
    unit = word;
    scale = s;
    return true;
}

}  // namespace

// LENGTH and ANGLE may come in either order. One that is missing keeps its former value, and when
// one is repeated the last counts.
void RaModelData::readUnits(std::istream& in)
{
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus) || tag.isNull())
            return;
        bool ok;
        if (RaMDIsKeyword(tag, "LENGTH"))
            ok = readUnit(value, "LENGTH", "INCHES", "METERS", lengthUnit, lengthScale);
        else if (RaMDIsKeyword(tag, "ANGLE"))
            ok = readUnit(value, "ANGLE", "DEGREES", "RADIANS", angleUnit, angleScale);
        else {
            RaMDReportUnrecognized(tag, &RtGlobalStatus);
            ok = false;
        }
        if (!ok)
            return;
    }
}

void RaMDInclude::read(std::istream& in)
{
    // Resets the record first, so entries missing from the block get their defaults and not values
    // from an earlier read.
    fileName = RtStr();
    bodyIdOffset = 0;
    bodyNameSuffix = RtStr("");
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus))
            return;
        if (tag.isNull())
            break;
        if (RaMDIsKeyword(tag, "FILE_NAME")) {
            // The opposite of collapsed, which puts the data directory's variable back when the
            // name is written.
            fileName = RtExpandEnvVars(value);
        } else if (RaMDIsKeyword(tag, "BODY_ID_OFFSET")) {
            RtStr text(textOf(value));
            int offset = 0;
            if (!RtParseInt(text, &offset)) {
                RtAddGlobalError(RtStr("Invalid value for ") + tag + ".");
                return;
            }
            bodyIdOffset = offset;
        } else if (RaMDIsKeyword(tag, "BODY_NAME_SUFFIX")) {
            bodyNameSuffix = value.isNull() ? RtStr("") : value;
        } else {
            RaMDReportUnrecognized(tag, &RtGlobalStatus);
            return;
        }
    }
    if (fileName.isNull())
        RtGlobalError("No FILE_NAME specified.");
}

// ---------------------------------------------------------------------------
// Reading

void RaModelData::readContents(std::istream& in, const RtStr& modelDir, bool resolve, const RtStr& cacheKey)
{
    // A null key turns off both the lookup here and the storing below; the overload without a key
    // relies on this.
    RaModelDataCache* cache = cacheKey.isNull() ? nullptr : RaGetModelDataCache();
    const RaModelData* cached = cache ? cache->find(cacheKey.c_str()) : nullptr;
    if (cached) {
        *this = *cached;
    } else {
        readSections(in, modelDir);
        if (failed())
            return;
        // Stored before the includes are resolved, so the copy still lists them and a later reader
        // can choose whether to resolve. Each included file is then checked against its own
        // modification time, which a merged copy could not offer.
        if (!cacheKey.isNull())
            RaCacheModelData(cacheKey, *this);
    }
    if (resolve)
        resolveIncludes(&RtGlobalStatus);
}

void RaModelData::readContents(std::istream& in, const RtStr& modelDir, bool resolve)
{
    readContents(in, modelDir, resolve, RtStr());
}

void RaModelData::read(std::istream& in, const RtStr& modelDir, bool resolve, const RtStr& cacheKey)
{
    if (!checkHeader(in, nullptr, &RtGlobalStatus)) {
        RtGlobalError("File is not a valid %s.", kFileId);
        return;
    }
    readContents(in, modelDir, resolve, cacheKey);
}

void RaModelData::read(std::istream& in, const RtStr& modelDir, bool resolve)
{
    read(in, modelDir, resolve, RtStr());
}

namespace {

RtStr RaModelDirOf(const char* path)
{
    const RtStr dir = RtDirName(path ? path : "");
    // A bare file name has no directory part, and its textures are then looked for from the
    // current directory.
    return dir.isNull() ? RtStr(".") : dir;
}

}  // namespace

void RaModelData::load(const char* path, bool resolve)
{
    const RtStr shown(path ? path : "");
    // A file that includes itself, directly or not, would never end.
    const RaReadingFile reading(shown);
    // The nested loads happen inside read below, through resolveIncludes, so the reading object
    // has to live until the end of this function.
    if (reading.isCycle()) {
        RtAddGlobalError(RtStr("The model file '") + shown + "' includes itself through its includes.");
        return;
    }
    RtCompIFStream in;
    in.open(shown.c_str(), &RtGlobalStatus, std::ios::in);
    // An error already reported needs no second message; a stream that failed without one gets its
    // message below.
    if (failed())
        return;
    if (!in) {
        RtAddGlobalError(RtStr("Unable to open '") + shown + "'.");
        return;
    }
    read(in, RaModelDirOf(shown.c_str()), resolve, shown);
    // When a nested include fails, each load on the way out adds its own message, which shows the
    // chain of files.
    if (failed())
        RtAddGlobalError(RtStr("Unable to read '") + shown + "'.");
    in.close();
}

void RaModelData::resolveIncludes(RtStatus* status)
{
    if (includes.count == 0)
        return;
    // Carries its own copy of the include's values, because clearIncludes deletes the include
    // records before the merging starts.
    struct Included {
        RaModelData data;
        int bodyIdOffset;
        RtStr bodyNameSuffix;
        RtStr fileName;
    };
    std::vector<std::unique_ptr<Included>> loaded;
    // Every file is loaded before anything here changes, so a file that cannot be read leaves this
    // data with its sections and includes as they were.
    for (int i = 0; i < includes.count; ++i) {
        const RaMDInclude* inc = includes[i];
        if (!inc)
            continue;
        std::unique_ptr<Included> m(new Included);
        m->bodyIdOffset = inc->bodyIdOffset;
        m->bodyNameSuffix = inc->bodyNameSuffix;
        m->fileName = inc->fileName;
        // Passing true resolves the file's own includes first, so what arrives here is already
        // merged all the way down.
        m->data.load(textOf(inc->fileName), true);
        // The load reports on the process-wide status, which need not be the one passed in, so
        // both are asked.
        if (failed(status) || failed()) {
            RtError(status, "Unable to include sub-model.");
            return;
        }
        loaded.push_back(std::move(m));
    }
    clearIncludes();
    // Merging follows the order of the INCLUDE sections. A failure stops it, but the files merged
    // before stay in and the include records are already gone.
    for (const auto& m : loaded) {
        RaMergeModelData(*this, m->data, m->bodyIdOffset, textOf(m->bodyNameSuffix));
        if (failed(status) || failed()) {
            RtAddError(status, RtStr("Unable to include file ") + textOf(m->fileName) + ".");
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Writing

void RaModelData::write(std::ostream& out) const
{
    // The text must stay one that checkHeader accepts, or saved files could not be read again.
    out << kFileId << '\n' << "v2.00" << '\n';
    if (!out) {
        RtGlobalError("Unable to write file.");
        return;
    }
    writeSections(out, &RtGlobalStatus);
}

std::ostream& RaModelData::writeUnits(std::ostream& out) const
{
    // With the constructor's values this gives "LENGTH: 1 INCHES" and "ANGLE: 1 RADIANS", the
    // number first, as readUnit expects it.
    out << "UNITS {\n  LENGTH: " << lengthScale << ' ' << textOf(lengthUnit) << "\n  ANGLE: " << angleScale << ' '
        << textOf(angleUnit) << "\n}\n";
    return out;
}

void RaModelData::writeGeometry(std::ostream& out) const
{
    for (int i = 0; i < vertices.count; ++i) {
        if (!vertices[i])
            continue;
        vertices[i]->write(out, sliderGroups);
        if (failed() || !out) {
            RtGlobalError("Unable to write VERTICES section.");
            return;
        }
    }
    for (int i = 0; i < geometries.count; ++i) {
        const RaMDGeometry* g = geometries[i];
        // When the bodies are external, a geometry made of nothing but bones is left out.
        if (!g || (bodiesExternal && !g->hasNonBoneElements()))
            continue;
        g->write(out, !bodiesExternal);
        if (failed() || !out) {
            RtGlobalError("Unable to write GEOMETRY section.");
            return;
        }
    }
}

namespace {

RtStr collapsed(const RtStr& fileName)
{
    RtStr name(textOf(fileName));
    const RtStr var = RtAppDataDirVarName();
    // Without a variable name the file name is written unchanged.
    if (!var.isNull())
        name.collapseEnvPrefix(var.c_str());
    return name;
}

}  // namespace

void RaModelData::writeSections(std::ostream& out, RtStatus* status) const
{
    // The flags come ahead of the sections because the reader acts on MATERIALS: EXTERNAL as soon
    // as it meets a GEOMETRY section.
    if (bodiesExternal)
        out << "BODIES: EXTERNAL\n";
    if (materialsExternal)
        out << "MATERIALS: EXTERNAL\n";
    // Written only when false, since the constructor's true holds for a file without the entry.
    if (!combineVertexNormals)
        out << "COMBINE_VERTEX_NORMALS: false\n";
    writeUnits(out);
    if (!out) {
        RtError(status, "Unable to write file.");
        return;
    }
    // Each section writer reports its own failures on the process-wide
    // status; a failed stream is a failure too.
    auto check = [&](const char* message) {
        if (failed() || failed(status) || !out) {
            RtError(status, "%s", message);
            return false;
        }
        return true;
    };
    // Bodies go out in array order, and the reader refuses a body whose parent has not come yet,
    // so parents must stand before their children in the array. With external bodies the records
    // are skipped even if there are any.
    for (int i = 0; !bodiesExternal && i < bodies.count; ++i)
        if (bodies[i]) {
            bodies[i]->write(out);
            if (!check("Unable to write BODY section."))
                return;
        }
    for (int i = 0; !materialsExternal && i < materials.count; ++i)
        if (materials[i]) {
            materials[i]->write(out);
            if (!check("Unable to write MATERIAL section."))
                return;
        }
    // Slider groups precede the vertex sets because reading a set is given only the groups before
    // it.
    for (int i = 0; i < sliderGroups.count; ++i)
        if (sliderGroups[i]) {
            sliderGroups[i]->write(out);
            if (!check("Unable to write SLIDER_GROUP section."))
                return;
        }
    writeGeometry(out);
    // writeGeometry has no status argument and reports on the process-wide one, so that is what
    // gets asked.
    if (failed())
        return;
    // Includes come last, as the reader accepts no other kind of section after them.
    for (int i = 0; i < includes.count; ++i)
        if (const RaMDInclude* inc = includes[i])
            out << "INCLUDE {\n  FILE_NAME: " << collapsed(inc->fileName) << "\n  BODY_ID_OFFSET: "
                << inc->bodyIdOffset << "\n  BODY_NAME_SUFFIX: " << textOf(inc->bodyNameSuffix) << "\n}\n";
    // A failed stream stays failed, so one test covers all the INCLUDE blocks.
    if (!out)
        RtError(status, "Unable to write file.");
}

void RaMDInclude::write(std::ostream& out) const
{
    // The same entries as in writeSections, with two more blanks of indent on each line.
    out << "  INCLUDE {\n    FILE_NAME: " << collapsed(fileName) << "\n    BODY_ID_OFFSET: " << bodyIdOffset
        << "\n    BODY_NAME_SUFFIX: " << textOf(bodyNameSuffix) << "\n  }\n";
}

void RaModelData::save(const char* path) const
{
    const RtStr shown(path ? path : "");
    RtCompOFStream out;
    out.open(shown.c_str(), &RtGlobalStatus, std::ios::out);
    if (!out || failed()) {
        out.abandon();
        RtAddGlobalError(RtStr("Unable to open '") + shown + "'.");
        return;
    }
    write(out);
    // A half-written file never replaces the old one.
    if (failed()) {
        out.abandon();
        RtAddGlobalError(RtStr("Unable to write '") + shown + "'.");
        return;
    }
    out.close();
    // Data still buffered is written by the close, so a full disk may show only now; hence the
    // second test.
    if (out.fail() || failed()) {
        RtAddGlobalError(RtStr("Unable to write '") + shown + "'.");
        return;
    }
    // Comes after the close because the cache stores the file's modification time from disk, and
    // that has to be the time of the finished file.
    RaCacheModelData(shown, *this);
}
