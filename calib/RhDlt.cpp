/*
 * Holds a set of camera calibrations in double precision and converts between DLT coefficients and
 * four geometric vectors per camera. Both conversions build a 4x4 matrix for row vectors and
 * invert it with the cofactor routines at the top. Loading goes through a calibration file object,
 * copies its coefficients and then derives the vectors; saving passes the coefficients back as
 * floats. The vectors do not follow later edits to the coefficients by themselves, so
 * computeCameraGeometry has to run before they are used for rays.
 */
#include "calib/RhDlt.h"

#include <utility>

#include "base/RtStatus.h"
#include "calib/RhCalFile.h"

// ---------------------------------------------------------------------------
// Matrix routines

void RhDltVectorTimesMatrix(double out[4], const double v[4], const double M[16])
{
    // Collecting the result here first lets out and v be the same array.
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = v[0] * M[i] + v[1] * M[4 + i] + v[2] * M[8 + i] + v[3] * M[12 + i];
    for (int i = 0; i < 4; ++i)
        out[i] = r[i];
}

// Expands along the first picked row with alternating signs, calling RhDltMinor, which calls back
// here with n - 1 until a single element is left. The lists name rows and columns of the full 4x4
// matrix, so no sub-matrix is copied.
double RhDltDeterminant(const double M[16], const int* rows, const int* cols, int n)
{
    if (n <= 0)
        return 0.0;
    // A 1 x 1 determinant is its element; the cofactor sum would give 0.
    if (n == 1)
        return M[4 * rows[0] + cols[0]];
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double term = M[4 * rows[0] + cols[i]] * RhDltMinor(M, rows, cols, 0, i, n);
        sum += (i % 2 == 0) ? term : -term;
    }
    return sum;
}

double RhDltMinor(const double M[16], const int* rows, const int* cols, int r, int c, int n)
{
    // The index lists hold four entries, which limits n to 4. Dropping position 1 from rows {0, 1,
    // 2} leaves {0, 2}.
    int subRows[4], subCols[4];
    int k = 0;
    for (int i = 0; i < n && i < 4; ++i)
        if (i != r)
            subRows[k++] = rows[i];
    k = 0;
    for (int i = 0; i < n && i < 4; ++i)
        if (i != c)
            subCols[k++] = cols[i];
    if (n == 2)
        return M[4 * subRows[0] + subCols[0]];
    return RhDltDeterminant(M, subRows, subCols, n - 1);
}

namespace {

// The cofactor expansion of RhDltDeterminant for fixed sizes, term by term
// in the same order, so that it gives the same bits (NaN signs included)
// without the recursion. The indices are template arguments so that every
// element is read straight from its place.
template <int R0, int R1, int C0, int C1>
inline double determinant2(const double M[16])
{
    // Starting from 0.0 is part of matching the bits: 0.0 plus a product of -0.0 is 0.0, while the
    // product alone would keep its minus sign.
    double sum = 0.0;
    sum += M[4 * R0 + C0] * M[4 * R1 + C1];
    // Adds a negated product, as the general loop does; a plain subtraction could leave a
    // different sign on a NaN.
    sum += -(M[4 * R0 + C1] * M[4 * R1 + C0]);
    return sum;
}

template <int R0, int R1, int R2, int C0, int C1, int C2>
inline double determinant3(const double M[16])
{
    double sum = 0.0;
    const double t0 = M[4 * R0 + C0] * determinant2<R1, R2, C1, C2>(M);
    sum += t0;
    const double t1 = M[4 * R0 + C1] * determinant2<R1, R2, C0, C2>(M);
    sum += -t1;
    const double t2 = M[4 * R0 + C2] * determinant2<R1, R2, C0, C1>(M);
    sum += t2;
    return sum;
}

// The k-th of the indices 0..3 other than skipped.
constexpr int other(int skipped, int k)
{
    // Skipping 1 maps k = 0, 1, 2 to 0, 2, 3.
    return k < skipped ? k : k + 1;
}

// The 3 x 3 minor without row r and column c.
template <int R, int C>
inline double minor4(const double M[16])
{
    return determinant3<other(R, 0), other(R, 1), other(R, 2), other(C, 0), other(C, 1),
                        other(C, 2)>(M);
}

double determinant4(const double M[16])
{
    double sum = 0.0;
    const double t0 = M[0] * minor4<0, 0>(M);
    sum += t0;
    const double t1 = M[1] * minor4<0, 1>(M);
    sum += -t1;
    const double t2 = M[2] * minor4<0, 2>(M);
    sum += t2;
    const double t3 = M[3] * minor4<0, 3>(M);
    sum += -t3;
    return sum;
}

// Element K of the inverse: the cofactor of the transpose t over d.
template <int K>
inline void inverseElement(double result[16], const double t[16], double d)
{
    // Element (i, j) of an inverse is the cofactor (j, i) of the matrix, which is the cofactor (i,
    // j) of its transpose. K = 6 gives row 1, column 2; the sum 3 is odd, so the minor is negated.
    constexpr int i = K / 4, j = K % 4;
    const double minor = minor4<i, j>(t);
    result[K] = ((i + j) % 2 == 0 ? minor : -minor) / d;
}

// The fold over the comma operator expands to one inverseElement call per index, here 0 to 15, so
// no index is computed at run time.
template <int... K>
inline void inverseElements(double result[16], const double t[16], double d,
                            std::integer_sequence<int, K...>)
{
    (inverseElement<K>(result, t, d), ...);
}

} // namespace

