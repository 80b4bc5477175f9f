// stagemap-qt: the camera-setup viewer on Qt.
#include <iostream>

#include <QtGlobal>

#include "qt/viewer/QtCommandLineHandler.h"

int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(images);
    QtCommandLineHandler handler;
    return appMain(argc, argv, handler, std::cerr);
}
