/*
 * Implements the nodes of a body tree: their ids and links, their text record, and the body that
 * also carries geometry and bones. The child list, the parent pointer and the parent id are
 * separate state, so code that links or moves a node has to update each of them. Reading fills a
 * node's fields but makes no links; writing takes name and id from the linked parent and falls
 * back on the stored parent id. The vertex queries at the end share one walk over the element
 * lists.
 */
#include "model/RaBody.h"

#include <cstdlib>
#include <limits>
#include <new>

#include "base/RtNumberText.h"
#include "base/RtStatus.h"
#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLine.h"
#include "model/RaPolygon.h"
#include "model/RaRecordIO.h"
#include "model/RaTMesh.h"

RaGenericBody::~RaGenericBody() {}

void RaGenericBody::fillBodyObj(RaBodyObj& out) const
{
    out.setParentId(parentId());
    // This setId is the non-virtual one of the node, so if out is a whole body, its elements keep
    // their old body id. Children already attached to out get the new parent id.
    out.setId(id());
    const RtStr& n = name();
    // Built from the characters, so the name does not share the source's string; a null name stays
    // null instead of turning into an empty one.
    out.setName(n.isNull() ? RtStr() : RtStr(n.c_str()));
    out.setMatrix(matrix());
}

// ---------------------------------------------------------------------------

RaBodyObj::RaBodyObj()
    : signature(Signature), id_(-1), parentId_(-1), scale_(1.0f), parent_(nullptr)
{
}

RaBodyObj::RaBodyObj(const RaBodyObj& other)
    : RaGenericBody(),
      signature(Signature),
      id_(other.id_),
      parentId_(other.parentId_),
      name_(other.name_),
      matrix_(other.matrix_),
      scale_(other.scale_),
      parent_(nullptr)
{
}

RaBodyObj::~RaBodyObj()
{
    // Only the list of pointers goes; the child bodies are not owned and live on.
    children_.freeAll();
}

void RaBodyObj::setId(int id)
{
    id_ = id;
    for (int i = 0; i < children_.count; ++i)
        children_[i]->parentId_ = id;
}

void RaBodyObj::addChild(RaBodyObj* child)
{
    children_.append(child);
}

void RaBodyObj::removeChild(const RaBodyObj* child)
{
    for (int i = 0; i < children_.count; ++i)
        if (children_[i] == child) {
            // Returning at once matters because the list has just shifted. A child attached twice
            // loses one entry per call.
            children_.remove(i, 1);
            return;
        }
}

bool RaBodyObj::isDescendantOf(const RaBodyObj* other) const
{
    // Body 0 is the root by its id alone, so these tests come before any link is followed and also
    // hold for bodies not linked yet.
    if (id_ == 0 || other == this)
        return false;
    if (other && other->id_ == 0)
        return true;
    // The slow pointer stops a walk round a loop of parent links.
    const RaBodyObj* slow = this;
    int steps = 0;
    // b moves one parent per round and slow one every second round, so they can meet only in a
    // loop. With A and B as each other's parent and a walk from A, b goes B, A, B while slow goes
    // A, B, B, and the third round ends it. A null other matches nothing and gives false.
    for (const RaBodyObj* b = parent_; b; b = b->parent_) {
        if (b == other)
            return true;
        if (b->id_ == 0)
            return false;
        if (++steps % 2 == 0)
            slow = slow->parent_;
        if (b == slow)
            return false;
    }
    return false;
}

void RaBodyObj::read(std::istream& in)
{
    // The fields come in the order write puts them out: name, id, parent name, parent id, matrix
    // rows. After a failure the fields already read keep their new values.
    name_.readLine(in);
    if (in.fail()) {
        RtGlobalError("Unable to read name.");
        return;
    }
    // write indents the name by a space, which must not become part of it.
    name_.trimLeft().trimRight();
    // Stored directly and not through setId, so the parent ids of attached children do not change
    // here.
    if (!RtExtractNumber(in, id_)) {
        RtGlobalError("Unable to read id.");
        return;
    }
    // The parent name of the file is not used; the whole line goes, however
    // long the writer made it.
    in.ignore(80, '\n');
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (!RtExtractNumber(in, parentId_)) {
        RtGlobalError("Unable to read parent id.");
        return;
    }
    // The file holds three numbers per row; the reset gives the other elements their default
    // values.
    matrix_ = RtCoordSystem();
    for (int r = 0; r < 4; ++r) {
        double v[3];
        if (!(RtExtractNumber(in, v[0]) && RtExtractNumber(in, v[1]) && RtExtractNumber(in, v[2]))) {
            RtGlobalError("Unable to read matrix.");
            return;
        }
        for (int c = 0; c < 3; ++c)
            matrix_(r, c) = float(v[c]);
    }
}

void RaBodyObj::write(std::ostream& out) const
{
    out << "   X\n ";
    RaWriteName(out, name_) << "\n " << id_ << '\n';
    if (!out) {
        RtGlobalError("Unable to write name and id.");
        return;
    }
    // The linked parent's current id is written even if the stored parent id differs. Without a
    // link, a placeholder keeps the name line in place, so the record has the same number of lines
    // either way.
    if (parent_) {
        out << ' ';
        RaWriteName(out, parent_->name_) << '\n';
        if (!out) {
            RtGlobalError("Unable to write parent name.");
            return;
        }
        out << ' ' << parent_->id_ << '\n';
        if (!out) {
            RtGlobalError("Unable to write parent id.");
            return;
        }
    } else {
        out << " <NOT_YET_ASSIGNED>\n " << parentId_ << '\n';
    }
    out.setf(std::ios::fixed, std::ios::floatfield);
    // The caller's precision is put back on both ways out of the row loop, before the error is
    // reported as well.
    const std::streamsize precision = out.precision(6);
    for (int r = 0; r < 4; ++r) {
        out << "  " << matrix_(r, 0) << "  " << matrix_(r, 1) << "  " << matrix_(r, 2) << '\n';
        if (!out) {
            out.precision(precision);
            RtGlobalError("Unable to write transformation row %d.", r + 1);
            return;
        }
    }
    out.precision(precision);
}

