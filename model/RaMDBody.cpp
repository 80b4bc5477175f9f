/*
 * Reads and writes the BODY and SLIDER_GROUP sections of a keyword text format and checks the
 * names used in them. A body is read tag by tag, with its coordinate system parsed from the tag's
 * value as a stream of its own, and required tags are checked only when the section ends. Slider
 * groups keep their names beside an index array in sorted order, which the lookup searches by
 * halves. The body code reports on the global status, while the slider parser uses the status it
 * is given.
 */
#include "model/RaMDBody.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/RtEulerAngles.h"
#include "base/RtReadTag.h"
#include "base/RtSStream.h"
#include "model/RaMDSyntax.h"
#include "model/RaRecordIO.h"

namespace {

// A negative zero is written as 0.
float plainZero(float v)
{
    // The comparison is true for both zeros, so -0.0 also gives the positive constant; other
    // values pass unchanged.
    return v == 0.0f ? 0.0f : v;
}

const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

}  // namespace

RaMDBody::RaMDBody() : id(0), idUnset(true), translation{0, 0, 0}, rotation{0, 0, 0}
{
    // The codes are 1 for X, 2 for Y and 3 for Z, so the default order is Z Y X.
    rotationOrder.resizeStorage(3);
    rotationOrder[0] = 3;
    rotationOrder[1] = 2;
    rotationOrder[2] = 1;
}

// The body is named only once its name is known, so the same fault reads differently before and
// after the NAME tag, for example: Unable to read ID for body "Pelvis".
void RaMDBody::reportError(const char* message) const
{
    if (name.isNull())
        RtAddGlobalError(RtStr(message) + ".");
    else
        RtAddGlobalError(RtStr(message) + " for body \"" + name + "\".");
}

void RaMDBody::read(std::istream& in)
{
    bool haveCoordinateSystem = false;
    for (;;) {
        RtStr tag, value;
        bool isValue = false;
        if (!RtReadTag(in, tag, value, &isValue, &RtGlobalStatus))
            return;
        // A successful read with a null tag marks the end of the section. Tags may come in any
        // order, so the required ones are checked here; ID and PARENT_NAME may be absent.
        if (tag.isNull()) {
            if (name.isNull())
                RtGlobalError("No NAME specified in BODY section.");
            else if (!haveCoordinateSystem)
                RtGlobalError("No COORDINATE_SYSTEM specified in BODY section.");
            return;
        }
        if (RaMDIsKeyword(tag, "NAME")) {
            if (!isValue) {
                RtGlobalError("Invalid value for NAME in BODY section.");
                return;
            }
            // Checked before it is stored, so a refused name leaves the old one. The check records
            // the error itself.
            if (!RtCheckBodyName(value, &RtGlobalStatus))
                return;
            name = value;
        } else if (RaMDIsKeyword(tag, "ID")) {
            RtStr text(value);
            int v = 0;
            if (!RtParseInt(text, &v)) {
                reportError("Unable to read ID");
                return;
            }
            id = v;
            // Makes write put out an ID line; a body read without ID is written without one.
            idUnset = false;
        } else if (RaMDIsKeyword(tag, "COORDINATE_SYSTEM")) {
            RtISStream text(textOf(value));
            // Its own errors only: a parent reported before does not stop
            // the reading.
            const RtStatusRecord* before = RtGlobalStatus.newest();
            readCoordinateSystem(text);
            // A changed newest record is not enough, since it may be only a warning.
            if (RtGlobalStatus.newest() != before && RtGlobalStatus.newestIsError()) {
                reportError("Unable to read COORDINATE_SYSTEM section");
                return;
            }
            haveCoordinateSystem = true;
        } else if (RaMDIsKeyword(tag, "PARENT_NAME")) {
            if (!isValue) {
                reportError("Invalid value for PARENT_NAME");
                return;
            }
            // Reported, yet kept, and the block is read to its end.
            if (RaMDHasBlank(value)) {
                RtGlobalError("Body names cannot contain spaces.");
                reportError("Invalid value for PARENT_NAME");
            }
            parentName = value;
        } else {
            reportError((RtStr("Unrecognized key word \"") + tag + "\" in BODY section").c_str());
            return;
        }
    }
}

