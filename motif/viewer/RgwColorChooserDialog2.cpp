/*
 * Runs a colour dialog in which three bars, a hexagon, six text fields and two swatches show one
 * colour. The cube member holds that colour as hue, saturation and value. Bar and HSV text input
 * goes through barChanged(), which copies the bars into the cube; hexagon, RGB text and setColor()
 * input goes through updateFromCube(), which copies the cube into the bars. Both end in
 * showCurrent(), which refreshes the swatch and the texts. The handlers call the owner's callbacks
 * after that, while setColor() itself stays silent. programText and changeSource keep the text
 * fields from answering the program's own writes.
 */
#include "motif/viewer/RgwColorChooserDialog2.h"

#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <string>

#include "base/RtColor.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwTextField.h"

RguColorChooserDialog2::~RguColorChooserDialog2() = default;

namespace {

// The field whose text the program is writing: its callbacks stay quiet.
Widget programText = nullptr;

typedef RgwColorChooserDialog2 Chooser;


// Rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. Expects x within 0..1, which keeps the result
// within 0..255.
int toByte(float x)
{
    return static_cast<int>(x * 255 + 0.5f);
}

// Red goes in the lowest byte: 255, 128, 0 gives 0x0080FF. A component above 255 would spill into
// the next one, so callers pass bytes.
int32_t packBytes(int r, int g, int b)
{
    return r | g << 8 | b << 16;
}

Chooser* chooserOf(XtPointer p)
{
    return static_cast<Chooser*>(p);
}

// 0 to 2 are red, green and blue, 3 to 5 hue, saturation and value, and -1 is a widget that is
// none of them.
int fieldIndex(Chooser* c, Widget w)
{
    const Widget fields[6] = {c->redText, c->greenText, c->blueText,
                              c->hueText, c->satText, c->valText};
    for (int i = 0; i < 6; ++i)
        if (fields[i] == w)
            return i;
    return -1;
}

void hsvValueChanged(Widget w, XtPointer client, XtPointer)
{
    if (w == programText)
        return;
    Chooser* c = chooserOf(client);
    // An unknown field comes out as -4 here and is rejected by the range check in
    // hsvTextChanged().
    c->hsvTextChanged(fieldIndex(c, w) - 3);
}

// Enter puts the fields into their standard form, so "0.5" becomes "0.500" and text that could not
// be read gives way to the bar's value.
void hsvActivate(Widget, XtPointer client, XtPointer)
{
    Chooser* c = chooserOf(client);
    c->rewriteHsvTexts();
    c->report(c->changeCallback, c->changeData);
}

// Works out what the field would contain after the edit and vetoes it when that is not a number
// from 0 to 255. Typing "f" after "0x1f" would give "0x1ff", which is 511, so the keystroke is
// refused and no value change follows.
void rgbModifyVerify(Widget w, XtPointer, XtPointer call)
{
    if (w == programText)
        return;
    auto* cb = static_cast<XmTextVerifyCallbackStruct*>(call);
    char* old = XmTextFieldGetString(w);
    std::string text(old ? old : "");
    // XmTextFieldGetString returns a copy that belongs to the caller; XtFree accepts null.
    XtFree(old);
    const size_t start = static_cast<size_t>(cb->startPos);
    const size_t end = static_cast<size_t>(cb->endPos);
    // Positions that don't fit the text can't be simulated, so such an edit is let through
    // unjudged.
    if (start > text.size() || end > text.size() || start > end)
        return;
    // A deletion brings no text, so it is treated as inserting nothing.
    const char* inserted = cb->text && cb->text->ptr ? cb->text->ptr : "";
    const size_t insertedLength = cb->text ? static_cast<size_t>(cb->text->length) : 0;
    text.replace(start, end - start, inserted, insertedLength);
    const RtStr after(text.c_str());
    int value = 0;
    // A bare prefix is not a number yet, but refusing it would make it impossible to type "0x1f"
    // one character at a time.
    if (after == "0x" || after == "0X")
        return;
    if (!(after.toHexInt(value) && value >= 0 && value < 256))
        cb->doit = False;
}

void rgbValueChanged(Widget w, XtPointer client, XtPointer)
{
    if (w == programText)
        return;
    Chooser* c = chooserOf(client);
    c->rgbTextChanged(fieldIndex(c, w));
}

void rgbActivate(Widget, XtPointer client, XtPointer)
{
    Chooser* c = chooserOf(client);
    c->rewriteRgbTexts();
    c->report(c->changeCallback, c->changeData);
}

// showCurrent() leaves the field being typed in alone, so its text gets the standard two-digit
// form when the focus moves on.
void rgbLosingFocus(Widget, XtPointer client, XtPointer)
{
    chooserOf(client)->rewriteRgbTexts();
}

void fromCurrent(Widget, XtPointer client, XtPointer)
{
    chooserOf(client)->copyCurrentToStored();
}

void toCurrent(Widget, XtPointer client, XtPointer)
{
    chooserOf(client)->storedToCurrent();
}

// OK does not close the dialog by itself; that is up to okCallback.
void okPressed(Widget, XtPointer client, XtPointer)
{
    Chooser* c = chooserOf(client);
    c->report(c->okCallback, c->okData);
}

void applyPressed(Widget, XtPointer client, XtPointer)
{
    Chooser* c = chooserOf(client);
    c->report(c->applyCallback, c->applyData);
}

void cancelPressed(Widget, XtPointer client, XtPointer)
{
    Chooser* c = chooserOf(client);
    c->report(c->cancelCallback, c->cancelData);
}

void hideByDefault(Chooser* c, void*)
{
    c->hide();
}

// Closing the window from its title bar counts as pressing Cancel.
void deleteWindow(Widget, XtPointer client, XtPointer)
{
    Chooser* c = chooserOf(client);
    c->report(c->cancelCallback, c->cancelData);
}

// The first visibility event shows that the window exists, and that is when the close handler is
// attached to the shell. The function then removes itself, so the handler is added once however
// often the dialog is covered or reopened.
void firstVisibility(Widget w, XtPointer client, XEvent* event, Boolean*)
{
    if (event->type != VisibilityNotify)
        return;
    Widget shell = XtParent(w);
    RwAddDeleteWindowCallback(shell, deleteWindow, client);
    XtRemoveEventHandler(w, VisibilityChangeMask, False, firstVisibility, client);
}

// which is 0 for hue, 1 for saturation and 2 for value, the numbering barChanged() expects.
struct BarCallbackData {
    Chooser* chooser;
    int which;
};

// The bar has already moved. barChanged() brings the rest in line before the report, so the
// callback reads the new colour. Motion goes to dragCallback, the final position to
// changeCallback.
void barDrag(RgwColorBar* bar, void* data)
{
    (void)bar;
    auto* d = static_cast<BarCallbackData*>(data);
    d->chooser->barChanged(d->which);
    d->chooser->report(d->chooser->dragCallback, d->chooser->dragData);
}

void barRelease(RgwColorBar*, void* data)
{
    auto* d = static_cast<BarCallbackData*>(data);
    d->chooser->barChanged(d->which);
    d->chooser->report(d->chooser->changeCallback, d->chooser->changeData);
}

void cubeDrag(RgwColorCube*, void* data)
{
    Chooser* c = static_cast<Chooser*>(data);
    c->updateFromCube();
    c->report(c->dragCallback, c->dragData);
}

void cubeRelease(RgwColorCube*, void* data)
{
    Chooser* c = static_cast<Chooser*>(data);
    c->updateFromCube();
    c->report(c->changeCallback, c->changeData);
}

// Xt destroying the dialog from outside (with its parent) leaves nothing to
// reach through dangling widget pointers.
void dialogDestroyed(Widget, XtPointer client, XtPointer)
{
    // With dialog null, isCreated() is false and show() and hide() do nothing; with the fields
    // null, setText() skips them.
    Chooser* c = chooserOf(client);
    c->dialog = c->okButton = c->applyButton = nullptr;
    c->redText = c->greenText = c->blueText = nullptr;
    c->hueText = c->satText = c->valText = nullptr;
}

BarCallbackData* barData(Chooser* c, int which)
{
    // Lives as long as the chooser's bars: three per chooser, freed with it.
    return new BarCallbackData{c, which};
}

int compact(int normal, int small)
{
    return RwCompactLayout() ? small : normal;
}

} // namespace

