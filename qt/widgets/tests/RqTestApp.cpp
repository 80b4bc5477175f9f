#include "qt/widgets/tests/RqTestApp.h"

#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

QApplication* RqTestApplication()
{
    static QApplication* app = nullptr;
    if (!app) {
        // Real windows on the test's X server, never the offscreen platform.
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "qtwidgetstest";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
    }
    return app;
}

void RqWidgetTest::SetUpTestSuite()
{
    RqTestApplication();
}

void RqWidgetTest::TearDown()
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        if (top->isVisible() && !top->parentWidget())
            delete top;
    }
    QApplication::processEvents();
}

bool RqWaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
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

namespace {

void pollModal(const std::function<void(QWidget*)>& answer,
               const std::shared_ptr<QElapsedTimer>& timer, int timeoutMs, bool required)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
        answer(modal);
        return;
    }
    if (timer->elapsed() > timeoutMs) {
        if (required)
            ADD_FAILURE() << "no modal widget appeared";
        return;
    }
    QTimer::singleShot(5, [answer, timer, timeoutMs, required] {
        pollModal(answer, timer, timeoutMs, required);
    });
}

} // namespace

void RqAnswerModal(const std::function<void(QWidget*)>& answer, int timeoutMs, bool required)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    QTimer::singleShot(0, [answer, timer, timeoutMs, required] {
        pollModal(answer, timer, timeoutMs, required);
    });
}
