/*
 * Tests the singular value decomposition in RtSvd and the splitting of a 3x4 projection into an
 * upper triangular K and a rotation with translation. The usual check multiplies the factors back
 * together and compares the product with the input, next to checks that the factors are
 * orthonormal. decompose() has to run before rank() and pseudoInverse(), which work from the
 * result it stored. Tolerances allow for float rounding; exact comparison is kept for values that
 * are set and not computed, such as the zeros below the diagonal of K.
 */
#include "base/RtSvd.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Fills the elements in storage order; values must hold at least rows * cols entries.
RtMatrix makeMatrix(int rows, int cols, const std::vector<float>& values)
{
    RtMatrix a(rows, cols);
    for (int i = 0; i < rows * cols; ++i)
        a.elements[i] = values[i];
    return a;
}

RtMatrix diag3(float a, float b, float c)
{
    return makeMatrix(3, 3, {a, 0, 0, 0, b, 0, 0, 0, c});
}

// U.diag(s).V^T over the first min(m, n) values.
RtMatrix reconstruct(const RtSvd& d)
{
    RtMatrix r(d.m, d.n);
    // Stops at min(m, n) because a wide matrix has one more entry in s than U has columns: for
    // 2x5, s holds 3 values but U only 2 columns. The extra value is zero and adds nothing.
    int k = d.m < d.n ? d.m : d.n;
    for (int i = 0; i < d.m; ++i)
        for (int j = 0; j < d.n; ++j) {
            float sum = 0;
            for (int l = 0; l < k; ++l)
                sum += d.u(i, l) * d.s[l] * d.v(j, l);
            r(i, j) = sum;
        }
    return r;
}

// Checks that Q^T.Q is the identity over the first cols columns: each column has length 1 and is
// perpendicular to the others.
void expectOrthonormalColumns(const RtMatrix& q, int cols, float tol)
{
    for (int a = 0; a < cols; ++a)
        for (int b = 0; b < cols; ++b) {
            float dot = 0;
            for (int i = 0; i < q.rows; ++i)
                dot += q(i, a) * q(i, b);
            EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, tol) << "columns " << a << ", " << b;
        }
}

// In thin mode an identity input is answered directly, with ones in s and identity factors, so the
// results can be compared exactly and not within a tolerance.
TEST(RtSvdTest, IdentityShortCutSkipsTheDecomposition)
{
    RtMatrix id = diag3(1, 1, 1);
    RtSvd d;
    d.decompose(id, true, true, true);
    ASSERT_EQ(d.s.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.s[i], 1.0f);
    EXPECT_EQ(d.nu, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(d.u(i, j), id(i, j));
            EXPECT_EQ(d.v(i, j), i == j ? 1.0f : 0.0f);
        }

    // The short-cut sets U even when not asked for; a real decomposition
    // leaves an unwanted U alone.
    RtMatrix sentinel = makeMatrix(1, 1, {7});
    RtSvd e;
    e.u = sentinel;
    e.decompose(id, true, false, false);
    EXPECT_EQ(e.u.rows, 3);

    RtMatrix near = id;
    // An entry of 2e-6 off the diagonal is already too much for the short-cut, so the real
    // decomposition runs and u keeps the sentinel.
    near(0, 1) = 2e-6f;
    RtSvd f;
    f.u = sentinel;
    f.decompose(near, true, false, false);
    EXPECT_EQ(f.u.rows, 1);
    EXPECT_EQ(f.u(0, 0), 7.0f);
    ASSERT_EQ(f.s.count, 3);
    EXPECT_NEAR(f.s[0], 1.0f, 1e-5f);

    // Only thin mode takes the short-cut.
    RtSvd g;
    g.u = sentinel;
    g.decompose(id, false, false, false);
    EXPECT_EQ(g.u.rows, 1);
}

// Sizes still follow the general rule: s has min(2 + 1, 3) = 3 entries, U is 2x2 and V has 3 rows,
// the first two of which equal the input.
TEST(RtSvdTest, WideIdentityShortCut)
{
    RtMatrix a = makeMatrix(2, 3, {1, 0, 0, 0, 1, 0});
    RtSvd d;
    d.decompose(a, true, true, true);
    EXPECT_EQ(d.s.count, 3);
    EXPECT_EQ(d.u.rows, 2);
    EXPECT_EQ(d.u.cols, 2);
    EXPECT_EQ(d.v.rows, 3);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(d.v(i, j), a(i, j));
}

