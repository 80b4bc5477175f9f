/*
 * Keeps per-body scalings in an array indexed by body id, together with a list of include files,
 * and reads, merges, compares and writes them as text. load opens a file and hands it to read,
 * which checks the header, lets ScalingReader parse the numeric records, collects the INCLUDE
 * blocks and, on request, has resolveIncludes load and combine the included files. save and write
 * go the other way. The set owns its scalings and include entries. Failures are reported on
 * RtGlobalStatus, and the loading steps ask newestIsError before going on, so an error deep in a
 * nested include stops each outer load.
 */
#include "model/RaBodyScaling.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "base/RtAppDirs.h"
#include "base/RtDataFileHeader.h"
#include "base/RtFile.h"
#include "base/RtInFile.h"
#include "base/RtNumberText.h"
#include "base/RtReadTag.h"
#include "base/RtSaveFile.h"
#include "base/RtSStream.h"
#include "base/RtSvd.h"
#include "model/RaModel.h"
#include "model/RaOwnedList.h"
#include "model/RaRecordIO.h"

namespace {

// Written as the first line of the file and compared as a prefix on reading, so text after it on
// that line is accepted.
const char* const kFileId = "Ryn Graphic Scaling File";
// The reader demands exactly this number; raising it makes files written with the former number
// unreadable unless the check in RaCheckScalingFileHeader changes too.
const float kVersion = 1.0f;

// Takes 64 bits so that callers can add an offset to an id and test the sum before narrowing it to
// int. Id 0 passes here; the file reader rejects it separately.
bool validBodyId(int64_t id)
{
    return id >= 0 && id <= RaModel::MaxBodyId;
}

// The array holds at least n entries; new ones are null.
void growTo(RtDArray<RaBodyScaling*>& a, int64_t n)
{
    // The array never shrinks here, so existing entries keep their index.
    if (n > a.count)
        a.resizeFill(int(n), nullptr);
}

// The array owns its entries, and freeAll alone would only drop the pointers, so the entries are
// deleted first; deleting a null slot does nothing.
void deleteScalings(RtDArray<RaBodyScaling*>& a)
{
    for (int i = 0; i < a.count; ++i)
        delete a[i];
    a.freeAll();
}

}  // namespace

// ---------------------------------------------------------------------------

RaBodyScaling::RaBodyScaling() : bodyId(0), weightedBodyId(0) {}

// childBodyIds is left out, so a copy starts without child ids, just as assignment empties them. A
// scaling that has child ids therefore compares unequal to its own copy.
RaBodyScaling::RaBodyScaling(const RaBodyScaling& other)
    : bodyId(other.bodyId),
      weightedBodyId(other.weightedBodyId),
      rotation(other.rotation),
      scalingVector(other.scalingVector),
      otoCorrection(other.otoCorrection)
{
}

RaBodyScaling& RaBodyScaling::operator=(const RaBodyScaling& other)
{
    if (this != &other) {
        bodyId = other.bodyId;
        weightedBodyId = other.weightedBodyId;
        childBodyIds.freeAll();
        rotation = other.rotation;
        scalingVector = other.scalingVector;
        otoCorrection = other.otoCorrection;
    }
    return *this;
}

