/*
 * Holds a motion as a list of frames it owns, and reads, writes and scans it in a text form, a
 * binary form and a one-frame prediction form. Reading goes from the header to the counts and on
 * to readFrames, which insists on ascending ids; restripeFractions then computes the sub-frame
 * fractions anew. Writing puts out a header and then the body that format selects. The scan
 * functions walk through a file without building a motion. Failures collect in RtGlobalStatus,
 * whose newest entry decides success on the reading side, so a read should start with no error
 * pending there.
 */
#include "model/RaMotion.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <ostream>
#include <set>

#include "base/RtCompStream.h"
#include "base/RtFile.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "base/RtTimecode.h"
#include "model/RaRecordIO.h"

const char* const RaSysVarFileId = "Ryn System Variable File";
const char* const RaSysVarBinaryFileId = "Ryn System Variable File Binary";
const char* const RaSysVarPredictionFileId = "Ryn System Variable Prediction File";

namespace {

const double kFileVersion = 1.0;
// Header lines and the rest of a counts line are read up to this many
// characters.
const int kLineLimit = 80;
// Characters that RaSkipTextFrame passes over on a text frame's first line before it reads the
// frame number.
const int kFrameLinePrefixLength = 19;
// The cancel hook is polled after this many frames.
const int kCancelInterval = 20;
// The most system variables whose frame records, with the largest tag
// block, still have a size that a signed 32-bit count holds.
const int kMaxBinaryVars = (std::numeric_limits<int32_t>::max() - 11 - 65538) / 4;

const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// Looks at the shared status and not at one call, so an error recorded before a function was
// entered counts as its failure too.
bool failed()
{
    return RtGlobalStatus.newestIsError();
}

void addPathError(const char* before, const char* path, const char* after)
{
    RtAddGlobalError(RtStr(before) + (path ? path : "") + after);
}

// Most significant byte first, whatever the byte order of the machine: 258 is stored as 0, 0, 1,
// 2.
void putBig32(char* p, uint32_t v)
{
    p[0] = char(v >> 24);
    p[1] = char(v >> 16);
    p[2] = char(v >> 8);
    p[3] = char(v);
}

uint32_t getBig32(const char* p)
{
    // Read through unsigned char, because a plain char may be signed and a byte of 0x80 or more
    // would then spread ones over the higher bits.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | uint32_t(u[3]);
}

// The identification line, up to kLineLimit characters (a longer one fails
// the stream); null after a failure, which is recorded.
bool readIdLine(std::istream& in, char (&line)[kLineLimit + 2])
{
    in.getline(line, kLineLimit + 1);
    if (in.fail()) {
        RtGlobalError("Error reading file.");
        return false;
    }
    return true;
}

bool readVersion(std::istream& in, bool skipNewline, float* out)
{
    double version = 0.0;
    if (!RaReadFileVersion(in, kFileVersion, skipNewline, &version))
        return false;
    if (out)
        *out = float(version);
    return true;
}

// The sum of (tag length + 1 + value length + 1) over a frame's tags.
int64_t tagBytes(const RaFrame& frame)
{
    // A frame with the single tag "ab" and the value "xyz" counts 2 + 1 + 3 + 1 = 7 bytes; a null
    // string counts as length 0.
    int64_t sum = 0;
    if (!frame.tags)
        return 0;
    for (RtDLListReadCursor c(*frame.tags); c.isValid(); c.next()) {
        const RtTagValue& e = *static_cast<const RtTagValue*>(c.data());
        sum += int64_t(e.tag.isNull() ? 0 : e.tag.length()) + 1 +
               int64_t(e.value.isNull() ? 0 : e.value.length()) + 1;
    }
    return sum;
}

// Frame records no larger than a signed 32-bit count holds.
int64_t recordSizeOf(const RaMotion& motion, bool withTimecode)
{
    // The frame records of a file share one size, fixed by the frame with the longest tag block.
    // For 10 variables, with timecode and at most 20 tag bytes, it is 40 + 11 + 23 = 74; without
    // timecode and tags it is 40 + 5 + 2 = 47.
    int64_t most = 0;
    for (int i = 0; i < motion.frames.count; ++i)
        most = std::max(most, tagBytes(*motion.frames[i]));
    return 4 * int64_t(motion.numVars) + (withTimecode ? 11 : 5) + (most > 0 ? most + 3 : 2);
}

RaFrame* newEmptyFrame()
{
    return new (RaFrameAllocate(sizeof(RaFrame))) RaFrame();
}

void deleteReadFrames(std::vector<RaFrame*>& frames)
{
    for (RaFrame* f : frames)
        RaDeleteFrame(f);
    frames.clear();
}

// Opens a motion file; false after "Unable to open file", which a load
// leaves out when opening has reported already.
bool openMotionFile(RtCompIFStream& in, const char* path, bool forLoad)
{
    in.open(path, &RtGlobalStatus, std::ios_base::in);
    if (forLoad && failed())
        return false;
    if (!in.good()) {
        addPathError("Unable to open file '", path, "'.");
        return false;
    }
    return true;
}

// Opens, reads with read and closes; a failed decompressor is reported
// when its data ends. With readError the path is named after a failure.
template <class Read>
bool loadFile(const char* path, Read read, bool readError)
{
    RtCompIFStream in;
    if (!openMotionFile(in, path, true))
        return false;
    // What the read returned is not looked at here: the status is tested after close, because
    // closing can add an error of its own.
    read(in);
    in.close();
    if (!failed())
        return true;
    if (readError)
        addPathError("Unable to read file '", path, "'.");
    return false;
}

// Counts and, for the binary form, the record size: what a frame scan
// needs. False after an error.
bool scanPreamble(std::istream& in, int& format, int& frames, int& numVars, int& recordSize)
{
    if (!RaReadMotionHeader(in, nullptr, &format)) {
        RtGlobalError("Unable to validate datafile header.");
        RtGlobalError("Invalid Ryn System Variable File.");
        return false;
    }
    if (!RaReadCounts(in, format, frames, numVars))
        return false;
    // A text file has no fixed record size and keeps 0. For a binary file the stats record must be
    // read even though its attributes are dropped, since the frames start right after it.
    recordSize = 0;
    if (format == RaMotion::BinaryFormat) {
        bool withTimecode = false;
        RaMotionAttributes ignored;
        if (!RaReadBinaryStats(in, withTimecode, recordSize, ignored))
            return false;
    }
    return true;
}

// The id of the next frame of a scan; false after an error.
bool scanFrameId(std::istream& in, int format, int numVars, int recordSize, int& id)
{
    if (format == RaMotion::BinaryFormat) {
        // RaReadFrameId returns 0 on failure, which could also be the id of a frame, so the status
        // decides.
        id = RaReadFrameId(in, recordSize);
        return !failed();
    }
    return RaSkipTextFrame(in, numVars, id);
}

} // namespace

