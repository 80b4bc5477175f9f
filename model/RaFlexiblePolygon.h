// Flexible polygons (record f): polygons whose vertices carry a mode each,
// with a second body id.
#ifndef RA_FLEXIBLE_POLYGON_H
#define RA_FLEXIBLE_POLYGON_H

#include <istream>
#include <ostream>

#include "base/RtArray.h"
#include "base/RtPoint.h"
#include "model/RaVertex.h"

class RaFlexibleVertex : public RaVertex {
public:
    RaFlexibleVertex() : mode(0) {}

    // The mode line, then the vertex entry. Failures go to the process-wide
    // status.
    void read(std::istream& in);
    void write(std::ostream& out) const;
    void writeTo(RaRecordWriter& out) const;

    int mode;  // carried along, not interpreted here
};

class RaFlexiblePolygon {
public:
    RaFlexiblePolygon() : bodyId(0), materialId(0), otherBodyId(0) {}
    RaFlexiblePolygon(const RaFlexiblePolygon& other) = default;
    RaFlexiblePolygon& operator=(const RaFlexiblePolygon& other);

    // The body of record f (after the letter), and the whole record.
    // Failures go to the process-wide status.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    // Unit normal of the open vertex chain; not a number for fewer than
    // three vertices or a zero sum.
    RtPoint normal() const;

    int bodyId;
    int materialId;
    RtDArray<RaFlexibleVertex> vertices;
    int otherBodyId;
};

#endif
