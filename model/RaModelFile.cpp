// The v1 graphic model file: header, records, error report, writer, save.
#include <cstring>
#include <iostream>
#include <string>
#include <unordered_set>

#include "base/RtCompStream.h"
#include "base/RtFile.h"
#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "model/RaBone.h"
#include "model/RaFlexiblePolygon.h"
#include "model/RaLight.h"
#include "model/RaMaterial.h"
#include "model/RaModelData.h"
#include "model/RaModel.h"
#include "model/RaMuscle.h"
#include "model/RaOwnedList.h"
#include "model/RaPolygon.h"
#include "model/RaReadingFile.h"
#include "model/RaTMesh.h"

namespace {

// Reads and writes the v1 graphic model file and checks the header that both versions share. After
// the header, read sends versions below 2.0 to a Reader, which takes records by their leading
// letter, and hands version 2.0 to RaModelData for conversion. The Reader accepts an element only
// if its body and material have been read already, so bodies and materials must come first in a
// file, and writeRecords keeps to that order. Errors are stacked on RtGlobalStatus, the specific
// one first and then what it made fail, and each step tests the newest entry to decide whether to
// go on.
const char* const kFileId = "Ryn Graphic Model File";
const double kLowestVersion = 1.0;
const double kHighestVersion = 2.0;
// Must not fall below the version gates of the Reader, 1.1 and 1.2, or files written here with
// textured polygons or meshes would be refused when read back.
const double kWrittenVersion = 1.3;

template <class T>
T* lastOf(const RtList<T*>& list)
{
    // A list node holds the address of the stored pointer, hence the second dereference. An empty
    // list gives null, which writeLast turns into no output.
    RtDLListNode* n = list.lastNode();
    return n ? *static_cast<T**>(n->data) : nullptr;
}

template <class T>
T* lastOf(const std::vector<T*>& v)
{
    return v.empty() ? nullptr : v.back();
}

template <class T>
void writeLast(std::ostream& out, const T* element)
{
    if (element)
        element->write(out);
}

}  // namespace

bool RaModel::checkHeader(std::istream& in, float* version)
{
    char line[80];
    // getline also fails when the line does not fit into 79 characters, so an overlong first line
    // ends here and not at the comparison.
    if (!in.getline(line, sizeof line)) {
        RtGlobalError("Unable to read from file.");
        return false;
    }
    // Compares only as many characters as the id has, so text after it on the line, a carriage
    // return for instance, is accepted.
    if (std::strncmp(line, kFileId, std::strlen(kFileId)) != 0) {
        RtGlobalError("Invalid datafile type.");
        return false;
    }
    char v;
    if (!(in >> v)) {
        RtGlobalError("Unable to read version identifier.");
        return false;
    }
    if (v != 'v') {
        RtGlobalError("Version identifier not found.");
        return false;
    }
    double number;
    if (!(in >> number)) {
        RtGlobalError("Unable to read datafile version number.");
        return false;
    }
    // Both ends are included: 1.0 and 2.0 pass, 2.1 does not. Being a negated test, it also
    // refuses a value that compares as false with everything.
    if (!(number >= kLowestVersion && number <= kHighestVersion)) {
        RtGlobalError("Unsupported datafile version %.2f. Application supports versions %.2f to %.2f.", number,
                      kLowestVersion, kHighestVersion);
        return false;
    }
    // Null is allowed for a caller that only wants the check. The version is written only when the
    // whole header was accepted.
    if (version)
        *version = float(number);
    return true;
}

bool RaModel::checkFileHeader(const char* path, float* version)
{
    RtCompIFStream in;
    in.open(path, &RtGlobalStatus, std::ios::in);
    if (!in) {
        RtGlobalError("Unable to open '%s'.", path ? path : "");
        return false;
    }
    const bool ok = checkHeader(in, version);
    // Let the decompressing command run to its end.
    if (in.isCompressed()) {
        // A refused header may have left the stream failed, and then nothing more could be read
        // from it.
        in.clear();
        char buffer[1024];
        // The last, short block fails the read but still counts through gcount. The loop ends when
        // a read brings nothing at all.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        }
    }
    in.close();
    return ok;
}

