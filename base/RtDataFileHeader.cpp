#include "base/RtDataFileHeader.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>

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

bool RtReadDirDataFileHeader(std::istream& in, const char* id, double version)
{
    char line[80];
    line[0] = '\0';
    in.get(line, sizeof line);
    if (in.fail() || in.gcount() == 0) {
        RtGlobalError("Error reading file.");
        return false;
    }
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (std::strncmp(line, id, std::strlen(id)) != 0) {
        RtGlobalError("Invalid datafile header id.");
        return false;
    }
    in.get();
    double fileVersion = 0.0;
    if (!(in >> fileVersion)) {
        RtGlobalError("Unable to read datafile version number.");
        return false;
    }
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (std::floor(fileVersion) != std::floor(version)) {
        RtGlobalError("Unsupported datafile version %.2f.  Application uses version %.2f.",
                      fileVersion, version);
        return false;
    }
    return true;
}

bool RtWriteDirDataFileHeader(std::ostream& out, const char* id, double version)
{
    out << id << '\n';
    out.flush();
    if (!out) {
        RtGlobalError("Unable to write data file id.");
        return false;
    }
    std::ios::fmtflags flags = out.flags();
    std::streamsize precision = out.precision();
    out << 'v' << std::fixed << std::setprecision(2) << version << '\n';
    out.flags(flags);
    out.precision(precision);
    out.flush();
    if (!out) {
        RtGlobalError("Unable to write data file version.");
        return false;
    }
    return true;
}
