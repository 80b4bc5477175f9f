/*
 * Drives the colour chooser dialog and the button that opens it, using typed keys, clicks, drags
 * and a window manager message, then compares colours, field texts, callback counts and pixels.
 * ChooserView and ButtonView build the widgets, register counting callbacks on themselves and wait
 * until the drawing areas are realized, since pixels and events need real windows. Colours are
 * packed with red in the low byte, whereas pixels read back have red in the high byte, so red is
 * 0x0000FF as a colour and 0xFF0000 as a pixel. Tests reset the change counter after their setup
 * where only later changes matter.
 */
#include <gtest/gtest.h>

#include "motif/viewer/RgwColorBtn.h"
#include "motif/viewer/RgwColorChooserDialog2.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/TextF.h>

#include <string>
#include <vector>

#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/viewer/tests/RgwViewerTestSupport.h"

namespace {

// Motif returns an allocated copy that the caller owns, so the text is copied into the string
// before XtFree releases it.
std::string textOf(Widget field)
{
    char* s = XmTextFieldGetString(field);
    std::string t(s);
    XtFree(s);
    return t;
}

// Red is the low byte: 0x102030 has red 0x30, green 0x20 and blue 0x10.
int redOf(int32_t c) { return c & 0xFF; }

// Gives the X focus to the field's shell first and then moves the keyboard focus to the field
// within it, letting events run after both steps so that each takes effect. The shell's window
// must be viewable, or XSetInputFocus raises an X error. Finally the whole text is selected, so
// that the next key typed replaces it.
void focusField(Widget field)
{
    Widget shell = field;
    while (!XtIsShell(shell))
        shell = XtParent(shell);
    XSetInputFocus(RwTest::display(), XtWindow(shell), RevertToParent, CurrentTime);
    RgwTest::runFor(20);
    XmProcessTraversal(field, XmTRAVERSE_CURRENT);
    RgwTest::runFor(20);
    XmTextFieldSetSelection(field, 0, XmTextFieldGetLastPosition(field), CurrentTime);
}

// Taps one key per character and lets the field handle it before the next, so checks that run on
// every keystroke see each partial text. Digits and letters are their own keysym names, but the
// full stop's name is "period" and it has to be mapped by hand.
void type(const char* keys)
{
    for (const char* k = keys; *k; ++k) {
        const char name[2] = {*k, 0};
        KeySym sym = *k == '.' ? XK_period : XStringToKeysym(name);
        RwTest::tapKey(sym);
        RgwTest::runFor(10);
    }
}

struct ChooserView {
    Widget shell;
    RgwColorChooserDialog2 chooser;
    int changes = 0, drags = 0;

