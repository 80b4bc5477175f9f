#include "base/RtDirConfig.h"

#include <cstring>

#include "base/RtDataFileHeader.h"
#include "base/RtFile.h"
#include "base/RtInFile.h"
#include "base/RtReadTag.h"
#include "base/RtSaveFile.h"
#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/RtTagWriter.h"

namespace {

const char kFileId[] = "Korvo Studios Directory Configuration File";
const double kFileVersion = 1.00;

// Decisions rest on errors pushed by the current operation; an older error
// left on the process-wide chain by someone else must not change them.
bool errorSince(const RtStatusRecord* mark)
{
    return RtGlobalStatus.newest() != mark && RtGlobalStatus.newestIsError();
}

bool hasText(const RtStr& s)
{
    return !s.isNull() && s.length() > 0;
}


} // namespace

RtDirConfig& RtDirConfig::operator=(const RtDirConfig& other)
{
    if (this != &other)
        hidden_ = other.hidden_;
    return *this;
}

const char* RtDirConfig::fileId() { return kFileId; }
double RtDirConfig::fileVersion() { return kFileVersion; }

RtStr RtDirConfig::fileName()
{
    return RtStr(".korvo_dir_config");
}

RtStr RtDirConfig::filePath(const RtStr& dir)
{
    if (!hasText(dir))
        return fileName();
    RtStr path(dir);
    if (path[path.length() - 1] != '/')
        path.append("/");
    return path + fileName();
}

void RtDirConfig::load(const RtStr& dir)
{
    clear();
    RtStr path = filePath(dir);
    // A missing or unreadable file is the usual case and no error; its
    // reasons go to a private chain so that nobody else's records are
    // cleared with them. Something that is no regular file is reported.
    RtStatus check;
    RtInFile in(path.c_str(), &check);
    if (!in.is_open()) {
        if (in.refusedType()) {
            RtAddGlobalError(check.newest()->message());
            RtReportGlobalStatus();
        }
        return;
    }
    read(in);
    RtReportGlobalStatus();
}

bool RtDirConfig::save(const RtStr& dir)
{
    RtStr path = filePath(dir);
    if (!RtCheckWritableFile(path)) {
        RtReportGlobalStatus();
        return false;
    }
    // A new file replaces the old one only once it is complete; the rename
    // also replaces a link planted at the name instead of writing through it.
    RtSaveFile out;
    bool ok = out.open(path.c_str(), &RtGlobalStatus) && write(out.stream()) && out.commit();
    if (!ok)
        RtGlobalError("Unable to save file \"%s\".", path.c_str());
    RtReportGlobalStatus();
    return ok;
}

bool RtDirConfig::isHidden(const RtStr& name) const
{
    for (RtDLListNode* n = hidden_.head; n; n = n->next) {
        if (!n->deleted && *static_cast<const RtStr*>(n->data) == name)
            return true;
    }
    return false;
}

void RtDirConfig::setHidden(const RtStr& name, bool hide)
{
    if (hide) {
        RtStr base = RtBaseName(name);
        if (base.isNull() || isHidden(name) || isHidden(base))
            return;
        hidden_.append(base);
        return;
    }
    for (RtDLListNode* n = hidden_.head; n;) {
        RtDLListNode* next = n->next;
        if (!n->deleted && *static_cast<const RtStr*>(n->data) == name)
            delete static_cast<RtStr*>(hidden_.removeNode(n));
        n = next;
    }
}

bool RtDirConfig::read(std::istream& in)
{
    if (!readHeader(in)) {
        RtGlobalError("Unable to validate datafile header.");
        RtAddGlobalError(RtStr("Not a valid ") + kFileId + ".");
        return false;
    }
    return readBody(in);
}

bool RtDirConfig::readHeader(std::istream& in)
{
    return RtReadDirDataFileHeader(in, kFileId, kFileVersion);
}

bool RtDirConfig::readBody(std::istream& in)
{
    const RtStatusRecord* mark = RtGlobalStatus.newest();
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus))
            return false;
        if (tag.isNull())
            return true;
        if (tag == "HIDDEN_FILES") {
            parseHiddenFiles(value);
            if (errorSince(mark))
                return false;
        }
    }
}

bool RtDirConfig::parseHiddenFiles(RtStr text)
{
    clear();
    text.trimLeft();
    while (hasText(text)) {
        RtStr name;
        if (!RtParseQuotedString(text, name, &RtGlobalStatus))
            return false;
        text.trimLeft();
        hidden_.append(name);
    }
    return true;
}

bool RtDirConfig::write(std::ostream& out)
{
    bool ok = writeHeader(out);
    RtReportGlobalStatus();
    if (!ok)
        return false;
    ok = writeHiddenFiles(out);
    RtReportGlobalStatus();
    return ok;
}

bool RtDirConfig::writeHeader(std::ostream& out)
{
    return RtWriteDirDataFileHeader(out, kFileId, kFileVersion);
}

bool RtDirConfig::writeHiddenFiles(std::ostream& out)
{
    out << "HIDDEN_FILES {\n";
    RtDLListReadCursor c(hidden_);
    for (; c.isValid(); c.next()) {
        RtStr line = RtQuotedText(*static_cast<const RtStr*>(c.data()));
        // A name the file cannot hold would spoil the names after it.
        if (!RtLineReadsBackInBlock(line))
            continue;
        out << "  " << line << '\n';
    }
    out << "}\n";
    out.flush();
    return static_cast<bool>(out);
}

// ---- Event-loop hook ----

namespace {
RtEventLoopHook gEventLoopHook = nullptr;
}

void RtSetEventLoopHook(RtEventLoopHook hook)
{
    gEventLoopHook = hook;
}

bool RtHasEventLoopHook()
{
    return gEventLoopHook != nullptr;
}

int RtRunEventLoopHook(int wait)
{
    return gEventLoopHook ? gEventLoopHook(wait) : 0;
}