RgwColorChooserDialog2::RgwColorChooserDialog2()
    : dialog(nullptr), applyButton(nullptr), okButton(nullptr), redText(nullptr),
      greenText(nullptr), blueText(nullptr), hueText(nullptr), satText(nullptr),
      valText(nullptr), cancelLabel("Cancel"), changeSource(0), shareContext(nullptr),
      title("Choose a Color"), okCallback(nullptr), applyCallback(nullptr),
      cancelCallback(hideByDefault), dragCallback(nullptr), changeCallback(nullptr),
      okData(nullptr), applyData(nullptr), cancelData(nullptr), dragData(nullptr),
      changeData(nullptr)
{
    // Between neighbouring sixths of the hue circle a single RGB component changes, and it does so
    // linearly, so seven stops describe the whole gradient. For example i = 2 gives position
    // 0.333, pure green.
    for (int i = 0; i <= 6; ++i) {
        const float p = i / 6.0f;
        const RtRgb c = RtHsvToRgb(RtHsv{p, 1, 1});
        hueStops.append(RgwColorStop{p, c.red, c.green, c.blue});
    }
    satStops.append(RgwColorStop{0, 1, 1, 1});
    satStops.append(RgwColorStop{1, 1, 0, 0});
    valStops.append(RgwColorStop{0, 0, 0, 0});
    valStops.append(RgwColorStop{1, 1, 1, 1});
    hueBar.setStops(hueStops);
    satBar.setStops(satStops);
    valBar.setStops(valStops);
    // Bars, cube and swatches must start out agreeing: hue 0, saturation 0 and value 1 are white,
    // as is 0xFFFFFF.
    hueBar.position = 0;
    satBar.position = 0;
    valBar.position = 1;
    cube.hue = 0;
    cube.saturation = 0;
    cube.value = 1;
    currentSwatch.main.clearColour = 0xFFFFFF;
    storedSwatch.main.clearColour = 0xFFFFFF;
}

