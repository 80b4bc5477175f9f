// Frames of system-variable values: one value per system variable of a
// model at one instant of a motion, with the frame's id, an optional master
// timecode, named timecodes and free text tags, and the two forms in which
// a frame is stored in the system-variable files (a text form and a
// fixed-size big-endian binary record).
//
// System-variable ids are 1-based: value i of a frame belongs to variable
// i + 1. Readers record their errors on RtGlobalStatus and, like the rest
// of the motion code, decide by its newest record, so an error left there
// before a read also stops it. Writers record on the status they are given.
#ifndef RA_FRAME_H
#define RA_FRAME_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <set>

#include "base/RtArray.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"
#include "base/RtTagValue.h"
#include "base/RtTimecode.h"

class RaMapping;

// One result of analysis code: a system variable's id and value.
struct RaAnalysisResult {
    int32_t sysVarId;
    float value;
};

// The results of analysing one frame, one per system variable in id order.
// Only the values and the frame id are used; the ids in the records are not.
struct RaAnalyzedFrame {
    RaAnalyzedFrame() : frameId(0) {}

    RtDArray<const RaAnalysisResult*> results;   // not owned
    int32_t frameId;
};

// The value of one system variable; 0 when default-constructed.
struct RaVar {
    float value;

    RaVar() : value(0.0f) {}
    RaVar(float v) : value(v) {}
    RaVar(const RaAnalysisResult& result) : value(result.value) {}
    operator float() const { return value; }

    // One text value line: four blanks, the value with 8 significant digits
    // in a field of 9, a blank, the id in a field of 3 and a newline, padded
    // by the stream's adjustment and fill. False after a recorded failure.
    bool write(std::ostream& out, int id, RtStatus* status) const;
    // Reads one value line (value, id, the rest of the line). A wrong id is
    // recorded but the value is still taken. False after a recorded error.
    bool read(std::istream& in, int expectedId);
};

class RaFrame : public RtDArray<RaVar> {
public:
    // Frame ids the file forms accept.
    enum { MinId = 1, MaxId = 10000000 };

    RaFrame();
    RaFrame(int id, int numVars);
    RaFrame(int id, const RtArray<RaVar>& values);
    RaFrame(int id, const RtArray<float>& values);
    RaFrame(const RaFrame& other);
    ~RaFrame() override;

    RaFrame& operator=(const RaFrame& other);
    // Ids, tag lists, master timecodes (presence and packed value) and
    // values as floats; the fraction and extra are not compared.
    bool operator==(const RaFrame& other) const;
    bool operator!=(const RaFrame& other) const { return !(*this == other); }

    bool isValid() const { return true; }
    bool isEmpty() const { return noMaster && count == 0; }

    // --- values ---
    void setNumVars(int n);                      // kept values stay, new ones 0
    void clear();                                // no values, no master timecode
    void setValues(const RtArray<RaVar>& values);
    void setAllValues(float value);
    // The value of system variable id (1-based); 0 for an id outside the
    // values, which setSysVar leaves alone.
    float sysVar(int varId) const
    {
        return varId >= 1 && varId <= count ? data[varId - 1].value : 0.0f;
    }
    void setSysVar(int varId, float value)
    {
        if (varId >= 1 && varId <= count)
            data[varId - 1].value = value;
    }
    // New value i = old value of system variable ids[i]; every id must lie
    // in 1..count.
    void remapValues(const RtArray<int>& ids);
    // One value per result, in result order.
    void setValuesFrom(const RaAnalyzedFrame& analyzed);
    // This frame between a (t = 0) and b (t = 1): every value linearly,
    // the mapped bodies' rotations the shortest way. Without mergeTags the
    // tags and master timecode are those of the nearer frame (b from 0.5
    // on); with it, the tags of a and b join this frame's own under free
    // names. Master timecodes present in both are interpolated. This frame
    // keeps its number of values; a and b lacking some count as 0.
    void interpolate(const RaFrame& a, const RaFrame& b, const RaMapping& mapping, bool mergeTags,
                     float t);

    // --- timecodes ("master" or a name kept as a "$$tc_" tag) ---
    bool hasTimecode(const RtStr& name) const;
    // False, outputs untouched, when the frame does not carry it.
    bool getTimecode(const RtStr& name, RtTimecode& out, float& fraction) const;
    RtTimecode timecode(const RtStr& name) const;   // 0 for a name not carried
    float timecodeFraction(const RtStr& name) const;
    void setTimecode(const RtStr& name, const RtTimecode& tc, float fraction);
    void clearTimecode(const RtStr& name);
    void timecodeNames(std::set<RtStr>& names) const;
    // The master timecodes of a and b by weight t; callers check that both
    // are present.
    static RtFractionalTimecode interpolatedTimecode(const RaFrame& a, const RaFrame& b, float t);

    // --- tags ---
    // The value under tag, null when absent.
    RtStr tagValue(const RtStr& tag) const;
    // Stores the value (a null value removes the tag); the list is created
    // on the first tag and deleted with the last.
    void setTag(const RtStr& tag, const RtStr& value);
    // Every tag of other (not in exclude) is stored here; a name this frame
    // already has gets the first free suffix 2, 3, ...
    void addTags(const RaFrame& other, const std::set<RtStr>* exclude);

    // --- file forms ---
    // tags is the list written on the second line (usually the frame's own);
    // null writes the column header instead.
    bool writeText(std::ostream& out, const RtTagList* tagList, RtStatus* status) const;
    bool readText(std::istream& in, int numVars);
    // The number of variables is the number of value lines up to the end
    // of the input; the timecode and tag lines are skipped.
    bool readTextUnsized(std::istream& in);
    // One record of exactly recordSize bytes; withTimecode is the motion's
    // timecode flag. A frame that does not fit the record, has more than
    // 255 tags or a tag block over 65,535 bytes is refused: nothing is
    // written and the stream is failed.
    bool encode(std::ostream& out, int recordSize, bool withTimecode) const;
    bool decode(std::istream& in, int numVars, bool withTimecode, int recordSize);

    int32_t id;
    RtTagList* tags;             // null while the frame has no tag
    RtTimecode masterTimecode;
    bool noMaster;               // the stored value stays when it is removed
    float masterFraction;        // 0 <= fraction < 1
    int64_t extra;               // copied, never stored in a file

private:
    void copyFrom(const RaFrame& other);
    void resetValues();
};

// Raw storage for a frame that a motion constructs in place; freed with
// std::free after the frame is destroyed. Aborts when memory runs out.
void* RaFrameAllocate(size_t size);

#endif
