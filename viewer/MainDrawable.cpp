/*
 * Draws the viewer's overlay with OpenGL: an id and two arrows per camera, links to reference
 * cameras and their labels, rays for selected cameras, and the known points. Each draw call first
 * compares the cameras' world frusta with the copies kept in the batch and remakes the vertex
 * arrays only when something differs. The camera part then takes one of several drawing routes,
 * chosen by the colour override and by how text can be drawn, while the highlights reuse the same
 * batch and so must follow its update. Drawing needs a current GL context.
 */
#include "viewer/MainDrawable.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "animgraphics/RagAxes.h"
#include "animgraphics/RagMaterial.h"
#include "calib/RhCalibParams.h"
#include "graphics/RgGl.h"
#include "graphics/RgGlShapes.h"
#include "viewer/Cameras.h"

namespace {

// Colours hold red in the lowest byte, then green, then blue, so 0x0000FF is red. appendArrow
// takes them apart in that order.
const uint32_t White = 0xFFFFFF;
const uint32_t Red = 0x0000FF;
const uint32_t Green = 0x00FF00;
const uint32_t Magenta = 0xFF00FF;
const uint32_t KnownPointColor = 0x00BF00;
const uint32_t SelectedKnownPointColor = 0x00BFBF;

void vertex(const RtPoint& p)
{
    RgGlVertex3f(p.x, p.y, p.z);
}

void line(const RtPoint& a, const RtPoint& b)
{
    RgGlBeginLineStrip();
    vertex(a);
    vertex(b);
    RgGlEndLineStrip();
}

bool contains(const RtDArray<int>& ids, int id)
{
    for (int i = 0; i < ids.count; ++i)
        if (ids[i] == id)
            return true;
    return false;
}

// Gathers the separate X, Y and Z parameters into points, then draws those with all three
// coordinates given. Point ids count from 1 and the arrays from 0, so id k + 1 belongs to entry k.
void drawKnownPoints(const RhCalibParams& known, const RtDArray<int>& selectedIds)
{
    const int n = known.pointCount;
    if (n <= 0)
        return;
    RtDArray<RtPoint> points;
    RtDArray<CoordSetFlags> given;
    points.resizeFill(n, RtPoint());
    given.resizeFill(n, CoordSetFlags());
    for (int i = 0; i < known.params.count; ++i) {
        const RhCalibParam* param = known.params[i];
        // The kind is tested before the cast below, since only coordinate parameters are
        // RhCalibXYZParam; the list can also hold null entries and other kinds.
        if (!param || !(param->isX() || param->isY() || param->isZ()))
            continue;
        const RhCalibXYZParam* xyz = static_cast<const RhCalibXYZParam*>(param);
        const int k = xyz->pointId - 1;
        // A point id outside 1..n is passed over, as it would index beyond both arrays.
        if (k < 0 || k >= n)
            continue;
        if (param->isX()) {
            points[k].x = xyz->value;
            given[k].x = true;
        } else if (param->isY()) {
            points[k].y = xyz->value;
            given[k].y = true;
        } else {
            points[k].z = xyz->value;
            given[k].z = true;
        }
    }

    auto complete = [&](int k) { return given[k].x && given[k].y && given[k].z; };
    RtDArray<int> selectedComplete;
    int selectedCount = 0;
    for (int k = 0; k < n; ++k) {
        const bool selected = contains(selectedIds, k + 1);
        selectedCount += selected;
        if (!complete(k))
            continue;
        if (selected)
            selectedComplete.append(k);
        // The cube leaves no depth behind before the label is drawn, then
        // writes depth alone, so that its own cube never hides the label.
        RgGlSetDepthWriteMask(false);
        RgGlSetColor(selected ? SelectedKnownPointColor : KnownPointColor);
        RgDrawCube(points[k], 1.0f);
        RgGlSetDepthWriteMask(true);
        DrawIdLabel(k + 1, points[k]);
        RgGlSetDepthWriteMask(true);
        RgGlSetColorWriteMask(false, false, false, false);
        RgDrawCube(points[k], 1.0f);
        RgGlSetColorWriteMask(true, true, true, true);
    }
    // Both counts are needed. With three points selected, one of them lacking a coordinate,
    // selectedComplete holds two, yet no line is drawn because the selection is not a pair.
    if (selectedCount == 2 && selectedComplete.count == 2) {
        RgGlSetColor(White);
        line(points[selectedComplete[0]], points[selectedComplete[1]]);
    }
}

// Texture coordinates outside 0..1, for drawing that shares the state of
// text patches (RgGlTextPatch), whose texture is opaque white there.
struct ColourVertex {
    // Position, texture coordinates and colour lie interleaved in one vertex, so every GL pointer
    // into the array uses the size of the struct as its stride.
    GLfloat p[3];
    GLfloat st[2];
    GLubyte c[4];
};

// The arrow's faces as the triangles GL makes of each polygon, in the same
// vertex order, unlit in the colour.
void appendArrow(std::vector<ColourVertex>& out, const RtPoint& origin, const RtPoint& vector,
                 uint32_t colour)
{
    RgArrow arrow;
    arrow.length = RtVectorLength(vector);
    arrow.start = origin;
    arrow.labelPosition = origin + vector;
    arrow.radius = 0.1f;
    arrow.label = nullptr;
    arrow.withHead = 1;
    arrow.lineWidth = 0;
    arrow.vector = vector;
    RgShapePolygon faces[RgArrowPolygonMax];
    const int count = RgArrowPolygons(arrow, faces);
    // The red constant 0x0000FF becomes the bytes 255, 0, 0 here, with the alpha fixed at 255.
    const GLubyte c[4] = {GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF),
                          GLubyte((colour >> 16) & 0xFF), 255};
    auto put = [&](const RtPoint& p) {
        out.push_back({{p.x, p.y, p.z}, {-1, -1}, {c[0], c[1], c[2], c[3]}});
    };
    // Each polygon is cut into a fan around corner 0. Five corners give the triangles 1 2 0, 2 3 0
    // and 3 4 0; a face with fewer than three corners gives none.
    for (int f = 0; f < count; ++f)
        for (int k = 1; k + 1 < faces[f].count; ++k) {
            put(faces[f].corner[k]);
            put(faces[f].corner[k + 1]);
            put(faces[f].corner[0]);
        }
}

