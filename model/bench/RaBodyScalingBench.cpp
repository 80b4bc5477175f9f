// Reading and writing a graphic scaling file of 10,000 bodies beside bare
// std::from_chars and std::to_chars loops over the same numbers, and
// flexing a model of 100,000 vertices (coincident vertices, then one ring
// of spreading); the ratios are printed at the end. Second sizes of half
// the bodies and vertices show that time grows linearly.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtList.h"
#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/bench/RtBenchRatio.h"
#include "model/RaBodyScaling.h"
#include "model/RaModel.h"
#include "model/RaPolygon.h"
#include "model/RaVertexFlexing.h"
#include "model/bench/RaBenchSupport.h"

namespace {

// The values follow from the id alone, so the same count always gives the same set. Turning by
// 0.37 radians per id about z keeps the rows orthonormal while signs and digits vary between
// bodies.
RaBodyScalingSet makeSet(int bodies)
{
    RaBodyScalingSet set;
    for (int id = 1; id <= bodies; ++id) {
        RaBodyScaling s;
        s.bodyId = id;
        s.weightedBodyId = id - 1;
        const float a = float(id) * 0.37f;
        const float c = std::cos(a), n = std::sin(a);
        const float rows[3][3] = {{c, n, 0}, {-n, c, 0}, {0, 0, 1}};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                s.rotation(r, k) = rows[r][k];
        s.scalingVector = RtPoint(1 + 0.5f * c, 1.25f, 0.75f + 0.1f * n);
        s.otoCorrection = RtPoint(12.5f * n, -3.25f * c, 0.001f * float(id));
        set.add(s, nullptr);
    }
    return set;
}

// The first call builds both sets, whichever is asked for; the benchmarks make it ahead of their
// timed loops. A count other than 10000 gets the set of 5000, so no other sizes may be registered.
const RaBodyScalingSet& scalings(int bodies)
{
    static const RaBodyScalingSet full = makeSet(10000);
    static const RaBodyScalingSet half = makeSet(5000);
    return bodies == 10000 ? full : half;
}

std::string fileOf(const RaBodyScalingSet& set)
{
    std::ostringstream os;
    set.write(os);
    return os.str();
}

// The numbers of a record and its correction entry, as the file holds them.
struct Numbers {
    std::vector<int> ints;      // 0 0 id, weighted id, 0; 0 id
    std::vector<double> reals;  // rotation, scale; correction
};

// The text loops rely on this order: per body seven integers and fifteen reals, bodies in array
// order. An empty slot adds to neither list, which keeps the two in step.
Numbers numbersOf(const RaBodyScalingSet& set)
{
    Numbers n;
    for (int i = 0; i < set.scalings.count; ++i)
        if (const RaBodyScaling* s = set.scalings[i]) {
            for (int v : {0, 0, s->bodyId, s->weightedBodyId, 0, 0, s->bodyId})
                n.ints.push_back(v);
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k)
                    n.reals.push_back(s->rotation(r, k));
            for (float v : {s->scalingVector.x, s->scalingVector.y, s->scalingVector.z, s->otoCorrection.x,
                            s->otoCorrection.y, s->otoCorrection.z})
                n.reals.push_back(v);
        }
    return n;
}

// The same numbers through to_chars: seven integers and fifteen reals per
// body.
char* toCharsNumbers(char* p, char* end, const Numbers& n)
{
    // Testing i alone is enough because both lists run out together: 10,000 bodies give 70,000
    // integers and 150,000 reals. The room in the block is not checked, so the caller must provide
    // it.
    size_t i = 0, r = 0;
    while (i < n.ints.size()) {
        for (int k = 0; k < 7; ++k) {
            p = std::to_chars(p, end, n.ints[i++]).ptr;
            *p++ = ' ';
        }
        for (int k = 0; k < 15; ++k) {
            // Exactly one character follows each number, a line break after every third real;
            // BM_FromChars depends on that when it steps over separators.
            p = std::to_chars(p, end, n.reals[r++], std::chars_format::fixed, 6).ptr;
            *p++ = k % 3 == 2 ? '\n' : ' ';
        }
    }
    return p;
}

std::string numbersText(const Numbers& n)
{
    // Sixteen characters hold any 32-bit integer with its separator. The reals of makeSet stay
    // below 13 in size and need at most 11 characters with theirs; much larger values could
    // outgrow the 32 in fixed form.
    std::vector<char> buf(n.ints.size() * 16 + n.reals.size() * 32 + 1);
    return std::string(buf.data(), toCharsNumbers(buf.data(), buf.data() + buf.size(), n));
}

