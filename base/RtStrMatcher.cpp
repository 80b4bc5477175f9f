/*
 * Compiles a regular expression, taken as given or translated from a wildcard pattern, and tests
 * texts against it. Each object owns its heap-allocated regex_, and a null pointer there means
 * there is nothing to match with. Code that changes the pattern frees the old expression before
 * calling compile, which overwrites the pointer without looking at it.
 */
#include "base/RtStrMatcher.h"

#include <cstdlib>

RtStrMatcher::RtStrMatcher()
    : regex_(nullptr), flags_(0)
{
}

RtStrMatcher::RtStrMatcher(const RtStrMatcher& other)
    : pattern_(other.pattern_), regex_(nullptr), flags_(other.flags_)
{
    if (other.regex_)
        compile();
}

RtStrMatcher& RtStrMatcher::operator=(const RtStrMatcher& other)
{
    if (this != &other) {
        freeRegex();
        pattern_ = other.pattern_;
        flags_ = other.flags_;
        if (other.regex_)
            compile();
    }
    return *this;
}

RtStrMatcher::~RtStrMatcher()
{
    freeRegex();
}

RtStr RtStrMatcher::wildcardToRegex(const char* pattern)
{
    // A null pattern counts as empty and gives "^$", which matches just the empty text.
    RtStr re(pattern ? pattern : "");
    // Order matters: literal dots are escaped before '*' and '?' insert
    // theirs, and '$' and '^' before '|' inserts the anchors.
    re.replaceAll(".", "\\.");
    re.replaceAll("+", "\\+");
    re.replaceAll("$", "\\$");
    re.replaceAll("^", "\\^");
    re.replaceAll("*", ".*");
    re.replaceAll("?", ".");
    re.replaceAll("(", "\\(");
    re.replaceAll(")", "\\)");
    // Each alternative gets its own pair of anchors: "*.cpp|a?" ends up as "^.*\.cpp$|^a.$".
    re.replaceAll("|", "$|^");
    return RtStr("^") + re + "$";
}

void RtStrMatcher::setPattern(const char* pattern, bool wildcard, bool ignoreCase)
{
    if (wildcard)
        pattern_ = wildcardToRegex(pattern);
    else
        pattern_ = pattern;
    flags_ = REG_EXTENDED | REG_NOSUB | (ignoreCase ? REG_ICASE : 0);
    freeRegex();
    if (!pattern_.isNull())
        compile();
}

bool RtStrMatcher::matches(const char* text) const
{
    // A filter the user typed may not compile ("["): match nothing rather
    // than use an expression that does not exist.
    if (!regex_ || !text)
        return false;
    return regexec(regex_, text, 0, nullptr, 0) != REG_NOMATCH;
}

void RtStrMatcher::compile()
{
    regex_ = static_cast<regex_t*>(malloc(sizeof(regex_t)));
    if (!regex_)
        return;
    if (regcomp(regex_, pattern_.c_str(), flags_) != 0) {
        // After a failed regcomp there is nothing for regfree to release, so only the block itself
        // goes.
        free(regex_);
        regex_ = nullptr;
    }
}

void RtStrMatcher::freeRegex()
{
    if (regex_) {
        regfree(regex_);
        free(regex_);
        regex_ = nullptr;
    }
}
