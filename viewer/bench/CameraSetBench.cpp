// Reading and writing camera sets of 10,000 and 20,000 cameras, each beside
// a bare loop over the numbers of the same file: std::from_chars for the
// reader, std::to_chars into one buffer for the writer. The ratios to the
// loops are printed at the end; for the writer also the median ratio of
// writes each timed right after a run of the loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/RtSStream.h"
#include "base/RtReadTag.h"
#include "base/RtStatus.h"
#include "base/bench/RtBenchRatio.h"
#include "calib/RhCameraParams.h"
#include "calib/RhDlt.h"
#include "viewer/CameraParamsConversion.h"
#include "viewer/Cameras.h"
#include "viewer/bench/RingCalibration.h"

namespace {

// Makes the directory on the first call and gives the same one afterwards. The string is static,
// so the pointer stays valid between calls; mkdtemp writes the final name into pattern, which
// therefore has to be a writable array.
const char* tempDir()
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/CameraSetBench.XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        dir = pattern;
    }
    return dir.c_str();
}

void buildCameras(Cameras& cameras, int n)
{
    RhCalibrationData calibration;
    if (!FillRingCameras(calibration, n, WideRing))
        std::abort();
    cameras.setFromCalibration(calibration);
}

// numberTexts holds places in text, so text must not change once they are taken. numbers holds the
// same values parsed, in the same order, for the writer's loop.
struct SetFile {
    std::string path;
    std::string text;
    std::vector<std::pair<size_t, size_t>> numberTexts;  // offset, length
    std::vector<double> numbers;
};

