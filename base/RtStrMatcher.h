// Matches names against a POSIX extended regular expression, or against a
// shell-style wildcard pattern converted into one.
#ifndef RT_STR_MATCHER_H
#define RT_STR_MATCHER_H

#include <regex.h>

#include "base/RtStr.h"

class RtStrMatcher {
public:
    RtStrMatcher();
    // Copies compile their own expression from the stored pattern.
    RtStrMatcher(const RtStrMatcher& other);
    RtStrMatcher& operator=(const RtStrMatcher& other);
    virtual ~RtStrMatcher();

    // Stores the pattern (converted when wildcard is set) and compiles it.
    // A pattern that does not compile leaves the matcher without an
    // expression; nothing is reported.
    void setPattern(const char* pattern, bool wildcard, bool ignoreCase);

    // True when the text matches. Without a compiled expression (no pattern
    // set, or one that failed to compile) nothing matches.
    virtual bool matches(const char* text) const;

    // The stored pattern: the text that was set, or its wildcard conversion.
    const RtStr& pattern() const { return pattern_; }
    bool isValid() const { return regex_ != nullptr; }

    // The expression that setPattern compiles for a wildcard pattern.
    static RtStr wildcardToRegex(const char* pattern);

private:
    void compile();
    void freeRegex();

    RtStr pattern_;
    regex_t* regex_;
    int flags_;
};

#endif
