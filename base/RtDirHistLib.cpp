/*
 * Holds the remembered directories in one list per context and moves them to and from a tagged
 * text file. load() and save() look after the path, its permissions and the messages, and hand a
 * stream to read() and write(), which treat the file header first and the contexts after it.
 * Adding an entry saves at once when a path is set, while setEntries() leaves saving to the
 * caller. Problems travel on RtGlobalStatus, so the reading code takes the newest record as a mark
 * beforehand and later asks whether an error has come on top of it.
 */
#include "base/RtDirHistLib.h"

#include <cstring>

#include "base/RtAppDirs.h"
#include "base/RtDataFileHeader.h"
#include "base/RtFile.h"
#include "base/RtInFile.h"
#include "base/RtReadTag.h"
#include "base/RtSaveFile.h"
#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/RtTagWriter.h"

namespace {

const char kFileId[] = "Korvo Studios Directory History File";
const double kFileVersion = 1.00;

// Looked up once, when a history is constructed. Set it before the first call of instance(),
// because a history that already exists keeps the handler it registered with.
RtWorkspaceHandler* gWorkspaceHandler = nullptr;

// Decisions rest on errors pushed by the current operation; an older error
// left on the process-wide chain by someone else must not change them.
bool errorSince(const RtStatusRecord* mark)
{
    // An unchanged newest record means that nothing was pushed since the mark; a newer record that
    // is not an error does not count either.
    return RtGlobalStatus.newest() != mark && RtGlobalStatus.newestIsError();
}

bool startsWith(const RtStr& s, const RtStr& prefix)
{
    if (s.isNull() || prefix.isNull())
        return false;
    return std::strncmp(s.c_str(), prefix.c_str(), std::strlen(prefix.c_str())) == 0;
}

// The successor is fetched before the node is taken out, since the node must not be used
// afterwards. removeNode() hands back the text, which is deleted here.
void removeEqual(RtList<RtStr>& list, const RtStr& text)
{
    for (RtDLListNode* n = list.head; n;) {
        RtDLListNode* next = n->next;
        if (!n->deleted && *static_cast<RtStr*>(n->data) == text)
            delete static_cast<RtStr*>(list.removeNode(n));
        n = next;
    }
}

} // namespace

// ---- Context ----

RtDirHistLib::Context& RtDirHistLib::Context::operator=(const Context& other)
{
    if (this != &other) {
        name = other.name;
        entries = other.entries;
    }
    return *this;
}

bool RtDirHistLib::Context::contains(const RtStr& text) const
{
    for (RtDLListNode* n = entries.head; n; n = n->next) {
        if (!n->deleted && *static_cast<const RtStr*>(n->data) == text)
            return true;
    }
    return false;
}

void RtDirHistLib::Context::addEntry(const RtStr& dir)
{
    if (dir.isNull())
        return;
    int len = dir.length();
    // The same directory in its other spelling: "/a/b/" gives "/a/b", and "/a/b" gives "/a/b/".
    RtStr other = (len > 0 && dir[len - 1] == '/') ? dir.left(len - 1) : dir + "/";
    // Stored entries are compared as they stand and just the new text is expanded: adding
    // "$HOME/x" also drops a stored "/home/u/x" when HOME is "/home/u". dir must not refer to a
    // text inside this list, because an equal entry is deleted before prepend() reads dir.
    removeEqual(entries, dir);
    removeEqual(entries, other);
    removeEqual(entries, RtExpandEnvVars(other));
    removeEqual(entries, RtExpandEnvVars(dir));
    entries.prepend(dir);
}

// ---- History ----

RtDirHistLib& RtDirHistLib::instance()
{
    // Never destroyed: file dialogs may use it until the very end.
    static RtDirHistLib* history = new RtDirHistLib;
    return *history;
}

RtDirHistLib::RtDirHistLib() : registeredWith_(gWorkspaceHandler)
{
    if (registeredWith_)
        registeredWith_->addClient(this);
}

RtDirHistLib::~RtDirHistLib()
{
    contexts_.deleteAll();
    // Uses the handler remembered at construction, as the global one may have been exchanged
    // since. That handler has to outlive this history.
    if (registeredWith_)
        registeredWith_->removeClient(this);
}

void RtDirHistLib::setWorkspaceHandler(RtWorkspaceHandler* handler)
{
    gWorkspaceHandler = handler;
}

RtWorkspaceHandler* RtDirHistLib::workspaceHandler()
{
    return gWorkspaceHandler;
}

