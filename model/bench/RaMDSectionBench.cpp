// Reading and writing the two sections that grow with a model, VERTICES
// (coordinates) and GEOMETRY (polygons and textured polygons), beside bare
// std::from_chars and std::to_chars loops over the same numbers, and the
// ratios of the two.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/bench/RtBenchRatio.h"
#include "model/RaMDGeometry.h"
#include "model/RaMDVertices.h"
#include "model/bench/RaBenchSupport.h"

namespace {

// The polygons index into these vertices, so kVertices also bounds the indices that geometry()
// makes.
const int kVertices = 20000;
const int kPolygons = 20000;

const RaMDVertices& vertexSet()
{
    // Filling the set inside the initializer lets it be const and runs the loop once, on the first
    // call.
    static const RaMDVertices set = [] {
        RaMDVertices v;
        v.name = "body_vertices";
        v.coordinates.resizeStorage(kVertices);
        for (int i = 0; i < kVertices; ++i)
            v.coordinates[i] = RtPoint(std::sin(i * 0.37f) * 25.0f, std::cos(i * 0.11f) * 3.0f, i * 0.001f);
        return v;
    }();
    return set;
}

// Quads over the vertices, half of them textured.
const RaMDGeometry& geometry()
{
    static const RaMDGeometry g = [] {
        RaMDGeometry geo;
        geo.bodyName = "body";
        geo.verticesName = "body_vertices";
        // The four corners of the unit square, from the two bits of i: (0,0), (1,0), (0,1), (1,1).
        for (int i = 0; i < 4; ++i)
            geo.textureCoords.append(RaTextureCoords(float(i & 1), float(i >> 1)));
        RaMDMaterialGroup m;
        m.material = "skin";
        for (int k = 0; k < kPolygons; ++k) {
            // Indices count from 1. The remainder is at most 19995, so first is at most 19996 and
            // the quad's last index, first + 3, at most 19999, within the set. For k = 2857, 19999
            // % 19996 + 1 = 4, and the quad is 4 to 7.
            const int first = (k * 7) % (kVertices - 4) + 1;
            if (k % 2 == 0) {
                for (int i = 0; i < 4; ++i)
                    m.polygons.indices.append(first + i);
                // The count after a quad ends it and begins the next one: 4, 8, 12 and so on.
                // toCharsIndices relies on this when it takes polygon k as the range from
                // starts[k] up to starts[k + 1].
                m.polygons.starts.append(static_cast<unsigned long>(m.polygons.indices.count));
            } else {
                // Texture coordinate indices count from 1 as well, so i + 1 names the four corners
                // appended above.
                for (int i = 0; i < 4; ++i)
                    m.texturedPolygons.pairs.append(RaMDTVertexIndex{first + i, i + 1});
                m.texturedPolygons.starts.append(static_cast<unsigned long>(m.texturedPolygons.pairs.count));
            }
        }
        geo.addMaterialGroup(m);
        return geo;
    }();
    return g;
}

// The block text the file reader hands over: the written section without
// its opening and closing lines, indentation gone.
std::string blockText(const std::string& written)
{
    std::string out;
    std::istringstream in(written);
    std::string line;
    // Drops the opening line.
    std::getline(in, line);
    while (std::getline(in, line)) {
        // Only blanks are taken off, and only at the front; a line of nothing but blanks becomes
        // an empty one. So "A {\n  1 2\n}\n" becomes "1 2\n}\n" here and "1 2\n" after the cut
        // below.
        const size_t start = line.find_first_not_of(' ');
        out += (start == std::string::npos ? "" : line.substr(start)) + "\n";
    }
    // Needs a text whose last line is the closing brace: two characters are cut whatever they are,
    // and with nothing collected the size would wrap around.
    out.resize(out.size() - 2);  // the closing "}\n"
    return out;
}

// Runs the given writer on a string stream and returns what it wrote; the two functions below
// differ only in the writer they pass.
template <class Write>
std::string written(Write write)
{
    std::ostringstream out;
    write(out);
    return out.str();
}

std::string verticesText()
{
    // With no slider groups, as in BM_VerticesWrite, whose byte count must come out equal to the
    // length of this text.
    return written([](std::ostream& out) { vertexSet().write(out, RtDArray<RaMDSliderGroup*>()); });
}

std::string geometryText()
{
    // BM_GeometryWrite passes the same flag, so that its output has the length measured here.
    return written([](std::ostream& out) { geometry().write(out, true); });
}

// The coordinates as to_chars writes them, six significant digits.
char* toCharsCoordinates(char* p, char* end)
{
    const RaMDVertices& v = vertexSet();
    for (int i = 0; i < v.coordinates.count; ++i) {
        const RtPoint& c = v.coordinates[i];
        for (float x : {c.x, c.y, c.z}) {
            p = std::to_chars(p, end, x, std::chars_format::general, 6).ptr;
            *p++ = ' ';
        }
        // Turns the blank after the third number into the line end. Vertex 0 gives "0 3 0".
        p[-1] = '\n';
    }
    return p;
}

// Every index of the geometry, a pair's two as well.
char* toCharsIndices(char* p, char* end)
{
    // geometry() adds a single material group, so this one holds all the polygons.
    const RaMDMaterialGroup& m = **geometry().materialGroups.at(0);
    // The plain quads come first and the textured ones after them, not alternating as they were
    // made. Quad k = 0 gives "1 2 3 4".
    for (int k = 0; k < m.polygons.elementCount(); ++k) {
        for (unsigned long i = m.polygons.starts[k]; i < m.polygons.starts[k + 1]; ++i) {
            p = std::to_chars(p, end, m.polygons.indices[int(i)]).ptr;
            *p++ = ' ';
        }
        // Replaces the blank after the last index, so a polygon must have at least one; otherwise
        // this would hit the character before its line.
        p[-1] = '\n';
    }
    // The first textured quad, k = 1 in geometry(), starts at vertex 8 and gives "8/1 9/2 10/3
    // 11/4".
    for (int k = 0; k < m.texturedPolygons.elementCount(); ++k) {
        for (unsigned long i = m.texturedPolygons.starts[k]; i < m.texturedPolygons.starts[k + 1]; ++i) {
            p = std::to_chars(p, end, m.texturedPolygons.pairs[int(i)].vertexIndex).ptr;
            *p++ = '/';
            p = std::to_chars(p, end, m.texturedPolygons.pairs[int(i)].textureCoordIndex).ptr;
            *p++ = ' ';
        }
        p[-1] = '\n';
    }
    return p;
}

// Converts the numbers of text into values and returns how many there were. The element type
// chooses the conversion, float for coordinates and int for indices. The caller must size values
// for the whole text, since n is not compared with its size.
template <class T>
size_t fromCharsAll(const std::string& text, std::vector<T>& values)
{
    const char* p = text.data();
    const char* end = p + text.size();
    size_t n = 0;
    while (p < end) {
        // The three separators that the toChars functions above write. The text may hold nothing
        // else between numbers: from_chars returns its starting point when it finds no number, and
        // p would not advance.
        if (*p == ' ' || *p == '\n' || *p == '/') {
            ++p;
            continue;
        }
        T v{};
        const auto r = std::from_chars(p, end, v);
        p = r.ptr;
        values[n++] = v;
    }
    return n;
}

// toChars returns the end of what it wrote, which bounds the string; the unused rest of the block
// is left out. room must cover the longest output, as the separators are stored unchecked.
std::string bareText(char* (*toChars)(char*, char*), size_t room)
{
    std::vector<char> block(room);
    return std::string(block.data(), toChars(block.data(), block.data() + block.size()));
}

void BM_VerticesRead(benchmark::State& state)
{
    const std::string text = blockText(verticesText());
    // Empty, to match verticesText(), which writes the set without slider groups.
    const RtDArray<RaMDSliderGroup*> groups;
    for (auto _ : state) {
        // A new object per iteration, so each read starts from an empty set; its construction and
        // destruction are timed too.
        RaMDVertices v;
        v.read(groups, text.c_str(), &RtGlobalStatus);
        if (RtGlobalStatus.newestIsError() || v.coordinates.count != kVertices) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(v.coordinates.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_VerticesRead)->Unit(benchmark::kMillisecond);

void BM_VerticesFromChars(benchmark::State& state)
{
    // 48 characters per vertex: six significant digits take at most 12 characters, as in
    // "-1.23457e-05", and with a separator three numbers need 39.
    const std::string text = bareText(toCharsCoordinates, size_t(kVertices) * 48);
    std::vector<float> values(size_t(kVertices) * 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fromCharsAll(text, values));
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_VerticesFromChars)->Unit(benchmark::kMillisecond);

void BM_VerticesWrite(benchmark::State& state)
{
    // The expected length, from a write outside the timed loop; it sizes the sink and is checked
    // after each pass.
    const size_t bytes = verticesText().size();
    const RtDArray<RaMDSliderGroup*> groups;
    RaBench::BlockSink sink(bytes + 1024);
    std::ostream os(&sink);
    for (auto _ : state) {
        sink.rewind();
        vertexSet().write(os, groups);
        if (!os || sink.written() != bytes) {
            state.SkipWithError("write failed");
            break;
        }
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_VerticesWrite)->Unit(benchmark::kMillisecond);

void BM_VerticesToChars(benchmark::State& state)
{
    // The same room per vertex as in BM_VerticesFromChars. The block is overwritten from its start
    // in each iteration, so allocation stays out of the time.
    std::vector<char> block(size_t(kVertices) * 48);
    for (auto _ : state) {
        char* p = toCharsCoordinates(block.data(), block.data() + block.size());
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_VerticesToChars)->Unit(benchmark::kMillisecond);

void BM_GeometryRead(benchmark::State& state)
{
    // The text is made and stripped once, before the loop, so only the parsing is timed.
    const std::string text = blockText(geometryText());
    for (auto _ : state) {
        RaMDGeometry g;
        g.read(text.c_str(), nullptr, &RtGlobalStatus);
        // One group is expected because geometry() adds one.
        if (RtGlobalStatus.newestIsError() || g.materialGroups.length() != 1) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(g.materialGroups.at(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_GeometryRead)->Unit(benchmark::kMillisecond);

void BM_GeometryFromChars(benchmark::State& state)
{
    // The longest line is a textured quad of four pairs such as "19999/4 ", 32 characters, so 64
    // per polygon leaves room.
    const std::string text = bareText(toCharsIndices, size_t(kPolygons) * 64);
    // Eight per polygon is what a textured quad needs, four pairs of two; a plain one needs four.
    // So 120000 of the 160000 slots are filled.
    std::vector<int> values(size_t(kPolygons) * 8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fromCharsAll(text, values));
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_GeometryFromChars)->Unit(benchmark::kMillisecond);

void BM_GeometryWrite(benchmark::State& state)
{
    const size_t bytes = geometryText().size();
    RaBench::BlockSink sink(bytes + 1024);
    std::ostream os(&sink);
    for (auto _ : state) {
        // Without this the second pass would be appended to the first and the length check would
        // fail.
        sink.rewind();
        geometry().write(os, true);
        if (!os || sink.written() != bytes) {
            state.SkipWithError("write failed");
            break;
        }
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_GeometryWrite)->Unit(benchmark::kMillisecond);

void BM_GeometryToChars(benchmark::State& state)
{
    std::vector<char> block(size_t(kPolygons) * 64);
    for (auto _ : state) {
        char* p = toCharsIndices(block.data(), block.data() + block.size());
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_GeometryToChars)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Each section is divided by the bare loop over its own numbers, coordinates as floats and
    // indices as integers. The names must match the registered functions.
    RtBenchRunWithRatios(argc, argv, {
        {"VERTICES read / from_chars", "BM_VerticesRead", "BM_VerticesFromChars"},
        {"VERTICES write / to_chars", "BM_VerticesWrite", "BM_VerticesToChars"},
        {"GEOMETRY read / from_chars", "BM_GeometryRead", "BM_GeometryFromChars"},
        {"GEOMETRY write / to_chars", "BM_GeometryWrite", "BM_GeometryToChars"},
    });
    return 0;
}