// Skips white space before the letter. It gives 0 both at the end and on a failure, so run tells
// the two apart by the state of the stream.
char RaModel::nextRecordLetter(std::istream& in)
{
    char c;
    return in >> c ? c : 0;
}

// ---------------------------------------------------------------------------
// Files of either version

void RaModel::read(std::istream& in, const RtStr& modelDir, const RtStr& cacheKey)
{
    // The old contents go first, so a refused header leaves an empty model.
    clear();
    float version = 0;
    if (!checkHeader(in, &version)) {
        RtGlobalError("File is not a valid %s.", kFileId);
        return;
    }
    fileVersion = version;
    // The stream now stands just after the version number, and both branches take it up from
    // there.
    if (double(version) < 2.0) {
        readRecords(in);
    } else {
        RaModelData data;
        data.readContents(in, modelDir, true, cacheKey);
        if (!RtGlobalStatus.newestIsError())
            data.convertToModel(*this);
    }
    // Either way of reading may have stored part of a model before it failed. A caller gets the
    // whole model or an empty one.
    if (RtGlobalStatus.newestIsError())
        clear();
}

void RaModel::read(std::istream& in, const RtStr& modelDir)
{
    read(in, modelDir, RtStr());
}

void RaModel::load(const char* path)
{
    const char* shown = path ? path : "";
    // Its includes may not include it again.
    const RaReadingFile reading{RtStr(shown)};
    RtCompIFStream in;
    in.open(shown, &RtGlobalStatus, std::ios::in);
    if (RtGlobalStatus.newestIsError())
        return;
    if (!in) {
        RtGlobalError("Unable to open '%s'.", shown);
        return;
    }
    // A bare file name has no directory part, so the current directory stands in for it.
    RtStr dir = RtDirName(shown);
    if (dir.isNull())
        dir = RtStr(".");
    read(in, dir, RtStr(shown));
    // Adds the file name on top of the specific error that is already on the status.
    if (RtGlobalStatus.newestIsError())
        RtGlobalError("Unable to read '%s'.", shown);
    in.close();
}

void RaModel::saveAsV2(const char* path) const
{
    RaModelData data;
    // The conversion is finished and tested before save is called, so a failure here does not
    // touch the file at path.
    data.convertFromModel(*this, true);
    if (RtGlobalStatus.newestIsError()) {
        RtGlobalError("Unable to convert to ryn format v2.0.");
        return;
    }
    data.save(path);
}

// ---------------------------------------------------------------------------

class RaModel::Reader {
public:
    Reader(RaModel& model, std::istream& in) : model_(model), in_(in) {}

    void run();

private:
    // A failed record leaves an error on the status.
    void record(char letter, bool sPrefix);
    void body();
    void material();
    void bone();
    void polygon(bool sPrefix);
    void texturedPolygon(bool sPrefix);
    void tMesh();
    void texturedTMesh();
    void flexiblePolygon();
    void report(char last);
    struct Texts;
    // The read, body and material checks of an element; false when it was
    // rejected.
    template <class T>
    bool checked(T* element, const Texts& texts);
    template <class T>
    void store(T* element, std::vector<T*>& all, RaBodyElementList<T> RaBody::*list);
    bool tooOld(double since, const char* message);
    void writeLastObject(std::ostream& out, char letter) const;
    void checkParents();

    bool hasBody(int id) const { return model_.bodyAt(id) != nullptr; }
    bool hasMaterial(int id) const { return materialIds_.count(id) != 0; }
    // The version gates compare in double precision.
    bool versionBelow(double v) const { return double(model_.fileVersion) < v; }

    // Pushes the error and deletes what was read: nothing of it is kept.
    template <class T>
    void reject(T* element, const char* format, int a = 0, int b = 0)
    {
        // The arguments are ints passed by value, so callers may hand in a field of the element
        // that is deleted next. A format with fewer placeholders ignores the rest.
        RtGlobalError(format, a, b);
        delete element;
    }

