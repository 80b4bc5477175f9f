// The calibration-object parameter file: the number of known points, known
// x, y or z coordinates of some of them, known distances between pairs and
// the wand length, as a list of polymorphic parameters.
#ifndef RH_CALIB_PARAMS_H
#define RH_CALIB_PARAMS_H

#include <cstdint>
#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtNullable.h"
#include "base/RtStatus.h"

class RhCalibParam {
public:
    virtual ~RhCalibParam() {}

    virtual bool isX() const { return false; }
    virtual bool isY() const { return false; }
    virtual bool isZ() const { return false; }
    virtual bool isDist() const { return false; }
    virtual RhCalibParam* clone() const = 0;
    // The parameter's file line.
    virtual std::ostream& write(std::ostream& os) const = 0;

    // Spelling used by the viewer code.
    bool isDistance() const { return isDist(); }
};

// A known coordinate of one point.
class RhCalibXYZParam : public RhCalibParam {
public:
    RhCalibXYZParam(int32_t id, float v) : pointId(id), value(v) {}

    int32_t pointId;
    float value;
};

class RhCalibXParam : public RhCalibXYZParam {
public:
    RhCalibXParam(int32_t id, float v) : RhCalibXYZParam(id, v) {}
    bool isX() const override { return true; }
    RhCalibParam* clone() const override { return new RhCalibXParam(*this); }
    std::ostream& write(std::ostream& os) const override;
};

class RhCalibYParam : public RhCalibXYZParam {
public:
    RhCalibYParam(int32_t id, float v) : RhCalibXYZParam(id, v) {}
    bool isY() const override { return true; }
    RhCalibParam* clone() const override { return new RhCalibYParam(*this); }
    std::ostream& write(std::ostream& os) const override;
};

class RhCalibZParam : public RhCalibXYZParam {
public:
    RhCalibZParam(int32_t id, float v) : RhCalibXYZParam(id, v) {}
    bool isZ() const override { return true; }
    RhCalibParam* clone() const override { return new RhCalibZParam(*this); }
    std::ostream& write(std::ostream& os) const override;
};

// A known distance between two points.
class RhCalibDistParam : public RhCalibParam {
public:
    RhCalibDistParam(int32_t a, int32_t b, float d) : first(a), second(b), distance(d) {}
    bool isDist() const override { return true; }
    RhCalibParam* clone() const override { return new RhCalibDistParam(*this); }
    std::ostream& write(std::ostream& os) const override;

    int32_t first;
    int32_t second;
    float distance;
};

class RhCalibParams {
public:
    // Answers false to every kind test; recognised by its type.
    class WandLengthParam : public RhCalibParam {
    public:
        explicit WandLengthParam(float l) : length(l) {}
        RhCalibParam* clone() const override { return new WandLengthParam(*this); }
        std::ostream& write(std::ostream& os) const override;

        float length;
    };

    RhCalibParams() : pointCount(0) {}
    RhCalibParams(const RhCalibParams& other);
    RhCalibParams& operator=(const RhCalibParams& other);
    ~RhCalibParams();

    // Failures go on RtGlobalStatus. The list is emptied when parsing
    // starts, so a file that cannot be opened leaves the old content.
    void read(const char* path);
    void parse(std::istream& in);
    // Entries up to the end of input; an unset maxPoints puts no upper bound
    // on point ids.
    bool parseParams(std::istream& in, RtStatus* status, RtNullable<int> maxPoints);

    // Failures, a failed write among them, go on RtGlobalStatus.
    void write(const char* path) const;
    void writeBody(std::ostream& os) const;
    void writeParams(std::ostream& os) const;

    void clear();

    RhCalibParam* findX(int pointId);
    RhCalibParam* findY(int pointId);
    RhCalibParam* findZ(int pointId);
    const RhCalibParam* findX(int pointId) const;
    const RhCalibParam* findY(int pointId) const;
    const RhCalibParam* findZ(int pointId) const;

    int32_t pointCount;
    RtDArray<RhCalibParam*> params;   // owned, in file order
};

#endif
