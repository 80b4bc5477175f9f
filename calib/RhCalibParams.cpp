/*
 * Reads, holds and writes a text list of known point coordinates, point distances and wand
 * lengths, kept as owned polymorphic objects in file order. Reading from a path opens the file,
 * then parse empties the list, takes the point count, has parseParams append one object per entry,
 * and checks that every point up to the count is named by some coordinate or distance. Writing
 * puts out the count and lets each object print its own line in the form parseParams accepts.
 * Problems are reported as status records, and a path-level record naming the file is added last.
 */
#include "calib/RhCalibParams.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "base/RtFile.h"
#include "base/RtInFile.h"
#include "base/RtSaveFile.h"
#include "base/RtSStream.h"
#include "base/RtStr.h"

namespace {

// A null path gives empty quotes, so the message can be built whatever the caller passed.
RtStr quotedPath(const char* prefix, const char* path)
{
    return RtStr(prefix) + "\"" + (path ? path : "") + "\".";
}

// A number of the file, read in double precision and kept as a float; one
// beyond the float range counts as unreadable.
bool readValue(std::istream& in, float& value)
{
    // Going through double lets tiny numbers pass: 1e-50 becomes 0, while 1e39 turns infinite as a
    // float and is refused. The caller's value is written just on success.
    double d;
    if (!(in >> d))
        return false;
    float f = static_cast<float>(d);
    if (!std::isfinite(f))
        return false;
    value = f;
    return true;
}

enum Axis { AxisX, AxisY, AxisZ };

// Linear scan in file order, so the first of several duplicates wins. Gives null when no entry
// matches; the list keeps ownership of what is returned.
RhCalibParam* findCoordinate(const RtDArray<RhCalibParam*>& params, int pointId, Axis axis)
{
    for (int i = 0; i < params.count; ++i) {
        RhCalibParam* p = params[i];
        bool match = axis == AxisX ? p->isX() : axis == AxisY ? p->isY() : p->isZ();
        // The kind test has to come first: distance and wand entries have no pointId, and the cast
        // is valid just for the three coordinate classes.
        if (match && static_cast<RhCalibXYZParam*>(p)->pointId == pointId)
            return p;
    }
    return nullptr;
}

}  // namespace

std::ostream& RhCalibXParam::write(std::ostream& os) const
{
    return os << "x " << pointId << " " << value << "\n";
}

std::ostream& RhCalibYParam::write(std::ostream& os) const
{
    return os << "y " << pointId << " " << value << "\n";
}

std::ostream& RhCalibZParam::write(std::ostream& os) const
{
    return os << "z " << pointId << " " << value << "\n";
}

// The order of the two ids is kept, because the duplicate test in parseParams treats 1 2 and 2 1
// as different pairs.
std::ostream& RhCalibDistParam::write(std::ostream& os) const
{
    return os << "d " << first << " " << second << " " << distance << "\n";
}

std::ostream& RhCalibParams::WandLengthParam::write(std::ostream& os) const
{
    return os << "w " << length << "\n";
}

// ---------------------------------------------------------------------------

RhCalibParams::RhCalibParams(const RhCalibParams& other) : pointCount(0)
{
    *this = other;
}

RhCalibParams& RhCalibParams::operator=(const RhCalibParams& other)
{
    // Without this test, clear would delete the very entries about to be cloned.
    if (&other == this)
        return *this;
    clear();
    pointCount = other.pointCount;
    // Each list owns its objects, so entries are cloned; sharing pointers would delete them twice.
    for (int i = 0; i < other.params.count; ++i)
        params.append(other.params[i]->clone());
    return *this;
}

RhCalibParams::~RhCalibParams()
{
    clear();
}

void RhCalibParams::clear()
{
    while (params.count > 0) {
        // The pointer leaves the list right after its object is deleted, so no dangling entry
        // remains.
        delete params[params.count - 1];
        params.resize(params.count - 1);
    }
    pointCount = 0;
}

void RhCalibParams::read(const char* path)
{
    // Checked and opened in one step: the reasons are those of the
    // readable check.
    RtInFile in(path, &RtGlobalStatus);
    if (!in.is_open())
        return;
    parse(in);
    // Added after the detailed record from parse, so the newest one names the file.
    if (RtGlobalStatus.newestIsError())
        RtAddGlobalError(quotedPath("Unable to read ", path));
}

