// Blend-shape sliders: the named slider groups of an animated model with
// the sliders' current values, and the binding of a mapping's blend-effect
// map to one group's sliders and their system variables.
#ifndef RAG_SLIDER_GROUP_H
#define RAG_SLIDER_GROUP_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtStr.h"

class RaFrame;
class RaMDSliderGroup;
struct RaBlendEffectMap;

// One slider as setSliders takes it.
struct RagSlider {
    RtStr name;
    float value;
};

class RagSliderGroup {
public:
    // Name and slider names of the model data, every value 0, id -1.
    explicit RagSliderGroup(const RaMDSliderGroup& data);

    // Names and values of the records in their order; id and name stay.
    void setSliders(const RtArray<RagSlider>& sliders);
    // Position of the slider of that name; -1 when none.
    int sliderIndex(const RtStr& name) const;
    // The group name and a copy of the slider names.
    void exportTo(RaMDSliderGroup& out) const;

    int32_t id;
    RtStr name;
    RtDArray<RtStr> sliderNames;  // the slider index is the position here
    RtDArray<float> values;
    RtDArray<int> sortedOrder;  // slider indices by ascending name

private:
    void buildSortedOrder();
};

struct RagSliderMap {
    int32_t sliderIndex = -1;
    int32_t sysVarId = -1;
};

class RagSliderGroupMap {
public:
    // Binds the map's sliders to the first group of its name. A missing
    // group is an error on RtGlobalStatus and leaves the map empty; a
    // missing slider is a warning and is left out.
    void setup(const RaBlendEffectMap& map, const RtArray<RagSliderGroup*>& groups);
    // Each mapped slider takes its variable's value in the frame (0 without
    // a frame, or for a variable beyond the frame's values); sliders past
    // the group's values are skipped.
    void apply(const RaFrame* frame);

    RtDArray<RagSliderMap> sliders;  // in the mapping's order
    RagSliderGroup* group = nullptr;  // not owned
};

#endif
