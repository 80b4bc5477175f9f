// Helpers of the tests of the model-data sections: block text as the keyword
// reader hands it over, and the messages of a writer on failing streams.
#ifndef RA_MD_TEST_SUPPORT_H
#define RA_MD_TEST_SUPPORT_H

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "base/RtReadTag.h"
#include "model/tests/RaTestSupport.h"

namespace RaMDTest {

// The value of the one entry of a file-like text ("TAG {", lines, "}"):
// indentation and comments gone, as every section reader receives it.
inline std::string blockText(const std::string& entry)
{
    std::istringstream in(entry);
    RtStr tag, value;
    RtStatus status;
    EXPECT_TRUE(RtReadTag(in, tag, value, nullptr, &status)) << entry;
    return value.isNull() ? "" : value.c_str();
}

// What write(out) writes.
template <class Write>
std::string written(Write write)
{
    std::ostringstream out;
    write(out);
    return out.str();
}

// The messages write(out) records on streams that fail after 0, 1, 2, ...
// characters; each distinct message once, in the order first met.
template <class Write>
std::vector<std::string> writeFailures(Write write)
{
    const size_t total = written(write).size();
    std::vector<std::string> seen;
    for (size_t limit = 0; limit < total; ++limit) {
        RtGlobalStatus.clear();
        RaTest::LimitedStream out(limit);
        write(out);
        for (const std::string& m : RaTest::chain())
            if (std::find(seen.begin(), seen.end(), m) == seen.end())
                seen.push_back(m);
    }
    RtGlobalStatus.clear();
    return seen;
}

}  // namespace RaMDTest

#endif
