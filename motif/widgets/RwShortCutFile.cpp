// The short-cut file of RwShortCutManager: the data-file header, then one
// "SHORT_CUT" block per function with its name and current key.
#include <X11/Xutil.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/RtDataFileHeader.h"
#include "base/RtFile.h"
#include "base/RtInFile.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "base/RtSaveFile.h"
#include "base/RtStatus.h"
#include "base/RtTagWriter.h"
#include "motif/widgets/RwShortCutManager.h"

namespace {

const char* const kFileId = "Ryn Short Cut File";
const double kFileVersion = 1.0;

// What one SHORT_CUT block gives.
struct Entry {
    RtStr name;
    bool hasKey = false;
    KeySym key = 0;
    int modifiers = 0;
};

// Whether an error went on the chain after the record that was newest when
// the operation started.
struct ErrorWatch {
    ErrorWatch() : start(RtGlobalStatus.newest()) {}
    bool failed() const
    {
        return RtGlobalStatus.newest() != start && RtGlobalStatus.newestIsError();
    }
    const RtStatusRecord* start;
};

RtStr fileId(const RtStr& alternate)
{
    return alternate.isNull() ? RtStr(kFileId) : alternate;
}

// The identification to check the file's first line against: the alternate
// one when it is set and the line begins with it, else the standard one.
RtStr headerIdOf(int fd, const RtStr& alternate)
{
    if (alternate.isNull())
        return kFileId;
    char line[80];
    ssize_t n = pread(fd, line, sizeof line - 1, 0);
    if (n > 0 && size_t(n) >= size_t(alternate.length()) &&
        std::strncmp(line, alternate.c_str(), size_t(alternate.length())) == 0)
        return alternate;
    return kFileId;
}

bool isTag(const RtStr& tag, const char* name)
{
    return tag.compareNoCase(name) == 0;
}

bool parseModifierName(RtStr value, int& bits, const char* missingValue)
{
    RtStr name;
    if (!RtParseQuotedString(value, name, &RtGlobalStatus)) {
        RtGlobalError("%s", missingValue);
        return false;
    }
    if (name.compareNoCase("ALT") == 0)
        bits |= Mod1Mask;
    else if (name.compareNoCase("CONTROL") == 0)
        bits |= ControlMask;
    else if (name.compareNoCase("SHIFT") == 0)
        bits |= ShiftMask;
    else {
        RtGlobalError("Unknown modifier \"%s\".", name.c_str());
        RtGlobalError("Unable to read MODIFIER.");
        return false;
    }
    return true;
}

bool readModifiers(const RtStr& block, int& bits)
{
    RtISStream in(block.c_str());
    bool ok = true;
    for (;;) {
        RtStr tag, value;
        bool isValue = false;
        if (!RtReadTag(in, tag, value, &isValue, &RtGlobalStatus)) {
            ok = false;
            break;
        }
        if (tag.isNull())
            break;
        if (!isValue || !isTag(tag, "KEY")) {
            RtGlobalError("Invalid keyword \"%s\".", tag.c_str());
            ok = false;
            break;
        }
        if (!parseModifierName(value, bits, "Unable to read value for KEY.")) {
            ok = false;
            break;
        }
    }
    if (!ok)
        RtGlobalError("Unable to read MODIFIERS section.");
    return ok;
}

// False after an error: reading stops.
bool readShortCut(const RtStr& block, Entry& entry)
{
    ErrorWatch watch;
    RtISStream in(block.c_str());
    bool haveName = false;
    int modifiers = 0;
    for (;;) {
        RtStr tag, value;
        bool isValue = false;
        if (!RtReadTag(in, tag, value, &isValue, &RtGlobalStatus) || tag.isNull())
            break;
        if (isValue && isTag(tag, "FUNCTION")) {
            RtStr name;
            // An escaped line break would end the FUNCTION line when saved.
            if (!RtParseQuotedString(value, name, &RtGlobalStatus) ||
                std::strpbrk(name.c_str(), "\n\r") != nullptr) {
                RtGlobalError("Unable to read value for FUNCTION.");
                break;
            }
            entry.name = name;
            haveName = true;
        } else if (isValue && isTag(tag, "KEY")) {
            RtStr text;
            if (!RtParseQuotedString(value, text, &RtGlobalStatus)) {
                RtGlobalError("Unable to read value for KEY.");
                break;
            }
            KeySym key = 0;
            // A modifier key cannot be shown as a function's key.
            if (!RwShortCutManager::keyFromDisplayName(text, key) ||
                RwShortCutManager::isModifierKey(key)) {
                RtGlobalError("Invalid value for KEY in SHORT_CUT section.");
                break;
            }
            entry.key = key;
            entry.hasKey = true;
        } else if (isValue && isTag(tag, "MODIFIER")) {
            if (!parseModifierName(value, modifiers, "Unable to read value for MODIFIER."))
                break;
        } else if (!isValue && isTag(tag, "MODIFIERS")) {
            if (!readModifiers(value, modifiers))
                break;
        } else {
            RtGlobalError("Invalid keyword \"%s\".", tag.c_str());
            break;
        }
    }
    if (!haveName)
        RtGlobalError("No FUNCTION specified in SHORT_CUT section.");
    if (watch.failed()) {
        RtGlobalError("Unable to read SHORT_CUT section.");
        return false;
    }
    entry.modifiers = entry.hasKey ? modifiers : 0;
    return true;
}

bool readBody(std::istream& in, std::vector<Entry>& entries)
{
    for (;;) {
        RtStr tag, value;
        bool isValue = false;
        if (!RtReadTag(in, tag, value, &isValue, &RtGlobalStatus))
            return false;
        if (tag.isNull())
            return true;
        if (isValue || !isTag(tag, "SHORT_CUT")) {
            RtGlobalError("Invalid keyword \"%s\".", tag.c_str());
            return false;
        }
        Entry entry;
        if (!readShortCut(value, entry))
            return false;
        entries.push_back(entry);
    }
}

bool headerIsValid(std::istream& in, int fd, const RtStr& alternate)
{
    return RtReadDirDataFileHeader(in, headerIdOf(fd, alternate).c_str(), kFileVersion);
}

}  // namespace

