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
#include <vector>

#include "base/RtArray.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"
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
