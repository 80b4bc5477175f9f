// Motions: the frames of one model's animation, sorted by frame id, with one
// number of system variables and free text attributes; and the system-
// variable files that hold them, in a text form, a binary form and a
// one-frame prediction form (read only).
//
// Readers record on RtGlobalStatus and decide by its newest record, so an
// error left there before a read also stops it. Writers record on the
// status they are given (null: RtGlobalStatus).
#ifndef RA_MOTION_H
#define RA_MOTION_H

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "base/RtArray.h"
#include "base/RtNullable.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"
#include "base/RtTimecode.h"
#include "model/RaFrame.h"

// File identification lines.
extern const char* const RaSysVarFileId;
extern const char* const RaSysVarBinaryFileId;
extern const char* const RaSysVarPredictionFileId;

typedef std::map<RtStr, RtStr> RaMotionAttributes;

class RaMotion {
public:
    enum { TypeTag = 0x987654 };
    enum { TextFormat = 1, BinaryFormat = 2 };

    RaMotion();
    // numFrames frames with ids 1.., each with numVars values of 0.
    RaMotion(int numVars, int numFrames);
    RaMotion(const RaMotion& other);
    // A text-format motion of one frame, id 0, holding the results.
    explicit RaMotion(const RaAnalyzedFrame& analyzed);
    RaMotion& operator=(const RaMotion& other);
    ~RaMotion();

    // Deletes the frames; the format and attributes stay.
    void clear();
    // Frame count, number of variables and frames; not the format or the
    // attributes.
    bool operator==(const RaMotion& other) const;
    bool operator!=(const RaMotion& other) const { return !(*this == other); }
    bool isValid() const { return true; }

    // --- frames ---
    RaFrame* findFrame(int id) const;
    bool isEmpty() const { return frames.count == 0; }
    // A copy at the end, the order unchecked; the first frame also sets the
    // number of variables.
    RaFrame* appendFrame(const RaFrame& frame);
    // A copy before the first frame with a greater id.
    RaFrame* insertFrame(const RaFrame& frame);
    void setNumVars(int n);
    // "master": some frame has a master timecode; another name: some frame
    // carries that named timecode.
    bool hasTimecode(const RtStr& name) const;

    // --- searches by id (ranges are closed) ---
    // The id n frames after id (id itself for n = 0, counting id's own
    // frame as the first when it has none); -1 past the last frame.
    int frameIdAfter(int id, int n) const;
    // The id n frames before id; -1 before the first frame.
    int frameIdBefore(int id, int n) const;
    int frameCountInRange(int first, int last) const;
    // Index of the first frame whose id is not below id (the frame count
    // when none).
    int lowerBoundIndex(int id) const;
    // id when it has a frame, else the nearer of its neighbours; a tie goes
    // to the one after for direction 0 and the one before for direction 1.
    // -1 for an empty motion. Another direction aborts.
    int nearestFrameId(int id, int direction) const;
    // The last id of the run of consecutive ids from id's frame; -1 when
    // id has none.
    int lastIdOfRun(int id) const;
    // The first id after id that no frame of the following run uses.
    int nextFreeFrameId(int id) const;
    // Appends the ids between the frames first and last that have no frame.
    void missingFrameIds(RtArray<int>& out, int first, int last) const;
    // The first frame whose master timecode is not before start and the
    // last whose master timecode is not after end; null unless both exist.
    RtNullable<std::pair<int, int>> frameRangeOfTimecodes(const RtTimecode& start,
                                                          const RtTimecode& end) const;

    // --- names over all frames ---
    void timecodeNames(std::set<RtStr>& names) const;
    // Ascending; with skipSystemTags those beginning with "$$" are left out.
    std::vector<RtStr> tagNames(bool skipSystemTags) const;
    void removeTag(const RtStr& tag);

    // --- values ---
    // RaFrame::remapValues on every frame; the table's count becomes the
    // number of variables.
    void remapValues(const RtArray<int>& ids);