// Floats are compared exactly, without a tolerance, and child ids must agree in order as well as
// in value.
bool RaBodyScaling::operator==(const RaBodyScaling& o) const
{
    if (bodyId != o.bodyId || weightedBodyId != o.weightedBodyId || childBodyIds.count != o.childBodyIds.count)
        return false;
    for (int i = 0; i < childBodyIds.count; ++i)
        if (childBodyIds[i] != o.childBodyIds[i])
            return false;
    const auto same = [](const RtPoint& a, const RtPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return rotation == o.rotation && same(scalingVector, o.scalingVector) && same(otoCorrection, o.otoCorrection);
}

// Builds inverse(R), S, R multiplied in that order: turn into the scaling axes, stretch, turn
// back. With scalingVector (2, 1, 1) and no rotation the result stretches x by 2; with R a quarter
// turn about z the same vector stretches y instead.
void RaBodyScaling::toMatrix(RtCoordSystem& out) const
{
    RtCoordSystem r;
    r.setRotation(rotation);
    RtCoordSystem inverse;
    inverse.setInverse(r);
    // Only the diagonal is assigned, so this relies on a default RtCoordSystem being the identity.
    RtCoordSystem s;
    s(0, 0) = scalingVector.x;
    s(1, 1) = scalingVector.y;
    s(2, 2) = scalingVector.z;
    RtCoordSystem t;
    RtMultiplyCoordSystem(t, inverse, s);
    RtMultiplyCoordSystem(out, t, r);
}

// Splits a 3x3 matrix into scaling axes and factors by singular value decomposition. Only the
// singular values and the v factor are kept; any turn held in the other factor is dropped, so
// toMatrix need not give the input back.
void RaBodyScaling::setFromMatrix(const RtRotMatrix& m)
{
    // A matrix that is already a pure rotation is stored as it is with factors of 1. toMatrix then
    // yields the identity for it, since inverse(R).R cancels.
    if (m.isOrthogonal() && m.hasUnitRows()) {
        rotation = m;
        scalingVector = RtPoint(1, 1, 1);
        return;
    }
    RtMatrix a(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a(r, c) = m(r, c);
    RtSvd svd;
    svd.decompose(a, true, true, true);
    // The indices are swapped on purpose: the columns of v become the rows of rotation, which is
    // the layout toMatrix expects for its inverse(R).S.R product.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation(r, c) = svd.v(c, r);
    scalingVector = RtPoint(svd.s[0], svd.s[1], svd.s[2]);
}

// A readable dump for people, not the format that write produces and read accepts. No line end
// follows the closing mark.
std::ostream& operator<<(std::ostream& os, const RaBodyScaling& s)
{
    os << ">--- body scaling for body id = " << s.bodyId << '\n';
    os << "  weighted body id = " << s.weightedBodyId << '\n';
    os << "  rotation matrix  = ";
    s.rotation.print(os);
    os << '\n';
    os << "  scaling vector   = " << s.scalingVector << '\n';
    os << "  oto correction   = " << s.otoCorrection << '\n';
    os << "  child bodies     = [  ";
    for (int i = 0; i < s.childBodyIds.count; ++i)
        os << s.childBodyIds[i] << "  ";
    return os << "]\n<---";
}

// ---------------------------------------------------------------------------

RaBodyScalingSet::RaBodyScalingSet() : scalingCount(0) {}

RaBodyScalingSet::RaBodyScalingSet(const RaBodyScalingSet& other) : scalingCount(0)
{
    *this = other;
}

// Deep copy: each scaling and include entry is allocated anew, so both sets can be destroyed
// independently. Null slots stay null, which keeps the index equal to the body id.
RaBodyScalingSet& RaBodyScalingSet::operator=(const RaBodyScalingSet& other)
{
    // clear would destroy the source before it could be copied.
    if (this == &other)
        return *this;
    clear();
    scalingCount = other.scalingCount;
    scalings.resizeFill(other.scalings.count, nullptr);
    for (int i = 0; i < other.scalings.count; ++i)
        if (other.scalings[i])
            scalings[i] = new RaBodyScaling(*other.scalings[i]);
    for (RtDLListReadCursor c(other.includes); c.isValid(); c.next())
        if (const RaScalingInclude* inc = RaListItem<RaScalingInclude>(c))
            includes.append(new RaScalingInclude(*inc));
    return *this;
}

RaBodyScalingSet::~RaBodyScalingSet()
{
    clear();
}

void RaBodyScalingSet::clear()
{
    deleteScalings(scalings);
    clearIncludes();
}

void RaBodyScalingSet::clearIncludes()
{
    RaDeleteOwned(includes);
}

// The list takes ownership of the new entry. A negative offset is allowed and has a meaning of its
// own in combine.
void RaBodyScalingSet::addInclude(const RtStr& fileName, int bodyIdOffset)
{
    includes.append(new RaScalingInclude{fileName, bodyIdOffset});
}

// Stores a copy of s at index bodyId. An id out of range or already taken is reported on status
// and the existing entry stays. scalingCount is not updated here; combine and the file reader set
// it once their entries are in place.
void RaBodyScalingSet::add(const RaBodyScaling& s, RtStatus* status)
{
    if (!validBodyId(s.bodyId)) {
        RtError(status, "Invalid body id %d for a body scaling.", s.bodyId);
        return;
    }
    growTo(scalings, int64_t(s.bodyId) + 1);
    if (scalings[s.bodyId]) {
        RtError(status, "There is already a body scaling for body %d.", s.bodyId);
        return;
    }
    scalings[s.bodyId] = new RaBodyScaling(s);
}

// The old entry is removed first because add reports an error for an occupied slot.
void RaBodyScalingSet::replace(const RaBodyScaling& s)
{
    if (hasScaling(s.bodyId)) {
        delete scalings[s.bodyId];
        scalings[s.bodyId] = nullptr;
    }
    add(s, &RtGlobalStatus);
}

// Changes the slot and the bodyId together, since the two must agree. A scaling already at toId is
// deleted and replaced; an unknown fromId or an invalid toId leaves the set as it was.
void RaBodyScalingSet::moveScaling(int fromId, int toId)
{
    if (fromId == toId || !hasScaling(fromId) || !validBodyId(toId))
        return;
    growTo(scalings, int64_t(toId) + 1);
    RaBodyScaling* s = scalings[fromId];
    scalings[fromId] = nullptr;
    s->bodyId = toId;
    delete scalings[toId];
    scalings[toId] = s;
}

// Searches down from the end because trailing slots may be null. Slot 0 is not examined, so 0 is
// returned both for an empty set and for one that has a scaling only for body 0.
int RaBodyScalingSet::lastBodyId() const
{
    for (int i = scalings.count - 1; i >= 1; --i)
        if (scalings[i])
            return i;
    return 0;
}

// The array sizes take part, so two sets with the same scalings but a different number of trailing
// null slots are unequal. Includes must match in order.
bool RaBodyScalingSet::operator==(const RaBodyScalingSet& o) const
{
    if (scalingCount != o.scalingCount || scalings.count != o.scalings.count || includes.length() != o.includes.length())
        return false;
    for (int i = 0; i < scalings.count; ++i) {
        const RaBodyScaling* a = scalings[i];
        const RaBodyScaling* b = o.scalings[i];
        // The first test catches a slot filled on one side only; after it, a being non-null means
        // b is non-null too.
        if (!a != !b || (a && *a != *b))
            return false;
    }
    RtDLListReadCursor c(includes), d(o.includes);
    for (; c.isValid() && d.isValid(); c.next(), d.next()) {
        const RaScalingInclude* a = RaListItem<RaScalingInclude>(c);
        const RaScalingInclude* b = RaListItem<RaScalingInclude>(d);
        if (a->fileName != b->fileName || a->bodyIdOffset != b->bodyIdOffset)
            return false;
    }
    return true;
}

// Makes this set the first one plus the scalings of the second, their ids shifted by bodyIdOffset.
// A negative offset places them after the last body: with bodies up to 5 in first, ids 1 and 2 of
// second become 6 and 7. Includes of second are not taken over.
void RaBodyScalingSet::combine(const RaBodyScalingSet& first, const RaBodyScalingSet& second, int bodyIdOffset)
{
    // Either set may be this one.
    const RaBodyScalingSet other(second);
    if (&first != this)
        *this = first;
    // Both values are taken before the loop adds anything, so the shift stays the same for each
    // entry although lastBodyId grows meanwhile.
    const int firstCount = scalingCount;
    const int64_t offset = bodyIdOffset < 0 ? lastBodyId() : bodyIdOffset;
    int added = 0;
    for (int i = 0; i < other.scalings.count; ++i) {
        const RaBodyScaling* s = other.scalings[i];
        if (!s)
            continue;
        // The sum is formed in 64 bits so that a large offset cannot wrap around into the valid
        // range.
        const int64_t id = int64_t(s->bodyId) + offset;
        if (!validBodyId(id)) {
            RtGlobalError("Combining would result in a scaling for the invalid body id %lld", static_cast<long long>(id));
            return;
        }
        if (hasScaling(int(id))) {
            RtGlobalError("Combining would result in two scalings for body %d", int(id));
            return;
        }
        RaBodyScaling copy(*s);
        copy.bodyId = int(id);
        add(copy, &RtGlobalStatus);
        ++added;
    }
    scalingCount = firstCount + added;
}

// ---------------------------------------------------------------------------
// The file

bool RaCheckScalingFileHeader(std::istream& in, float* version)
{
    // getline fails when the line does not fit, so a first line of more than 79 characters is
    // reported as unreadable.
    char line[80];
    if (!in.getline(line, sizeof line)) {
        RtGlobalError("Unable to read from file.");
        return false;
    }
    if (std::strncmp(line, kFileId, std::strlen(kFileId)) != 0) {
        RtGlobalError("Invalid datafile header id.");
        return false;
    }
    char v;
    if (!(in >> v)) {
        RtGlobalError("Unable to read version identifier.");
        return false;
    }
    if (v != 'v') {
        RtGlobalError("Version identifier not found.");
        return false;
    }
    double number;
    if (!RtExtractNumber(in, number)) {
        RtGlobalError("Unable to read datafile version number.");
        return false;
    }
    if (number != kVersion) {
        RtGlobalError("Unsupported datafile version %.2f. Application uses version %.2f.", number, double(kVersion));
        return false;
    }
    // Drops what is left of the version line, so the caller continues at the start of the next
    // one.
    in.ignore(80, '\n');
    if (version)
        *version = float(number);
    return true;
}

bool RaCheckScalingFile(const char* path, float* version)
{
    RtInFile in(path ? path : "", &RtGlobalStatus, RtInFile::TypeOnly);
    if (!in.is_open()) {
        RtGlobalError("Unable to open file \"%s\".", path ? path : "");
        return false;
    }
    return RaCheckScalingFileHeader(in, version);
}

namespace {

// A read-only stream over characters held elsewhere.
class TextBuf : public std::streambuf {
public:
    TextBuf(const char* begin, const char* end)
    {
        // setg takes non-const pointers, but only a get area is set up and nothing writes through
        // it. The characters must outlive the buffer.
        char* b = const_cast<char*>(begin);
        setg(b, b, const_cast<char*>(end));
    }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The records of a scaling file, read from its text after the header with
// the rules of stream extraction. The scalings gather in slots of their
// own, which grow by doubling while the set's array is given the size the
// file's ids call for; the set receives them once reading stops.
class ScalingReader {
public:
    ScalingReader(RaBodyScalingSet& set, std::string_view text) : set_(set), text_(text) {}
    ~ScalingReader() { discard(); }

    // False after an error; otherwise the text is left at the keyword part.
    bool records();
    std::string_view rest() const { return text_; }

private:
    // One line of at most 79 characters (a longer one loses the rest); false
    // when the text ends before a line end.
    bool line(std::string_view& out);
    // Drops at most 80 characters, up to and including a line end, as istream::ignore(80, '\n')
    // does.
    void skipLine();
    bool record(int bodyId);
    bool corrections(int firstId, int count);

    // The set's array becomes the first `count` slots.
    void handOver(int count);
    // The set loses everything read (an error that clears it).
    void clearSet();
    void discard();

    RaBodyScalingSet& set_;
    std::string_view text_;
    std::vector<RaBodyScaling*> slots_;
    int count_ = 0;  // the size the set's array has reached
    // Highest body id stored so far, or -1. A clean end of the records gives the set's array
    // highest_ + 1 entries, while a read error that keeps the data gives it count_ entries.
    int highest_ = -1;
};

// Moves ownership of the slots to the set. The array is freed without deleting its entries, which
// is right only because records clears the set before reading.
void ScalingReader::handOver(int count)
{
    RtDArray<RaBodyScaling*>& a = set_.scalings;
    a.freeAll();
    if (count > 0) {
        a.resizeFill(count, nullptr);
        for (int i = 0; i < count && size_t(i) < slots_.size(); ++i) {
            a[i] = slots_[size_t(i)];
            // Nulled so that the discard below does not delete what the set now owns.
            slots_[size_t(i)] = nullptr;
        }
    }
    discard();
}

// Resetting count_ to 0 through discard also tells records that there is nothing left to hand
// over.
void ScalingReader::clearSet()
{
    discard();
    set_.clear();
}

void ScalingReader::discard()
{
    for (RaBodyScaling* s : slots_)
        delete s;
    slots_.clear();
    count_ = 0;
}

bool ScalingReader::line(std::string_view& out)
{
    const size_t end = text_.find('\n');
    // A last line without a line end counts as the end of the text, even if it holds characters.
    if (end == std::string_view::npos) {
        out = text_.substr(0, 79);
        text_ = std::string_view();
        return false;
    }
    out = text_.substr(0, end < 79 ? end : 79);
    text_.remove_prefix(end + 1);
    return true;
}

void ScalingReader::skipLine()
{
    const size_t end = text_.substr(0, 80).find('\n');
    text_.remove_prefix(end == std::string_view::npos ? (text_.size() < 80 ? text_.size() : 80) : end + 1);
}

// Tells the blocks apart by how many numbers their first line holds: three, as in "0 0 5", open
// the scaling of body 5; two, as in "0 5", end the scalings and open the corrections with body 5.
// Only the last number of each is used.
bool ScalingReader::records()
{
    set_.clear();
    count_ = 50;
    size_t blanks = 0;
    while (blanks < text_.size() && isBlank(text_[blanks]))
        ++blanks;
    text_.remove_prefix(blanks);
    // Text that starts with a keyword, or is empty, describes a set without scalings and is not an
    // error.
    if (text_.empty() || !std::isdigit(static_cast<unsigned char>(text_.front()))) {
        handOver(0);
        set_.scalingCount = 0;
        return true;
    }
    int count = 0;
    for (;;) {
        std::string_view first;
        if (!line(first)) {
            if (count == 0) {
                handOver(highest_ + 1);
                set_.scalingCount = 0;
                return true;
            }
            RtGlobalError("Unexpected end of file.");
            clearSet();
            return false;
        }
        int ids[3];
        int n = 0;
        while (n < 3 && RtExtractNumber(first, ids[n]))
            ++n;
        if (n == 2)
            return corrections(ids[1], count);
        if (n < 2) {
            RtGlobalError("Error reading file.");
            handOver(count_);
            return false;
        }
        if (!record(ids[2])) {
            // count_ is 0 when record has already cleared the set; otherwise the bodies read
            // before the error are kept.
            if (count_ > 0)
                handOver(count_);
            return false;
        }
        // The child ids end in mid-line; the rest of that line must go before the next block's
        // first line is taken.
        skipLine();
        ++count;
    }
}

// False after an error; the slots then hold what the set keeps.
bool ScalingReader::record(int bodyId)
{
    RaBodyScaling s;
    if (!RtExtractNumber(text_, s.weightedBodyId)) {
        RtGlobalError("Error reading file.");
        RtGlobalError("Could not read other body id.");
        return false;
    }
    if (bodyId < 1 || !validBodyId(bodyId)) {
        clearSet();
        RtGlobalError("Invalid body id %d or number of bodies does not match number in mapping.", bodyId);
        return false;
    }
    s.bodyId = bodyId;
    static const char* const ordinals[3] = {"first", "second", "third"};
    // Each row is brought to unit length. A row 0 0 2 has length 2, raises a warning and is stored
    // as 0 0 1; a deviation below 0.0001 is kept untouched.
    for (int r = 0; r < 3; ++r) {
        double row[3];
        if (RtExtractNumbers(text_, row, 3) != 3) {
            std::ostringstream m;
            m << "Unable to read the " << ordinals[r] << " row of the rotation matrix for body " << bodyId;
            RtAddGlobalError(m.str().c_str());
            return false;
        }
        const double sum = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
        const float length = std::sqrt(float(sum));
        // A row of no length, or one whose length overflows, has no
        // direction to keep: dividing would store NaN.
        if (!(length > 0) || !std::isfinite(length)) {
            std::ostringstream m;
            m << "Unable to normalize the " << ordinals[r] << " row of the rotation matrix for body " << bodyId;
            RtAddGlobalError(m.str().c_str());
            return false;
        }
        if (std::fabs(length - 1.0f) >= 0.0001) {
            std::ostringstream m;
            m << "The scaling rotation matrix for body " << bodyId << " was not normalized in the scaling file.";
            RtAddGlobalWarning(m.str().c_str());
            for (double& x : row)
                x /= length;
        }
        for (int c = 0; c < 3; ++c)
            s.rotation(r, c) = float(row[c]);
    }
    double v[3];
    if (RtExtractNumbers(text_, v, 3) != 3) {
        RtGlobalError("Unable to read scaling vector for body %d.", bodyId);
        return false;
    }
    // Keeps factors away from zero. The sign is lost for tiny values: -0.0005 becomes 0.001,
    // whereas -0.5 stays.
    for (double& x : v)
        if (std::fabs(x) < 0.001)
            x = 0.001;
    s.scalingVector = RtPoint(float(v[0]), float(v[1]), float(v[2]));

    // Grows in steps with a margin of 50: id 50 raises 50 to 100, and id 120 then raises 100 to
    // 170.
    if (bodyId >= count_)
        count_ = std::max(count_ + 50, bodyId + 50);
    if (size_t(bodyId) >= slots_.size())
        slots_.resize(std::max(size_t(bodyId) + 1, slots_.size() * 2), nullptr);
    // A second record for the same body replaces the first.
    delete slots_[size_t(bodyId)];
    // Stored before the child list is read, so a body whose child list is broken is still kept in
    // the set.
    slots_[size_t(bodyId)] = new RaBodyScaling(s);
    if (bodyId > highest_)
        highest_ = bodyId;

    int children;
    if (!RtExtractNumber(text_, children)) {
        RtGlobalError("Unable to read number of child bodies for body %d.", bodyId);
        return false;
    }
    // The child ids are read only to step over them; the scaling's childBodyIds stays empty.
    for (int i = 0; i < children; ++i) {
        int child;
        if (!RtExtractNumber(text_, child)) {
            RtGlobalError("Unable to read child body id for scaling of body %d.", bodyId);
            return false;
        }
    }
    return true;
}

// Reads one vector per scaling record, count in all; the file does not state the number itself.
// The scalings move to the set first because the vectors are written into them there. A body
// without a scaling clears the set, while a vector that cannot be read leaves the earlier ones in
// place.
bool ScalingReader::corrections(int firstId, int count)
{
    handOver(highest_ + 1);
    set_.scalingCount = count;
    int id = firstId;
    for (int done = 0; done < count; ++done) {
        if (!set_.hasScaling(id)) {
            set_.clear();
            RtGlobalError("Unable to locate body id %d for origin to origin correction vector.", id);
            return false;
        }
        float v[3];
        if (RtExtractNumbers(text_, v, 3) != 3) {
            RtGlobalError("Unable to read origin to origin correction vector.");
            return false;
        }
        set_.scaling(id)->otoCorrection = RtPoint(v[0], v[1], v[2]);
        // After the last vector no further "0 id" line is due, and reading on would run into the
        // keywords.
        if (done + 1 == count)
            break;
        int unused;
        if (!RtExtractNumber(text_, unused) || !RtExtractNumber(text_, id) || text_.empty()) {
            RtGlobalError("Expected %d origin to origin correction vectors but there are only %d.", count, done + 1);
            RtGlobalError("Unexpected end of file.");
            return false;
        }
    }
    return true;
}

// One INCLUDE block; false after an error.
bool readInclude(RaBodyScalingSet& set, const RtStr& tag, const RtStr& block)
{
    RtStr fileName;
    int offset = 0;
    RtISStream in(block.isNull() ? "" : block.c_str());
    for (;;) {
        RtStr key, value;
        // Leaves the loop both on a read error and at the end of the block; newestIsError tells
        // them apart below.
        if (!RtReadTag(in, key, value, nullptr, &RtGlobalStatus) || key.isNull())
            break;
        if (key.compareNoCase("FILE_NAME") == 0) {
            // Expanded on reading; write collapses the data directory prefix again, so files can
            // keep the variable.
            value.expandEnvVars();
            fileName = value;
        } else if (key.compareNoCase("BODY_ID_OFFSET") == 0) {
            if (!RtParseInt(value, &offset))
                RtAddGlobalError(RtStr("Invalid value for ") + key + ".");
        } else {
            RtAddGlobalError(RtStr("Unexpected key word \"") + key + "\".");
        }
        if (RtGlobalStatus.newestIsError())
            break;
    }
    if (fileName.isNull())
        RtGlobalError("No FILE_NAME specified.");
    if (RtGlobalStatus.newestIsError()) {
        RtGlobalError("Unable to read %s section.", tag.c_str());
        return false;
    }
    set.addInclude(fileName, offset);
    return true;
}

std::string remainingText(std::istream& in)
{
    std::string text;
    // in_avail may be 0 or negative and serves only as a hint for the reservation; the loop alone
    // decides how much is read.
    const std::streamsize known = in.rdbuf() ? in.rdbuf()->in_avail() : 0;
    if (known > 0)
        text.reserve(size_t(known));
    char buffer[65536];
    // The last, partial read sets the fail state but still delivers characters, hence the gcount
    // test: 100000 characters arrive as 65536 and then 34464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, size_t(in.gcount()));
    return text;
}

}  // namespace

void RaBodyScalingSet::read(std::istream& in, bool resolve)
{
    if (!RaCheckScalingFileHeader(in, nullptr)) {
        RtGlobalError("Unable to validate datafile header.");
        RtGlobalError("Invalid datafile.");
        return;
    }
    // The reader, its rest and the keyword stream all refer to these characters without copying
    // them, so text has to live until the function returns.
    const std::string text = remainingText(in);
    ScalingReader reader(*this, text);
    if (!reader.records())
        return;

    const std::string_view rest = reader.rest();
    TextBuf buf(rest.data(), rest.data() + rest.size());
    std::istream keywords(&buf);
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(keywords, tag, value, nullptr, &RtGlobalStatus))
            return;
        // An empty tag marks the end of the text. Includes are resolved only here, after each
        // block has been read without error.
        if (tag.isNull()) {
            if (resolve)
                resolveIncludes();
            return;
        }
        if (tag.compareNoCase("INCLUDE") != 0) {
            RtAddGlobalError(RtStr("Unexpected key word ") + tag + ".");
            return;
        }
        if (!readInclude(*this, tag, value))
            return;
    }
}

namespace {

// The files being loaded, outermost first, so that a file including itself
// is found instead of being loaded without end.
std::vector<std::pair<dev_t, ino_t>> filesInLoad;

}  // namespace

// The chain of open files is shared by nested loads through filesInLoad. An entry is removed once
// its file is read, so including one file twice side by side is allowed and only a cycle is
// refused.
void RaBodyScalingSet::load(const char* path, bool resolve)
{
    const char* shown = path ? path : "";
    if (!path || !RtCheckReadableFile(path, &RtGlobalStatus) || RtGlobalStatus.newestIsError())
        return;
    RtInFile in(path, &RtGlobalStatus, RtInFile::TypeOnly);
    struct stat st;
    // The identity comes from the open descriptor, so it belongs to the file actually read, and
    // two different paths to one file compare equal.
    if (!in.is_open() || fstat(in.fd(), &st) != 0) {
        RtGlobalError("Unable to open \"%s\".", shown);
        return;
    }
    const std::pair<dev_t, ino_t> id(st.st_dev, st.st_ino);
    for (const auto& f : filesInLoad) {
        if (f == id) {
            RtGlobalError("The scaling file \"%s\" includes itself.", shown);
            return;
        }
    }
    filesInLoad.push_back(id);
    read(in, resolve);
    filesInLoad.pop_back();
    if (RtGlobalStatus.newestIsError())
        RtGlobalError("Unable to read \"%s\".", shown);
}

// Loads each include as a set of its own, then combines them in list order. The order matters for
// negative offsets, which count from the last body gathered so far. On success the include list
// ends up empty, its contents now being part of the set.
void RaBodyScalingSet::resolveIncludes()
{
    if (includes.isEmpty())
        return;
    std::vector<std::pair<RaBodyScalingSet*, int>> loaded;
    const auto discard = [&loaded]() {
        for (auto& l : loaded)
            delete l.first;
    };
    for (RtDLListReadCursor c(includes); c.isValid(); c.next()) {
        const RaScalingInclude* inc = RaListItem<RaScalingInclude>(c);
        RaBodyScalingSet* set = new RaBodyScalingSet;
        loaded.push_back({set, inc->bodyIdOffset});
        set->load(inc->fileName.isNull() ? nullptr : inc->fileName.c_str(), true);
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to include sub-scaling.");
            discard();
            return;
        }
    }
    // Merging goes into a copy, so this set keeps its scalings and includes if a later step fails.
    RaBodyScalingSet result(*this);
    result.clearIncludes();
    for (auto& l : loaded) {
        l.first->resolveIncludes();
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to include sub-scaling.");
            discard();
            return;
        }
        result.combine(result, *l.first, l.second);
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to include sub-limits.");
            discard();
            return;
        }
    }
    discard();
    *this = result;
}

