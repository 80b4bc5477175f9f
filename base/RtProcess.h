// Process services: the crash-information stack, the fatal-signal reporter,
// finding programs, starting child processes without a shell in between,
// and user, host and process queries.
#ifndef RT_PROCESS_H
#define RT_PROCESS_H

#include <cstdint>
#include <ostream>
#include <sys/types.h>

#include "base/RtArray.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

// ---- Crash information ----

// Context printers pushed around risky calls, printed when something goes
// badly wrong. Fixed size; every misuse is fatal.
class RtCrashInfoStack {
public:
    enum { MaxEntries = 10 };

    struct Entry {
        typedef void (*PrintOnFn)(const Entry& entry, std::ostream& os);
        // Holds a void (*)(const T&, std::ostream&) for the entry's T.
        typedef void (*AnyPrintFn)();

        PrintOnFn print_on_fn;
        AnyPrintFn print_info_on_fn_ptr;
        const void* arg_ptr; // not owned
    };

    static RtCrashInfoStack& instance();

    void push(const Entry& entry);
    void pop();
    int size() const { return count; }
    void printOn(std::ostream& os) const;

    // "RtCrashInfoStack: " + text on standard error, then abort.
    [[noreturn]] static void fail(const char* text);

    // The standard print_on_fn for an argument of type T.
    template <class T>
    static void _printEntryOn(const Entry& entry, std::ostream& os)
    {
        if (!entry.print_info_on_fn_ptr)
            fail("invalid print_info_on_fn_ptr");
        if (!entry.arg_ptr)
            fail("_printEntryOn: invalid arg_ptr");
        reinterpret_cast<void (*)(const T&, std::ostream&)>(entry.print_info_on_fn_ptr)(
            *static_cast<const T*>(entry.arg_ptr), os);
    }

    template <class T>
    static Entry makeEntry(void (*printer)(const T&, std::ostream&), const T* arg)
    {
        Entry e;
        e.print_on_fn = &_printEntryOn<T>;
        e.print_info_on_fn_ptr = reinterpret_cast<Entry::AnyPrintFn>(printer);
        e.arg_ptr = arg;
        return e;
    }

private:
    RtCrashInfoStack() : count(0), entries() {}

    int32_t count;
    Entry entries[MaxEntries];
};

// Pushes on construction and pops on destruction, so the entry leaves the
// stack however the guarded call is left. arg must outlive the scope.
template <class T>
class RtCrashInfoScope {
public:
    RtCrashInfoScope(void (*printer)(const T&, std::ostream&), const T& arg)
    {
        RtCrashInfoStack::instance().push(RtCrashInfoStack::makeEntry(printer, &arg));
    }
    ~RtCrashInfoScope() { RtCrashInfoStack::instance().pop(); }
    RtCrashInfoScope(const RtCrashInfoScope&) = delete;
    RtCrashInfoScope& operator=(const RtCrashInfoScope&) = delete;
};

// ---- Signals ----

// fatalOnly: SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS and SIGSEGV; otherwise
// also SIGHUP, SIGINT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1 and SIGUSR2.
// SIGCHLD and the job-control signals are left at their defaults.
void RtInstallSignalHandlers(bool fatalOnly);
// Reports the signal on standard error and aborts; never returns.
void RtSignalHandler(int signalNumber);

// ---- Finding and launching programs ----

// First PATH entry holding an executable file of that name.
bool RtFindExecutableInPath(const RtStr& name, RtStr* path = nullptr);
// The application's bin directory and the running program's directory.
RtDArray<RtStr> RtAppProgramDirs();
// The non-empty pieces of a ':'-separated list.
RtDArray<RtStr> RtSplitSearchPath(const RtStr& text);
// Directory holding the name (bin directory, program directory, PATH);
// null after a message on standard error.
RtStr RtFindApplicationDir(const RtStr& name);
RtStr RtFindApplication(const RtStr& name);
// Runs the command line in the background through sh, its program taken
// from the directory that RtFindApplicationDir finds.
void RtLaunchApplication(const RtStr& commandLine);
// Runs the command in a new konsole or rxvt window that waits for Enter
// when it is done. Failures go to RtGlobalStatus.
void RtLaunchInTerminal(const RtStr& command, const char* title, const char* name);

// ---- Child processes ----

// "./" before a relative path that begins with '-', so that a command does
// not take the path for an option.
RtStr RtSafePathArg(const RtStr& path);

struct RtProcessStatus {
    enum Kind { Exited, Signaled, Unknown };
    Kind kind;
    int code; // exit status, signal number, or errno of the failed wait
    bool succeeded() const { return kind == Exited && code == 0; }
};

// Starts argv[0] with the arguments (no shell). A program name without '/'
// is looked up on PATH first. Standard input and output go to the given
// descriptors (-1: inherited); standard error is inherited, and no other
// descriptor of the program reaches the child. Answers the child's id, or
// -1 with the error number in *errorNumber (ENOENT when the program is not
// found).
pid_t RtStartProcess(const RtDArray<RtStr>& argv, int stdinFd, int stdoutFd,
                     int* errorNumber = nullptr);
// As RtStartProcess, with standard input from /dev/null, and nobody waits
// for it (no zombie is left). True when the program was started.
bool RtStartDetachedProcess(const RtDArray<RtStr>& argv, int* errorNumber = nullptr);
// Waits for a child of RtStartProcess.
RtProcessStatus RtWaitProcess(pid_t pid);

// Runs argv and waits. Standard input is read from inputPath and standard
// output written to outputPath (created or truncated); a null path keeps the
// caller's stream. Failures are pushed onto status (null: RtGlobalStatus);
// true when the command exited with status 0.
bool RtRunCommand(const RtDArray<RtStr>& argv, const RtStr& inputPath, const RtStr& outputPath,
                  RtStatus* status);

// ---- User, host, processes ----

bool RtUserInfo(RtStr* login = nullptr, RtStr* fullName = nullptr);
// At most 80 characters.
RtStr RtHostName();
bool RtProcessExists(pid_t pid);

#endif