TEST(RtSvdTest, DiagonalWithNegativeEntry)
{
    // Singular values are non-negative and sorted downwards, so 1, -3, 2 becomes 3, 2, 1. The lost
    // sign has to be carried by U or V, which the reconstruction confirms.
    RtMatrix a = diag3(1, -3, 2);
    RtSvd d;
    d.decompose(a, true, true, true);
    ASSERT_EQ(d.s.count, 3);
    EXPECT_NEAR(d.s[0], 3.0f, 1e-6f);
    EXPECT_NEAR(d.s[1], 2.0f, 1e-6f);
    EXPECT_NEAR(d.s[2], 1.0f, 1e-6f);
    RtMatrix r = reconstruct(d);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(r.elements[i], a.elements[i], 1e-5f);
}

struct ShapeCase {
    int rows;
    int cols;
    bool thin;
};

class RtSvdShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// Runs once for each shape listed below and checks sizes, order of the values, reconstruction and
// orthonormality of both factors.
TEST_P(RtSvdShapeTest, ReconstructsWithOrthonormalFactors)
{
    const ShapeCase c = GetParam();
    RtMatrix a(c.rows, c.cols);
    // A fixed, well-mixed matrix of full rank.
    for (int i = 0; i < c.rows; ++i)
        for (int j = 0; j < c.cols; ++j)
            a(i, j) = std::sin(1.3f * i + 0.7f * j + 0.4f) * (1.0f + i) - 0.25f * j;

    RtSvd d;
    d.decompose(a, c.thin, true, true);
    // s has min(rows + 1, cols) entries, so wide inputs get one more than min(rows, cols): 3x4
    // gives 4 and 1x3 gives 2, while 4x3 gives 3.
    int expectNs = c.rows + 1 < c.cols ? c.rows + 1 : c.cols;
    int minMn = c.rows < c.cols ? c.rows : c.cols;
    ASSERT_EQ(d.s.count, expectNs);
    // Thin mode keeps min(rows, cols) columns of U; full mode makes U square. For 5x2 in full mode
    // that is 5x5.
    EXPECT_EQ(d.nu, c.thin ? minMn : c.rows);
    EXPECT_EQ(d.u.rows, c.rows);
    EXPECT_EQ(d.u.cols, d.nu);
    EXPECT_EQ(d.v.rows, c.cols);
    EXPECT_EQ(d.v.cols, c.cols);
    for (int i = 0; i < d.s.count; ++i) {
        EXPECT_GE(d.s[i], 0.0f);
        if (i > 0) {
            EXPECT_LE(d.s[i], d.s[i - 1]);
        }
    }
    // True for wide shapes only. The surplus value must be exactly zero, for example s[3] for 3x4.
    if (expectNs > minMn) {
        EXPECT_EQ(d.s[minMn], 0.0f);
    }

    RtMatrix r = reconstruct(d);
    // The entries grow with the row index through the factor 1 + i, so the tolerance grows with
    // the number of rows.
    for (int i = 0; i < c.rows * c.cols; ++i)
        EXPECT_NEAR(r.elements[i], a.elements[i], 2e-5f * (1 + c.rows)) << "element " << i;
    expectOrthonormalColumns(d.u, d.nu, 1e-5f);
    expectOrthonormalColumns(d.v, c.cols, 1e-5f);

    // Only the singular values without U and V.
    RtSvd values;
    // Leaving out U and V must not change the singular values.
    values.decompose(a, c.thin, false, false);
    ASSERT_EQ(values.s.count, expectNs);
    for (int i = 0; i < expectNs; ++i)
        EXPECT_NEAR(values.s[i], d.s[i], 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RtSvdShapeTest,
                         ::testing::Values(ShapeCase{3, 3, true}, ShapeCase{4, 3, true}, ShapeCase{4, 3, false},
                                           ShapeCase{3, 4, true}, ShapeCase{3, 4, false}, ShapeCase{5, 2, false},
                                           ShapeCase{2, 5, true}, ShapeCase{1, 3, true}, ShapeCase{3, 1, false},
                                           ShapeCase{6, 6, true}),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) {
                             // Builds names such as "3x4Full". They must be unique within the
                             // suite, so rows, columns and mode all go in.
                             return std::to_string(info.param.rows) + "x" + std::to_string(info.param.cols) +
                                    (info.param.thin ? "Thin" : "Full");
                         });

