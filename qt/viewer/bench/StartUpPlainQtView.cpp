// The floor of the Qt viewer's start-up: the plain program's reading and
// drawing (StartUpPlainDraw) in a QGLWidget of 1024 x 768 as the only window
// of a QApplication, so that Qt's own start-up (plugins, fonts, the widget's
// GL context) is counted as it is in the viewer. Every id is also painted
// once by Qt's raster painter in the viewer's label font onto pages that go
// to GL textures: what a Qt program must do to show the ids in Qt's font
// (the quads still take the plain program's digits). Then it waits until it
// is killed.
//
//   StartUpPlainQtView FILE.cal
#include <GL/gl.h>

#include <cstdio>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QGLWidget>
#include <QImage>
#include <QPainter>

#include "viewer/bench/StartUpPlainDraw.h"

namespace {

class PlainView : public QGLWidget
{
public:
    explicit PlainView(const std::vector<CameraRecord>& cameras) : cameras(cameras) {}

protected:
    void paintGL() override
    {
        // Mesa's software driver can hand the first frame a buffer of the
        // window's older size, found out at the first clear; such a frame
        // is passed over, not counted.
        glClear(GL_COLOR_BUFFER_BIT);
        if (!backBufferCovers()) {
            update();
            return;
        }
        paintIds();
        PlainDraw(cameras, width(), height());
    }

private:
    void paintIds()
    {
        QFont font(QStringLiteral("helvetica"), -1);
        font.setPixelSize(12);
        const QFontMetrics metrics(font);
        const int size = 1024, rowHeight = metrics.height() + 1;
        QImage page(size, size, QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::transparent);
        QPainter* painter = new QPainter(&page);
        auto upload = [&] {
            delete painter;
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         page.constBits());
        };
        auto begin = [&] {
            painter = new QPainter(&page);
            painter->setPen(Qt::white);
            painter->setFont(font);
        };
        begin();
        int x = 0, y = 0;
        for (size_t i = 1; i <= cameras.size(); ++i) {
            const QString id = QString::number(i);
            const int w = metrics.horizontalAdvance(id) + 1;
            if (x + w > size) {
                x = 0;
                y += rowHeight;
            }
            if (y + rowHeight > size) {
                upload();
                page.fill(Qt::transparent);
                begin();
                y = 0;
            }
            painter->drawText(x, y + metrics.ascent(), id);
            x += w;
        }
        upload();
    }

    bool backBufferCovers()
    {
        GLubyte pixel[4] = {1, 2, 3, 4};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(width() - 1, height() - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return !(pixel[0] == 1 && pixel[1] == 2 && pixel[2] == 3 && pixel[3] == 4);
    }

    const std::vector<CameraRecord>& cameras;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.cal\n", argv[0]);
        return 2;
    }
    const std::vector<CameraRecord> cameras = PlainReadCameras(argv[1]);
    if (cameras.empty()) {
        std::fprintf(stderr, "%s: no cameras\n", argv[1]);
        return 1;
    }
    PlainView view(cameras);
    view.setWindowTitle("StartUpPlainQtView");
    view.resize(1024, 768);
    view.show();
    return app.exec();
}
