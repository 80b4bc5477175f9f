/*
 * Keeps copies of model data by path and hands one out while the file's modification time equals
 * the one stored with it. Both find and store get that time from the derived class. The free
 * functions share one process-wide pointer, which they never delete.
 */
#include "model/RaModelDataCache.h"

#include <iostream>

#include "base/RtFile.h"

namespace {

RaModelDataCache* installedCache = nullptr;

}  // namespace

const RaModelData* RaModelDataCache::find(const char* path)
{
    auto it = entries_.find(RtStr(path));
    if (it == entries_.end())
        return nullptr;
    const RtNullable<time_t> now = modificationTime(path);
    if (now.isSet() && *now == it->second.time)
        return &it->second.data;
    entries_.erase(it);
    return nullptr;
}

void RaModelDataCache::store(const char* path, const RaModelData& data, std::ostream& log)
{
    const RtNullable<time_t> now = modificationTime(path);
    if (!now.isSet()) {
        log << "Model " << path << " is not on disk" << std::endl;
        return;
    }
    // Makes a new entry or reuses the old one, so storing a path again replaces its data.
    Entry& entry = entries_[RtStr(path)];
    entry.data = data;
    entry.time = *now;
    entryStored(path);
}

RtNullable<time_t> RaDefaultModelDataCache::modificationTime(const char* path)
{
    const int64_t t = RtFileModTime(RtStr(path), false);
    // A time of 0 counts as unknown, so store refuses such a file.
    if (t == 0)
        return RtNullable<time_t>();
    return RtNullable<time_t>(time_t(t));
}

RaModelDataCache* RaGetModelDataCache()
{
    return installedCache;
}

void RaSetModelDataCache(RaModelDataCache* cache)
{
    installedCache = cache;
}

void RaCacheModelData(const RtStr& path, const RaModelData& data)
{
    if (installedCache)
        installedCache->store(path.c_str(), data, std::cerr);
}