// ---------------------------------------------------------------------------

namespace {

// Fields of 15 characters, right-aligned and blank-filled;
// numbers in fixed notation with 6 decimals. In the classic locale the text
// is composed here and handed over in large pieces, with what the stream
// itself would write.
class ScalingWriter {
public:
    // Only the classic locale is formatted here; any other goes through the stream for its own
    // number punctuation. On that path only the width is set per field, so the caller must have
    // set fixed, right-aligned and 6 decimals beforehand. The fill character is taken once, now.
    explicit ScalingWriter(std::ostream& out)
        : out_(out), direct_(out.getloc() != std::locale::classic()), fill_(out.fill())
    {
    }
    ~ScalingWriter() { flush(); }

    void integer(int v)
    {
        if (direct_) {
            out_ << std::setw(15) << v;
            return;
        }
        char text[32];
        pad(text, RtFormatInteger(text, text + sizeof text, v));
    }
    void number(float v)
    {
        if (direct_) {
            out_ << std::setw(15) << v;
            return;
        }
        char text[160];
        char* end = RtFormatFixed(text, text + sizeof text, double(v), 6);
        if (end) {
            pad(text, end);
        } else {
            // Beyond the buffer only for values that no field holds anyway.
            std::string longText;
            RtAppendFixed(longText, double(v), 6);
            pad(longText.data(), longText.data() + longText.size());
        }
    }
    void text(const char* s) { text(s, std::strlen(s)); }
    void text(const char* s, size_t n)
    {
        if (direct_) {
            out_.write(s, std::streamsize(n));
            return;
        }
        buffer_.append(s, n);
        if (buffer_.size() >= 65536)
            flush();
    }
    void flush()
    {
        if (!buffer_.empty())
            out_.write(buffer_.data(), std::streamsize(buffer_.size()));
        buffer_.clear();
    }

private:
    void pad(const char* b, const char* e)
    {
        const size_t n = size_t(e - b);
        // The value 1.5 becomes "1.500000", 8 characters, and gets 7 blanks in front. Longer text
        // is written whole, as setw does.
        if (n < 15)
            buffer_.append(15 - n, fill_);
        text(b, n);
    }

