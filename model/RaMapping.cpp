/*
 * Turns mapping text into body maps, blend-effect maps, texture index maps and includes, and
 * writes them back in the same grammar. A read checks the header, clears the mapping, takes the
 * two counts and the body maps, then the keyword entries, recounts the variables and finally
 * merges the includes. Each include is loaded as a mapping of its own through the same path, so
 * nested includes are already merged when its body maps are copied in. Most steps report through
 * RtGlobalStatus, and callers look at its newest record instead of a return value, so the order of
 * steps and tests matters.
 */
#include "model/RaMapping.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

#include "base/RtAppDirs.h"
#include "base/RtCompStream.h"
#include "base/RtFile.h"
#include "base/RtInFile.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "base/RtSaveFile.h"
#include "base/RtStatus.h"
#include "model/RaOwnedList.h"
#include "model/RaReadingFile.h"
#include "model/RaRecordIO.h"

namespace {

const char kFileId[] = "Ryn Graphic Mapping File";
const double kFileVersion = 1.0;
// The identification line is read up to this many characters.
const int kHeaderLineLimit = 80;

// Gives streams and messages a C string even for a null RtStr.
const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// Judges by the newest record alone: a later warning would hide an earlier error. The readers
// therefore test it right after the step they want to judge, before they add records of their own.
bool failed()
{
    return RtGlobalStatus.newestIsError();
}

// The checks of the header: the identification line (read up to limit
// characters; a longer line fails), one character, then the version.
bool checkHeader(std::istream& in, int limit, const char* readError)
{
    // Room for the longest line plus the terminator: getline is given limit + 1, which counts the
    // terminating null. A caller's limit must therefore not exceed kHeaderLineLimit.
    char line[kHeaderLineLimit + 2];
    in.getline(line, limit + 1);
    if (in.fail()) {
        RtGlobalError("%s", readError);
        return false;
    }
    // Only the first 24 characters are compared, so a line with something after the
    // identification, such as a carriage return, still passes.
    if (std::strncmp(line, kFileId, sizeof kFileId - 1) != 0) {
        RtGlobalError("Invalid datafile header id.");
        return false;
    }
    return RaReadFileVersion(in, kFileVersion, false, nullptr);
}

// Restores a stream's format, after the writer has put it in the default
// state whatever the caller left there.
class DefaultFormat {
public:
    explicit DefaultFormat(std::ostream& os)
        : os_(os), flags_(os.flags()), precision_(os.precision()), width_(os.width())
    {
        // With no float field set and precision 6, floating-point values come out with up to six
        // significant digits: 0.5 as "0.5", 1234567 as "1.23457e+06".
        os.flags(std::ios_base::dec | std::ios_base::skipws);
        os.precision(6);
        os.width(0);
    }
    ~DefaultFormat()
    {
        os_.flags(flags_);
        os_.precision(precision_);
        os_.width(width_);
    }
    // A copy would restore the stream a second time, at a moment of its own.
    DefaultFormat(const DefaultFormat&) = delete;
    DefaultFormat& operator=(const DefaultFormat&) = delete;

private:
    std::ostream& os_;
    std::ios_base::fmtflags flags_;
    std::streamsize precision_;
    std::streamsize width_;
};

// The position of the transform of each DOF code (index code - 1), or -1.
// False unless the list holds exactly one transform of each code.
bool transformsByCode(const RaUnlockedTransformList& list, int at[6])
{
    // -1 marks a code not met yet, which is also how the loop recognises a repeated one.
    std::fill(at, at + 6, -1);
    if (list.count != 6)
        return false;
    for (int i = 0; i < list.count; ++i) {
        const int code = list[i]->dofCode();
        if (code < RaDofTX || code > RaDofRZ || at[code - 1] >= 0)
            return false;
        at[code - 1] = i;
    }
    // Six transforms, all with valid and different codes, must cover all six codes, so no separate
    // search for a missing one is needed. When the result is false, the array may be only partly
    // filled.
    return true;
}

// Variable k (1 to limit) of every transform becomes k + offset.
void shiftSysVars(RaUnlockedTransformList& list, int limit, int offset)
{
    for (int i = 0; i < list.count; ++i) {
        RaUnlockedTransform* t = list[i];
        if (t->isPlain()) {
            // A plain id of 0 lies outside the range and stays 0. With limit 3 and offset 10,
            // variable 2 becomes 12, while 4 stays as it is.
            const int n = t->plainSysVarId();
            if (n >= 1 && n <= limit)
                t->setSysVarId(n + offset);
        } else if (RaSysVarComb* comb = t->sysVarComb()) {
            // Ids in a combination are shifted one by one under the same range test; the
            // coefficients and the constant do not depend on the numbering.
            for (int j = 0; j < comb->ids.count; ++j)
                if (comb->ids[j] >= 1 && comb->ids[j] <= limit)
                    comb->ids[j] += offset;
        }
    }
}

int highestSysVar(const RaUnlockedBodyMap& map)
{
    // Starting from 0 makes a map without variables yield 0, and lets negative ids drop out of the
    // maximum.
    int most = 0;
    for (int i = 0; i < map.count; ++i) {
        const RtDArray<int> ids = map[i]->sysVarIds();
        for (int j = 0; j < ids.count; ++j)
            most = std::max(most, ids[j]);
    }
    for (int v : map.scaleVars)
        most = std::max(most, v);
    for (int i = 0; i < map.attributes.count; ++i)
        most = std::max(most, int(map.attributes[i].sysVarId));
    return most;
}

// One word off the front of a stream; false when none is left.
bool readWord(std::istream& in, RtStr& word)
{
    // Emptied first, so that a failed extraction cannot leave the previous word in place.
    word = RtStr();
    in >> word;
    return !in.fail() && !word.isNull();
}

} // namespace

