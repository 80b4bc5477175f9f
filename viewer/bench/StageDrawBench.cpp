/*
 * Times a viewer's redraws and tumble steps against a comparable picture drawn directly from
 * vertex arrays. Bench writes ring calibrations, opens them through the front end and sends mouse
 * events over XTest; a DrawProbe among the scene's drawables tells when a draw happened and with
 * which matrices. PlainFrame turns the cameras and the floor into vertices once per load and draws
 * them with the probe's matrices, so a scene draw has to come before a plain frame.
 * StageDrawBenchMain registers the benchmarks for each camera count and hands the ratios between
 * them to the runner.
 */
#include "viewer/bench/StageDrawBench.h"

#include "animgraphics/RagDrawable.h"
#include "animgraphics/RagSceneManip.h"
#include "base/RtFont.h"
#include "base/RtStatus.h"
#include "base/bench/RtBenchRatio.h"
#include "viewer/Cameras.h"
#include "viewer/bench/RingCalibration.h"

// Has to stand before the GL headers: glext.h declares functions such as glGenBuffers only when
// this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// StageDrawBenchMain also names 1000 and 5000 in its growth ratios, so those two have to stay in
// this list.
const int kCounts[] = {100, 1000, 5000};

// Counts the scene's draws and keeps the matrices the scene's drawables
// are drawn with.
class DrawProbe : public RagDrawable
{
public:
    void draw(bool) override
    {
        ++draws;
        // OpenGL hands matrices out by columns: element 12 of modelView is the x translation. The
        // plain frame loads them back in the same layout.
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
    }

    long draws = 0;
    float modelView[16] = {};
    float projection[16] = {};
    int viewport[4] = {};
};

// One interleaved layout for triangles and lines, matched by the strides and offsets in drawFrame.
// On a little-endian machine colour lies in memory as red, green, blue, alpha, the order
// glColorPointer reads; 0xFFFF0000 is opaque blue.
struct Vertex {
    float p[3];
    float n[3];
    uint32_t colour;  // 0xAABBGGRR
};

