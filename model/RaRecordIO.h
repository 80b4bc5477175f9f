// Small stream helpers shared by the readers and writers of the v1 model
// records: names that may be null, real numbers read in double precision and
// kept as float, element counts, and arrays that grow with what a record
// really holds rather than with the count it claims.
#ifndef RA_RECORD_IO_H
#define RA_RECORD_IO_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtStr.h"

// Writes the text of a name; a null name writes nothing and leaves the stream
// as it is (the RtStr operator<< marks the stream bad for it).
std::ostream& RaWriteName(std::ostream& out, const RtStr& name);

// One number read as double and stored as float; on failure the value is
// left unchanged.
bool RaReadFloat(std::istream& in, float& value);
// n numbers; the values are stored only when all of them were read.
bool RaReadFloats(std::istream& in, float* values, int n);

// Three numbers into three fields, stored only when all were read.
bool RaReadFloat3(std::istream& in, float& a, float& b, float& c);

// The body id and the material id that begin most element records; a
// failure records "Unable to read body id." or "Unable to read material id."
bool RaReadBodyAndMaterialIds(std::istream& in, int& bodyId, int& materialId);

// An element count: a failed read or a negative number is refused.
bool RaReadCount(std::istream& in, int& count);

// The version line of a data file: one character ("v"), the version and,
// with skipNewline, the line end before binary data. False after
// "Unable to read datafile version number." or, when its major version is
// not that of expected, the unsupported-version message, on RtGlobalStatus.
bool RaReadFileVersion(std::istream& in, double expected, bool skipNewline, double* version);

// Makes index a valid element of a (index < total), growing in doubling
// steps towards total. A huge count in a short record then fails on the
// missing data instead of allocating for all of it up front.
template <class T>
void RaGrowForIndex(RtArray<T>& a, int index, int total)
{
    if (index < a.count)
        return;
    int64_t n = int64_t(a.count) * 2;
    if (n < 64)
        n = 64;
    if (n <= index)
        n = int64_t(index) + 1;
    if (n > total)
        n = total;
    a.resize(int(n));
}

#endif
