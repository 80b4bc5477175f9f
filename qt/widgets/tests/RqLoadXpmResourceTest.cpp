/*
 * Checks how XPM text is turned into a pixmap whose symbolic colours come from a QPalette. The
 * tests climb from single colour values, through substitution in a whole text and image building,
 * to RqLoadXpmResource reading compiled-in resources. They all use the fixed palette of
 * testPalette(), so expected colours can be worked out by hand. Parse errors are printed to
 * stderr, so tests of failing input capture that stream around the call. QPixmapCache is shared by
 * the whole process and is cleared before each test.
 */
#include "qt/widgets/RqLoadXpmResource.h"

#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QResource>

#include "qt/widgets/tests/RqTestApp.h"

// Outside any namespace, as the resource macro needs.
static void registerTestResources()
{
    // The macro declares the resource's init function itself, so inside a namespace it would name
    // a different function and fail to link.
    Q_INIT_RESOURCE(images);
    Q_INIT_RESOURCE(xpmtest);
}

namespace {

// The three roles have clearly different colours, and Dark and WindowText differ in every channel,
// so a mixed-up role or channel shows in the results.
QPalette testPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Light, QColor::fromRgbF(0.8, 0.8, 0.8));
    palette.setColor(QPalette::Dark, QColor(0x12, 0x34, 0x56));
    palette.setColor(QPalette::WindowText, QColor(0xc8, 0x64, 0x20));
    return palette;
}

class RqLoadXpmResourceTest : public RqWidgetTest
{
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base class's one of the same name, so the base setup runs
        // only because it is called here.
        RqWidgetTest::SetUpTestSuite();
        registerTestResources();
    }
    // Loads are cached under the key the caller passes; a pixmap left from an earlier test could
    // otherwise satisfy a load here without the resource being read.
    void SetUp() override { QPixmapCache::clear(); }
};

} // namespace

TEST_F(RqLoadXpmResourceTest, ColourValues)
{
    // A factor scales each channel: 0.8 x 0.5 is 0.4, or 102 of 255, hence #666666. A suffix that
    // is not a usable factor leaves the base colour unscaled, and a value that resolves to no
    // colour comes back unchanged, with its case kept.
    const QMap<QString, QColor> table = RqXpmColourTable(testPalette());
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"topShadow_x1.50", "#ffffff"}, // 0.8 x 1.5 clamped to 1
        {"topShadow_x0.50", "#666666"},
        {"bottomShadow", "#123456"},
        {"bottomShadow_", "#123456"},     // no factor after the bar
        {"bottomShadow_y2", "#123456"},   // not an "_x" factor
        {"foreground", "#c86420"},
        {"NONE", "NONE"},
        {"None", "None"},
        {"#abc", "#abc"},
        {"red", "#ff0000"},
        {"dark1", "dark1"},
        {"background_x2", "background_x2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RqXpmColourValue(QString::fromLatin1(c.value), table).toStdString(),
                  c.expected)
            << c.value;
}

TEST_F(RqLoadXpmResourceTest, RewritesOnlyColourValues)
{
    // The double space in the header, the tab and the "s top" entry must all survive: only the
    // value after the "c" key is replaced, and "none" stays. The result then splits into four
    // strings: header, two colours and one pixel row.
    const QByteArray text = "/* XPM */\nstatic char* x[] = {\n\"2  1 2 1\",\n"
                            "\"a\tc topShadow_x1.50 s top\",\n\". c none\",\n\"a.\"\n};\n";
    QByteArray out;
    ASSERT_TRUE(RqSubstituteXpmColours(text, RqXpmColourTable(testPalette()), &out));
    EXPECT_EQ(out.toStdString(), "/* XPM */\nstatic char* x[] = {\n\"2  1 2 1\",\n"
                                 "\"a\tc #ffffff s top\",\n\". c none\",\n\"a.\"\n};\n");
    const std::vector<QByteArray> strings = RqXpmStrings(out);
    ASSERT_EQ(strings.size(), 4u);
    EXPECT_EQ(strings[0], QByteArray("2  1 2 1"));
    EXPECT_EQ(strings[3], QByteArray("a."));
}

