// A small composite that edits one colour: a push button or a label,
// optionally followed by a swatch showing the colour, and the colour
// chooser that the button opens.
#ifndef RGW_COLOR_BTN_H
#define RGW_COLOR_BTN_H

#include <cstdint>

#include "base/RtStr.h"
#include "motif/viewer/RgwColorChooserDialog2.h"
#include "motif/viewer/RgwGLWidget.h"

class RwArgList;

class RgwColorBtn
{
public:
    typedef void (*Callback)(RgwColorBtn* button, void* userData);

    RgwColorBtn();
    ~RgwColorBtn();
    RgwColorBtn(const RgwColorBtn&) = delete;
    RgwColorBtn& operator=(const RgwColorBtn&) = delete;

    void setButtonLabel(const RtStr& text);
    void setPlainLabel(const RtStr& text);
    void setChooserTitle(const RtStr& text);
    void create(Widget parent, const char* name, const RwArgList& args);
    void create(Widget parent, const char* name);
    void setColor(int32_t packed);
    void manage();
    void unmanage();
    bool isManaged() const;
    bool isChooserShown() const;
    void hideChooser();
    void openChooser();

    Widget form;
    Widget labelWidget;
    Widget frame;
    int32_t dialogStyle;
    int32_t swatchKind; // 0 none, 1 GL, 2 drawing area
    int32_t chooserButtons;
    RtStr buttonLabel;
    RtStr plainLabel;
    RtStr chooserTitle;
    RgwGLWidget glSwatch;
    bool armed;
    Widget swatchWidget;
    RgwColorChooserDialog2 chooser;
    int32_t swatchWidth;
    int32_t labelGap;
    int32_t color;
    int32_t frameShadow;
    Callback changeCallback;
    Callback openCallback;
    void* userData;

    // Public for the callback functions.
    void takeChooserColor();
    void swatchInput(XEvent* event);
    void swatchCrossing(XEvent* event);

private:
    void showColor();
    bool hasPushButton() const;
};

#endif
