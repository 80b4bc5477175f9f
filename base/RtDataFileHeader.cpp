#include "base/RtDataFileHeader.h"

#include <cmath>
#include <cstring>
#include <iomanip>

namespace {

const int kLineBufferSize = 80;

} // namespace

std::ostream& RtWriteDataFileHeader(std::ostream& os, const char* id, float version)
{
    if (!id) {
        os.setstate(std::ios::badbit);
        return os;
    }
    std::ios::fmtflags flags = os.flags();
    std::streamsize precision = os.precision();
    os << id << '\n' << 'v' << std::fixed << std::setprecision(2) << version << '\n';
    os.flags(flags);
    os.precision(precision);
    return os;
}

void RtReadDataFileHeader(std::istream& is, const RtStr& id, RtStatus* status, float version)
{
    const char* idText = id.isNull() ? "" : id.c_str();

    char line[kLineBufferSize];
    line[0] = '\0';
    is.get(line, kLineBufferSize);
    if (is.fail() || is.gcount() == 0) {
        RtAddError(status, "Unable to read data file header.");
        RtAddError(status, RtStr("File is not a ") + idText);
        return;
    }
    is.ignore(kLineBufferSize, '\n');

    if (strncmp(line, idText, strlen(idText)) != 0) {
        RtAddError(status, "Invalid datafile header id.");
        RtAddError(status, RtStr("File is not a ") + idText);
        return;
    }

    // The letter before the number is taken but not examined.
    char letter = 0;
    float fileVersion = 0.0f;
    is >> std::ws;
    if (!is.get(letter) || !(is >> fileVersion)) {
        RtAddError(status, "Unable to read data file version.");
        return;
    }
    is.ignore(kLineBufferSize, '\n');

    if (std::floor(static_cast<double>(fileVersion)) != std::floor(static_cast<double>(version)))
        RtError(status, "Unsupported datafile version %.2f. Application uses version %.2f.",
                static_cast<double>(fileVersion), static_cast<double>(version));
}
