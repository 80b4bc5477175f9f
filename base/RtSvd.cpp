/*
 * Factors a float matrix A into U * diag(s) * V^T, and splits a 3x4 projection matrix into an
 * upper triangular K, a rotation and a translation. RtSvd::decompose reduces A to two diagonals
 * with reflections, then drives the upper one to zero with rotations, applying each step to U and
 * V as well. It leaves the sizes, s, u and v in the object, and rank and pseudoInverse read them,
 * so it has to run first. The projection half does not use the SVD: RtRQDecompose gives K and R,
 * decompose adds the translation, and normalizeSigns then settles the signs.
 */
#include "base/RtSvd.h"

#include <cmath>
#include <cstring>
#include <vector>

// Negative sizes count as zero. The element count is narrowed to int, so r * c has to fit in one.
void RtMatrix::setZero(int64_t r, int64_t c)
{
    if (r < 0)
        r = 0;
    if (c < 0)
        c = 0;
    rows = r;
    cols = c;
    elements.resizeStorage(static_cast<int>(r * c));
    elements.fill(0.0f);
}

void RtMatrix::setIdentity(int64_t n)
{
    setZero(n, n);
    for (int64_t i = 0; i < rows; ++i)
        (*this)(i, i) = 1.0f;
}

// ---------------------------------------------------------------------------
// Singular value decomposition (LINPACK SVDC in float)

namespace {

const float kEps = 1.1920929e-07f;   // 2^-23
const float kTiny = 1.1754944e-38f;  // 2^-126

// Sweeps allowed for one singular value before giving up. Float input that
// converges at all needs only a handful; NaNs or infinities never do.
const int kMaxPassesPerValue = 100;

bool nearIdentity(const RtMatrix& a)
{
    for (int64_t i = 0; i < a.rows; ++i)
        for (int64_t j = 0; j < a.cols; ++j) {
            float d = a(i, j) - (i == j ? 1.0f : 0.0f);
            // Written as a negated <= so that a NaN element also fails the test.
            if (!(std::fabs(d) <= 1e-6f))
                return false;
        }
    return true;
}

} // namespace