RtPoint cross(const RtPoint& a, const RtPoint& b)
{
    return RtPoint(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A zero vector comes back unchanged instead of being divided by 0.
RtPoint unit(const RtPoint& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? RtPoint(v.x / l, v.y / l, v.z / l) : v;
}

void triangle(std::vector<Vertex>& out, const RtPoint& a, const RtPoint& b, const RtPoint& c,
              uint32_t colour)
{
    // The corner order decides where the normal points: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1).
    // The three corners share it, which suits the flat shading.
    const RtPoint n = unit(cross(b - a, c - a));
    for (const RtPoint* p : {&a, &b, &c})
        out.push_back({{p->x, p->y, p->z}, {n.x, n.y, n.z}, colour});
}

void quad(std::vector<Vertex>& out, const RtPoint& a, const RtPoint& b, const RtPoint& c,
          const RtPoint& d, uint32_t colour)
{
    // Cut along a-c, so the corners have to be given in order around the edge.
    triangle(out, a, b, c, colour);
    triangle(out, a, c, d, colour);
}

// The arrow of the shapes library: a box shaft, its start cap, a pyramid head
// and the head's base.
void arrow(std::vector<Vertex>& out, const RtPoint& start, const RtPoint& vector, float radius,
           uint32_t colour)
{
    const RtPoint n = unit(vector);
    // s1 is at right angles to n because the terms of their dot product cancel in pairs. For n =
    // (1,0,0) it is (0,-1,0), and s2 becomes (0,0,-1).
    const RtPoint s1(n.x * n.y + n.z * n.z, n.y * n.z - n.x * n.x, -n.x * n.z - n.y * n.y);
    const RtPoint s2 = cross(n, s1);
    // The shaft takes four fifths of the length. For a world axis of length 12 and radius 0.15 it
    // ends at 9.6, and the corners of the head's base lie 0.6 from the middle.
    const RtPoint end = start + vector * 0.8f;
    const RtPoint dir[4] = {s1, s2, -s1, -s2};
    RtPoint at[4], base[4];
    for (int i = 0; i < 4; ++i) {
        at[i] = dir[i] * radius;
        base[i] = end + dir[i] * (4.0f * radius);
    }
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        quad(out, start + at[i], start + at[j], end + at[j], end + at[i], colour);
    }
    // The corners are taken backwards, so that the cap's normal points away from the shaft; the
    // head's base below does the same.
    quad(out, start + at[3], start + at[2], start + at[1], start + at[0], colour);
    const RtPoint tip = start + vector;
    for (int i = 0; i < 4; ++i)
        triangle(out, tip, base[i], base[(i + 1) % 4], colour);
    // This brings an arrow to 48 vertices in 16 triangles: 8 for the shaft's sides, 2 for its cap,
    // 4 for the head and 2 for the base.
    quad(out, base[3], base[2], base[1], base[0], colour);
}

// Each character of the label font at a place of one alpha texture.
struct FontAtlas {
    struct Glyph {
        int left, top, width, rows, advance;
        float s0, t0, s1, t1;
    };

    bool build()
    {
        RtFont* font = nullptr;
        if (!RtFont::get(font, false, 0, 12, true)) {
            RtReportStatus(&RtGlobalStatus);
            return false;
        }
        // A cell is one texel larger than the largest glyph, so neighbours do not touch. Glyph k
        // sits in column k % 16 and row k / 16, number 35 in column 3 of row 2. The grid has room
        // for 256 glyphs.
        const int cell = std::max(font->maxWidth, font->maxHeight) + 1;
        const int size = 16 * cell;
        std::vector<unsigned char> texels(size_t(size) * size_t(size), 0);
        glyphs.resize(RtFont::GlyphCount);
        for (int k = 0; k < RtFont::GlyphCount && k < font->glyphs.count; ++k) {
            const RtFont::GlyphBitmap* g = font->glyphs[k];
            if (!g)
                continue;
            const int x0 = (k % 16) * cell, y0 = (k / 16) * cell;
            for (int r = 0; r < g->rows; ++r)
                for (int c = 0; c < g->width; ++c)
                    texels[size_t(y0 + r) * size_t(size) + size_t(x0 + c)] =
                        g->pixels.data[r * g->pitch + c];
            glyphs[k] = {g->left, g->top, g->width, g->rows, g->advanceX,
                         float(x0) / size, float(y0) / size, float(x0 + g->width) / size,
                         float(y0 + g->rows) / size};
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Labels are placed on whole pixels at the size of their bitmaps, so nearest sampling
        // copies the texels without blur.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Opaque outside, so that axes can share the labels' state.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        const GLfloat white[4] = {1, 1, 1, 1};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, white);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, size, size, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                     texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return true;
    }

    std::vector<Glyph> glyphs;
    GLuint texture = 0;
};

struct Label {
    RtPoint at;
    std::string text;
};

// The frame the plain way, from the document's cameras and the scene's floor.
class PlainFrame
{
public:
    void build(const Cameras& cameras, const RagFloor& floor)
    {
        std::vector<Vertex> lit, unlit, lines;
        labels.clear();
        for (int i = 0; i < cameras.count; ++i) {
            // A camera without a frustum adds neither triangles, arrows nor a label, which keeps
            // the k-th label and the k-th pair of arrows on the same camera.
            const RtNullable<RtCameraFrustum> f = cameras[i]->worldFrustum();
            if (!f)
                continue;
            for (int k = 0; k < 4; ++k)
                triangle(lit, f->eye, f->corner[k], f->corner[(k + 1) % 4], 0xFFFF0000);
            arrow(unlit, f->eye, f->halfWidth, 0.1f, 0xFF0000FF);
            arrow(unlit, f->eye, f->halfHeight, 0.1f, 0xFF00FF00);
            labels.push_back({f->eye, std::to_string(cameras[i]->id)});
        }
        const char* names[3] = {"X", "Y", "Z"};
        for (int a = 0; a < 3; ++a) {
            RtPoint v(a == 0 ? 12.0f : 0.0f, a == 1 ? 12.0f : 0.0f, a == 2 ? 12.0f : 0.0f);
            // The shift moves 0x80 from red to green to blue but pushes the alpha out at the top,
            // so the alpha is put back: a = 1 gives 0xFF008000.
            arrow(lit, RtPoint(), v, 0.15f, 0xFF000080u << (8 * a) | 0xFF000000u);
            labels.push_back({v, names[a]});
        }
        // The floor's surface, then its grid lines, in the floor's plane.
        auto at = [&](float a, float b) {
            // a and b run along the floor's two plane axes; the remaining coordinate is the
            // floor's height.
            float p[3] = {0, 0, 0};
            p[floor.planeAxisA] = a;
            p[floor.upAxis] = floor.up_offset;
            p[floor.planeAxisB] = b;
            return RtPoint(p[0], p[1], p[2]);
        };
        const float lo = floor.minA, hi = floor.maxA, s = floor.gridSpacing;
        quad(unlit, at(lo, lo), at(lo, hi), at(hi, hi), at(hi, lo), 0xFF5F5F5F);
        auto line = [&](const RtPoint& a, const RtPoint& b) {
            lines.push_back({{a.x, a.y, a.z}, {0, 1, 0}, 0xFF000000});
            lines.push_back({{b.x, b.y, b.z}, {0, 1, 0}, 0xFF000000});
        };
        // The two centre lines have to come first: drawFrame draws the first 4 line vertices wider
        // than the rest.
        line(at(0, lo), at(0, hi));
        line(at(lo, 0), at(hi, 0));
        // Each round adds a line on both sides of the middle in both directions. With hi 100 and s
        // 25 that is 4 rounds and 16 lines. The spacing has to be above 0, or a would not get past
        // hi.
        for (float a = s; a <= hi; a += s) {
            line(at(a, lo), at(a, hi));
            line(at(-a, lo), at(-a, hi));
            line(at(lo, a), at(hi, a));
            line(at(lo, -a), at(hi, -a));
        }

        litCount = GLsizei(lit.size());
        unlitCount = GLsizei(unlit.size());
        // The floor's quad went into unlit last and takes 6 vertices; before it stand the cameras'
        // arrows. In the same way the last 3 labels are those of the world axes.
        arrowCount = unlitCount - 6;
        cameraCount = int(labels.size()) - 3;
        ordered.clear();
        for (GLsizei i = 0; i < arrowCount; ++i) {
            const Vertex& v = unlit[size_t(i)];
            // Texture coordinates of -1 fall outside the atlas, where the opaque border leaves the
            // axes' colour as it is.
            ordered.push_back({{v.p[0], v.p[1], v.p[2]}, {-1, -1}, v.colour});
        }
        lineCount = GLsizei(lines.size());
        std::vector<Vertex> all(lit);
        all.insert(all.end(), unlit.begin(), unlit.end());
        all.insert(all.end(), lines.begin(), lines.end());
        // Buffer and atlas are made once and kept for later builds, while the vertex data is
        // replaced. Both need a current GL context.
        if (!buffer)
            glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(Vertex)), all.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (!atlas.texture && !atlas.build())
            std::abort();
    }

    // The GL state and matrices as they were afterwards: a view that sets
    // its projection only on a resize must not notice. With ordered, each
    // id is drawn over everything right before its own camera's axes, as
    // text drawn without depth test must be drawn to keep its order among
    // them: a run of axes and an id's quads a camera, with the depth test
    // switched between, from one array in one texture state.
    void draw(const DrawProbe& view, bool ordered = false)
    {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        drawFrame(view, ordered);
        // The attribute stacks do not hold the matrices, hence their own pushes and pops.
        // glPopAttrib comes last because it also restores the matrix mode, which these calls
        // change.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
    }

private:
    void drawFrame(const DrawProbe& view, bool inOrder)
    {
        const int* vp = view.viewport;
        glViewport(vp[0], vp[1], vp[2], vp[3]);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(view.projection);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view.modelView);

        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, p)));
        glNormalPointer(GL_FLOAT, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, n)));
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex),
                       reinterpret_cast<void*>(offsetof(Vertex, colour)));
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_COLOR_MATERIAL);
        glShadeModel(GL_FLAT);
        glDrawArrays(GL_TRIANGLES, 0, litCount);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHTING);
        // In order, just the floor's 6 vertices are drawn here; drawInOrder brings the arrows,
        // with the labels between them.
        if (inOrder)
            glDrawArrays(GL_TRIANGLES, litCount + arrowCount, unlitCount - arrowCount);
        else
            glDrawArrays(GL_TRIANGLES, litCount, unlitCount);
        glLineWidth(2);
        glDrawArrays(GL_LINES, litCount + unlitCount, 4);
        glLineWidth(1);
        glDrawArrays(GL_LINES, litCount + unlitCount + 4, lineCount - 4);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        // The labels' arrays lie in client memory; with a buffer still bound, their pointers would
        // be taken as offsets into it.
        glBindBuffer(GL_ARRAY_BUFFER, 0);

        if (inOrder)
            drawInOrder(view);
        else
            drawLabels(view);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    // The label's quads in window coordinates (x, y, depth, s, t each).
    void labelQuads(const Label& l, const float m[16], const int vp[4], std::vector<float>& out) const
    {
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = m[r] * l.at.x + m[4 + r] * l.at.y + m[8 + r] * l.at.z + m[12 + r];
        const float w = clip[3];
        // Written as !(w > 0) so that a NaN is turned away as well. A label goes by its anchor
        // alone: with the anchor outside the view volume the whole text is dropped.
        if (!(w > 0) || std::fabs(clip[0]) > w || std::fabs(clip[1]) > w || std::fabs(clip[2]) > w)
            return;
        // From clip to window coordinates: x/w = 0.5 in a viewport 1000 wide that starts at 0
        // gives 750. floor puts the text on whole pixels.
        float x = std::floor(vp[0] + (clip[0] / w + 1) * 0.5f * vp[2]);
        const float y = std::floor(vp[1] + (clip[1] / w + 1) * 0.5f * vp[3]);
        // glOrtho with -1 and 1 in drawLabels turns the sign of z, so it is turned here beforehand
        // and the label keeps its anchor's depth.
        const float z = -(clip[2] / w);
        for (char ch : l.text) {
            const FontAtlas::Glyph& g = atlas.glyphs[size_t(ch - RtFont::FirstChar)];
            // top counts upwards from the baseline to the first bitmap row: with y 50, top 9 and 9
            // rows the quad spans 50 to 59, and its upper edge gets t0.
            const float x0 = x + g.left, y1 = y + g.top, x1 = x0 + g.width, y0 = y1 - g.rows;
            const float q[4][5] = {{x0, y0, z, g.s0, g.t1},
                                   {x1, y0, z, g.s1, g.t1},
                                   {x1, y1, z, g.s1, g.t0},
                                   {x0, y1, z, g.s0, g.t0}};
            for (const auto& v : q)
                out.insert(out.end(), v, v + 5);
            x += g.advance;
        }
    }

    static void projectionTimesModelView(const DrawProbe& view, float m[16])
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += view.projection[k * 4 + r] * view.modelView[c * 4 + k];
                m[c * 4 + r] = sum;
            }
    }

    // Every label's quads in window coordinates, one draw.
    void drawLabels(const DrawProbe& view)
    {
        float m[16];
        projectionTimesModelView(view, m);
        const int* vp = view.viewport;
        quads.clear();
        for (const Label& l : labels)
            labelQuads(l, m, vp, quads);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit is one pixel from here on, matching the coordinates of labelQuads. The depth
        // test stays on, so geometry nearer than the anchor hides a label.
        glOrtho(vp[0], vp[0] + vp[2], vp[1], vp[1] + vp[3], -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4ub(255, 255, 255, 255);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, atlas.texture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, 5 * sizeof(float), quads.data());
        glTexCoordPointer(2, GL_FLOAT, 5 * sizeof(float), quads.data() + 3);
        glDrawArrays(GL_QUADS, 0, GLsizei(quads.size() / 5));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
    }

    // The camera labels' quads back into the scene at window depth 0.5,
    // each drawn without depth test right before its camera's axes.
    void drawInOrder(const DrawProbe& view)
    {
        float m[16];
        projectionTimesModelView(view, m);
        double inverse[16];
        if (!invert(m, inverse))
            return;
        const int* vp = view.viewport;
        // Cuts off the label quads of the frame before and keeps the arrows that build put in
        // front.
        ordered.resize(size_t(arrowCount));
        // Label k takes the vertices from first[k] up to first[k + 1]. Two cameras in view with
        // two-digit ids have 192 arrow vertices and 8 vertices per label, so first becomes 192,
        // 200, 208.
        std::vector<int> first(size_t(cameraCount) + 1, 0);
        std::vector<float> window;
        for (int k = 0; k < cameraCount; ++k) {
            first[size_t(k)] = int(ordered.size());
            window.clear();
            labelQuads(labels[size_t(k)], m, vp, window);
            for (size_t v = 0; v < window.size(); v += 5) {
                // An NDC z of 0 is window depth 0.5. Dividing by p[3] below undoes the
                // perspective, so the scene's matrices, which are still loaded, bring the quad
                // back to its place in the window.
                const double ndc[4] = {(window[v] - vp[0]) / vp[2] * 2 - 1, (window[v + 1] - vp[1]) / vp[3] * 2 - 1,
                                       0, 1};
                double p[4];
                for (int r = 0; r < 4; ++r)
                    p[r] = inverse[r] * ndc[0] + inverse[4 + r] * ndc[1] + inverse[8 + r] * ndc[2] + inverse[12 + r];
                ordered.push_back({{float(p[0] / p[3]), float(p[1] / p[3]), float(p[2] / p[3])},
                                   {window[v + 3], window[v + 4]},
                                   0xFFFFFFFF});
            }
        }
        first[size_t(cameraCount)] = int(ordered.size());
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, atlas.texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // The pointers are taken once ordered has its final size, since push_back may move the
        // array.
        glVertexPointer(3, GL_FLOAT, sizeof(OrderedVertex), ordered[0].p);
        glTexCoordPointer(2, GL_FLOAT, sizeof(OrderedVertex), ordered[0].st);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(OrderedVertex), &ordered[0].colour);
        // Two arrows of 48 vertices make 96 a camera. The division holds because each labelled
        // camera added the same number.
        const int perCamera = cameraCount ? int(arrowCount) / cameraCount : 0;
        int runStart = 0;
        for (int k = 0; k < cameraCount; ++k) {
            const int count = first[size_t(k) + 1] - first[size_t(k)];
            // A camera without label quads ends no run: its axes join the next draw, which saves
            // calls.
            if (count == 0)
                continue;
            // Draws the waiting axes of the cameras before k, so that label k covers them and k's
            // own axes come after it.
            if (k * perCamera > runStart)
                glDrawArrays(GL_TRIANGLES, runStart, k * perCamera - runStart);
            runStart = k * perCamera;
            // GL_ALWAYS with depth writes off lets the text cover what is there and leaves the
            // depths alone, so later axes are tested against the scene and not against the text.
            glDepthFunc(GL_ALWAYS);
            glDepthMask(GL_FALSE);
            glDrawArrays(GL_QUADS, first[size_t(k)], count);
            glDepthFunc(GL_LESS);
            glDepthMask(GL_TRUE);
        }
        if (int(arrowCount) > runStart)
            glDrawArrays(GL_TRIANGLES, runStart, int(arrowCount) - runStart);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
    }

    // Gauss-Jordan elimination on the matrix with the identity beside it: once the left half has
    // become the identity, the right half is the inverse. A singular matrix gives false and leaves
    // out unwritten. Both matrices are stored by columns.
    static bool invert(const float m[16], double out[16])
    {
        double a[4][8];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                a[r][c] = m[c * 4 + r];
                a[r][c + 4] = r == c;
            }
        for (int c = 0; c < 4; ++c) {
            // The largest entry left in the column becomes the pivot, which keeps rounding errors
            // small and avoids dividing by 0 while another row still has a value.
            int pivot = c;
            for (int r = c + 1; r < 4; ++r)
                if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                    pivot = r;
            if (a[pivot][c] == 0)
                return false;
            std::swap(a[c], a[pivot]);
            const double d = a[c][c];
            for (double& x : a[c])
                x /= d;
            for (int r = 0; r < 4; ++r)
                if (r != c) {
                    const double f = a[r][c];
                    for (int k = 0; k < 8; ++k)
                        a[r][k] -= f * a[c][k];
                }
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                out[c * 4 + r] = a[r][c + 4];
        return true;
    }

    struct OrderedVertex {
        GLfloat p[3];
        GLfloat st[2];
        uint32_t colour;
    };

    GLuint buffer = 0;
    GLsizei litCount = 0, unlitCount = 0, lineCount = 0, arrowCount = 0;
    int cameraCount = 0;
    std::vector<OrderedVertex> ordered;  // the cameras' axes, then their labels of a frame
    std::vector<Label> labels;
    std::vector<float> quads;
    FontAtlas atlas;
};