const char* RtDirHistLib::fileId() { return kFileId; }
double RtDirHistLib::fileVersion() { return kFileVersion; }

RtDirHistLib::Context* RtDirHistLib::findContext(const RtStr& name) const
{
    // Nodes marked deleted can still be linked and are passed over. If a file held two contexts of
    // the same name, the first one answers, because readContexts() appends without merging.
    for (RtDLListNode* n = contexts_.head; n; n = n->next) {
        if (!n->deleted && static_cast<Context*>(n->data)->name == name)
            return static_cast<Context*>(n->data);
    }
    return nullptr;
}

RtDirHistLib::Context* RtDirHistLib::appendContext(const RtStr& name)
{
    // The returned pointer refers to the list's own element and is good until clear() or a load.
    return static_cast<Context*>(contexts_.append(Context(name))->data);
}

void RtDirHistLib::getEntries(const RtStr& context, RtList<RtStr>& out) const
{
    out.deleteAll();
    if (Context* c = findContext(context))
        out.appendAll(c->entries);
}

void RtDirHistLib::addEntry(const RtStr& context, const RtStr& dir)
{
    Context* c = findContext(context);
    if (!c)
        c = appendContext(context);
    c->addEntry(dir);
    // The result of save() is dropped here; a failure shows through the status messages alone.
    if (!filePath_.isNull())
        save();
}

void RtDirHistLib::setEntries(const RtStr& context, const RtList<RtStr>& entries)
{
    Context* c = findContext(context);
    if (!c)
        c = appendContext(context);
    // A caller may pass the very list it reached through findContext(); that list needs no copying
    // onto itself.
    if (&c->entries != &entries)
        c->entries = entries;
}

bool RtDirHistLib::hasEntry(const RtStr& context, const RtStr& dir) const
{
    Context* c = findContext(context);
    return c && c->contains(dir);
}

void RtDirHistLib::clear()
{
    contexts_.deleteAll();
}

void RtDirHistLib::load()
{
    if (filePath_.isNull())
        return;
    const char* path = filePath_.c_str();
    // A file that does not exist yet is no error: the history simply starts empty, and whatever
    // was in memory goes.
    if (!RtFileExists(path) || !RtFileIsReadable(path)) {
        clear();
        return;
    }
    RtInFile in(path, &RtGlobalStatus, RtInFile::TypeOnly);
    if (!in.is_open()) {
        RtGlobalError("Unable to open \"%s\".", path);
        clear();
        return;
    }
    // The mark is taken after opening, so the verdict rests on errors pushed while reading. On
    // failure the contexts read so far are dropped too, which leaves no half-loaded history.
    const RtStatusRecord* mark = RtGlobalStatus.newest();
    read(in);
    if (errorSince(mark)) {
        RtGlobalError("Unable to read \"%s\".", path);
        clear();
    }
}

bool RtDirHistLib::save()
{
    if (filePath_.isNull())
        return true;
    const char* path = filePath_.c_str();

    if (RtAppHasDataDir()) {
        RtStr dataDir = RtAppDataDir();
        if (startsWith(filePath_, dataDir)) {
            // A missing data directory is not created: nothing is written and the call counts as a
            // success. Directories between it and the file are created below.
            if (!RtIsDirectory(dataDir.c_str(), true))
                return true;
            RtStr dir;
            RtSplitPath(filePath_, &dir);
            if (!dir.isNull() && !RtFileExists(dir.c_str()))
                RtMakeDirPath(dir);
        }
    }

    if (RtFileExists(path) && !RtFileIsWritable(path))
        return true;

    // The old file stays until a complete new one replaces it.
    RtSaveFile out;
    if (!out.open(path, &RtGlobalStatus)) {
        RtGlobalWarning("Unable to save file \"%s\".", path);
        // A failed open is reported on the spot, whereas a failed write further down leaves its
        // error on the chain for the caller.
        RtReportGlobalStatus();
        return false;
    }
    if (!write(out.stream()) || !out.commit()) {
        RtGlobalError("Unable to save file \"%s\".", path);
        return false;
    }
    return true;
}

void RtDirHistLib::workspaceChanged(const RtStr& oldDataDir)
{
    if (filePath_.isNull() || !startsWith(filePath_, oldDataDir))
        return;
    // RtAppDataDir() must already answer the new directory when this is called. With "/a/data"
    // moving to "/b/data", "/a/data/hist" becomes "/b/data/hist". The load that follows replaces
    // the lists in memory; they are not saved to the new place first.
    filePath_ = RtAppDataDir() + filePath_.mid(oldDataDir.length());
    load();
}

