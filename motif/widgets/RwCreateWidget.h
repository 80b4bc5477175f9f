// Widget creation through Motif's creator functions. Nothing here manages a
// widget unless its name says so.
#ifndef RW_CREATE_WIDGET_H
#define RW_CREATE_WIDGET_H

#include <Xm/Xm.h>

#include "motif/widgets/RwArgList.h"

typedef Widget (*RwCreator)(Widget parent, String name, ArgList args, Cardinal count);

Widget RwCreateWidget(RwCreator creator, Widget parent, const char* name, Arg* args, int count);
Widget RwCreateWidget(RwCreator creator, Widget parent, const char* name,
                      const RwArgList& args = RwArgList());
Widget RwCreateManagedWidget(RwCreator creator, Widget parent, const char* name, Arg* args,
                             int count);
Widget RwCreateManagedWidget(RwCreator creator, Widget parent, const char* name,
                             const RwArgList& args = RwArgList());

// Resource name, value pairs up to a null name.
Widget RwCreateWidgetVa(RwCreator creator, Widget parent, const char* name, ...);
Widget RwCreateManagedWidgetVa(RwCreator creator, Widget parent, const char* name, ...);
// A copy of base followed by the pairs.
Widget RwCreateWidgetVa(RwCreator creator, Widget parent, const char* name, const RwArgList& base,
                        const char* firstName, ...);
Widget RwCreateManagedWidgetVa(RwCreator creator, Widget parent, const char* name,
                               const RwArgList& base, const char* firstName, ...);

// A managed, sensitive button with the label, the process-wide shadow and
// the callback on callbackName; mnemonic 0 sets none.
Widget RwCreateButton(Widget parent, const char* name, const char* label, XtCallbackProc callback,
                      XtPointer clientData, char mnemonic, RwCreator creator,
                      const char* callbackName);
// The pulldown "<name>_pulldown" under the cascade "<name>_cascade"; returns
// the pulldown. The help form also makes the cascade the bar's help widget.
Widget RwCreateMenu(Widget menuBar, const char* name, const char* label, char mnemonic);
Widget RwCreateHelpMenu(Widget menuBar, const char* name, const char* label, char mnemonic);

void RwDestroyWidget(Widget w);

#endif