// A first guess: '+' or a lone '-' passes here, but std::from_chars takes neither, and setFile
// then drops the token.
bool isNumberStart(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// The file of n cameras, written once, with the numbers it holds.
const SetFile& setFile(int n)
{
    // Entries of a std::map stay where they are when others are added, so the references handed
    // out remain valid.
    static std::map<int, SetFile> files;
    auto it = files.find(n);
    if (it != files.end())
        return it->second;
    SetFile& f = files[n];
    f.path = std::string(tempDir()) + "/bench" + std::to_string(n) + ".csf";
    Cameras cameras;
    buildCameras(cameras, n);
    cameras.writeCameraSet(f.path.c_str());
    cameras.setFromDlt(RhDlt_t());
    std::ifstream in(f.path);
    std::stringstream s;
    s << in.rdbuf();
    f.text = s.str();
    // Skip the version line: v1.00 is no number of the body.
    size_t pos = f.text.find('\n', f.text.find('\n') + 1);
    while (pos < f.text.size()) {
        const char c = f.text[pos];
        // A number has to follow a space, so digits inside a word do not count. In " -12.5 7" the
        // '-' at 1 gives end 6 and a length of 5.
        if (isNumberStart(c) && (pos == 0 || f.text[pos - 1] == ' ')) {
            size_t end = f.text.find_first_of(" \n", pos);
            double v;
            const std::from_chars_result r = std::from_chars(f.text.data() + pos, f.text.data() + end, v);
            // A token counts when it was read to its last character: 12ab stops at the 'a' and is
            // left out.
            if (r.ptr == f.text.data() + end) {
                f.numberTexts.emplace_back(pos, end - pos);
                f.numbers.push_back(v);
            }
            pos = end;
        } else {
            ++pos;
        }
    }
    return f;
}

void setCounters(benchmark::State& state, const SetFile& f, int n)
{
    // Counts the bytes of the file's text for readers, writers and bare loops alike, so their
    // rates are on one scale. Called after the loop, when the number of iterations is final.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
    state.counters["cameras"] = n;
    state.counters["numbers"] = double(f.numbers.size());
}

// Every number of the file through std::from_chars.
inline float fromCharsLoop(const SetFile& f)
{
    // The sum gives the parsed values a use; with DoNotOptimize at the caller the compiler cannot
    // drop the loop.
    float sum = 0.0f;
    const char* text = f.text.data();
    for (const auto& t : f.numberTexts) {
        float v = 0.0f;
        std::from_chars(text + t.first, text + t.first + t.second, v);
        sum += v;
    }
    return sum;
}

void BM_ReadSet(benchmark::State& state)
{
    const int n = int(state.range(0));
    // Fetched before the timed loop, because the first call for a count builds the cameras and
    // writes the file.
    const SetFile& f = setFile(n);
    for (auto _ : state) {
        Cameras cameras;
        cameras.readCameraSet(f.path.c_str());
        // Any record on the global status counts as a failure, so the status has to be empty when
        // the benchmark starts.
        if (RtGlobalStatus.hasRecords() || cameras.count != n) {
            state.SkipWithError("read failed");
            break;
        }
        // Clearing the cameras is not part of reading, so the clock is paused for it.
        state.PauseTiming();
        cameras.setFromDlt(RhDlt_t());
        state.ResumeTiming();
    }
    setCounters(state, f, n);
}

void BM_FromChars(benchmark::State& state)
{
    const int n = int(state.range(0));
    const SetFile& f = setFile(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(fromCharsLoop(f));
    setCounters(state, f, n);
}

void BM_WriteSet(benchmark::State& state)
{
    const int n = int(state.range(0));
    const SetFile& f = setFile(n);
    Cameras cameras;
    buildCameras(cameras, n);
    // Each write goes to the same path, over the file of the write before. The file is removed
    // afterwards so that main can remove the directory.
    const std::string path = std::string(tempDir()) + "/write.csf";
    for (auto _ : state) {
        cameras.writeCameraSet(path.c_str());
        if (RtGlobalStatus.hasRecords()) {
            state.SkipWithError("write failed");
            break;
        }
    }
    cameras.setFromDlt(RhDlt_t());
    std::remove(path.c_str());
    setCounters(state, f, n);
}

// The numbers of the file into buffer, which must hold them.
inline char* toCharsLoop(const SetFile& f, std::string& buffer)
{
    char* out = &buffer[0];
    char* const end = out + buffer.size();
    for (double v : f.numbers) {
        // General notation with 6 digits, like printf's %g: 123.456789 becomes 123.457 and 400
        // stays 400. ptr is the end of the text just written, where the separating space goes.
        out = std::to_chars(out, end, v, std::chars_format::general, 6).ptr;
        *out++ = ' ';
    }
    return out;
}

void BM_ToChars(benchmark::State& state)
{
    const int n = int(state.range(0));
    const SetFile& f = setFile(n);
    // Sized by the whole text of the file, keywords included, with 64 characters on top, while the
    // loop writes just the numbers and a space after each.
    std::string buffer(f.text.size() + 64, '\0');
    for (auto _ : state) {
        char* out = toCharsLoop(f, buffer);
        benchmark::DoNotOptimize(out);
    }
    setCounters(state, f, n);
}

// Per camera count, the ratio of a write to the bare loop run just before
// it, for every pair measured: on a shared machine both then see the same
// load, which the medians of the two separate benchmarks do not.
std::map<std::string, std::vector<double>>& pairedRatios()
{
    // Keyed by the label main prints. The library may call a benchmark several times while it
    // looks for an iteration count, and the pairs of those calls collect in one vector.
    static std::map<std::string, std::vector<double>> ratios;
    return ratios;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_ReadPairedWithFromChars(benchmark::State& state)
{
    const int n = int(state.range(0));
    const SetFile& f = setFile(n);
    std::vector<double>& ratios = pairedRatios()["read " + std::to_string(n) + " / from_chars, paired"];
    for (auto _ : state) {
        // The library's own time for this benchmark covers the loop and the read together. The
        // ratio comes from these three clock readings instead: a loop of 2 ms and a read of 5 ms
        // give 2.5.
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fromCharsLoop(f));
        const auto between = std::chrono::steady_clock::now();
        Cameras cameras;
        cameras.readCameraSet(f.path.c_str());
        const auto end = std::chrono::steady_clock::now();
        if (RtGlobalStatus.hasRecords() || cameras.count != n) {
            state.SkipWithError("read failed");
            break;
        }
        ratios.push_back(seconds(between, end) / seconds(start, between));
        state.PauseTiming();
        cameras.setFromDlt(RhDlt_t());
        state.ResumeTiming();
    }
    setCounters(state, f, n);
}

// The reader's part after the keywords: the records of the file, already
// read, into a calibration and from there into cameras. What it takes of
// the bare loop is no keyword reader's to win back.
void BM_ConvertPairedWithFromChars(benchmark::State& state)
{
    const int n = int(state.range(0));
    const SetFile& f = setFile(n);
    std::vector<RhCameraParams> records(static_cast<size_t>(n));
    {
        // The body starts after the second line break, as in setFile. The records are parsed once,
        // outside the clock, so that the loop below times just the way from records to cameras.
        const std::string body = f.text.substr(f.text.find('\n', f.text.find('\n') + 1) + 1);
        RtTagTextReader reader(body, RtTagTextReader::InPlace);
        // One entry is expected per camera, in file order. Anything less ends the program, since a
        // ratio over partly filled records would mean nothing.
        for (RhCameraParams& p : records) {
            RtTagEntry entry;
            if (!reader.read(entry, &RtGlobalStatus) || !entry.found || !p.parse(entry))
                std::abort();
        }
    }
    std::vector<double>& ratios = pairedRatios()["conversion " + std::to_string(n) + " / from_chars, paired"];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fromCharsLoop(f));
        const auto between = std::chrono::steady_clock::now();
        RhCalibrationData calibration;
        calibration.setCameraCount(n);
        for (int i = 0; i < n; ++i)
            setCameraFromParams(calibration, i, records[size_t(i)], 0);
        Cameras cameras;
        cameras.setFromCalibration(calibration);
        // Taken before the cameras are cleared and calibration is destroyed, so neither counts in
        // the ratio.
        const auto end = std::chrono::steady_clock::now();
        ratios.push_back(seconds(between, end) / seconds(start, between));
        state.PauseTiming();
        cameras.setFromDlt(RhDlt_t());
        state.ResumeTiming();
    }
    setCounters(state, f, n);
}