    RaModel& model_;
    std::istream& in_;
    // The body with the highest id so far, which need not be the last one read. It is never null
    // once run has made the reference body, and its id sizes the final body array.
    RaBody* highest_ = nullptr;
    // Spares a walk through the material list for each element that is checked.
    std::unordered_set<int> materialIds_;
    // Makes run empty the model as its last act, for a cancelled read or a reference that cannot
    // be resolved.
    bool clearAtEnd_ = false;
};

// Expects the stream past its header and fileVersion set. That value has to survive the clear at
// the start of run, because the version gates read it.
void RaModel::readRecords(std::istream& in)
{
    Reader(*this, in).run();
}

void RaModel::Reader::run()
{
    // Whatever the model held goes, rather than being lost under the new
    // bodies.
    model_.clear();
    // The reference body is made here and not read, so a body record with id 0 is refused as a
    // duplicate.
    RaBody* reference = new RaBody;
    reference->setId(0);
    reference->setParentId(-1);
    reference->setName(RtStr("ReferenceSystemZero"));
    // A first stock of slots, null until a body is stored; body() adds more when an id lies beyond
    // them.
    model_.bodies.resizeFill(50, nullptr);
    model_.bodies[0] = reference;
    highest_ = reference;

    char last = 0;
    int count = 0;
    for (;;) {
        char letter = nextRecordLetter(in_);
        bool sPrefix = false;
        // A prefix to the record that follows. Only the polygon and textured polygon records make
        // use of it.
        if (letter == 'S') {
            sPrefix = true;
            letter = nextRecordLetter(in_);
        }
        // Has to come before the fail test, as reading a letter at the end of the stream sets both
        // states. A normal end is no error.
        if (in_.eof())
            break;
        if (in_.fail()) {
            RtGlobalError("Error reading file.");
            return;
        }
        record(letter, sPrefix);
        // Leaves the loop and does not return, so that the arrays are still trimmed and the bodies
        // linked below.
        if (RtGlobalStatus.newestIsError()) {
            report(last);
            break;
        }
        // Asks after every 40th record. A cancel is noted in the flag, so the model is emptied
        // without an error being raised here.
        if (++count % 40 == 0 && RtCheckCancel()) {
            clearAtEnd_ = true;
            break;
        }
        // Set only once a record has succeeded, so that report can show the object before the one
        // that failed.
        last = letter;
    }

    // Drops the spare slots but keeps the gaps. With bodies 0, 1 and 7, the 50 slots shrink to 8,
    // and 2 to 6 stay null.
    model_.bodies.resizeStorage(highest_->id() + 1);
    model_.polygons.shrink_to_fit();
    model_.bones.shrink_to_fit();
    model_.texturedPolygons.shrink_to_fit();
    model_.flexiblePolygons.shrink_to_fit();
    model_.tMeshes.shrink_to_fit();
    model_.texturedTMeshes.shrink_to_fit();
    model_.muscles.shrink_to_fit();
    // Parents are checked only now, since a body may come before its parent in the file.
    if (!clearAtEnd_ && !RtGlobalStatus.newestIsError())
        checkParents();
    model_.linkBodies();
    if (clearAtEnd_)
        model_.clear();
}

// Every body's parents must lead to body 0; anything else would leave it
// out of the tree, or send a walk up the tree round in a circle.
void RaModel::Reader::checkParents()
{
    const std::vector<bool> ends = model_.parentChainsEnd();
    for (int i = 1; i < model_.bodies.count; ++i) {
        const RaBody* b = model_.bodies[i];
        // Both tests are needed. If body 2 has parent 3 and body 3 has parent 2, both parents
        // exist but neither chain ends, and the error names body 2. The loop starts at 1 because
        // the reference body has no parent.
        if (b && (!hasBody(b->parentId()) || !ends[size_t(i)])) {
            RtGlobalError("Body %d has an undefined parent id (%d).", i, b->parentId());
            clearAtEnd_ = true;
            return;
        }
    }
}

