// Small helpers shared by the unit tests of every library folder.
#ifndef RT_TEST_SUPPORT_H
#define RT_TEST_SUPPORT_H

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <ftw.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/RtStatus.h"

#if defined(__SANITIZE_ADDRESS__)
#define RT_TEST_SUPPORT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RT_TEST_SUPPORT_ASAN 1
#endif
#endif

namespace RtTest {

// The address sanitizer's allocator holds freed memory back for a while and
// copies on every realloc: a peak of memory measured under it is its own.
#ifdef RT_TEST_SUPPORT_ASAN
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Messages of a chain, newest first.
// GL drivers and toolkit plug-ins unloaded at exit leave their static data
// reading as leaked to LeakSanitizer: keep every library loaded so far to
// the end of the process.
inline void keepLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

inline std::vector<std::string> messages(const RtStatus& status)
{
    std::vector<std::string> out;
    for (const RtStatusRecord* r = status.newest(); r; r = r->older())
        out.push_back(r->message().isNull() ? "" : r->message().c_str());
    return out;
}

// A locale whose numbers differ from the classic ones: decimal comma,
// thousands grouped with dots.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Messages of a chain oldest first, the order they were recorded, with
// warnings marked "W:".
inline std::vector<std::string> recorded(const RtStatus& status)
{
    std::vector<std::string> out;
    for (const RtStatusRecord* r = status.newest(); r; r = r->older()) {
        std::string m = r->message().isNull() ? "" : r->message().c_str();
        out.insert(out.begin(), r->isWarning() ? "W:" + m : m);
    }
    return out;
}

// "<null>" for a null string, so that null and "" differ in failure output.
inline std::string show(const RtStr& s)
{
    return s.isNull() ? "<null>" : s.c_str();
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// True when anything, a dangling link included, stands at the path.
inline bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The names in a directory, sorted, without "." and "..".
inline std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline bool isSymlink(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A private directory, removed with all it holds when the object goes.
class TempDir
{
public:
    explicit TempDir(const char* tag = "rt")
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + tag + ".XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            m_path = buf.data();
    }
    ~TempDir()
    {
        if (!m_path.empty())
            nftw(m_path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    static int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
    {
        if (type == FTW_DP) {
            // Tests make directories read-only; open them up to empty them.
            chmod(path, 0700);
            rmdir(path);
        } else {
            unlink(path);
        }
        return 0;
    }

    std::string m_path;
};

// Lowers the soft file-size limit for its lifetime: writes past it fail
// with EFBIG, as on a full disk. SIGXFSZ is ignored meanwhile, so that a
// write of the test itself (captured output, say) cannot end the process;
// child processes inherit both.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        struct rlimit lower = m_saved;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_saved;
    void (*m_handler)(int);
};

// Runs body where file permissions bind: directly for an ordinary user;
// under root (as CI runs) in a forked child that drops to uid and gid 65534
// first. The body gets a fresh directory that it owns. Failures in the
// child are printed there and fail the test here.
inline void asPlainUser(const std::function<void(const std::string& dir)>& body)
{
    TempDir dir("plain");
    ASSERT_TRUE(dir.ok());
    if (geteuid() != 0) {
        body(dir.path());
        return;
    }
    const uid_t nobody = 65534;
    ASSERT_EQ(0, chown(dir.path().c_str(), nobody, nobody));
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
            std::fprintf(stderr, "cannot become uid %d\n", int(nobody));
            _exit(2);
        }
        body(dir.path());
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the checks as uid " << nobody << " failed (status " << status << "), see above";
}

// The most memory (resident, in bytes) that body took, run in a forked
// child whose peak is reset first, and the text body gave back; peakBytes
// is -1 when the child could not be run or measured.
struct PeakRun {
    long long peakBytes = -1;
    std::string result;
};

inline PeakRun peakMemoryOf(const std::function<std::string()>& body)
{
    PeakRun run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    if (pid == 0) {
        close(fds[0]);
        if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const std::string result = body();
        long long kb = -1;
        if (FILE* f = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1)
                    break;
            std::fclose(f);
        }
        const std::string out = std::to_string(kb) + "\n" + result;
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t w = write(fds[1], out.data() + done, out.size() - done);
            if (w <= 0)
                break;
            done += size_t(w);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const size_t lf = out.find('\n');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || lf == std::string::npos)
        return run;
    const long long kb = std::atoll(out.substr(0, lf).c_str());
    run.peakBytes = kb < 0 ? -1 : kb * 1024;
    run.result = out.substr(lf + 1);
    return run;
}

} // namespace RtTest

#endif