// ---- frames a motion owns --------------------------------------------------------

RaFrame* RaNewFrame(const RaFrame& frame)
{
    // The memory comes from RaFrameAllocate and the object from placement new, so a frame has to
    // be released through RaDeleteFrame, which runs the destructor and then free, and not through
    // delete.
    return new (RaFrameAllocate(sizeof(RaFrame))) RaFrame(frame);
}

void RaDeleteFrame(RaFrame* frame)
{
    if (!frame)
        return;
    frame->~RaFrame();
    std::free(frame);
}

// ---- the motion --------------------------------------------------------------------

RaMotion::RaMotion() : typeTag(TypeTag), format(TextFormat), numVars(0) {}

RaMotion::RaMotion(int vars, int numFrames) : typeTag(TypeTag), format(TextFormat), numVars(vars)
{
    // A count of zero or less leaves the list empty but keeps numVars. Otherwise ids start at 1:
    // three frames get the ids 1, 2 and 3.
    if (numFrames <= 0)
        return;
    frames.resizeFill(numFrames, nullptr);
    for (int i = 0; i < numFrames; ++i)
        frames[i] = new (RaFrameAllocate(sizeof(RaFrame))) RaFrame(i + 1, vars);
}

RaMotion::RaMotion(const RaMotion& other) : typeTag(TypeTag), format(TextFormat), numVars(0)
{
    copyFrom(other);
}

RaMotion& RaMotion::operator=(const RaMotion& other)
{
    if (this != &other) {
        clear();
        copyFrom(other);
    }
    return *this;
}

RaMotion::~RaMotion()
{
    clear();
}

// Overwrites the frame list without freeing it, so the motion must be empty on entry: the copy
// constructor starts that way, and operator= calls clear first.
void RaMotion::copyFrom(const RaMotion& other)
{
    format = other.format;
    numVars = other.numVars;
    attributes = other.attributes;
    frames.resizeFill(other.frames.count, nullptr);
    for (int i = 0; i < other.frames.count; ++i)
        frames[i] = RaNewFrame(*other.frames[i]);
}

// Leaves format and attributes as they are. read has already set format when the body readers call
// this, and it must survive.
void RaMotion::clear()
{
    for (int i = 0; i < frames.count; ++i)
        RaDeleteFrame(frames[i]);
    frames.freeAll();
    numVars = 0;
}

// Only the variable count and the frames are compared, so two equal motions may differ in format
// and attributes.
bool RaMotion::operator==(const RaMotion& other) const
{
    if (frames.count != other.frames.count || numVars != other.numVars)
        return false;
    for (int i = 0; i < frames.count; ++i)
        if (!(*frames[i] == *other.frames[i]))
            return false;
    return true;
}