// Reads one record whose letter has been taken already. Each case hands the new object to the
// model only when its read left no error; otherwise reject deletes it and run stops on the status.
void RaModel::Reader::record(char letter, bool sPrefix)
{
    switch (letter) {
    case '#':
        in_.ignore(80, '\n');
        break;
    case 'X': body(); break;
    case 'M': material(); break;
    case 'G': {
        RaLightingModel* g = new RaLightingModel;
        g->read(in_);
        if (RtGlobalStatus.newestIsError())
            reject(g, "Unable to read lighting model data.");
        else
            model_.lightingModels.append(g);
        break;
    }
    case 'I': {
        RaLight* l = new RaLight;
        l->read(in_);
        if (RtGlobalStatus.newestIsError())
            reject(l, "Unable to read light data.");
        else
            model_.lights.append(l);
        break;
    }
    case 'B': bone(); break;
    case 'F': polygon(sPrefix); break;
    case 'P': texturedPolygon(sPrefix); break;
    case 'T': tMesh(); break;
    case 't': texturedTMesh(); break;
    case 'f': flexiblePolygon(); break;
    case 'm': {
        RaMuscle* m = new RaMuscle;
        m->read(in_);
        if (RtGlobalStatus.newestIsError())
            reject(m, "Unable to read muscle data.");
        else
            model_.muscles.push_back(m);
        break;
    }
    // A second S after the prefix is passed over.
    case 'S':
        break;
    case 'V':
        // Goes to stderr and not to the status, so run carries on with the next letter.
        std::cerr << "Unsupported Obj type 'V'" << std::endl;
        break;
    default:
        // Ends the read, as run finds the error on the status.
        RtGlobalError("Unknown object type '%c'.", letter);
        break;
    }
}

void RaModel::Reader::body()
{
    // Drops the rest of the line that the record letter stands on.
    in_.ignore(80, '\n');
    RaBody* b = new RaBody;
    b->read(in_);
    const int id = b->id();
    // A negative id could not index the body array, so it counts as a failed read.
    if (RtGlobalStatus.newestIsError() || id < 0)
        return reject(b, "Unable to read body data.");
    if (id > MaxBodyId) {
        RtGlobalError("Body id %d is above the largest supported id (%d).", id, int(MaxBodyId));
        return reject(b, "Unable to read body data.");
    }
    RtDArray<RaBody*>& bodies = model_.bodies;
    if (id >= bodies.count) {
        // In steps of at least 50 slots; doubling keeps many bodies linear.
        int64_t n = int64_t(id) + 50;
        if (n < int64_t(bodies.count) * 2)
            n = int64_t(bodies.count) * 2;
        if (n > int64_t(MaxBodyId) + 1)
            n = int64_t(MaxBodyId) + 1;
        bodies.resizeFill(int(n), nullptr);
    }
    // Slots freshly added are null, so only an id that was stored before ends here.
    if (bodies[id])
        return reject(b, "Duplicate body id %d.", id);
    RtStr name = b->name();
    b->setName(name.replaceAll(" ", "_"));
    // Comes after the last check, so highest_ cannot point at a body that reject has deleted.
    if (id > highest_->id())
        highest_ = b;
    bodies[id] = b;
}

void RaModel::Reader::material()
{
    RaMaterial* m = new RaMaterial;
    // Set before the read, which gets no version of its own as an argument.
    m->fileVersion = model_.fileVersion;
    m->read(in_);
    if (RtGlobalStatus.newestIsError())
        return reject(m, "Unable to read material data.");
    // Ids need not follow each other, but each may occur once, as elements refer to their material
    // by it.
    if (hasMaterial(m->id))
        return reject(m, "Duplicate material id %d.", m->id);
    materialIds_.insert(m->id);
    model_.materials.append(m);
}

// The messages of one element kind: the read error, the body check and the
// material check (which names the body id first where it shows both).
struct RaModel::Reader::Texts {
    const char* read;
    const char* body;
    const char* material;
    // Picks the first number handed to the material message. For body 4 and material 9, true gives
    // 4 and 9, which fill the two places of the bone text; false gives 9 twice, and the texts with
    // one place show the first.
    bool materialShowsBody;
};

