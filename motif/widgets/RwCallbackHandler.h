// Xt callbacks that reach member functions of an object. While a bound
// callback runs, the current widget, client data and call data are set.
#ifndef RW_CALLBACK_HANDLER_H
#define RW_CALLBACK_HANDLER_H

#include <Xm/Xm.h>

#include "base/RtArray.h"

template <class T>
class RwCallbackHandler
{
public:
    typedef void (T::*Member)(XtPointer clientData, XtPointer callData);

    explicit RwCallbackHandler(T* object_)
        : currentWidget(nullptr), currentClientData(nullptr), currentCallData(nullptr),
          object(object_), resolveObject(nullptr)
    {
    }
    // For a handler that is a base of its own object: the object is found
    // at the first callback, once it is fully constructed.
    typedef T* (*Resolver)(RwCallbackHandler* handler);
    explicit RwCallbackHandler(Resolver resolver)
        : currentWidget(nullptr), currentClientData(nullptr), currentCallData(nullptr),
          object(nullptr), resolveObject(resolver)
    {
    }
    RwCallbackHandler(const RwCallbackHandler&) = delete;
    RwCallbackHandler& operator=(const RwCallbackHandler&) = delete;

    // Registrations on widgets that outlive the handler are taken back, so
    // that no callback reaches a deleted object.
    ~RwCallbackHandler()
    {
        for (int i = 0; i < bindings.count; ++i) {
            Binding* b = bindings[i];
            if (b->widget != nullptr) {
                XtRemoveCallback(b->widget, b->callbackName, called, b);
                XtRemoveCallback(b->widget, XmNdestroyCallback, widgetDestroyed, b);
            }
            delete b;
        }
        bindings.resize(0);
    }

    void addCallback(Widget w, const char* callbackName, Member member, XtPointer clientData)
    {
        if (object == nullptr && resolveObject != nullptr)
            object = resolveObject(this);
        Binding* b = new Binding{this, clientData, member, w, callbackName};
        bindings.append(b);
        XtAddCallback(w, callbackName, called, b);
        XtAddCallback(w, XmNdestroyCallback, widgetDestroyed, b);
    }

    void addValueChangedCallback(Widget toggle, Member member, XtPointer clientData)
    {
        addCallback(toggle, XmNvalueChangedCallback, member, clientData);
    }

    Widget currentWidget;
    XtPointer currentClientData;
    XtPointer currentCallData;
    T* object;

private:
    Resolver resolveObject;

    struct Binding {
        RwCallbackHandler* handler;
        XtPointer clientData;
        Member member;
        Widget widget;  // null once destroyed
        const char* callbackName;
    };

    static void called(Widget w, XtPointer closure, XtPointer callData)
    {
        Binding* b = static_cast<Binding*>(closure);
        RwCallbackHandler* h = b->handler;
        if (h->object == nullptr && h->resolveObject != nullptr)
            h->object = h->resolveObject(h);
        h->currentWidget = w;
        h->currentClientData = b->clientData;
        h->currentCallData = callData;
        (h->object->*(b->member))(b->clientData, callData);
        h->currentWidget = nullptr;
        h->currentClientData = nullptr;
        h->currentCallData = nullptr;
    }

    static void widgetDestroyed(Widget, XtPointer closure, XtPointer)
    {
        static_cast<Binding*>(closure)->widget = nullptr;
    }

public:
    RtDArray<Binding*> bindings;
};

#endif