// Draws count vertices beginning at index first, with the pointers set at vertex 0. The array must
// not be empty, because its first element is addressed.
void drawColourTriangles(const std::vector<ColourVertex>& vertices, int first, int count)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(ColourVertex), vertices[0].p);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ColourVertex), vertices[0].c);
    glDrawArrays(GL_TRIANGLES, first, count);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Gives a camera without a frustum fixed contents, so that two snapshots of it compare equal
// instead of differing by leftover values.
RtCameraFrustum zeroFrustum()
{
    RtCameraFrustum f;
    f.eye = f.halfWidth = f.halfHeight = RtPoint(0, 0, 0);
    for (RtPoint& c : f.corner)
        c = RtPoint(0, 0, 0);
    return f;
}

// Bit for bit, so that a frustum of NaNs counts as unchanged.
bool samePoint(const RtPoint& a, const RtPoint& b)
{
    // A NaN is unequal to itself under ==, which would remake the arrays on every draw. In
    // exchange 0 and -0 count as different, at the cost of one needless remake.
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}

bool sameFrustum(const RtCameraFrustum& a, const RtCameraFrustum& b)
{
    bool same = samePoint(a.eye, b.eye) && samePoint(a.halfWidth, b.halfWidth) &&
                samePoint(a.halfHeight, b.halfHeight);
    for (int k = 0; k < 4 && same; ++k)
        same = samePoint(a.corner[k], b.corner[k]);
    return same;
}

} // namespace