void BM_WritePairedWithToChars(benchmark::State& state)
{
    const int n = int(state.range(0));
    const SetFile& f = setFile(n);
    Cameras cameras;
    buildCameras(cameras, n);
    const std::string path = std::string(tempDir()) + "/paired.csf";
    std::string buffer(f.text.size() + 64, '\0');
    std::vector<double>& ratios = pairedRatios()["write " + std::to_string(n) + " / to_chars, paired"];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        char* out = toCharsLoop(f, buffer);
        benchmark::DoNotOptimize(out);
        const auto between = std::chrono::steady_clock::now();
        cameras.writeCameraSet(path.c_str());
        const auto end = std::chrono::steady_clock::now();
        if (RtGlobalStatus.hasRecords()) {
            state.SkipWithError("write failed");
            break;
        }
        ratios.push_back(seconds(between, end) / seconds(start, between));
    }
    cameras.setFromDlt(RhDlt_t());
    std::remove(path.c_str());
    setCounters(state, f, n);
}

// main looks the results up by the names made here, such as BM_ReadSet/10000: function, slash,
// argument. A count changed here has to change there too.
BENCHMARK(BM_ReadSet)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromChars)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSet)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePairedWithToChars)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPairedWithFromChars)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPairedWithFromChars)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    std::vector<RtBenchRatio> ratios;
    for (const std::string n : {"10000", "20000"}) {
        ratios.push_back({"read " + n + " / from_chars", "BM_ReadSet/" + n, "BM_FromChars/" + n});
        ratios.push_back({"write " + n + " / to_chars", "BM_WriteSet/" + n, "BM_ToChars/" + n});
    }
    // Twice the cameras: about 2 means that the time grows in step with their number, about 4 that
    // it grows with the square.
    ratios.push_back({"read 20000 / read 10000", "BM_ReadSet/20000", "BM_ReadSet/10000"});
    ratios.push_back({"write 20000 / write 10000", "BM_WriteSet/20000", "BM_WriteSet/10000"});
    RtBenchRunWithRatios(argc, argv, ratios);
    for (auto& paired : pairedRatios()) {
        std::vector<double>& r = paired.second;
        // A benchmark whose first pair failed has made its entry but stored nothing, and an empty
        // vector has no median.
        if (r.empty())
            continue;
        std::sort(r.begin(), r.end());
        // Of 5 sorted ratios this takes index 2, the middle one; of 4 also index 2, the upper of
        // the middle two.
        std::printf("%-44s %7.2fx  (median of %zu pairs)\n", paired.first.c_str(), r[r.size() / 2], r.size());
    }
    const std::string dir = tempDir();
    std::remove((dir + "/bench10000.csf").c_str());
    std::remove((dir + "/bench20000.csf").c_str());
    // rmdir takes an empty directory only, so the two set files go first.
    rmdir(dir.c_str());
    return 0;
}
