// The short-cut file of RwShortCutManager: the data-file header, then one
// "SHORT_CUT" block per function with its name and current key.
#include <X11/Xutil.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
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

RtStr strOf(std::string_view text)
{
    return RtStr(text.data(), int(text.size()));
}

// As RtStr::compareNoCase.
bool isTag(std::string_view tag, const char* name)
{
    const size_t n = std::strlen(name);
    if (tag.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(tag[i])) !=
            std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

void invalidKeyword(std::string_view tag)
{
    RtGlobalError("Invalid keyword \"%s\".", strOf(tag).c_str());
}

// RtParseQuotedString on a value; a value without backslashes up to its
// closing quote, as nearly all are, is taken without copying it first.
bool parseQuoted(std::string_view value, RtStr& out)
{
    if (!value.empty() && value[0] == '"') {
        const size_t end = value.find_first_of("\"\\", 1);
        if (end != std::string_view::npos && value[end] == '"') {
            out = strOf(value.substr(1, end - 1));
            return true;
        }
    }
    RtStr text = strOf(value);
    return RtParseQuotedString(text, out, &RtGlobalStatus);
}

// The two places a modifier name is read in give their own texts for a
// missing value and an unknown name.
bool parseModifierName(std::string_view value, int& bits, const char* missingValue,
                       const char* unknownName)
{
    RtStr name;
    if (!parseQuoted(value, name)) {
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
        RtGlobalError("%s", unknownName);
        return false;
    }
    return true;
}

bool readModifiers(RtTagTextReader& in, int& bits)
{
    bool ok = true;
    for (;;) {
        RtTagEntry e;
        if (!in.read(e, &RtGlobalStatus)) {
            ok = false;
            break;
        }
        if (!e.found)
            break;
        if (!e.isValue || !isTag(e.tag, "KEY")) {
            invalidKeyword(e.tag);
            ok = false;
            break;
        }
        if (!parseModifierName(e.value, bits, "Unable to read value for KEY.",
                               "Unable to read MODIFIER.\n")) {
            ok = false;
            break;
        }
    }
    if (!ok)
        RtGlobalError("Unable to read MODIFIERS section.");
    return ok;
}

// The entries of one SHORT_CUT block; false after an error: reading stops.
bool readShortCut(RtTagTextReader& in, Entry& entry)
{
    ErrorWatch watch;
    bool haveName = false;
    int modifiers = 0;
    for (;;) {
        RtTagEntry e;
        if (!in.read(e, &RtGlobalStatus) || !e.found)
            break;
        if (e.isValue && isTag(e.tag, "FUNCTION")) {
            RtStr name;
            // An escaped line break would end the FUNCTION line when saved.
            if (!parseQuoted(e.value, name) || std::strpbrk(name.c_str(), "\n\r") != nullptr) {
                RtGlobalError("Unable to read value for FUNCTION.");
                break;
            }
            entry.name = name;
            haveName = true;
        } else if (e.isValue && isTag(e.tag, "KEY")) {
            RtStr text;
            if (!parseQuoted(e.value, text)) {
                RtGlobalError("Unable to read value for KEY.");
                break;
            }
            KeySym key = 0;
            if (!RwShortCutManager::keyFromDisplayName(text, key)) {
                RtGlobalError("Invalid value for KEY in SHORT_CUT section.");
                break;
            }
            entry.key = key;
            entry.hasKey = true;
        } else if (e.isValue && isTag(e.tag, "MODIFIER")) {
            if (!parseModifierName(e.value, modifiers, "Unable to read value for MODIFIER.",
                                   "Unable to read MODIFIER."))
                break;
        } else if (!e.isValue && isTag(e.tag, "MODIFIERS")) {
            RtTagTextReader block(e);
            if (!readModifiers(block, modifiers))
                break;
        } else {
            invalidKeyword(e.tag);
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

// The body through the stream reader, for a text the text reader cannot
// take: one holding a zero byte.
bool readBody(std::istream& in, std::vector<Entry>& entries)
{
    for (;;) {
        RtStr tag, value;
        bool isValue = false;
        if (!RtReadTag(in, tag, value, &isValue, &RtGlobalStatus))
            return false;
        if (tag.isNull())
            return true;
        if (isValue || !isTag(tag.c_str(), "SHORT_CUT")) {
            invalidKeyword(tag.c_str());
            return false;
        }
        // The block as the stream reader would read it from an RtISStream.
        RtTagTextReader block(value.isNull() ? "" : value.c_str());
        Entry entry;
        if (!readShortCut(block, entry))
            return false;
        entries.push_back(entry);
    }
}

// The body read into memory in one piece and walked in place.
bool readBody(std::string_view text, std::vector<Entry>& entries)
{
    RtTagTextReader reader(text, RtTagTextReader::InPlace);
    if (reader.text().size() != text.size()) {
        std::istringstream in{std::string(text)};
        return readBody(in, entries);
    }
    for (;;) {
        RtTagEntry e;
        if (!reader.read(e, &RtGlobalStatus))
            return false;
        if (!e.found)
            return true;
        if (e.isValue || !isTag(e.tag, "SHORT_CUT")) {
            invalidKeyword(e.tag);
            return false;
        }
        RtTagTextReader block(e);
        Entry entry;
        if (!readShortCut(block, entry))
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

struct BoundKey {
    KeySym key;
    int modifiers;
    bool operator==(const BoundKey& o) const { return key == o.key && modifiers == o.modifiers; }
};

struct BoundKeyHash {
    size_t operator()(const BoundKey& k) const
    {
        return std::hash<KeySym>()(k.key) ^ (size_t(k.modifiers) << 29);
    }
};

// A letter is one key in either case: the file names it by its capital.
KeySym capital(KeySym key)
{
    return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
}

// Positions of the functions bound to each key, letters by their capitals.
// A function that took another key since is not taken out of its old key's
// list: clear checks what each one holds now.
class KeyHolders {
public:
    KeyHolders()
    {
        const std::vector<RwWidgetShortCut>& fs = RwShortCutManager::functions();
        for (size_t i = 0; i < fs.size(); ++i)
            if (!fs[i].none)
                bound(i, fs[i].key, fs[i].modifiers);
    }
    void bound(size_t position, KeySym key, int modifiers)
    {
        positions_[BoundKey{capital(key), modifiers}].push_back(position);
    }
    // Takes the key from every function that holds it.
    void clear(KeySym key, int modifiers)
    {
        key = capital(key);
        auto it = positions_.find(BoundKey{key, modifiers});
        if (it == positions_.end())
            return;
        for (size_t p : it->second) {
            const RwWidgetShortCut& f = RwShortCutManager::functions()[p];
            if (!f.none && capital(f.key) == key && f.modifiers == modifiers)
                RwShortCutManager::setKeyQuietly(p, false, 0, 0);
        }
        positions_.erase(it);
    }

private:
    std::unordered_map<BoundKey, std::vector<size_t>, BoundKeyHash> positions_;
};

void apply(const std::vector<Entry>& entries)
{
    KeyHolders holders;
    for (const Entry& e : entries) {
        long position = RwShortCutManager::positionOf(e.name);
        if (position < 0) {
            const RtStr alias = RwShortCutManager::aliasOf(e.name);
            if (!alias.isNull())
                position = RwShortCutManager::positionOf(alias);
        }
        if (position < 0) {
            RwShortCutManager::addNamedFunction(e.name, false);
            position = long(RwShortCutManager::functions().size()) - 1;
        }
        const size_t p = size_t(position);
        const RwWidgetShortCut& f = RwShortCutManager::functions()[p];
        const bool sameKey = (f.none && !e.hasKey) || (!f.none && e.hasKey && f.key == e.key);
        if (f.name == e.name && f.modifiers == e.modifiers && sameKey)
            continue;
        if (e.hasKey)
            holders.clear(e.key, e.modifiers);
        RwShortCutManager::setKeyQuietly(p, e.hasKey, e.key, e.modifiers);
        if (e.hasKey)
            holders.bound(p, e.key, e.modifiers);
    }
}

// RtQuotedText, written; a text without anything to escape goes out as it
// is.
void writeQuoted(std::ostream& out, const RtStr& text)
{
    const char* s = text.isNull() ? "" : text.c_str();
    if (std::strpbrk(s, "\\\"") == nullptr)
        out << '"' << s << '"';
    else
        out << RtQuotedText(text);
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
        out << "  FUNCTION: ";
        writeQuoted(out, f.name);
        out << "\n";
        if (!f.none) {
            RtStr name = displayName(f.key);
            if (name.isNull())
                name.format("0x%lx", static_cast<unsigned long>(f.key));
            out << "  KEY: ";
            writeQuoted(out, name);
            out << "\n";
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
    } else {
        std::string storage;
        const std::string_view text = RtReadRest(in, storage);
        if (readBody(text, entries) && !watch.failed())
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