// On false the element has been deleted, and the caller must not touch it again. The status is
// tested first because the ids of a failed read mean nothing.
template <class T>
bool RaModel::Reader::checked(T* e, const Texts& texts)
{
    if (RtGlobalStatus.newestIsError()) {
        reject(e, texts.read);
        return false;
    }
    if (!hasBody(e->bodyId)) {
        reject(e, texts.body, e->bodyId);
        return false;
    }
    if (!hasMaterial(e->materialId)) {
        reject(e, texts.material, texts.materialShowsBody ? e->bodyId : e->materialId, e->materialId);
        return false;
    }
    return true;
}

// The pointer to member lets one template serve the list of each element kind. It must follow
// checked, which makes sure that the body exists.
template <class T>
void RaModel::Reader::store(T* e, std::vector<T*>& all, RaBodyElementList<T> RaBody::*list)
{
    all.push_back(e);
    (model_.bodies[e->bodyId]->*list).addGrowing(e);
}

void RaModel::Reader::bone()
{
    static const Texts texts = {"Unable to read bone data.", "Bone has an unspecified body id (%d).",
                                "Bone of body id (%d) uses an unspecified material id (%d).", true};
    RaBone* b = new RaBone;
    b->read(in_);
    // The other element kinds go the same way: create, read, check, then store in the model's list
    // and the body's.
    if (checked(b, texts))
        store(b, model_.bones, &RaBody::bones);
}

void RaModel::Reader::polygon(bool sPrefix)
{
    static const Texts texts = {"Unable to read polygon data.", "Polygon has an undefined body id (%d).",
                                "Polygon has an undefined material id (%d).", false};
    RaPolygon* p = new RaPolygon;
    // The prefix was taken from the stream before the record, so the polygon has to be told of it.
    p->sFlag = sPrefix;
    p->read(in_);
    if (!checked(p, texts))
        return;
    for (int i = 0; i < p->vertices.count; ++i) {
        const RaVertexEffects& effects = p->vertices[i].effects;
        for (int k = 0; k < effects.count; ++k) {
            const Ra_VertexEffect* e = effects[k];
            // Of the effect kinds, only Flex2 is looked at here, as it refers to a further body by
            // id. That body, too, has to come before the polygon in the file.
            if (!e || e->kind != Ra_VertexEffect::Flex2)
                continue;
            // Copied out, since reject deletes the polygon and its effects.
            const int bodyId = static_cast<const RaVertexFlex2Effect*>(e)->bodyId;
            if (!hasBody(bodyId)) {
                clearAtEnd_ = true;
                return reject(p, "Polygon has a flex2 vertex effect that references an undefined body. (%d)", bodyId);
            }
        }
    }
    store(p, model_.polygons, &RaBody::polygons);
}

// A record that the file's version is too old for: the error, and true.
bool RaModel::Reader::tooOld(double since, const char* message)
{
    // The version was stored as a float. A file marked 1.1 holds about 1.10000002, which is not
    // below the double 1.1, and one marked 1.2 holds about 1.20000005, so both pass their own
    // gate.
    if (!versionBelow(since))
        return false;
    RtGlobalError(message, double(model_.fileVersion));
    return true;
}

void RaModel::Reader::texturedPolygon(bool sPrefix)
{
    static const Texts texts = {"Unable to read textured polygon data.",
                                "Textured Polygon has an undefined body id (%d).",
                                "Textured Polygon has an undefined material id (%d).", false};
    // The gate comes before the object is made, so there is nothing to delete when the file is too
    // old.
    if (tooOld(1.1, "The datafile version (%.2f) does not supporttextured polygons.  Support for textured "
                    "polygons beganwith version 1.10."))
        return;
    RaTexturedPolygon* p = new RaTexturedPolygon;
    p->sFlag = sPrefix;
    p->read(in_);
    if (checked(p, texts))
        store(p, model_.texturedPolygons, &RaBody::texturedPolygons);
}

void RaModel::Reader::tMesh()
{
    static const Texts texts = {"Unable to read triangle mesh data.", "Triangle mesh has an undefined body id (%d).",
                                "Triangle mesh has an undefined material id (%d).", false};
    if (tooOld(1.2, "The datafile version (%.2f) does not supporttriangle meshes.  Support for triangle meshes "
                    "beganwith version 1.20."))
        return;
    RaTMesh* m = new RaTMesh;
    m->read(in_);
    if (checked(m, texts))
        store(m, model_.tMeshes, &RaBody::tMeshes);
}

