/*
 * Reads tagged text as a tree of named values and gives typed access to it by name. A stack of
 * sections marks the current position, with the root at the bottom; entering pushes a value and
 * leaving pops it. A block is parsed only when something is first looked up in it, so errors
 * inside a block show up at that point. The typed getters share one sequence of enter, take,
 * parse, check and leave, and messages name the value by its path through the stack.
 */
#include "calib/RhScanner.h"

#include "base/RtReadTag.h"
#include "base/RtSStream.h"

// --- RhScanner::Value --------------------------------------------------------

RhScanner::Value::Value(std::istream& in)
    : text(), stream(&in), ownsStream(false), isSingle(false), accessed(false),
      parsed(false), parseFailed(false)
{
}

RhScanner::Value::Value(const RtStr& entryText, bool single)
    : text(entryText), stream(nullptr), ownsStream(false), isSingle(single),
      accessed(false), parsed(false), parseFailed(false)
{
}

// A stream of its own is still there only after a failed parse, because a successful one drops it.
// The root's stream belongs to the caller. Deleting the children frees the whole subtree.
RhScanner::Value::~Value()
{
    if (ownsStream)
        delete stream;
    for (Children::iterator it = children.begin(); it != children.end(); ++it) {
        for (int i = 0; i < it->second.count; ++i)
            delete it->second[i];
    }
}

bool RhScanner::Value::parse()
{
    if (!stream) {
        stream = new RtISStream(text.isNull() ? "" : text.c_str());
        ownsStream = true;
    }
    for (;;) {
        RtStr tag, value;
        bool isValue = false;
        if (!RtReadTag(*stream, tag, value, &isValue, &RtGlobalStatus)) {
            // A failed block is marked as parsed too, so later lookups do not read it and report
            // the error again.
            parsed = true;
            parseFailed = true;
            return false;
        }
        // A successful read without a tag marks the end of the block.
        if (tag.isNull())
            break;
        // Values with the same tag collect in reading order, which is the index enterAt takes.
        children[tag].append(new Value(value, isValue));
    }
    // The block's stream reads the text in place: drop the stream before
    // the text it stands on.
    if (ownsStream) {
        delete stream;
        stream = nullptr;
        ownsStream = false;
    }
    text = RtStr();
    parsed = true;
    return true;
}

// --- RhScanner ---------------------------------------------------------------

RhScanner::RhScanner(std::istream& in) : root(in), sections(), current()
{
    sections.append(&root);
}

RhScanner::Value* RhScanner::currentSection()
{
    Value* v = top();
    // A single value is never parsed as a block; it has no children, so lookups by name inside it
    // find nothing.
    if (v->isSingle)
        return v;
    if (!v->parsed)
        v->parse();
    return v->failed() ? nullptr : v;
}

RtDArray<RhScanner::Value*>* RhScanner::values(const RtStr& name)
{
    Value* section = currentSection();
    if (!section || name.isNull())
        return nullptr;
    Value::Children::iterator it = section->children.find(name);
    return it == section->children.end() ? nullptr : &it->second;
}

int RhScanner::count(const RtStr& name)
{
    RtDArray<Value*>* v = values(name);
    return v ? v->count : 0;
}

// Requires exactly one value of that name. Only a successful call pushes a section, so leave must
// be called after true and not after false.
bool RhScanner::enter(const RtStr& name, RtStatus* status)
{
    RtDArray<Value*>* v = values(name);
    if (!v || v->count == 0) {
        RtAddError(status, "No value specified for " + pathOf(name) + ".");
        return false;
    }
    if (v->count > 1) {
        RtAddError(status, "Multiple values specified for " + pathOf(name) + ".");
        return false;
    }
    (*v)[0]->accessed = true;
    sections.append((*v)[0]);
    return true;
}

// Takes one of several values of the same name by its 0-based index. Together with count it serves
// repeated entries, which enter rejects.
bool RhScanner::enterAt(const RtStr& name, int index)
{
    RtDArray<Value*>* v = values(name);
    if (!v || index < 0 || index >= v->count) {
        RtAddError(&RtGlobalStatus, "No value specified for " + pathOf(name) + ".");
        return false;
    }
    (*v)[index]->accessed = true;
    sections.append((*v)[index]);
    return true;
}

void RhScanner::leave()
{
    // The root stays on the stack, so top() remains valid even after one leave too many.
    if (sections.count > 1)
        sections.resizeStorage(sections.count - 1);
}

