// Camera calibration file: an arbitrary stream read as a calibration; an
// accepted one is checked for consistent arrays, queried per camera and
// frame, written and read back. The text read in place and read from the
// stream must agree.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtSStream.h"
#include "calib/RhCalFile.h"
#include "fuzz/RtFuzzSupport.h"

namespace {

const int kRoundTripFrames = 2000;

bool readOk() { return !RtGlobalStatus.newestIsError(); }

void checkShape(const RhCalFile_t& cal)
{
    int n = cal.cameraCount;
    RT_FUZZ_CHECK(n >= 0);
    for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
        RT_FUZZ_CHECK(cal.dlt[j].count == n);
    RT_FUZZ_CHECK(cal.extras.count == n);
    RT_FUZZ_CHECK(cal.frames.count == n);
    for (int c = 0; c < n; ++c)
        for (int f = 0; f < cal.frames[c].count; ++f)
            RT_FUZZ_CHECK(cal.frames[c][f].count == RhCalFile_t::CoefficientCount);
}

void query(const RhCalFile_t& cal, bool copies)
{
    RtDArray<float> out;
    for (int c = 0; c < cal.cameraCount; ++c) {
        cal.cameraDlt(out, c);
        RT_FUZZ_CHECK(out.count == RhCalFile_t::CoefficientCount);
        for (int frame : {1, 2, 1000000}) {
            cal.frameDlt(out, c, frame);
            RT_FUZZ_CHECK(out.count == RhCalFile_t::CoefficientCount);
        }
        cal.isCalibrated(c);
        if (copies) {
            RhCalFile_t::Camera copy = cal.camera(c);
            RT_FUZZ_CHECK(copy.frames.count == cal.frames[c].count);
        }
    }
    cal.hasAnyFrames();
}

// A name that the block around its line would misread is left out by the
// writer: one holding a carriage return (a line end there), or one whose
// first line has a "{" followed by nothing but blanks and a "#" comment.
bool nameLeftOut(const RtStr& name)
{
    if (name.isNull())
        return false;
    const char* s = name.c_str();
    if (std::strchr(s, '\r'))
        return true;
    for (const char* p = s; *p && *p != '\n'; ++p) {
        if (*p != '{')
            continue;
        const char* q = p + 1;
        while (*q == ' ' || *q == '\t')
            ++q;
        if (*q == '#')
            return true;
    }
    return false;
}

// Names, coefficients and frames come back as they were; only text after a
// zero byte of the input cannot.
void roundTrip(const RhCalFile_t& cal, bool comparable)
{
    RtOSStream os;
    cal.write(os);
    RtStr text(os.c_str());
    RtISStream in(text.c_str());
    RhCalFile_t back;
    back.read(in);
    if (!comparable)
        return;
    RT_FUZZ_CHECK(readOk());
    checkShape(back);
    RT_FUZZ_CHECK(back.cameraCount == cal.cameraCount);
    for (int c = 0; c < cal.cameraCount; ++c) {
        RT_FUZZ_CHECK(back.frames[c].count == cal.frames[c].count);
        if (cal.frames[c].count == 0) {
            for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
                RT_FUZZ_CHECK(back.dlt[j][c] == cal.dlt[j][c]);
        }
        for (int f = 0; f < cal.frames[c].count; ++f)
            for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
                RT_FUZZ_CHECK(back.frames[c][f][j] == cal.frames[c][f][j]);
        // A name given as a block keeps the block's line ends, which a NAME
        // line cannot end in: compare without the outer white space.
        RtStr name = cal.extras[c].name, nameBack = back.extras[c].name;
        if (nameLeftOut(name))
            name = RtStr();
        if (!name.isNull()) {
            name.trimLeft().trimRight();
            nameBack.trimLeft().trimRight();
        }
        RT_FUZZ_CHECK(nameBack == name);
        RT_FUZZ_CHECK(back.extras[c].imageRegion.isEmpty() ==
                      cal.extras[c].imageRegion.isEmpty());
    }
}

struct Read {
    RhCalFile_t cal;
    std::vector<std::string> messages;
};

// A stream that cannot go back, as a pipe would be.
struct Unseekable : std::streambuf {
    explicit Unseekable(std::string& text) { setg(&text[0], &text[0], &text[0] + text.size()); }
};

void readText(Read& r, std::string text, bool seekable = true)
{
    if (seekable) {
        std::istringstream in(text);
        r.cal.read(in);
    } else {
        Unseekable buf(text);
        std::istream in(&buf);
        r.cal.read(in);
    }
    for (const RtStatusRecord* m = RtGlobalStatus.newest(); m; m = m->older())
        r.messages.push_back((m->isWarning() ? "W:" : "") +
                             std::string(m->message().isNull() ? "" : m->message().c_str()));
    RtFuzzClearStatus();
}

template <class T>
bool sameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The text is read in place, and (with a zero byte alone on a last line)
// from the stream, going back in it or not: all must agree in everything,
// messages included.
void checkBothWays(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos)
        return;
    text += '\n';
    Read inPlace, streamed, unseekable;
    readText(inPlace, text);
    readText(streamed, text + '\0');
    readText(unseekable, text + '\0', false);
    RT_FUZZ_CHECK(inPlace.messages == streamed.messages);
    RT_FUZZ_CHECK(unseekable.messages == streamed.messages);
    RT_FUZZ_CHECK(unseekable.cal.cameraCount == streamed.cal.cameraCount);
    const RhCalFile_t& a = inPlace.cal;
    const RhCalFile_t& b = streamed.cal;
    RT_FUZZ_CHECK(a.cameraCount == b.cameraCount && a.extras.count == b.extras.count);
    for (int c = 0; c < a.extras.count && c < b.extras.count; ++c) {
        for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
            RT_FUZZ_CHECK(sameBits(a.dlt[j][c], b.dlt[j][c]));
        RT_FUZZ_CHECK(sameBits(a.extras[c].k, b.extras[c].k));
        RT_FUZZ_CHECK(sameBits(a.extras[c].distortion, b.extras[c].distortion));
        RT_FUZZ_CHECK(sameBits(a.extras[c].imageRegion, b.extras[c].imageRegion));
        RT_FUZZ_CHECK(a.extras[c].name.isNull() == b.extras[c].name.isNull());
        RT_FUZZ_CHECK(a.extras[c].name.isNull() || a.extras[c].name == b.extras[c].name);
        RT_FUZZ_CHECK(a.frames[c].count == b.frames[c].count);
        for (int f = 0; f < a.frames[c].count && f < b.frames[c].count; ++f)
            for (int j = 0; j < RhCalFile_t::CoefficientCount; ++j)
                RT_FUZZ_CHECK(sameBits(a.frames[c][f][j], b.frames[c][f][j]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    {
        RhCalFile_t cal;
        cal.read(input.stream());
        // A few bytes can ask for a million frames (gaps are filled).
        // Copying, writing and reading those again is linear, but under the
        // sanitizers every allocation is slow and realloc copies every
        // block, which makes the exact-size growth of the frame lists and of
        // the in-memory text quadratic: the copies, the round trip and the
        // second read are for calibrations of a size that stays quick.
        int frames = 0;
        for (int c = 0; c < cal.frames.count; ++c)
            frames += cal.frames[c].count;
        const bool small = frames <= kRoundTripFrames;
        if (readOk()) {
            checkShape(cal);
            query(cal, small);
            RtFuzzClearStatus();
            if (small)
                roundTrip(cal, !input.hasZeroByte());
        } else {
            RT_FUZZ_CHECK(cal.cameraCount == 0);  // a failed read changes no count
        }
        RtFuzzClearStatus();

        // A preset count the file has to meet.
        if (small) {
            RhCalFile_t preset;
            preset.cameraCount = 2;
            preset.read(input.stream());
            RT_FUZZ_CHECK(preset.cameraCount == 2);  // met, or left alone by the failure
            if (readOk())
                checkShape(preset);
            RtFuzzClearStatus();
            checkBothWays(data, size);
        }
    }
    RtFuzzClearStatus();
    return 0;
}