    // --- deleting frames ---
    // Each returns the number of listed ids passed before the frames ran
    // out. With renumber every later frame moves down by the number of
    // listed ids below it, whether or not they had frames. ids ascend.
    int deleteFrames(const RtArray<int>& ids, bool renumber);
    int deleteFrame(int id, bool renumber);
    // The ids from the smaller of from and to, in steps of step, up to the
    // larger; 0 for a step below 1.
    int deleteFrameSteps(int from, int to, int step, bool renumber);
    // Deletes the ids from 1 to before first and after last; frames with
    // ids below 1 stay.
    int keepFrameRange(int first, int last, bool renumber);
    int deleteEvenFrames(int first, int last, bool renumber);
    int deleteOddFrames(int first, int last, bool renumber);

    // --- changing ids ---
    // The frames in the range in reverse order, each with id first + last - id.
    void reverseFrames(int first, int last);
    // byPosition: the frames from first's to last's take newIds in order;
    // otherwise each frame in the range takes newIds[id - first]. The
    // caller keeps the ids ascending.
    void renumberFrames(int first, int last, const RtArray<int>& newIds, bool byPosition);
    // Adds delta to the ids of the frames from first's to last's.
    void shiftFrameIds(int first, int last, int delta);
    void changeFrameId(int id, int newId);

    // --- copying and combining ---
    // The frame of the same id takes the content; null when there is none.
    RaFrame* replaceFrame(const RaFrame& frame);
    // dest's frames of the same ids are assigned, the others inserted.
    void copyFramesInto(int first, int last, RaMotion& dest) const;
    // Into an empty dest, with this motion's number of variables.
    void copyFrameRange(RaMotion& dest, int first, int last) const;
    // other's frames at the end, renumbered to start at firstNewId; an
    // empty motion takes other's number of variables.
    void appendMotion(const RaMotion& other, int firstNewId);
    // After the last id (from 1 when empty); returns the first new id.
    int appendMotionAtEnd(const RaMotion& other);
    // Moves other's frames in by id (other's first on equal ids).
    void mergeMotion(RaMotion& other);

    // --- analysed frames ---
    // Stores the values as the frame of the analysed frame's id; refused
    // with a message when the number of results differs.
    void shipAnalyzedFrame(const RaAnalyzedFrame& analyzed);

    // --- timecodes ---
    // Replaces every master timecode by the regular stripe of the two rates
    // that fits the present ones best (frameRate 0: the motion's
    // FRAME_RATE). A tolerance of 0 or more first requires every frame to
    // have timecode within that many timecode frames of the stripe. False,
    // with the reason on status (null: RtGlobalStatus) and nothing changed,
    // on failure.
    bool restripeTimecode(int tolerance, RtStatus* status, float timecodeRate, float frameRate);

    // --- size estimates ---
    int64_t frameSizeEstimate() const;
    int64_t memoryEstimate() const;

    // --- attributes ---
    RtStr attribute(const RtStr& key) const;   // "" when absent
    void setAttribute(const RtStr& key, const RtStr& value);
    void setAttributes(const RaMotionAttributes& values) { attributes = values; }
    // The value of "FRAME_RATE" / "TIMECODE_RATE" when it converts as a
    // whole; true only for 0.001 up to the largest float.
    bool frameRate(float& out) const { return rateAttribute("FRAME_RATE", out); }
    bool timecodeRate(float& out) const { return rateAttribute("TIMECODE_RATE", out); }
    bool rateAttribute(const char* key, float& out) const;
    // A rate of 0 or less removes the attribute.
    void setFrameRate(float rate);
    void setTimecodeRate(float rate);
    void clearFrameRate() { attributes.erase(RtStr("FRAME_RATE")); }
    void clearTimecodeRate() { attributes.erase(RtStr("TIMECODE_RATE")); }

    // --- sub-frame fractions, which no file stores ---
    // Spreads fractions over runs of frames that share one timecode.
    void restripeFraction(const RtStr& name);
    void restripeFractions();