bool RhScanner::takeValue(RtStatus* status)
{
    Value* v = top();
    if (!v->isSingle) {
        RtAddError(status, "Invalid value specified for " + path() + ".");
        return false;
    }
    current = v->text;
    return true;
}

// Expects current to hold just what the parser left over. Leftover text is only a warning, and
// getParsed still accepts the value.
bool RhScanner::checkExtraCharacters(RtStatus* status)
{
    if (current.isNull())
        return true;
    RtSkipWhitespaceAndComments(current, true);
    if (current.length() > 0) {
        RtAddWarning(status, "Extra characters after value for " + path() + ".");
        return false;
    }
    return true;
}

bool RhScanner::requireSection()
{
    if (top()->isSingle) {
        RtAddError(&RtGlobalStatus, path() + " specifies a single value, but should be a section.");
        return false;
    }
    return true;
}

// Covers only the direct children of the current section, so nested sections need their own call
// after being entered. A name counts as known once its first value has been entered; count alone
// does not mark it.
bool RhScanner::reportUnknownValues()
{
    Value* section = currentSection();
    if (!section)
        return true;
    for (Value::Children::iterator it = section->children.begin();
         it != section->children.end(); ++it) {
        if (it->second.count > 0 && !it->second[0]->accessed)
            RtAddWarning(&RtGlobalStatus, "Unknown value: " + pathOf(it->first) + ".");
    }
    return true;
}

template <class Parse>
bool RhScanner::getParsed(const RtStr& name, RtStatus* status, Parse parse)
{
    if (!enter(name, status))
        return false;
    bool ok = takeValue(status);
    if (ok) {
        ok = parse(current);
        if (ok)
            checkExtraCharacters(status);
        else
            RtAddError(status, "Unable to read value for " + path() + ".");
    }
    // Leaving comes after the messages, because path() reads the stack and would otherwise name
    // the parent. It also runs when parsing failed, which keeps the stack balanced.
    leave();
    return ok;
}

bool RhScanner::getText(const RtStr& name, RtStr& value, RtStatus* status)
{
    return getParsed(name, status, [&value](RtStr& text) {
        value = text;
        // The whole text is the value, so it is emptied here to leave nothing for the
        // extra-character check.
        text = "";
        return true;
    });
}

bool RhScanner::getLong(const RtStr& name, long* value, RtStatus* status)
{
    return getParsed(name, status, [value, status](RtStr& text) {
        // Parsing into a local leaves the caller's value, often a preset default, unchanged on
        // failure.
        long v = 0;
        if (!RtParseLong(text, &v, status))
            return false;
        *value = v;
        return true;
    });
}

bool RhScanner::getDouble(const RtStr& name, double* value, RtStatus* status)
{
    return getParsed(name, status, [value, status](RtStr& text) {
        double v = 0.0;
        if (!RtParseDouble(text, &v, true, status))
            return false;
        *value = v;
        return true;
    });
}

bool RhScanner::getBool(const RtStr& name, bool* value, RtStatus* status)
{
    return getParsed(name, status, [value, status](RtStr& text) {
        int v = 0;
        if (!RtParseBool(text, &v, status))
            return false;
        *value = v != 0;
        return true;
    });
}

RtStr RhScanner::path() const
{
    RtStr p("");
    // Starts at 1 because the root has no name. Entering A and then B gives "A.B".
    for (int i = 1; i < sections.count; ++i) {
        if (i > 1)
            p.append(".");
        p.append(nameOf(sections[i - 1], sections[i]));
    }
    return p;
}

RtStr RhScanner::pathOf(const RtStr& name) const
{
    RtStr p = path();
    // At the root there is no path to prefix, so the name stands alone without a leading dot.
    if (p.length() == 0)
        return RtStr(name.isNull() ? "" : name.c_str());
    return p + "." + name;
}

RtStr RhScanner::nameOf(const Value* parent, const Value* child)
{
    if (!parent)
        return RtStr();
    for (Value::Children::const_iterator it = parent->children.begin();
         it != parent->children.end(); ++it) {
        for (int i = 0; i < it->second.count; ++i) {
            // Compares addresses rather than contents, since two entries may hold the same text.
            // Repeated entries share one name, so a path does not show which index was entered.
            if (it->second[i] == child)
                return it->first;
        }
    }
    return RtStr();
}