// ---- frames ----------------------------------------------------------------------------

RaFrame* RaMotion::findFrame(int id) const
{
    // A binary search, so the ids must ascend through the list. In 1, 3, 5, 7 a search for 5 looks
    // at 3 and then finds 5.
    int lo = 0, hi = frames.count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int at = frames[mid]->id;
        if (at == id)
            return frames[mid];
        if (at < id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

RaFrame* RaMotion::appendFrame(const RaFrame& frame)
{
    // The first frame fixes the variable count of the motion. Neither the count nor the id of a
    // later frame is checked here, so whoever appends has to keep the ids ascending for findFrame.
    if (frames.count == 0)
        numVars = frame.count;
    RaFrame* copy = RaNewFrame(frame);
    frames.append(copy);
    return copy;
}

RaFrame* RaMotion::insertFrame(const RaFrame& frame)
{
    // Finds the first frame with a greater id, so a frame whose id is already present goes behind
    // the existing one: 20 put into 10, 20, 20, 30 lands at index 3.
    int lo = 0, hi = frames.count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (frames[mid]->id > frame.id)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (frames.count == 0 || lo == frames.count)
        return appendFrame(frame);
    RaFrame* copy = RaNewFrame(frame);
    frames.insert(lo, 1, copy);
    return copy;
}

void RaMotion::setNumVars(int n)
{
    for (int i = 0; i < frames.count; ++i)
        frames[i]->setNumVars(n);
    numVars = n;
}

bool RaMotion::hasTimecode(const RtStr& name) const
{
    // The master timecode is marked by a flag in the frame, while another name is looked up as a
    // tag, so "film" becomes "$$tc_film". One frame that has it is enough.
    const bool master = name == "master";
    const RtStr tag = RtStr("$$tc_") + textOf(name);
    for (int i = 0; i < frames.count; ++i) {
        const RaFrame& f = *frames[i];
        if (master ? !f.noMaster : !f.tagValue(tag).isNull())
            return true;
    }
    return false;
}

// ---- attributes -----------------------------------------------------------------------

RtStr RaMotion::attribute(const RtStr& key) const
{
    const auto it = attributes.find(key);
    return it == attributes.end() ? RtStr("") : it->second;
}

void RaMotion::setAttribute(const RtStr& key, const RtStr& value)
{
    attributes[key] = value;
}

bool RaMotion::rateAttribute(const char* key, float& out) const
{
    const auto it = attributes.find(RtStr(key));
    if (it == attributes.end())
        return false;
    if (!it->second.toFloat(out))
        return false;
    // NaN fails the comparison and infinity exceeds FLT_MAX, so neither passes. out may have been
    // changed by then, so its value counts only when the result is true.
    return out >= 0.001f && out <= FLT_MAX;
}

void RaMotion::setFrameRate(float rate)
{
    if (rate <= 0.0f) {
        clearFrameRate();
        return;
    }
    RtStr text;
    // Six decimals are kept: a float rate of 29.97 is stored as "29.969999".
    text.format("%f", double(rate));
    attributes[RtStr("FRAME_RATE")] = text;
}

void RaMotion::setTimecodeRate(float rate)
{
    RtStr text;
    text.format("%f", double(rate));
    attributes[RtStr("TIMECODE_RATE")] = text;
}

// ---- sub-frame fractions -------------------------------------------------------------------

void RaMotion::restripeFraction(const RtStr& name)
{
    if (frames.count == 0)
        return;

    // The mean length of the runs of one timecode value; the first run may
    // have begun before the motion and the last may go on after it, so
    // neither is counted.
    int runStart = -1;
    RtTimecode runTimecode = 0;
    int runs = 0;
    int sum = 0;
    bool firstChange = true;
    // First pass, measuring the runs. For the values 1 1 2 2 2 2 3 3 3 3 4 the change to 2 only
    // ends the first run, whose length is unknown. The changes to 3 and to 4 add 4 each, so sum is
    // 8 and runs is 2.
    for (int i = 0; i < frames.count; ++i) {
        RtTimecode tc = 0;
        float fraction = 0.0f;
        if (!frames[i]->getTimecode(name, tc, fraction)) {
            if (runStart >= 0) {
                sum += i - runStart;
                ++runs;
                runStart = -1;
            }
            continue;
        }
        if (runStart < 0) {
            runStart = i;
            runTimecode = tc;
        } else if (tc != runTimecode) {
            if (firstChange)
                firstChange = false;
            else {
                sum += i - runStart;
                ++runs;
            }
            runStart = i;
            runTimecode = tc;
        }
    }
    // When no run could be measured, for instance with a single change of timecode and no gaps,
    // the fractions stay as they were; going on would divide by zero.
    if (runs == 0)
        return;

    // A mean run of four frames gives a step of 0.25. Starting half a step in, the fractions go
    // 0.125, 0.375, 0.625, 0.875.
    float step = 1.0f / (float(sum) / float(runs));
    float fraction = 0.5f * step;
    RtTimecode previous = RtTimecodeParts(0, 0, 0, 0, 0).pack();
    bool first = true;
    for (int i = 0; i < frames.count; ++i) {
        RaFrame& f = *frames[i];
        RtTimecode tc = 0;
        float old = 0.0f;
        if (!f.getTimecode(name, tc, old))
            continue;
        // A new timecode value begins the next unit: after 0.875 the running fraction is 1.125 and
        // becomes 0.125. Before the first frame previous holds no real value, hence the test of
        // first.
        if (!first && tc != previous)
            fraction -= 1.0f;
        first = false;
        // A run longer or shorter than the mean makes the fraction drift out of the range 0 to 1.
        // It is put back just inside, and half of the overshoot corrects the step: at 1.2 the step
        // shrinks by 0.1 and the fraction becomes 0.99; at -0.2 the step grows by 0.1 and the
        // fraction becomes 0.01.
        if (fraction <= 0.0f) {
            step -= 0.5f * fraction;
            fraction = 0.01f;
        } else if (fraction >= 1.0f) {
            step -= 0.5f * (fraction - 1.0f);
            fraction = 0.99f;
        }
        f.setTimecode(name, tc, fraction);
        previous = tc;
        fraction += step;
    }
}

void RaMotion::restripeFractions()
{
    // The set holds a name once however many frames carry it, so that a name is restriped a single
    // time over the whole motion.
    std::set<RtStr> names;
    for (int i = 0; i < frames.count; ++i)
        frames[i]->timecodeNames(names);
    for (const RtStr& name : names)
        restripeFraction(name);
}

// ---- headers --------------------------------------------------------------------------------

bool RaWriteMotionHeader(std::ostream& out, int format, RtStatus* status)
{
    out << (format == RaMotion::TextFormat ? RaSysVarFileId : RaSysVarBinaryFileId) << '\n';
    if (!out) {
        RtError(status, "Unable to write data file id.");
        return false;
    }
    // Fixed-point and left adjustment stay set: the frames' padded fields
    // are filled on the right.
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    out.setf(std::ios_base::left, std::ios_base::adjustfield);
    // Precision 2 gives "v1.00"; the old precision is put back so that the setting does not reach
    // the numbers written after the header.
    const std::streamsize precision = out.precision(2);
    out << 'v' << kFileVersion << '\n';
    out.precision(precision);
    if (!out) {
        RtError(status, "Unable to write data file version.");
        return false;
    }
    return true;
}

bool RaReadMotionHeader(std::istream& in, float* version, int* format)
{
    char line[kLineLimit + 2];
    if (!readIdLine(in, line))
        return false;
    int found;
    // The text id is the beginning of the binary id, so the whole line has to match: a comparison
    // of the first characters alone would take a binary file for a text file.
    if (std::strcmp(line, RaSysVarBinaryFileId) == 0)
        found = RaMotion::BinaryFormat;
    else if (std::strcmp(line, RaSysVarFileId) == 0)
        found = RaMotion::TextFormat;
    else {
        RtGlobalError("Invalid datafile header id.");
        return false;
    }
    // In the binary form the newline after the version has to go now, since the next byte belongs
    // to a record length. The text form reads its counts with >>, which skips white space.
    if (!readVersion(in, found == RaMotion::BinaryFormat, version))
        return false;
    if (format)
        *format = found;
    return true;
}

bool RaReadPredictionHeader(std::istream& in, float* version)
{
    char line[kLineLimit + 2];
    if (!readIdLine(in, line))
        return false;
    // Only the beginning of the line is compared, so further characters after the id are accepted,
    // unlike in RaReadMotionHeader.
    if (std::strncmp(line, RaSysVarPredictionFileId, std::strlen(RaSysVarPredictionFileId)) != 0) {
        RtGlobalError("Invalid datafile header id.");
        return false;
    }
    return readVersion(in, false, version);
}

// ---- attributes in the files ------------------------------------------------------------------

void RaWriteAttributesText(std::ostream& out, const RaMotionAttributes& attributes)
{
    for (const auto& a : attributes)
        out << textOf(a.first) << ": " << textOf(a.second) << '\n';
}

RaMotionAttributes RaReadAttributes(std::istream& in)
{
    RaMotionAttributes map;
    for (;;) {
        RtStr tag, value;
        // An error drops the pairs read so far and gives an empty map; only the global status
        // tells this from a file without attributes. A null tag ends the list, and a repeated key
        // keeps its last value.
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus))
            return RaMotionAttributes();
        if (tag.isNull())
            return map;
        map[tag] = value;
    }
}

