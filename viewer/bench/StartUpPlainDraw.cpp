/*
 * Reads cameras out of a calibration text and draws them with fixed-function OpenGL as numbered
 * blue frustums with two arrows each, over a floor of grey lines. The text goes through parse into
 * camera records; frustumOf turns a record into world-space points, which PlainDraw, arrow and
 * label append to the vertex lists of Buffers. PlainDraw builds these lists anew on the CPU at
 * each call and hands them to GL in three draw calls: triangles, lines, then label quads. It needs
 * a current GL context and leaves swapping the buffers to its caller.
 */
#include "viewer/bench/StartUpPlainDraw.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct V3 {
    double x, y, z;
};

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double length(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// A file that cannot be opened gives the empty string, just as an empty file does, so the caller
// cannot tell the two apart.
std::string readFile(const char* path)
{
    std::string text;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// The DLT blocks and image regions of the file, camera by camera.
std::vector<CameraRecord> parse(const std::string& text)
{
    std::vector<CameraRecord> cameras;
    const char* p = text.c_str();
    const char* const end = p + text.size();
    static const char* const edges[4] = {"LEFT_EDGE_X:", "RIGHT_EDGE_X:", "TOP_EDGE_Y:",
                                         "BOTTOM_EDGE_Y:"};
    // p moves past the line before the line is examined, so that a branch may move it further. A
    // last line without a newline takes end as its eol, and p = end + 1 then stops the loop.
    while (p < end) {
        const char* line = p;
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!eol)
            eol = end;
        p = eol + 1;
        while (line < eol && (*line == ' ' || *line == '\t'))
            ++line;
        if (std::strncmp(line, "CAMERA {", 8) == 0) {
            cameras.push_back(CameraRecord{});
        } else if (!cameras.empty() && std::strncmp(line, "DLT {", 5) == 0) {
            // The 11 coefficients may be spread over several lines, since strtod skips newlines as
            // white space. Where no number follows, strtod returns 0 and leaves q in place, so the
            // remaining coefficients become 0.
            char* q = const_cast<char*>(p);
            for (double& c : cameras.back().L)
                c = std::strtod(q, &q);
            p = q;
        } else if (!cameras.empty()) {
            // The index in edges is the index in region: left, right, top, bottom. frustumOf
            // relies on this order.
            for (int e = 0; e < 4; ++e)
                if (std::strncmp(line, edges[e], std::strlen(edges[e])) == 0)
                    cameras.back().region[e] = std::strtod(line + std::strlen(edges[e]), nullptr);
        }
    }
    return cameras;
}

// The inverse of the 3 x 3 part of the coefficients.
bool invert(const double L[11], double inv[3][3])
{
    const double m[3][3] = {{L[0], L[1], L[2]}, {L[4], L[5], L[6]}, {L[8], L[9], L[10]}};
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Only a determinant of exactly 0 is refused, as a block of all zeros gives; inv is then left
    // unset.
    if (det == 0)
        return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Row and column are swapped here, which gives the adjugate, and taking the indices
            // cyclically builds in the cofactor signs. For r = 0, c = 1 the term is m[2][1] *
            // m[0][2] - m[2][2] * m[0][1], already negated.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    return true;
}

V3 apply(const double m[3][3], V3 v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// The corners go round the image region, so that neighbours in the array share a side of the
// frustum. The two half vectors lead from the image centre to the edge of a full 512-pixel image
// at the depth of the corners.
struct Frustum {
    V3 eye, corner[4], halfWidth, halfHeight;
};

// The eye solves the projection of the coefficients for w = 0; the frustum
// reaches 12 units along the ray of the image centre.
bool frustumOf(const CameraRecord& c, Frustum& f)
{
    double inv[3][3];
    if (!invert(c.L, inv))
        return false;
    // With M the 3 x 3 part, a point X projects as M X + (L3, L7, 1) = w (u, v, 1). Setting w = 0
    // gives the eye, and eye + w * ray(u, v) is the point seen at pixel (u, v) with that w.
    f.eye = -1.0 * apply(inv, {c.L[3], c.L[7], 1.0});
    auto ray = [&](double u, double v) { return apply(inv, {u, v, 1.0}); };
    const V3 centre = ray(256, 256);
    const double s = 12.0 / length(centre);
    // World steps of one pixel at the depth of the corners. ys is taken towards v = 255, so it
    // points up the image while v counts down; hence the minus sign on the v term of the corners.
    const V3 xs = s * (ray(257, 256) - centre), ys = s * (ray(256, 255) - centre);
    // Four zeros stand for no region and give the full image, 0 to 512. Corner 0 then lies at -256
    // * xs + 256 * ys from the image centre.
    const bool unset = c.region[0] == 0 && c.region[1] == 0 && c.region[2] == 0 && c.region[3] == 0;
    const double l = unset ? 0 : c.region[0], r = unset ? 512 : c.region[1];
    const double t = unset ? 0 : c.region[2], b = unset ? 512 : c.region[3];
    const double us[4] = {l, l, r, r}, vs[4] = {t, b, b, t};
    for (int i = 0; i < 4; ++i)
        f.corner[i] = f.eye + s * centre + (us[i] - 256) * xs - (vs[i] - 256) * ys;
    f.halfWidth = 256.0 * xs;
    f.halfHeight = 256.0 * ys;
    return true;
}

// Digits of 5 x 7 pixels, a row per byte, the high bit of 5 on the left.
const unsigned char Digits[10][7] = {
    {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},    {14, 17, 1, 2, 4, 8, 31},
    {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2},   {31, 16, 30, 1, 1, 17, 14},
    {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},     {14, 17, 17, 14, 17, 17, 14},
    {14, 17, 17, 15, 1, 2, 12}};

struct Buffers {
    std::vector<float> triangles;  // x y z r g b
    std::vector<float> lines;      // x y z r g b
    std::vector<float> quads;      // x y s t, window pixels
};

void push(std::vector<float>& out, V3 p, float r, float g, float b)
{
    out.insert(out.end(), {float(p.x), float(p.y), float(p.z), r, g, b});
}

// A box arrow: the shaft as a line, the head as a box of 12 triangles.
void arrow(Buffers& b, V3 from, V3 along, float r, float g, float bl)
{
    const V3 tip = from + along;
    push(b.lines, from, r, g, bl);
    push(b.lines, tip, r, g, bl);
    // The head is centred on the tip and lies along the world axes, whatever the arrow's
    // direction. An arrow 10 long gets h = 0.5, a box with sides of 1.
    const double h = 0.05 * length(along);
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    V3 corner[8];
    for (int i = 0; i < 8; ++i)
        corner[i] = tip + V3{(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h};
    // Bits 0, 1 and 2 of a corner number choose the side in x, y and z. Each face lists its
    // corners in order round the edge, so 0 1 2 and 0 2 3 split it into two triangles.
    for (const auto& f : faces)
        for (int k : {0, 1, 2, 0, 2, 3})
            push(b.triangles, corner[f[k]], r, g, bl);
}

// Row-vector style: window position of a world point, false behind the eye.
bool project(const double mvp[16], V3 p, int width, int height, float& wx, float& wy)
{
    const double x = mvp[0] * p.x + mvp[4] * p.y + mvp[8] * p.z + mvp[12];
    const double y = mvp[1] * p.x + mvp[5] * p.y + mvp[9] * p.z + mvp[13];
    const double w = mvp[3] * p.x + mvp[7] * p.y + mvp[11] * p.z + mvp[15];
    // Dividing by a w of 0 or less would fail or mirror the point into the window. Points outside
    // the window at the sides still answer true.
    if (w <= 0)
        return false;
    wx = float((x / w + 1) * 0.5 * width);
    wy = float((y / w + 1) * 0.5 * height);
    return true;
}

// Appends one quad of 6 x 12 pixels per digit, 7 pixels apart, with (x, y) as the lower left
// corner of the first. The number must not be negative, since a minus sign has no glyph.
void label(Buffers& b, int number, float x, float y)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    for (const char* c = text; *c; ++c, x += 7) {
        const float s0 = float(*c - '0') / 10.0f, s1 = s0 + 0.1f;
        // t is 0 at the upper edge, because the first row of the texture is the top of a digit
        // while window y grows upwards.
        b.quads.insert(b.quads.end(), {x, y, s0, 1, x + 6, y, s1, 1, x + 6, y + 12, s1, 0,
                                       x, y + 12, s0, 0});
    }
}

} // namespace

void PlainDraw(const std::vector<CameraRecord>& cameras, int width, int height)
{
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The vertical half angle is 0.4 radians; the width follows from the aspect ratio, so height
    // must not be 0.
    const double near = 10, far = 10000, top = near * std::tan(0.4);
    glFrustum(-top * width / height, top * width / height, -top, top, near, far);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // GL applies the last call first: the world is turned about x, then moved down and away from
    // the eye. Swapping the two calls would turn the offset as well.
    glTranslated(0, -100, -1500);
    glRotated(30, 1, 0, 0);

    Buffers b;
    for (int x = -7; x <= 7; ++x) {
        for (int k = 0; k < 5; ++k) {
            const double t = -700 + 350 * k;
            push(b.lines, {100.0 * x, 0, t}, 0.5f, 0.5f, 0.5f);
            push(b.lines, {100.0 * x, 0, t + 350}, 0.5f, 0.5f, 0.5f);
        }
    }
    // Taken from GL while the scene's matrices are still loaded, as the label pass replaces them.
    // The product is projection times modelview, in GL's column order, as project expects.
    double mv[16], pr[16], mvp[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            mvp[c * 4 + r] = pr[r] * mv[c * 4] + pr[4 + r] * mv[c * 4 + 1] +
                             pr[8 + r] * mv[c * 4 + 2] + pr[12 + r] * mv[c * 4 + 3];
    for (size_t i = 0; i < cameras.size(); ++i) {
        Frustum f;
        // A skipped camera keeps its number: if the second cannot be inverted, the third is still
        // labelled 3.
        if (!frustumOf(cameras[i], f))
            continue;
        for (int k = 0; k < 4; ++k) {
            push(b.triangles, f.eye, 0, 0, 1);
            push(b.triangles, f.corner[k], 0, 0, 1);
            push(b.triangles, f.corner[(k + 1) % 4], 0, 0, 1);
        }
        arrow(b, f.eye, f.halfWidth, 1, 0, 0);
        arrow(b, f.eye, f.halfHeight, 0, 1, 0);
        float wx, wy;
        if (project(mvp, f.eye, width, height, wx, wy))
            label(b, int(i + 1), wx, wy);
    }

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // A vertex is six floats, position then colour, so colours start 3 floats in and the count is
    // size / 6. GL reads the vectors' own memory during glDrawArrays, so they must not change
    // before it.
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), b.triangles.data());
    glColorPointer(3, GL_FLOAT, 6 * sizeof(float), b.triangles.data() + 3);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(b.triangles.size() / 6));
    glVertexPointer(3, GL_FLOAT, 6 * sizeof(float), b.lines.data());
    glColorPointer(3, GL_FLOAT, 6 * sizeof(float), b.lines.data() + 3);
    glDrawArrays(GL_LINES, 0, GLsizei(b.lines.size() / 6));
    // Left enabled, the colour array would override the white set by glColor3f for the labels.
    glDisableClientState(GL_COLOR_ARRAY);

    unsigned char atlas[8][64] = {};
    for (int d = 0; d < 10; ++d)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (Digits[d][row] & (16 >> col))
                    atlas[row][d * 6 + col] = 255;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 64, 8, 0, GL_ALPHA, GL_UNSIGNED_BYTE, atlas);
    // The default minifying filter needs mipmaps; with only level 0 loaded the texture would be
    // incomplete and not applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with the origin at the lower left, matching the positions that project
    // computes.
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Labels are drawn last and without depth test, so the geometry never hides them.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3f(1, 1, 1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), b.quads.data());
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), b.quads.data() + 2);
    glDrawArrays(GL_QUADS, 0, GLsizei(b.quads.size() / 4));
}


std::vector<CameraRecord> PlainReadCameras(const char* path)
{
    return parse(readFile(path));
}