RgwColorChooserDialog2::~RgwColorChooserDialog2()
{
    // Its callbacks point here.
    if (dialog)
        XtDestroyWidget(XtParent(dialog));
    // The drag and release callbacks of a bar share one data object, so it is deleted once and
    // both pointers are cleared.
    for (RgwColorBar* bar : {&hueBar, &satBar, &valBar}) {
        delete static_cast<BarCallbackData*>(bar->dragData);
        bar->dragData = bar->releaseData = nullptr;
    }
}

bool RgwColorChooserDialog2::isCreated()
{
    return dialog != nullptr;
}

void RgwColorChooserDialog2::report(Callback callback, void* data)
{
    if (callback)
        callback(this, data);
}

// XmTextFieldSetString runs the field's verify and value-changed callbacks before it returns.
// Naming the field in programText makes them return at once; without that, a write would be taken
// for typing. The earlier value is put back so that nested writes work.
void RgwColorChooserDialog2::setText(Widget field, const char* text)
{
    if (!field)
        return;
    Widget before = programText;
    programText = field;
    XmTextFieldSetString(field, const_cast<char*>(text));
    programText = before;
}

// Recolours the hue gradient for the current saturation and value, keeping the positions, so the
// bar shows the colours that moving its pointer would really give. At saturation 0 that is a
// single grey.
void RgwColorChooserDialog2::setHueStops(float s, float v)
{
    for (int i = 0; i < hueStops.count; ++i) {
        const RtRgb c = RtHsvToRgb(RtHsv{hueStops[i].position, s, v});
        hueStops[i].red = c.red;
        hueStops[i].green = c.green;
        hueStops[i].blue = c.blue;
    }
    hueBar.setStops(hueStops);
}

// With hue and value fixed, RGB is linear in saturation, so the two end colours are enough: hue 0
// at value 1 runs from white to red. The same holds for value in setValStops().
void RgwColorChooserDialog2::setSatStops(float h, float v)
{
    for (int i = 0; i < 2; ++i) {
        const RtRgb c = RtHsvToRgb(RtHsv{h, static_cast<float>(i), v});
        satStops[i] = RgwColorStop{static_cast<float>(i), c.red, c.green, c.blue};
    }
    satBar.setStops(satStops);
}

void RgwColorChooserDialog2::setValStops(float h, float s)
{
    for (int i = 0; i < 2; ++i) {
        const RtRgb c = RtHsvToRgb(RtHsv{h, s, static_cast<float>(i)});
        valStops[i] = RgwColorStop{static_cast<float>(i), c.red, c.green, c.blue};
    }
    valBar.setStops(valStops);
}

