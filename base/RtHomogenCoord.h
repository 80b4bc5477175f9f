#ifndef RT_HOMOGEN_COORD_H
#define RT_HOMOGEN_COORD_H

#include <ostream>

class RtHomogenMatrix;

// Four-component homogeneous coordinate, a row vector multiplied on the left.
// The constructors are constexpr so that constants of these types are built
// at compile time, ready for other files' start-up code.
class RtHomogenCoord {
public:
  constexpr RtHomogenCoord() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
  constexpr RtHomogenCoord(const RtHomogenCoord& o) : x(o.x), y(o.y), z(o.z), w(o.w) {}
  constexpr RtHomogenCoord(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  virtual ~RtHomogenCoord() {}

  void set(float x_, float y_, float z_, float w_);
  void set(const float v[4]);
  void get(float v[4]) const;

  // Copies the values only: a derived object keeps what it is.
  RtHomogenCoord& operator=(const RtHomogenCoord& o);

  // This = this * H.
  void transform(const RtHomogenMatrix& H);

  float x;
  float y;
  float z;
  float w;
};

std::ostream& operator<<(std::ostream& os, const RtHomogenCoord& c);

// 4 x 4 matrix of homogeneous rows; row i is row i of the matrix.
class RtHomogenMatrix {
public:
  enum TransposeTag { Transposed };

  constexpr RtHomogenMatrix() {}
  // The zero matrix when zero is true, the identity otherwise.
  explicit constexpr RtHomogenMatrix(bool zero)
  {
    if (!zero) {
      rows[0].x = 1.0f;
      rows[1].y = 1.0f;
      rows[2].z = 1.0f;
      rows[3].w = 1.0f;
    }
  }
  RtHomogenMatrix(const RtHomogenMatrix& m);
  RtHomogenMatrix(const RtHomogenCoord& r0, const RtHomogenCoord& r1,
                  const RtHomogenCoord& r2, const RtHomogenCoord& r3);
  // The transpose of m.
  RtHomogenMatrix(const RtHomogenMatrix& m, TransposeTag);

  RtHomogenMatrix& operator=(const RtHomogenMatrix& m);

  RtHomogenCoord& operator[](int i) { return rows[i]; }
  const RtHomogenCoord& operator[](int i) const { return rows[i]; }

  void get(float v[16]) const;
  void set(const float v[16]);

  RtHomogenCoord rows[4];
};

std::ostream& operator<<(std::ostream& os, const RtHomogenMatrix& m);

// Process-wide constants, never changed; constant-initialised, so they hold
// their values before any start-up code runs.
extern const RtHomogenMatrix RtHomogenIdentity;
extern const RtHomogenMatrix RtHomogenZero;

#endif
