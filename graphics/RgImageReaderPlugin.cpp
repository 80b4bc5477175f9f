/*
 * Loads image-reader shared objects from the plug-in directory and forwards image queries to the
 * first one that claims a path. A query passes through findReader, which scans the directory if
 * that has not been done yet, and then calls the plug-in's C functions through pointers that load
 * looked up. Reading pixels or a size opens a handle, and it is closed again before the query
 * returns; only openImage hands an open handle to its caller. The list owns its plug-ins until
 * unloadAll, after which the next query scans again. Failures go to the given status chain, or to
 * RtGlobalStatus when it is null.
 */
#include "graphics/RgImageReaderPlugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "base/RtAppDirs.h"
#include "base/RtDirList.h"
#include "base/RtFile.h"

namespace {

RtStatus& chainOf(RtStatus* status)
{
    return status ? *status : RtGlobalStatus;
}

// dlsym answers null for a missing symbol and for one whose value is null;
// the loader's error tells the two apart, and neither is callable.
void* symbolOf(void* library, const char* name)
{
    // Clears an error left by an earlier loader call, so the check after dlsym sees only this
    // lookup's outcome.
    dlerror();
    void* symbol = dlsym(library, name);
    if (dlerror() != nullptr)
        return nullptr;
    return symbol;
}

// The reader functions, in the order they are looked up.
const char* const kReaderSymbols[] = {
    "korvo_image_reader_image_is_supported",
    "korvo_image_reader_check_image_read_access",
    "korvo_image_reader_open_image",
    "korvo_image_reader_get_image_timestamp",
    "korvo_image_reader_get_image_width",
    "korvo_image_reader_get_image_height",
    "korvo_image_reader_fill_image_pixel_buffer",
    "korvo_image_reader_close_image",
    "korvo_image_reader_get_error_message",
};
// Follows the table, so the fn array in load has one slot per name. load then picks the pointers
// by index, for example fn[6] for the pixel fill: a name inserted or moved in the table shifts the
// later indices, and the casts there must change with it.
const int kReaderSymbolCount = int(sizeof kReaderSymbols / sizeof kReaderSymbols[0]);

void recordMissing(RtStatus& st, const char* symbol, const RtStr& path)
{
    st.error("Plugin does not contain the function: %s.", symbol);
    st.error("Error loading image reading plugin: %s", path.c_str());
}

// Opens the image and asks its size; on failure the plug-in's message is
// recorded, an opened image closed, and the answer is false.
bool openSized(RgImageReaderPlugin* plugin, const char* path, RtStatus& st, int32_t& handle,
               int32_t& width, int32_t& height)
{
    handle = plugin->openImageFn(path);
    // Handle 0 is valid; only negative values mean failure, and then there is nothing to close.
    if (handle < 0) {
        plugin->recordError(&st);
        return false;
    }
    width = plugin->widthFn(handle);
    height = plugin->heightFn(handle);
    if (width <= 0 || height <= 0) {
        // The message is fetched before the close, so a failure inside the close cannot replace
        // it. After a true return the caller has to close the handle.
        plugin->recordError(&st);
        plugin->closeImageFn(handle);
        return false;
    }
    return true;
}

void recordTooLarge(RtStatus& st, int32_t width, int32_t height, const char* path)
{
    st.error("Image too large to read (%d x %d pixels): %s", width, height, path);
}

}  // namespace

// ---- RgImageReaderPlugin ----

RgImageReaderPlugin::RgImageReaderPlugin(void* lib, const RtStr& p)
    : library(lib),
      path(p),
      isSupportedFn(nullptr),
      checkReadAccessFn(nullptr),
      openImageFn(nullptr),
      timestampFn(nullptr),
      widthFn(nullptr),
      heightFn(nullptr),
      fillFn(nullptr),
      closeImageFn(nullptr),
      errorMessageFn(nullptr),
      releaseFn(nullptr)
{
}

RgImageReaderPlugin::~RgImageReaderPlugin()
{
    unload();
}

