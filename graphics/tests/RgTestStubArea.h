// A drawing area without GL for the tests of event routing: it is only
// passed through, never drawn into.
#ifndef RG_TEST_STUB_AREA_H
#define RG_TEST_STUB_AREA_H

#include "graphics/RgDrawingArea.h"

class RgTestStubArea : public RgDrawingArea
{
public:
    bool isRealized() override { return true; }
    bool hasSavedContext() override { return false; }
    void saveCurrentContext() override {}
    void makeCurrent() override {}
    void restoreSavedContext() override {}
};

#endif
