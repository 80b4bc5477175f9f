// A form whose children stand in one row (or one column), centred across it
// and spaced evenly along it, laid out again whenever the form changes.
#ifndef RW_ROW_COLUMN_FORM_H
#define RW_ROW_COLUMN_FORM_H

#include <Xm/Xm.h>

#include <cstdint>

#include "motif/widgets/RwArgList.h"

class RwRowColumnForm
{
public:
    static const int64_t kTag = 0x9A7E5;

    RwRowColumnForm();

    // An unmanaged XmForm; the children are the caller's.
    void create(Widget parent, const char* name, const RwArgList& args);
    void setVertical(int vertical);
    void show();
    void hide();
    // Takes the handlers off the form; call it before deleting the object
    // while the form lives.
    void detach();
    void layout();

    int64_t tag;
    Widget form;  // null before create and after the form is destroyed
    int32_t vertical;
    bool attached;

private:
    void attach();
    static void structureChanged(Widget, XtPointer self, XEvent*, Boolean*);
    static void formDestroyed(Widget, XtPointer self, XtPointer);
};

#endif