void RhCalibParams::parse(std::istream& in)
{
    clear();
    int n;
    if (!(in >> n)) {
        RtAddGlobalError("Error reading number of points.");
        return;
    }
    if (n < 0) {
        RtAddGlobalError("Invalid number of points specified.");
        return;
    }
    // Set before the entries are read. If one of them fails, the count and the entries appended so
    // far stay in place.
    pointCount = n;
    if (!parseParams(in, &RtGlobalStatus, RtNullable<int>(n)))
        return;

    // Collects each point that some entry mentions; a wand length mentions none. With a count of 3
    // and the entries "x 1 0" and "d 1 2 5", points 1 and 2 are named and point 3 is reported.
    std::set<int> named;
    for (int i = 0; i < params.count; ++i) {
        const RhCalibParam* p = params[i];
        if (p->isX() || p->isY() || p->isZ()) {
            named.insert(static_cast<const RhCalibXYZParam*>(p)->pointId);
        } else if (p->isDist()) {
            const RhCalibDistParam* d = static_cast<const RhCalibDistParam*>(p);
            named.insert(d->first);
            named.insert(d->second);
        }
    }
    // Ids above pointCount were refused, so this stops after at most
    // named.size() + 1 steps however large the stated count is.
    for (int point = 1; point <= pointCount; ++point) {
        if (!named.count(point)) {
            RtGlobalError("There are no parameters for point %d.", point);
            return;
        }
        // Incrementing past the largest int would overflow, so the loop ends here instead of
        // through its condition.
        if (point == std::numeric_limits<int>::max())
            break;
    }
}

bool RhCalibParams::parseParams(std::istream& in, RtStatus* status, RtNullable<int> maxPoints)
{
    std::set<std::pair<char, int>> coordinates;
    // Pairs in the order given: the reversed pair is another one.
    std::set<std::pair<int, int>> distances;
    // Distances already in the list count as earlier ones, since this method appends and does not
    // clear. When called from parse the list is empty at this point.
    for (int i = 0; i < params.count; ++i)
        if (params[i]->isDist()) {
            const RhCalibDistParam* d = static_cast<const RhCalibDistParam*>(params[i]);
            distances.insert(std::make_pair(d->first, d->second));
        }
    for (;;) {
        // Extraction skips white space, line ends included, so entries need not sit on separate
        // lines. Running out of input here, between entries, is the normal end.
        char c;
        if (!(in >> c))
            return true;
        switch (c) {
        case '#':
            // Drops the rest of the line. A remark may stand wherever an entry could begin, so
            // also after a complete entry on the same line.
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            break;

        case 'x': case 'X':
        case 'y': case 'Y':
        case 'z': case 'Z': {
            // Folding case makes "X 1" and "x 1" the same key for the duplicate test. The unsigned
            // char cast is needed because tolower is undefined for negative values other than EOF.
            char a = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            int id = 0;
            float value = 0.0f;
            // Each step records its own error and the entry is judged after
            // all four, so a bad id does not hide a bad value. Decided by
            // this entry's errors, not by older records the chain may hold.
            bool failed = false;
            if (!(in >> id)) {
                RtError(status, "Error reading point id for %c parameter.", a);
                failed = true;
            }
            // An id that could not be read is 0 here, so it is reported by this test as well.
            if (id < 1) {
                RtError(status, "Invalid point id (%d) for %c parameter.", id, a);
                failed = true;
            }
            if (maxPoints.isSet() && id > maxPoints.value) {
                RtError(status,
                        "Point id (%d) for %c parameter is greater than the stated number of points (%d).",
                        id, a, maxPoints.value);
                failed = true;
            }
            if (!readValue(in, value)) {
                RtError(status, "Error reading value for %c parameter.", a);
                failed = true;
            }
            if (failed)
                return false;
            std::pair<char, int> key(a, id);
            // A duplicate earns just a warning and is still appended; findX, findY and findZ keep
            // returning the earlier one.
            if (coordinates.count(key))
                RtWarning(status, "Duplicate '%c' parameter for point %d.", a, id);
            if (a == 'x')
                params.append(new RhCalibXParam(id, value));
            else if (a == 'y')
                params.append(new RhCalibYParam(id, value));
            else
                params.append(new RhCalibZParam(id, value));
            coordinates.insert(key);
            break;
        }

        case 'd': case 'D': {
            int ids[2];
            static const char* const names[2] = {"first", "second"};
            // Unlike a coordinate entry, a distance entry stops at its first error.
            for (int k = 0; k < 2; ++k) {
                if (!(in >> ids[k])) {
                    RtStr message = RtStr("Error reading ") + names[k] + " known for distance parameter.";
                    if (k == 0)
                        RtAddError(status, message);
                    else
                        RtAddGlobalError(message);
                    return false;
                }
                if (ids[k] < 1) {
                    RtGlobalError("Invalid known %d for distance parameter.", ids[k]);
                    return false;
                }
                if (maxPoints.isSet() && ids[k] > maxPoints.value) {
                    RtGlobalError("Known %d for distance parameter is greater than the stated number of knowns (%d).",
                                  ids[k], maxPoints.value);
                    return false;
                }
            }
            if (ids[0] == ids[1]) {
                RtGlobalError("First and second knowns are the same (%d) for distance parameter.", ids[0]);
                return false;
            }
            float distance = 0.0f;
            if (!readValue(in, distance)) {
                RtGlobalError("Error reading value for distance parameter.");
                return false;
            }
            // Zero is accepted as a distance, whereas a wand length must be above zero.
            if (distance < 0.0f) {
                RtGlobalError("Invalid value %f for distance parameter.", static_cast<double>(distance));
                return false;
            }
            // The insert both tests and records the pair; the entry is kept even when it repeats
            // one.
            if (!distances.insert(std::make_pair(ids[0], ids[1])).second)
                RtWarning(status, "Duplicate distance parameter between point %d and point %d.",
                          ids[0], ids[1]);
            params.append(new RhCalibDistParam(ids[0], ids[1], distance));
            break;
        }

        case 'w': {
            float length = 0.0f;
            if (!readValue(in, length) || !(length > 0.0f)) {
                RtAddError(status, "Invalid value for wand_length.");
                return false;
            }
            params.append(new WandLengthParam(length));
            break;
        }

        // Also catches surplus values: in "x 1 2.5 7" the 7 is taken as the start of a new entry
        // and refused.
        default:
            RtGlobalError("Invalid parameter type '%c'.", c);
            return false;
        }
    }
}

