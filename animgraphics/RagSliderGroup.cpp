/*
 * Keeps slider values in arrays parallel to the slider names and finds a slider by binary search
 * over a separate sorted index. A mapping resolves its slider names to positions once in setup,
 * and apply then writes frame variables straight into the group's values by position. Since the
 * map stores positions and a bare group pointer, the group must outlive it, and setup has to run
 * again after setSliders reorders the names.
 */
#include "animgraphics/RagSliderGroup.h"

#include <cstring>

#include "base/RtStatus.h"
#include "model/RaFrame.h"
#include "model/RaMDBody.h"
#include "model/RaMapping.h"

RagSliderGroup::RagSliderGroup(const RaMDSliderGroup& data)
    : id(-1), name(data.name), sliderNames(data.sliderNames)
{
    values.resizeFill(sliderNames.count, 0.0f);
    buildSortedOrder();
}

void RagSliderGroup::buildSortedOrder()
{
    sortedOrder.resize(sliderNames.count);
    for (int i = 0; i < sortedOrder.count; ++i)
        sortedOrder[i] = i;
    // A copy is sorted, because positions in sliderNames are the slider indices and must not move.
    // Names smile, blink, frown give the order 1, 2, 0.
    RtDArray<RtStr> names(sliderNames);
    names.sortWithOrder(sortedOrder);
}

void RagSliderGroup::setSliders(const RtArray<RagSlider>& sliders)
{
    sliderNames.resize(sliders.count);
    values.resize(sliders.count);
    for (int i = 0; i < sliders.count; ++i) {
        sliderNames[i] = sliders[i].name;
        values[i] = sliders[i].value;
    }
    // sliderIndex searches through this order, so it must be rebuilt whenever the names change.
    buildSortedOrder();
}

int RagSliderGroup::sliderIndex(const RtStr& sliderName) const
{
    int n = values.count < sortedOrder.count ? values.count : sortedOrder.count;
    int lo = 0, hi = n - 1;
    const char* wanted = sliderName.c_str();
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int k = sortedOrder[mid];
        if (k < 0 || k >= sliderNames.count)
            return -1;
        const RtStr& candidate = sliderNames[k];
        if (candidate == sliderName)
            return k;
        const char* have = candidate.c_str();
        // Halving works only if the names were sorted in strcmp order; a null string counts as
        // empty.
        if (std::strcmp(wanted ? wanted : "", have ? have : "") < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

void RagSliderGroup::exportTo(RaMDSliderGroup& out) const
{
    out.name = name;
    RtDArray<RtStr> names(sliderNames);
    out.setSliderNames(names);
}

void RagSliderGroupMap::setup(const RaBlendEffectMap& map, const RtArray<RagSliderGroup*>& groups)
{
    // Cleared first, so a failed lookup leaves no earlier binding for apply to use.
    sliders.freeAll();
    group = nullptr;
    for (int i = 0; i < groups.count && !group; ++i)
        if (groups[i] && groups[i]->name == map.sliderGroup)
            group = groups[i];
    if (!group) {
        RtGlobalError("The mapping specifies a slider group that doesn't exist in the model.");
        return;
    }
    for (const RaSliderSysVar& pair : map.sliders) {
        int k = group->sliderIndex(pair.slider);
        if (k == -1) {
            RtStr message("The mapping specifies slider ");
            message += pair.slider;
            message += ", which doesn't exist in the model.";
            RtAddGlobalWarning(message);
            continue;
        }
        RagSliderMap m;
        m.sliderIndex = k;
        m.sysVarId = pair.sysVar;
        // A slider mapped twice gets two entries, and the later one wins in apply.
        sliders.append(m);
    }
}

void RagSliderGroupMap::apply(const RaFrame* frame)
{
    if (!group)
        return;
    RtDArray<float>& values = group->values;
    for (int i = 0; i < sliders.count; ++i) {
        const RagSliderMap& s = sliders[i];
        // setSliders may have shortened the values since setup.
        if (s.sliderIndex < 0 || s.sliderIndex >= values.count)
            continue;
        values[s.sliderIndex] = frame ? frame->sysVar(s.sysVarId) : 0.0f;
    }
}