// Direction cube to bars; barChanged() is the opposite one. The values are read out first, and
// each gradient depends on the two components its own bar does not control.
void RgwColorChooserDialog2::updateFromCube()
{
    float h, s, v;
    cube.hsv(h, s, v);
    setHueStops(s, v);
    hueBar.setPosition(h);
    setSatStops(h, v);
    satBar.setPosition(s);
    setValStops(h, s);
    valBar.setPosition(v);
    showCurrent();
}

// changeSource names the field the user is typing in: 1 to 3 for red, green, blue, 4 to 6 for hue,
// saturation, value, 0 for none. That field is skipped, since rewriting it would turn a half-typed
// "0.2" into "0.200" under the cursor.
void RgwColorChooserDialog2::showCurrent()
{
    currentSwatch.main.clearColour = static_cast<uint32_t>(color());
    short r, g, b;
    rgbBytes(r, g, b);
    const short bytes[3] = {r, g, b};
    const Widget rgb[3] = {redText, greenText, blueText};
    char text[32];
    for (int i = 0; i < 3; ++i) {
        if (changeSource == i + 1)
            continue;
        std::snprintf(text, sizeof text, "0x%02x", bytes[i]);
        setText(rgb[i], text);
    }
    const float positions[3] = {hueBar.position, satBar.position, valBar.position};
    const Widget hsv[3] = {hueText, satText, valText};
    for (int i = 0; i < 3; ++i) {
        if (changeSource == i + 4)
            continue;
        std::snprintf(text, sizeof text, "%-1.3f", positions[i]);
        setText(hsv[i], text);
    }
    // Without a window on screen there is nothing to redraw; the clear colour set above is used
    // when the swatch is next drawn.
    if (isShown() && currentSwatch.main.isRealized())
        currentSwatch.main.scheduleRedraw();
}

// The bar positions are the source here and overwrite the cube. The moved bar keeps its gradient,
// because that depends on the other two bars alone: moving hue changes the saturation and value
// gradients, not its own.
void RgwColorChooserDialog2::barChanged(int which)
{
    cube.setHsv(hueBar.position, satBar.position, valBar.position);
    const float h = hueBar.position, s = satBar.position, v = valBar.position;
    if (which != 0)
        setHueStops(s, v);
    if (which != 1)
        setSatStops(h, v);
    if (which != 2)
        setValStops(h, s);
    for (RgwColorBar* bar : {&hueBar, &satBar, &valBar})
        bar->setPosition(bar->position); // redraws with the new stops
    showCurrent();
}

// Runs on each edit, so it meets unfinished text. Anything that is no number from 0 to 1 leaves
// the colour alone, and so does a value equal to the bar's position, which also avoids a needless
// report.
void RgwColorChooserDialog2::hsvTextChanged(int which)
{
    if (which < 0 || which > 2)
        return;
    const Widget fields[3] = {hueText, satText, valText};
    RgwColorBar* bars[3] = {&hueBar, &satBar, &valBar};
    float value = 0;
    if (!RwValidateFloat(fields[which], nullptr, &value, 0, 1) ||
        value == bars[which]->position)
        return;
    changeSource = 4 + which;
    bars[which]->setPosition(value);
    barChanged(which);
    // Cleared before the report, so that a callback which calls setColor() gets all six fields
    // rewritten.
    changeSource = 0;
    report(changeCallback, changeData);
}

// Replaces one component and takes the other two from the current colour. Typing 0x1f for red
// while green is 0x80 and blue 0 yields 0x00801F. Edits while the dialog is hidden are ignored.
void RgwColorChooserDialog2::rgbTextChanged(int which)
{
    if (which < 0 || which > 2 || !isShown())
        return;
    const Widget fields[3] = {redText, greenText, blueText};
    int component = 0;
    // Text that can't be read, such as an unfinished entry, counts as 0, so the colour follows the
    // field at each keystroke.
    if (!RwValidateHexInt(fields[which], nullptr, &component, 0, 255))
        component = 0;
    short r, g, b;
    rgbBytes(r, g, b);
    int bytes[3] = {r, g, b};
    bytes[which] = component;
    changeSource = 1 + which;
    setColor(packBytes(bytes[0], bytes[1], bytes[2]));
    changeSource = 0;
    report(changeCallback, changeData);
}

