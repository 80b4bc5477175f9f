/*
 * Holds the body ids of a muscle and turns its record into text and back. The material id and name
 * stand on the first line and the body ids on the second, which read and write both follow. The id
 * list is walked with cursors, also to change ids in place.
 */
#include "model/RaMuscle.h"

#include "base/RtStatus.h"
#include "model/RaRecordIO.h"

RaMuscle::RaMuscle(const RaMuscle& other) : name(other.name), materialId(other.materialId)
{
    bodyIds.appendAll(other.bodyIds);
}

RaMuscle::~RaMuscle()
{
    bodyIds.deleteAll();
}

bool RaMuscle::usesBody(int id) const
{
    for (RtDLListReadCursor c(bodyIds); c.isValid(); c.next())
        if (*static_cast<const int*>(c.data()) == id)
            return true;
    return false;
}

void RaMuscle::replaceBodyId(int oldId, int newId)
{
    for (RtDLListReadCursor c(bodyIds); c.isValid(); c.next()) {
        int* id = static_cast<int*>(c.data());
        if (*id == oldId)
            *id = newId;
    }
}

void RaMuscle::read(std::istream& in)
{
    if (!(in >> materialId)) {
        RtGlobalError("Unable to read material id for muscle data.");
        return;
    }
    name.readUntil(in, 80, '\n');
    if (in.fail()) {
        RtGlobalError("Unable to read name for muscle data.");
        return;
    }
    in.ignore(80, '\n');
    name.trimLeft().trimRight();

    // Goes by single characters, because extracting a number would skip the newline that ends the
    // record. Input that ends before that newline is an error, and ids already read stay in the
    // list.
    for (;;) {
        char c;
        if (!in.get(c)) {
            RtGlobalError("Error reading muscle data.");
            return;
        }
        if (c == '\n')
            return;
        if (c == ' ')
            continue;
        // The character belongs to the number, so it goes back before the extraction.
        in.putback(c);
        int id;
        if (!(in >> id)) {
            RtGlobalError("Error reading body id for muscle.");
            return;
        }
        bodyIds.append(id);
    }
}

void RaMuscle::write(std::ostream& out) const
{
    out.setf(std::ios::fixed, std::ios::floatfield);
    out << "m " << materialId << ' ';
    RaWriteName(out, name) << '\n';
    for (RtDLListReadCursor c(bodyIds); c.isValid(); c.next())
        out << "  " << *static_cast<const int*>(c.data());
    out << '\n';
}