// Computes the factors by Householder bidiagonalization followed by implicit-shift QR. The values
// come out non-negative and in descending order when the sweeps converge. With wantU or wantV off,
// the general path leaves that matrix as it was.
void RtSvd::decompose(const RtMatrix& a, bool thinMode, bool wantU, bool wantV)
{
    m = static_cast<int>(a.rows);
    n = static_cast<int>(a.cols);
    thin = thinMode;
    // A 5x3 input gets a 5x3 U in thin mode and a 5x5 U otherwise.
    nu = thin ? (m < n ? m : n) : m;

    if (m <= 0 || n <= 0) {
        // Nothing to decompose: no values, and U and V of the right shape.
        s.freeAll();
        if (wantU)
            u.setZero(m, nu);
        if (wantV)
            v.setIdentity(n);
        return;
    }

    // Limited to thin mode because a itself serves as U when m >= n, and it has only n columns.
    // Unit values and an identity V then reproduce a exactly. This path fills u and v whatever
    // wantU and wantV say.
    if (thin && nearIdentity(a)) {
        s.resizeStorage(n);
        s.fill(1.0f);
        v.setIdentity(n);
        if (m >= n) {
            u = a;
        } else {
            u.setIdentity(m);
            for (int i = 0; i < m; ++i)
                for (int j = 0; j < n; ++j)
                    v(i, j) = a(i, j);
        }
        return;
    }

    // The reduction overwrites its input, so it works on a copy, indexed row by row.
    std::vector<float> A(a.elements.data, a.elements.data + static_cast<size_t>(m) * n);
    auto at = [&](int i, int j) -> float& { return A[static_cast<size_t>(i) * n + j]; };

    // A wide matrix keeps one value more than it has rows, because its bidiagonal form reaches one
    // column past the last row. A 2x5 input gives ns = 3, and the third value is set to zero
    // below.
    int ns = (m + 1 < n) ? m + 1 : n;
    s.resizeStorage(ns);
    s.fill(0.0f);
    if (wantU)
        u.setZero(m, nu);
    if (wantV)
        v.setZero(n, n);
    std::vector<float> e(n, 0.0f);
    std::vector<float> work(m, 0.0f);
    float* S = s.data;

    // Householder reduction to bidiagonal form: the diagonal in s, the
    // super-diagonal in e.
    int nct = (m - 1 < n) ? m - 1 : n;
    // nct counts the column reflections and nrt the row reflections. A 4x3 matrix has nct = 3 and
    // nrt = 1, a 3x3 matrix nct = 2 and nrt = 1.
    int nrt = (n - 2 < m) ? n - 2 : m;
    if (nrt < 0)
        nrt = 0;
    int kEnd = nct > nrt ? nct : nrt;
    for (int k = 0; k < kEnd; ++k) {
        if (k < nct) {
            float sum = 0.0f;
            for (int i = k; i < m; ++i)
                sum += at(i, k) * at(i, k);
            S[k] = std::sqrt(sum);
            if (S[k] != 0.0f) {
                // The norm takes the sign of the diagonal element, so the scaled element is not
                // negative and adding 1 cannot cancel. For the column (3, 4) the norm is 5, the
                // stored vector is (1.6, 0.8), and S[k] ends as -5, the diagonal that the
                // reflection produces.
                if (at(k, k) < 0.0f)
                    S[k] = -S[k];
                for (int i = k; i < m; ++i)
                    at(i, k) /= S[k];
                at(k, k) += 1.0f;
            }
            S[k] = -S[k];
        }
        for (int j = k + 1; j < n; ++j) {
            if (k < nct && S[k] != 0.0f) {
                float t = 0.0f;
                for (int i = k; i < m; ++i)
                    t += at(i, k) * at(i, j);
                // Reflects column j with the stored vector v: t = -(v . column) / v[k]. With v =
                // (1.6, 0.8) and the column (3, 4), t = -8 / 1.6 = -5, which gives (-5, 0).
                t = -t / at(k, k);
                for (int i = k; i < m; ++i)
                    at(i, j) += t * at(i, k);
            }
            // Row k is copied after the reflection above has changed it; the row reflection below
            // is built from this copy.
            e[j] = at(k, j);
        }
        // Keeps the vector in column k of U, where the back-multiplication further down picks it
        // up.
        if (wantU && k < nct)
            for (int i = k; i < m; ++i)
                u(i, k) = at(i, k);
        if (k < nrt) {
            float sum = 0.0f;
            for (int i = k + 1; i < n; ++i)
                sum += e[i] * e[i];
            e[k] = std::sqrt(sum);
            if (e[k] != 0.0f) {
                if (e[k + 1] < 0.0f)
                    e[k] = -e[k];
                for (int i = k + 1; i < n; ++i)
                    e[i] /= e[k];
                e[k + 1] += 1.0f;
            }
            e[k] = -e[k];
            // Applies the row reflection to the rows below k. work first collects the matrix times
            // the vector, so that each column then needs a single multiple of it. With no row left
            // below k there is nothing to update.
            if (k + 1 < m && e[k] != 0.0f) {
                for (int i = k + 1; i < m; ++i)
                    work[i] = 0.0f;
                for (int j = k + 1; j < n; ++j)
                    for (int i = k + 1; i < m; ++i)
                        work[i] += e[j] * at(i, j);
                for (int j = k + 1; j < n; ++j) {
                    float t = -e[j] / e[k + 1];
                    for (int i = k + 1; i < m; ++i)
                        at(i, j) += t * work[i];
                }
            }
            if (wantV)
                for (int i = k + 1; i < n; ++i)
                    v(i, k) = e[i];
        }
    }

    // The final bidiagonal matrix of order p.
    int p = ns;
    // Picks up the entries that no reflection produced. For a 3x3 matrix these are S[2] = at(2, 2)
    // and e[1] = at(1, 2). The last e is zero because nothing lies to the right of the final
    // diagonal element.
    if (nct < n)
        S[nct] = at(nct, nct);
    if (m < p)
        S[p - 1] = 0.0f;
    if (nrt + 1 < p)
        e[nrt] = at(nrt, p - 1);
    e[p - 1] = 0.0f;

    // Multiplies the stored reflections together from last to first, so step k only has to touch
    // columns k and up. This must happen before the sweeps, while a zero in S[k] still means that
    // no reflection was made for column k.
    if (wantU) {
        for (int j = nct; j < nu; ++j) {
            for (int i = 0; i < m; ++i)
                u(i, j) = 0.0f;
            u(j, j) = 1.0f;
        }
        for (int k = nct - 1; k >= 0; --k) {
            if (S[k] != 0.0f) {
                for (int j = k + 1; j < nu; ++j) {
                    float t = 0.0f;
                    for (int i = k; i < m; ++i)
                        t += u(i, k) * u(i, j);
                    t = -t / u(k, k);
                    for (int i = k; i < m; ++i)
                        u(i, j) += t * u(i, k);
                }
                for (int i = k; i < m; ++i)
                    u(i, k) = -u(i, k);
                u(k, k) = 1.0f + u(k, k);
                for (int i = 0; i < k; ++i)
                    u(i, k) = 0.0f;
            } else {
                for (int i = 0; i < m; ++i)
                    u(i, k) = 0.0f;
                u(k, k) = 1.0f;
            }
        }
    }

    if (wantV) {
        // Same scheme for V, but reflection k starts at row k + 1, so its pivot is v(k + 1, k).
        // Column k holds the vector until it has been applied and only then becomes a unit column.
        for (int k = n - 1; k >= 0; --k) {
            if (k < nrt && e[k] != 0.0f) {
                for (int j = k + 1; j < n; ++j) {
                    float t = 0.0f;
                    for (int i = k + 1; i < n; ++i)
                        t += v(i, k) * v(i, j);
                    t = -t / v(k + 1, k);
                    for (int i = k + 1; i < n; ++i)
                        v(i, j) += t * v(i, k);
                }
            }
            for (int i = 0; i < n; ++i)
                v(i, k) = 0.0f;
            v(k, k) = 1.0f;
        }
    }

    // Rotations applied to columns c1 and c2 of U or V.
    auto rotateV = [&](int c1, int c2, float cs, float sn) {
        for (int i = 0; i < n; ++i) {
            float t = cs * v(i, c1) + sn * v(i, c2);
            v(i, c2) = -sn * v(i, c1) + cs * v(i, c2);
            v(i, c1) = t;
        }
    };
    auto rotateU = [&](int c1, int c2, float cs, float sn) {
        // Columns past nu only arise from non-finite input.
        if (c1 >= nu || c2 >= nu)
            return;
        for (int i = 0; i < m; ++i) {
            float t = cs * u(i, c1) + sn * u(i, c2);
            u(i, c2) = -sn * u(i, c1) + cs * u(i, c2);
            u(i, c1) = t;
        }
    };

    // Implicit-shift QR sweeps until every value has converged.
    int pp = p - 1;
    int passes = 0;
    while (p > 0) {
        // passes counts the sweeps since the last converged value. Leaving here keeps the first p
        // values in whatever order and sign they have at that point.
        if (++passes > kMaxPassesPerValue)
            break;  // does not converge: keep the values reached

        // kase 1: s[p-1] and e[k-1] negligible, k < p (deflate)
        // kase 2: s[k] negligible, k < p (split)
        // kase 3: e[k-1] negligible, the rest not (QR step)
        // kase 4: e[p-2] negligible (convergence)
        int k;
        int kase;
        // Looks upward for the lowest negligible e. If there is none the loop ends with k = -1,
        // which for p = 1 equals p - 2, so a last remaining value counts as converged.
        for (k = p - 2; k >= 0; --k) {
            if (std::fabs(e[k]) <= kTiny + kEps * (std::fabs(S[k]) + std::fabs(S[k + 1]))) {
                e[k] = 0.0f;
                break;
            }
        }
        if (k == p - 2) {
            kase = 4;
        } else {
            int ks;
            for (ks = p - 1; ks > k; --ks) {
                // At ks = k + 1 the left neighbour is e[k], which was just zeroed, or e[-1] when k
                // is -1, so it must not be read.
                float t = (ks != p ? std::fabs(e[ks]) : 0.0f) +
                          (ks != k + 1 ? std::fabs(e[ks - 1]) : 0.0f);
                if (std::fabs(S[ks]) <= kTiny + kEps * t) {
                    S[ks] = 0.0f;
                    break;
                }
            }
            if (ks == k) {
                kase = 3;
            } else if (ks == p - 1) {
                kase = 1;
            } else {
                kase = 2;
                k = ks;
            }
        }
        // From here k is the first index of the block to work on. In kase 2 that is the one just
        // after the zeroed value, so S[k - 1] is 0.
        ++k;

        switch (kase) {
        case 1: {
            // S[p - 1] is zero, so e[p - 2] can be rotated away upward through the block. These
            // rotations mix columns, which is why only V takes part.
            float f = e[p - 2];
            e[p - 2] = 0.0f;
            for (int j = p - 2; j >= k; --j) {
                float t = hypotf(S[j], f);
                float cs = S[j] / t;
                float sn = f / t;
                S[j] = t;
                if (j != k) {
                    f = -sn * e[j - 1];
                    e[j - 1] = cs * e[j - 1];
                }
                if (wantV)
                    rotateV(j, p - 1, cs, sn);
            }
            break;
        }
        case 2: {
            // S[k - 1] is zero, so e[k - 1] is pushed to the right along its row until it leaves
            // the block. These rotations mix rows, so only U changes.
            float f = e[k - 1];
            e[k - 1] = 0.0f;
            for (int j = k; j < p; ++j) {
                float t = hypotf(S[j], f);
                float cs = S[j] / t;
                float sn = f / t;
                S[j] = t;
                f = -sn * e[j];
                e[j] = cs * e[j];
                if (wantU)
                    rotateU(j, k - 1, cs, sn);
            }
            break;
        }
        case 3: {
            // Dividing by the largest magnitude involved keeps the squares and products below from
            // overflowing.
            float scale = std::fabs(S[p - 1]);
            float cand[4] = {std::fabs(S[p - 2]), std::fabs(e[p - 2]), std::fabs(S[k]), std::fabs(e[k])};
            for (float c : cand)
                if (c > scale)
                    scale = c;
            float sp = S[p - 1] / scale;
            float spm1 = S[p - 2] / scale;
            float epm1 = e[p - 2] / scale;
            float sk = S[k] / scale;
            float ek = e[k] / scale;
            float b = ((spm1 + sp) * (spm1 - sp) + epm1 * epm1) / 2.0f;
            float c = (sp * epm1) * (sp * epm1);
            float shift = 0.0f;
            // Finds the root of x*x + 2*b*x - c = 0 that is smaller in magnitude. Giving the
            // square root the sign of b avoids cancellation: b = 0.3 and c = 0.16 give 0.16 / (0.3
            // + 0.5) = 0.2. With b and c both zero the quotient would be 0 / 0, so the shift stays
            // 0.
            if (b != 0.0f || c != 0.0f) {
                shift = std::sqrt(b * b + c);
                if (b < 0.0f)
                    shift = -shift;
                shift = c / (b + shift);
            }
            float f = (sk + sp) * (sk - sp) + shift;
            float g = sk * ek;
            // Each step uses a column rotation, recorded in V, and then a row rotation, recorded
            // in U. Together they move the one element outside the two diagonals, carried in g,
            // down a place until it drops off the end.
            for (int j = k; j < p - 1; ++j) {
                float t = hypotf(f, g);
                float cs = f / t;
                float sn = g / t;
                if (j != k)
                    e[j - 1] = t;
                f = cs * S[j] + sn * e[j];
                e[j] = cs * e[j] - sn * S[j];
                g = sn * S[j + 1];
                S[j + 1] = cs * S[j + 1];
                if (wantV)
                    rotateV(j, j + 1, cs, sn);
                t = hypotf(f, g);
                cs = f / t;
                sn = g / t;
                S[j] = t;
                f = cs * e[j] + sn * S[j + 1];
                S[j + 1] = -sn * e[j] + cs * S[j + 1];
                g = sn * e[j + 1];
                e[j + 1] = cs * e[j + 1];
                // With more columns than rows the block can include index m, for which U has no
                // column.
                if (wantU && j < m - 1)
                    rotateU(j, j + 1, cs, sn);
            }
            e[p - 2] = f;
            break;
        }
        default: {
            // Singular values are not negative, so the sign moves into column k of V and the
            // product stays the same.
            if (S[k] <= 0.0f) {
                S[k] = (S[k] < 0.0f ? -S[k] : 0.0f);
                if (wantV)
                    for (int i = 0; i < n; ++i)
                        v(i, k) = -v(i, k);
            }
            // The values after k are already in descending order, so the new one sinks to its
            // place: 3 ahead of 5, 2 becomes 5, 3, 2. The columns of U and V move along with their
            // value. The bound is pp, the last index overall, because p shrinks.
            while (k < pp) {
                if (S[k] >= S[k + 1])
                    break;
                float t = S[k];
                S[k] = S[k + 1];
                S[k + 1] = t;
                if (wantV && k < n - 1)
                    for (int i = 0; i < n; ++i) {
                        t = v(i, k + 1);
                        v(i, k + 1) = v(i, k);
                        v(i, k) = t;
                    }
                if (wantU && k < m - 1 && k + 1 < nu)
                    for (int i = 0; i < m; ++i) {
                        t = u(i, k + 1);
                        u(i, k + 1) = u(i, k);
                        u(i, k) = t;
                    }
                ++k;
            }
            passes = 0;
            --p;
            break;
        }
        }
    }
}

