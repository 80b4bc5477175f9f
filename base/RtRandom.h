#ifndef RT_RANDOM_H
#define RT_RANDOM_H

// Uniform and normal random numbers from the C library generator, and writers
// that put a number on a stream with a fixed number of digits without
// disturbing the stream's own formatting.

#include <ostream>

// Seeds the C library generator (srand).
void RtSeedRandom(int seed);

// Maps a value r of rand() onto [low, high]: with u = r / 2^31,
// low * (1 - u) + high * u, computed in double.
float RtUniformFromRandom(int r, float low, float high);

// Uniform in [low, high); a draw that rounds to high is redrawn.
float RtRandomUniform(float low, float high);

// Uniform integer in [low, high - 1].
int RtRandomInt(int low, int high);

// Standard normal deviate (Box-Muller, cosine branch).
float RtRandomGaussian();

// Fixed notation with the given number of decimals.
void RtWriteFixed(std::ostream& s, int precision, float value);
void RtWriteFixed(std::ostream& s, int precision, double value);

// 9 significant digits: enough to read every float back exactly.
void RtWriteFloat9(std::ostream& s, float value);

// "%.*g" with 16 digits, independent of the stream's flags.
void RtWriteDouble16(std::ostream& s, double value);

#endif