// Shows how the three uses treat a small value: rank() does not count it, pseudoInverse(true)
// replaces its inverse by zero, and pseudoInverse(false) inverts it, here 1e-7 to 1e7.
TEST(RtSvdTest, RankAndPseudoInverseTreatTinyValuesAsZero)
{
    RtSvd d;
    d.decompose(diag3(4, 2, 1e-7f), true, true, true);
    ASSERT_EQ(d.s.count, 3);
    EXPECT_NEAR(d.s[0], 4.0f, 1e-6f);
    EXPECT_NEAR(d.s[1], 2.0f, 1e-6f);
    EXPECT_NEAR(d.s[2], 1e-7f, 1e-12f);
    EXPECT_EQ(d.rank(), 2);

    RtMatrix withTol = d.pseudoInverse(true);
    RtMatrix noTol = d.pseudoInverse(false);
    ASSERT_EQ(withTol.rows, 3);
    ASSERT_EQ(withTol.cols, 3);
    const float expectTol[3] = {0.25f, 0.5f, 0.0f};
    const float expectNoTol[3] = {0.25f, 0.5f, 1e7f};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(withTol(i, j), i == j ? expectTol[i] : 0.0f, 1e-6f);
            // Floats near 1e7 are 1 apart, so the diagonal needs a tolerance of about 1.
            EXPECT_NEAR(noTol(i, j), i == j ? expectNoTol[i] : 0.0f, i == j ? 1.0f : 1e-6f);
        }

    // A value exactly at the tolerance is not counted by the rank but is
    // still inverted.
    const float tol = 3.0f * 4.0f * 1.1920929e-07f;
    RtSvd atTol;
    atTol.decompose(diag3(4, 2, tol), true, true, true);
    // Both values must come through the decomposition without rounding, or the last one would no
    // longer sit exactly on the limit.
    ASSERT_EQ(atTol.s[0], 4.0f);
    ASSERT_EQ(atTol.s[2], tol);
    EXPECT_EQ(atTol.rank(), 2);
    EXPECT_NEAR(atTol.pseudoInverse(true)(2, 2), 1.0f / tol, 1.0f);

    RtSvd z;
    z.decompose(diag3(4, 2, 0), true, true, true);
    EXPECT_EQ(z.rank(), 2);
    // An exact zero is never inverted, even with the tolerance off, so both settings give 0 there
    // and not infinity.
    for (bool tol : {true, false}) {
        RtMatrix p = z.pseudoInverse(tol);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(p(i, j), i == j ? expectTol[i] : 0.0f, 1e-6f);
    }
}

TEST(RtSvdTest, PseudoInverseOfARectangularMatrix)
{
    RtMatrix a = makeMatrix(3, 2, {1, 2, 3, 4, 5, 6});
    RtSvd d;
    d.decompose(a, true, true, true);
    RtMatrix p = d.pseudoInverse(true);
    // The pseudo-inverse has the transposed shape: 3x2 in, 2x3 out.
    ASSERT_EQ(p.rows, 2);
    ASSERT_EQ(p.cols, 3);
    // pinv(A).A = I for a full column rank A.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += p(i, k) * a(k, j);
            EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-4f);
        }
}

TEST(RtSvdTest, ZeroAndEmptyMatrices)
{
    RtSvd d;
    // Counts on a new RtMatrix being filled with zeros.
    d.decompose(RtMatrix(3, 3), true, true, true);
    EXPECT_EQ(d.rank(), 0);
    RtMatrix p = d.pseudoInverse(true);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(p.elements[i], 0.0f);

    RtSvd e;
    e.decompose(RtMatrix(0, 3), true, true, true);
    // No rows means no singular values, although min(rows + 1, cols) would give 1. The
    // pseudo-inverse still has the transposed shape, with 3 rows.
    EXPECT_EQ(e.s.count, 0);
    EXPECT_EQ(e.rank(), 0);
    EXPECT_EQ(e.pseudoInverse(false).rows, 3);
}