void RhDltInvert(double out[16], const double M[16])
{
    const double d = determinant4(M);
    double t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[4 * r + c] = M[4 * c + r];
    // The result is complete before out is written, so a matrix can be inverted in place.
    double result[16];
    inverseElements(result, t, d, std::make_integer_sequence<int, 16>());
    for (int i = 0; i < 16; ++i)
        out[i] = result[i];
}

// ---------------------------------------------------------------------------
// The camera set

RhDlt_t::RhDlt_t() : cameraCount(0)
{
}

RhDlt_t::~RhDlt_t()
{
}

// Resizes every per-camera array together. They must all stay cameraCount long, because the other
// methods index them without a range check.
void RhDlt_t::setCameraCount(int n)
{
    if (n < 0)
        n = 0;
    extras.resize(n);
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j].resizeFill(n, 0.0);
    position.resizeFill(n, Double3());
    xAxis.resizeFill(n, Double3());
    yAxis.resizeFill(n, Double3());
    lookPoint.resizeFill(n, Double3());
    frameCounts.resizeFill(n, 0);
    cameraCount = n;
}

// Cameras that were already in the set keep their old vectors here, which no longer belong to the
// new coefficients. Callers follow up with computeCameraGeometry, as setFromCalFile and load do.
void RhDlt_t::fromCalFile(const RhCalFile_t& f)
{
    setCameraCount(f.cameraCount);
    for (int i = 0; i < cameraCount; ++i) {
        extras[i] = f.extras[i];
        for (int j = 0; j < CoefficientCount; ++j)
            dlt[j][i] = f.dlt[j][i];
        frameCounts[i] = f.frames[i].count;
    }
}

void RhDlt_t::setFromCalFile(const RhCalFile_t& f)
{
    fromCalFile(f);
    computeCameraGeometry();
}

void RhDlt_t::load(const char* path)
{
    // Reading into a local object is what keeps the set unchanged on failure: nothing is copied
    // before the status has been checked.
    RhCalFile_t f;
    f.read(path);
    if (RtGlobalStatus.newestIsError())
        return;
    fromCalFile(f);
    computeCameraGeometry();
}

// Only extras and coefficients go out. The derived vectors can be recomputed from them, although
// narrowing to float drops the extra precision.
void RhDlt_t::toCalFile(RhCalFile_t& out) const
{
    out.setCameraCount(cameraCount);
    for (int i = 0; i < cameraCount; ++i)
        out.extras[i] = extras[i];
    RtDArray<float> c[CoefficientCount];
    for (int j = 0; j < CoefficientCount; ++j) {
        c[j].resizeFill(cameraCount, 0.0f);
        for (int i = 0; i < cameraCount; ++i)
            c[j][i] = static_cast<float>(dlt[j][i]);
    }
    out.setDltCoefficients(c);
}

void RhDlt_t::save(const char* path) const
{
    RhCalFile_t f;
    toCalFile(f);
    // The writer checks the stream after flushing and closing it.
    f.write(path);
}

bool RhDlt_t::hasDlt(int camera) const
{
    for (int j = 0; j < CoefficientCount; ++j)
        if (dlt[j][camera] != 0.0)
            return true;
    return false;
}

bool RhDlt_t::hasGeometry(int camera) const
{
    const Double3* v[4] = {&position[camera], &xAxis[camera], &yAxis[camera], &lookPoint[camera]};
    for (const Double3* p : v)
        if (p->x != 0.0 || p->y != 0.0 || p->z != 0.0)
            return true;
    return false;
}

// Afterwards both hasDlt and hasGeometry return false for this camera, and its frame count is left
// alone.
void RhDlt_t::clearCamera(int camera)
{
    for (int j = 0; j < CoefficientCount; ++j)
        dlt[j][camera] = 0.0;
    position[camera] = Double3();
    xAxis[camera] = Double3();
    yAxis[camera] = Double3();
    lookPoint[camera] = Double3();
    extras[camera].distortion = RtLensDistortion();
}

void RhDlt_t::computeCameraGeometry()
{
    for (int i = 0; i < cameraCount; ++i) {
        double L[CoefficientCount];
        for (int j = 0; j < CoefficientCount; ++j)
            L[j] = dlt[j][i];
        Double3 g[4];
        RhDltCameraGeometry(L, g);
        position[i] = g[0];
        xAxis[i] = g[1];
        yAxis[i] = g[2];
        lookPoint[i] = g[3];
    }
}