bool RaParseAttributeText(const char*& cursor, const char* end, RaMotionAttributes& out)
{
    // The stream below reads from cursor as a terminated string, so the terminator is first looked
    // for within the given bytes. Without one, cursor and out stay untouched; with one, cursor
    // ends just behind it.
    const char* nul = static_cast<const char*>(std::memchr(cursor, 0, size_t(end - cursor)));
    if (!nul)
        return false;
    RtISStream in(cursor);
    out = RaReadAttributes(in);
    cursor = nul + 1;
    return true;
}

// ---- records of the binary form ------------------------------------------------------------------

bool RaReadBytes(std::istream& in, std::vector<char>& buffer, int n)
{
    buffer.clear();
    if (n < 0) {
        RtGlobalError("Error reading %d bytes.", n);
        return false;
    }
    // Grown with what arrives, so that a length from a damaged file costs
    // no more memory than the file holds.
    const size_t chunk = size_t(1) << 16;
    // 150000 bytes arrive as 65536, 65536 and 18928. A short read empties the buffer, so a caller
    // does not see a partial record; n = 0 gives an empty buffer and true.
    while (buffer.size() < size_t(n)) {
        const size_t have = buffer.size();
        const size_t want = std::min(chunk, size_t(n) - have);
        buffer.resize(have + want);
        in.read(buffer.data() + have, std::streamsize(want));
        if (size_t(in.gcount()) != want) {
            buffer.clear();
            RtGlobalError("Error reading %d bytes.", n);
            return false;
        }
    }
    return true;
}

