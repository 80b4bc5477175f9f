// Image-reader plug-ins: shared objects in the plug-in directory that read
// image formats of their own through a plain C interface, and the
// process-wide list that loads, asks and unloads them.
//
// Every symbol of a plug-in, in the order it is looked up:
//   int     korvo_init_image_reader_plugin(void)           non-zero: ready
//   void    korvo_release_image_reader_plugin(void)
//   int     korvo_image_reader_image_is_supported(const char* path)
//   int     korvo_image_reader_check_image_read_access(const char* path)
//   int     korvo_image_reader_open_image(const char* path)  handle >= 0
//   int64_t korvo_image_reader_get_image_timestamp(const char* path)  0: failed
//   int     korvo_image_reader_get_image_width(int handle)   > 0
//   int     korvo_image_reader_get_image_height(int handle)  > 0
//   int     korvo_image_reader_fill_image_pixel_buffer(int handle,
//               uint32_t* pixels, int64_t count)              non-zero: filled
//   void    korvo_image_reader_close_image(int handle)
//   const char* korvo_image_reader_get_error_message(void)
// The caller allocates and frees the pixel buffer: width x height pixels,
// bottom row first, each pixel the bytes alpha, blue, green, red.
#ifndef RG_IMAGE_READER_PLUGIN_H
#define RG_IMAGE_READER_PLUGIN_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

// Returns room for at least pixelCount pixels, owned by the caller (through
// userData); null refuses the image.
typedef uint32_t* (*RgPixelAllocator)(int32_t pixelCount, void* userData);

// One loaded plug-in.
class RgImageReaderPlugin {
public:
    typedef int32_t (*InitFn)();
    typedef void (*ReleaseFn)();
    typedef int32_t (*PathFn)(const char* path);
    typedef int64_t (*TimestampFn)(const char* path);
    typedef int32_t (*HandleFn)(int32_t handle);
    typedef int32_t (*FillFn)(int32_t handle, uint32_t* pixels, int64_t count);
    typedef void (*CloseFn)(int32_t handle);
    typedef const char* (*ErrorMessageFn)();

    // Opens and checks one shared object; null when it is no (usable)
    // plug-in. Load failures are left on the status as warnings.
    static RgImageReaderPlugin* load(const RtStr& path, RtStatus* status);

    ~RgImageReaderPlugin();
    RgImageReaderPlugin(const RgImageReaderPlugin&) = delete;
    RgImageReaderPlugin& operator=(const RgImageReaderPlugin&) = delete;

    // Releases a completely loaded plug-in and closes the library.
    void unload();

    int32_t openImage(const char* path) { return openImageFn(path); }
    // The plug-in's last failure, recorded as an error (never a format).
    void recordError(RtStatus* status) const;

    void* library;
    RtStr path;
    PathFn isSupportedFn;
    PathFn checkReadAccessFn;
    PathFn openImageFn;
    TimestampFn timestampFn;
    HandleFn widthFn;
    HandleFn heightFn;
    FillFn fillFn;
    CloseFn closeImageFn;
    ErrorMessageFn errorMessageFn;
    ReleaseFn releaseFn;  // null until loaded completely

private:
    RgImageReaderPlugin(void* library, const RtStr& path);
};

// An image opened through a plug-in; plugin null and handle -1 when no
// plug-in claims the file.
struct RgPluginImage {
    RgImageReaderPlugin* plugin;
    int32_t handle;
};

// The process-wide list, filled from the plug-in directory on the first
// query. A null status means RtGlobalStatus.
class RgImageReaderPlugins {
public:
    static RgImageReaderPlugins& instance();

    void scan(RtStatus* status);
    RgImageReaderPlugin* findReader(const char* path, RtStatus* status);

    // The allocator's buffer holding the claiming plug-in's pixels; null
    // when no plug-in claims the file or the read fails.
    uint32_t* readPixels(const char* path, int32_t& width, int32_t& height,
                         RgPixelAllocator allocator, void* userData, RtStatus* status);
    bool imageSize(const char* path, int32_t& width, int32_t& height, RtStatus* status);
    bool checkReadAccess(const char* path, bool& readable, RtStatus* status);
    bool fileTime(const char* path, int64_t& time, RtStatus* status);
    // The caller closes what it opened with closeImage.
    RgPluginImage openImage(const char* path, RtStatus* status);
    void closeImage(RgImageReaderPlugin* plugin, int32_t handle);

    void unloadAll();

    bool isScanned() const { return scanned_; }
    const RtDArray<RgImageReaderPlugin*>& plugins() const { return plugins_; }

private:
    RgImageReaderPlugins() : scanned_(false) {}
    ~RgImageReaderPlugins();
    RgImageReaderPlugins(const RgImageReaderPlugins&) = delete;
    RgImageReaderPlugins& operator=(const RgImageReaderPlugins&) = delete;

    bool scanned_;
    RtDArray<RgImageReaderPlugin*> plugins_;
};

#endif
