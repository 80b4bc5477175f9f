// A redraw of the visibility lattice drawable (counting and drawing, then
// glFinish) at the default 10 x 10 x 10 points and at the window's largest
// 100 x 100 x 100, seen by 8 cameras on a ring around the box, beside the
// same cubes drawn the plain way: built once into a buffer object and drawn
// with one call a frame, either as 24 vertices a cube with their normals and
// colours (GL_QUADS) or as 8 shared corners a cube with 36 indices
// (GL_TRIANGLES, no normals). Each frame clears the window first. The ratios
// to both are printed at the end; the larger one is to the faster floor.
//
// Needs an X display with GLX:
//   scripts/with-xvfb.sh build/viewer/bench/VisibilityLatticeDrawBench
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/bench/RtBenchRatio.h"
#include "graphics/RgGl.h"
#include "graphics/RgGlExtensions.h"
#include "graphics/tests/RgTestGlxArea.h"
#include "viewer/Cameras.h"
#include "viewer/VisibilityLatticeCounter.h"
#include "viewer/VisibilityLatticeDrawable.h"
#include "viewer/bench/VisibilityLatticeBenchCameras.h"

namespace {

// The buffer object entry points, fetched at run time by Scene and null until then.
struct Buffers {
    PFNGLGENBUFFERSPROC gen = nullptr;
    PFNGLBINDBUFFERPROC bind = nullptr;
    PFNGLBUFFERDATAPROC data = nullptr;
    PFNGLDELETEBUFFERSPROC remove = nullptr;
};

// The window, a view from above one corner of the box and 8 cameras.
struct Scene {
    Scene()
    {
        area = new RgTestGlxArea(640, 480);
        // This has to come before the GL calls below, which need a current context.
        area->beginGL();
        glViewport(0, 0, 640, 480);
        glDrawBuffer(GL_BACK);
        gl.gen = PFNGLGENBUFFERSPROC(RgGlGetProcAddress("glGenBuffers"));
        gl.bind = PFNGLBINDBUFFERPROC(RgGlGetProcAddress("glBindBuffer"));
        gl.data = PFNGLBUFFERDATAPROC(RgGlGetProcAddress("glBufferData"));
        gl.remove = PFNGLDELETEBUFFERSPROC(RgGlGetProcAddress("glDeleteBuffers"));
        // Both plain benchmarks call these pointers without a check of their own, so the program
        // ends here if one is absent.
        if (!gl.gen || !gl.bind || !gl.data || !gl.remove) {
            std::fprintf(stderr, "no buffer objects\n");
            std::exit(1);
        }
        cameras.setFromCalibration(VisibilityLatticeBenchRing(8));
    }

    // Sets the whole view anew for each frame, so nothing depends on the matrices the previous
    // draw left behind. The frustum's 0.8 by 0.6 opening has the 4:3 shape of the 640 x 480
    // window. The eye is about 644 units from the point it looks at, well inside the depth range
    // of 1 to 3000.
    void beginFrame() const
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.4, 0.4, -0.3, 0.3, 1, 3000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(300, 400, 450, 0, 50, 0, 0, 1, 0);
    }

    RgTestGlxArea* area;
    Buffers gl;
    Cameras cameras;
};

Scene& scene()
{
    // Made on first use and shared by all the benchmarks here. It is allocated and not deleted, so
    // no destructor touches the window or the GL context during program exit.
    static Scene* s = new Scene;
    return *s;
}

VisibilityLatticeSettings settingsFor(int64_t divisions)
{
    VisibilityLatticeSettings s;
    s.divsX = s.divsY = s.divsZ = int32_t(divisions);
    // Cubes of the same share of the spacing.
    s.pointSize = 50.0f / float(divisions);
    return s;
}

