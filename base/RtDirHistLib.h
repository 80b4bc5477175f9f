// Directory history: the process-wide memory of recently used directories,
// one list per context (a file dialog's name for itself), newest first. It
// can be bound to a history file that is read on load and rewritten after
// every change.
#ifndef RT_DIR_HIST_LIB_H
#define RT_DIR_HIST_LIB_H

#include <istream>
#include <ostream>

#include "base/RtList.h"
#include "base/RtStr.h"
#include "base/RtWorkspaceHandler.h"

class RtDirHistLib : public RtWorkspaceHandler::Client {
public:
    class Context {
    public:
        Context() {}
        explicit Context(const RtStr& n) : name(n) {}
        Context(const Context& other) : name(other.name), entries(other.entries) {}
        Context& operator=(const Context& other);
        ~Context() { entries.deleteAll(); }

        bool contains(const RtStr& text) const;
        // Puts the directory first, removing every entry that names the
        // same directory (with or without a trailing '/', $NAME expanded).
        void addEntry(const RtStr& dir);

        RtStr name;
        RtList<RtStr> entries;   // newest first
    };

    // The file keeps this many entries of each context, the newest.
    enum { MaxSavedEntries = 20 };

    static RtDirHistLib& instance();

    RtDirHistLib();
    ~RtDirHistLib() override;
    RtDirHistLib(const RtDirHistLib&) = delete;
    RtDirHistLib& operator=(const RtDirHistLib&) = delete;

    // Replaces out's entries by copies of the context's; empty for an
    // unknown context.
    void getEntries(const RtStr& context, RtList<RtStr>& out) const;
    // Saves afterwards when bound to a file.
    void addEntry(const RtStr& context, const RtStr& dir);
    // Does not save.
    void setEntries(const RtStr& context, const RtList<RtStr>& entries);
    bool hasEntry(const RtStr& context, const RtStr& dir) const;
    Context* findContext(const RtStr& name) const;
    void clear();
    int contextCount() const { return contexts_.length(); }

    // Binding to a file; a null path unbinds.
    void setFilePath(const RtStr& path) { filePath_ = path; }
    const RtStr& filePath() const { return filePath_; }
    // Entries below this variable's value are written as "$" + name + rest.
    void setPrefixVariable(const RtStr& name) { prefixVariable_ = name; }
    const RtStr& prefixVariable() const { return prefixVariable_; }

    // Errors go on RtGlobalStatus.
    void load();
    // True when the file was written completely (or nothing was to be
    // written because the history is unbound or the file is read-only).
    bool save();

    // Moves the file along with the data directory and reloads it.
    void workspaceChanged(const RtStr& oldDataDir) override;

    // True on success; errors go on RtGlobalStatus.
    bool read(std::istream& in);
    bool readHeader(std::istream& in);
    bool readContexts(std::istream& in);
    bool write(std::ostream& out);
    bool writeHeader(std::ostream& out);
    bool writeContexts(std::ostream& out);

    static const char* fileId();     // "Korvo Studios Directory History File"
    static double fileVersion();     // 1.00

    // The workspace handler new histories register with; none by default.
    static void setWorkspaceHandler(RtWorkspaceHandler* handler);
    static RtWorkspaceHandler* workspaceHandler();

private:
    Context* appendContext(const RtStr& name);
    bool readContext(const RtStr& text, Context& context);

    RtStr filePath_;
    RtStr prefixVariable_;
    RtList<Context> contexts_;
    RtWorkspaceHandler* registeredWith_;
};

#endif