// Works in stages: permission, dlopen, the init and release symbols, the init call, then the
// reader symbols. A library without the init symbol is passed over silently, while one that has it
// but fails later leaves a message.
RgImageReaderPlugin* RgImageReaderPlugin::load(const RtStr& path, RtStatus* status)
{
    RtStatus& st = chainOf(status);
    const RtStatusRecord* before = st.newest();
    RgImageReaderPlugin* plugin = nullptr;

    if (access(path.c_str(), R_OK) != 0) {
        st.addError("No read permission.");
        st.error("Error loading plugin: %s", path.c_str());
    } else {
        // Lazy binding resolves the library's own function references at their first call, so an
        // unresolved one does not stop the load here.
        void* library = dlopen(path.c_str(), RTLD_LAZY);
        bool opened = library != nullptr && dlerror() == nullptr;
        void* init = opened ? symbolOf(library, "korvo_init_image_reader_plugin") : nullptr;
        void* release = init ? symbolOf(library, "korvo_release_image_reader_plugin") : nullptr;
        if (!opened || !init) {
            // Not loadable, or an ordinary library: no image reader, nothing to say.
        } else if (!release) {
            recordMissing(st, "korvo_release_image_reader_plugin", path);
        } else if (reinterpret_cast<InitFn>(init)() == 0) {
            st.addError("Failure status received from korvo_init_image_reader_plugin.");
            st.error("Error loading image reading plugin: %s", path.c_str());
        } else {
            plugin = new RgImageReaderPlugin(library, path);
            library = nullptr;  // the record closes it from here on
            void* fn[kReaderSymbolCount];
            // The plugin test ends the loop after the first missing symbol, when the record has
            // already been deleted.
            for (int i = 0; i < kReaderSymbolCount && plugin; ++i) {
                fn[i] = symbolOf(plugin->library, kReaderSymbols[i]);
                if (!fn[i]) {
                    recordMissing(st, kReaderSymbols[i], path);
                    delete plugin;  // closes the library; release is not held yet
                    plugin = nullptr;
                }
            }
            if (plugin) {
                plugin->isSupportedFn = reinterpret_cast<PathFn>(fn[0]);
                plugin->checkReadAccessFn = reinterpret_cast<PathFn>(fn[1]);
                plugin->openImageFn = reinterpret_cast<PathFn>(fn[2]);
                plugin->timestampFn = reinterpret_cast<TimestampFn>(fn[3]);
                plugin->widthFn = reinterpret_cast<HandleFn>(fn[4]);
                plugin->heightFn = reinterpret_cast<HandleFn>(fn[5]);
                plugin->fillFn = reinterpret_cast<FillFn>(fn[6]);
                plugin->closeImageFn = reinterpret_cast<CloseFn>(fn[7]);
                plugin->errorMessageFn = reinterpret_cast<ErrorMessageFn>(fn[8]);
                plugin->releaseFn = reinterpret_cast<ReleaseFn>(release);
            }
        }
        // Still set only if no record took the library over; otherwise closing it is up to the
        // record's unload.
        if (library)
            dlclose(library);
    }

    // A plug-in that fails to load must not fail the read that scanned for
    // it: its newest message becomes a warning. Records older than this
    // load are the caller's and stay as they are.
    RtStatusRecord* newest = st.newest();
    if (newest && newest != before && newest->isError())
        newest->setWarning();
    return plugin;
}

void RgImageReaderPlugin::unload()
{
    // Clearing library makes a second call harmless, which matters because the destructor calls
    // unload too.
    if (library) {
        // Must come before dlclose, since the release function's code lives in the library.
        if (releaseFn)
            releaseFn();
        dlclose(library);
        library = nullptr;
    }
    path = RtStr();
}

void RgImageReaderPlugin::recordError(RtStatus* status) const
{
    const char* text = errorMessageFn();
    RtAddError(&chainOf(status), RtStr(text ? text : ""));
}

// ---- RgImageReaderPlugins ----

RgImageReaderPlugins& RgImageReaderPlugins::instance()
{
    static RgImageReaderPlugins list;
    return list;
}

RgImageReaderPlugins::~RgImageReaderPlugins()
{
    unloadAll();
}

void RgImageReaderPlugins::scan(RtStatus* status)
{
    RtStr dir = RtAppPluginsDir();
    // A null directory leaves scanned_ false, so the next query tries again. Once a directory name
    // is known, the scan counts as done even if that directory is missing or holds no plug-in.
    if (dir.isNull() || scanned_)
        return;
    if (RtIsDirectory(dir.c_str(), true)) {
        RtDArray<RtStr> names = RtListDirectory(dir.c_str(), RtDirDetails::FilesOnly,
                                                RtDirDetails::SortNone, "*.so");
        for (int i = 0; i < names.count; ++i) {
            RgImageReaderPlugin* plugin = RgImageReaderPlugin::load(RtJoinPath(dir, names[i]), status);
            if (plugin)
                plugins_.append(plugin);
        }
    }
    scanned_ = true;
}

