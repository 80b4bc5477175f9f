// The graphic mapping of a model: which transforms move each body and which
// system variables drive them, which variable drives each slider of a blend
// effect, which selects a material's texture index, and the mapping files to
// include; with the text file that holds it ("Ryn Graphic Mapping File").
//
// Readers record on RtGlobalStatus and decide by its newest record, so an
// error left there before a read also stops it.
#ifndef RA_MAPPING_H
#define RA_MAPPING_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "base/RtArray.h"
#include "base/RtList.h"
#include "base/RtStr.h"
#include "model/RaUnlockedBodyMap.h"

struct RaSliderSysVar {
    RtStr slider;
    int32_t sysVar;   // 1 or more
};

struct RaBlendEffectMap {
    RtStr sliderGroup;   // no blanks or tabs
    std::vector<RaSliderSysVar> sliders;
};

struct RaMaterialTextureIndexMap {
    int32_t materialId;   // 1 or more
    int32_t sysVar;       // 1 or more
};

// An INCLUDE entry not yet resolved.
struct RaMappingInclude {
    RtStr fileName;          // environment references already expanded
    int32_t bodyIdOffset;    // 0 when not given
    int32_t sysVarIdOffset;  // -1 when not given: after the variables in use
};

class RaMapping {
public:
    enum { Signature = 0x971823A };
    // The readers refuse larger body ids: bodyMapsById holds a slot for
    // every id up to the highest.
    enum { MaxBodyId = 1000000 };

    RaMapping();
    ~RaMapping();
    RaMapping(const RaMapping&) = delete;
    RaMapping& operator=(const RaMapping&) = delete;

    // Deletes the body maps and includes, empties the other lists and sets
    // numSysVars to 0; bodyMapsById keeps its size, all null.
    void clear();
    // Takes ownership; the map replaces (without deleting) the entry at its
    // body id. The count rule is not applied.
    void adoptBodyMap(RaUnlockedBodyMap* map);
    // numSysVars becomes the highest id that the body maps (transforms,
    // scale variables, attributes) and the sliders use, or 0.
    void updateNumSysVars();

    // --- the file ---
    // False when the newest status record is an error afterwards.
    bool read(std::istream& in, bool resolveIncludes);
    // Through the decompressing stream, so compressed files and compressed
    // variants of the path are read as well.
    bool read(const RtStr& path, bool resolveIncludes);
    bool readHeader(std::istream& in);
    static bool isMappingFile(const char* path);

    // The whole file, then the stream is flushed. A body map that does not
    // hold exactly one transform of each DOF cannot be written: the error
    // goes on RtGlobalStatus and the stream is failed.
    void write(std::ostream& out) const;
    bool writeBodyMap(std::ostream& out, const RaUnlockedBodyMap& map) const;
    void writeFile(const char* path) const;

    // Reads every include and merges its body maps; on failure this mapping
    // keeps its includes.
    void resolveIncludes();
    // The sub-mapping's body maps with their ids moved by bodyIdOffset and
    // their variables by sysVarIdOffset (negative: after the variables in
    // use).
    void merge(const RaMapping& sub, int bodyIdOffset, int sysVarIdOffset);

    // Steps of the reader, each on the value of one keyword entry.
    void readMaterialTextureIndexMaps(std::istream& in);
    void readBlendEffectMap(std::istream& in);
    void readInclude(std::istream& in);

    int64_t signature;
    RtList<RaUnlockedBodyMap*> bodyMaps;          // file order; owned
    RtDArray<RaUnlockedBodyMap*> bodyMapsById;    // null where a body has none
    int32_t numSysVars;
    std::vector<RaBlendEffectMap> blendEffectMaps;
    RtList<RaMaterialTextureIndexMap> materialTextureIndexMaps;
    RtList<RaMappingInclude*> includes;           // owned
    RaSysVarFilter filter;

private:
    bool readKeywords(std::istream& in);
};

std::ostream& operator<<(std::ostream& out, const RaMapping& mapping);

// One body map in the text form; null (nothing kept) when it cannot be read.
RaUnlockedBodyMap* RaReadBodyMap(std::istream& in);

// The file opened for reading, or null.
std::unique_ptr<std::istream> RaOpenMappingFile(const RtStr& path);

#endif