void RaModel::Reader::texturedTMesh()
{
    static const Texts texts = {"Unable to read textured triangle mesh data.",
                                "Textured triangle mesh has an undefined body id (%d).",
                                "Textured triangle mesh has an undefined material id (%d).", false};
    if (tooOld(1.2, "The datafile version (%.2f) does not supporttextured triangle meshes.  Support for triangle "
                    "meshes beganwith version 1.20."))
        return;
    RaTexturedTMesh* m = new RaTexturedTMesh;
    m->read(in_);
    if (checked(m, texts))
        store(m, model_.texturedTMeshes, &RaBody::texturedTMeshes);
}

void RaModel::Reader::flexiblePolygon()
{
    static const Texts texts = {"Unable to read flexible polygon data.",
                                "Flexible Polygon has an undefined body id (%d).",
                                "Flexible Polygon has an undefined material id (%d).", false};
    // This kind has no version gate and is accepted in every version that gets as far as the
    // Reader.
    RaFlexiblePolygon* p = new RaFlexiblePolygon;
    p->read(in_);
    if (checked(p, texts))
        store(p, model_.flexiblePolygons, &RaBody::flexiblePolygons);
}

void RaModel::Reader::writeLastObject(std::ostream& out, char letter) const
{
    switch (letter) {
    case 'X': writeLast(out, highest_); break;
    case 'M': writeLast(out, lastOf(model_.materials)); break;
    case 'G': writeLast(out, lastOf(model_.lightingModels)); break;
    case 'I': writeLast(out, lastOf(model_.lights)); break;
    case 'B': writeLast(out, lastOf(model_.bones)); break;
    case 'F': writeLast(out, lastOf(model_.polygons)); break;
    case 'P': writeLast(out, lastOf(model_.texturedPolygons)); break;
    case 'T': writeLast(out, lastOf(model_.tMeshes)); break;
    case 't': writeLast(out, lastOf(model_.texturedTMeshes)); break;
    case 'f': writeLast(out, lastOf(model_.flexiblePolygons)); break;
    case 'm': writeLast(out, lastOf(model_.muscles)); break;
    // Letters that store no object, such as the comment sign, write nothing.
    default: break;
    }
}

// Adds the last object read to the newest error, at most five lines of it.
void RaModel::Reader::report(char last)
{
    if (!last) {
        RtGlobalError("Unable to read first object from file.");
        return;
    }
    // Writing the object may itself put something on the status. The saved copy is put back, so
    // that the text below is added to the error of the failed record.
    const RtStatus saved(RtGlobalStatus);
    RtGlobalStatus.clear();
    RtOSStream os;
    writeLastObject(os, last);
    RtGlobalStatus = saved;
    std::string text(os.c_str(), size_t(os.length()));
    size_t at = 0;
    // Moves to just behind the fifth line break, or to npos when the text has fewer.
    for (int lines = 0; lines < 5 && at != std::string::npos; ++lines) {
        at = text.find('\n', at);
        if (at != std::string::npos)
            ++at;
    }
    // Text of exactly five lines ends at this position and stays whole. Of seven lines the first
    // five are kept, followed by the note.
    if (at != std::string::npos && at < text.size())
        text = text.substr(0, at) + "(subsequent lines omitted)\n";
    // The text is passed as an argument and not as the format, so a percent sign in it does no
    // harm.
    RtAppendToNewestStatus(nullptr, "\nThe last successfully read object was:\n%s", text.c_str());
}

// ---------------------------------------------------------------------------

void RaModel::write(std::ostream& out) const
{
    out << kFileId << std::endl;
    // A failing stream puts nothing on the status by itself, so it is tested after each header
    // line.
    if (!out) {
        RtGlobalError("Unable to write header id.");
        return;
    }
    // These two settings stay on the stream and so apply to the records as well. Only the
    // precision is put back after the version, which comes out as v1.30.
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::left, std::ios::adjustfield);
    const std::streamsize precision = out.precision(2);
    out << 'v' << kWrittenVersion;
    out.precision(precision);
    out << std::endl;
    if (!out) {
        RtGlobalError("Unable to write header version.");
        return;
    }
    writeRecords(out);
}

