// Muscles (record m): named groups of bodies drawn with one material.
#ifndef RA_MUSCLE_H
#define RA_MUSCLE_H

#include <istream>
#include <ostream>

#include "base/RtList.h"
#include "base/RtStr.h"

class RaMuscle {
public:
    // No name, material -1, as the file reader makes it.
    RaMuscle() : materialId(-1) {}
    RaMuscle(const RaMuscle& other);
    RaMuscle& operator=(const RaMuscle&) = delete;
    virtual ~RaMuscle();

    bool usesBody(int id) const;
    void replaceBodyId(int oldId, int newId);

    // The body of record m (after the letter); errors go to the
    // process-wide status. The writer reports nothing: its caller checks
    // the stream.
    void read(std::istream& in);
    void write(std::ostream& out) const;

    RtStr name;
    int materialId;
    RtList<int> bodyIds;  // in record order; an id may repeat
};

#endif