void setCounters(benchmark::State& state, size_t bytes, int bodies)
{
    // Both arguments are for one iteration. The byte total has to be multiplied out here, while
    // the rate counter below applies the iteration count itself.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["bodies/s"] = benchmark::Counter(double(bodies), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ScalingWrite(benchmark::State& state)
{
    const int bodies = int(state.range(0));
    const RaBodyScalingSet& set = scalings(bodies);
    // A write ahead of the loop gives the length that each timed write must reproduce.
    const size_t bytes = fileOf(set).size();
    RaBench::BlockSink sink(bytes + 1024);
    std::ostream os(&sink);
    for (auto _ : state) {
        // Starting again at the front of the same block keeps buffer growth out of the time.
        sink.rewind();
        set.write(os);
        // The length is compared as well, so that output cut short without a stream error does not
        // pass as a result. SkipWithError does not leave the loop, hence the break.
        if (!os || sink.written() != bytes) {
            state.SkipWithError("write failed");
            break;
        }
        benchmark::DoNotOptimize(sink.data());
    }
    setCounters(state, bytes, bodies);
}

void BM_ScalingRead(benchmark::State& state)
{
    const int bodies = int(state.range(0));
    const std::string file = fileOf(scalings(bodies));
    for (auto _ : state) {
        // The stream and the set are made anew in each iteration, so setting them up and releasing
        // them is part of the measured time.
        RtISStream in(file.c_str());
        RaBodyScalingSet set;
        set.read(in, false);
        if (RtGlobalStatus.newestIsError() || set.scalingCount != bodies) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(set.scalings.data);
    }
    setCounters(state, file.size(), bodies);
}

void BM_ToChars(benchmark::State& state)
{
    const int bodies = int(state.range(0));
    const Numbers n = numbersOf(scalings(bodies));
    // The 1024 spare bytes are taken off again for the counters, which need the length of the
    // text.
    std::vector<char> block(numbersText(n).size() + 1024);
    for (auto _ : state) {
        char* p = toCharsNumbers(block.data(), block.data() + block.size(), n);
        benchmark::DoNotOptimize(p);
    }
    setCounters(state, block.size() - 1024, bodies);
}

void BM_FromChars(benchmark::State& state)
{
    const int bodies = int(state.range(0));
    const Numbers n = numbersOf(scalings(bodies));
    const std::string text = numbersText(n);
    // Sized beforehand, so that the loop stores in place and measures parsing without growth.
    std::vector<int> ints(n.ints.size());
    std::vector<float> reals(n.reals.size());
    for (auto _ : state) {
        const char* p = text.data();
        const char* end = text.data() + text.size();
        size_t i = 0, r = 0;
        while (i < ints.size()) {
            // The added 1 skips the separator. The text ends with one, so after the last number p
            // equals end.
            for (int k = 0; k < 7; ++k)
                p = std::from_chars(p, end, ints[i++]).ptr + 1;
            for (int k = 0; k < 15; ++k) {
                double d = 0;
                p = std::from_chars(p, end, d).ptr + 1;
                reals[r++] = float(d);
            }
        }
        benchmark::DoNotOptimize(ints.data());
        benchmark::DoNotOptimize(reals.data());
    }
    setCounters(state, text.size(), bodies);
}

// A chain of bodies, each a grid of quads 25 wide and 10 high whose top
// edge lies on the next body's bottom edge: vertices / 1000 bodies.
RaModel makeModel(int vertices)
{
    RaModel m;
    m.addReferenceBody();
    // 25 by 10 quads with four corners each make 1000 vertices, and a remainder below 1000 is
    // dropped. Quads share no vertices, so an inner grid point holds four coincident ones of the
    // same body.
    const int bodies = vertices / 1000;
    for (int b = 1; b <= bodies; ++b) {
        m.addBody(b, b - 1, ("b" + std::to_string(b)).c_str(), RtCoordSystem());
        for (int row = 0; row < 10; ++row)
            for (int col = 0; col < 25; ++col) {
                RaPolygon p;
                p.bodyId = b;
                RtDArray<RaVertex> v;
                // Body b reaches from y = b to b + 1, where its child begins. The top of row 9 may
                // miss b + 1 by a rounding error far below the tolerance of 0.001, so both edges
                // fall in the same cells and each side follows the other with weight 1/2.
                const float x = float(col), y = float(b) + 0.1f * float(row);
                for (const RtPoint& q : {RtPoint(x, y, 0), RtPoint(x + 1, y, 0), RtPoint(x + 1, y + 0.1f, 0),
                                         RtPoint(x, y + 0.1f, 0)})
                    v.append(RaVertex(q));
                p.setVertices(v);
                m.addPolygon(b, p);
            }
    }
    return m;
}

void BM_Flex(benchmark::State& state)
{
    const int vertices = int(state.range(0));
    // Built once ahead of the loop, so making the model is not timed.
    RaModel m = makeModel(vertices);
    const RtList<int> all;
    for (auto _ : state) {
        // Body 0 is the root of the chain, and the empty list admits every pair. The spread has to
        // come second, as it reads the effects this call puts on the shared edges.
        RaFlexCoincidentVertices(m, *m.bodies[0], all, 0.001f);
        m.spreadFlexEffects(all, 0.001f);
        if (RtGlobalStatus.newestIsError()) {
            state.SkipWithError("flexing failed");
            break;
        }
    }
    state.counters["vertices/s"] =
        benchmark::Counter(double(vertices), benchmark::Counter::kIsIterationInvariantRate);
}

// The two sizes are those scalings() can supply.
#define RA_SCALING_BENCH(name) BENCHMARK(name)->Arg(10000)->Arg(5000)->Unit(benchmark::kMillisecond)
RA_SCALING_BENCH(BM_ScalingRead);
RA_SCALING_BENCH(BM_FromChars);
RA_SCALING_BENCH(BM_ScalingWrite);
RA_SCALING_BENCH(BM_ToChars);
// Use multiples of 1000, or the rate would count vertices that makeModel left out.
BENCHMARK(BM_Flex)->Arg(100000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Each benchmark is named by its function, a slash and its argument, so these strings must
    // follow the registrations above. With linear growth the last three ratios come out near 2.
    RtBenchRunWithRatios(argc, argv, {
        {"scaling read / from_chars", "BM_ScalingRead/10000", "BM_FromChars/10000"},
        {"scaling write / to_chars", "BM_ScalingWrite/10000", "BM_ToChars/10000"},
        {"scaling read, 10000 / 5000 bodies", "BM_ScalingRead/10000", "BM_ScalingRead/5000"},
        {"scaling write, 10000 / 5000 bodies", "BM_ScalingWrite/10000", "BM_ScalingWrite/5000"},
        {"flexing, 100000 / 50000 vertices", "BM_Flex/100000", "BM_Flex/50000"},
    });
    return 0;
}