// ---- the body-map record ---------------------------------------------------------

bool RaUnlockedBodyMap::read(std::istream& in)
{
    int id = 0;
    // The upper bound is checked here because adoptBodyMap later grows a table to the id plus one
    // slot; a huge id in a file would otherwise demand that much memory.
    if (!(in >> id) || id < 0 || id > RaMapping::MaxBodyId) {
        RtGlobalError("Error reading body id\n");
        return false;
    }
    bodyId = id;

    // The first row gives the order in which the transforms are kept in the list. The rows after
    // it follow ascending DOF code instead, so both orders have to be remembered until the end.
    int types[6];
    bool seen[6] = {false, false, false, false, false, false};
    for (int& type : types) {
        if (!(in >> type)) {
            RtGlobalError("Cannot read transformation type for body id %d.", id);
            return false;
        }
        // Each code once: a repeated one would leave another DOF out.
        if (type < RaDofTX || type > RaDofRZ || seen[type - 1]) {
            RtGlobalError("Invalid transformation type (%d) for body id %d.", type, id);
            return false;
        }
        seen[type - 1] = true;
    }

    // Indexed by code - 1. The smart pointers free the transforms built so far when a later row
    // fails.
    std::unique_ptr<RaUnlockedTransform> byCode[6];
    for (int code = RaDofTX; code <= RaDofRZ; ++code) {
        int spec = 0;
        if (!(in >> spec)) {
            RtGlobalError("Unable to read system variable id for transform #%d, body %d.", code, id);
            return false;
        }
        // Zero or more is a plain variable id. A negative number announces a linear combination: a
        // constant, then -spec - 1 pairs of variable and coefficient. So -3 is followed by a
        // constant and two pairs, and -1 by a constant alone.
        if (spec >= 0) {
            byCode[code - 1].reset(RaNewTransform(code, spec));
            continue;
        }
        float constant = 0.0f;
        if (!RaReadFloat(in, constant)) {
            RtGlobalError("Unable to read constant for linear combination for transform #%d, body %d.",
                          code, id);
            return false;
        }
        // Gathered before the arrays are built, so that a count the record
        // does not hold costs nothing.
        const int64_t pairs = -int64_t(spec) - 1;
        std::vector<int> ids;
        std::vector<float> coefficients;
        for (int64_t k = 0; k < pairs; ++k) {
            int varId = 0;
            float coefficient = 0.0f;
            if (!(in >> varId) || !RaReadFloat(in, coefficient)) {
                RtGlobalError("Cannot read sysvar/coefficent pair for transform #%d, body id %d.", code,
                              id);
                return false;
            }
            // Variable ids in a combination start at 1; unlike a plain row, it has no use for 0.
            if (varId < 1) {
                RtGlobalError("Invalid system variable id in linear combination for transform #%d, "
                              "body id %d.",
                              code, id);
                return false;
            }
            ids.push_back(varId);
            coefficients.push_back(coefficient);
        }
        RtDArray<int> idArray;
        RtDArray<float> coefficientArray;
        idArray.resize(int(ids.size()));
        coefficientArray.resize(int(coefficients.size()));
        std::copy(ids.begin(), ids.end(), idArray.data);
        std::copy(coefficients.begin(), coefficients.end(), coefficientArray.data);
        byCode[code - 1].reset(RaNewCombTransform(code, idArray, coefficientArray, constant));
    }

    // The list is emptied only now that all six transforms exist, so a bad row leaves the earlier
    // transforms in place.
    clear();
    // Back to the order of the first row: with codes 4 5 6 1 2 3, the transform built from the
    // fourth row is appended first. release() passes each one to the list, and since no code
    // repeats, each is released once.
    for (int type : types)
        append(byCode[type - 1].release());
    normalize();
    return true;
}