class Bench
{
public:
    Bench(const char* program, StageDrawBenchFrontEnd& frontEnd)
        : program_(program), frontEnd_(frontEnd), display_(XOpenDisplay(nullptr))
    {
        char pattern[] = "/tmp/StageDrawBench.XXXXXX";
        if (!mkdtemp(pattern) || !display_) {
            std::fputs("StageDrawBench: no temporary directory or no display\n", stderr);
            std::exit(1);
        }
        dir_ = pattern;
        frontEnd_.core().widgets().sceneManip().addDrawable(&probe_);
    }

    ~Bench()
    {
        // The scene was given a pointer to probe_, a member of this object, so it has to be taken
        // out before the object goes.
        frontEnd_.core().widgets().sceneManip().removeDrawable(&probe_);
        for (const auto& f : files_)
            unlink(f.second.c_str());
        rmdir(dir_.c_str());
        XCloseDisplay(display_);
    }

    // The calibration of n cameras open and drawn once.
    void load(int n)
    {
        if (loaded_ == n)
            return;
        std::string& path = files_[n];
        if (path.empty()) {
            path = dir_ + "/ring" + std::to_string(n) + ".cal";
            if (!WriteRingCalibration(path, n))
                std::exit(1);
        }
        frontEnd_.core().openCalibration(path.c_str());
        RtReportStatus(&RtGlobalStatus);
        loaded_ = n;
        // This draw gives the probe its matrices before a plain frame uses them. The context is
        // then made current because plain_.build creates a buffer and a texture.
        redraw();
        frontEnd_.makeCurrent();
        plain_.build(frontEnd_.core().cameras, frontEnd_.core().widgets().sceneManip().floor);
    }

