// A one-line text prompt, as a front end implements it.
#ifndef RU_STR_DIALOG_H
#define RU_STR_DIALOG_H

#include "base/RtStr.h"
#include "viewer/RuWidget.h"

class RuStrDialog
{
public:
    // No dialog exists.
    virtual bool isNull() const = 0;
    virtual void setTitle(const RtStr& title) = 0;
    // The entered text without trailing white space.
    virtual RtStr value() const = 0;
    virtual bool isShown() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual RuWidget widget() = 0;
    virtual void setLabel(const RtStr& text) = 0;
    virtual void setValue(const RtStr& text) = 0;

protected:
    ~RuStrDialog() = default;
};

#endif