// Comparisons with NaN are false, so an iteration that waits for a small enough remainder might
// never end. The test asks that decompose() returns and that s has its normal size; the values
// themselves are not checked.
TEST(RtSvdTest, NonFiniteInputEndsWithTheValuesReached)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        // The shapes are 3x3, 2x3 and 3x2, covering square, wide and tall inputs; element (1, 1)
        // exists in each.
        for (int shape = 0; shape < 3; ++shape) {
            int rows = shape == 1 ? 2 : 3;
            int cols = shape == 2 ? 2 : 3;
            RtMatrix a(rows, cols);
            for (int i = 0; i < rows * cols; ++i)
                a.elements[i] = 0.5f * i - 1.0f;
            a(1, 1) = bad;
            RtSvd d;
            d.decompose(a, true, true, true);  // must return
            EXPECT_EQ(d.s.count, rows + 1 < cols ? rows + 1 : cols);
            d.decompose(a, false, true, true);
            d.pseudoInverse(true);
        }
    }
}

// A second call must replace the sizes and factors of the first: a full 2x4 result gives way to a
// thin 3x3 one.
TEST(RtSvdTest, DecomposeMayBeRepeated)
{
    RtSvd d;
    d.decompose(makeMatrix(2, 4, {1, 2, 3, 4, 5, 6, 7, 9}), false, true, true);
    d.decompose(diag3(1, -3, 2), true, true, true);
    EXPECT_EQ(d.m, 3);
    EXPECT_EQ(d.n, 3);
    EXPECT_EQ(d.u.cols, 3);
    EXPECT_NEAR(d.s[0], 3.0f, 1e-6f);
}

// ---------------------------------------------------------------------------

void expectRotation(const float r[3][4], float tol)
{
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            float dot = r[a][0] * r[b][0] + r[a][1] * r[b][1] + r[a][2] * r[b][2];
            EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, tol);
        }
    float det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    EXPECT_NEAR(det, 1.0f, tol);
}

// Computes K.[R | t]. Each output element is cleared before the inputs are read, so out must not
// overlap K or Rt.
void multiply(float out[3][4], const float K[3][3], const float Rt[3][4])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            out[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                out[i][j] += K[i][k] * Rt[k][j];
        }
}

TEST(RtProjectionDecompositionTest, IdentityProjection)
{
    const float P[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}};
    float K[3][3];
    float Rt[3][4];
    RtDecomposeProjection(P, K, Rt);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_FLOAT_EQ(K[i][j], i == j ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(Rt[i][j], i == j ? 1.0f : 0.0f);
        }
        // With K the identity, the translation is simply the last column of P: 1, 2, 3.
        EXPECT_FLOAT_EQ(Rt[i][3], static_cast<float>(i + 1));
    }
}

TEST(RtProjectionDecompositionTest, RecoversACameraModel)
{
    // K0.[R0 | t0] with R0 a rotation of 0.3 about z then 0.5 about x.
    const float c1 = std::cos(0.3f), s1 = std::sin(0.3f);
    const float c2 = std::cos(0.5f), s2 = std::sin(0.5f);
    const float R0[3][3] = {{c1, -s1 * c2, s1 * s2}, {s1, c1 * c2, -c1 * s2}, {0, s2, c2}};
    // The diagonal is positive and the last entry is 1. For an invertible matrix the upper
    // triangular factor with a positive diagonal is unique, so K and R can be compared entry by
    // entry with the originals.
    const float K0[3][3] = {{800, 2, 256}, {0, 780, 220}, {0, 0, 1}};
    float Rt0[3][4];
    const float t0[3] = {0.5f, -1.0f, 10.0f};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            Rt0[i][j] = R0[i][j];
        Rt0[i][3] = t0[i];
    }
    float P[3][4];
    multiply(P, K0, Rt0);

    float K[3][3];
    float Rt[3][4];
    RtDecomposeProjection(P, K, Rt);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The tolerance is relative for large entries and absolute near zero: about 0.8 for
            // 800, but 0.001 for the entries that should be 0.
            EXPECT_NEAR(K[i][j], K0[i][j], 1e-3f * (1 + std::fabs(K0[i][j]))) << i << "," << j;
            EXPECT_NEAR(Rt[i][j], R0[i][j], 1e-5f) << i << "," << j;
        }
        EXPECT_NEAR(Rt[i][3], t0[i], 1e-4f);
    }

    RtProjectionDecomposition d(P);
    float back[3][4];
    d.compose(back);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(back[i][j], P[i][j], 1e-3f * (1 + std::fabs(P[i][j])));
}

