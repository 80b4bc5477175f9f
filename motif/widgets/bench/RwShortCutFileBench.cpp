// Loading and saving short-cut files of 5,000 to 40,000 functions, each size
// doubled to show that the time grows linearly, beside bare loops over the
// same file: the keyword reader alone over every entry for loading, the
// file's blocks written one by one for saving. Before each load the table
// holds every other function of the file with another key, so that a load
// both rebinds known functions and adds new ones. The ratios are printed at
// the end; run with --benchmark_repetitions to have them taken from the
// medians.
#include <benchmark/benchmark.h>

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/RtDataFileHeader.h"
#include "base/RtInFile.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "base/RtSaveFile.h"
#include "base/RtStatus.h"
#include "base/bench/RtBenchRatio.h"
#include "motif/widgets/RwShortCutManager.h"

namespace {

const int kSizes[] = {5000, 10000, 20000, 40000};

const char* tempDir()
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/RwShortCutFileBench.XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        dir = pattern;
    }
    return dir.c_str();
}

void clearTable()
{
    while (!RwShortCutManager::functions().empty()) {
        const RwWidgetShortCut& f = RwShortCutManager::functions().back();
        RwShortCutManager::removeFunction(f.name, f.keep);
    }
}

// The keys the functions cycle through; every eighth function has none.
KeySym keyOf(int i)
{
    static const std::vector<KeySym> keys = [] {
        std::vector<KeySym> k;
        for (KeySym c = XK_A; c <= XK_Z; ++c)
            k.push_back(c);
        for (KeySym c = XK_F1; c <= XK_F12; ++c)
            k.push_back(c);
        for (KeySym c = XK_KP_0; c <= XK_KP_9; ++c)
            k.push_back(c);
        return k;
    }();
    return keys[size_t(i) % keys.size()];
}

int modifiersOf(int i)
{
    const int bits = (i / 3) % 8;
    return ((bits & 1) ? ShiftMask : 0) | ((bits & 2) ? ControlMask : 0) |
           ((bits & 4) ? Mod1Mask : 0);
}

RtStr nameOf(int i)
{
    return RtStr().format("Function %d", i);
}

// The table the file of n is written from. Keys repeat: a load of the
// file leaves each key to the last function that names it.
void registerAll(int n)
{
    clearTable();
    for (int i = 0; i < n; ++i) {
        if (i % 8 == 7)
            RwShortCutManager::addNamedFunction(nameOf(i), true);
        else
            RwShortCutManager::addFunction(nameOf(i), keyOf(i), modifiersOf(i));
    }
}

// What the table holds before each load of n: the even functions, bound to
// the key after their own.
void registerHalf(int n)
{
    for (int i = 0; i < n; i += 2)
        RwShortCutManager::addFunction(nameOf(i), keyOf(i + 1), modifiersOf(i));
}

struct KeyFile {
    std::string path;
    std::string text;
    std::vector<std::string> blocks;  // the text of each SHORT_CUT block
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file of n functions, written once by the manager itself.
const KeyFile& keyFile(int n)
{
    static std::map<int, KeyFile> files;
    auto it = files.find(n);
    if (it != files.end())
        return it->second;
    KeyFile& f = files[n];
    f.path = std::string(tempDir()) + "/keys" + std::to_string(n) + ".sc";
    registerAll(n);
    RwShortCutManager::save(f.path.c_str());
    clearTable();
    if (RtGlobalStatus.hasRecords())
        std::abort();
    f.text = readFile(f.path);
    const std::string start = "SHORT_CUT {\n";
    for (size_t pos = f.text.find(start); pos != std::string::npos;) {
        const size_t next = f.text.find(start, pos + 1);
        f.blocks.push_back(f.text.substr(pos, next == std::string::npos ? next : next - pos));
        pos = next;
    }
    if (f.blocks.size() != size_t(n))
        std::abort();
    return f;
}

void setCounters(benchmark::State& state, const KeyFile& f, int n)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.text.size()));
    state.counters["functions"] = n;
}

void BM_Load(benchmark::State& state)
{
    const int n = int(state.range(0));
    const KeyFile& f = keyFile(n);
    clearTable();
    registerHalf(n);
    for (auto _ : state) {
        RwShortCutManager::load(f.path.c_str());
        if (RtGlobalStatus.hasRecords() || RwShortCutManager::functions().size() != size_t(n)) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        RwShortCutManager::removeUnusedFunctions();
        RwShortCutManager::resetToDefaults();
        state.ResumeTiming();
    }
    clearTable();
    setCounters(state, f, n);
}