void RgwColorChooserDialog2::rewriteRgbTexts()
{
    const int source = changeSource;
    changeSource = 0;
    short r, g, b;
    rgbBytes(r, g, b);
    const short bytes[3] = {r, g, b};
    const Widget rgb[3] = {redText, greenText, blueText};
    char text[32];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(text, sizeof text, "0x%02x", bytes[i]);
        setText(rgb[i], text);
    }
    changeSource = source;
}

// Three decimals are shown, but the bar keeps its full precision: a hue of one third reads "0.333"
// without being rounded.
void RgwColorChooserDialog2::rewriteHsvTexts()
{
    const float positions[3] = {hueBar.position, satBar.position, valBar.position};
    const Widget hsv[3] = {hueText, satText, valText};
    char text[32];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(text, sizeof text, "%-1.3f", positions[i]);
        setText(hsv[i], text);
    }
}

// The stored swatch's clear colour is the storage itself. The current colour doesn't change, so
// nothing is reported.
void RgwColorChooserDialog2::copyCurrentToStored()
{
    storedSwatch.main.clearColour = static_cast<uint32_t>(color());
    if (isShown() && storedSwatch.main.isRealized())
        storedSwatch.main.scheduleRedraw();
}

void RgwColorChooserDialog2::storedToCurrent()
{
    setColor(storedColor());
    report(changeCallback, changeData);
}

// Updates all parts without reporting, so an owner can call it from its own callbacks without a
// loop. It also works before create(): null text fields are skipped, and create() picks the colour
// up from the current swatch.
void RgwColorChooserDialog2::setColor(int32_t packed)
{
    cube.setRgb((packed & 0xFF) / 255.0f, (packed >> 8 & 0xFF) / 255.0f,
                (packed >> 16 & 0xFF) / 255.0f);
    valBar.setPosition(cube.value);
    updateFromCube();
}

int32_t RgwColorChooserDialog2::color()
{
    float r, g, b;
    cube.rgb(r, g, b);
    return packBytes(toByte(r), toByte(g), toByte(b));
}

// Bytes for the texts: truncates x * 256 and limits the result to 255, where color() rounds x *
// 255. A byte survives the round trip: 128 / 255 * 256 is 128.5, giving 128, and 1.0 gives 256,
// cut to 255.
void RgwColorChooserDialog2::rgbBytes(short& r, short& g, short& b)
{
    float fr, fg, fb;
    cube.rgb(fr, fg, fb);
    auto byte = [](float x) {
        const int v = static_cast<int>(x * 256);
        return static_cast<short>(v > 255 ? 255 : (v < 0 ? 0 : v));
    };
    r = byte(fr);
    g = byte(fg);
    b = byte(fb);
}

// All or nothing: if one field is missing or invalid, the colour stays as it is.
void RgwColorChooserDialog2::applyRgbTexts()
{
    const Widget fields[3] = {redText, greenText, blueText};
    int bytes[3];
    for (int i = 0; i < 3; ++i)
        if (!fields[i] || !RwValidateHexInt(fields[i], nullptr, &bytes[i], 0, 255))
            return;
    setColor(packBytes(bytes[0], bytes[1], bytes[2]));
}

void RgwColorChooserDialog2::show()
{
    if (!dialog)
        return;
    // Replaces any half-typed RGB text left from the last time the dialog was open.
    rewriteRgbTexts();
    XtManageChild(dialog);
}

// Keeps the widgets and the colour, so show() can bring the same dialog back.
void RgwColorChooserDialog2::hide()
{
    if (dialog)
        XtUnmanageChild(dialog);
}

bool RgwColorChooserDialog2::isShown() const
{
    return dialog && XtIsManaged(dialog);
}

// Includes cancelData, so an owner with separate data for its cancel callback must save and
// restore it around this call.
void RgwColorChooserDialog2::setAllCallbackData(void* data)
{
    okData = applyData = cancelData = dragData = changeData = data;
}

// Works after create() only. The button also leaves buttonRow, so that the remaining buttons are
// laid out without it.
void RgwColorChooserDialog2::hideOkButton()
{
    if (!okButton)
        return;
    XtUnmanageChild(okButton);
    buttonRow.remove(okButton);
    relayoutButtons();
}

void RgwColorChooserDialog2::hideApplyButton()
{
    if (!applyButton)
        return;
    XtUnmanageChild(applyButton);
    buttonRow.remove(applyButton);
    relayoutButtons();
}

