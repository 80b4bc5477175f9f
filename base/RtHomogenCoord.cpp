/*
 * Carries out the row-vector arithmetic and the copying behind the homogeneous coordinate and its
 * 4 x 4 matrix. Writes to a coordinate go through the four-float set, and a matrix copies, loads
 * and stores itself by handing each row to the coordinate's own methods. Transforming reads a
 * matrix row by row and leaves the result in the coordinate, w included, without dividing by w.
 */
#include "base/RtHomogenCoord.h"

const RtHomogenMatrix RtHomogenIdentity(false);
const RtHomogenMatrix RtHomogenZero(true);

void RtHomogenCoord::set(float x_, float y_, float z_, float w_)
{
  x = x_;
  y = y_;
  z = z_;
  w = w_;
}

void RtHomogenCoord::set(const float v[4])
{
  set(v[0], v[1], v[2], v[3]);
}

void RtHomogenCoord::get(float v[4]) const
{
  v[0] = x;
  v[1] = y;
  v[2] = z;
  v[3] = w;
}

RtHomogenCoord& RtHomogenCoord::operator=(const RtHomogenCoord& o)
{
  set(o.x, o.y, o.z, o.w);
  return *this;
}

// Each result component is the dot product of the old values with one column of H, so a
// translation sits in row 3. With the identity but H[3] = (10, 0, 0, 1), the point (1, 2, 3, 1)
// becomes (11, 2, 3, 1).
void RtHomogenCoord::transform(const RtHomogenMatrix& H)
{
  // All four are read first: H may be built from this very coordinate.
  const float ox = x, oy = y, oz = z, ow = w;
  const RtHomogenCoord& r0 = H[0];
  const RtHomogenCoord& r1 = H[1];
  const RtHomogenCoord& r2 = H[2];
  const RtHomogenCoord& r3 = H[3];
  // The sums go to locals because r0 to r3 are references into H, and one of them may be this
  // coordinate.
  const float nx = ((ox * r0.x + oy * r1.x) + oz * r2.x) + ow * r3.x;
  const float ny = ((ox * r0.y + oy * r1.y) + oz * r2.y) + ow * r3.y;
  const float nz = ((ox * r0.z + oy * r1.z) + oz * r2.z) + ow * r3.z;
  const float nw = ((ox * r0.w + oy * r1.w) + oz * r2.w) + ow * r3.w;
  set(nx, ny, nz, nw);
}

std::ostream& operator<<(std::ostream& os, const RtHomogenCoord& c)
{
  os << "[ " << c.x << "  " << c.y << "  " << c.z << "  " << c.w << " ]";
  return os;
}

RtHomogenMatrix::RtHomogenMatrix(const RtHomogenMatrix& m)
{
  for (int i = 0; i < 4; ++i)
    rows[i] = m.rows[i];
}

RtHomogenMatrix::RtHomogenMatrix(const RtHomogenCoord& r0, const RtHomogenCoord& r1,
                                 const RtHomogenCoord& r2, const RtHomogenCoord& r3)
{
  rows[0] = r0;
  rows[1] = r1;
  rows[2] = r2;
  rows[3] = r3;
}

RtHomogenMatrix::RtHomogenMatrix(const RtHomogenMatrix& m, TransposeTag)
{
  rows[0].set(m.rows[0].x, m.rows[1].x, m.rows[2].x, m.rows[3].x);
  rows[1].set(m.rows[0].y, m.rows[1].y, m.rows[2].y, m.rows[3].y);
  rows[2].set(m.rows[0].z, m.rows[1].z, m.rows[2].z, m.rows[3].z);
  rows[3].set(m.rows[0].w, m.rows[1].w, m.rows[2].w, m.rows[3].w);
}

RtHomogenMatrix& RtHomogenMatrix::operator=(const RtHomogenMatrix& m)
{
  for (int i = 0; i < 4; ++i)
    rows[i] = m.rows[i];
  return *this;
}

// Row i fills v[4i] to v[4i + 3], so row 3 ends up in v[12] to v[15]; set reads the same layout.
void RtHomogenMatrix::get(float v[16]) const
{
  for (int i = 0; i < 4; ++i)
    rows[i].get(v + 4 * i);
}

void RtHomogenMatrix::set(const float v[16])
{
  for (int i = 0; i < 4; ++i)
    rows[i].set(v + 4 * i);
}

std::ostream& operator<<(std::ostream& os, const RtHomogenMatrix& m)
{
  os << "[" << std::endl;
  for (int i = 0; i < 4; ++i)
    os << "  " << m.rows[i] << std::endl;
  os << "]" << std::endl;
  return os;
}
