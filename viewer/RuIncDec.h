// A pair of up and down arrows with a label, as each front end builds it.
#ifndef RU_INC_DEC_H
#define RU_INC_DEC_H

#include "base/RtStr.h"

class RuIncDec
{
public:
    // The arrows' callbacks over the front end's control type T; direction
    // 0 is up (increment), 1 down.
    template <class T>
    struct Callbacks {
        typedef void (*Function)(T* control, void* userData, int direction);

        Callbacks() : increment(nullptr), decrement(nullptr), userData(nullptr) {}

        Function increment;
        Function decrement;
        void* userData;
    };

    RuIncDec() {}
    explicit RuIncDec(const RtStr& text) : label(text) {}

    RtStr label;
};

#endif