namespace {

std::ostream& printName(std::ostream& os, const RtStr& name)
{
    // Keeps a null name from reaching the stream as a null character pointer, which operator<<
    // does not allow.
    return name.isNull() ? os << "NULL" : os << name.c_str();
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const RaBodyObj& body)
{
    os << "---\nName:\t";
    printName(os, body.name()) << '\n';
    os << "Id:\t" << body.id() << "\nParent Id:\t" << body.parentId() << '\n';
    os << "Parent Name:\t";
    if (body.parent())
        printName(os, body.parent()->name()) << '\n';
    else
        os << "[parent unassigned]\n";
    os << "Num Children:\t" << body.numChildren() << '\n';
    for (int i = 0; i < body.numChildren(); ++i)
        printName(os << (i > 0 ? "," : ""), body.child(i)->name());
    os << '\n';
    body.matrix().print(os);
    return os << '\n';
}

// ---------------------------------------------------------------------------

void* RaBodyAllocate(size_t size)
{
    // Must stay malloc, since the class's operator delete hands the block to free. A throwing
    // operator new may not return null, hence the exception.
    void* p = std::malloc(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void RaBody::operator delete(void* p) noexcept
{
    // The virtual destructor of the base makes delete through a base pointer end up here too; free
    // accepts null.
    std::free(p);
}

// The numbers are the growth steps of the lists, not limits: the first polygon added reserves 100
// slots, the 101st makes it 200.
RaBody::RaBody()
    : polygons(100), flexiblePolygons(50), texturedPolygons(50), tMeshes(100), texturedTMeshes(100), lines(100),
      bones(1)
{
}

RaBody::RaBody(const RaBodyObj& node)
    : RaBodyObj(node), polygons(100), flexiblePolygons(50), texturedPolygons(50), tMeshes(100),
      texturedTMeshes(100), lines(100), bones(1)
{
}

// The elements are not owned, so whoever made them has to delete them.
RaBody::~RaBody() {}

// Hides the node's setId and does not override it. A call through a RaBodyObj pointer changes the
// node and its children's parent ids but none of the elements below.
void RaBody::setId(int id)
{
    RaBodyObj::setId(id);
    for (RaPolygon* p : polygons)
        p->setBodyId(id);
    for (RaTexturedPolygon* p : texturedPolygons)
        p->setBodyId(id);
    for (RaTMesh* m : tMeshes)
        m->setBodyId(id);
    for (RaTexturedTMesh* m : texturedTMeshes)
        m->setBodyId(id);
    for (RaLine* l : lines)
        l->setBodyId(id);
    for (RaFlexiblePolygon* p : flexiblePolygons)
        p->bodyId = id;
    for (RaBone* b : bones)
        b->bodyId = id;
}

bool RaBody::hasGeometry() const
{
    return polygons.count > 0 || flexiblePolygons.count > 0 || texturedPolygons.count > 0 || tMeshes.count > 0 ||
           texturedTMeshes.count > 0 || lines.count > 0;
}

void RaBody::compact()
{
    // Leaves no spare slots: with 130 polygons the reserve becomes 130, and the next single add
    // raises it to 230.
    polygons.compact();
    flexiblePolygons.compact();
    texturedPolygons.compact();
    tMeshes.compact();
    texturedTMeshes.compact();
    lines.compact();
    bones.compact();
}

void RaBody::removeDegeneratePolygons()
{
    // Defined here because the list looks into each element's vertices, which needs the full
    // polygon type that the header only declares. Dropped polygons leave the list but are not
    // deleted.
    polygons.removeDegenerate();
}

void RaBody::removeDegenerateTexturedPolygons()
{
    texturedPolygons.removeDegenerate();
}

namespace {

// Calls f on every vertex of the four kinds that carry shared vertices.
template <class F>
void forEachVertex(const RaBody& body, F f)
{
    // Repeats are not filtered, so a vertex listed by two elements is passed to f twice. Lines and
    // flexible polygons are not visited.
    for (RaPolygon* p : body.polygons)
        for (int i = 0; i < p->vertices.count; ++i)
            f(p->vertices[i]);
    for (RaTexturedPolygon* p : body.texturedPolygons)
        for (int i = 0; i < p->vertices.count; ++i)
            f(p->vertices[i]);
    for (RaTMesh* m : body.tMeshes)
        for (int i = 0; i < m->vertices.count; ++i)
            f(m->vertices[i]);
    for (RaTexturedTMesh* m : body.texturedTMeshes)
        for (int i = 0; i < m->vertices.count; ++i)
            f(m->vertices[i]);
}

}  // namespace

void RaBody::collectVertices(std::vector<RaVertex*>& out) const
{
    // Appends to whatever out already holds. The pointers refer to the elements' own vertices and
    // are good only as long as those stay in place.
    forEachVertex(*this, [&](RaVertex& v) { out.push_back(&v); });
}

void RaBody::collectFlex2BodyIds(RtList<int>& ids) const
{
    forEachVertex(*this, [&](RaVertex& v) { v.collectFlex2BodyIds(ids); });
}

void RaBody::replaceFlex2BodyId(int oldId, int newId)
{
    forEachVertex(*this, [&](RaVertex& v) { v.replaceFlex2BodyId(oldId, newId); });
}
