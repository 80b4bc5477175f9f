// Copies of model data read from or saved to files, keyed by path, so that a
// file read again while unchanged on disk is copied from memory instead of
// parsed. The readers consult a cache only when one is installed; none is
// by default.
#ifndef RA_MODEL_DATA_CACHE_H
#define RA_MODEL_DATA_CACHE_H

#include <ctime>
#include <map>
#include <ostream>

#include "base/RtNullable.h"
#include "base/RtStr.h"
#include "model/RaModelData.h"

class RaModelDataCache {
public:
    RaModelDataCache() = default;
    RaModelDataCache(const RaModelDataCache&) = delete;
    RaModelDataCache& operator=(const RaModelDataCache&) = delete;

    // The file's modification time in seconds; null when it cannot be known.
    virtual RtNullable<time_t> modificationTime(const char* path) = 0;
    // Called after an entry was stored or replaced.
    virtual void entryStored(const char* path) = 0;

    // The entry for the exact path while the file's time is the one stored;
    // a stale entry is dropped. The data stays valid only until the cache
    // next changes: copy it at once.
    const RaModelData* find(const char* path);
    // A copy under the path with the file's present time; a file whose time
    // cannot be known is reported on the log and not stored.
    void store(const char* path, const RaModelData& data, std::ostream& log);
    int entryCount() const { return int(entries_.size()); }

protected:
    // Owned and destroyed through the type that made it.
    ~RaModelDataCache() = default;

private:
    struct Entry {
        RaModelData data;
        time_t time = 0;
    };
    std::map<RtStr, Entry> entries_;
};

// Times from the file system; compressed variants are not looked for.
class RaDefaultModelDataCache : public RaModelDataCache {
public:
    ~RaDefaultModelDataCache() = default;

    RtNullable<time_t> modificationTime(const char* path) override;
    void entryStored(const char*) override {}
};

// The process-wide cache; null (the start) for none. Installing another
// neither frees nor empties the previous one.
RaModelDataCache* RaGetModelDataCache();
void RaSetModelDataCache(RaModelDataCache* cache);
// Stores a copy in the installed cache, reporting on standard error; does
// nothing without one.
void RaCacheModelData(const RtStr& path, const RaModelData& data);

#endif