// What the cameras' part of the overlay was last made from, and the arrays
// made of it.
struct MainDrawable::Batch {
    // A snapshot of one camera by value, so a later change to the camera, or its deletion, shows
    // up as a difference at the next update.
    struct Source {
        int32_t id;
        bool valid;
        RtCameraFrustum frustum;
    };
    std::vector<Source> sources;  // per camera position

    // Per valid camera, in order: its id text, its label and the first of
    // its arrow vertices, red arrow then green.
    std::vector<std::string> ids;
    // Each label points into the string of the same index in ids, so ids must not change while the
    // labels are in use.
    std::vector<RgGlText> labels;
    // Holds one entry more than there are labels, the end of the last arrows. If each camera's
    // arrows took 60 vertices, two cameras would give 0, 60 and 120, and entry i + 1 minus entry i
    // is a camera's vertex count.
    std::vector<int> arrowFirst;
    std::vector<ColourVertex> arrows;  // followed by the ids' patches of a draw
    std::vector<RgGlTextPatch> patches;

    bool highlightsMade = false;
    std::vector<int> highlightIds;     // the selection they show
    std::vector<GLfloat> highlights;   // line ends

    // When the cameras differ from the sources, the sources become the
    // cameras' and the arrays are made anew.
    void update(const Cameras& cameras)
    {
        // Equal sizes are required first, which keeps the index into the old sources within range
        // below.
        bool same = sources.size() == size_t(cameras.count);
        std::vector<Source> now;
        now.reserve(size_t(cameras.count));
        for (int i = 0; i < cameras.count; ++i) {
            const Camera* camera = cameras[i];
            const RtNullable<RtCameraFrustum> f = camera->worldFrustum();
            Source source{camera->id, f.isSet(), f.isSet() ? *f : zeroFrustum()};
            if (same) {
                const Source& old = sources[size_t(i)];
                same = old.id == source.id && old.valid == source.valid &&
                       sameFrustum(old.frustum, source.frustum);
            }
            // The new snapshot is completed even after a difference was found, since it then
            // replaces the old one as a whole.
            now.push_back(source);
        }
        if (same)
            return;
        sources.swap(now);
        make();
    }

    void make()
    {
        ids.clear();
        labels.clear();
        arrowFirst.clear();
        arrows.clear();
        // The highlight lines come from the same frusta, so they are out of date as well.
        highlightsMade = false;
        for (const Source& s : sources) {
            if (!s.valid)
                continue;
            char text[16];
            // Sixteen bytes suffice for any 32-bit id: -2147483648 takes 11 characters and the
            // terminator.
            std::snprintf(text, sizeof text, "%d", s.id);
            ids.push_back(text);
            arrowFirst.push_back(int(arrows.size()));
            appendArrow(arrows, s.frustum.eye, s.frustum.halfWidth, Red);
            appendArrow(arrows, s.frustum.eye, s.frustum.halfHeight, Green);
        }
        arrowFirst.push_back(int(arrows.size()));
        // The texts stay where they are now.
        size_t k = 0;
        // The labels need a second pass: while ids was still growing, a reallocation could have
        // moved the strings and left earlier c_str pointers dangling. The index k advances with
        // valid cameras only, as ids holds no others.
        for (const Source& s : sources)
            if (s.valid)
                labels.push_back({s.frustum.eye.x, s.frustum.eye.y, s.frustum.eye.z, ids[k++].c_str(),
                                  White | 0xFF000000u});
    }

