/*
 * Turns XPM data into button pictures through the X display and checks what the buttons and the
 * server then hold. The fixture gives each test a fresh shell and form; a test creates push or
 * toggle buttons there, applies an RwButtonPixmaps to them and reads the widget's resources back.
 * Pixmaps are also fetched from the server and turned into rows of text, so that an expected image
 * can be read in the source. The last test feeds in data that cannot be converted and compares
 * what is written to stderr.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwButtonPixmaps.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/ToggleB.h>

#include <string>
#include <vector>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

// Pixels of a pixmap as '#' where they equal ink and '.' elsewhere.
std::vector<std::string> picture(Pixmap pixmap, Pixel ink)
{
    // XGetGeometry fills in every one of these, so all must be passed although just width and
    // height are used afterwards.
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    XGetGeometry(RwTest::display(), pixmap, &root, &x, &y, &width, &height, &border, &depth);
    // The size must come from the geometry: asking for an area beyond the pixmap is an X error.
    // ZPixmap gives whole pixel values, which can be compared with ink directly.
    XImage* image = XGetImage(RwTest::display(), pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    std::vector<std::string> rows;
    for (unsigned r = 0; r < height; ++r) {
        std::string row;
        for (unsigned c = 0; c < width; ++c)
            row += XGetPixel(image, static_cast<int>(c), static_cast<int>(r)) == ink ? '#' : '.';
        rows.push_back(row);
    }
    // Frees the pixel data together with the image structure.
    XDestroyImage(image);
    return rows;
}

// Fetches an image of a single pixel, which therefore lies at 0, 0 of the image whatever x and y
// are. The point must lie inside the pixmap.
Pixel pixelAt(Pixmap pixmap, int x, int y)
{
    XImage* image = XGetImage(RwTest::display(), pixmap, x, y, 1, 1, AllPlanes, ZPixmap);
    Pixel pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

class RwButtonPixmapsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = RwTest::createShell("pixmapShell", 200, 100);
        form = RwCreateManagedWidget(XmCreateForm, shell, "form");
    }
    void TearDown() override
    {
        // Takes the form and all buttons on it along. The events this causes are handled before
        // the next test creates a shell of the same name.
        XtDestroyWidget(shell);
        RwTest::runUntilIdle();
    }

    // Creates the button first, because the colour names are converted for that widget. The arm
    // colour is set explicitly so that the background of the arm image is known to the test.
    Widget button(const char* name, const char* background, const char* foreground,
                  const char* arm)
    {
        Widget b = RwCreateManagedWidget(XmCreatePushButton, form, name);
        XtVaSetValues(b, XmNbackground, RwStringToPixel(b, background), XmNforeground,
                      RwStringToPixel(b, foreground), XmNarmColor, RwStringToPixel(b, arm),
                      nullptr);
        return b;
    }

    Widget shell = nullptr;
    Widget form = nullptr;
};

TEST_F(RwButtonPixmapsTest, PushButtonsTakeTheirColoursAndAnArmImage)
{
    RwButtonPixmaps pixmaps(RwHomeXpm(), "home.xpm", RwHomeXpm(), "home.xpm");
    Widget b = button("home", "#808080", "#000080", "#c0c0c0");
    pixmaps.apply(b);
    // The label type must be an unsigned char: XtVaGetValues writes exactly as many bytes as the
    // resource has.
    unsigned char type = 0;
    Pixmap label = None, arm = None, insensitive = None, select = None;
    XtVaGetValues(b, XmNlabelType, &type, XmNlabelPixmap, &label, XmNarmPixmap, &arm,
                  XmNlabelInsensitivePixmap, &insensitive, nullptr);
    EXPECT_EQ(type, XmPIXMAP);
    // Stops the test here on None, as picture() would otherwise ask the server about a pixmap that
    // does not exist.
    ASSERT_NE(label, None);
    EXPECT_EQ(label, pixmaps.labelPixmap);
    EXPECT_EQ(arm, pixmaps.armPixmap);
    EXPECT_EQ(insensitive, pixmaps.insensitivePixmap);
    EXPECT_EQ(pixmaps.selectPixmap, static_cast<Pixmap>(None));

    Pixel foreground = RwStringToPixel(b, "#000080");
    const std::vector<std::string> home = {
        "................", "................", "................", "...##########...",
        "...#........#...", "...#........#...", "...#..####..#...", "...#..####..#...",
        "...#..####..#...", "...#..####..#...", "...#........#...", "...#........#...",
        "...##########...", "................", "................", "................",
    };
    // Label and arm image are drawn from the same data with the same foreground, so their shapes
    // agree; the next checks tell them apart by background.
    EXPECT_EQ(picture(label, foreground), home);
    EXPECT_EQ(picture(arm, foreground), home);
    // The corner is '.' in the picture above, so it shows the background: #808080 for the label
    // and the arm colour #c0c0c0 for the arm image.
    EXPECT_EQ(pixelAt(label, 0, 0), RwStringToPixel(b, "#808080"));
    EXPECT_EQ(pixelAt(arm, 0, 0), RwStringToPixel(b, "#c0c0c0"));

    // A second button in other colours shows the first one's pixmaps.
    Widget other = button("other", "#ffff00", "#ff0000", "#00ffff");
    // The pixmaps made for the first button are kept and used again, so the corner stays #808080
    // although this button is yellow.
    pixmaps.apply(other);
    Pixmap otherLabel = None;
    XtVaGetValues(other, XmNlabelPixmap, &otherLabel, XmNarmPixmap, &arm, nullptr);
    EXPECT_EQ(otherLabel, label);
    EXPECT_EQ(arm, pixmaps.armPixmap);
    EXPECT_EQ(pixelAt(otherLabel, 0, 0), RwStringToPixel(b, "#808080"));
    XtVaGetValues(other, XmNselectPixmap, &select, nullptr);
    (void)select;
}

TEST_F(RwButtonPixmapsTest, TogglesGetNoArmImageAndSelectImagesOnlyWhenGiven)
{
    Widget toggle = RwCreateManagedWidget(XmCreateToggleButton, form, "toggle");
    Pixmap before = None;
    // Remembers what the toggle held before, so that the check after apply() does not depend on
    // the toolkit's default.
    XtVaGetValues(toggle, XmNselectPixmap, &before, nullptr);
    RwButtonPixmaps plain(RwTabPopupMenuXpm(), "tb_tab_popup_menu.xpm",
                          RwTabPopupMenuInsensitiveXpm(), "tb_tab_popup_menu_i.xpm");
    plain.apply(toggle);
    EXPECT_EQ(plain.armPixmap, static_cast<Pixmap>(None));
    Pixmap select = None;
    XtVaGetValues(toggle, XmNselectPixmap, &select, nullptr);
    EXPECT_EQ(select, before);

    Pixel foreground = 0;
    // No colours are set on this toggle, so the ink to look for is its own foreground.
    XtVaGetValues(toggle, XmNforeground, &foreground, nullptr);
    EXPECT_EQ(picture(plain.labelPixmap, foreground),
              (std::vector<std::string>{".....", ".###.", ".###.", ".....", ".###.", ".....",
                                        ".###.", "....."}));
    EXPECT_EQ(picture(plain.insensitivePixmap, foreground),
              (std::vector<std::string>{".....", ".#.#.", "..#..", ".....", "..#..", ".....",
                                        "..#..", "....."}));

    Widget second = RwCreateManagedWidget(XmCreateToggleButton, form, "second");
    // Four images this time: the last two are for the selected state, sensitive and insensitive.
    RwButtonPixmaps four(RwHomeXpm(), "home.xpm", RwHomeXpm(), "home.xpm", RwTabPopupMenuXpm(),
                         "tb_tab_popup_menu.xpm", RwTabPopupMenuInsensitiveXpm(),
                         "tb_tab_popup_menu_i.xpm");
    four.apply(second);
    Pixmap selectInsensitive = None;
    XtVaGetValues(second, XmNselectPixmap, &select, XmNselectInsensitivePixmap,
                  &selectInsensitive, nullptr);
    EXPECT_EQ(select, four.selectPixmap);
    EXPECT_EQ(selectInsensitive, four.selectInsensitivePixmap);
    // Rules out that the comparison with four.selectPixmap passed because both were None.
    EXPECT_NE(select, static_cast<Pixmap>(None));
    // Compares addresses: each call must return the same shared object, not a new set of pixmaps.
    EXPECT_EQ(&RwTabPopupMenuPixmaps(), &RwTabPopupMenuPixmaps());
    EXPECT_EQ(RwTabPopupMenuPixmaps().labelData, RwTabPopupMenuXpm());
}

TEST_F(RwButtonPixmapsTest, BrokenDataIsReportedWithItsName)
{
    static const char* broken[] = {"not an image"};
    // The header is well formed, one pixel with one colour, but five hex digits cannot be split
    // evenly into red, green and blue. This data therefore fails at the colour, while the other
    // fails at the header.
    static const char* badColour[] = {"1 1 1 1", "x c #12345", "x"};
    const struct {
        const char** data;
        const char* output;
    } cases[] = {
        {broken, "Error:  Cannot convert 'broken' to a pixmap.\n"
                 "        Data does not contain a pixmap.\n"},
        {badColour, "Error:  Cannot convert 'broken' to a pixmap.\n"
                    "        Unable to allocate color.\n"},
    };
    for (const auto& c : cases) {
        // Starts at a value other than None, so that None can only come from the call.
        Pixmap pixmap = 1;
        std::string err = RwTest::captureStderr([&] {
            pixmap = RwCreatePixmapFromXpm(RwTest::display(), DefaultRootWindow(RwTest::display()),
                                           c.data, "broken", nullptr);
        });
        EXPECT_EQ(pixmap, static_cast<Pixmap>(None));
        EXPECT_EQ(err, c.output);
    }
    RwButtonPixmaps pixmaps(broken, "broken.xpm", nullptr, "none");
    Widget b = RwCreateManagedWidget(XmCreatePushButton, form, "b");
    RwTest::captureStderr([&] { pixmaps.apply(b); });
    Pixmap label = None;
    XtVaGetValues(b, XmNlabelPixmap, &label, nullptr);
    // A failed conversion gives None, but the button has to hold Motif's own marker for "no
    // pixmap", which is a different value.
    EXPECT_EQ(label, static_cast<Pixmap>(XmUNSPECIFIED_PIXMAP));  // the button shows no picture
    RwTest::show(shell);  // and draws without asking the server about a missing pixmap
}

}  // namespace