void BM_LatticeDrawable(benchmark::State& state)
{
    Scene& s = scene();
    VisibilityLatticeDrawable drawable(&s.cameras);
    drawable.settings = settingsFor(state.range(0));
    long cubes = 0;
    // This extra pass only finds the number of cubes for the report and stays outside the timed
    // loop.
    VisibilityLatticeForEachPoint(drawable.settings, VisibilityLatticeCounter(s.cameras.toCalibration()),
                                  [&cubes](const RtPoint&, int) { ++cubes; });
    for (auto _ : state) {
        s.beginFrame();
        drawable.draw(true);
        // Waits until the GL has carried out the frame; without it the time could cover little
        // more than queueing the commands.
        glFinish();
    }
    state.counters["cubes"] = double(cubes);
}

// The drawn cubes: centre and colour.
struct Cube {
    RtPoint p;
    uint32_t colour;
};

// Walks the lattice with the same function and settings as the count in BM_LatticeDrawable, so the
// plain versions draw the cubes of the same points.
std::vector<Cube> latticeCubes(const Scene& s, const VisibilityLatticeSettings& settings)
{
    std::vector<Cube> cubes;
    // Held in a variable so that the calibration outlives the counter built from it.
    const RhCalibrationData calibration = s.cameras.toCalibration();
    VisibilityLatticeForEachPoint(settings, VisibilityLatticeCounter(calibration),
                                  [&cubes](const RtPoint& p, int n) {
                                      // The top byte is set to make the cubes opaque: on a
                                      // little-endian machine it is the fourth byte in memory,
                                      // which glColorPointer with 4 components reads as alpha.
                                      cubes.push_back({p, VisibilityLatticeColor(n) | 0xFF000000u});
                                  });
    return cubes;
}

// Faces -z, +z, -x, +x, +y, -y, corners counter-clockwise from outside.
const signed char faces[6][4][3] = {
    {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
    {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},
    {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
};
// In the order of faces: normals[f] belongs to the four corners of faces[f].
const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};

// 24 vertices a cube: colour, normal, position.
void BM_PlainQuads(benchmark::State& state)
{
    Scene& s = scene();
    const VisibilityLatticeSettings settings = settingsFor(state.range(0));
    const std::vector<Cube> cubes = latticeCubes(s, settings);
    struct Vertex {
        uint32_t colour;
        float n[3], p[3];
    };
    // A vertex takes 28 bytes, so a cube takes 24 * 28 = 672. If all 1,000,000 points of the large
    // lattice were drawn, that would be 672 million bytes, held here and again in the buffer
    // object.
    std::vector<Vertex> vertices;
    const float h = settings.pointSize;
    for (const Cube& c : cubes)
        for (int f = 0; f < 6; ++f)
            for (const auto& k : faces[f])
                vertices.push_back({c.colour,
                                    {normals[f][0], normals[f][1], normals[f][2]},
                                    {c.p.x + k[0] * h, c.p.y + k[1] * h, c.p.z + k[2] * h}});
    GLuint buffer = 0;
    s.gl.gen(1, &buffer);
    s.gl.bind(GL_ARRAY_BUFFER, buffer);
    // The upload happens once, before the timed loop, so a frame costs only the clear, the draw
    // call and the finish.
    s.gl.data(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    // While a buffer is bound, the pointer arguments are byte offsets into it: colour at 0, normal
    // at 4, position at 16. The buffer must therefore be bound before these three calls.
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), nullptr);
    glNormalPointer(GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, n)));
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, p)));
    for (auto _ : state) {
        s.beginFrame();
        // With lighting off the vertex colours are used as they are, and the normals do not change
        // the picture.
        glDisable(GL_LIGHTING);
        glDrawArrays(GL_QUADS, 0, GLsizei(vertices.size()));
        glFinish();
    }
    // The context is shared with the other benchmarks. An array left enabled would be read by
    // their draws, and a buffer left bound would turn their client pointers into offsets.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    s.gl.bind(GL_ARRAY_BUFFER, 0);
    s.gl.remove(1, &buffer);
    state.counters["cubes"] = double(cubes.size());
}