    // Makes four rays per selected camera, from the eye through the corners of its frustum. The
    // selection is copied so that drawHighlights can tell when it changes.
    void makeHighlights(const RtDArray<int>& selected)
    {
        highlightIds.assign(selected.data, selected.data + selected.count);
        highlights.clear();
        for (int id : highlightIds) {
            // The first camera of that id, as the document finds it.
            const Source* found = nullptr;
            for (const Source& s : sources)
                if (s.id == id) {
                    found = &s;
                    break;
                }
            // The search ends at the first camera with the id, so if that one has no frustum,
            // nothing is drawn even when a later camera shares the id.
            if (!found || !found->valid)
                continue;
            const RtCameraFrustum& f = found->frustum;
            for (int k = 0; k < 4; ++k) {
                // A corner lying (1, 2, 4) from the eye gives a ray end at (100, 200, 400) from
                // it.
                const RtPoint far = f.eye + (f.corner[k] - f.eye) * 100.0f;
                // Two points of three floats per ray come to 24 floats for one camera.
                highlights.insert(highlights.end(), {f.eye.x, f.eye.y, f.eye.z, far.x, far.y, far.z});
            }
        }
        highlightsMade = true;
    }
};

MainDrawable::MainDrawable() : cameras(nullptr), referenceCameras(nullptr), knownPoints(nullptr) {}

MainDrawable::~MainDrawable() {}

// Chooses how to draw the ids and arrows. An active colour override takes the plain calls camera
// by camera; otherwise all texts go out together, or patches are drawn among the arrows, or, when
// patches cannot be used, each id is followed by its own arrows.
void MainDrawable::drawCameras(Batch& batch)
{
    const int n = int(batch.labels.size());
    if (n == 0)
        return;
    uint32_t mask = 0, bits = 0;
    RgGlGetColorOverride(mask, bits);
    if (mask != 0) {
        // Colours that pass through the override one by one.
        for (const Batch::Source& s : batch.sources) {
            if (!s.valid)
                continue;
            DrawIdLabel(s.id, s.frustum.eye);
            RagDrawVectorArrows(s.frustum.eye, s.frustum.halfWidth, s.frustum.halfHeight).draw();
        }
        return;
    }
    if (RgGlDrawsTextsAtOnce()) {
        // The ids are depth-tested where they are drawn, so all of them
        // before all of the arrows look as each camera's id before its
        // arrows.
        RagMaterial::releaseCurrent();
        RgGlDrawTexts(batch.labels.data(), n);
        RagMaterial::applyColor(Red, 255);
        // The array may still end with id quads from an earlier patch draw, so the count stops at
        // the end of the arrows.
        drawColourTriangles(batch.arrows, 0, batch.arrowFirst[size_t(n)]);
    } else if (!drawWithPatches(batch)) {
        // Text drawn over what is there: each id before its own arrows.
        for (int i = 0; i < n; ++i) {
            const RgGlText& label = batch.labels[size_t(i)];
            // The number is unused here, because the text is given.
            DrawIdLabel(0, RtPoint(label.x, label.y, label.z), label.text);
            drawColourTriangles(batch.arrows, batch.arrowFirst[size_t(i)],
                                batch.arrowFirst[size_t(i) + 1] - batch.arrowFirst[size_t(i)]);
        }
    }
    // The colour the last arrow leaves.
    RagMaterial::applyColor(Green, 255);
}