int RtSvd::rank() const
{
    if (s.count == 0)
        return 0;
    // Relies on s[0] being the largest value. A 3x3 matrix with s[0] = 10 gets a tolerance of
    // about 3.6e-6, and smaller values count as zero.
    float tol = static_cast<float>(m > n ? m : n) * s.data[0] * kEps;
    int r = 0;
    for (int i = 0; i < s.count; ++i)
        if (s.data[i] > tol)
            ++r;
    return r;
}

// Builds V * diag(w) * U^T, an n x m matrix in which w holds the reciprocals of the values that
// are kept. Both u and v must have been requested from decompose; otherwise the shape test below
// returns early.
RtMatrix RtSvd::pseudoInverse(bool useTolerance) const
{
    RtMatrix inv(n, m);
    if (rank() == 0)
        return inv;
    int kn = n < nu ? n : nu;
    // Without U and V of the shapes the decomposition gives there is
    // nothing sound to combine.
    if (u.rows != m || u.cols < kn || v.rows != n || v.cols < kn || s.count < kn)
        return inv;

    float tol = static_cast<float>(m > n ? m : n) * s.data[0] * kEps;
    std::vector<float> w(s.count, 0.0f);
    for (int k = 0; k < s.count; ++k) {
        float sk = s.data[k];
        // Dropped values keep weight 0, so they add nothing and are not divided by. Without the
        // tolerance only exact zeros are dropped.
        if (useTolerance ? !(tol > std::fabs(sk)) : sk != 0.0f)
            w[k] = static_cast<float>(1.0 / static_cast<double>(sk));
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            float sum = 0.0f;
            for (int k = kn - 1; k >= 0; --k)
                sum += v(i, k) * w[k] * u(j, k);
            inv(i, j) = sum;
        }
    return inv;
}

