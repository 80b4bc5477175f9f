// A number field with an optional label and a thumb wheel beside it.
#ifndef RW_THUMB_WHEEL_TEXT_H
#define RW_THUMB_WHEEL_TEXT_H

#include <Xm/Xm.h>

#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwThumbWheel.h"
#include "viewer/RuThumbWheel.h"

// Supplies the widgets for the base's number logic. form tells whether the field exists: it is set
// by create and cleared when the toolkit destroys it.
class RwThumbWheelText : public RuThumbWheelText
{
public:
    explicit RwThumbWheelText(const RuThumbWheelTextParams& params);
    ~RwThumbWheelText() override;

    RuWidget widget() override { return RuWidget(form); }
    bool isCreated() const override { return form != nullptr; }
    RuThumbWheel* wheel() override { return &thumbWheel; }
    const RuThumbWheel* wheel() const override { return &thumbWheel; }
    void setText(const RtStr& text) override;
    bool readInt(int* out) override;
    bool readFloat(float* out) override;
    void setLabel(const RtStr& text) override;

    virtual void create(Widget parent, const char* name, const RwArgList& args);
    // Calls the virtual create, so a subclass's override is used here too.
    void create(Widget parent, const char* name) { create(parent, name, RwArgList()); }
    void show();
    void hide();

    Widget form;
    // Null when the label was empty at create.
    Widget labelWidget;
    // Held by value, so it is there before create and wheel() never returns null.
    RwThumbWheel thumbWheel;
    Widget text;

private:
    static void textApplied(Widget w, XtPointer self, XtPointer callData);
    static void formDestroyed(Widget w, XtPointer self, XtPointer callData);
};

#endif