TEST(RtProjectionDecompositionTest, NegativeDeterminantGivesNegativeLastDiagonal)
{
    const float P[3][4] = {{2, 0.1f, 0.3f, 4}, {0.2f, -3, 0.5f, 1}, {0.1f, 0.2f, 1.5f, -2}};
    float M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] = P[i][j];
    // The determinant is about -9.12. Since the rotation must have determinant +1, K has to take
    // the negative sign, and its last diagonal element carries it while the other two stay
    // non-negative.
    float detM = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                 M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
    ASSERT_LT(detM, 0.0f);

    float K[3][3];
    float Rt[3][4];
    RtDecomposeProjection(P, K, Rt);
    expectRotation(Rt, 1e-5f);
    EXPECT_GE(K[0][0], 0.0f);
    EXPECT_GE(K[1][1], 0.0f);
    EXPECT_LT(K[2][2], 0.0f);
    EXPECT_EQ(K[1][0], 0.0f);
    EXPECT_EQ(K[2][0], 0.0f);
    EXPECT_EQ(K[2][1], 0.0f);
    float back[3][4];
    multiply(back, K, Rt);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(back[i][j], P[i][j], 1e-5f);

    // Without the sign pass R is the improper RQ factor.
    RtProjectionDecomposition raw;
    raw.decompose(P);
    // Here K keeps a positive last diagonal element, so the sign shows up in R, whose determinant
    // becomes -1.
    EXPECT_GT(raw.intrinsic[2][2], 0.0f);
    float rawRt[3][4];
    raw.getRotationTranslation(rawRt);
    float det = rawRt[0][0] * (rawRt[1][1] * rawRt[2][2] - rawRt[1][2] * rawRt[2][1]) -
                rawRt[0][1] * (rawRt[1][0] * rawRt[2][2] - rawRt[1][2] * rawRt[2][0]) +
                rawRt[0][2] * (rawRt[1][0] * rawRt[2][1] - rawRt[1][1] * rawRt[2][0]);
    EXPECT_NEAR(det, -1.0f, 1e-5f);
    // A null target is accepted and must not be written to.
    raw.getRotationTranslation(nullptr);
}

// Checks M = K.R with K upper triangular and its diagonal non-negative. R is only tested for
// orthonormal rows, through R.R^T.
TEST(RtProjectionDecompositionTest, RQDecompose)
{
    const float M[3][3] = {{3, 1, 2}, {0.5f, 4, -1}, {1, -2, 5}};
    float K[3][3];
    float R[3][3];
    RtRQDecompose(M, K, R);
    EXPECT_EQ(K[1][0], 0.0f);
    EXPECT_EQ(K[2][0], 0.0f);
    EXPECT_EQ(K[2][1], 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(K[i][i], 0.0f);
        for (int j = 0; j < 3; ++j) {
            float kr = 0;
            float rr = 0;
            for (int k = 0; k < 3; ++k) {
                // kr is an element of K.R and is compared with M; rr is the product of rows i and
                // j of R, 1 for equal rows and otherwise 0.
                kr += K[i][k] * R[k][j];
                rr += R[i][k] * R[j][k];
            }
            EXPECT_NEAR(kr, M[i][j], 1e-5f);
            EXPECT_NEAR(rr, i == j ? 1.0f : 0.0f, 1e-6f);
        }
    }
}

} // namespace