TEST_F(RqLoadXpmResourceTest, QuotedStringsKeepEscapes)
{
    // Only a string that opens its line, after blanks, counts. That skips "second" and "this", and
    // the unterminated "open is dropped without swallowing the next line. Escapes are undone in
    // the returned strings.
    const std::vector<QByteArray> strings =
        RqXpmStrings("  \"a\\\"b\\\\\" \"second\"\nnot \"this\"\n\"open\n\t\"last\"");
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(strings[0], QByteArray("a\"b\\"));
    EXPECT_EQ(strings[1], QByteArray("last"));
}

TEST_F(RqLoadXpmResourceTest, MalformedTextsGiveTheirMessage)
{
    // The cases follow the order of parsing: width, height, colour count, characters per pixel,
    // then one string per colour. A header announcing one colour with no string after it therefore
    // fails on the missing quote.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"no string at all", "Expecting '\"' character.\n"},
        {"\"\"", "Expecting width.\n"},
        {"\"16 \"", "Expecting width.\n"},
        {"\"16\"", "Expecting whitespace.\n"},
        {"\"16 16 \"", "Expecting num colors.\n"},
        {"\"16 16 x 1\"", "Expecting numeric value for num colors.\n"},
        {"\"16 16 2\"", "Expecting whitespace.\n"},
        {"\"16 16 2 \"", "Expecting color width.\n"},
        {"\"16 16 2 q\"", "Expecting numeric value for color width.\n"},
        {"\"1 1 1 1\",", "Expecting '\"' character.\n"},
        {"\"1 1 1 1\", \" c red\"", "Expecting color symbol.\n"},
        {"\"1 1 1 1\", \"a\"", "Expecting whitespace.\n"},
        {"\"1 1 1 1\", \"a \"", "Expecting color key.\n"},
        {"\"1 1 1 1\", \"a m red\"", "Unsupported color key \"m\".\n"},
        {"\"1 1 1 1\", \"a c\"", "Expecting whitespace.\n"},
        {"\"1 1 1 1\", \"a c \"", "Expecting color.\n"},
        {"\"1 1 1 1\", \"a c red", "Expecting '\"' character.\n"},
    };
    const QMap<QString, QColor> table = RqXpmColourTable(testPalette());
    for (const Case& c : cases) {
        QByteArray out;
        // Capture begins anew for each case, so the comparison sees the message of that case alone
        // and also proves that nothing else was printed.
        testing::internal::CaptureStderr();
        const bool ok = RqSubstituteXpmColours(c.text, table, &out);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.text;
        EXPECT_EQ(err, c.message) << c.text;
    }
}

TEST_F(RqLoadXpmResourceTest, ImageNeedsEveryLineItsHeaderNames)
{
    QImage image;
    testing::internal::CaptureStderr();
    // The header promises two rows but one follows. The next calls pass no strings at all, then a
    // huge size backed by a single row; each must be refused with a false return.
    EXPECT_FALSE(RqXpmImage({"2 2 1 1", "a c red", "aa"}, &image));
    EXPECT_FALSE(RqXpmImage({}, &image));
    EXPECT_FALSE(RqXpmImage({"100000 100000 1 1", "a c red", "a"}, &image));
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(RqXpmImage({"2 2 1 1", "a c red", "aa", "aa"}, &image));
    EXPECT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 0));
}

TEST_F(RqLoadXpmResourceTest, PixmapTakesThePaletteColours)
{
    QPixmap pixmap;
    ASSERT_TRUE(RqLoadXpmResource(&pixmap, ":/test/shades.xpm", "shades", testPalette()));
    // A fixed format with alpha makes the pixel values comparable whatever format the pixmap is
    // stored in.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(image.size(), QSize(5, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(qAlpha(image.pixel(2, 0)), 0);
    EXPECT_EQ(image.pixel(3, 0), qRgb(255, 0, 0));
    // Half of the WindowText colour: c8, 64, 20 become 64, 32, 10 in hex.
    EXPECT_EQ(image.pixel(4, 0), qRgb(0x64, 0x32, 0x10));
}

