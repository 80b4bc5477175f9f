// Reading a 4096 x 4096 RGBA image, TIFF (deflate and uncompressed) and
// PNG, through RgReadImageFile beside the library's own decode of the same
// file (libtiff's RGBA read, ImageMagick's ReadImage). Each iteration times
// both; the counter "packing/decode" is what the reader adds to the
// decode, as a share of the decode.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <magick/MagickCore.h>
#include <tiffio.h>

#include "base/RtAppDirs.h"
#include "graphics/RgImageFile.h"

namespace {

// Must stay a multiple of 16: writeTiff cuts the image into kSize / 16 whole strips of 16 rows,
// here 256, and rows beyond the last whole strip would not be written.
const int kSize = 4096;

// The image files that the benchmarks share, written once into a fresh temporary directory and
// removed with it on destruction. An empty path means that the file could not be made, and run()
// then skips its benchmark.
struct Files {
    std::string dir, tiffDeflate, tiffPlain, png;

    Files()
    {
        char pattern[] = "/tmp/RgImageFileBench.XXXXXX";
        // Without the directory every path stays empty, so each benchmark is skipped and the
        // destructor has nothing to remove.
        if (!mkdtemp(pattern))
            return;
        dir = pattern;
        // Names a subdirectory that is not created, so no plugin can be found there.
        RtAppSetPluginsDir(RtStr((dir + "/no-plugins").c_str()));
        // Smooth colours with some noise and a varying alpha, as a texture.
        std::vector<unsigned char> rgba(size_t(kSize) * kSize * 4);
        // A fixed seed gives the same pixels, and so the same compression work, on every run.
        uint32_t noise = 12345;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                noise = noise * 1103515245u + 12345u;
                unsigned char* p = &rgba[(size_t(y) * kSize + x) * 4];
                // The sum may pass 255 and wraps in the cast: at x = 4095 with noise 7 it is 262,
                // stored as 6.
                p[0] = (unsigned char)(x / 16 + (noise >> 29));
                // The shift binds before the mask, so this adds bits 28 and 29 of the noise, 0 to
                // 3.
                p[1] = (unsigned char)(y / 16 + (noise >> 28 & 3));
                p[2] = (unsigned char)((x + y) / 32);
                // The product is shifted before the subtraction: at the far corner 4095 * 4095 >>
                // 18 is 63, so alpha runs from 255 down to 192 and no pixel is opaque by accident
                // of overflow.
                p[3] = (unsigned char)(255 - (x * y >> 18));
            }
        tiffDeflate = writeTiff("deflate.tif", rgba, COMPRESSION_ADOBE_DEFLATE);
        tiffPlain = writeTiff("plain.tif", rgba, COMPRESSION_NONE);
        png = writePng("image.png", rgba);
    }

    ~Files()
    {
        // The files go first, since rmdir removes an empty directory only.
        for (const std::string& f : {tiffDeflate, tiffPlain, png})
            if (!f.empty())
                std::remove(f.c_str());
        if (!dir.empty())
            rmdir(dir.c_str());
    }

    std::string writeTiff(const char* name, std::vector<unsigned char>& rgba, uint16_t compression)
    {
        std::string path = dir + "/" + name;
        TIFF* t = TIFFOpen(path.c_str(), "w");
        if (!t)
            return "";
        // Associated, so that libtiff does the same work for both: the
        // reader turns unassociated alpha into associated, which skips
        // libtiff's multiplication by alpha.
        uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        // The tags describe the layout of the strips and so have to be set before the first strip
        // is written.
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSize);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, kSize);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        // One strip is 4096 * 4 * 16 = 262144 bytes, so strip 1 starts at that offset in rgba,
        // which is row 16.
        const tmsize_t stripBytes = tmsize_t(kSize) * 4 * 16;
        for (uint32_t s = 0; s < uint32_t(kSize / 16); ++s)
            TIFFWriteEncodedStrip(t, s, &rgba[size_t(s) * size_t(stripBytes)], stripBytes);
        TIFFClose(t);
        return path;
    }

    std::string writePng(const char* name, const std::vector<unsigned char>& rgba)
    {
        std::string path = dir + "/" + name;
        ExceptionInfo* exception = AcquireExceptionInfo();
        Image* image = ConstituteImage(kSize, kSize, "RGBA", CharPixel, rgba.data(), exception);
        // Released ahead of the null check, so that the failure path does not leak it.
        DestroyExceptionInfo(exception);
        if (!image)
            return "";
        ImageInfo* info = AcquireImageInfo();
        // The prefix tells ImageMagick the format. The path returned goes without it, because
        // std::remove needs the bare name and decodeMagick adds the prefix itself.
        std::string target = "PNG:" + path;
        CopyMagickString(info->filename, target.c_str(), MaxTextExtent);
        CopyMagickString(image->filename, target.c_str(), MaxTextExtent);
        bool ok = WriteImage(info, image) != MagickFalse;
        DestroyImageInfo(info);
        DestroyImage(image);
        return ok ? path : "";
    }
};