void RaMDBody::readCoordinateSystem(std::istream& in)
{
    // The old pose is overwritten before anything is read, so a section that fails halfway leaves
    // -1 in the parts it did not reach.
    for (int i = 0; i < 3; ++i)
        translation[i] = rotation[i] = -1.0f;
    rotationOrder.resizeFill(3, -1);
    // The completeness check after the axis letters looks for -1, so no code from an earlier order
    // may remain.
    rotationOrder.fill(-1);
    bool haveTranslation = false;
    bool haveRotation = false;
    for (;;) {
        RtStr tag, value;
        if (!RtReadTag(in, tag, value, nullptr, &RtGlobalStatus))
            return;
        // Both parts are required, but only the first one missing is reported, translation before
        // rotation.
        if (tag.isNull()) {
            if (!haveTranslation)
                RtGlobalError("No TRANSLATION specified in COORDINATE_SYSTEM section.");
            else if (!haveRotation)
                RtGlobalError("No ROTATION specified in COORDINATE_SYSTEM section.");
            return;
        }
        RtStr text(value);
        RtPoint p;
        if (RaMDIsKeyword(tag, "TRANSLATION")) {
            if (!RtParseVector(text, p, &RtGlobalStatus)) {
                RtGlobalError("Unable to read value for TRANSLATION.");
                return;
            }
            translation[0] = p.x;
            translation[1] = p.y;
            translation[2] = p.z;
            haveTranslation = true;
        } else if (RaMDIsKeyword(tag, "ROTATION")) {
            if (!RtParseVector(text, p, &RtGlobalStatus)) {
                RtGlobalError("Unable to read value for ROTATION.");
                return;
            }
            rotation[0] = p.x;
            rotation[1] = p.y;
            rotation[2] = p.z;
            // The three letters follow the angles in the same text, in either case: "0 0 90 Z Y X"
            // stores the codes 3, 2, 1. The angles stay in the order written.
            for (int position = 0; position < 3; ++position) {
                const RtStr axis = RtParseIdentifier(text, &RtGlobalStatus);
                if (axis.isNull())
                    return;
                static const char* const letters[3] = {"X", "Y", "Z"};
                // A word other than X, Y or Z matches no code and leaves -1 at its position: "Z Q
                // X" gives 3, -1, 1 and is refused by the check below.
                for (int code = 1; code <= 3; ++code) {
                    if (axis.compareNoCase(letters[code - 1]) != 0)
                        continue;
                    // Only earlier positions are compared: "Z Y Z" fails at position 2 against
                    // position 0.
                    for (int k = 0; k < position; ++k) {
                        if (rotationOrder[k] == code) {
                            RtGlobalError("The \"%s\" component of the rotation order is specified more than "
                                          "once in the COORDINATE_SYSTEM section.",
                                          letters[code - 1]);
                            return;
                        }
                    }
                    rotationOrder[position] = code;
                }
            }
            for (int k = 0; k < 3; ++k) {
                if (rotationOrder[k] == -1) {
                    RtGlobalError("The rotation order has not been fully specified.");
                    return;
                }
            }
            haveRotation = true;
        } else {
            RtAddGlobalError(RtStr("Unrecognized key word \"") + tag + "\" in COORDINATE_SYSTEM section.");
            return;
        }
    }
}

void RaMDBody::write(std::ostream& out) const
{
    out << "BODY {\n  NAME: ";
    RaWriteName(out, name) << "\n";
    if (!idUnset)
        out << "  ID: " << id << "\n";
    // On a stream that has already failed the section is skipped, and the test at the end reports
    // the failure.
    if (out.good()) {
        writeCoordinateSystem(out);
        if (RaMDHoldsError(&RtGlobalStatus)) {
            RtGlobalError("Unable to write COORDINATE_SYSTEM section.");
            return;
        }
    }
    out << "  PARENT_NAME: ";
    RaWriteName(out, parentName) << "\n}\n";
    if (out.fail())
        RtGlobalError("Unable to write file.");
}