// The caller owns the returned map. The error is already on RtGlobalStatus when the result is
// null.
RaUnlockedBodyMap* RaReadBodyMap(std::istream& in)
{
    std::unique_ptr<RaUnlockedBodyMap> map(new RaUnlockedBodyMap);
    if (!map->read(in))
        return nullptr;
    return map.release();
}

// ---- the mapping -----------------------------------------------------------------------

RaMapping::RaMapping() : signature(Signature), numSysVars(0)
{
    filter.enabled = true;
}

RaMapping::~RaMapping()
{
    clear();
}

void RaMapping::clear()
{
    // Each list node holds a separately allocated cell that contains the map pointer, so the cell
    // and the map are deleted one after the other.
    while (RtDLListNode* node = bodyMaps.lastNode()) {
        RaUnlockedBodyMap** cell = static_cast<RaUnlockedBodyMap**>(bodyMaps.removeNode(node));
        RaUnlockedBodyMap* map = *cell;
        delete cell;
        // The slot is emptied only if it still points to this map. Another map with the same body
        // id may have taken the slot since, and it must not lose it here.
        if (map->bodyId >= 0 && map->bodyId < bodyMapsById.count && bodyMapsById[map->bodyId] == map)
            bodyMapsById[map->bodyId] = nullptr;
        delete map;
    }
    blendEffectMaps.clear();
    numSysVars = 0;
    materialTextureIndexMaps.deleteAll();
    RaDeleteOwned(includes);
}

void RaMapping::adoptBodyMap(RaUnlockedBodyMap* map)
{
    bodyMaps.append(map);
    const int id = map->bodyId;
    // A map with a negative id is owned through the list but cannot be found by id.
    if (id < 0)
        return;
    // Grows the table just far enough, with null in the slots between: id 7 on a table of 3 gives
    // 8 slots, of which 3 to 6 are null.
    if (id >= bodyMapsById.count)
        bodyMapsById.resizeFill(id + 1, nullptr);
    bodyMapsById[id] = map;
}

void RaMapping::updateNumSysVars()
{
    int most = 0;
    for (RtDLListReadCursor c(bodyMaps); c.isValid(); c.next())
        most = std::max(most, highestSysVar(*RaListItem<RaUnlockedBodyMap>(c)));
    for (const RaBlendEffectMap& blend : blendEffectMaps)
        for (const RaSliderSysVar& slider : blend.sliders)
            most = std::max(most, int(slider.sysVar));
    numSysVars = most;
}

// ---- reading ------------------------------------------------------------------------------

