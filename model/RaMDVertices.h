// The vertex sets of model data: VERTICES sections with their coordinates
// and their FLEX and BLEND effects, read in place from the block text, and
// written back. Vertex indices are 1-based.
#ifndef RA_MD_VERTICES_H
#define RA_MD_VERTICES_H

#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtPoint.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"
#include "model/RaMDBody.h"

// Ending of a vertex set's name: the set of body "arm" is "arm_vertices".
extern const char* const RaMDVerticesSuffix;
enum { RaMDVerticesSuffixLength = 9 };

// bodyName + "_vertices".
RtStr RaMDVerticesName(const RtStr& bodyName);

struct RaMDFlexVEffects {
    struct Weight {
        float weight;
        int vertexIndex;
    };

    // The entries of a FLEX block, from a stream over its text.
    void read(std::istream& in);
    void write(std::ostream& out) const;
    // No two weights on the same vertex.
    bool hasUniqueVertexIndices() const;

    RtStr bodyName;
    RtDArray<Weight> weights;
};

struct RaMDBlendVEffects {
    struct Vector {
        float x, y, z;
        int vertexIndex;
    };

    // The entries of a BLEND block. groupName is shared by the BLEND blocks
    // of one EFFECTS block: a block without SLIDER_GROUP uses the group
    // named last. Returns the cursor at the closing brace, or the given
    // one after an error.
    const char* read(const char* text, RtStr& groupName, const RtDArray<RaMDSliderGroup*>& sliderGroups,
                     RtStatus* status);
    // The rest of the stream as the block's text, process-wide status.
    void readStream(std::istream& in, RtStr& groupName, const RtDArray<RaMDSliderGroup*>& sliderGroups);
    // Nothing when the group is not among sliderGroups or has no slider at
    // sliderIndex.
    void write(std::ostream& out, const RtDArray<RaMDSliderGroup*>& sliderGroups) const;

    RtStr sliderGroup;  // the group's name
    int sliderIndex = -1;
    RtDArray<Vector> vectors;
};

class RaMDVertices {
public:
    RaMDVertices() {}
    // New copies of every effect record.
    RaMDVertices(const RaMDVertices& other);
    RaMDVertices& operator=(const RaMDVertices& other);
    ~RaMDVertices();

    // The entries of one VERTICES block; returns where they ended. Only
    // groups of sliderGroups can drive its BLEND effects, and every effect
    // index must name one of its coordinates.
    const char* read(const RtDArray<RaMDSliderGroup*>& sliderGroups, const char* text, RtStatus* status);
    const char* read(const char* text, const RtDArray<RaMDSliderGroup*>& sliderGroups, RtStatus* status);
    // The rest of the stream as the block's text, process-wide status.
    void readStream(std::istream& in, const RtDArray<RaMDSliderGroup*>& sliderGroups);

    // One NAME, COORDINATES or EFFECTS entry at the cursor; false when the
    // cursor is at none of them.
    bool readEntry(const RtDArray<RaMDSliderGroup*>& sliderGroups, const char*& cursor, RtStatus* status);
    // A COORDINATES block at the cursor; false, cursor unchanged, when there
    // is none. It replaces the coordinates.
    bool readCoordinates(const char*& cursor, RtStatus* status);
    // Three numbers per vertex until the data ends, process-wide status.
    void readCoordinatesStream(std::istream& in);
    // An EFFECTS block at the cursor; it replaces the effects.
    bool readEffects(const RtDArray<RaMDSliderGroup*>& sliderGroups, const char*& cursor, RtStatus* status);
    // The FLEX and BLEND entries of an EFFECTS block up to its closing
    // brace, added to the effects; with replace the effects are deleted
    // first.
    const char* readEffectEntries(const char* text, const RtDArray<RaMDSliderGroup*>& sliderGroups,
                                  RtStatus* status, bool replace = false);
    void readEffectEntriesStream(std::istream& in, const RtDArray<RaMDSliderGroup*>& sliderGroups);
    // A FLEX block at the cursor.
    bool readFlexEffect(const char*& cursor, RtStatus* status);
    // A new BLEND effect from the content of a BLEND block, appended when it
    // reads without error.
    const char* readBlendEffect(const char* text, RtStr& groupName,
                                const RtDArray<RaMDSliderGroup*>& sliderGroups, RtStatus* status);

    // Process-wide status.
    void write(std::ostream& out, const RtDArray<RaMDSliderGroup*>& sliderGroups) const;
    // Every BLEND effect, then every FLEX effect.
    void writeEffects(std::ostream& out, const RtDArray<RaMDSliderGroup*>& sliderGroups) const;

    // Name null, no coordinates, no effects.
    void clear();
    void clearEffects();
    // Appends a new record with the effect's body name and weights.
    void appendFlexEffect(const RaMDFlexVEffects& effect);
    void addBlendEffect(const RaMDBlendVEffects& effect);
    // Copies of the other set's BLEND effects, then of its FLEX effects.
    void appendEffects(const RaMDVertices& other);
    // Added to the vertex index of every weight and vector.
    void offsetEffectIndices(int offset);

    RtStr name;
    RtDArray<RtPoint> coordinates;
    RtList<RaMDFlexVEffects*> flexEffects;     // owned
    RtDArray<RaMDBlendVEffects*> blendEffects;  // owned

private:
    bool checkEffectIndices(RtStatus* status) const;
};

#endif
