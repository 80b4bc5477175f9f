// Widget names and mnemonics derived from the labels the widgets show, so
// that X resources address widgets by predictable names.
#ifndef RW_WIDGET_NAME_H
#define RW_WIDGET_NAME_H

#include "base/RtStr.h"

// "Open Calibration..." gives openCalibration; callers add a suffix such as
// "Button".
RtStr RwWidgetNameFromLabel(const RtStr& label);

struct RwLabelMnemonic {
    RtStr text;      // the label without its first '&'
    RtStr mnemonic;  // the character after it; null without '&'
};
RwLabelMnemonic RwSplitMnemonic(const RtStr& label);

#endif