void RaMDBody::writeCoordinateSystem(std::ostream& out) const
{
    out << "  COORDINATE_SYSTEM {\n    TRANSLATION: " << translation[0] << ' ' << translation[1] << ' '
        << translation[2] << "\n    ROTATION: " << plainZero(rotation[0]) << ' ' << plainZero(rotation[1]) << ' '
        << plainZero(rotation[2]);
    if (out.fail()) {
        RtGlobalError("Error writing file.");
        return;
    }
    // Writes the letters the reader maps back to the same codes: 3, 2, 1 becomes " Z Y X". Any
    // other code writes nothing.
    for (int i = 0; i < rotationOrder.count; ++i) {
        switch (rotationOrder[i]) {
        case 1:
            out << " X";
            break;
        case 2:
            out << " Y";
            break;
        case 3:
            out << " Z";
            break;
        default:
            break;
        }
    }
    out << "\n  }\n";
    if (out.fail())
        RtGlobalError("Error writing file.");
}

void RaMDBody::coordSystem(RtCoordSystem& out) const
{
    RtRotMatrix r;
    RtEulerToRotMatrix(r, RtPoint(rotation[0], rotation[1], rotation[2]), rotationOrder);
    out = RtCoordSystem();
    out.setRotation(r);
    out.setTranslation(translation[0], translation[1], translation[2]);
    // Set after rotation and translation, so that these four elements have the values of a plain
    // rigid transform whatever was there before.
    out.m[3] = out.m[7] = out.m[11] = 0.0f;
    out.m[15] = 1.0f;
}

// Takes at most three angles. A shorter array changes only the leading ones, so with two the third
// keeps its value; the rotation order is not touched.
void RaMDBody::setRotation(const RtFloatArray& angles)
{
    for (int i = 0; i < 3 && i < angles.count; ++i)
        rotation[i] = angles[i];
}

// ---------------------------------------------------------------------------

void RaMDSliderGroup::setSliderNames(const RtArray<RtStr>& names)
{
    sliderNames = names;
    const int n = names.count;
    order.resizeStorage(n);
    // Starts as the identity so that the sort can carry the indexes along: for c, a, b the order
    // becomes 1, 2, 0.
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // A copy is sorted, so sliderNames keeps the order given by the caller.
    RtDArray<RtStr> sorted(names);
    sorted.sortWithOrder(order, 0);
}

// The names must already ascend in strcmp order. This is not checked, and findSlider misses names
// when it does not hold.
void RaMDSliderGroup::setSortedSliderNames(const RtArray<RtStr>& names)
{
    sliderNames = names;
    order.resizeStorage(names.count);
    for (int i = 0; i < order.count; ++i)
        order[i] = i;
}