Files& files()
{
    // The first use starts ImageMagick through the reader.
    static bool started = [] {
        int32_t w, h, c;
        // The file is not meant to exist: the call is made for its start-up effect, and the next
        // line drops whatever error it leaves on the global status.
        RgFreeImageBuffer(RgReadImage("/nonexistent.png", w, h, c, false));
        RtGlobalStatus.clear();
        return true;
    }();
    (void)started;
    // Has to come after the start-up above, as the constructor already calls ImageMagick in
    // writePng. Being static, it is built on the first call and destroyed at exit.
    static Files f;
    return f;
}

bool decodeTiff(const std::string& path)
{
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t)
        return false;
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    // Uninitialised, as the reader allocates it.
    std::unique_ptr<uint32_t[]> raster(new uint32_t[size_t(w) * h]);
    // The raster starts with the bottom row, and the final 1 makes libtiff stop at the first read
    // error instead of carrying on with a partial image.
    int ok = TIFFReadRGBAImageOriented(t, w, h, raster.get(), ORIENTATION_BOTLEFT, 1);
    benchmark::DoNotOptimize(raster.get());
    TIFFClose(t);
    return ok != 0;
}

// The PNG baseline. Creating the image info and destroying the decoded image fall inside the time
// that run() measures.
bool decodeMagick(const std::string& path)
{
    ImageInfo* info = AcquireImageInfo();
    std::string name = "PNG:" + path;
    CopyMagickString(info->filename, name.c_str(), MaxTextExtent);
    ExceptionInfo* exception = AcquireExceptionInfo();
    Image* image = ReadImage(info, exception);
    DestroyExceptionInfo(exception);
    DestroyImageInfo(info);
    if (!image)
        return false;
    DestroyImage(image);
    return true;
}

bool readThroughReader(const std::string& path)
{
    int32_t w = 0, h = 0, c = 0;
    uint32_t* buffer = RgReadImage(path.c_str(), w, h, c, false);
    benchmark::DoNotOptimize(buffer);
    // Freed within the timed call, as the two baselines free their own pixels.
    RgFreeImageBuffer(buffer);
    return buffer && w == kSize && h == kSize && c == 4;
}

// Times the plain decode and the reader once each per iteration with its own clock, since the
// library's time for an iteration covers both together. Failure of either ends the benchmark with
// an error.
void run(benchmark::State& state, const std::string& path, bool (*decode)(const std::string&))
{
    if (path.empty()) {
        state.SkipWithError("fixture not written");
        return;
    }
    typedef std::chrono::steady_clock Clock;
    double decodeSeconds = 0, readSeconds = 0;
    bool readFirst = false;  // alternated, so that neither gains from the other's caches
    for (auto _ : state) {
        bool decoded = false, read = false;
        for (int step = 0; step < 2; ++step) {
            Clock::time_point t0 = Clock::now();
            // With readFirst false, step 0 decodes and step 1 reads; with it true the order is
            // reversed. Both run exactly once either way.
            if ((step == 0) == readFirst) {
                read = readThroughReader(path);
                readSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
            } else {
                decoded = decode(path);
                decodeSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
            }
        }
        readFirst = !readFirst;
        if (!decoded || !read) {
            state.SkipWithError("read failed");
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
    }
    double n = double(state.iterations());
    state.counters["decode_ms"] = 1000 * decodeSeconds / n;
    state.counters["read_ms"] = 1000 * readSeconds / n;
    // Decodes of 200 ms beside reads of 250 ms give 0.25; a negative value means that the reader
    // was the faster.
    state.counters["packing/decode"] = (readSeconds - decodeSeconds) / decodeSeconds;
}

// files() is evaluated before run() starts its loop, so writing the fixtures is not timed.
void BM_TiffDeflate(benchmark::State& state) { run(state, files().tiffDeflate, decodeTiff); }
void BM_TiffUncompressed(benchmark::State& state) { run(state, files().tiffPlain, decodeTiff); }
void BM_Png(benchmark::State& state) { run(state, files().png, decodeMagick); }

// An even count lets each side go first equally often, three times out of six.
BENCHMARK(BM_TiffDeflate)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_TiffUncompressed)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
