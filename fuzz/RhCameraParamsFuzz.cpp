// Camera parameters file: arbitrary bytes read from a file of the private
// directory; the camera is evaluated at the base values and at every frame,
// and an accepted record is written and read back. The body is also parsed
// both ways the reader has, from the text in place and (with a zero byte
// after its last line) from the stream, which must agree; and so must the
// body as a block read in place from its entry and a stream of the block's
// value.
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "calib/RhCameraParams.h"
#include "fuzz/RtFuzzSupport.h"

namespace {

bool readOk() { return !RtGlobalStatus.newestIsError(); }

// Values that the writer's units (centimetres, millimetres, degrees) would
// carry beyond the float range; such a record cannot come back.
bool small(float v) { return std::fabs(v) < 1e30f; }
bool small(const RtPoint& p) { return small(p.x) && small(p.y) && small(p.z); }
template <class T>
bool small(const RtNullable<T>& v) { return !v.isSet() || small(v.get()); }

bool writable(const RhCameraParams& p)
{
    bool ok = small(p.translation) && small(p.rotation) && small(p.focalLength) &&
              small(p.fovX) && small(p.fovY);
    if (p.cameraAperture.isSet())
        ok = ok && small(p.cameraAperture->width) && small(p.cameraAperture->height);
    for (int i = 0; i < p.frames.count; ++i) {
        const RhCameraParams::Frame& f = *p.frames[i];
        ok = ok && small(f.translation) && small(f.rotation) && small(f.focalLength) &&
             small(f.fovX) && small(f.fovY);
    }
    return ok;
}

void evaluate(const RhCameraParams& p)
{
    RtStatus status;
    p.cameraAtFrame(0, &status);
    for (int i = 0; i < p.frames.count; ++i) {
        RT_FUZZ_CHECK(p.frames[i]->frameId >= 1);
        RT_FUZZ_CHECK(p.findFrame(p.frames[i]->frameId) != nullptr);
        p.cameraAtFrame(p.frames[i]->frameId, &status);
    }
    int last = p.lastFrameId();
    RtStatus none;
    RT_FUZZ_CHECK(!p.cameraAtFrame(last + 1, &none).isSet() && !none.hasRecords());
    p.cameraAtFrame(-1, &status);
    RtFuzzClearStatus(&status);
}

std::vector<std::string> messages()
{
    std::vector<std::string> out;
    for (const RtStatusRecord* r = RtGlobalStatus.newest(); r; r = r->older())
        out.push_back((r->isWarning() ? "W:" : "") + std::string(r->message().isNull() ? "" : r->message().c_str()));
    return out;
}

struct Parsed {
    bool ok;
    std::vector<std::string> messages;
    std::string written;
};

Parsed writtenAfter(const RhCameraParams& p, bool ok)
{
    Parsed r;
    r.ok = ok;
    r.messages = messages();
    RtFuzzClearStatus();
    RtOSStream os;
    p.writeBody(os);
    r.written = os.c_str();
    RtFuzzClearStatus();
    return r;
}

Parsed parseBody(const std::string& body)
{
    std::istringstream in(body);
    RhCameraParams p;
    const bool ok = p.parse(in);
    return writtenAfter(p, ok);
}

// The body as the value of a block, read in place from its entry as a
// camera set reads its cameras, against a stream of the block's value.
void checkAsBlock(const std::string& body)
{
    const std::string text = "CAMERA {\n" + body + "}\n";
    RtTagTextReader reader(text, RtTagTextReader::InPlace);
    RtTagEntry entry;
    RtStatus status;
    if (!reader.read(entry, &status) || !entry.found || entry.isValue) {
        RtFuzzClearStatus(&status);
        return;
    }
    RhCameraParams inPlace;
    const Parsed a = writtenAfter(inPlace, inPlace.parse(entry));
    std::string exact(reader.exactValue(entry));
    // The zero byte alone on a last line.
    if (!exact.empty() && exact.back() != '\n')
        exact += '\n';
    std::istringstream in(exact + '\0');
    RhCameraParams streamed;
    const Parsed b = writtenAfter(streamed, streamed.parse(in));
    RT_FUZZ_CHECK(a.ok == b.ok);
    RT_FUZZ_CHECK(a.messages == b.messages);
    RT_FUZZ_CHECK(a.written == b.written);
}

// The zero byte, alone on the last line, is a blank line to the stream's
// reader and sends the text to it.
void checkBothWays(const uint8_t* data, size_t size)
{
    std::string body(reinterpret_cast<const char*>(data), size);
    if (body.find('\0') != std::string::npos)
        return;
    // The keywords after the header, where there is one.
    if (body.compare(0, RhCameraParamsFileId.length(), RhCameraParamsFileId.c_str()) == 0) {
        const size_t version = body.find('\n');
        const size_t keywords = version == std::string::npos ? version : body.find('\n', version + 1);
        body.erase(0, keywords == std::string::npos ? body.size() : keywords + 1);
    }
    body += '\n';
    const Parsed inPlace = parseBody(body);
    body += '\0';
    const Parsed streamed = parseBody(body);
    RT_FUZZ_CHECK(inPlace.ok == streamed.ok);
    RT_FUZZ_CHECK(inPlace.messages == streamed.messages);
    RT_FUZZ_CHECK(inPlace.written == streamed.written);
    body.pop_back();
    checkAsBlock(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RtStr path = RtFuzzWriteFile("in.cpf", data, size).c_str();
    RhCameraParams params;
    params.read(path);
    if (readOk()) {
        evaluate(params);
        RtFuzzClearStatus();

        RtOSStream os;
        params.writeBody(os);
        std::string text(os.c_str());
        RhCameraParams back;
        back.read(RtFuzzWriteFile("out.cpf", reinterpret_cast<const uint8_t*>(text.data()),
                                  text.size()).c_str());
        if (writable(params)) {
            RT_FUZZ_CHECK(readOk());
            RT_FUZZ_CHECK(back.frames.count == params.frames.count);
            RT_FUZZ_CHECK(back.lastFrameId() == params.lastFrameId());
        }
        RhCameraParams copy(params);
        copy = back;
    } else {
        evaluate(params);  // the part read before the error
    }
    RtFuzzClearStatus();
    checkBothWays(data, size);
    return 0;
}