// A record is a four-byte length followed by that many bytes. A missing length gives false without
// a message, and the callers add theirs. The upper limit on the length keeps the conversion to int
// from turning negative.
bool RaReadRecord(std::istream& in, std::vector<char>& buffer)
{
    char length[4];
    if (!in.read(length, 4))
        return false;
    const uint32_t n = getBig32(length);
    if (n > uint32_t(std::numeric_limits<int32_t>::max())) {
        RtGlobalError("Invalid record length %u.", unsigned(n));
        return false;
    }
    return RaReadBytes(in, buffer, int(n));
}

// Writes only the length; the caller has to write the buffer itself right after it.
bool RaWriteRecordLength(std::ostream& out, const std::vector<char>& buffer)
{
    char length[4];
    putBig32(length, uint32_t(buffer.size()));
    return bool(out.write(length, 4));
}

bool RaReadBinaryCounts(std::istream& in, int& frames, int& numVars)
{
    std::vector<char> rec;
    if (!RaReadRecord(in, rec)) {
        RtGlobalError("Unexpected end of file.");
        return false;
    }
    if (rec.size() < 4) {
        RtGlobalError("Unable to read number of frames.");
        return false;
    }
    if (rec.size() < 8) {
        RtGlobalError("Unable to read number of system variables.");
        return false;
    }
    // The bytes are taken as signed numbers, so both values can come out negative; readBinaryBody
    // tests them before use.
    frames = int32_t(getBig32(rec.data()));
    numVars = int32_t(getBig32(rec.data() + 4));
    return true;
}

bool RaReadTextCounts(std::istream& in, int& frames, int& numVars)
{
    bool ok = true;
    if (!(in >> frames)) {
        RtGlobalError("Unable to read number of frames.");
        ok = false;
    }
    if (!(in >> numVars)) {
        RtGlobalError("Unable to read number of variables.");
        ok = false;
    }
    // Drops the rest of the counts line, so that the next read starts at the first frame.
    in.ignore(kLineLimit, '\n');
    return ok;
}

bool RaReadCounts(std::istream& in, int format, int& frames, int& numVars)
{
    if (format == RaMotion::BinaryFormat)
        return RaReadBinaryCounts(in, frames, numVars);
    return RaReadTextCounts(in, frames, numVars);
}

bool RaReadBinaryStats(std::istream& in, bool& withTimecode, int& recordSize,
                       RaMotionAttributes& attributes)
{
    std::vector<char> rec;
    if (!RaReadRecord(in, rec)) {
        RtGlobalError("Unexpected end of file.");
        return false;
    }
    if (rec.empty()) {
        RtGlobalError("Unable to read existence of timecode.");
        return false;
    }
    if (rec.size() < 5) {
        RtGlobalError("Unable to read frame size.");
        return false;
    }
    // Byte 0 is the timecode flag, bytes 1 to 4 hold the size of a frame record, and the attribute
    // text follows. Frame records carry no length of their own, so decoding and scanning depend on
    // this size.
    withTimecode = rec[0] != 0;
    recordSize = int32_t(getBig32(rec.data() + 1));
    if (recordSize < 0) {
        RtGlobalError("Invalid frame size %d.", recordSize);
        return false;
    }
    const char* cursor = rec.data() + 5;
    RaParseAttributeText(cursor, rec.data() + rec.size(), attributes);
    return !failed();
}