bool RaMapping::readHeader(std::istream& in)
{
    return checkHeader(in, kHeaderLineLimit, "Error reading file.");
}

bool RaMapping::isMappingFile(const char* path)
{
    // Failures, including a file of another type, leave errors on RtGlobalStatus as well as
    // returning false.
    RtInFile in(path ? path : "", &RtGlobalStatus, RtInFile::TypeOnly);
    if (!in.is_open()) {
        RtAddGlobalError(RtStr("Unable to open file '") + textOf(RtStr(path)) + "'.");
        return false;
    }
    // The limit of 30 leaves room for the 24 characters of the identification and six more, so the
    // first line of an unrelated file is soon given up.
    const bool ok = checkHeader(in, 30, "Unable to read file.");
    if (!ok) {
        RtGlobalError("Unable to validate datafile header.");
        RtGlobalError("Invalid datafile.");
    }
    return ok;
}

// The reasons for a failure go on a local status, not on RtGlobalStatus, so a null result is all
// the caller learns.
std::unique_ptr<std::istream> RaOpenMappingFile(const RtStr& path)
{
    RtStatus reasons;
    std::unique_ptr<RtInFile> in(new RtInFile(textOf(path), &reasons));
    if (!in->is_open())
        return nullptr;
    return std::unique_ptr<std::istream>(std::move(in));
}

bool RaMapping::read(std::istream& in, bool resolve)
{
    if (in.fail()) {
        RtGlobalError("Unable to open file.");
        return false;
    }
    if (!readHeader(in)) {
        RtGlobalError("Unable to validate datafile header.");
        RtGlobalError("Invalid datafile.");
        RtGlobalError("Unable to read file.");
        return false;
    }
    // Cleared only after the header has been accepted: a stream that is not a mapping file leaves
    // the current contents untouched.
    clear();

    if (!(in >> numSysVars)) {
        RtGlobalError("Error reading number of variables\n");
        return false;
    }
    int bodies = 0;
    if (!(in >> bodies)) {
        RtGlobalError("Error reading number of bodies\n");
        return false;
    }
    // Used only in the error text; 0 there can also mean that no body map was read.
    int lastId = 0;
    for (int i = 0; i < bodies; ++i) {
        RaUnlockedBodyMap* map = RaReadBodyMap(in);
        if (!map) {
            clear();
            RtStr text;
            text.format("Unable to read Body Map.  Last successfully read body map was for body %d.",
                        lastId);
            RtAddGlobalError(text);
            RtGlobalError("Unable to read file.");
            return false;
        }
        // The reader guarantees an id of 0 or more, so only the upper end needs a test. This runs
        // before adoptBodyMap, which would silently replace the slot.
        if (map->bodyId < bodyMapsById.count && bodyMapsById[map->bodyId]) {
            RtGlobalError("The mapping for body %d is specified multiple times.", map->bodyId);
            // Not adopted yet, so nothing else would delete it.
            delete map;
            return false;
        }
        lastId = map->bodyId;
        adoptBodyMap(map);
    }

    if (!readKeywords(in))
        return false;
    // Catches what readKeywords leaves to its caller: a syntax error from RtReadTag or an unknown
    // tag, both of which end it with true.
    if (failed()) {
        RtGlobalError("Unable to read file.");
        return false;
    }
    // The count in the file is only compared. The recomputed one is kept, and a difference is a
    // warning, which does not make the read fail.
    const int declared = numSysVars;
    updateNumSysVars();
    if (numSysVars != declared)
        RtGlobalWarning("Mapping file specifies %d variables, but actually uses %d variables.", declared,
                        numSysVars);
    // Must follow the recount, because merge places an include without a variable offset right
    // after numSysVars.
    if (resolve)
        resolveIncludes();
    return !failed();
}