namespace {

void apply(const std::vector<Entry>& entries)
{
    for (const Entry& e : entries) {
        RtStr name = e.name;
        if (!RwShortCutManager::hasFunction(name)) {
            RtStr alias = RwShortCutManager::aliasOf(name);
            if (!alias.isNull() && RwShortCutManager::hasFunction(alias))
                name = alias;
            else
                RwShortCutManager::addNamedFunction(name, false);
        }
        const RwWidgetShortCut* f = RwShortCutManager::function(name);
        const bool sameKey = (f->none && !e.hasKey) || (!f->none && e.hasKey && f->key == e.key);
        if (f->name == e.name && f->modifiers == e.modifiers && sameKey)
            continue;
        if (e.hasKey) {
            const KeySym upper = (e.key >= 'a' && e.key <= 'z') ? e.key - 'a' + 'A' : e.key;
            std::vector<RtStr> holders;
            for (const RwWidgetShortCut& other : RwShortCutManager::functions())
                if (!other.none && other.modifiers == e.modifiers && other.key == upper)
                    holders.push_back(other.name);
            for (const RtStr& holder : holders)
                RwShortCutManager::setKeyQuietly(holder, false, 0, 0);
        }
        RwShortCutManager::setKeyQuietly(name, e.hasKey, e.key, e.modifiers);
    }
}

}  // namespace

void RwShortCutManager::save(const RtStr& path)
{
    RtStr dir = RtDirName(path);
    if (!dir.isNull() && !RtMakeDirPath(dir)) {
        RtGlobalError("Unable to create parent directory for file \"%s\".", path.c_str());
        return;
    }
    if (!RtCheckWritableFile(path, &RtGlobalStatus))
        return;
    RtSaveFile file;
    if (!file.open(path.c_str(), &RtGlobalStatus)) {
        RtGlobalError("Unable to create \"%s\".", path.c_str());
        return;
    }
    ErrorWatch watch;
    std::ostream& out = file.stream();
    const RtStr id = fileId(alternateFileId());
    if (!RtWriteDirDataFileHeader(out, id.c_str(), kFileVersion) || watch.failed())
        return;
    for (const RwWidgetShortCut& f : functions()) {
        out << "SHORT_CUT {\n";
        out << "  FUNCTION: " << RtQuotedText(f.name) << "\n";
        if (!f.none) {
            RtStr name = displayName(f.key);
            if (name.isNull())
                name.format("0x%lx", static_cast<unsigned long>(f.key));
            out << "  KEY: " << RtQuotedText(name) << "\n";
            const char* names[] = {"Shift", "Control", "Alt"};
            const int bits[] = {ShiftMask, ControlMask, Mod1Mask};
            std::vector<const char*> present;
            for (int i = 0; i < 3; ++i)
                if (f.modifiers & bits[i])
                    present.push_back(names[i]);
            if (present.size() == 1) {
                out << "  MODIFIER: \"" << present[0] << "\"\n";
            } else if (present.size() > 1) {
                out << "  MODIFIERS {\n";
                for (const char* m : present)
                    out << "    KEY: \"" << m << "\"\n";
                out << "  }\n";
            }
        }
        out << "}\n";
    }
    if (!out.good() || !file.commit() || watch.failed())
        RtGlobalError("Unable to save \"%s\".", path.c_str());
}

void RwShortCutManager::load(const RtStr& path)
{
    RtInFile in;
    if (!in.open(path.c_str(), &RtGlobalStatus))
        return;
    ErrorWatch watch;
    const RtStr alternate = alternateFileId();
    std::vector<Entry> entries;
    if (!headerIsValid(in, in.fd(), alternate)) {
        RtGlobalError("Unable to validate datafile header.");
        RtGlobalError("Not a valid %s.", fileId(alternate).c_str());
    } else if (readBody(in, entries) && !watch.failed()) {
        apply(entries);
    }
    if (watch.failed())
        RtGlobalError("Unable to read \"%s\".", path.c_str());
}

bool RwShortCutManager::isValidFile(const RtStr& path)
{
    RtInFile in;
    if (!in.open(path.c_str(), &RtGlobalStatus))
        return false;
    if (!headerIsValid(in, in.fd(), alternateFileId())) {
        RtGlobalError("Unable to validate datafile header.");
        return false;
    }
    return true;
}
