#include "model/RaModelBundle.h"

#include <ostream>

#include "base/RtFile.h"
#include "base/RtSaveFile.h"
#include "base/RtStatus.h"
#include "model/RaBodyScaling.h"
#include "model/RaMapping.h"
#include "model/RaModelData.h"
#include "model/RaMotion.h"

namespace {

// A part failed when its writer recorded an error (or one was left from
// before) or left the stream failed.
bool partFailed(const std::ostream& out)
{
    return RtGlobalStatus.newestIsError() || !out;
}

}  // namespace

void RaWriteModelBundle(const RtStr& path, const RaModelData& model, const RaMapping& mapping,
                        const RaMotion& motion, const RaBodyScalingSet& scaling)
{
    if (!RtCheckWritableFile(path, &RtGlobalStatus))
        return;
    const char* shown = path.isNull() ? "" : path.c_str();
    RtSaveFile file;
    if (!file.open(shown, &RtGlobalStatus)) {
        RtGlobalError("Unable to create \"%s\".", shown);
        return;
    }
    std::ostream& out = file.stream();
    // Leaving without commit removes the new file and keeps the old one.
    model.write(out);
    if (partFailed(out)) {
        RtGlobalError("Unable to write model.");
        return;
    }
    out << "END:\n";
    mapping.write(out);
    if (partFailed(out)) {
        RtGlobalError("Unable to write mapping.");
        return;
    }
    out << "END:\n";
    motion.write(out, &RtGlobalStatus);
    if (partFailed(out)) {
        RtGlobalError("Unable to write motion.");
        return;
    }
    const char* lastPart = "Unable to write motion.";
    if (scaling.scalings.count > 0 || !scaling.includes.isEmpty()) {
        out << "END:\n";
        scaling.write(out);
        lastPart = "Unable to write scaling.";
        if (partFailed(out)) {
            RtGlobalError("%s", lastPart);
            return;
        }
    }
    // What is still buffered is written by the commit: its failure belongs
    // to the part written last.
    if (!file.commit())
        RtGlobalError("%s", lastPart);
}
