/*
 * Covers crash-context printers, a signal reporter, program lookup, child processes, and user and
 * host queries. Child starts all meet in startChild: RtStartProcess and RtStartDetachedProcess
 * wrap it, RtRunCommand uses the first, and the two launchers use the second. An id from
 * RtStartProcess must go to RtWaitProcess, as RtRunCommand does, or the ended child stays a
 * zombie. RtLaunchApplication looks through the program directories before PATH, whereas
 * startChild and RtLaunchInTerminal search PATH alone. The crash stack is one process-wide object
 * whose pushes and pops must pair up.
 */
#include "base/RtProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/RtAppDirs.h"
#include "base/RtFile.h"

// ---- Crash information ----

RtCrashInfoStack& RtCrashInfoStack::instance()
{
    static RtCrashInfoStack stack;
    return stack;
}

void RtCrashInfoStack::push(const Entry& entry)
{
    // Tested before the write, so the tenth entry still fits at count 9 and an eleventh push
    // aborts instead of writing past the array.
    if (count >= MaxEntries)
        fail("overflow");
    entries[count++] = entry;
}

void RtCrashInfoStack::pop()
{
    if (count <= 0)
        fail("underflow");
    --count;
}

void RtCrashInfoStack::printOn(std::ostream& os) const
{
    if (count > MaxEntries)
        fail("printOn: invalid stack size");
    // Runs from the oldest entry to the newest. Each printer gets its whole entry, because the
    // typed function and its argument are stored there.
    for (int i = 0; i < count; ++i) {
        if (!entries[i].print_on_fn)
            fail("printOn: invalid print_on_fn");
        entries[i].print_on_fn(entries[i], os);
    }
}

void RtCrashInfoStack::fail(const char* text)
{
    // abort() need not flush stdio, hence the explicit fflush. Once RtInstallSignalHandlers has
    // run, the abort also passes through RtSignalHandler, which adds its own lines after this one.
    fprintf(stderr, "RtCrashInfoStack: %s\n", text);
    fflush(stderr);
    abort();
}

// ---- Signals ----