void RhCalibParams::write(const char* path) const
{
    if (!RtCheckWritableFile(path))
        return;
    // The old file stays until a complete new one replaces it.
    RtSaveFile out;
    if (!out.open(path ? path : "", &RtGlobalStatus)) {
        RtAddGlobalError(quotedPath("Unable to open ", path));
        return;
    }
    writeBody(out.stream());
    // writeBody tests nothing itself, so a failed write is noticed here, once the file is
    // committed.
    if (!out.commit() || RtGlobalStatus.newestIsError())
        RtAddGlobalError(quotedPath("Unable to write ", path));
}

// The count must come first, as parse expects it before any entry.
void RhCalibParams::writeBody(std::ostream& os) const
{
    os << pointCount << "\n";
    writeParams(os);
}

void RhCalibParams::writeParams(std::ostream& os) const
{
    for (int i = 0; i < params.count; ++i)
        params[i]->write(os);
}

RhCalibParam* RhCalibParams::findX(int pointId)
{
    return findCoordinate(params, pointId, AxisX);
}

RhCalibParam* RhCalibParams::findY(int pointId)
{
    return findCoordinate(params, pointId, AxisY);
}

RhCalibParam* RhCalibParams::findZ(int pointId)
{
    return findCoordinate(params, pointId, AxisZ);
}

// The shared helper hands out a mutable pointer even from a const list; the const overloads add
// const back to the result.
const RhCalibParam* RhCalibParams::findX(int pointId) const
{
    return findCoordinate(params, pointId, AxisX);
}

const RhCalibParam* RhCalibParams::findY(int pointId) const
{
    return findCoordinate(params, pointId, AxisY);
}

const RhCalibParam* RhCalibParams::findZ(int pointId) const
{
    return findCoordinate(params, pointId, AxisZ);
}