namespace {

// The window point at window depth 0.5 in scene coordinates, through the
// inverse of projection x model-view.
struct Unprojection {
    // Reads the matrices and viewport that are current now, so it has to run before at() and again
    // whenever they change. Returns false when the combined matrix has no inverse.
    bool set()
    {
        GLdouble mv[16], pr[16], m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, viewport);
        // Multiplies projection by model-view in GL's column-major layout, where element (r, c)
        // sits at c * 4 + r. The product takes scene coordinates to clip coordinates.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                m[c * 4 + r] = pr[r] * mv[c * 4] + pr[4 + r] * mv[c * 4 + 1] + pr[8 + r] * mv[c * 4 + 2] +
                               pr[12 + r] * mv[c * 4 + 3];
        return invert(m);
    }
    RtPoint at(float x, float y) const
    {
        // Turns window coordinates into the range -1 to 1: in a viewport starting at 0 and 800
        // wide, x = 600 becomes 600 / 800 * 2 - 1 = 0.5.
        const double in[4] = {(x - viewport[0]) / viewport[2] * 2 - 1, (y - viewport[1]) / viewport[3] * 2 - 1,
                              0, 1};
        double out[4];
        for (int r = 0; r < 4; ++r)
            out[r] = inverse[r] * in[0] + inverse[4 + r] * in[1] + inverse[8 + r] * in[2] + inverse[12 + r] * in[3];
        // Under a perspective projection the fourth component is not 1 in general, so the division
        // by it is needed to get the actual point.
        return RtPoint(float(out[0] / out[3]), float(out[1] / out[3]), float(out[2] / out[3]));
    }
    // Gauss-Jordan with partial pivoting on a column-major matrix.
    bool invert(const GLdouble m[16])
    {
        // The left four columns hold the matrix and the right four the identity. The steps that
        // turn the left half into the identity turn the right half into the inverse.
        double a[4][8];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                a[r][c] = m[c * 4 + r];
                a[r][c + 4] = r == c;
            }
        for (int c = 0; c < 4; ++c) {
            // The row with the largest entry in the column becomes the pivot, which limits
            // rounding errors. If even that entry is 0, the matrix is singular.
            int pivot = c;
            for (int r = c + 1; r < 4; ++r)
                if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                    pivot = r;
            if (a[pivot][c] == 0)
                return false;
            std::swap(a[c], a[pivot]);
            const double d = a[c][c];
            for (int k = 0; k < 8; ++k)
                a[c][k] /= d;
            // The column is cleared above the pivot as well as below it, so no back substitution
            // is needed afterwards.
            for (int r = 0; r < 4; ++r)
                if (r != c && a[r][c] != 0) {
                    const double f = a[r][c];
                    for (int k = 0; k < 8; ++k)
                        a[r][k] -= f * a[c][k];
                }
        }
        // Stores the right half back in column-major order, the layout at() reads.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                inverse[c * 4 + r] = a[r][c + 4];
        return true;
    }

    GLint viewport[4];
    double inverse[16];
};

// Whether patches drawn as textured quads among the axes look as the front
// end's text: no fog, no texture matrix, no stencil test, front faces kept.
bool patchesDrawAsText()
{
    // The quads pass through the fixed pipeline, where each of these states could change their
    // colour, their texture coordinates or which pixels are kept.
    if (glIsEnabled(GL_FOG) || glIsEnabled(GL_STENCIL_TEST) || glIsEnabled(GL_TEXTURE_GEN_S) ||
        glIsEnabled(GL_TEXTURE_GEN_T))
        return false;
    GLint cull = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    // The cull mode matters only while culling is enabled; culling front faces, or both, could
    // remove the quads.
    if (glIsEnabled(GL_CULL_FACE) && cull != GL_BACK)
        return false;
    if (!RgGlTextureMatrixIsIdentity())
        return false;
    return true;
}

} // namespace

