// Sectioned keyword scanner: reads a keyword file into a tree of named
// values and sections and lets a reader walk it by name, in any order.
// Messages name each value by its dotted path (LATTICE.MIN_X). A section is
// parsed only when it is first looked into.
#ifndef RH_SCANNER_H
#define RH_SCANNER_H

#include <istream>
#include <map>

#include "base/RtArray.h"
#include "base/RtStatus.h"
#include "base/RtStr.h"

class RhScanner
{
public:
    // One entry of the file, or the file itself.
    class Value
    {
    public:
        // Tags in byte-wise order; the values under a tag in file order.
        typedef std::map<RtStr, RtDArray<Value*>> Children;

        // The whole file, read from the caller's stream.
        explicit Value(std::istream& in);
        // An entry: its value text, or a block's content.
        Value(const RtStr& entryText, bool single);
        ~Value();

        Value(const Value&) = delete;
        Value& operator=(const Value&) = delete;

        // Reads the section's entries; false after a syntax error (the
        // message is on RtGlobalStatus).
        bool parse();
        // Parsed, but stopped at a syntax error.
        bool failed() const { return parseFailed; }

        Children children;
        RtStr text;            // a block's content until parsed, then null
        std::istream* stream;
        bool ownsStream;
        bool isSingle;         // a value entry, not a section
        bool accessed;         // entered at least once
        bool parsed;           // also set when parsing failed

    private:
        bool parseFailed;
    };

    explicit RhScanner(std::istream& in);
    ~RhScanner() {}

    RhScanner(const RhScanner&) = delete;
    RhScanner& operator=(const RhScanner&) = delete;

    // The top of the entered path, parsed on demand; null when its parsing
    // failed. A single value is answered as it is: it holds no entries.
    Value* currentSection();
    // The top itself, section or value.
    Value* top() const { return sections[sections.count - 1]; }
    bool topIsSingle() const { return top()->isSingle; }

    // The values under the name in the top section, or null.
    RtDArray<Value*>* values(const RtStr& name);
    bool has(const RtStr& name) { return values(name) != nullptr; }
    bool contains(const RtStr& name) { return has(name); }
    int count(const RtStr& name);

    // Enters the only value under the name; an error when there is none or
    // more than one. Without a status, RtGlobalStatus.
    bool enter(const RtStr& name, RtStatus* status);
    bool enter(const RtStr& name) { return enter(name, &RtGlobalStatus); }
    // Enters the index-th value under the name. A name or index that is not
    // there is reported as a missing value and nothing is entered.
    bool enterAt(const RtStr& name, int index);
    // Back to the enclosing entry; the root is never left.
    void leave();

    // Takes the top value's text for the value parsers (workingText).
    bool takeValue(RtStatus* status);
    RtStr& workingText() { return current; }
    // A warning when more than white space and comment lines is left of the
    // working text; true when nothing is left.
    bool checkExtraCharacters(RtStatus* status);
    bool checkNothingLeft(RtStatus* status) { return checkExtraCharacters(status); }
    // An error when the top is a single value.
    bool requireSection();
    // Warns about every tag of the top section whose value was never entered.
    bool reportUnknownValues();

    // Typed getters on a value of the top section: enter, take the text,
    // parse it, check what is left, leave. Messages go to status, and a
    // value that does not parse adds "Unable to read value for <path>.".
    bool getText(const RtStr& name, RtStr& value, RtStatus* status);
    bool getLong(const RtStr& name, long* value, RtStatus* status);
    bool getDouble(const RtStr& name, double* value, RtStatus* status);
    bool getBool(const RtStr& name, bool* value, RtStatus* status);

    // Tags of the entered path below the root, joined with ".".
    RtStr path() const;
    RtStr pathOf(const RtStr& name) const;
    // The tag under which parent holds child, or a null string.
    static RtStr nameOf(const Value* parent, const Value* child);

private:
    template <class Parse>
    bool getParsed(const RtStr& name, RtStatus* status, Parse parse);

    Value root;
    RtDArray<Value*> sections;
    RtStr current;
};

#endif