    // The callbacks and their data are in place before the dialog is shown. Both the swatch and
    // the hexagon must be realized before a test may read pixels or send events.
    ChooserView()
    {
        shell = RwTest::createShell("chooserParent", 50, 50);
        RwTest::show(shell);
        chooser.create(shell, "chooser");
        chooser.changeCallback = [](RgwColorChooserDialog2*, void* d) {
            ++static_cast<ChooserView*>(d)->changes;
        };
        chooser.dragCallback = [](RgwColorChooserDialog2*, void* d) {
            ++static_cast<ChooserView*>(d)->drags;
        };
        // Both callbacks cast this pointer back to ChooserView, so the view must not move while
        // the chooser exists.
        chooser.changeData = chooser.dragData = this;
        chooser.show();
        RgwTest::runUntil([&] {
            return chooser.currentSwatch.main.isRealized() && chooser.cube.main.isRealized();
        });
        RgwTest::runFor(50);
    }
    ~ChooserView() { XtDestroyWidget(shell); }
};

TEST(RgwColorChooser, StartsWhiteWithItsFieldsFilledIn)
{
    ChooserView v;
    EXPECT_EQ(v.chooser.color(), 0xFFFFFF);
    // The byte fields show hexadecimal with a prefix, the hue, saturation and value fields three
    // decimals. White has saturation 0 and value 1.
    EXPECT_EQ(textOf(v.chooser.redText), "0xff");
    EXPECT_EQ(textOf(v.chooser.valText), "1.000");
    EXPECT_EQ(textOf(v.chooser.satText), "0.000");
    EXPECT_EQ(RgwTest::glPixelAt(v.chooser.currentSwatch, 25, 17), 0xFFFFFFul);
    EXPECT_EQ(v.chooser.hueStops.count, 7);
    EXPECT_EQ(RwTest::dialogTitle(v.chooser.dialog), "Choose a Color");
}

TEST(RgwColorChooser, TheRedFieldTakesHexadecimalBytesOnly)
{
    ChooserView v;
    v.chooser.setColor(0x102030);
    focusField(v.chooser.redText);
    // The steps build on one another: without selectFirst the keys are added to what the step
    // before left. The last two type "f" and then "ff"; the first added f gives "ff" = 255, the
    // second would give 0xfff = 4095 and is refused, so the text stays "ff".
    const struct {
        const char* keys;
        bool selectFirst;
        const char* text;
        int red;
    } steps[] = {
        {"1", true, "1", 1},
        {"g", false, "1", 1},     // "1g" is refused
        {"0x", true, "0x", 0},    // a prefix counts as 0
        {"ff", false, "0xff", 255},
        {"f", true, "f", 15},
        {"ff", false, "ff", 255}, // "fff" is above a byte
    };
    for (const auto& s : steps) {
        if (s.selectFirst)
            XmTextFieldSetSelection(v.chooser.redText, 0,
                                    XmTextFieldGetLastPosition(v.chooser.redText), CurrentTime);
        type(s.keys);
        // The field being typed in keeps the text as entered: "1" is not rewritten as "0x01".
        EXPECT_EQ(textOf(v.chooser.redText), s.text) << s.keys;
        EXPECT_EQ(redOf(v.chooser.color()), s.red) << s.keys;
    }
    // Green and blue keep their bytes from 0x102030 through all the typing in the red field.
    EXPECT_EQ(v.chooser.color() & 0xFFFF00, 0x102000);
    EXPECT_GE(v.changes, 4);
}

TEST(RgwColorChooser, AHueTypedInTurnsTheSwatchCyan)
{
    ChooserView v;
    v.chooser.setColor(0x0000FF); // red: full saturation and value
    RgwTest::runFor(20);
    EXPECT_EQ(RgwTest::glPixelAt(v.chooser.currentSwatch, 25, 17), 0xFF0000ul);
    focusField(v.chooser.hueText);
    // Clears whatever the setup may have counted, so the check below sees the typing alone.
    v.changes = 0;
    // Three keys give the texts "0", "0." and "0.5". The hue was already 0 for red, so only the
    // last one changes the colour.
    type("0.5");
    EXPECT_FLOAT_EQ(v.chooser.hueBar.position, 0.5f);
    EXPECT_EQ(v.chooser.color(), 0xFFFF00); // cyan, packed
    // The other fields are rewritten in their own format, while the hue field keeps "0.5" and does
    // not become "0.500".
    EXPECT_EQ(textOf(v.chooser.redText), "0x00");
    EXPECT_EQ(textOf(v.chooser.hueText), "0.5");
    EXPECT_EQ(v.changes, 1); // "0" and "0." equal the old position
    EXPECT_EQ(RgwTest::glPixelAt(v.chooser.currentSwatch, 25, 17), 0x00FFFFul);
    // Out of range: nothing happens.
    focusField(v.chooser.hueText);
    // focusField has selected the old text, so this replaces it. Added to the end it would read
    // "0.52", a valid hue, and the range would not be tested.
    type("2");
    EXPECT_FLOAT_EQ(v.chooser.hueBar.position, 0.5f);
}

TEST(RgwColorChooser, TheArrowsCopyBetweenStoredAndCurrent)
{
    ChooserView v;
    v.chooser.setColor(0x00FF00);
    Widget up = RwWidgetByName(v.chooser.dialog, "fromCurrentArrowBtn");
    Widget down = RwWidgetByName(v.chooser.dialog, "toCurrentArrowBtn");
    v.changes = 0;
    // Copying the current colour to the stored one leaves the current colour as it was, so no
    // change is reported.
    RwTest::click(up, 5, 5);
    RgwTest::runFor(30);
    EXPECT_EQ(v.chooser.storedColor(), 0x00FF00);
    EXPECT_EQ(v.changes, 0);
    EXPECT_EQ(RgwTest::glPixelAt(v.chooser.storedSwatch, 25, 17), 0x00FF00ul);

    v.chooser.setColor(0x0000FF);
    RwTest::click(down, 5, 5);
    RgwTest::runFor(30);
    EXPECT_EQ(v.chooser.color(), 0x00FF00);
    // Exactly one change since the counter was cleared: the arrow reports the new current colour,
    // and the setColor call before it adds nothing.
    EXPECT_EQ(v.changes, 1);
    EXPECT_EQ(RgwTest::glPixelAt(v.chooser.currentSwatch, 25, 17), 0x00FF00ul);
}

TEST(RgwColorChooser, BarsAndTheHexagonKeepEverythingInStep)
{
    ChooserView v;
    v.chooser.setColor(0x0000FF);
    Widget sat = v.chooser.satBar.mainWidget();
    const int satWidth = v.chooser.satBar.main.width;
    // The gradient starts at x 9 and is 19 pixels shorter than the bar, so this is its middle; for
    // a width of 215 it is 9 + 196 / 2 = 107. An odd length loses half a pixel, which the margins
    // of 0.01 cover.
    RgwTest::sendButton(sat, true, 1, 9 + (satWidth - 19) / 2, 5);
    RgwTest::runFor(10);
    // A motion to the very point of the press still counts as a drag, and the release that follows
    // is what reports the change.
    RgwTest::sendMotionNow(sat, 9 + (satWidth - 19) / 2, 5, Button1Mask);
    RgwTest::sendButton(sat, false, 1, 9 + (satWidth - 19) / 2, 5);
    RgwTest::runFor(20);
    EXPECT_NEAR(v.chooser.cube.saturation, 0.5f, 0.01f);
    EXPECT_EQ(v.drags, 1);
    EXPECT_EQ(v.changes, 1);
    // Half-saturated red: the value bar's top is that colour.
    EXPECT_NEAR(v.chooser.valStops[1].green, 0.5f, 0.01f);
    // The hue bar is recoloured as well: its first stop is red at the present saturation, so its
    // green is 0.5 too.
    EXPECT_NEAR(v.chooser.hueStops[0].green, 0.5f, 0.01f);
    // The text has three decimals, so it can differ slightly from the bar's exact position.
    EXPECT_NEAR(std::stof(textOf(v.chooser.satText)), v.chooser.satBar.position, 0.001f);

    // The hexagon's centre: grey.
    Widget cube = v.chooser.cube.mainWidget();
    const int w = v.chooser.cube.main.width, h = v.chooser.cube.main.height;
    // Half the width and height may miss the exact centre by a pixel, hence the wider margin on
    // the saturation. Grey has equal components, so the red and green fields must show the same
    // text.
    RgwTest::sendButton(cube, true, 1, w / 2, h / 2);
    RgwTest::sendButton(cube, false, 1, w / 2, h / 2);
    RgwTest::runFor(20);
    EXPECT_NEAR(v.chooser.satBar.position, 0, 0.02f);
    EXPECT_EQ(v.changes, 2);
    EXPECT_EQ(textOf(v.chooser.greenText), textOf(v.chooser.redText));
}

// Sends what a window manager sends when the user closes a window: a WM_PROTOCOLS client message
// in 32-bit format, with WM_DELETE_WINDOW first and a timestamp second. With an empty event mask
// the server delivers it to the client that created the window. The caller still has to run the
// event loop for it to be handled.
void sendDeleteWindow(Widget shell)
{
    Display* d = XtDisplay(shell);
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = XtWindow(shell);
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, XtWindow(shell), False, NoEventMask, &e);
    XFlush(d);
}