// ---------------------------------------------------------------------------
// Projection decomposition

namespace {

float dot3(const float a[3], const float b[3]) { return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]; }

float norm3(const float a[3]) { return std::sqrt(dot3(a, a)); }

} // namespace

// Gram-Schmidt on the rows from the bottom up, giving M = K * R with K upper triangular and
// orthonormal rows in R. The rows of M must be linearly independent, as each remainder is divided
// by its length. R may still have determinant -1.
void RtRQDecompose(const float M[3][3], float K[3][3], float R[3][3])
{
    const float* m0 = M[0];
    const float* m1 = M[1];
    const float* m2 = M[2];
    float k[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    float r0[3], r1[3], r2[3], q[3];

    k[2][2] = norm3(m2);
    for (int i = 0; i < 3; ++i)
        r2[i] = m2[i] / k[2][2];

    // Removes from row 1 its part along r2; what remains gives r1. With m2 = (0, 0, 2) and m1 =
    // (0, 3, 4), k[1][2] is 4, the remainder is (0, 3, 0) and k[1][1] is 3.
    k[1][2] = dot3(m1, r2);
    for (int i = 0; i < 3; ++i)
        q[i] = m1[i] - k[1][2] * r2[i];
    float l1 = norm3(q);
    for (int i = 0; i < 3; ++i)
        r1[i] = q[i] / l1;
    k[1][1] = dot3(m1, r1);

    k[0][1] = dot3(m0, r1);
    k[0][2] = dot3(m0, r2);
    for (int i = 0; i < 3; ++i)
        q[i] = m0[i] - k[0][1] * r1[i] - k[0][2] * r2[i];
    float l0 = norm3(q);
    for (int i = 0; i < 3; ++i)
        r0[i] = q[i] / l0;
    k[0][0] = dot3(m0, r0);

    // Written last so that K or R may alias M.
    for (int i = 0; i < 3; ++i) {
        R[0][i] = r0[i];
        R[1][i] = r1[i];
        R[2][i] = r2[i];
    }
    std::memcpy(K, k, sizeof(k));
}

RtProjectionDecomposition::RtProjectionDecomposition()
{
    std::memset(intrinsic, 0, sizeof(intrinsic));
    std::memset(rotation, 0, sizeof(rotation));
}

RtProjectionDecomposition::RtProjectionDecomposition(const float P[3][4])
{
    decompose(P);
    normalizeSigns();
}

// Since P = K * [R | t], the translation is the inverse of K times the last column of P. Signs are
// left as they come; normalizeSigns is a separate step.
void RtProjectionDecomposition::decompose(const float P[3][4])
{
    std::memset(intrinsic, 0, sizeof(intrinsic));
    std::memset(rotation, 0, sizeof(rotation));
    translation = RtPoint();

    float M[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            M[i][j] = P[i][j];
    RtRQDecompose(M, intrinsic, rotation);

    double k[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            k[i][j] = intrinsic[i][j];
    double det = k[0][0] * (k[1][1] * k[2][2] - k[1][2] * k[2][1]) -
                 k[0][1] * (k[1][0] * k[2][2] - k[1][2] * k[2][0]) +
                 k[0][2] * (k[1][0] * k[2][1] - k[1][1] * k[2][0]);
    // Row i of the inverse from rows i+1 and i+2 (mod 3): the transposed
    // cofactor matrix over the determinant.
    float inv[3][3];
    for (int i = 0; i < 3; ++i) {
        int a = (i + 1) % 3;
        int b = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            // Taking the indices cyclically builds the cofactor signs in, so no alternating factor
            // is needed.
            int c = (j + 1) % 3;
            int d = (j + 2) % 3;
            inv[j][i] = static_cast<float>((k[a][c] * k[b][d] - k[a][d] * k[b][c]) / det);
        }
    }
    float t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = inv[i][0] * P[0][3] + inv[i][1] * P[1][3] + inv[i][2] * P[2][3];
    translation = RtPoint(t[0], t[1], t[2]);
}

// Negating column i of K together with row i of R and t[i] leaves the product K * [R | t]
// unchanged, so signs can move freely between the factors.
void RtProjectionDecomposition::normalizeSigns()
{
    float* t[3] = {&translation.x, &translation.y, &translation.z};
    for (int i = 0; i < 3; ++i) {
        if (intrinsic[i][i] < 0.0f) {
            // Stopping at row i is enough because K is zero below its diagonal.
            for (int r = 0; r <= i; ++r)
                intrinsic[r][i] = -intrinsic[r][i];
            for (int c = 0; c < 3; ++c)
                rotation[i][c] = -rotation[i][c];
            *t[i] = -*t[i];
        }
    }
    RtPoint c0(rotation[0][0], rotation[1][0], rotation[2][0]);
    RtPoint c1(rotation[0][1], rotation[1][1], rotation[2][1]);
    RtPoint c2(rotation[0][2], rotation[1][2], rotation[2][2]);
    RtPoint x;
    RtCrossProduct(x, c0, c1);
    // A negative triple product means that R mirrors instead of only rotating. Flipping the third
    // axis makes its determinant positive, at the price of a negative K[2][2]. This test comes
    // after the loop because each row flipped there also flips the determinant.
    if (RtDotProduct(x, c2) < 0.0f) {
        for (int r = 0; r < 3; ++r)
            intrinsic[r][2] = -intrinsic[r][2];
        for (int c = 0; c < 3; ++c)
            rotation[2][c] = -rotation[2][c];
        *t[2] = -*t[2];
    }
}

void RtProjectionDecomposition::getRotationTranslation(float (*out)[4]) const
{
    if (!out)
        return;
    const float t[3] = {translation.x, translation.y, translation.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i][j] = rotation[i][j];
        out[i][3] = t[i];
    }
}

// Multiplies K by [R | t], which gives back the decomposed matrix up to rounding, before or after
// normalizeSigns.
void RtProjectionDecomposition::compose(float out[3][4]) const
{
    float rt[3][4];
    getRotationTranslation(rt);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += intrinsic[i][k] * rt[k][j];
            out[i][j] = sum;
        }
}

// Either output may be null when it is not wanted. Both are written only after P has been read
// completely.
void RtDecomposeProjection(const float P[3][4], float K[3][3], float (*Rt)[4])
{
    RtProjectionDecomposition d;
    d.decompose(P);
    d.normalizeSigns();
    if (K)
        std::memcpy(K, d.intrinsic, sizeof(d.intrinsic));
    d.getRotationTranslation(Rt);
}