void RgwColorChooserDialog2::relayoutButtons()
{
    buttonRow.relayout();
}

void RgwColorChooserDialog2::create(Widget parent, const char* name)
{
    create(parent, name, RwArgList());
}

// Builds label, text field and bar from left to right, because each is attached to the one before
// it; the bar takes the remaining width. A null above puts the row at the top of the parent,
// otherwise it hangs below that form.
void RgwColorChooserDialog2::buildRow(Widget parent, const char* form, const char* labelName,
                                      const char* label, const char* textName,
                                      const char* scaleName, Widget above, Widget* text,
                                      RgwColorBar* bar, Widget* labelOut, Widget* formOut)
{
    RwArgList formArgs;
    formArgs.attachToForm("LR");
    if (above)
        formArgs.attachTo("T", above);
    else
        formArgs.attachToForm("T");
    Widget row = RwCreateManagedWidget(XmCreateForm, parent, form, formArgs);
    RwArgList labelArgs;
    labelArgs.add(XmNalignment, XmALIGNMENT_BEGINNING);
    labelArgs.add(XmNlabelString, reinterpret_cast<XtArgVal>(labelArgs.addXmString(label)));
    labelArgs.attachToForm("LTB");
    Widget l = RwCreateManagedWidget(XmCreateLabel, row, labelName, labelArgs);
    RwArgList textArgs(XmNcolumns, 5, nullptr);
    textArgs.attachTo("L", l, compact(5, 2));
    textArgs.attachToForm("TB");
    Widget t = RwCreateManagedWidget(XmCreateTextField, row, textName, textArgs);
    RwSetTextFieldEditable(t, true);
    RwArgList barArgs(XmNheight, 25, nullptr);
    barArgs.attachTo("L", t, compact(5, 2));
    barArgs.attachToForm("RTB", 4);
    bar->createBar(row, scaleName, barArgs, &shareContext);
    bar->manage();
    *text = t;
    *labelOut = l;
    *formOut = row;
}