// 8 corners a cube, 12 triangles of indices into them.
void BM_PlainIndexed(benchmark::State& state)
{
    Scene& s = scene();
    const VisibilityLatticeSettings settings = settingsFor(state.range(0));
    const std::vector<Cube> cubes = latticeCubes(s, settings);
    struct Vertex {
        uint32_t colour;
        float p[3];
    };
    // A cube takes 8 * 16 = 128 bytes of vertices and 36 * 4 = 144 bytes of indices, 272 in all
    // against 672 for the quads.
    std::vector<Vertex> vertices;
    std::vector<GLuint> indices;
    const float h = settings.pointSize;
    // Packs the signs of a corner into three bits, x in bit 0, y in bit 1 and z in bit 2: {1, -1,
    // 1} gives 1 + 4 = 5. The vertex loop below must place its corners by the same bits, so that k
    // = 5 lies at +x, -y, +z.
    auto corner = [](const signed char* k) { return (k[0] > 0 ? 1 : 0) | (k[1] > 0 ? 2 : 0) | (k[2] > 0 ? 4 : 0); };
    for (const Cube& c : cubes) {
        // Indices count from the start of the buffer, so each cube adds its own offset: in the
        // third cube first is 16, and corner 5 becomes index 21. The large lattice can have
        // 8,000,000 vertices, too many for 16-bit indices.
        const GLuint first = GLuint(vertices.size());
        for (int k = 0; k < 8; ++k)
            vertices.push_back({c.colour,
                                {c.p.x + (k & 1 ? h : -h), c.p.y + (k & 2 ? h : -h), c.p.z + (k & 4 ? h : -h)}});
        // Each face is cut along its diagonal from corner 0 to corner 2, into 0, 1, 2 and 0, 2, 3,
        // and both triangles keep the winding of the face.
        for (const auto& f : faces)
            for (int t : {0, 1, 2, 0, 2, 3})
                indices.push_back(first + GLuint(corner(f[t])));
    }
    GLuint buffers[2] = {0, 0};
    s.gl.gen(2, buffers);
    s.gl.bind(GL_ARRAY_BUFFER, buffers[0]);
    s.gl.data(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    s.gl.bind(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    s.gl.data(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(), GL_STATIC_DRAW);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), nullptr);
    // The position follows the 4-byte colour directly, hence this offset.
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<const void*>(sizeof(uint32_t)));
    for (auto _ : state) {
        s.beginFrame();
        glDisable(GL_LIGHTING);
        // The null pointer means offset 0 in the bound index buffer.
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
        glFinish();
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    s.gl.bind(GL_ARRAY_BUFFER, 0);
    s.gl.bind(GL_ELEMENT_ARRAY_BUFFER, 0);
    s.gl.remove(2, buffers);
    state.counters["cubes"] = double(cubes.size());
}

// Wall-clock time is used because the drawing may run outside this thread, where its CPU time
// would not show. UseRealTime also appends /real_time to the benchmark names, and main relies on
// that.
void cases(benchmark::internal::Benchmark* b)
{
    b->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_LatticeDrawable)->Apply(cases);
BENCHMARK(BM_PlainQuads)->Apply(cases);
BENCHMARK(BM_PlainIndexed)->Apply(cases);

int main(int argc, char** argv)
{
    std::vector<RtBenchRatio> ratios;
    for (const char* d : {"10", "100"}) {
        const std::string what = std::string("lattice drawable ") + d + "^3";
        const std::string drawable = std::string("BM_LatticeDrawable/") + d + "/real_time";
        // Built to equal the registered names, for example BM_PlainQuads/10/real_time; a change in
        // cases or in a function name has to be repeated here.
        ratios.push_back({what + " / plain quads", drawable, std::string("BM_PlainQuads/") + d + "/real_time"});
        ratios.push_back({what + " / plain indexed", drawable, std::string("BM_PlainIndexed/") + d + "/real_time"});
    }
    RtBenchRunWithRatios(argc, argv, ratios);
    return 0;
}
