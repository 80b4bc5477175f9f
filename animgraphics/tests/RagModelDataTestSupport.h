// Model-data records for the drawable tests.
#ifndef RAG_MODEL_DATA_TEST_SUPPORT_H
#define RAG_MODEL_DATA_TEST_SUPPORT_H

#include <vector>

#include "base/RtArray.h"
#include "base/RtStr.h"
#include "model/RaMDBody.h"

namespace RagTest {

// Builds a slider group record in memory. The names are gathered as RtStr in the order given and
// handed over in one call, so list order is slider order.
inline RaMDSliderGroup modelGroup(const char* name, const std::vector<const char*>& sliders)
{
    RaMDSliderGroup g;
    g.name = name;
    RtDArray<RtStr> names;
    for (const char* s : sliders)
        names.append(RtStr(s));
    g.setSliderNames(names);
    return g;
}

} // namespace RagTest

#endif