// Draws ids and arrows from one vertex array, with the ids as textured quads. It returns false
// before touching GL state or the vertices, so drawCameras can still fall back to drawing label by
// label.
bool MainDrawable::drawWithPatches(Batch& batch)
{
    const int n = int(batch.labels.size());
    const size_t arrowCount = size_t(batch.arrowFirst[size_t(n)]);
    batch.patches.resize(size_t(n));
    Unprojection unproject;
    if (!patchesDrawAsText() || !RgGlTextPatches(batch.labels.data(), n, batch.patches.data()) ||
        !unproject.set())
        return false;
    GLuint texture = 0;
    // Cuts off the quads of the previous draw; without this the array would grow with every
    // redraw.
    batch.arrows.resize(arrowCount);
    for (int i = 0; i < n; ++i) {
        const RgGlTextPatch& p = batch.patches[size_t(i)];
        if (!p.drawn)
            continue;
        // One texture is bound for the whole draw, and it is the one of the last drawn patch, so
        // all patches have to share it.
        texture = p.texture;
        const uint32_t colour = RgGlApplyColorOverride(batch.labels[size_t(i)].colour);
        // The corners run around the rectangle, as GL_QUADS expects; listing them row by row would
        // give a crossed shape.
        const float corners[4][4] = {{p.x0, p.y0, p.s0, p.t0}, {p.x1, p.y0, p.s1, p.t0},
                                     {p.x1, p.y1, p.s1, p.t1}, {p.x0, p.y1, p.s0, p.t1}};
        for (const auto& c : corners) {
            // Patches are given in window coordinates, but the quads are drawn under the current
            // matrices, so each corner is taken back into the scene to land on the same pixel.
            const RtPoint at = unproject.at(c[0], c[1]);
            batch.arrows.push_back({{at.x, at.y, at.z},
                                    {c[2], c[3]},
                                    {GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF),
                                     GLubyte((colour >> 16) & 0xFF), GLubyte(colour >> 24)}});
        }
    }

    RagMaterial::releaseCurrent();
    RagMaterial::applyColor(Red, 255);
    GLint depthFunc = GL_LESS;
    GLboolean depthWrites = GL_TRUE;
    // The depth function and write mask are kept in variables because they are switched back after
    // every id, not just at the end.
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    // Saves the enables, texture, blend and depth settings changed below, for glPopAttrib to
    // restore. Client arrays are not part of this stack and are disabled by hand.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The front end's blending; opaque axes come through it unchanged.
    glEnable(GL_BLEND);
    // With an alpha of 255 the destination factor is 0, so an arrow pixel replaces what was there.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Pointers at the first vertex of each draw: GL copies the client
    // array from its pointer on.
    auto draw = [&](GLenum mode, int first, int count) {
        const ColourVertex& v = batch.arrows[size_t(first)];
        glVertexPointer(3, GL_FLOAT, sizeof(ColourVertex), v.p);
        glTexCoordPointer(2, GL_FLOAT, sizeof(ColourVertex), v.st);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ColourVertex), v.c);
        glDrawArrays(mode, 0, count);
    };
    // Each id over what came before it and under its own and later axes.
    int runStart = 0;
    int patch = int(arrowCount);
    // Arrows are drawn in runs between ids. With arrowFirst 0, 60, 120, 180 and the second id not
    // drawn, the order is id 0, vertices 0 to 119, id 2, and then 120 to 179 after the loop.
    for (int i = 0; i < n; ++i) {
        if (!batch.patches[size_t(i)].drawn)
            continue;
        const int runEnd = batch.arrowFirst[size_t(i)];
        if (runEnd > runStart)
            draw(GL_TRIANGLES, runStart, runEnd - runStart);
        runStart = runEnd;
        // The id covers whatever is already drawn, and since it writes no depth, the arrows drawn
        // afterwards can still cover it.
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_FALSE);
        draw(GL_QUADS, patch, 4);
        // Moves on only for drawn ids, as the others added no quad to the array.
        patch += 4;
        glDepthFunc(GLenum(depthFunc));
        glDepthMask(depthWrites);
    }
    // Draws the arrows that follow the last drawn id, or all arrows when no id was drawn.
    if (int(arrowCount) > runStart)
        draw(GL_TRIANGLES, runStart, int(arrowCount) - runStart);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopAttrib();
    return true;
}

