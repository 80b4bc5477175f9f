// The top-level window of stagemap-qt and its 3-D view.
#ifndef QT_MAIN_WINDOW_H
#define QT_MAIN_WINDOW_H

#include <QMainWindow>

#include "qt/viewer/RagqSceneManip.h"

class QShowEvent;

class MainWindow : public QMainWindow
{
public:
    MainWindow() : QMainWindow(nullptr) {}
};

// Opens at least 1024 x 768; once shown the user may make it smaller.
class QtSceneManip : public RagqSceneManip
{
public:
    explicit QtSceneManip(QWidget* parent) : RagqSceneManip(parent) {}

protected:
    void showEvent(QShowEvent* event) override;
};

#endif
