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

class RaModel;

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
    // The filter of a new mapping, then operator=.
    RaMapping(const RaMapping& other);
    // Deep copies of the body maps, the other lists and includes, and the
    // other's numSysVars; this mapping's filter stays.
    RaMapping& operator=(const RaMapping& other);
    // Copies of the maps; numSysVars counts the distinct variables that
    // their transforms use.
    explicit RaMapping(const RtList<RaUnlockedBodyMap*>& maps);
    // A copy of base without its includes, with sub merged in.
    void assignMerged(const RaMapping& base, const RaMapping& sub, int bodyIdOffset,
                      int sysVarIdOffset);

    // Deletes the body maps and includes, empties the other lists and sets
    // numSysVars to 0; bodyMapsById keeps its size, all null.
    void clear();
    // Takes ownership; the map replaces (without deleting) the entry at its
    // body id. The count rule is not applied.
    void adoptBodyMap(RaUnlockedBodyMap* map);
    // numSysVars becomes the highest id that the body maps (transforms,
    // scale variables, attributes) and the sliders use, or 0.
    void updateNumSysVars();

    // --- body maps ---
    // A copy, then the count rule.
    void addBodyMap(const RaUnlockedBodyMap& map);
    void addBodyMapCopy(const RaUnlockedBodyMap& map);
    // Deletes every map of the body.
    void removeBodyMap(int bodyId);
    // Deletes the maps that drive neither a translation nor a rotation.
    void removeUndrivenBodyMaps();
    // Moves the map stored at from to the slot of to, replacing (without
    // deleting) a map stored there; bodyMaps keeps its order. Nothing for
    // ids without a map or outside 0 to MaxBodyId.
    void changeBodyId(int from, int to);
    // The map in the body's slot, or null.
    const RaUnlockedBodyMap* bodyMap(int bodyId) const;

    // --- includes ---
    // The file name as given (no environment expansion).
    void addInclude(const RtStr& fileName, int bodyIdOffset, int sysVarIdOffset);
    void clearIncludes();

    // --- which bodies and transforms a variable drives ---
    // The output arrays are emptied first; lists are appended to.
    void bodyIds(RtDArray<int>& out) const;
    void bodiesDrivenBy(RtDArray<int>& out, int sysVar) const;
    void transformsDrivenBy(RtList<const RaUnlockedTransform*>& out, int sysVar) const;
    // Another transform of any map uses one of t's variables.
    bool sharesSysVar(const RaUnlockedTransform& t) const;
    // The bodies of those transforms, ascending, each once.
    void bodiesSharingSysVars(RtDArray<int>& out, const RaUnlockedTransform& t) const;
    // The variables of the transforms, ascending, each once.
    void usedSysVars(RtDArray<int>& out) const;
    static int countSysVars(const RtList<RaUnlockedBodyMap*>& maps);

    // --- renumbering ---
    // Variable n (1 to the table's count) of the transforms and sliders
    // becomes table[n - 1]; others stay. Scale variables and attributes are
    // not renumbered.
    void remapSysVars(const RtArray<int>& table);
    // The transforms' variables become 1 to n in their old order; a slider
    // whose variable no transform uses gets 0. Returns the old variable of
    // each new one.
    RtDArray<int> compactSysVars();

    // --- blend-effect maps ---
    const RaBlendEffectMap* findBlendEffectMap(const RtStr& sliderGroup) const;
    RaBlendEffectMap* findBlendEffectMap(const RtStr& sliderGroup);
    // The variable of the first slider of that name in the group's maps;
    // 0 when none.
    int sliderSysVar(const RtStr& slider, const char* sliderGroup) const;
    void removeBlendEffectMaps(const RtStr& sliderGroup);

    // --- through the filter ---
    // Empty when the filter holds the variable.
    void filteredBodiesDrivenBy(RtDArray<int>& out, int sysVar) const;
    // Empty while the filter is disabled or the body has no map: the map's
    // variables that the filter holds, in order, repeats kept.
    RtDArray<int> filteredSysVars(int bodyId) const;
    // Likewise the DOF codes of the transforms all of whose variables (one
    // at least) the filter holds.
    RtDArray<int> filteredDofs(int bodyId) const;

    // --- comparison ---
    // Body maps by body id, blend-effect maps, material-texture maps and
    // includes; not numSysVars or the filter.
    bool operator==(const RaMapping& other) const;
    bool operator!=(const RaMapping& other) const { return !(*this == other); }
    // Every source map has an equal map of the same body here, and no map
    // here differs from a source map of its body. Failures go on
    // RtGlobalStatus, naming the body from the model when given.
    bool checkSameTransforms(const RaMapping& source, const RaModel* model) const;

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