// The keyword part. False when an entry's error ends the whole read at
// once; true when the caller's final step follows (which also reports a
// syntax error or an invalid tag).
bool RaMapping::readKeywords(std::istream& in)
{
    // Set by the first INCLUDE; from then on the other two kinds of entry are refused. write()
    // emits the includes last for this reason, and a changed order there would produce files that
    // cannot be read back.
    bool included = false;
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus) || tag.isNull())
            return true;
        const bool textureMaps = tag == "MATERIAL_TEXTURE_INDEX_MAPS";
        const bool blendMap = tag == "BLEND_EFFECT_MAP";
        if ((textureMaps || blendMap) && included) {
            RtGlobalError("%s must be specified before IMPORT.", textureMaps ? "MATERIAL_TEXTURE_INDEX_MAPS"
                                                                              : "BLEND_EFFECT_MAP");
            return false;
        }
        RtISStream entry(textOf(value));
        if (textureMaps) {
            readMaterialTextureIndexMaps(entry);
            if (failed()) {
                RtGlobalError("Unable to read material texture index maps.");
                return false;
            }
        } else if (blendMap) {
            readBlendEffectMap(entry);
            if (failed()) {
                RtGlobalError("Unable to blend effect map.");
                return false;
            }
        } else if (tag == "INCLUDE") {
            readInclude(entry);
            if (failed()) {
                RtGlobalError("Unable to read include.");
                return false;
            }
            included = true;
        } else if (tag == "END") {
            // Whatever follows END in the stream is not looked at.
            return true;
        } else {
            RtAddGlobalError(RtStr("Invalid tag '") + tag + "' in mapping file.");
            return true;
        }
    }
}

bool RaMapping::read(const RtStr& path, bool resolve)
{
    // Has to live until the function returns: the includes are resolved inside the read below, and
    // a file that leads back to this path, as when A includes B and B includes A, is recognised
    // while the outer read is still running.
    const RaReadingFile reading(path);
    if (reading.isCycle()) {
        RtAddGlobalError(RtStr("The mapping file '") + textOf(path) +
                         "' includes itself through its includes.");
        return false;
    }
    RtCompIFStream in;
    in.open(path, &RtGlobalStatus, std::ios_base::in);
    if (failed())
        return false;
    if (!in.good()) {
        RtAddGlobalError(RtStr("Unable to open file '") + textOf(path) + "'.");
        return false;
    }
    // The result is not needed, since the same condition is tested next through failed().
    read(in, resolve);
    if (failed()) {
        RtAddGlobalError(RtStr("Unable to read file '") + textOf(path) + "'.");
        return false;
    }
    return true;
}

void RaMapping::readMaterialTextureIndexMaps(std::istream& in)
{
    for (;;) {
        in >> std::ws;
        // Blanks are skipped before the test, so trailing space or a final newline ends the list
        // instead of starting another pair.
        if (in.eof())
            return;
        int material = 0, sysVar = 0;
        // A missing or unreadable number becomes 0 and is caught by the range tests: "3 x" is
        // reported as an invalid sysvar id 0.
        if (!(in >> material))
            material = 0;
        if (!(in >> sysVar))
            sysVar = 0;
        if (material < 1) {
            RtGlobalError("Invalid material id '%d' specified.", material);
            return;
        }
        if (sysVar < 1) {
            RtGlobalError("Invalid sysvar id '%d' specified.", sysVar);
            return;
        }
        materialTextureIndexMaps.append(RaMaterialTextureIndexMap{material, sysVar});
    }
}

