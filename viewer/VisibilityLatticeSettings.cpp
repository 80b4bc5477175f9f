/*
 * Writes the lattice settings as text and reads them back, with a single key table driving both
 * directions. Reading checks the header, then the syntax of all entries, and only then looks up
 * the known keys and stores their values. The file functions wrap the stream functions with
 * opening, error messages and, for writing, a final commit. Errors collect on one status chain,
 * and its newest record decides whether reading goes on.
 */
#include "viewer/VisibilityLatticeSettings.h"

#include <ios>
#include <locale>
#include <sstream>
#include <string>

#include "base/RtDataFileHeader.h"
#include "base/RtFile.h"
#include "base/RtInFile.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "base/RtSaveFile.h"
#include "calib/RhScanner.h"

const char* const VisibilityLatticeSettingsId = "Korvo Visibility Lattice Settings";

namespace {

const float kVersion = 1.0f;

// The keys in file order, with the member each one holds.
struct Key {
    // Exactly one of real and integer is set in each entry; the code tests real and otherwise
    // takes integer for granted.
    const char* name;
    float VisibilityLatticeSettings::*real;
    int32_t VisibilityLatticeSettings::*integer;
};

// Writing follows this order. Reading looks each key up by name, so a new parameter needs an entry
// here to be saved or loaded.
const Key kKeys[] = {
    {"min_x", &VisibilityLatticeSettings::minX, nullptr},
    {"max_x", &VisibilityLatticeSettings::maxX, nullptr},
    {"min_y", &VisibilityLatticeSettings::minY, nullptr},
    {"max_y", &VisibilityLatticeSettings::maxY, nullptr},
    {"min_z", &VisibilityLatticeSettings::minZ, nullptr},
    {"max_z", &VisibilityLatticeSettings::maxZ, nullptr},
    {"divs_x", nullptr, &VisibilityLatticeSettings::divsX},
    {"divs_y", nullptr, &VisibilityLatticeSettings::divsY},
    {"divs_z", nullptr, &VisibilityLatticeSettings::divsZ},
    {"point_size", &VisibilityLatticeSettings::pointSize, nullptr},
    {"min_distance", &VisibilityLatticeSettings::minDistance, nullptr},
    {"max_distance", &VisibilityLatticeSettings::maxDistance, nullptr},
    {"min_visibility", nullptr, &VisibilityLatticeSettings::minVisibility},
};

bool isDivisions(const Key& key)
{
    return key.integer == &VisibilityLatticeSettings::divsX ||
           key.integer == &VisibilityLatticeSettings::divsY ||
           key.integer == &VisibilityLatticeSettings::divsZ;
}

// The table holds lower-case names, the file upper-case ones: min_x becomes MIN_X.
RtStr upper(const char* name)
{
    RtStr s(name);
    s.toUpper();
    return s;
}

RtStatus* chain(RtStatus* status)
{
    // The result is never null, so the code after it can query the status without a check.
    return status ? status : &RtGlobalStatus;
}

// Reads one present key into settings; the messages go on status.
void readKey(RhScanner& scanner, const Key& key, VisibilityLatticeSettings& settings, RtStatus* status)
{
    const RtStr name = upper(key.name);
    // Once enter has succeeded, each way out of this function must call leave.
    if (!scanner.enter(name, status))
        return;
    if (!scanner.topIsSingle()) {
        RtAddError(status, "Invalid value for " + name + ".");
        scanner.leave();
        return;
    }
    scanner.takeValue(status);
    RtStr& text = scanner.workingText();
    float real = 0.0f;
    int integer = 0;
    if (key.real)
        RtParseFloat(text, &real, status);
    else
        RtParseInt(text, &integer, status);
    // This looks at the newest record only, so the caller must not come here with an error already
    // on top; it would pass for a failed parse. The reading loop stops at the first error for that
    // reason.
    if (status->newestIsError()) {
        // For a division count, 100 is accepted and 101 refused. Zero and negative counts pass,
        // and the lattice then has no points.
        RtAddError(status, "Unable to read value for " + name + ".");
    } else if (key.integer && isDivisions(key) && integer > VisibilityLatticeMaxDivisions) {
        // Every redraw walks divsX * divsY * divsZ points.
        RtAddError(status, "Invalid value for " + name + ".");
    } else {
        scanner.checkExtraCharacters(&RtGlobalStatus);
        if (key.real)
            settings.*key.real = real;
        else
            settings.*key.integer = integer;
    }
    scanner.leave();
}

}  // namespace