TEST_F(RqLoadXpmResourceTest, UnsupportedKeyGivesNoPixmap)
{
    QPixmap pixmap(3, 3);
    // The cache key changes when a pixmap is replaced or altered, so an equal key afterwards
    // proves that the failed load left the caller's pixmap alone.
    const qint64 before = pixmap.cacheKey();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RqLoadXpmResource(&pixmap, ":/test/badkey.xpm", "badkey", testPalette()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unsupported color key \"m\".\n");
    EXPECT_EQ(pixmap.cacheKey(), before);
    // A failed load must not leave an entry behind, or the next request for that key would appear
    // to succeed.
    QPixmap cached;
    EXPECT_FALSE(QPixmapCache::find("badkey", &cached));
}

TEST_F(RqLoadXpmResourceTest, MissingResourceFails)
{
    QPixmap pixmap;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RqLoadXpmResource(&pixmap, ":/test/absent.xpm", "absent", testPalette()));
    // An absent resource gives the same message as a text without any quoted string.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Expecting '\"' character.\n");
}

TEST_F(RqLoadXpmResourceTest, SameCacheKeyReturnsTheFirstPixmap)
{
    QPixmap first, second;
    ASSERT_TRUE(RqLoadXpmResource(&first, ":/test/shades.xpm", "shared", testPalette()));
    // The second load differs only in its Dark colour, yet gets the first pixmap: a cache hit
    // ignores the palette. Callers who want other colours must therefore pass another key.
    QPalette other = testPalette();
    other.setColor(QPalette::Dark, Qt::green);
    ASSERT_TRUE(RqLoadXpmResource(&second, ":/test/shades.xpm", "shared", other));
    EXPECT_EQ(second.toImage().pixel(1, 0), first.toImage().pixel(1, 0));
    EXPECT_EQ(second.toImage().convertToFormat(QImage::Format_ARGB32).pixel(1, 0),
              qRgb(0x12, 0x34, 0x56));
}

TEST_F(RqLoadXpmResourceTest, CompiledInImagesAreRegisteredCompressedAndReadable)
{
    struct Case {
        const char* name;
        int width;
        int height;
    } cases[] = {
        {"home", 16, 16},       {"thumbwheel1H", 120, 16}, {"thumbwheel2H", 120, 16},
        {"thumbwheel3H", 120, 16}, {"thumbwheel4H", 120, 16}, {"play", 62, 16},
        {"stop", 62, 16},       {"reverse", 24, 16},      {"revstop", 24, 16},
        {"firstframe", 44, 16}, {"lastframe", 44, 16},    {"prevframe", 44, 16},
        {"nextframe", 44, 16},
    };
    for (const Case& c : cases) {
        const QString path = QStringLiteral(":/images/") + c.name + QStringLiteral(".xpm");
        QResource resource(path);
        ASSERT_TRUE(resource.isValid()) << c.name;
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::ZlibCompression) << c.name;
        QPixmap pixmap;
        // The path doubles as the cache key, which gives each image its own entry; a shared key
        // would return the first image for all of them.
        ASSERT_TRUE(RqLoadXpmResource(&pixmap, path, path, testPalette())) << c.name;
        EXPECT_EQ(pixmap.size(), QSize(c.width, c.height)) << c.name;
    }
    QPixmap home;
    ASSERT_TRUE(RqLoadXpmResource(&home, ":/images/home.xpm", "home", testPalette()));
    const QImage image = home.toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(3, 3), qRgb(0xc8, 0x64, 0x20)); // outline in the foreground colour
    EXPECT_EQ(image.pixel(7, 7), qRgb(0xc8, 0x64, 0x20)); // inner square
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}
