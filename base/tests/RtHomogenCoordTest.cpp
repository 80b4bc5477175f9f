/*
 * Pins down the value semantics, the row-vector arithmetic and the text format of homogeneous
 * coordinates and 4x4 matrices. Matrices are read and written as 16 floats row by row, and a
 * coordinate is multiplied from the left. The identity and zero constants are sampled before main
 * as well, since they must be usable while other globals are still being built.
 */
#include "base/RtHomogenCoord.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

void expectCoord(const RtHomogenCoord& c, float x, float y, float z, float w)
{
  EXPECT_FLOAT_EQ(c.x, x);
  EXPECT_FLOAT_EQ(c.y, y);
  EXPECT_FLOAT_EQ(c.z, z);
  EXPECT_FLOAT_EQ(c.w, w);
}

RtHomogenMatrix counting()
{
  return RtHomogenMatrix(RtHomogenCoord(1, 2, 3, 4), RtHomogenCoord(5, 6, 7, 8),
                         RtHomogenCoord(9, 10, 11, 12), RtHomogenCoord(13, 14, 15, 16));
}

// The added field and virtual function let a test notice an assignment through the base that
// touches more than the four floats.
struct Tagged : RtHomogenCoord {
  Tagged() : RtHomogenCoord(1, 1, 1, 1), tag(42) {}
  virtual int kind() const { return tag; }
  int tag;
};

// Read while this file's globals are built, before main: other files may
// use the constants during their own start-up, in any order.
struct StartUpCopy {
  StartUpCopy()
  {
    RtHomogenIdentity.get(identity);
    RtHomogenZero.get(zero);
  }
  float identity[16];
  float zero[16];
};
const StartUpCopy kAtStartUp;

} // namespace

TEST(RtHomogenCoordTest, ConstantsHoldTheirValuesDuringStartUp)
{
  for (int i = 0; i < 16; ++i) {
    // In row order the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    EXPECT_EQ(kAtStartUp.identity[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(kAtStartUp.zero[i], 0.0f) << i;
  }
}

TEST(RtHomogenCoordTest, ConstructSetGet)
{
  expectCoord(RtHomogenCoord(), 0, 0, 0, 0);
  RtHomogenCoord c(1, 2, 3, 4);
  RtHomogenCoord copy(c);
  expectCoord(copy, 1, 2, 3, 4);
  const float v[4] = {-1.5f, 2.5f, 0.25f, 8};
  c.set(v);
  float out[4];
  c.get(out);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(out[i], v[i]);
  c.set(4, 3, 2, 1);
  expectCoord(c, 4, 3, 2, 1);

  // Assignment copies values into a derived object and keeps its class.
  Tagged t;
  RtHomogenCoord& base = t;
  base = c;
  expectCoord(t, 4, 3, 2, 1);
  EXPECT_EQ(t.kind(), 42);
}

TEST(RtHomogenCoordTest, TransformByConstantsAndRows)
{
  RtHomogenCoord c(1, -2, 3.5f, 1);
  c.transform(RtHomogenIdentity);
  expectCoord(c, 1, -2, 3.5f, 1);
  c.transform(RtHomogenZero);
  expectCoord(c, 0, 0, 0, 0);

  // Row vector on the left: unit vectors pick rows, translation sits in row 3.
  RtHomogenMatrix m = counting();
  RtHomogenCoord e1(0, 1, 0, 0);
  e1.transform(m);
  expectCoord(e1, 5, 6, 7, 8);
  RtHomogenCoord p(1, 2, 3, 4);
  p.transform(m);
  // Each result is the coordinate times one column: x = 1*1 + 2*5 + 3*9 + 4*13 = 90. Multiplying
  // by rows would give 30 instead.
  expectCoord(p, 90, 100, 110, 120);

  RtHomogenMatrix translate(true);
  // The assignment sets the whole matrix, so the test does not depend on what the constructor left
  // in it.
  translate = RtHomogenIdentity;
  translate[3].set(10, 20, 30, 1);
  RtHomogenCoord q(1, 2, 3, 1);
  q.transform(translate);
  // With w = 1 row 3 is added once, so x = 1 + 10 = 11; a w of 0 would leave the point unmoved.
  expectCoord(q, 11, 22, 33, 1);

  // A matrix holding the coordinate itself as a row.
  RtHomogenCoord r(1, 2, 3, 4);
  RtHomogenMatrix self(r, RtHomogenCoord(), RtHomogenCoord(), RtHomogenCoord());
  r.transform(self);
  // The other rows are zero, so the result is 1 times row 0. It would go wrong if x were
  // overwritten while row 0 was still being read from the same object.
  expectCoord(r, 1, 2, 3, 4);
}

TEST(RtHomogenCoordTest, MatrixConstructionAndCopies)
{
  RtHomogenMatrix zero;
  // Passing false gives the identity, whereas the default constructor gives zeros.
  RtHomogenMatrix identity(false);
  float z[16], id[16], cz[16], cid[16];
  zero.get(z);
  identity.get(id);
  RtHomogenZero.get(cz);
  RtHomogenIdentity.get(cid);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(z[i], 0.0f);
    EXPECT_EQ(cz[i], 0.0f);
    EXPECT_EQ(id[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(cid[i], id[i]);
  }

  RtHomogenMatrix t(counting(), RtHomogenMatrix::Transposed);
  expectCoord(t[0], 1, 5, 9, 13);
  expectCoord(t[1], 2, 6, 10, 14);
  expectCoord(t[2], 3, 7, 11, 15);
  expectCoord(t[3], 4, 8, 12, 16);

  RtHomogenMatrix copy(t);
  RtHomogenMatrix assigned;
  assigned = copy;
  expectCoord(assigned[2], 3, 7, 11, 15);

  float v[16];
  // The values run from -3 to 4.5 in steps of 0.5, which floats hold exactly, so the comparison
  // may ask for equality.
  for (int i = 0; i < 16; ++i)
    v[i] = 0.5f * i - 3;
  RtHomogenMatrix s;
  s.set(v);
  float back[16];
  s.get(back);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(back[i], v[i]);
  expectCoord(s[1], v[4], v[5], v[6], v[7]);
}

TEST(RtHomogenCoordTest, StreamOutput)
{
  std::ostringstream os;
  os << RtHomogenCoord(1, 2, 3, 1);
  EXPECT_EQ(os.str(), "[ 1  2  3  1 ]");

  std::ostringstream fixed;
  // The stream's own format settings must apply to each of the four numbers, not just to the
  // first.
  fixed.setf(std::ios::fixed);
  fixed.precision(1);
  fixed << RtHomogenCoord(0.3f, -1, 2, 0);
  EXPECT_EQ(fixed.str(), "[ 0.3  -1.0  2.0  0.0 ]");

  std::ostringstream ms;
  ms << RtHomogenIdentity;
  // A matrix ends with a newline, whereas a single coordinate does not.
  EXPECT_EQ(ms.str(), "[\n"
                      "  [ 1  0  0  0 ]\n"
                      "  [ 0  1  0  0 ]\n"
                      "  [ 0  0  1  0 ]\n"
                      "  [ 0  0  0  1 ]\n"
                      "]\n");
}
