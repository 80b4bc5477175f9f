#ifndef BASE_RTSVD_H
#define BASE_RTSVD_H

// Dense float matrices with their singular value decomposition, and the
// split of a 3 x 4 projection matrix P into K.[R | t].
//
// Everything here is single precision and reports nothing: degenerate input
// gives infinities or NaNs.

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtPoint.h"

// Row-major: element (i, j) is elements[i * cols + j].
class RtMatrix
{
public:
    RtDArray<float> elements;
    int64_t rows;
    int64_t cols;

    RtMatrix() : rows(0), cols(0) {}
    // A zero-filled r x c matrix.
    RtMatrix(int64_t r, int64_t c) : rows(0), cols(0) { setZero(r, c); }

    float& operator()(int64_t i, int64_t j) { return elements.data[i * cols + j]; }
    float operator()(int64_t i, int64_t j) const { return elements.data[i * cols + j]; }

    void setZero(int64_t r, int64_t c);
    void setIdentity(int64_t n);
};

// A = U.diag(s).V^T of an m x n matrix A.
class RtSvd
{
public:
    RtMatrix u;            // m x nu, orthonormal columns
    RtMatrix v;            // n x n, orthonormal columns
    RtDArray<float> s;     // min(m + 1, n) values, descending, non-negative
    int m;
    int n;
    int nu;                // min(m, n) when thin, m otherwise
    bool thin;

    RtSvd() : m(0), n(0), nu(0), thin(false) {}

    // s is always recomputed; u and v only when asked for (they keep their
    // previous contents otherwise), except that a near-identity thin input
    // sets both without decomposing. Input that never converges (NaNs,
    // infinities) stops after a bounded number of sweeps with the values
    // reached by then.
    void decompose(const RtMatrix& a, bool thin, bool wantU, bool wantV);

    // Values above max(m, n) * s[0] * 2^-23; 0 without values.
    int rank() const;

    // n x m; needs a decomposition made with wantU and wantV. With
    // useTolerance the values below the rank tolerance count as zero.
    RtMatrix pseudoInverse(bool useTolerance) const;
};

// M = K.R with K upper triangular (non-negative diagonal) and R with
// orthonormal rows, by Gram-Schmidt from the last row. M, K and R are
// row-major 3 x 3. A zero or dependent row divides by zero.
void RtRQDecompose(const float M[3][3], float K[3][3], float R[3][3]);

// P = K.[R | t].
class RtProjectionDecomposition
{
public:
    float intrinsic[3][3];  // K, upper triangular
    float rotation[3][3];   // R
    RtPoint translation;    // t

    RtProjectionDecomposition();
    // decompose() then normalizeSigns().
    explicit RtProjectionDecomposition(const float P[3][4]);

    // RQ of the left 3 x 3 block, t = K^-1 times the last column. No signs
    // are changed; a singular K is not guarded against.
    void decompose(const float P[3][4]);
    // Non-negative K diagonal and det R = +1; K[2][2] takes the sign that
    // keeps K.R unchanged.
    void normalizeSigns();
    // Row i of out is (R[i][0], R[i][1], R[i][2], t[i]); nothing for null.
    void getRotationTranslation(float (*out)[4]) const;
    // out = K.[R | t]
    void compose(float out[3][4]) const;
};

// decompose(), normalizeSigns(), then K and [R | t] copied out (Rt may be
// null). Afterwards P = K.[R | t], det R = +1, K[0][0] >= 0, K[1][1] >= 0
// and K[2][2] has the sign of the determinant of P's left block.
void RtDecomposeProjection(const float P[3][4], float K[3][3], float (*Rt)[4]);

#endif