namespace {

// Used from the signal handler, so it calls write directly: stdio may hold a lock or a
// half-updated buffer at the moment the signal arrives.
void writeError(const char* text)
{
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t n = write(2, text, left);
        // An interrupted write has put out nothing, so the same bytes are tried again. Other
        // failures end the attempt, and a short write moves on by the n bytes that went out.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Answers fixed literals with their newline included, so the handler has nothing to format or
// allocate. Null means that only the heading line is written.
const char* signalLine(int sig)
{
    switch (sig) {
    case SIGHUP: return "hangup\n";
    case SIGINT: return "interrupt (rubout)\n";
    case SIGQUIT: return "quit (ASCII FS)\n";
    case SIGILL: return "illegal instruction\n";
    case SIGABRT: return "Abort\n";
    case SIGFPE: return "Arithmetic Exception\n";
    case SIGUSR1: return "User Signal 1\n";
    case SIGSEGV: return "Segmentation Fault\n";
    case SIGUSR2: return "User Signal 2\n";
    case SIGPIPE: return "Broken Pipe\n";
    case SIGALRM: return "Alarm Clock\n";
    case SIGTERM: return "Terminated\n";
    case SIGCHLD: return "Child Status Changed\n";
    case SIGCONT: return "Continued\n";
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: return "Stopped\n";
    default: return nullptr;
    }
}

} // namespace

void RtSignalHandler(int signalNumber)
{
    writeError("signal caught: \n");
    if (const char* line = signalLine(signalNumber))
        writeError(line);
    // abort() raises SIGABRT; with this handler still installed for it the
    // process would report and abort again without end.
    signal(SIGABRT, SIG_DFL);
    abort();
}

// Signals outside the chosen lists are not touched. A later call with fatalOnly true therefore
// does not take back handlers that an earlier call with false installed.
void RtInstallSignalHandlers(bool fatalOnly)
{
    static const int fatal[] = {SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV};
    // A child that ends (SIGCHLD) and job control (SIGTSTP, SIGTTIN,
    // SIGTTOU, SIGCONT) are part of normal work: they keep their defaults.
    static const int others[] = {SIGHUP, SIGINT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2};
    for (int sig : fatal)
        signal(sig, RtSignalHandler);
    if (!fatalOnly)
        for (int sig : others)
            signal(sig, RtSignalHandler);
}

// ---- Finding and launching programs ----

namespace {

// Turns a null string into "", since neither %s nor std::string accepts a null pointer.
const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// The directory test is needed because execute permission on a directory means search permission,
// which access() alone would accept.
bool isExecutableFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

// With PATH "/bin::/usr/bin/" and the name "ls" this tries "/bin/ls" and then "/usr/bin/ls". On
// failure *path keeps its old value.
bool RtFindExecutableInPath(const RtStr& name, RtStr* path)
{
    const char* searchPath = getenv("PATH");
    if (!searchPath || name.isNull())
        return false;
    const char* entry = searchPath;
    for (;;) {
        const char* end = strchr(entry, ':');
        size_t len = end ? static_cast<size_t>(end - entry) : strlen(entry);
        // An empty entry, which a shell reads as the current directory, is passed over.
        if (len > 0) {
            std::string candidate(entry, len);
            if (candidate.back() != '/')
                candidate += '/';
            candidate += name.c_str();
            if (isExecutableFile(candidate)) {
                if (path)
                    *path = RtStr(candidate.c_str());
                return true;
            }
        }
        if (!end)
            return false;
        entry = end + 1;
    }
}

// The order matters: RtFindApplicationDir takes the first match, so the bin directory wins over
// the directory of the running executable.
RtDArray<RtStr> RtAppProgramDirs()
{
    RtDArray<RtStr> dirs;
    dirs.append(RtAppBinDir());
    RtStr programDir = RtDirName(RtExecutablePath());
    if (!programDir.isNull())
        dirs.append(programDir);
    return dirs;
}

RtDArray<RtStr> RtSplitSearchPath(const RtStr& text)
{
    RtDArray<RtStr> out;
    if (text.isNull())
        return out;
    RtDArray<RtStr> pieces = RtSplit(text, ':');
    for (int i = 0; i < pieces.count; ++i)
        if (!pieces[i].isNull() && pieces[i].length() > 0)
            out.append(pieces[i]);
    return out;
}

// The list of program directories doubles as the record for the failure message. PATH is asked for
// only when those directories do not have the name. The test is RtFileExists, not
// isExecutableFile.
RtStr RtFindApplicationDir(const RtStr& name)
{
    RtDArray<RtStr> tried = RtAppProgramDirs();
    for (int i = 0; i < tried.count; ++i)
        if (RtFileExists(RtJoinPath(tried[i], name)))
            return tried[i];
    RtDArray<RtStr> searchPath = RtSplitSearchPath(RtRequireEnv("PATH"));
    for (int i = 0; i < searchPath.count; ++i) {
        // Recorded before the test, so that a failed search reports every directory it looked in.
        tried.append(searchPath[i]);
        if (RtFileExists(RtJoinPath(searchPath[i], name)))
            return searchPath[i];
    }
    fprintf(stderr, "Couldn't find application %s\n", textOf(name));
    for (int i = 0; i < tried.count; ++i)
        fprintf(stderr, "  looked in %s\n", textOf(tried[i]));
    return RtStr();
}

RtStr RtFindApplication(const RtStr& name)
{
    RtStr dir = RtFindApplicationDir(name);
    return dir.isNull() ? dir : RtJoinPath(dir, name);
}

void RtLaunchApplication(const RtStr& commandLine)
{
    RtStr line(textOf(commandLine));
    // The text is later glued to "$0"/, so a leading blank would split the directory from the
    // program name and the shell would try to run the directory.
    line.trimLeft();
    RtStr program = line.firstToken(" \t\n\r");
    if (program.isNull() || program.length() == 0)
        return;
    RtStr dir = RtFindApplicationDir(program);
    if (dir.isNull())
        return;
    // The script supplies its own slash: "/opt/x/" becomes "/opt/x", and "/" becomes empty, which
    // still yields "/prog". sh takes the word after the -c script as $0, and the quotes around it
    // keep a directory with spaces in one piece.
    while (dir.length() > 0 && dir[dir.length() - 1] == '/')
        dir = dir.left(dir.length() - 1);
    // The command line is the user's and goes to the shell as it is; the
    // directory reaches the shell only as $0, never as command text.
    RtDArray<RtStr> argv{RtStr("/bin/sh"), RtStr("-c"), RtStr("\"$0\"/") + line, dir};
    // Success means only that sh was started; whether the program then ran is not known here.
    if (!RtStartDetachedProcess(argv))
        fprintf(stderr, "Couldn't execute %s\n", textOf(commandLine));
}

void RtLaunchInTerminal(const RtStr& command, const char* title, const char* name)
{
    RtStr konsole, rxvt;
    bool useKonsole = RtFindExecutableInPath("konsole", &konsole);
    // rxvt is looked for only when konsole is missing, so konsole wins when both are installed.
    // The choice also decides the option spellings below.
    bool useRxvt = !useKonsole && RtFindExecutableInPath("rxvt", &rxvt);
    if (!useKonsole && !useRxvt) {
        RtAddGlobalError("Unable to execute terminal program.  Supported terminals are konsole and rxvt.");
        return;
    }
    RtDArray<RtStr> argv;
    argv.append(useKonsole ? konsole : rxvt);
    if (title) {
        argv.append(useKonsole ? "--title" : "-title");
        argv.append(title);
    }
    if (name) {
        argv.append(useKonsole ? "--name" : "-n");
        argv.append(name);
    }
    // Must follow the title and name options: the terminal takes everything after -e as the
    // command to run.
    argv.append("-e");
    argv.append("sh");
    argv.append("-c");
    // The semicolons make the echo and the read run even when the command fails, so its output
    // stays visible until Enter is pressed.
    argv.append(RtStr(textOf(command)) + ";echo \"Command COMPLETE\";read dummy_read_var");
    if (!RtStartDetachedProcess(argv))
        RtError(&RtGlobalStatus, "Unable to execute command \"%s\".", textOf(command));
}

// ---- Child processes ----

RtStr RtSafePathArg(const RtStr& path)
{
    // "-list" becomes "./-list" and still names the same file. An absolute path starts with '/'
    // and is never changed.
    if (!path.isNull() && path.length() > 0 && path[0] == '-')
        return RtStr("./") + path;
    return path;
}

namespace {

// A copy of fd at 3 or above, so that the dup2 calls onto 0 and 1 in the
// child cannot overwrite one another; -1 stays -1.
int highFd(int fd, std::vector<int>& toClose)
{
    // With input 1 and output 0, dup2(1, 0) would destroy the output before its turn. Copying also
    // means that source and target differ, so dup2 gives a descriptor without close-on-exec. Only
    // the copy enters toClose; the original stays the caller's.
    if (fd < 0 || fd > 2)
        return fd;
    int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy >= 0)
        toClose.push_back(copy);
    return copy;
}

void closeAll(const std::vector<int>& fds)
{
    for (int fd : fds)
        close(fd);
}

// In the child: every descriptor above standard error goes at exec, so a
// command inherits nothing the program had open (files, pipes of other
// commands). Marked close-on-exec rather than closed, so that the report
// pipe stays usable until the exec succeeds. maxFd is for kernels without
// close_range.
void closeOnExecAboveStandardError(long maxFd)
{
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    for (long fd = 3; fd < maxFd; ++fd)
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// errno is read first, before write can change it. An int is far below the pipe's atomic write
// size, so the parent reads either the whole number or nothing.
[[noreturn]] void childFailed(int reportFd)
{
    int e = errno;
    ssize_t ignored = write(reportFd, &e, sizeof e);
    (void)ignored;
    // Not exit(): the exit handlers and unflushed stdio buffers copied by fork belong to the
    // parent and must not run or be written twice.
    _exit(127);
}

// Answers once the exec has succeeded or failed. For a detached start the id is that of the middle
// process, already reaped, so it serves only as a sign of success and must not be waited for or
// signalled.
pid_t startChild(const RtDArray<RtStr>& argv, int stdinFd, int stdoutFd, bool detached,
                 int* errorNumber)
{
    int dummy;
    int& err = errorNumber ? *errorNumber : dummy;
    err = 0;
    if (argv.count == 0 || argv[0].isNull() || argv[0].length() == 0) {
        err = EINVAL;
        return -1;
    }
    RtStr program = argv[0];
    // A name with a slash is used as it stands. Otherwise program becomes the path found, while
    // the child still sees the caller's spelling as its argv[0].
    if (!strchr(program.c_str(), '/') && !RtFindExecutableInPath(argv[0], &program)) {
        err = ENOENT;
        return -1;
    }

    // Everything the child needs is made before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> words;
    for (int i = 0; i < argv.count; ++i)
        words.push_back(textOf(argv[i]));
    // These pointers lead into words, so words must be complete before they are taken and must not
    // change until the exec.
    std::vector<char*> args;
    for (std::string& w : words)
        args.push_back(&w[0]);
    args.push_back(nullptr);

    std::vector<int> toClose;
    // /dev/null gives end of file at once, so a background program does not take input meant for
    // this one.
    if (detached && stdinFd < 0) {
        int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (null >= 0)
            toClose.push_back(null);
        stdinFd = null;
    }
    int in = highFd(stdinFd, toClose);
    int out = highFd(stdoutFd, toClose);
    // A negative copy is a failure only where a real descriptor was given, since -1 stands for
    // inheriting. errno is saved before closeAll can overwrite it.
    if ((stdinFd >= 0 && in < 0) || (stdoutFd >= 0 && out < 0)) {
        err = errno;
        closeAll(toClose);
        return -1;
    }

    // The child reports a failed exec through this pipe; a successful exec
    // closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        err = errno;
        closeAll(toClose);
        return -1;
    }

    const long maxFd = sysconf(_SC_OPEN_MAX);
    pid_t pid = fork();
    if (pid == 0) {
        // The middle process exits at once, so the grandchild is adopted by the system, which
        // reaps it when it ends.
        if (detached) {
            pid_t grandchild = fork();
            if (grandchild < 0)
                childFailed(report[1]);
            if (grandchild > 0)
                _exit(0);
        }
        // The blocked-signal mask and ignored signals survive exec, unlike handlers. Without these
        // resets the command could start with signals blocked or miss the SIGPIPE that ends a
        // writer.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        if (in >= 0 && dup2(in, 0) < 0)
            childFailed(report[1]);
        if (out >= 0 && dup2(out, 1) < 0)
            childFailed(report[1]);
        closeOnExecAboveStandardError(maxFd);
        execv(program.c_str(), args.data());
        childFailed(report[1]);
    }

    int forkErrno = errno;
    // The parent's write end must go before the read below; while it is open, that read would
    // never see end of file after a successful exec.
    close(report[1]);
    closeAll(toClose);
    if (pid < 0) {
        close(report[0]);
        err = forkErrno;
        return -1;
    }
    // This wait is short, as the middle process ends right after its fork. If that fork failed,
    // the error number is already in the pipe for the read below.
    if (detached) {
        int ignored;
        while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
    }
    int childErrno = 0;
    ssize_t n;
    do
        n = read(report[0], &childErrno, sizeof childErrno);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    // End of file gives n == 0 and means the exec went through. A full int is the child's errno,
    // for example EACCES for a file that may not be executed.
    if (n == static_cast<ssize_t>(sizeof childErrno)) {
        err = childErrno;
        // The caller gets -1 and no id, so the failed child has to be reaped here.
        if (!detached) {
            int ignored;
            while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
            }
        }
        return -1;
    }
    return pid;
}

int openForOutput(const char* path)
{
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

} // namespace

pid_t RtStartProcess(const RtDArray<RtStr>& argv, int stdinFd, int stdoutFd, int* errorNumber)
{
    return startChild(argv, stdinFd, stdoutFd, false, errorNumber);
}

bool RtStartDetachedProcess(const RtDArray<RtStr>& argv, int* errorNumber)
{
    return startChild(argv, -1, -1, true, errorNumber) > 0;
}

RtProcessStatus RtWaitProcess(pid_t pid)
{
    RtProcessStatus result;
    int status = 0;
    pid_t r;
    do
        r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    // Happens for instance with ECHILD, when the id is no child of this process or was already
    // waited for.
    if (r < 0) {
        result.kind = RtProcessStatus::Unknown;
        result.code = errno;
    } else if (WIFEXITED(status)) {
        result.kind = RtProcessStatus::Exited;
        result.code = WEXITSTATUS(status);
    } else {
        result.kind = RtProcessStatus::Signaled;
        result.code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return result;
}

bool RtRunCommand(const RtDArray<RtStr>& argv, const RtStr& inputPath, const RtStr& outputPath,
                  RtStatus* status)
{
    if (!status)
        status = &RtGlobalStatus;
    const char* command = argv.count > 0 ? textOf(argv[0]) : "";
    int in = -1;
    int out = -1;
    if (!inputPath.isNull()) {
        in = open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            RtAddSystemError(status, errno);
            RtError(status, "Unable to open \"%s\".", inputPath.c_str());
            return false;
        }
    }
    if (!outputPath.isNull()) {
        // The file is emptied before the command starts, so a command that fails to start leaves
        // it empty, and the output path must not name the input file.
        out = openForOutput(outputPath.c_str());
        if (out < 0) {
            RtAddSystemError(status, errno);
            RtError(status, "Unable to create \"%s\".", outputPath.c_str());
            if (in >= 0)
                close(in);
            return false;
        }
    }
    int err = 0;
    pid_t pid = RtStartProcess(argv, in, out, &err);
    // The child holds its own duplicates by now, so these can be closed whether or not the start
    // succeeded.
    if (in >= 0)
        close(in);
    if (out >= 0)
        close(out);
    if (pid < 0) {
        // ENOENT for a bare name gets the hint about PATH. A name with a slash was never searched
        // for, so it gets the system error instead.
        if (err == ENOENT && !strchr(command, '/')) {
            RtError(status, "Cannot find command '%s'.\nThis command needs to be in your path.",
                    command);
        } else {
            RtAddSystemError(status, err);
            RtError(status, "Unable to run command '%s'.", command);
        }
        return false;
    }
    RtProcessStatus result = RtWaitProcess(pid);
    if (result.kind == RtProcessStatus::Exited && result.code != 0) {
        RtError(status, "Command '%s' failed with exit status %d.", command, result.code);
        return false;
    }
    if (result.kind == RtProcessStatus::Signaled) {
        RtError(status, "Command '%s' was ended by signal %d.", command, result.code);
        return false;
    }
    if (result.kind == RtProcessStatus::Unknown) {
        RtAddSystemError(status, result.code);
        RtError(status, "Unable to learn how command '%s' ended.", command);
        return false;
    }
    return true;
}

// ---- User, host, processes ----

bool RtUserInfo(RtStr* login, RtStr* fullName)
{
    // sysconf may answer -1 for no fixed limit, hence the fallback size. It is only a first guess:
    // the loop doubles the buffer while the entry does not fit.
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    int rc;
    while ((rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // A user id without an entry is not an error to getpwuid_r: it returns 0 and leaves found
    // null. Both outputs are then left alone.
    if (rc != 0 || !found)
        return false;
    if (login)
        *login = RtStr(found->pw_name ? found->pw_name : "");
    if (fullName)
        *fullName = RtStr(found->pw_gecos ? found->pw_gecos : "");
    return true;
}

RtStr RtHostName()
{
    char name[81];
    if (gethostname(name, sizeof name) != 0)
        name[0] = '\0';
    // A name cut to fit the array may come without a terminator. A failed call gives an empty
    // string.
    name[80] = '\0';
    return RtStr(name);
}

// Signal 0 delivers nothing and only runs the kernel's checks, so true means that the process
// exists and that this one may signal it.
bool RtProcessExists(pid_t pid)
{
    // 0 and negative ids name process groups, not a process.
    return pid > 0 && kill(pid, 0) == 0;
}
