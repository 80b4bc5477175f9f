#include "model/RaRecordIO.h"

#include <cmath>

#include "base/RtStatus.h"

std::ostream& RaWriteName(std::ostream& out, const RtStr& name)
{
    if (!name.isNull())
        out << name.c_str();
    return out;
}

bool RaReadFloat(std::istream& in, float& value)
{
    double d;
    if (!(in >> d))
        return false;
    value = float(d);
    return true;
}

bool RaReadFloats(std::istream& in, float* values, int n)
{
    double d[16];
    for (int i = 0; i < n; ++i)
        if (!(in >> d[i]))
            return false;
    for (int i = 0; i < n; ++i)
        values[i] = float(d[i]);
    return true;
}

bool RaReadFloat3(std::istream& in, float& a, float& b, float& c)
{
    float v[3];
    if (!RaReadFloats(in, v, 3))
        return false;
    a = v[0];
    b = v[1];
    c = v[2];
    return true;
}

bool RaReadBodyAndMaterialIds(std::istream& in, int& bodyId, int& materialId)
{
    if (!(in >> bodyId)) {
        RtGlobalError("Unable to read body id.");
        return false;
    }
    if (!(in >> materialId)) {
        RtGlobalError("Unable to read material id.");
        return false;
    }
    return true;
}

bool RaReadCount(std::istream& in, int& count)
{
    int n;
    if (!(in >> n) || n < 0)
        return false;
    count = n;
    return true;
}

bool RaReadFileVersion(std::istream& in, double expected, bool skipNewline, double* version)
{
    in.get();
    double found = 0.0;
    in >> found;
    if (skipNewline)
        in.get();
    if (in.fail()) {
        RtGlobalError("Unable to read datafile version number.");
        return false;
    }
    if (std::floor(found) != std::floor(expected)) {
        RtGlobalError("Unsupported datafile version %.2f.  Application uses version %.2f.", found,
                      expected);
        return false;
    }
    if (version)
        *version = found;
    return true;
}