int parseEntries(RtTagTextReader& reader)
{
    int count = 0;
    for (;;) {
        RtTagEntry e;
        if (!reader.read(e, &RtGlobalStatus))
            return -1;
        if (!e.found)
            return count;
        ++count;
        if (!e.isValue) {
            RtTagTextReader block(e);
            const int inner = parseEntries(block);
            if (inner < 0)
                return -1;
            count += inner;
        } else {
            RtStr value(e.value.data(), int(e.value.size())), text;
            if (!RtParseQuotedString(value, text, &RtGlobalStatus))
                return -1;
        }
    }
}

// The file read as a load reads it, without the table: the header, then
// the body in memory, every entry through the keyword reader and every
// value through the quoted-string parser. The count of entries read.
int parseLoop(const KeyFile& f)
{
    RtInFile in(f.path.c_str(), &RtGlobalStatus);
    if (!RtReadDirDataFileHeader(in, "Ryn Short Cut File", 1.0))
        return -1;
    std::string storage;
    RtTagTextReader reader(RtReadRest(in, storage), RtTagTextReader::InPlace);
    return parseEntries(reader);
}

void BM_Parse(benchmark::State& state)
{
    const int n = int(state.range(0));
    const KeyFile& f = keyFile(n);
    for (auto _ : state) {
        const int entries = parseLoop(f);
        if (entries < n) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(entries);
    }
    setCounters(state, f, n);
}

void BM_Save(benchmark::State& state)
{
    const int n = int(state.range(0));
    const KeyFile& f = keyFile(n);
    registerAll(n);
    const std::string path = std::string(tempDir()) + "/save.sc";
    for (auto _ : state) {
        RwShortCutManager::save(path.c_str());
        if (RtGlobalStatus.hasRecords()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    clearTable();
    if (readFile(path) != f.text)
        state.SkipWithError("the saved file differs");
    std::remove(path.c_str());
    setCounters(state, f, n);
}

// The same bytes through the same kind of file, block by block.
void BM_Write(benchmark::State& state)
{
    const int n = int(state.range(0));
    const KeyFile& f = keyFile(n);
    const std::string path = std::string(tempDir()) + "/write.sc";
    for (auto _ : state) {
        RtSaveFile file;
        if (!file.open(path.c_str(), &RtGlobalStatus)) {
            state.SkipWithError("write failed");
            break;
        }
        std::ostream& out = file.stream();
        out << "Ryn Short Cut File\nv1.00\n";
        for (const std::string& block : f.blocks)
            out << block;
        if (!file.commit()) {
            state.SkipWithError("write failed");
            break;
        }
    }
    std::remove(path.c_str());
    setCounters(state, f, n);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int n : kSizes)
        b->Arg(n);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Load)->Apply(sizes);
BENCHMARK(BM_Parse)->Apply(sizes);
BENCHMARK(BM_Save)->Apply(sizes);
BENCHMARK(BM_Write)->Apply(sizes);

}  // namespace

int main(int argc, char** argv)
{
    std::vector<RtBenchRatio> ratios;
    const char* kinds[][3] = {{"load", "BM_Load", "BM_Parse"}, {"save", "BM_Save", "BM_Write"}};
    for (const auto& k : kinds) {
        for (size_t i = 1; i < sizeof kSizes / sizeof kSizes[0]; ++i)
            ratios.push_back({std::string(k[0]) + " " + std::to_string(kSizes[i]) + " / " +
                                  std::to_string(kSizes[i - 1]),
                              std::string(k[1]) + "/" + std::to_string(kSizes[i]),
                              std::string(k[1]) + "/" + std::to_string(kSizes[i - 1])});
        for (int n : kSizes)
            ratios.push_back({std::string(k[0]) + " " + std::to_string(n) + " / bare loop",
                              std::string(k[1]) + "/" + std::to_string(n),
                              std::string(k[2]) + "/" + std::to_string(n)});
    }
    RtBenchRunWithRatios(argc, argv, ratios);
    for (int n : kSizes)
        std::remove((std::string(tempDir()) + "/keys" + std::to_string(n) + ".sc").c_str());
    rmdir(tempDir());
    return 0;
}