void RaMapping::readBlendEffectMap(std::istream& in)
{
    // Kept across the keywords, so several SLIDERS sections can follow one SLIDER_GROUP. Each of
    // them adds its own map for the group named last.
    RtStr group;
    for (;;) {
        RtStr key, value;
        bool oneLine = false;
        if (!RtReadTag(in, key, value, &oneLine, &RtGlobalStatus) || key.isNull())
            return;
        if (key.compareNoCase("SLIDER_GROUP") == 0) {
            if (!oneLine) {
                RtGlobalError("Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.");
                return;
            }
            if (value.findChar(' ') || value.findChar('\t')) {
                RtGlobalError("Slider group names cannot contain spaces.");
                RtGlobalError("Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section.");
            }
            group = value;
        } else if (key.compareNoCase("SLIDERS") == 0) {
            RtISStream list(textOf(value));
            // Built locally and stored only after all tests, so a section with an error adds
            // nothing.
            RaBlendEffectMap blend;
            for (;;) {
                list >> std::ws;
                if (list.eof())
                    break;
                RaSliderSysVar slider;
                if (!readWord(list, slider.slider)) {
                    RtGlobalError("Unable to read slider name from SLIDERS section.");
                    return;
                }
                int id = 0;
                if (!(list >> id)) {
                    RtGlobalError("Unable to read sysvar id from SLIDERS section.");
                    return;
                }
                if (id < 1) {
                    RtGlobalError("Invalid sysvar id '%d' specified.", id);
                    return;
                }
                slider.sysVar = id;
                blend.sliders.push_back(slider);
            }
            // Sorting a copy of the names brings equal ones together and leaves the sliders in
            // file order: b, a, b becomes a, b, b. A repeated name is refused even when both
            // entries give the same variable.
            std::vector<RtStr> names;
            for (const RaSliderSysVar& s : blend.sliders)
                names.push_back(s.slider);
            std::sort(names.begin(), names.end());
            const auto twice = std::adjacent_find(names.begin(), names.end());
            if (twice != names.end()) {
                RtAddGlobalError(RtStr("Slider ") + *twice + " appears multiple times with different mappings.");
                return;
            }
            // The group has to be named before the sliders that belong to it.
            if (group.isNull()) {
                RtGlobalError("No SLIDER_GROUP specified in BLEND_EFFECT_MAP section.");
                return;
            }
            blend.sliderGroup = group;
            blendEffectMaps.push_back(blend);
        } else {
            RtAddGlobalError(RtStr("Unrecognized key word \"") + key + "\" in BLEND_EFFECT_MAP section.");
            return;
        }
    }
}

void RaMapping::readInclude(std::istream& in)
{
    RtStr fileName;
    int bodyIdOffset = 0;
    // -1 stands for "not given" and survives until merge, where the number of variables in use is
    // known.
    int sysVarIdOffset = -1;
    for (;;) {
        RtStr key, value;
        if (!RtReadTag(in, key, value, nullptr, &RtGlobalStatus) || key.isNull())
            break;
        if (key.compareNoCase("FILE_NAME") == 0) {
            fileName = RtExpandEnvVars(value);
        } else if (key.compareNoCase("BODY_ID_OFFSET") == 0 ||
                   key.compareNoCase("SYSTEM_VARIABLE_ID_OFFSET") == 0) {
            // Both offsets are parsed alike, so the reference just picks which one receives the
            // number.
            int& offset = key.compareNoCase("BODY_ID_OFFSET") == 0 ? bodyIdOffset : sysVarIdOffset;
            if (!RtParseInt(value, &offset)) {
                RtAddGlobalError(RtStr("Invalid value for ") + key + ".");
                return;
            }
        } else {
            RtAddGlobalError(RtStr("Unrecognized key word \"") + key + "\".");
            return;
        }
    }
    // The loop also ends when RtReadTag fails, so an error is told apart from the normal end here.
    // Without this test, an include cut short could still be stored.
    if (failed())
        return;
    if (fileName.isNull()) {
        RtGlobalError("No FILE_NAME specified.");
        return;
    }
    includes.append(new RaMappingInclude{fileName, bodyIdOffset, sysVarIdOffset});
}

// ---- includes -------------------------------------------------------------------------------