TEST(RgwColorChooser, ClosingTheWindowCancels)
{
    ChooserView v;
    ASSERT_TRUE(v.chooser.isShown());
    // The protocol belongs to the dialog's shell, which is the parent of the dialog widget, so the
    // message goes there.
    sendDeleteWindow(XtParent(v.chooser.dialog));
    EXPECT_TRUE(RgwTest::runUntil([&] { return !v.chooser.isShown(); }));
}

TEST(RgwColorChooser, DeletingTheChooserTakesItsDialogAlong)
{
    Widget shell = RwTest::createShell("chooserParent", 50, 50);
    RwTest::show(shell);
    auto* chooser = new RgwColorChooserDialog2;
    chooser->create(shell, "chooser");
    chooser->show();
    RgwTest::runUntil([&] { return chooser->cube.main.isRealized(); });
    // Leaves a redraw pending at the moment of deletion. The loop run afterwards would reach the
    // deleted object if the chooser did not withdraw it.
    chooser->cube.main.scheduleRedraw();
    delete chooser;
    RgwTest::runFor(30);
    // The parent shell is still alive here, so the dialog can only be gone because deleting the
    // chooser destroyed it.
    EXPECT_FALSE(RwWidgetExists(shell, "chooser"));
    XtDestroyWidget(shell);
}

