// A compact pair of auto-repeating up and down arrows with a label beside them.
#ifndef RW_INC_DEC_H
#define RW_INC_DEC_H

#include <Xm/Xm.h>

#include "base/RtStr.h"
#include "motif/widgets/RwArgList.h"
#include "motif/widgets/RwAutoRepeat.h"

class RwIncDec
{
public:
    typedef void (*Function)(RwIncDec* incDec, XtPointer clientData);

    RwIncDec();
    RwIncDec(const RwIncDec&) = delete;
    RwIncDec& operator=(const RwIncDec&) = delete;
    ~RwIncDec();

    // The container is left unmanaged.
    void build(Widget parent, const RtStr& name, const RwArgList& args = RwArgList());
    void manage();
    void unmanage();
    void setLabel(const RtStr& text);
    // After a change of the arrows' sensitivity.
    void redrawArrows();

    RtStr labelText;
    Function incCallback;
    Function decCallback;
    XtPointer clientData;
    Widget container;
    Widget incButton;
    Widget decButton;
    Widget label;
    RwAutoRepeat incRepeat;
    RwAutoRepeat decRepeat;

private:
    void forget();
    static void containerDestroyed(Widget w, XtPointer self, XtPointer callData);
    static void incActivated(Widget w, XtPointer self, XtPointer callData);
    static void decActivated(Widget w, XtPointer self, XtPointer callData);
};

#endif