// The first claim in list order wins, and the listing is unsorted, so the order between two
// plug-ins claiming the same format is not fixed. The result stays owned by the list and is valid
// until unloadAll.
RgImageReaderPlugin* RgImageReaderPlugins::findReader(const char* path, RtStatus* status)
{
    // Comes before the null check, so even a query without a path loads the plug-ins.
    scan(status);
    if (!path)
        return nullptr;
    for (int i = 0; i < plugins_.count; ++i)
        if (plugins_[i]->isSupportedFn(path) != 0)
            return plugins_[i];
    return nullptr;
}

// width and height are written only on success. The buffer belongs to the caller through userData,
// so a failed fill returns null without freeing it.
uint32_t* RgImageReaderPlugins::readPixels(const char* path, int32_t& width, int32_t& height,
                                           RgPixelAllocator allocator, void* userData,
                                           RtStatus* status)
{
    RgImageReaderPlugin* plugin = findReader(path, status);
    if (!plugin)
        return nullptr;
    RtStatus& st = chainOf(status);
    int32_t handle, w, h;
    if (!openSized(plugin, path, st, handle, w, h))
        return nullptr;
    // The product of two valid sizes can pass the allocator's int32 count.
    int64_t count = int64_t(w) * int64_t(h);
    // For example, 65536 x 32768 gives 2147483648, one more than INT32_MAX, so the allocator is
    // not called and the image is refused as too large. An allocator returning null ends the same
    // way.
    uint32_t* buffer = count <= INT32_MAX ? allocator(int32_t(count), userData) : nullptr;
    if (!buffer) {
        recordTooLarge(st, w, h, path);
        plugin->closeImageFn(handle);
        return nullptr;
    }
    if (plugin->fillFn(handle, buffer, count) == 0) {
        plugin->recordError(&st);
        plugin->closeImageFn(handle);
        return nullptr;
    }
    plugin->closeImageFn(handle);
    width = w;
    height = h;
    return buffer;
}

bool RgImageReaderPlugins::imageSize(const char* path, int32_t& width, int32_t& height,
                                     RtStatus* status)
{
    RgImageReaderPlugin* plugin = findReader(path, status);
    if (!plugin)
        return false;
    int32_t handle, w, h;
    if (!openSized(plugin, path, chainOf(status), handle, w, h))
        return false;
    plugin->closeImageFn(handle);
    width = w;
    height = h;
    return true;
}

// The return value tells whether a plug-in claims the file, and readable tells whether it can be
// read: a claimed but unreadable file gives true with readable false.
bool RgImageReaderPlugins::checkReadAccess(const char* path, bool& readable, RtStatus* status)
{
    readable = false;
    RgImageReaderPlugin* plugin = findReader(path, status);
    if (!plugin)
        return false;
    if (plugin->checkReadAccessFn(path) == 0) {
        plugin->recordError(status);
        RtError(status, "Unable to open \"%s\".", path);
    } else {
        readable = true;
    }
    return true;
}

// False covers both an unclaimed file and a timestamp of 0; only the latter records an error. time
// is left untouched in both cases.
bool RgImageReaderPlugins::fileTime(const char* path, int64_t& time, RtStatus* status)
{
    RgImageReaderPlugin* plugin = findReader(path, status);
    if (!plugin)
        return false;
    int64_t t = plugin->timestampFn(path);
    if (t == 0) {
        plugin->recordError(status);
        return false;
    }
    time = t;
    return true;
}

RgPluginImage RgImageReaderPlugins::openImage(const char* path, RtStatus* status)
{
    RgImageReaderPlugin* plugin = findReader(path, status);
    if (!plugin)
        return RgPluginImage{nullptr, -1};
    // A failed open still names the plug-in, with the negative handle it returned; no error is
    // recorded here, so the caller has to test the handle.
    return RgPluginImage{plugin, plugin->openImage(path)};
}

void RgImageReaderPlugins::closeImage(RgImageReaderPlugin* plugin, int32_t handle)
{
    if (plugin)
        plugin->closeImageFn(handle);
}

// Pointers from findReader and openImage dangle after this, so open handles must be closed first.
void RgImageReaderPlugins::unloadAll()
{
    for (int i = 0; i < plugins_.count; ++i)
        delete plugins_[i];
    plugins_.freeAll();
    // Lets the next query load the directory afresh.
    scanned_ = false;
}