void RaMapping::resolveIncludes()
{
    if (includes.isEmpty())
        return;
    // All files are loaded before any is merged, so one that cannot be read leaves the body maps
    // of this mapping unchanged.
    std::vector<std::unique_ptr<RaMapping>> loaded;
    std::vector<const RaMappingInclude*> entries;
    for (RtDLListReadCursor c(includes); c.isValid(); c.next()) {
        const RaMappingInclude* include = RaListItem<RaMappingInclude>(c);
        std::unique_ptr<RaMapping> sub(new RaMapping);
        // Resolving here makes the sub-mapping complete, with the body maps of its own includes
        // already inside.
        sub->read(include->fileName, true);
        if (failed()) {
            RtGlobalError("Unable to include sub-mapping.");
            return;
        }
        loaded.push_back(std::move(sub));
        entries.push_back(include);
    }
    for (size_t i = 0; i < loaded.size(); ++i) {
        // Merged in list order. Each merge raises numSysVars, so two includes without a variable
        // offset get consecutive ranges: with 5 variables here and 3 in the first, the second
        // starts at 9.
        merge(*loaded[i], entries[i]->bodyIdOffset, entries[i]->sysVarIdOffset);
        if (failed()) {
            RtGlobalError("Unable to include sub-mapping.");
            return;
        }
    }
    // Only after the last merge, because the entries point into this list. Once emptied, a later
    // call has nothing to merge twice.
    RaDeleteOwned(includes);
    updateNumSysVars();
}

void RaMapping::merge(const RaMapping& sub, int bodyIdOffset, int sysVarIdOffset)
{
    if (sysVarIdOffset < 0)
        sysVarIdOffset = numSysVars;
    // The incoming variables start at the offset plus 1, which must lie above the highest one in
    // use. With 10 in use, offset 10 starts at 11 and passes, while offset 8 starts at 9 and is
    // refused. A sub-mapping without variables skips the test. The 64-bit sum cannot overflow for
    // a large offset.
    if (sub.numSysVars >= 1 && numSysVars >= int64_t(sysVarIdOffset) + 1) {
        RtGlobalError("The resulting mapping would have overlapping system variable ids.");
        return;
    }
    if (int64_t(sub.numSysVars) + sysVarIdOffset > INT32_MAX) {
        RtGlobalError("The resulting system variable id %lld would be invalid.",
                      static_cast<long long>(int64_t(sub.numSysVars) + sysVarIdOffset));
        return;
    }
    for (RtDLListReadCursor c(sub.bodyMaps); c.isValid(); c.next()) {
        const RaUnlockedBodyMap& map = *RaListItem<RaUnlockedBodyMap>(c);
        const int64_t id = int64_t(bodyIdOffset) + map.bodyId;
        // Body 0 is allowed in a file but not as the result of a merge, so a sub-mapping that
        // holds body 0 needs a positive offset.
        if (id <= 0 || id > MaxBodyId) {
            RtGlobalError("The resulting body id %lld would be invalid.", static_cast<long long>(id));
            return;
        }
        // Maps adopted earlier in this loop occupy their slots too, so the test covers collisions
        // with them as well.
        if (id < bodyMapsById.count && bodyMapsById[int(id)]) {
            RtGlobalError("The resulting mapping would contain two mappings for body id %d.", int(id));
            return;
        }
        RaExtBodyMap* copy = new RaExtBodyMap;
        static_cast<RaUnlockedBodyMap&>(*copy) = map;
        // The new id must be set before adoptBodyMap, which chooses the slot from it.
        copy->bodyId = int(id);
        // The limit is the sub-mapping's own count, so the shifted ids end at sub.numSysVars +
        // sysVarIdOffset, the sum checked above.
        shiftSysVars(*copy, sub.numSysVars, sysVarIdOffset);
        adoptBodyMap(copy);
    }
    updateNumSysVars();
}

// ---- writing ----------------------------------------------------------------------------------

bool RaMapping::writeBodyMap(std::ostream& out, const RaUnlockedBodyMap& map) const
{
    // Checked before anything is printed, so a map that cannot be written leaves no partial record
    // in the stream.
    int at[6];
    if (!transformsByCode(map, at)) {
        RtGlobalError("The mapping of body %d does not hold one transform of each degree of freedom.",
                      map.bodyId);
        out.setstate(std::ios_base::failbit);
        return false;
    }
    const DefaultFormat format(out);
    out << map.bodyId << '\n';
    // The codes go out in list order, the rows below in ascending code order, which is what the
    // reader expects.
    for (int i = 0; i < map.count; ++i)
        out << (i ? " " : "") << map[i]->dofCode();
    out << '\n';
    for (int code = RaDofTX; code <= RaDofRZ; ++code) {
        const RaUnlockedTransform& t = *map[at[code - 1]];
        if (const RaSysVarComb* comb = t.sysVarComb()) {
            // Encodes the number of terms as the reader decodes it: two terms give -3, and a bare
            // constant gives -1.
            out << -(comb->numTerms() + 1) << ' ' << comb->constant << ' ';
            for (int k = 0; k < comb->numTerms(); ++k)
                out << comb->ids[k] << ' ' << comb->coefficients[k] << ' ';
        } else {
            out << t.plainSysVarId();
        }
        out << '\n';
    }
    return bool(out);
}