// Remakes the ray ends when the selection or the cameras changed, then draws them with one call.
// It relies on draw having updated the batch before.
void MainDrawable::drawHighlights(Batch& batch)
{
    // The sizes are compared first, because std::equal reads as many selected ids as the kept list
    // holds. The same ids in another order count as a change, which only causes a remake.
    const bool same = batch.highlightsMade && batch.highlightIds.size() == size_t(selectedCameraIds.count) &&
                      std::equal(batch.highlightIds.begin(), batch.highlightIds.end(), selectedCameraIds.data);
    if (!same)
        batch.makeHighlights(selectedCameraIds);
    if (batch.highlights.empty())
        return;
    RgGlSetColor(White);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, batch.highlights.data());
    // Three floats make one point, so a single selected camera's 24 floats are 8 points, or 4
    // lines.
    glDrawArrays(GL_LINES, 0, GLsizei(batch.highlights.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Replaces the drawable in holder, deleting the one before, so holder must be null or point to a
// drawable made with new. The camera collections are only pointed to and must outlive their use in
// draw.
void MainDrawable::create(MainDrawable*& holder, Cameras* cameras, Cameras* referenceCameras)
{
    MainDrawable* drawable = new MainDrawable;
    if (holder != drawable)
        delete holder;
    holder = drawable;
    drawable->cameras = cameras;
    drawable->referenceCameras = referenceCameras;
}

void MainDrawable::draw(bool)
{
    if (!batch_)
        batch_.reset(new Batch);
    if (cameras) {
        // The update comes first, because both drawCameras and the highlights further down read
        // the batch and not the cameras.
        batch_->update(*cameras);
        drawCameras(*batch_);
    }

    if (cameras && referenceCameras && connections.count > 0) {
        RgGlSetColor(Magenta);
        for (int i = 0; i < connections.count; ++i) {
            // CameraEye gives an unset value for a position that is out of range, so a connection
            // left over from a longer list is skipped.
            const RtNullable<RtPoint> a = CameraEye(*cameras, connections[i].cameraIndex);
            const RtNullable<RtPoint> b = CameraEye(*referenceCameras, connections[i].referenceIndex);
            if (a && b)
                line(*a, *b);
        }
    }

    if (referenceCameras && referenceLabels.count > 0) {
        RgGlSetColor(Magenta);
        for (int j = 0; j < referenceLabels.count; ++j) {
            if (referenceLabels[j].isNull())
                continue;
            // Labels go by position: entry j belongs to the reference camera at position j, and
            // more labels than cameras do no harm, as the extra ones find no eye.
            const RtNullable<RtPoint> e = CameraEye(*referenceCameras, j);
            if (!e)
                continue;
            RgGlSetRasterPos(e->x, e->y, e->z);
            RgGlDrawText(referenceLabels[j].c_str());
        }
    }

    if (cameras)
        drawHighlights(*batch_);

    if (knownPoints)
        drawKnownPoints(*knownPoints, selectedKnownIds);
}

// Gives the eye of the camera's world frustum, or an unset value for a position out of range, a
// null entry or a camera without a frustum. Callers have to test the result before using it.
RtNullable<RtPoint> CameraEye(const Cameras& cameras, int32_t position)
{
    if (position < 0 || position >= cameras.count || !cameras[position])
        return RtNullable<RtPoint>();
    const RtNullable<RtCameraFrustum> f = cameras[position]->worldFrustum();
    if (!f)
        return RtNullable<RtPoint>();
    return RtNullable<RtPoint>(f->eye);
}

// Draws text at the point, or the number in decimal when text is null. The buffer lives only for
// this call, which is long enough as the text is drawn before the return.
void DrawIdLabel(int32_t number, const RtPoint& at, const char* text)
{
    char buffer[16];
    if (!text) {
        std::snprintf(buffer, sizeof buffer, "%d", number);
        text = buffer;
    }
    RagMaterial::releaseCurrent();
    // The colour is set before the raster position, since GL takes the current colour over at the
    // moment the position is set.
    RagMaterial::applyColor(White, 255);
    RgGlSetRasterPos(at.x, at.y, at.z);
    RgGlDrawText(text);
}

// Draws the same four rays as makeHighlights, but for one given frustum and without keeping any
// arrays.
void DrawFrustumHighlight(const RtCameraFrustum& frustum)
{
    RgGlSetColor(White);
    for (int k = 0; k < 4; ++k)
        line(frustum.eye, frustum.eye + (frustum.corner[k] - frustum.eye) * 100.0f);
}
