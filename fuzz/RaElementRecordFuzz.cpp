// Element records of the v1 model file: a stream of records, each after its
// letter (an S before F or P sets the polygon's flag), read one after another
// as the model reader reads them, up to the first error. Every record read
// keeps its counts in step, copies to the same text, and reads back from what
// it writes: the first pass may round numbers to six decimals and merge or
// drop what the reader merges or drops, after that the text stays the same.
#include <sstream>
#include <string>

#include "base/RtSStream.h"
#include "fuzz/RtFuzzSupport.h"
#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLight.h"
#include "model/RaMaterial.h"
#include "model/RaMuscle.h"
#include "model/RaPolygon.h"
#include "model/RaTMesh.h"

namespace {

bool readOk() { return !RtGlobalStatus.newestIsError(); }

template <class T>
std::string textOf(const T& record)
{
    RtOSStream os;
    record.write(os);
    return std::string(os.c_str(), size_t(os.length()));
}

// The fields a record reader does not take from the record itself.
void prepare(RaMaterial& m) { m.fileVersion = 1.3f; }
void prepare(RaPolygon& p, int sFlag) { p.sFlag = sFlag; }
template <class T>
void prepare(T&)
{
}

void checkCounts(const RaPolygon& p) { RT_FUZZ_CHECK(p.vertexCount == p.vertices.count); }
void checkCounts(const RaTexturedPolygon& p)
{
    RT_FUZZ_CHECK(p.vertexCount == p.vertices.count);
    RT_FUZZ_CHECK(p.textureCoords.count == p.vertices.count);
}
void checkCounts(const RaTMesh& m) { RT_FUZZ_CHECK(m.swapFlags.count == m.vertices.count); }
void checkCounts(const RaTexturedTMesh& m)
{
    RT_FUZZ_CHECK(m.swapFlags.count == m.vertices.count);
    RT_FUZZ_CHECK(m.textureCoords != nullptr);
}
template <class T>
void checkCounts(const T&)
{
}

// Reads a record back from a writer's text, its letters skipped.
template <class T>
void readBack(T& record, const std::string& text)
{
    size_t skip = text.size() > 1 && text[0] == 'S' ? 2 : 1;
    RtISStream in(text.c_str() + (text.size() < skip ? text.size() : skip));
    RtFuzzClearStatus();
    record.read(in);
    RT_FUZZ_CHECK(readOk());
    checkCounts(record);
}

template <class T, class... Setup>
void roundTrip(const T& record, Setup... setup)
{
    const std::string first = textOf(record);
    RT_FUZZ_CHECK(textOf(T(record)) == first);
    // Numbers beyond float range are written as words that no reader takes.
    if (first.find("inf") != std::string::npos || first.find("nan") != std::string::npos)
        return;
    T second;
    prepare(second, setup...);
    readBack(second, first);
    const std::string text = textOf(second);
    T third;
    prepare(third, setup...);
    readBack(third, text);
    RT_FUZZ_CHECK(textOf(third) == text);
}

// Reads one record; false when the reading failed.
template <class T, class... Setup>
bool record(std::istream& in, Setup... setup)
{
    T r;
    prepare(r, setup...);
    r.read(in);
    checkCounts(r);
    if (!readOk())
        return false;
    roundTrip(r, setup...);
    RtFuzzClearStatus();
    return true;
}

bool nextLetter(std::istream& in, char& c)
{
    return static_cast<bool>(in >> c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtFuzzInput input(data, size);
    std::istream& in = input.stream();
    char c;
    bool ok = true;
    while (ok && nextLetter(in, c)) {
        int sFlag = 0;
        if (c == 'S') {
            sFlag = 1;
            if (!nextLetter(in, c))
                break;
        }
        switch (c) {
        case '#': in.ignore(80, '\n'); break;
        case 'M': ok = record<RaMaterial>(in); break;
        case 'G': ok = record<RaLightingModel>(in); break;
        case 'I': ok = record<RaLight>(in); break;
        case 'B': ok = record<RaBone>(in); break;
        case 'F': ok = record<RaPolygon>(in, sFlag); break;
        case 'P': ok = record<RaTexturedPolygon>(in, sFlag); break;
        case 'T': ok = record<RaTMesh>(in); break;
        case 't': ok = record<RaTexturedTMesh>(in); break;
        case 'f': ok = record<RaFlexiblePolygon>(in); break;
        case 'm': ok = record<RaMuscle>(in); break;
        default: ok = false; break;
        }
    }
    RtFuzzClearStatus();
    return 0;
}