// ---- writing ---------------------------------------------------------------------------------------

bool RaMotion::write(std::ostream& out, RtStatus* status) const
{
    if (!RaWriteMotionHeader(out, format, status))
        return false;
    return writeBody(out, status);
}

bool RaMotion::writeBody(std::ostream& out, RtStatus* status) const
{
    if (format == TextFormat)
        return writeTextBody(out, status);
    if (format == BinaryFormat)
        return writeBinaryBody(out, status);
    return true;
}

bool RaMotion::writeTextBody(std::ostream& out, RtStatus* status) const
{
    out << frames.count << '\n';
    if (!out) {
        RtError(status, "Unable to write number of frames.");
        return false;
    }
    out << numVars << '\n';
    // The loop runs once past the last frame so that the test at its top also sees the last
    // frame's write. At i = 0 the same test covers the variable count.
    for (int i = 0; i <= frames.count; ++i) {
        if (!out) {
            RtError(status, i == 0 ? "Unable to write number of system variables." : "Unable to write frame.");
            return false;
        }
        if (i < frames.count)
            frames[i]->writeText(out, frames[i]->tags, status);
    }
    RaWriteAttributesText(out, attributes);
    return bool(out);
}

bool RaMotion::writeBinaryBody(std::ostream& out, RtStatus* status) const
{
    const bool withTimecode = hasTimecode(RtStr("master"));
    const int64_t size = recordSizeOf(*this, withTimecode);
    if (numVars > kMaxBinaryVars) {
        RtError(status, "Too many system variables (%d) for the binary form.", numVars);
        // save ignores the result of write and looks at the stream, so this refusal has to mark
        // the stream as failed.
        out.setstate(std::ios_base::failbit);
        return false;
    }
    // Narrowed only after the test above has bounded the four bytes that each variable takes.
    const int recordSize = int(size);

    std::vector<char> counts(8);
    putBig32(counts.data(), uint32_t(frames.count));
    putBig32(counts.data() + 4, uint32_t(numVars));
    RaWriteRecordLength(out, counts);
    out.write(counts.data(), std::streamsize(counts.size()));

    RtOSStream text;
    for (const auto& a : attributes)
        text << textOf(a.first) << ':' << textOf(a.second) << '\n';
    const int textLength = text.length();
    // One flag byte, four size bytes, the text and a terminator: 18 characters of text give 24
    // bytes. RaParseAttributeText needs the terminator.
    std::vector<char> stats(size_t(textLength) + 6);
    stats[0] = withTimecode ? 1 : 0;
    putBig32(stats.data() + 1, uint32_t(recordSize));
    std::memcpy(stats.data() + 5, text.c_str(), size_t(textLength));
    stats[size_t(textLength) + 5] = 0;
    RaWriteRecordLength(out, stats);
    out.write(stats.data(), std::streamsize(stats.size()));

    for (int i = 0; i < frames.count; ++i) {
        if (!frames[i]->encode(out, recordSize, withTimecode) || !out) {
            RtError(status, "Unable to write frame %d.", frames[i]->id);
            return false;
        }
    }
    return bool(out);
}

bool RaMotion::save(const char* path, RtStatus* status) const
{
    if (!RtCheckWritableFile(path, status))
        return false;
    RtCompOFStream out;
    out.open(path, status, std::ios_base::out);
    if (!out) {
        RtError(status, "Unable to save file \"%s\".", path);
        return false;
    }
    write(out, &RtGlobalStatus);
    // A full disk or a failed compressor shows only here.
    out.flush();
    out.close();
    if (out.fail()) {
        RtError(status, "Unable to save file \"%s\".", path);
        return false;
    }
    return true;
}

// ---- reading ---------------------------------------------------------------------------------------

bool RaMotion::read(std::istream& in)
{
    int found = TextFormat;
    if (!RaReadMotionHeader(in, nullptr, &found)) {
        RtGlobalError("Unable to validate datafile header.");
        RtGlobalError("Not a valid Ryn System Variable File.");
        return false;
    }
    format = found;
    return readBody(in);
}

bool RaMotion::readBody(std::istream& in)
{
    if (format == TextFormat)
        return readTextBody(in);
    if (format == BinaryFormat)
        return readBinaryBody(in);
    return !failed();
}