namespace {

// Writes every element, stopping at the first failure with the kind's
// message. False when it stopped.
template <class Container, class Get>
bool writeAll(std::ostream& out, const Container& elements, Get get, const char* message)
{
    for (const auto& item : elements) {
        const auto* e = get(item);
        if (!e)
            continue;
        e->write(out);
        // Two kinds of failure: one the element reports on the status, and one that only the
        // stream shows, such as a full disk.
        if (RtGlobalStatus.newestIsError() || !out) {
            RtGlobalError("%s", message);
            return false;
        }
    }
    return true;
}

template <class T>
const T* itself(const T* e)
{
    return e;
}

// The pointers of a list, in order.
template <class T>
std::vector<const T*> itemsOf(const RtList<T*>& list)
{
    std::vector<const T*> out;
    // Null entries are carried along; writeAll skips them.
    for (RtDLListReadCursor c(list); c.isValid(); c.next())
        out.push_back(RaListItem<T>(c));
    return out;
}

}  // namespace

void RaModel::writeRecords(std::ostream& out) const
{
    // Depth first below body 0, without recursion.
    std::vector<const RaBodyObj*> stack;
    // Body 0 is not written, as the Reader makes its own and would refuse a second one.
    if (const RaBody* root = bodyAt(0))
        for (int i = root->numChildren() - 1; i >= 0; --i)
            stack.push_back(root->child(i));
    while (!stack.empty()) {
        const RaBodyObj* b = stack.back();
        stack.pop_back();
        b->write(out);
        if (RtGlobalStatus.newestIsError()) {
            RtGlobalError("Unable to write body.");
            break;
        }
        // Pushed in reverse, so that the first child is taken off first. If body 0 has children 1
        // and 2, and 1 has child 3, the order is 1, 3, 2, and a parent always comes before its
        // children.
        for (int i = b->numChildren() - 1; i >= 0; --i)
            stack.push_back(b->child(i));
    }

    // Materials go ahead of the elements that use them, since the Reader refuses an element whose
    // material it has not seen. The && chain stops at the first kind that fails.
    writeAll(out, itemsOf(materials), itself<RaMaterial>, "Unable to write material.") &&
        writeAll(out, itemsOf(lightingModels), itself<RaLightingModel>, "Unable to write lighting model.") &&
        writeAll(out, itemsOf(lights), itself<RaLight>, "Unable to write light.") &&
        writeAll(out, bones, itself<RaBone>, "Unable to write bone data.") &&
        writeAll(out, tMeshes, itself<RaTMesh>, "Unable to write triangle mesh.") &&
        writeAll(out, texturedTMeshes, itself<RaTexturedTMesh>, "Unable to write textured triangle mesh.") &&
        writeAll(out, polygons, itself<RaPolygon>, "Unable to write polygon.") &&
        writeAll(out, texturedPolygons, itself<RaTexturedPolygon>, "Unable to write textured polygon.") &&
        writeAll(out, flexiblePolygons, itself<RaFlexiblePolygon>, "Unable to write flexible polygon.") &&
        writeAll(out, muscles, itself<RaMuscle>, "Unable to write muscle.");
}

void RaModel::save(const char* path) const
{
    const char* shown = path ? path : "";
    RtCompOFStream out;
    out.open(path, &RtGlobalStatus, std::ios::out);
    if (!out || RtGlobalStatus.newestIsError()) {
        // Gives up the output instead of closing it, so that a failed open does not pass for a
        // finished save.
        out.abandon();
        RtGlobalError("Unable to open '%s'.", shown);
        return;
    }
    write(out);
    // A writer that gave up may leave the stream good: its half-written
    // file must never replace the old one.
    if (RtGlobalStatus.newestIsError()) {
        out.abandon();
        RtGlobalError("Unable to write '%s'.", shown);
        return;
    }
    out.close();
    // Buffered data may reach the file only on closing, so a failure can show up as late as this.
    if (out.fail() || RtGlobalStatus.newestIsError())
        RtGlobalError("Unable to write '%s'.", shown);
}
