// Helpers shared by the model tests: records written to and read from text,
// and a fixture that starts and ends with an empty process-wide status.
#ifndef RA_TEST_SUPPORT_H
#define RA_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/RtSStream.h"
#include "base/RtStatus.h"
#include "base/tests/RtTestSupport.h"
#include "model/RaMaterial.h"
#include "model/RaModel.h"
#include "model/RaOwnedList.h"
#include "model/RaUnlockedBodyMap.h"

namespace RaTest {

template <class T>
std::string written(const T& record)
{
    std::ostringstream os;
    record.write(os);
    return os.str();
}

// Reads a record body from the text; returns what was left unread.
template <class T>
std::string readText(T& record, const std::string& text)
{
    std::istringstream in(text);
    record.read(in);
    in.clear();
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return rest;
}

// The process-wide chain, oldest first, warnings marked "W:".
inline std::vector<std::string> chain()
{
    return RtTest::recorded(RtGlobalStatus);
}

// "name:id" of each material of the model, in list order.
inline std::vector<std::string> materialNames(const RaModel& m)
{
    std::vector<std::string> out;
    for (RtDLListReadCursor c(m.materials); c.isValid(); c.next()) {
        const RaMaterial* x = RaListItem<RaMaterial>(c);
        out.push_back(RtTest::show(x->name) + ":" + std::to_string(x->id));
    }
    return out;
}

// Sets the data directory's variable for its lifetime.
class DataDir {
public:
    explicit DataDir(const char* value)
    {
        const char* old = std::getenv("KORVO_DATA_DIR");
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        setenv("KORVO_DATA_DIR", value, 1);
    }
    ~DataDir()
    {
        if (had_)
            setenv("KORVO_DATA_DIR", old_.c_str(), 1);
        else
            unsetenv("KORVO_DATA_DIR");
    }

private:
    bool had_;
    std::string old_;
};

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }
};

// An output stream that takes the first `limit` characters and fails on the
// next one, to reach each error path of a writer.
class LimitedStream : public std::ostream {
public:
    explicit LimitedStream(size_t limit) : std::ostream(&buf_), buf_(limit) {}
    const std::string& text() const { return buf_.text; }

private:
    struct Buf : std::streambuf {
        explicit Buf(size_t l) : limit(l) {}
        int_type overflow(int_type c) override
        {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            if (text.size() >= limit)
                return traits_type::eof();
            text.push_back(traits_type::to_char_type(c));
            return c;
        }
        size_t limit;
        std::string text;
    };
    Buf buf_;
};

// The messages a writer records on streams that fail after 0, 1, 2, ...
// characters, up to the length of its whole output; each distinct message
// once, in the order first met.
template <class T>
std::vector<std::string> writeFailures(const T& record)
{
    const size_t total = written(record).size();
    std::vector<std::string> seen;
    for (size_t limit = 0; limit < total; ++limit) {
        RtGlobalStatus.clear();
        LimitedStream out(limit);
        record.write(out);
        for (const std::string& m : chain())
            if (std::find(seen.begin(), seen.end(), m) == seen.end())
                seen.push_back(m);
    }
    RtGlobalStatus.clear();
    return seen;
}

// The identity moved by (x, y, z).
inline RtCoordSystem translated(float x, float y, float z)
{
    RtCoordSystem m;
    m.setTranslation(x, y, z);
    return m;
}

// A body map of plain transforms: (DOF code, variable) in order.
typedef std::vector<std::pair<int, int>> Dofs;

inline RaUnlockedBodyMap bodyMapOf(int bodyId, const Dofs& dofs)
{
    RaUnlockedBodyMap map;
    map.bodyId = bodyId;
    for (const auto& d : dofs)
        map.appendTransform(d.first, d.second);
    return map;
}

// The six DOFs in the normalised order, driven by first, first + 1, ...
inline Dofs sixDofsFrom(int first)
{
    return {{RaDofTX, first}, {RaDofTY, first + 1}, {RaDofTZ, first + 2},
            {RaDofRZ, first + 3}, {RaDofRY, first + 4}, {RaDofRX, first + 5}};
}

}  // namespace RaTest

#endif