void RaMapping::write(std::ostream& out) const
{
    {
        const DefaultFormat format(out);
        out << kFileId << '\n';
        // Fixed notation with one digit prints the version as "v1.0"; the default format would
        // give "v1". The inner scope ends before the body maps so that this precision does not
        // reach them.
        out.setf(std::ios_base::fixed, std::ios_base::floatfield);
        out.precision(1);
        out << 'v' << kFileVersion << '\n';
        out.unsetf(std::ios_base::floatfield);
        out << numSysVars << '\n' << bodyMaps.length() << '\n';
    }
    for (RtDLListReadCursor c(bodyMaps); c.isValid(); c.next())
        if (!writeBodyMap(out, *RaListItem<RaUnlockedBodyMap>(c)))
            return;

    // Set up again for the keyword part, since the first guard has already given the caller's
    // format back.
    const DefaultFormat format(out);
    if (!materialTextureIndexMaps.isEmpty()) {
        out << "MATERIAL_TEXTURE_INDEX_MAPS {\n";
        for (RtDLListReadCursor c(materialTextureIndexMaps); c.isValid(); c.next()) {
            const auto& m = *static_cast<const RaMaterialTextureIndexMap*>(c.data());
            out << "  " << m.materialId << ' ' << m.sysVar << '\n';
        }
        out << "}\n";
    }
    for (const RaBlendEffectMap& blend : blendEffectMaps) {
        out << "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: " << textOf(blend.sliderGroup) << "\n  SLIDERS {\n";
        for (const RaSliderSysVar& s : blend.sliders)
            out << "    " << textOf(s.slider) << ' ' << s.sysVar << '\n';
        out << "  }\n}\n";
    }
    // Only unresolved includes are in the list. After resolveIncludes, their body maps are written
    // above as part of this mapping instead.
    for (RtDLListReadCursor c(includes); c.isValid(); c.next()) {
        const RaMappingInclude& include = *RaListItem<RaMappingInclude>(c);
        // The counterpart of the expansion in readInclude: a leading data directory is replaced by
        // its variable.
        out << "INCLUDE {\n  FILE_NAME: "
            << textOf(RtCollapseEnvPrefix(include.fileName, RtAppDataDirVarName())) << '\n'
            << "  BODY_ID_OFFSET: " << include.bodyIdOffset << '\n';
        // Left out for -1, so that reading the file back gives the same default.
        if (include.sysVarIdOffset != -1)
            out << "  SYSTEM_VARIABLE_ID_OFFSET: " << include.sysVarIdOffset << '\n';
        out << "}\n";
    }
    out.flush();
}

std::ostream& operator<<(std::ostream& out, const RaMapping& mapping)
{
    mapping.write(out);
    return out;
}

void RaMapping::writeFile(const char* path) const
{
    if (!RtCheckWritableFile(path, &RtGlobalStatus))
        return;
    // A new file replaces the old one only once it is complete.
    RtSaveFile out;
    if (!out.open(path, &RtGlobalStatus)) {
        RtAddGlobalError(RtStr("Unable to open '") + path + "'.");
        return;
    }
    write(out.stream());
    // The error test comes first, so after a failed write commit is not called and the old file is
    // not replaced. An error that was already the newest record before the call has the same
    // effect.
    if (failed() || !out.commit())
        RtAddGlobalError(RtStr("Unable to write '") + path + "'.");
}