bool RtDirHistLib::read(std::istream& in)
{
    // Contexts are cleared in readContexts(), so a refused header leaves the present ones alone as
    // far as read() is concerned.
    return readHeader(in) && readContexts(in);
}

bool RtDirHistLib::readHeader(std::istream& in)
{
    return RtReadDirDataFileHeader(in, kFileId, kFileVersion);
}

bool RtDirHistLib::readContexts(std::istream& in)
{
    clear();
    const RtStatusRecord* mark = RtGlobalStatus.newest();
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus))
            return false;
        // A successful read without a tag marks the end of the input. Tags other than CONTEXT are
        // skipped.
        if (tag.isNull())
            return true;
        if (tag != "CONTEXT")
            continue;
        Context context;
        readContext(value, context);
        // The error chain decides, not the answer of readContext(). The mark dates from before the
        // loop, and a context is appended after this test has passed.
        if (errorSince(mark)) {
            RtGlobalError("Unable to read entry from CONTEXT section.");
            return false;
        }
        contexts_.append(context);
    }
}

bool RtDirHistLib::readContext(const RtStr& text, Context& context)
{
    const RtStatusRecord* mark = RtGlobalStatus.newest();
    RtStr body(text.isNull() ? "" : text.c_str());
    RtISStream in(body.c_str());
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus))
            return false;
        if (tag.isNull())
            return true;
        if (tag == "NAME") {
            RtStr name;
            if (!RtParseQuotedString(value, name, &RtGlobalStatus)) {
                RtGlobalError("Unable to read value for NAME.");
                return false;
            }
            context.name = name;
        } else if (tag == "ENTRIES") {
            RtList<RtStr> lines;
            // Only complete lines count; a last line without its line end
            // is not an entry.
            const char* s = value.isNull() ? "" : value.c_str();
            // "/a\n/b\n" yields "/a" and "/b", while "/a\n/b" yields "/a" alone. Variables are
            // expanded here, which undoes the shortening done by writeContexts().
            while (const char* end = std::strchr(s, '\n')) {
                RtStr line(s, int(end - s));
                line.trimLeft();
                line.trimRight();
                line.expandEnvVars();
                lines.append(line);
                s = end + 1;
            }
            if (errorSince(mark)) {
                lines.deleteAll();
                RtGlobalError("Unable to read ENTRIES section.");
                return false;
            }
            // Assigned, not appended: a second ENTRIES section in the same context replaces the
            // first.
            context.entries = lines;
            lines.deleteAll();
        }
    }
}

bool RtDirHistLib::write(std::ostream& out)
{
    // Decided by this write, not by whatever is newest on the chain.
    return writeHeader(out) && writeContexts(out);
}

bool RtDirHistLib::writeHeader(std::ostream& out)
{
    return RtWriteDirDataFileHeader(out, kFileId, kFileVersion);
}

bool RtDirHistLib::writeContexts(std::ostream& out)
{
    RtDLListReadCursor c(contexts_);
    for (; c.isValid(); c.next()) {
        const Context& context = *static_cast<const Context*>(c.data());
        RtStr nameLine = RtStr("NAME: ") + RtQuotedText(context.name);
        // A name the file cannot hold would spoil every context after it.
        if (!RtLineReadsBackInBlock(nameLine))
            continue;
        out << "CONTEXT {\n";
        out << "  " << nameLine << '\n';
        out << "  ENTRIES {\n";
        RtDLListReadCursor e(context.entries);
        // i counts the entries looked at, not those written, so an entry skipped below still uses
        // up one of the places.
        for (int i = 0; e.isValid() && i < MaxSavedEntries; e.next(), ++i) {
            // Works on a copy, so that shortening the text for the file leaves the entry in memory
            // as it is. The check below has to follow the shortening, because the shortened text
            // is what gets written.
            RtStr entry(*static_cast<const RtStr*>(e.data()));
            if (!prefixVariable_.isNull())
                entry.collapseEnvPrefix(prefixVariable_.c_str());
            if (!RtLineReadsBackInBlock(entry))
                continue;
            out << "    " << entry << '\n';
        }
        out << "  }\n";
        out << "}\n";
    }
    // Flushing first brings failures of buffered output into the stream's state before that state
    // becomes the answer.
    out.flush();
    return static_cast<bool>(out);
}