bool VisibilityLatticeSettings::operator==(const VisibilityLatticeSettings& o) const
{
    return minX == o.minX && maxX == o.maxX && minY == o.minY && maxY == o.maxY && minZ == o.minZ &&
           maxZ == o.maxZ && divsX == o.divsX && divsY == o.divsY && divsZ == o.divsZ &&
           pointSize == o.pointSize && minDistance == o.minDistance &&
           maxDistance == o.maxDistance && minVisibility == o.minVisibility;
}

void WriteVisibilityLatticeSettings(std::ostream& os, const VisibilityLatticeSettings& settings)
{
    const std::ios_base::fmtflags flags = os.flags();
    const std::streamsize precision = os.precision();
    // The classic locale gives a decimal point and no digit grouping, whatever locale the caller's
    // stream uses. imbue returns the former locale, which is put back at the end.
    const std::locale locale = os.imbue(std::locale::classic());
    // Replacing all flags drops a fixed or scientific setting, so the default minX comes out as
    // MIN_X: -100.
    os.flags(std::ios_base::dec | std::ios_base::skipws);
    os.precision(6);
    RtWriteDataFileHeader(os, VisibilityLatticeSettingsId, kVersion);
    for (const Key& key : kKeys) {
        os << upper(key.name).c_str() << ": ";
        if (key.real)
            os << settings.*key.real;
        else
            os << settings.*key.integer;
        os << '\n';
    }
    os.imbue(locale);
    os.precision(precision);
    os.flags(flags);
}

void WriteVisibilityLatticeSettingsFile(const VisibilityLatticeSettings& settings, const RtStr& path,
                                        RtStatus* status)
{
    status = chain(status);
    const char* p = path.isNull() ? "" : path.c_str();
    // Checked before the save file is opened, so a refused path ends here without one.
    if (!RtCheckWritableFile(p, status))
        return;
    RtSaveFile out;
    if (!out.open(p, status)) {
        RtAddError(status, RtStr("Unable to open ") + p + ".");
        return;
    }
    WriteVisibilityLatticeSettings(out.stream(), settings);
    // A failed write leaves the file that was there.
    if (!out.commit())
        RtAddError(status, RtStr("Unable to write ") + p + ".");
}

RtNullable<VisibilityLatticeSettings> ReadVisibilityLatticeSettings(std::istream& in, RtStatus* status)
{
    status = chain(status);
    RtReadDataFileHeader(in, VisibilityLatticeSettingsId, status, kVersion);
    if (status->newestIsError())
        return RtNullable<VisibilityLatticeSettings>();
    // The scanner reports a syntax error on the process-wide chain: the
    // entries are checked here first, so that it goes on the given one.
    std::string body;
    // The rest of the stream is kept in memory because it is parsed twice, first by the check and
    // then by the scanner.
    RtReadRest(in, body);
    {
        std::istringstream check(body);
        for (;;) {
            RtStr tag, value;
            if (!RtReadTag(check, tag, value, nullptr, status))
                return RtNullable<VisibilityLatticeSettings>();
            // A null tag after a successful read marks the end of the entries.
            if (tag.isNull())
                break;
        }
    }
    std::istringstream entries(body);
    RhScanner scanner(entries);
    if (!scanner.currentSection())
        return RtNullable<VisibilityLatticeSettings>();
    // Starts from the defaults, which is how a key absent from the file keeps its value.
    VisibilityLatticeSettings settings;
    for (const Key& key : kKeys) {
        if (status->newestIsError())
            break;
        if (scanner.has(upper(key.name)))
            readKey(scanner, key, settings, status);
    }
    // The test in the loop runs before each key, so an error from the last key is caught only
    // here.
    if (status->newestIsError())
        return RtNullable<VisibilityLatticeSettings>();
    return RtNullable<VisibilityLatticeSettings>(settings);
}

RtNullable<VisibilityLatticeSettings> ReadVisibilityLatticeSettingsFile(const RtStr& path,
                                                                        RtStatus* status)
{
    status = chain(status);
    const char* p = path.isNull() ? "" : path.c_str();
    // Remembering the newest record lets the code below tell an error reported by open from one
    // that was already on the chain.
    const RtStatusRecord* before = status->newest();
    RtInFile in;
    if (!in.open(p, status)) {
        // The general message is added only if open left no new record, or if the newest one is
        // not an error; otherwise the more specific error stands alone.
        if (status->newest() == before || !status->newestIsError())
            RtAddError(status, RtStr("Could not open ") + p + ".");
        return RtNullable<VisibilityLatticeSettings>();
    }
    return ReadVisibilityLatticeSettings(in, status);
}