struct ButtonView {
    Widget shell, form;
    RgwColorBtn button;
    int changes = 0, opens = 0;

    // Mode, swatch kind, label, callbacks and colour are all set before create, which builds the
    // widgets from them. The modeless style leaves the parent window usable while the chooser is
    // open.
    explicit ButtonView(int chooserButtons, int kind = 2, bool pushButton = true)
    {
        shell = RwTest::createShell("btnShell", 200, 40);
        form = RwCreateManagedWidget(XmCreateForm, shell, "form");
        button.chooserButtons = chooserButtons;
        button.swatchKind = kind;
        button.dialogStyle = XmDIALOG_MODELESS;
        if (pushButton)
            button.setButtonLabel("Floor");
        else
            button.setPlainLabel("Floor");
        button.changeCallback = [](RgwColorBtn*, void* d) { ++static_cast<ButtonView*>(d)->changes; };
        button.openCallback = [](RgwColorBtn*, void* d) { ++static_cast<ButtonView*>(d)->opens; };
        button.userData = this;
        button.setColor(0x0000FF);
        RwArgList args;
        args.attachToForm("LRTB");
        button.create(form, "floorColor", args);
        button.manage();
        RwTest::show(shell);
        RgwTest::runFor(30);
    }
    ~ButtonView() { XtDestroyWidget(shell); }
    // Clicks the label and waits until the chooser is up with its hexagon realized. It does not
    // fail by itself when that never happens, so a test that depends on it checks isChooserShown.
    void open()
    {
        RwTest::click(button.labelWidget, 5, 5);
        RgwTest::runUntil([&] {
            return button.isChooserShown() && button.chooser.cube.main.isRealized();
        });
        RgwTest::runFor(30);
    }
};

TEST(RgwColorBtn, TheChooserShowsTheButtonsItsModeAsksFor)
{
    // Mode 0 offers OK, Apply and Cancel, mode 1 drops Apply, and modes 3 and 4 leave a single
    // Close button.
    const struct {
        int mode;
        bool ok, apply;
        const char* third;
    } cases[] = {{0, true, true, "Cancel"}, {1, true, false, "Cancel"},
                 {3, false, false, "Close"}, {4, false, false, "Close"}};
    for (const auto& c : cases) {
        ButtonView v(c.mode);
        v.open();
        ASSERT_TRUE(v.button.isChooserShown()) << c.mode;
        EXPECT_EQ(v.opens, 1);
        EXPECT_EQ(v.button.chooser.color(), 0x0000FF);
        EXPECT_EQ(XtIsManaged(v.button.chooser.okButton), c.ok) << c.mode;
        EXPECT_EQ(XtIsManaged(v.button.chooser.applyButton), c.apply) << c.mode;
        // The third button keeps the widget name "Cancel" in every mode; only its label changes to
        // "Close". The lookup therefore uses the name and the comparison the label.
        Widget third = RwWidgetByName(v.button.chooser.dialog, "Cancel");
        XmString s = nullptr;
        // Motif hands out a copy of the label string, and XmStringGetLtoR allocates the plain
        // text, so both are freed below.
        XtVaGetValues(third, XmNlabelString, &s, nullptr);
        char* t = nullptr;
        XmStringGetLtoR(s, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &t);
        EXPECT_STREQ(t, c.third) << c.mode;
        XtFree(t);
        XmStringFree(s);
        // Motif names a dialog's shell after the dialog with "_popup" added.
        EXPECT_STREQ(XtName(XtParent(v.button.chooser.dialog)), "colorDialog_popup");
    }
}