void RgwColorChooserDialog2::create(Widget parent, const char* name, const RwArgList& args)
{
    RwArgList dialogArgs(args);
    XmString titleString = nullptr;
    XtArgVal found;
    // A title passed by the caller wins over the title member. The string made here can be freed
    // after creation, because the widget keeps its own copy.
    if (!dialogArgs.find(XmNdialogTitle, &found)) {
        titleString = XmStringCreateLocalized(const_cast<char*>(title.c_str()));
        dialogArgs.add(XmNdialogTitle, reinterpret_cast<XtArgVal>(titleString));
    }
    // Returns the form inside a new dialog shell, which is why other methods use XtParent(dialog).
    // It stays off the screen until show() manages it.
    dialog = XmCreateFormDialog(parent, const_cast<char*>(name), dialogArgs.args(),
                                static_cast<Cardinal>(dialogArgs.count()));
    if (titleString)
        XmStringFree(titleString);
    XtAddCallback(dialog, XmNdestroyCallback, dialogDestroyed, this);

    // Left unmanaged until its contents are complete, so the layout is negotiated once and not
    // again for each child.
    RwArgList innerArgs(XmNresizePolicy, XmRESIZE_GROW, nullptr);
    innerArgs.attachToForm("LRTB", compact(10, 3));
    Widget inner = RwCreateWidget(XmCreateForm, dialog, "innerForm", innerArgs);

    RwArgList btnFormArgs;
    btnFormArgs.attachToForm("LRB");
    Widget btnForm = RwCreateManagedWidget(XmCreateForm, inner, "btnForm", btnFormArgs);
    // The cancel text is read here, so cancelLabel must be set before create(). Cancel has no
    // output pointer, since no method hides it.
    const struct {
        const char* name;
        const char* label;
        XtCallbackProc callback;
        Widget* out;
    } buttons[3] = {{"OK", "OK", okPressed, &okButton},
                    {"Apply", "Apply", applyPressed, &applyButton},
                    {"Cancel", cancelLabel.c_str(), cancelPressed, nullptr}};
    for (const auto& b : buttons) {
        XmString s = XmStringCreateLocalized(const_cast<char*>(b.label));
        Widget w = RwCreateManagedWidgetVa(
            XmCreatePushButton, btnForm, b.name, XmNlabelString, reinterpret_cast<XtArgVal>(s),
            XmNmarginWidth, static_cast<XtArgVal>(compact(10, 5)), XmNmarginHeight,
            static_cast<XtArgVal>(compact(2, 0)), static_cast<const char*>(nullptr));
        XmStringFree(s);
        XtAddCallback(w, XmNactivateCallback, b.callback, this);
        buttonRow.add(w);
        if (b.out)
            *b.out = w;
    }

    // The layout is built from the bottom up: the buttons, then the three bar rows, then the top
    // part, which receives the extra height when the dialog grows.
    RwArgList bottomArgs;
    bottomArgs.attachToForm("LR");
    bottomArgs.attachTo("B", btnForm, compact(10, 5));
    Widget bottom = RwCreateManagedWidget(XmCreateForm, inner, "bottomForm", bottomArgs);
    Widget hueLabel, satLabel, valLabel, hueForm, satForm, valForm;
    buildRow(bottom, "hueForm", "hueLabel", "Hue:", "hueText", "hueScale", nullptr, &hueText,
             &hueBar, &hueLabel, &hueForm);
    buildRow(bottom, "satForm", "satLabel", "Saturation:", "satText", "satScale", hueForm,
             &satText, &satBar, &satLabel, &satForm);
    buildRow(bottom, "valForm", "valLabel", "Value:", "valText", "valScale", satForm, &valText,
             &valBar, &valLabel, &valForm);
    XtVaSetValues(valForm, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    Dimension labelWidth = 0;
    // "Saturation:" is the longest of the three labels. The others take its width, with
    // recomputing switched off so that it holds, and the text fields and bars line up.
    RwGetSize(satLabel, &labelWidth, nullptr);
    for (Widget l : {hueLabel, valLabel})
        XtVaSetValues(l, XmNrecomputeSize, False, XmNwidth, labelWidth, nullptr);
    // The data is attached after all bars exist and tells the shared callbacks which bar has
    // moved.
    for (RgwColorBar* bar : {&hueBar, &satBar, &valBar}) {
        BarCallbackData* d = barData(this, bar == &hueBar ? 0 : (bar == &satBar ? 1 : 2));
        bar->setDragCallback(barDrag, d);
        bar->setReleaseCallback(barRelease, d);
    }
    for (Widget t : {hueText, satText, valText}) {
        XtAddCallback(t, XmNvalueChangedCallback, hsvValueChanged, this);
        XtAddCallback(t, XmNactivateCallback, hsvActivate, this);
    }

    RwArgList topArgs;
    topArgs.attachToForm("LRT");
    topArgs.attachTo("B", bottom, compact(10, 5));
    Widget top = RwCreateManagedWidget(XmCreateForm, inner, "topForm", topArgs);
    RwArgList colorFormArgs;
    colorFormArgs.attachToForm("LTB");
    Widget colorForm = RwCreateManagedWidget(XmCreateForm, top, "colorForm", colorFormArgs);

    // Creates a framed GL swatch at the right with its label stretched to the frame's top and
    // bottom on the left. Returning the frame lets the next part be attached below it.
    auto swatch = [&](const char* frameName, const char* glName, const char* labelName,
                      const char* label, RgwGLWidget& gl, Widget above) {
        RwArgList frameArgs(XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
        frameArgs.attachToForm("R");
        if (above)
            frameArgs.attachTo("T", above, compact(10, 5));
        else
            frameArgs.attachToForm("T");
        Widget frame = RwCreateManagedWidget(XmCreateFrame, colorForm, frameName, frameArgs);
        gl.create(frame, glName, RwArgList(XmNwidth, 50, XmNheight, 35, nullptr), &shareContext);
        gl.manage();
        // The newline in the label text becomes a line separator here, giving two lines.
        XmString s = XmStringCreateLtoR(const_cast<char*>(label),
                                        const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
        RwArgList labelArgs(XmNlabelString, s, nullptr);
        labelArgs.attachToForm("L");
        labelArgs.attachTo("R", frame);
        labelArgs.attachToOpposite("T", frame);
        labelArgs.attachToOpposite("B", frame);
        RwCreateManagedWidget(XmCreateLabel, colorForm, labelName, labelArgs);
        XmStringFree(s);
        return frame;
    };
    Widget storedFrame = swatch("storedColorFrame", "storedColorGLWidget", "storedColorLabel",
                                "Stored\nColor:", storedSwatch, nullptr);
    // The stored colour sits above the current one, so each arrow points the way the colour
    // travels: up stores the current colour, down brings the stored one back.
    RwArgList upArgs(XmNarrowDirection, XmARROW_UP, XmNdetailShadowThickness,
                     RwShadowThickness(), nullptr);
    upArgs.attachTo("T", storedFrame, compact(4, 2));
    upArgs.attachToOpposite("L", storedFrame);
    Widget up = RwCreateManagedWidget(XmCreateArrowButton, colorForm, "fromCurrentArrowBtn", upArgs);
    XtAddCallback(up, XmNactivateCallback, fromCurrent, this);
    RwArgList downArgs(XmNarrowDirection, XmARROW_DOWN, XmNdetailShadowThickness,
                       RwShadowThickness(), nullptr);
    downArgs.attachTo("T", storedFrame, compact(4, 2));
    downArgs.attachToOpposite("R", storedFrame);
    Widget down =
        RwCreateManagedWidget(XmCreateArrowButton, colorForm, "toCurrentArrowBtn", downArgs);
    XtAddCallback(down, XmNactivateCallback, toCurrent, this);
    Widget currentFrame = swatch("currentColorFrame", "currentColorGLWidget", "currentColorLabel",
                                 "Current\nColor:", currentSwatch, up);

    Widget above = currentFrame;
    const struct {
        const char* form;
        const char* text;
        const char* labelName;
        const char* label;
        Widget* out;
    } rgb[3] = {{"rForm", "rText", "rLabel", "Red:", &redText},
                {"gForm", "gText", "gLabel", "Green:", &greenText},
                {"bForm", "bText", "bLabel", "Blue:", &blueText}};
    for (int i = 0; i < 3; ++i) {
        RwArgList formArgs;
        formArgs.attachToForm("LR");
        // The first row keeps a gap below the current swatch; the other two follow directly under
        // the row before them.
        formArgs.attachTo("T", above, i == 0 ? compact(16, 8) : 0);
        Widget row = RwCreateManagedWidget(XmCreateForm, colorForm, rgb[i].form, formArgs);
        RwArgList textArgs(XmNcolumns, 5, nullptr);
        textArgs.attachToForm("RTB");
        Widget t = RwCreateManagedWidget(XmCreateTextField, row, rgb[i].text, textArgs);
        RwSetTextFieldEditable(t, true);
        XmString s = XmStringCreateLocalized(const_cast<char*>(rgb[i].label));
        RwArgList labelArgs(XmNlabelString, s, nullptr);
        labelArgs.attachToForm("LTB");
        RwCreateManagedWidget(XmCreateLabel, row, rgb[i].labelName, labelArgs);
        XmStringFree(s);
        // Motif asks the verify callback before it changes the text, so rgbValueChanged() doesn't
        // see an edit that was refused.
        XtAddCallback(t, XmNmodifyVerifyCallback, rgbModifyVerify, this);
        XtAddCallback(t, XmNvalueChangedCallback, rgbValueChanged, this);
        XtAddCallback(t, XmNactivateCallback, rgbActivate, this);
        XtAddCallback(t, XmNlosingFocusCallback, rgbLosingFocus, this);
        *rgb[i].out = t;
        above = row;
    }

    RwArgList cubeArgs(XmNwidth, 250, XmNheight, 250, nullptr);
    cubeArgs.attachTo("L", colorForm, compact(7, 3));
    cubeArgs.attachToForm("RTB", 3);
    // Gives the cube the bars' values before its first drawing, so that hexagon and bars agree
    // from the start.
    cube.setHsv(hueBar.position, satBar.position, valBar.position);
    cube.createCube(top, "cubeDrawingArea", cubeArgs, &shareContext);
    cube.setDragCallback(cubeDrag, this);
    cube.setReleaseCallback(cubeRelease, this);

    XtManageChild(inner);
    // Fills the new text fields and the bars from the colour held so far, white by default or
    // whatever setColor() was given before. The field callbacks are already attached but stay
    // quiet, because the writes go through setText().
    setColor(static_cast<int32_t>(currentSwatch.main.clearColour));
    XtAddEventHandler(dialog, VisibilityChangeMask, False, firstVisibility, this);
}
