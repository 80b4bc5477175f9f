// A directory's own configuration file, ".korvo_dir_config": the names of
// files to hide in that directory's listing. Also the event-loop hook that
// may replace the toolkit's event processing in modal loops, and RtUnconst.
#ifndef RT_DIR_CONFIG_H
#define RT_DIR_CONFIG_H

#include <istream>
#include <ostream>

#include "base/RtList.h"
#include "base/RtStr.h"

class RtDirConfig {
public:
    RtDirConfig() {}
    RtDirConfig(const RtDirConfig& other) : hidden_(other.hidden_) {}
    RtDirConfig& operator=(const RtDirConfig& other);
    ~RtDirConfig() { clear(); }

    static RtStr fileName();
    // dir + "/" (unless dir ends in one) + fileName(); dir must not be empty.
    static RtStr filePath(const RtStr& dir);

    // Replaces the names by those of the directory's file. A missing or
    // unreadable file is no error; read errors are printed and cleared.
    void load(const RtStr& dir);
    // Writes the file; problems are printed and cleared. True when the file
    // was written completely.
    bool save(const RtStr& dir);

    bool isHidden(const RtStr& name) const;
    // Hiding appends the name's last path component unless already listed;
    // unhiding removes every entry equal to the name.
    void setHidden(const RtStr& name, bool hide);
    void clear() { hidden_.deleteAll(); }

    const RtList<RtStr>& hiddenNames() const { return hidden_; }

    // Errors go on RtGlobalStatus. True on success.
    bool read(std::istream& in);
    bool readHeader(std::istream& in);
    bool readBody(std::istream& in);
    bool parseHiddenFiles(RtStr text);

    // False when a write failed; the reasons are printed and cleared.
    bool write(std::ostream& out);
    bool writeHeader(std::ostream& out);
    bool writeHiddenFiles(std::ostream& out);

    static const char* fileId();        // "Korvo Studios Directory Configuration File"
    static double fileVersion();        // 1.00

private:
    RtList<RtStr> hidden_;
};

// ---- Event-loop hook ----

// wait 1: wait for and process one event; wait 0: process a pending event
// if there is one, and answer 0 when there was none.
typedef int (*RtEventLoopHook)(int wait);

void RtSetEventLoopHook(RtEventLoopHook hook);
bool RtHasEventLoopHook();
// The hook's answer; 0 when none is installed.
int RtRunEventLoopHook(int wait);

// For toolkit calls that take writable pointers to texts they never change.
inline char* RtUnconst(const char* text)
{
    return const_cast<char*>(text);
}

#endif