TEST(RgwColorBtn, OkTakesTheColourAndCancelDoesNot)
{
    ButtonView v(0);
    v.open();
    v.button.chooser.setColor(0x00FF00);
    RwTest::click(RwWidgetByName(v.button.chooser.dialog, "Cancel"), 5, 5);
    RgwTest::runFor(20);
    EXPECT_FALSE(v.button.isChooserShown());
    EXPECT_EQ(v.button.color, 0x0000FF);
    EXPECT_EQ(v.changes, 0);

    v.open();
    // The green chosen before Cancel must not linger: each opening starts from the button's own
    // colour.
    EXPECT_EQ(v.button.chooser.color(), 0x0000FF); // opened on the button's colour again
    v.button.chooser.setColor(0x00FF00);
    RwTest::click(v.button.chooser.okButton, 5, 5);
    RgwTest::runFor(20);
    EXPECT_FALSE(v.button.isChooserShown());
    EXPECT_EQ(v.button.color, 0x00FF00);
    EXPECT_EQ(v.changes, 1);
    Pixel background = 0;
    // This kind of swatch is an ordinary widget that shows the colour as its background, so the
    // colour can be checked both as a resource and as a drawn pixel.
    XtVaGetValues(v.button.swatchWidget, XmNbackground, &background, nullptr);
    EXPECT_EQ(background, RwPixelFromRGB(v.button.form, 0, 255, 0));
    EXPECT_EQ(RgwTest::pixelAt(v.button.swatchWidget, 10, 3), 0x00FF00ul);
}

TEST(RgwColorBtn, InCloseOnlyModeEveryBarDragReachesTheButton)
{
    ButtonView v(4);
    v.open();
    Widget hue = v.button.chooser.hueBar.mainWidget();
    const int width = v.button.chooser.hueBar.main.width;
    RgwTest::sendButton(hue, true, 1, 20, 5);
    RgwTest::runFor(10);
    for (int i = 1; i <= 3; ++i) {
        // The last step, i = 3, lands on 20 + (width - 40) / 2, the same point as the release. The
        // release still reports a change of its own, which makes four; the press reports none.
        RgwTest::sendMotionNow(hue, 20 + i * (width - 40) / 6, 5, Button1Mask);
    }
    RgwTest::sendButton(hue, false, 1, 20 + (width - 40) / 2, 5);
    RgwTest::runFor(20);
    EXPECT_EQ(v.changes, 4); // three drags and the release
    EXPECT_EQ(v.button.color, v.button.chooser.color());
    EXPECT_NE(v.button.color, 0x0000FF);
}

TEST(RgwColorBtn, AGLSwatchBesideALabelActsAsTheButton)
{
    // Swatch kind 1 with a plain label: there is no push button, so the swatch has to take the
    // clicks itself.
    ButtonView v(0, 1, false);
    Widget swatch = v.button.glSwatch.mainWidget();
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(RgwTest::glPixelAt(v.button.glSwatch, 10, 2), 0xFF0000ul);
    v.button.setColor(0xFF0000);
    RgwTest::runFor(20);
    EXPECT_EQ(RgwTest::glPixelAt(v.button.glSwatch, 10, 2), 0x0000FFul);

    RwTest::movePointer(swatch, 10, 2);
    RwTest::pressButton(1);
    RgwTest::runFor(20);
    // XmNshadowType is an unsigned char resource, and XtVaGetValues writes just that size, so the
    // variable must have the same type.
    unsigned char shadow = 0;
    XtVaGetValues(v.button.frame, XmNshadowType, &shadow, nullptr);
    EXPECT_EQ(shadow, XmSHADOW_IN);
    // While the button is held the swatch is armed and its frame looks pressed in; the chooser
    // opens on the release, when the frame comes out again.
    EXPECT_TRUE(v.button.armed);
    RwTest::releaseButton(1);
    EXPECT_TRUE(RgwTest::runUntil([&] { return v.button.isChooserShown(); }));
    XtVaGetValues(v.button.frame, XmNshadowType, &shadow, nullptr);
    EXPECT_EQ(shadow, XmSHADOW_OUT);
    v.button.hideChooser();

    // Leaving before the release does not open it.
    RgwTest::runFor(20);
    RwTest::movePointer(swatch, 10, 2);
    RwTest::pressButton(1);
    RgwTest::runFor(20);
    // Moves the pointer off the swatch with the button still down. That disarms it, so the release
    // that follows must not open the chooser; the loop runs on afterwards to give a wrong opening
    // time to appear.
    RwTest::movePointerTo(630, 470);
    RgwTest::runFor(20);
    EXPECT_FALSE(v.button.armed);
    RwTest::releaseButton(1);
    RgwTest::runFor(30);
    EXPECT_FALSE(v.button.isChooserShown());
}

} // namespace