void RhDltCameraGeometry(const double L[RhDlt_t::CoefficientCount], RhDlt_t::Double3 out[4])
{
    bool any = false;
    for (int j = 0; j < RhDlt_t::CoefficientCount; ++j)
        // A NaN counts as set, like in hasDlt.
        if (!(L[j] == 0.0))
            any = true;
    if (!any) {
        for (int k = 0; k < 4; ++k)
            out[k] = RhDlt_t::Double3();
        return;
    }
    const double L1 = L[0], L2 = L[1], L3 = L[2], L4 = L[3], L5 = L[4], L6 = L[5];
    const double L7 = L[6], L8 = L[7], L9 = L[8], L10 = L[9], L11 = L[10];

    // Laid out so that (X, Y, Z, 1) times m gives (x', y', w, 1). The inverse therefore leads from
    // image terms back to world points. The factor 10 undoes the scaling of the stored L4 and L8.
    double m[16] = {
        L1,        L5,        L9,  0.0,
        L2,        L6,        L10, 0.0,
        L3,        L7,        L11, 0.0,
        10.0 * L4, 10.0 * L8, 1.0, 1.0,
    };

    // The sign test runs in single precision, like the float camera model.
    const float a = static_cast<float>(L5 * L10 - L6 * L9);
    const float b = static_cast<float>(L2 * L9 - L1 * L10);
    const float c = static_cast<float>(L1 * L6 - L2 * L5);
    // This is the determinant of the 3x3 part of the projection, expanded along L3, L7 and L11.
    const float d = static_cast<float>(a * L3 + b * L7 + c * L11);
    // Flipping three columns reverses the determinant's sign and leaves x'/w and y'/w as they are.
    // The projection centre does not move, but both axes and the line of sight turn round, which
    // gives every camera the same handedness. Column 3 carries the homogeneous 1 and must not be
    // flipped.
    if (d > 0.0f)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 3; ++k)
                m[4 * r + k] = -m[4 * r + k];

    double n[16];
    RhDltInvert(n, m);

    // Each row is an image term to map back to the world. All zero with a final 1 is the
    // projection centre; the two unit rows ending in 0 are directions, free of translation; w = 1
    // with x' = y' = 0 is a point on the line of sight.
    const double v[4][4] = {{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}};
    for (int k = 0; k < 4; ++k) {
        double r[4];
        RhDltVectorTimesMatrix(r, v[k], n);
        out[k] = RhDlt_t::Double3(r[0], r[1], r[2]);
    }
}

// The rows of g turn (a, b, c, 1) into a world point, so columns 0 to 2 of its inverse are x', y'
// and w before scaling. Other cameras and the stored vectors are not touched.
void RhDlt_t::setDltFromGeometry(int camera)
{
    const Double3& x = xAxis[camera];
    const Double3& y = yAxis[camera];
    const Double3& p = position[camera];
    const Double3& l = lookPoint[camera];
    const double g[16] = {
        x.x,       x.y,       x.z,       0.0,
        y.x,       y.y,       y.z,       0.0,
        l.x - p.x, l.y - p.y, l.z - p.z, 0.0,
        p.x,       p.y,       p.z,       1.0,
    };
    double q[16];
    RhDltInvert(q, g);
    // The constant term of w, divided out so that it becomes 1. It must not be 0, which rules out
    // a world origin in the plane where w vanishes. With unit axes along X and Y, position (0, 0,
    // 10) and lookPoint (0, 0, 9), s is 10, L1 and L6 are 0.1 and L11 is -0.1. Recomputing the
    // geometry then gives vectors ten times as long but the same projection.
    const double s = q[4 * 3 + 2];
    dlt[0][camera] = q[0] / s;
    dlt[4][camera] = q[1] / s;
    dlt[8][camera] = q[2] / s;
    dlt[1][camera] = q[4] / s;
    dlt[5][camera] = q[5] / s;
    dlt[9][camera] = q[6] / s;
    dlt[2][camera] = q[8] / s;
    dlt[6][camera] = q[9] / s;
    dlt[10][camera] = q[10] / s;
    dlt[3][camera] = q[12] / 10.0 / s;
    dlt[7][camera] = q[13] / 10.0 / s;
}

// Uses the stored vectors, so the camera's geometry must be up to date; a cleared camera yields a
// zero direction.
RtPoint RhDltImageRayDirection(const RhDlt_t& set, int camera, float u, float v)
{
    const RhDlt_t::Double3 g[4] = {set.position[camera], set.xAxis[camera], set.yAxis[camera],
                                   set.lookPoint[camera]};
    return RhDltImageRayDirection(g, u, v);
}

RtPoint RhDltImageRayDirection(const RhDlt_t::Double3 geometry[4], float u, float v)
{
    // Pixel (256, 256) gives du = dv = 0 and the plain line of sight; pixel (266, 246) adds 10
    // xAxis and 10 yAxis.
    const double du = static_cast<float>(u - 256.0f);
    const double dv = static_cast<float>(256.0f - v);
    const RhDlt_t::Double3& p = geometry[0];
    const RhDlt_t::Double3& x = geometry[1];
    const RhDlt_t::Double3& y = geometry[2];
    const RhDlt_t::Double3& l = geometry[3];
    return RtPoint(static_cast<float>((l.x - p.x) + du * x.x + dv * y.x),
                   static_cast<float>((l.y - p.y) + du * x.y + dv * y.y),
                   static_cast<float>((l.z - p.z) + du * x.z + dv * y.z));
}