bool RaMotion::readFrames(std::istream& in, int count, bool binary, bool withTimecode, int recordSize)
{
    // Grown with what is read, so that a count from a damaged file does not
    // allocate more than the frames that are there.
    std::vector<RaFrame*> read;
    for (int i = 0; i < count; ++i) {
        // f belongs to this pass until push_back, and the earlier frames belong to read, so an
        // error return has to free both. At the cancel return f is already in read and must not be
        // deleted separately.
        RaFrame* f = newEmptyFrame();
        if (binary)
            f->decode(in, numVars, withTimecode, recordSize);
        else
            f->readText(in, numVars);
        if (failed()) {
            if (read.empty())
                RtGlobalError("Unable to read first frame.");
            else
                RtGlobalError("Unable to read frame.  Last successfully read frame was %d.", read.back()->id);
            RaDeleteFrame(f);
            deleteReadFrames(read);
            return false;
        }
        // findFrame and RaMotionFileHasFrame rely on ascending ids, so after frame 5 both another
        // 5 and a 4 are refused.
        if (!read.empty() && f->id <= read.back()->id) {
            if (f->id == read.back()->id)
                RtGlobalError("Duplicate frame #%d in file.", f->id);
            else
                RtGlobalError("Frame %d comes after frame %d.", f->id, read.back()->id);
            RaDeleteFrame(f);
            deleteReadFrames(read);
            return false;
        }
        read.push_back(f);
        if ((i + 1) % kCancelInterval == 0 && RtCheckCancel()) {
            deleteReadFrames(read);
            return false;
        }
    }
    // The frame pointers pass to the motion here. The list must be empty by now, which the callers
    // ensure with clear, or the old frames would be lost without being freed.
    frames.resizeFill(int(read.size()), nullptr);
    std::copy(read.begin(), read.end(), frames.data);
    return true;
}

bool RaMotion::readTextBody(std::istream& in)
{
    clear();
    int count = 0;
    int vars = 0;
    RaReadTextCounts(in, count, vars);
    numVars = vars;
    if (count < 0)
        RtGlobalError("Invalid frame count");
    if (vars < 0)
        RtGlobalError("Invalid number of system variables %d.", vars);
    if (failed() || !readFrames(in, count, false, false, 0)) {
        clear();
        return false;
    }
    // Run lengths are measured across frames, so the whole list has to be in place first. The
    // attributes come last because they follow the frames in the text form.
    restripeFractions();
    attributes = RaReadAttributes(in);
    return !failed();
}

bool RaMotion::readBinaryBody(std::istream& in)
{
    clear();
    int count = 0;
    int vars = 0;
    if (!RaReadBinaryCounts(in, count, vars) || failed()) {
        RtGlobalError("Unable to read stats.");
        return false;
    }
    // Both range errors can be reported in one go. The upper limit is the one writeBinaryBody
    // keeps to.
    if (count < 0 || vars < 0 || vars > kMaxBinaryVars) {
        if (count < 0)
            RtGlobalError("Invalid frame count");
        if (vars < 0 || vars > kMaxBinaryVars)
            RtGlobalError("Invalid number of system variables %d.", vars);
        RtGlobalError("Unable to read stats.");
        return false;
    }
    numVars = vars;
    bool withTimecode = false;
    int recordSize = 0;
    // This has to come before the frames: the timecode flag and the record size it yields are
    // needed to decode them.
    if (!RaReadBinaryStats(in, withTimecode, recordSize, attributes)) {
        RtGlobalError("Unable to read extra stats.");
        return false;
    }
    if (!readFrames(in, count, true, withTimecode, recordSize)) {
        clear();
        return false;
    }
    restripeFractions();
    return !failed();
}

bool RaMotion::load(const char* path)
{
    return loadFile(path, [this](std::istream& in) { read(in); }, true);
}

bool RaMotion::readPrediction(std::istream& in)
{
    if (!RaReadPredictionHeader(in, nullptr)) {
        RtGlobalError("Unable to validate datafile header.");
        RtGlobalError("Not a valid Ryn System Variable Prediction File.");
        return false;
    }
    return readPredictionBody(in);
}

bool RaMotion::readPredictionBody(std::istream& in)
{
    clear();
    RaFrame* f = newEmptyFrame();
    f->readTextUnsized(in);
    if (failed()) {
        RtGlobalError("Unable to read frame.");
        RaDeleteFrame(f);
        return false;
    }
    // A prediction carries no counts, so the variable count is taken from the frame once it has
    // been read. The motion then owns that single frame.
    numVars = f->count;
    frames.resizeFill(1, f);
    return true;
}

bool RaMotion::loadPrediction(const char* path)
{
    return loadFile(path, [this](std::istream& in) { readPrediction(in); }, false);
}