    // A redraw asked of the scene, drawn and finished.
    bool redraw()
    {
        frontEnd_.core().widgets().sceneManip().requestRedraw();
        return waitForDraw();
    }

    bool waitForDraw()
    {
        // The result is false when no draw comes before the limit. glFinish waits until GL has
        // carried out the commands, so that their time counts too.
        const long before = probe_.draws;
        const bool drawn = frontEnd_.runUntil([&] { return probe_.draws > before; }, 10000);
        frontEnd_.makeCurrent();
        glFinish();
        return drawn;
    }

    // Left button down inside the ring, where a press picks nothing.
    void pressInView()
    {
        frontEnd_.core().widgets().sceneManip().getCoordSystem(viewBefore_);
        Window child;
        XWindowAttributes a;
        XGetWindowAttributes(display_, frontEnd_.viewWindow(), &a);
        // XTest wants coordinates of the screen, not of the window. In a view of 800 by 600 the
        // point is (400, 220), 80 pixels above the middle.
        XTranslateCoordinates(display_, frontEnd_.viewWindow(), DefaultRootWindow(display_),
                              a.width / 2, a.height / 2 - 80, &x_, &y_, &child);
        XTestFakeMotionEvent(display_, -1, x_, y_, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XFlush(display_);
        // The condition is never true, so this just lets the front end run until the limit ends
        // it.
        frontEnd_.runUntil([] { return false; }, 200);
        step_ = 0;
    }

    // One 3-pixel motion, 20 steps one way and 20 back.
    bool tumbleStep()
    {
        // Steps 0 to 19 add 3 each and steps 20 to 39 take it back, so the pointer stays within 60
        // pixels of the press however long the run is.
        x_ += (step_++ / 20) % 2 == 0 ? 3 : -3;
        XTestFakeMotionEvent(display_, -1, x_, y_, CurrentTime);
        XFlush(display_);
        return waitForDraw();
    }

    // The button up, and the view as it was before the press.
    void releaseInView()
    {
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
        frontEnd_.runUntil([] { return false; }, 200);
        // Set after the button is up, so that the drag does not move the view again and later
        // benchmarks start from the same one.
        frontEnd_.core().widgets().sceneManip().setCoordSystem(viewBefore_);
        redraw();
    }

    void plainFrame(bool ordered = false)
    {
        frontEnd_.makeCurrent();
        plain_.draw(probe_, ordered);
        glXSwapBuffers(glXGetCurrentDisplay(), glXGetCurrentDrawable());
        glFinish();
    }

    const std::string program_;

private:
    StageDrawBenchFrontEnd& frontEnd_;
    Display* display_;
    std::string dir_;
    std::map<int, std::string> files_;
    int loaded_ = -1;
    DrawProbe probe_;
    PlainFrame plain_;
    int x_ = 0, y_ = 0;
    int step_ = 0;
    RtCoordSystem viewBefore_;
};

// The benchmarks are plain functions that get nothing but a state, so they reach the Bench through
// this pointer, which is set while StageDrawBenchMain runs them.
Bench* bench = nullptr;

void BM_Redraw(benchmark::State& state)
{
    bench->load(int(state.range(0)));
    for (auto _ : state)
        if (!bench->redraw())
            state.SkipWithError("no redraw");
}

void BM_Tumble(benchmark::State& state)
{
    bench->load(int(state.range(0)));
    // Press and release stay outside the loop, so just the motions and their draws are timed.
    bench->pressInView();
    for (auto _ : state)
        if (!bench->tumbleStep()) {
            state.SkipWithError("the motion drew nothing");
            break;
        }
    bench->releaseInView();
}

void BM_Plain(benchmark::State& state)
{
    bench->load(int(state.range(0)));
    for (auto _ : state)
        bench->plainFrame();
    // The view shows the program's own picture again.
    bench->redraw();
}

// The floor for text drawn over everything (stagemap-qt's): each id in
// order among the axes.
void BM_PlainOrdered(benchmark::State& state)
{
    bench->load(int(state.range(0)));
    for (auto _ : state)
        bench->plainFrame(true);
    bench->redraw();
}

} // namespace

