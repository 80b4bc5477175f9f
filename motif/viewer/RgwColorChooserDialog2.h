// The colour chooser: a hexagon of hue and saturation, bars and fields for
// hue, saturation and value, hexadecimal red, green and blue fields, a
// stored and a current swatch with arrows between them, and "OK", "Apply"
// and "Cancel". Colours are packed with red in the low byte.
#ifndef RGW_COLOR_CHOOSER_DIALOG2_H
#define RGW_COLOR_CHOOSER_DIALOG2_H

#include <cstdint>

#include "base/RtArray.h"
#include "base/RtStr.h"
#include "motif/viewer/RgwColorBar.h"
#include "motif/viewer/RgwGLWidget.h"
#include "motif/widgets/RwSpacedRow.h"

class RwArgList;

class RguColorChooserDialog2
{
public:
    virtual ~RguColorChooserDialog2();
    virtual bool isCreated() = 0;
    virtual void setColor(int32_t packed) = 0;
    virtual int32_t color() = 0;
    virtual void show() = 0;
};

class RgwColorChooserDialog2 : public RguColorChooserDialog2
{
public:
    typedef void (*Callback)(RgwColorChooserDialog2* dialog, void* data);

    RgwColorChooserDialog2();
    ~RgwColorChooserDialog2() override;
    RgwColorChooserDialog2(const RgwColorChooserDialog2&) = delete;
    RgwColorChooserDialog2& operator=(const RgwColorChooserDialog2&) = delete;

    bool isCreated() override;
    void setColor(int32_t packed) override;
    int32_t color() override;
    // Refreshes the red, green and blue texts, then manages the dialog.
    void show() override;

    void create(Widget parent, const char* name, const RwArgList& args);
    void create(Widget parent, const char* name);
    void hide();
    bool isShown() const;
    void setAllCallbackData(void* data);
    void hideOkButton();
    void hideApplyButton();
    void relayoutButtons();
    // All three texts valid hexadecimal bytes: the colour becomes them.
    void applyRgbTexts();
    void rgbBytes(short& r, short& g, short& b);
    int32_t storedColor() const { return static_cast<int32_t>(storedSwatch.main.clearColour); }

    Widget dialog;
    Widget applyButton, okButton;
    Widget redText, greenText, blueText;
    Widget hueText, satText, valText;
    RtStr cancelLabel;
    int32_t changeSource; // 0 none, 1..3 red..blue, 4..6 hue..value
    GLXContext shareContext;
    RgwGLWidget currentSwatch;
    RgwGLWidget storedSwatch;
    RgwColorCube cube;
    RgwColorBar hueBar, satBar, valBar;
    RtDArray<RgwColorStop> hueStops, satStops, valStops;
    RwSpacedRow buttonRow;
    RtStr title;
    Callback okCallback, applyCallback, cancelCallback, dragCallback, changeCallback;
    void* okData;
    void* applyData;
    void* cancelData;
    void* dragData;
    void* changeData;

    // Public for the callback functions.
    void updateFromCube();
    void showCurrent();
    void barChanged(int which);
    void hsvTextChanged(int which);
    void rgbTextChanged(int which);
    void rewriteRgbTexts();
    void rewriteHsvTexts();
    void copyCurrentToStored();
    void storedToCurrent();
    void report(Callback callback, void* data);

private:
    void setText(Widget field, const char* text);
    void setHueStops(float s, float v);
    void setSatStops(float h, float v);
    void setValStops(float h, float s);
    void buildRow(Widget parent, const char* form, const char* labelName, const char* label,
                  const char* textName, const char* scaleName, Widget above, Widget* text,
                  RgwColorBar* bar, Widget* labelOut, Widget* formOut);
};

#endif
