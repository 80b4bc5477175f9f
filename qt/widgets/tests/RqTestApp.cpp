/*
 * Supplies what the widget tests share: one QApplication per process, clean-up between tests,
 * waiting, and helpers that measure drawn widgets or answer modal dialogs. The application is
 * created by the first fixture that needs it and deleted by a gtest environment registered at the
 * same moment. Waiting is done by running the event loop, never by blocking it, since widgets are
 * only shown, painted and closed from there.
 */
#include "qt/widgets/tests/RqTestApp.h"

#include <algorithm>
#include <map>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QSlider>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "base/tests/RtTestSupport.h"

namespace {

// Owned here: RqTestApplication sets it once, and the environment's TearDown deletes it and sets
// it back to null.
QApplication* app = nullptr;

// Ends the application after the last test, while gtest still runs, so that
// Qt hands back what its platform plug-in took.
class ApplicationEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // The xcb plug-in loads Mesa for GLX.
        RtTest::keepLoadedLibraries();
        delete app;
        app = nullptr;
    }
};

} // namespace

QApplication* RqTestApplication()
{
    // The environment variables must be set before the constructor runs, because Qt reads them
    // while it starts the platform plug-in.
    if (!app) {
        // Real windows on the test's X server, never the offscreen platform.
        qputenv("QT_QPA_PLATFORM", "xcb");
        // No session bus: the tests need none, and libdbus keeps what a
        // connection read to the end of the process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        // QApplication keeps references to argc and argv as long as it lives, so they are static
        // and not locals.
        static int argc = 1;
        static char name[] = "qtwidgetstest";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
    }
    return app;
}

void RqWidgetTest::SetUpTestSuite()
{
    RqTestApplication();
}

// Runs after the test body has returned, so widgets on its stack are already destroyed and do not
// appear in the list.
void RqWidgetTest::TearDown()
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        if (top->isVisible() && !top->parentWidget())
            delete top;
    }
    // Handles what the deletions left in the event queue before the next test begins.
    QApplication::processEvents();
}

bool RqWaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. Each qWait runs the event loop, which gives the condition a chance to change.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

bool RqShowAndWait(QWidget* widget)
{
    widget->show();
    return QTest::qWaitForWindowExposed(widget, 5000);
}

QRect RqSliderPartRect(QSlider* slider, QStyle::SubControl part)
{
    // Filled in by hand, because the slider's own initStyleOption is protected.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    option.sliderValue = slider->value();
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, part, slider);
}

namespace {

// Pixels of the line edit's text line that differ from the most common
// colour there, its background: the rows of one line of its font, centred
// as the line edit draws it, between the text margins where it clips.
int TextPixels(QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    const int lineHeight = edit->fontMetrics().height();
    // Centres one font line in the contents, rounding an odd remainder up: with contents 22 high
    // and a line of 17, the offset is (22 - 17 + 1) / 2 = 3. The intersection with the widget's
    // rectangle keeps image.pixel within the image.
    const QRect area =
        QRect(contents.x(), contents.y() + (contents.height() - lineHeight + 1) / 2,
              contents.width(), lineHeight) &
        edit->rect();
    const QImage image = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    // The largest count is taken as the background. If 1500 of 1700 pixels share one colour, the
    // result is 200 text pixels.
    int background = 0;
    for (const auto& c : counts)
        background = std::max(background, c.second);
    return area.width() * area.height() - background;
}

void pollModal(const std::function<void(QWidget*)>& answer,
               const std::shared_ptr<QElapsedTimer>& timer, int timeoutMs, bool required)
{
    QWidget* modal = QApplication::activeModalWidget();
    // Looked at before the clock, so a modal widget that appears late is still answered. After the
    // answer no new timer is started, so the callback runs once at most.
    if (modal && modal->isVisible()) {
        answer(modal);
        return;
    }
    if (timer->elapsed() > timeoutMs) {
        if (required)
            ADD_FAILURE() << "no modal widget appeared";
        return;
    }
    // Returns to the event loop between polls, because the awaited dialog can only appear if that
    // loop runs. The copies captured here keep the callback and the shared timer alive, but
    // whatever the callback itself holds by reference must last until it has run.
    QTimer::singleShot(5, [answer, timer, timeoutMs, required] {
        pollModal(answer, timer, timeoutMs, required);
    });
}

} // namespace

::testing::AssertionResult RqShowsWholeText(QLineEdit* edit)
{
    const QString text = edit->text();
    if (edit->hasFocus())
        return ::testing::AssertionFailure() << "the field of \"" << text.toStdString()
                                             << "\" has the focus";
    // The twin copies the settings that affect drawing and keeps the same height, so a difference
    // in the pixel counts comes from the width alone. It is never shown, as grab can paint a
    // hidden widget.
    QLineEdit twin;
    twin.setStyle(edit->style());
    twin.setFont(edit->font());
    twin.setPalette(edit->palette());
    twin.setFrame(edit->hasFrame());
    twin.setTextMargins(edit->textMargins());
    twin.setAlignment(edit->alignment());
    twin.setEnabled(edit->isEnabled());
    twin.setReadOnly(edit->isReadOnly());
    twin.setText(text);
    // The full advance of the text is added to the field's own width, with 100 pixels to spare for
    // frame and margins.
    twin.resize(edit->width() + edit->fontMetrics().horizontalAdvance(text) + 100, edit->height());
    const int shown = TextPixels(edit);
    const int whole = TextPixels(&twin);
    // A twin without text pixels proves nothing, so an empty text counts as a failure.
    if (whole > 0 && shown == whole)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "\"" << text.toStdString() << "\" shows " << shown << " of its " << whole
        << " text pixels in a field " << edit->width() << " pixels wide";
}

void RqAnswerModal(const std::function<void(QWidget*)>& answer, int timeoutMs, bool required)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // Returns at once. The first poll happens when the caller enters an event loop, usually
    // through the dialog's exec.
    QTimer::singleShot(0, [answer, timer, timeoutMs, required] {
        pollModal(answer, timer, timeoutMs, required);
    });
}