    // --- files ---
    // Header and body in the motion's format.
    bool write(std::ostream& out, RtStatus* status) const;
    bool writeBody(std::ostream& out, RtStatus* status) const;
    bool writeTextBody(std::ostream& out, RtStatus* status) const;
    bool writeBinaryBody(std::ostream& out, RtStatus* status) const;
    // Compressed by the path's ending (".gz", ".Z"). False, with "Unable to
    // save file" on status, when the file could not be written whole.
    bool save(const char* path, RtStatus* status) const;

    // False when the newest process-wide record is an error afterwards.
    bool read(std::istream& in);
    bool readBody(std::istream& in);
    bool readTextBody(std::istream& in);
    bool readBinaryBody(std::istream& in);
    bool load(const char* path);
    bool readPrediction(std::istream& in);
    bool readPredictionBody(std::istream& in);
    bool loadPrediction(const char* path);

    int64_t typeTag;
    int32_t format;
    RtDArray<RaFrame*> frames;   // owned, ascending ids
    int32_t numVars;
    RaMotionAttributes attributes;

private:
    void copyFrom(const RaMotion& other);
    // The frame step of both body readers; false after an error.
    bool readFrames(std::istream& in, int count, bool binary, bool withTimecode, int recordSize);
};

int64_t RaMotionMemoryEstimate(int numVars, int numFrames);

// Inserts into out, as frames 1, 2, ..., the frames of in nearest to the
// times of the out rate: frame k shows frame round(k x inRate / outRate),
// ids without a frame leaving gaps. Nothing for a rate ratio that is not
// finite and above 0.
void RaMotionPickFrames(RaMotion& out, const RaMotion& in, float outRate, float inRate);

// Frames a motion owns: built in memory from RaFrameAllocate.
RaFrame* RaNewFrame(const RaFrame& frame);
void RaDeleteFrame(RaFrame* frame);

// --- headers ---
bool RaWriteMotionHeader(std::ostream& out, int format, RtStatus* status);
// Version and format where asked.
bool RaReadMotionHeader(std::istream& in, float* version, int* format);
bool RaReadPredictionHeader(std::istream& in, float* version);

// --- attributes ---
// key ": " value lines.
void RaWriteAttributesText(std::ostream& out, const RaMotionAttributes& attributes);
// Entries up to the end of the input; an empty map after a malformed entry
// (its message stays on RtGlobalStatus).
RaMotionAttributes RaReadAttributes(std::istream& in);
// The attribute text up to the NUL before end; false without one. The
// cursor moves past the NUL.
bool RaParseAttributeText(const char*& cursor, const char* end, RaMotionAttributes& out);

// --- the binary form's records ---
bool RaReadBytes(std::istream& in, std::vector<char>& buffer, int n);
// A 4-byte big-endian length, then that many bytes. A length that cannot
// be read fails without a message.
bool RaReadRecord(std::istream& in, std::vector<char>& buffer);
bool RaWriteRecordLength(std::ostream& out, const std::vector<char>& buffer);
// The counts record; false after an error.
bool RaReadBinaryCounts(std::istream& in, int& frames, int& numVars);
bool RaReadTextCounts(std::istream& in, int& frames, int& numVars);
bool RaReadCounts(std::istream& in, int format, int& frames, int& numVars);
// The stats record: timecode flag, frame record size, attributes.
bool RaReadBinaryStats(std::istream& in, bool& withTimecode, int& recordSize,
                       RaMotionAttributes& attributes);

// --- scanning files without building a motion ---
bool RaReadMotionFileHeader(const char* path, float& version, int& format);
bool RaCheckPredictionFile(const char* path);
bool RaReadMotionFileCounts(const char* path, int& frames, int& numVars);
bool RaMotionFileHasFrame(const char* path, int id);
bool RaMotionFileFrameIds(const char* path, RtArray<int>& ids);
// The id of one binary frame record (0 after an error).
int RaReadFrameId(std::istream& in, int recordSize);
// Skips one text frame; false after an error. The id is stored.
bool RaSkipTextFrame(std::istream& in, int numVars, int& id);

// Every frame in text form followed by an empty line (a listing, not a
// file form); errors on RtGlobalStatus.
void RaWriteFramesText(std::ostream& out, const RaMotion& motion);

#endif