int StageDrawBenchMain(int argc, char** argv, const char* program, StageDrawBenchFrontEnd& frontEnd)
{
    Bench b(program, frontEnd);
    bench = &b;
    std::vector<RtBenchRatio> ratios;
    for (int n : kCounts) {
        // UseRealTime adds /real_time to a benchmark's name, and the ratios refer to the results
        // by the full name, such as BM_Redraw/100/real_time.
        const std::string arg = "/" + std::to_string(n) + "/real_time";
        const std::pair<const char*, void (*)(benchmark::State&)> benches[] = {
            {"BM_Redraw", BM_Redraw}, {"BM_Tumble", BM_Tumble}, {"BM_Plain", BM_Plain},
            {"BM_PlainOrdered", BM_PlainOrdered}};
        // Inside this loop b is the pair, not the Bench. Registering the four benchmarks of a
        // count together lets load skip the opening for the later ones.
        for (const auto& b : benches)
            benchmark::RegisterBenchmark(b.first, b.second)->Arg(n)->UseRealTime()->Unit(benchmark::kMillisecond);
        ratios.push_back({b.program_ + " redraw / plain frame, " + std::to_string(n) + " cameras",
                          "BM_Redraw" + arg, "BM_Plain" + arg});
        ratios.push_back({b.program_ + " tumble step / plain frame, " + std::to_string(n) + " cameras",
                          "BM_Tumble" + arg, "BM_Plain" + arg});
        ratios.push_back({b.program_ + " tumble step / plain ordered, " + std::to_string(n) + " cameras",
                          "BM_Tumble" + arg, "BM_PlainOrdered" + arg});
    }
    // Five times the cameras: about 5 means that the time grows in step with their number.
    ratios.push_back({b.program_ + " tumble step, 5000 / 1000 cameras", "BM_Tumble/5000/real_time",
                      "BM_Tumble/1000/real_time"});
    ratios.push_back({"plain frame, 5000 / 1000 cameras", "BM_Plain/5000/real_time",
                      "BM_Plain/1000/real_time"});
    RtBenchRunWithRatios(argc, argv, ratios);
    bench = nullptr;
    return 0;
}