    std::ostream& out_;
    bool direct_;
    char fill_;
    std::string buffer_;
};

}  // namespace

// Writes the two blocks that ScalingReader expects, scalings first and then corrections in the
// same slot order, followed by the includes. Entries are found by walking the array, not by
// scalingCount. The stream's flags, precision and fill are put back at the end.
void RaBodyScalingSet::write(std::ostream& out) const
{
    const std::ios_base::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    const char fill = out.fill(' ');
    // A width left pending on the stream would otherwise pad the first item of the header.
    out.width(0);
    RtWriteDataFileHeader(out, kFileId, kVersion);
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    out.setf(std::ios_base::right, std::ios_base::adjustfield);
    out.precision(6);
    {
        // The writer lives in its own scope: its destructor flushes the buffered text, which must
        // reach the stream before the INCLUDE blocks are written to it directly.
        ScalingWriter w(out);
        const auto row = [&w](float a, float b, float c) {
            w.number(a);
            w.number(b);
            w.number(c);
            w.text("\n");
        };
        for (int i = 0; i < scalings.count; ++i) {
            const RaBodyScaling* s = scalings[i];
            if (!s)
                continue;
            w.integer(0);
            w.integer(0);
            w.integer(s->bodyId);
            w.text("\n");
            w.integer(s->weightedBodyId);
            w.text("\n");
            for (int r = 0; r < 3; ++r)
                row(s->rotation(r, 0), s->rotation(r, 1), s->rotation(r, 2));
            row(s->scalingVector.x, s->scalingVector.y, s->scalingVector.z);
            // The number of child bodies is written as 0, so no ids follow.
            w.integer(0);
            w.text("\n");
        }
        for (int i = 0; i < scalings.count; ++i) {
            const RaBodyScaling* s = scalings[i];
            if (!s)
                continue;
            w.integer(0);
            w.integer(s->bodyId);
            w.text("\n");
            row(s->otoCorrection.x, s->otoCorrection.y, s->otoCorrection.z);
        }
    }
    const RtStr dataDirVar = RtAppDataDirVarName();
    for (RtDLListReadCursor c(includes); c.isValid(); c.next()) {
        const RaScalingInclude* inc = RaListItem<RaScalingInclude>(c);
        RtStr name = inc->fileName.isNull() ? RtStr() : RtStr(inc->fileName.c_str());
        if (!name.isNull() && !dataDirVar.isNull())
            name.collapseEnvPrefix(dataDirVar.c_str());
        out << "INCLUDE {\n  FILE_NAME: ";
        RaWriteName(out, name) << "\n  BODY_ID_OFFSET: " << inc->bodyIdOffset << "\n}\n";
    }
    out.flags(flags);
    out.precision(precision);
    out.fill(fill);
}

// Writes through RtSaveFile and commits only if writing raised no error; a failed write or a
// failed commit gives the same message.
void RaBodyScalingSet::save(const char* path) const
{
    const char* shown = path ? path : "";
    if (!path || !RtCheckWritableFile(path, &RtGlobalStatus) || RtGlobalStatus.newestIsError())
        return;
    RtSaveFile out;
    if (!out.open(path, &RtGlobalStatus)) {
        RtGlobalError("Unable to open \"%s\".", shown);
        return;
    }
    write(out.stream());
    if (RtGlobalStatus.newestIsError() || !out.commit())
        RtGlobalError("Unable to save \"%s\".", shown);
}
