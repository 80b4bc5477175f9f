/*
 * Connects a Qt signal to the object's own slot, which then runs the callable that the object
 * holds.
 */
#include "qt/widgets/RqFunction.h"

bool RqFunction::connect(QObject* sender, const char* signal)
{
    return bool(QObject::connect(sender, signal, this, SLOT(slot())));
}

void RqFunction::slot()
{
    call();
}

bool RqFunctionIntInt::connect(QObject* sender, const char* signal)
{
    return bool(QObject::connect(sender, signal, this, SLOT(slot(int, int))));
}

void RqFunctionIntInt::slot(int a, int b)
{
    call(a, b);
}
