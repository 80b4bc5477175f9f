// The camera calibration file (.cal) and its in-memory image: per camera 11
// DLT coefficients, optional name, lens correction, image region and
// numbered animation frames.
#ifndef RH_CAL_FILE_H
#define RH_CAL_FILE_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"
#include "calib/RhExtraParameters.h"

// "Ryn Camera Calibration File".
extern const RtStr RhCalFileId;

// A jump to a larger frame number fills every frame before it, so absurd
// numbers would exhaust memory. The bound holds for all cameras of a
// calibration together (about 100 MB of frames); no real animated
// calibration comes near it.
extern const int64_t RhMaxCalibrationFrames;

class RhCalFile_t {
public:
    enum { CoefficientCount = 11 };

    // One camera as a value.
    struct Camera {
        RtDArray<float> dlt;
        RhExtraParameters extras;
        RtDArray<RtDArray<float>> frames;
    };

    RhCalFile_t();
    ~RhCalFile_t();

    // Resizes every array to n cameras; new cameras get the defaults.
    void setCameraCount(int n);

    // Camera indices are 0-based and not range-checked.
    void cameraDlt(RtDArray<float>& out, int camera) const;
    void setCameraDlt(int camera, const RtDArray<float>& c);
    // c[j][i] is L(j+1) of camera i.
    void setDltCoefficients(const RtDArray<float> c[CoefficientCount]);
    // Frame numbers count from 1; a number past the last frame gives the
    // last one, and a camera without frames gives its own coefficients.
    void frameDlt(RtDArray<float>& out, int camera, int frame) const;
    bool hasFrames(int camera) const;
    bool hasAnyFrames() const;
    bool isCalibrated(int camera) const;
    Camera camera(int camera) const;
    void setCamera(int camera, const Camera& c);
    // Coefficients 0, default distortion, no frames; k, region and name stay.
    void resetCamera(int camera);

    // Writing records nothing and does not test the stream.
    void write(std::ostream& os) const;
    // Failures go on RtGlobalStatus.
    void write(const char* path) const;
    void writeDltBlock(std::ostream& os, int camera, const RtStr& indent) const;
    void writeDistortion(std::ostream& os, int camera, const RtStr& indent) const;
    void writeFloatEntry(std::ostream& os, const char* name, const RtStr& indent, float value) const;

    // Failures go on RtGlobalStatus; the caller tests its newest record.
    // A preset cameraCount other than 0 is the number of cameras required.
    void read(const char* path);
    void read(std::istream& in);
    void readBody(std::istream& in);
    void readCamera(std::istream& block, int camera, RtStatus* status);
    bool readFrame(std::istream& block, int camera);
    void readImageRegion(RtImageRegion& region, std::istream& block, RtStatus* status);

    int32_t cameraCount;
    RtDArray<float> dlt[CoefficientCount];   // dlt[j][camera] is L(j+1)
    RtDArray<RhExtraParameters> extras;
    RtDArray<RtDArray<RtDArray<float>>> frames;  // frame f holds frame number f + 1

private:
    // Every array to n cameras, new ones with the defaults; cameraCount
    // stays.
    void resizeCameras(int n);

    // While reading: the frames of the cameras before the one being read,
    // so that the frames of a whole calibration stay within their bound.
    int64_t framesBefore_;
};

#endif