// ---- scanning ------------------------------------------------------------------------------------------

bool RaReadMotionFileHeader(const char* path, float& version, int& format)
{
    RtCompIFStream in;
    if (!openMotionFile(in, path, false))
        return false;
    const bool ok = RaReadMotionHeader(in, &version, &format);
    // Closing reads and drops what a decompressor still has, so that it
    // ends normally.
    in.close();
    // A good header is not enough, since closing may have recorded an error of its own.
    return ok && !failed();
}

bool RaCheckPredictionFile(const char* path)
{
    RtCompIFStream in;
    if (!openMotionFile(in, path, false))
        return false;
    const bool ok = RaReadPredictionHeader(in, nullptr);
    in.close();
    return ok && !failed();
}

bool RaReadMotionFileCounts(const char* path, int& frames, int& numVars)
{
    if (!RtFileExists(path)) {
        addPathError("Unable to open file '", path, "'.");
        return false;
    }
    RtCompIFStream in;
    if (!openMotionFile(in, path, false))
        return false;
    int format = RaMotion::TextFormat;
    if (!RaReadMotionHeader(in, nullptr, &format)) {
        RtGlobalError("Unable to validate datafile header.");
        RtGlobalError("Not a valid Ryn System Variable File.");
        addPathError("Unable to read file '", path, "'.");
        return false;
    }
    const bool ok = RaReadCounts(in, format, frames, numVars);
    in.close();
    return ok && !failed();
}

bool RaMotionFileHasFrame(const char* path, int wanted)
{
    RtCompIFStream in;
    if (!openMotionFile(in, path, false))
        return false;
    int format, count, numVars, recordSize;
    if (!scanPreamble(in, format, count, numVars, recordSize))
        return false;
    for (int i = 0; i < count; ++i) {
        int id = 0;
        if (!scanFrameId(in, format, numVars, recordSize, id))
            return false;
        if (id == wanted)
            return true;
        // With ascending ids the search can end at the first greater one: in 2, 4, 7 a search for
        // 5 stops at 7. An error gives false as well, and only the status tells the two apart.
        if (id > wanted)
            return false;
    }
    return false;
}

bool RaMotionFileFrameIds(const char* path, RtArray<int>& ids)
{
    // Emptied first, so that an early return does not leave the ids of a previous call.
    ids.freeAll();
    RtCompIFStream in;
    if (!openMotionFile(in, path, false))
        return false;
    int format, count, numVars, recordSize;
    if (!scanPreamble(in, format, count, numVars, recordSize))
        return false;
    if (count < 0) {
        RtGlobalError("Invalid number of frames (%d) in the motion.", count);
        return false;
    }
    // Grown with the frames the file really holds: after an error it keeps
    // the ids read before.
    std::vector<int> found;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        int id = 0;
        ok = scanFrameId(in, format, numVars, recordSize, id);
        if (ok)
            found.push_back(id);
    }
    ids.resize(int(found.size()));
    std::copy(found.begin(), found.end(), ids.data);
    return ok;
}

int RaReadFrameId(std::istream& in, int recordSize)
{
    // The whole record is read although only its first four bytes are used, which leaves the
    // stream at the start of the next record.
    std::vector<char> rec;
    if (!RaReadBytes(in, rec, recordSize))
        return 0;
    if (rec.size() < 4) {
        RtGlobalError("Unable to read frame id.");
        return 0;
    }
    return int32_t(getBig32(rec.data()));
}

bool RaSkipTextFrame(std::istream& in, int numVars, int& id)
{
    in.ignore(kFrameLinePrefixLength);
    if (!(in >> id)) {
        RtGlobalError("Unable to read frame number.");
        return false;
    }
    // Whole lines whatever their length: a tag line can be long.
    const std::streamsize any = std::numeric_limits<std::streamsize>::max();
    // Passes numVars + 2 line ends: the rest of the line with the id and numVars + 1 lines after
    // it. With 3 variables i goes from 0 to 4. The 64-bit count keeps numVars + 1 from
    // overflowing. A last line without a newline still passes, since ignore sets only eofbit when
    // the data ends.
    for (int64_t i = 0; i <= int64_t(numVars) + 1 && !in.fail(); ++i)
        in.ignore(any, '\n');
    if (in.fail()) {
        RtGlobalError("File read error.");
        return false;
    }
    return true;
}

// Writes the bare frames with an extra newline after each. There is no header, count or attribute,
// so read does not accept the result as a motion.
void RaWriteFramesText(std::ostream& out, const RaMotion& motion)
{
    for (int i = 0; i < motion.frames.count; ++i) {
        const RaFrame& f = *motion.frames[i];
        f.writeText(out, f.tags, &RtGlobalStatus);
        out << '\n';
    }
}