// Returns the index in sliderNames, not the sorted place, or -1. With c, a, b and order 1, 2, 0,
// looking for c compares b, moves low to 2, stops there and returns order[2] = 0. Null names count
// as empty ones.
int RaMDSliderGroup::findSlider(const RtStr& name) const
{
    const char* wanted = name.isNull() ? "" : name.c_str();
    auto text = [&](int k) {
        const RtStr& s = sliderNames[order[k]];
        return s.isNull() ? "" : s.c_str();
    };
    int low = 0, n = order.count;
    while (n > 0) {
        const int half = n / 2;
        if (std::strcmp(text(low + half), wanted) < 0) {
            low += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    // The bound is tested first: when every name is smaller, low equals the count and text(low)
    // would read past the order array.
    if (low == order.count || std::strcmp(text(low), wanted) != 0)
        return -1;
    return order[low];
}

const char* RaMDSliderGroup::read(const char* text, RtStatus* status)
{
    // Each entry is tried as NAME first and as SLIDERS only when that declines; the one that
    // matches moves p onward.
    return RaMDReadEntries(text, status, [&](const char*& p) {
        return RaMDReadNameEntry("NAME", name, p, status) || readSliders(p, status);
    });
}

void RaMDSliderGroup::readStream(std::istream& in)
{
    const std::string text = RaMDReadRest(in);
    read(text.c_str(), &RtGlobalStatus);
}

// False, with the cursor unmoved, when the block is not SLIDERS. True means the block was taken,
// even if an error was recorded in it.
bool RaMDSliderGroup::readSliders(const char*& cursor, RtStatus* status)
{
    const char* p = cursor;
    if (!RaMDMatchBlock(p, "SLIDERS"))
        return false;
    std::vector<RtStr> names;
    // Only a first allocation; longer lists grow past 50.
    names.reserve(50);
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '}' || *p == '\0')
            break;
        RtStr n;
        if (!RaMDReadName(p, n, status)) {
            RtError(status, "Invalid slider name.");
            break;
        }
        // A name counts only when a newline comes right after it. Otherwise the loop ends without
        // adding it, and p stays there for RaMDCloseBlock.
        if (*p != '\n')
            break;
        ++p;
        names.push_back(n);
    }
    // With an error on the status the group keeps the slider names it had.
    if (!RaMDHoldsError(status)) {
        auto less = [](const RtStr& a, const RtStr& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; };
        // Sorting must come before unique, which drops only equal neighbours: b, a, b becomes a,
        // b. It also gives the strcmp order that setSortedSliderNames requires.
        std::sort(names.begin(), names.end(), less);
        names.erase(std::unique(names.begin(), names.end()), names.end());
        RtDArray<RtStr> sorted;
        sorted.resizeStorage(int(names.size()));
        // Each string is constructed in place, not assigned, since no constructed RtStr is assumed
        // in the new storage.
        for (size_t i = 0; i < names.size(); ++i)
            new (static_cast<void*>(sorted.data + i)) RtStr(names[i]);
        setSortedSliderNames(sorted);
    }
    RaMDCloseBlock(p, "SLIDERS", status);
    cursor = p;
    return true;
}

void RaMDSliderGroup::write(std::ostream& out) const
{
    out << "SLIDER_GROUP {\n  NAME: ";
    RaWriteName(out, name) << "\n  SLIDERS {\n";
    // Written in the order of sliderNames, not the sorted one; names held as b, a are written so
    // and come back from a read as a, b.
    for (int i = 0; i < sliderNames.count; ++i) {
        out << "    ";
        RaWriteName(out, sliderNames[i]) << "\n";
    }
    out << "  }\n}\n";
}

RaMDSliderGroup* RaMDFindSliderGroup(const RtDArray<RaMDSliderGroup*>& groups, const RtStr& name)
{
    // Null entries are skipped, and the first group with the name wins. The result still belongs
    // to whoever owns the groups.
    for (int i = 0; i < groups.count; ++i)
        if (groups[i] && groups[i]->name == name)
            return groups[i];
    return nullptr;
}

// ---------------------------------------------------------------------------

bool RtIsValidBodyName(const RtStr& name)
{
    if (name.isNull())
        return true;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(name.c_str());
    // Accepts printable ASCII without the blank, so a space (32), control characters and bytes
    // from 128 up are refused. An empty name passes, as a null one does.
    for (int i = 0; i < name.length(); ++i)
        if (s[i] < 33 || s[i] > 126)
            return false;
    return true;
}

bool RtCheckBodyName(const RtStr& name, RtStatus* status)
{
    if (RtIsValidBodyName(name))
        return true;
    RtAddError(status, RtStr("Body name \"") + name + "\" has invalid characters.");
    return false;
}

// Applies the same character rule to a suffix, so a null suffix passes; only the message differs.
bool RtCheckBodyNameSuffix(const RtStr& suffix, RtStatus* status)
{
    if (RtIsValidBodyName(suffix))
        return true;
    RtAddError(status, RtStr("Body name suffix \"") + suffix + "\" has invalid characters.");
    return false;
}
