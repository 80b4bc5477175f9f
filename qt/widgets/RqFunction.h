// Qt objects whose one slot runs the callable they hold, so that a signal
// can reach a toolkit-neutral object.
#ifndef RQ_FUNCTION_H
#define RQ_FUNCTION_H

#include <QObject>

#include "base/RtFunction.h"

class RqFunction : public QObject, public RtFunction<void()>
{
    Q_OBJECT

public:
    explicit RqFunction(QObject* parent = nullptr) : QObject(parent) {}

    // signal as given by SIGNAL(); false when Qt refuses the connection.
    bool connect(QObject* sender, const char* signal);

public slots:
    void slot();
};

class RqFunctionIntInt : public QObject, public RtFunction<void(int, int)>
{
    Q_OBJECT

public:
    explicit RqFunctionIntInt(QObject* parent = nullptr) : QObject(parent) {}

    bool connect(QObject* sender, const char* signal);

public slots:
    void slot(int a, int b);
};

#endif
