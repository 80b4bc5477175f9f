// Start-up of both viewers to their first drawn picture, for calibrations of
// 100, 1000 and 5000 cameras on a ring, each beside a plain program that
// reads the same file and draws the same primitives (StartUpPlainView), and
// stagemap-qt also beside the same plain program in a Qt window
// (StartUpPlainQtView), whose start holds Qt's own. A
// run starts the program with the swap probe preloaded and stops the clock
// at the first buffer swap of its 3-D view drawn at its whole size, so every
// figure holds the whole start: loading, toolkit, window, GL context, reading, building and the
// first draw. Run it on an X server (scripts/with-xvfb.sh with a screen of
// 1600x1200x24). The ratios to the plain program are printed at the end.
//
//   StartUpBench --write_cal=N:PATH   writes the calibration of N cameras
//   StartUpBench --stagemap=PATH --stagemap_qt=PATH
//                                     times other builds of the programs
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/bench/RtBenchRatio.h"
#include "calib/RhCameraParams.h"
#include "viewer/CameraParamsConversion.h"
#include "viewer/Cameras.h"
#include "viewer/bench/RingCalibration.h"
#include "viewer/tests/TestProgram.h"

namespace {

const int Sizes[] = {100, 1000, 5000};

struct Program {
    const char* name;
    std::string path;
};

Program Programs[] = {
    {"plain", STARTUP_PLAIN_VIEW},
    {"plain-qt", STARTUP_PLAIN_QT_VIEW},
    {"stagemap", STAGEMAP_PROGRAM},
    {"stagemap-qt", STAGEMAP_QT_PROGRAM},
};

void writeCalibration(int n, const std::string& path)
{
    RhCalibrationData c;
    if (!FillRingCameras(c, n, LatticeBoxRing))
        std::exit(1);
    c.save(path.c_str());
    if (RtReportStatus(&RtGlobalStatus))
        std::exit(1);
}

const std::string& tempDir()
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/StartUpBench.XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        dir = pattern;
    }
    return dir;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

void removeTempDir()
{
    if (!tempDir().empty())
        nftw(tempDir().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

const std::string& calibrationFile(int n)
{
    static std::map<int, std::string> files;
    auto it = files.find(n);
    if (it != files.end())
        return it->second;
    std::string& path = files[n];
    path = tempDir() + "/ring" + std::to_string(n) + ".cal";
    writeCalibration(n, path);
    return path;
}

// Seconds from the start of the program to its first swap of a large
// window; negative when it ends or takes more than a minute first.
double timeToFirstPicture(const Program& program, const std::string& calibration)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    TestProgram run;
    run.setEnv("LD_PRELOAD", SWAP_PROBE);
    run.setEnv("RT_SWAP_FD", std::to_string(fds[1]));
    run.setEnv("RT_SWAP_MIN_AREA", "200000");
    run.setEnv("RT_SWAP_WHOLE", "1");
    run.setEnv("XDG_RUNTIME_DIR", run.home());
    const auto start = std::chrono::steady_clock::now();
    if (!run.start(program.path, {calibration})) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    close(fds[1]);
    pollfd p = {fds[0], POLLIN, 0};
    char byte = 0;
    const bool drawn = poll(&p, 1, 60000) == 1 && read(fds[0], &byte, 1) == 1;
    const auto end = std::chrono::steady_clock::now();
    close(fds[0]);
    run.stop();
    return drawn ? std::chrono::duration<double>(end - start).count() : -1;
}

void BM_StartUp(benchmark::State& state, const Program* program)
{
    const std::string& calibration = calibrationFile(int(state.range(0)));
    for (auto _ : state) {
        const double seconds = timeToFirstPicture(*program, calibration);
        if (seconds < 0) {
            state.SkipWithError("no picture");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["cameras"] = double(state.range(0));
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        int n = 0;
        char path[4096];
        if (std::sscanf(argv[i], "--write_cal=%d:%4095s", &n, path) == 2) {
            writeCalibration(n, path);
            return 0;
        }
        if (std::strncmp(argv[i], "--stagemap=", 11) == 0)
            Programs[2].path = argv[i] + 11;
        else if (std::strncmp(argv[i], "--stagemap_qt=", 14) == 0)
            Programs[3].path = argv[i] + 14;
        else
            rest.push_back(argv[i]);
    }
    argc = int(rest.size());
    argv = rest.data();
    std::vector<RtBenchRatio> ratios;
    for (const Program& p : Programs)
        for (int n : Sizes)
            benchmark::RegisterBenchmark((std::string("StartUp/") + p.name).c_str(), BM_StartUp, &p)
                ->Arg(n)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
    auto timed = [](const std::string& name, int n) {
        return "StartUp/" + name + "/" + std::to_string(n) + "/iterations:5/manual_time";
    };
    const std::pair<const char*, const char*> pairs[] = {
        {"stagemap", "plain"}, {"stagemap-qt", "plain"}, {"stagemap-qt", "plain-qt"}};
    for (int n : Sizes)
        for (const auto& pair : pairs)
            ratios.push_back({std::string(pair.first) + " / " + pair.second + " at " +
                                  std::to_string(n),
                              timed(pair.first, n), timed(pair.second, n)});
    RtBenchRunWithRatios(argc, argv, ratios);
    removeTempDir();
    return 0;
}
