// Pictures for buttons from XPM data compiled into the program, turned into
// pixmaps in the colours of the first button they are applied to:
// transparent pixels take its background (the arm image its arm colour),
// the symbolic colours its foreground and shadow colours.
#ifndef RW_BUTTON_PIXMAPS_H
#define RW_BUTTON_PIXMAPS_H

#include <X11/xpm.h>
#include <Xm/Xm.h>

#include "base/RtStr.h"

class RwButtonPixmaps
{
public:
    RwButtonPixmaps(const char** labelData, const RtStr& labelName, const char** insensitiveData,
                    const RtStr& insensitiveName);
    RwButtonPixmaps(const char** labelData, const RtStr& labelName, const char** insensitiveData,
                    const RtStr& insensitiveName, const char** selectData,
                    const RtStr& selectName, const char** selectInsensitiveData,
                    const RtStr& selectInsensitiveName);
    RwButtonPixmaps(const RwButtonPixmaps&) = delete;
    RwButtonPixmaps& operator=(const RwButtonPixmaps&) = delete;

    // Makes the missing pixmaps that have data, in w's colours.
    void create(Widget w, bool withArm);
    void ensure(Widget w, bool withArm);
    // With an arm image for push buttons.
    void ensure(Widget w);
    void apply(Widget w);

    const char** labelData;
    const char** insensitiveData;
    RtStr labelName;
    RtStr insensitiveName;
    const char** selectData;
    const char** selectInsensitiveData;
    RtStr selectName;
    RtStr selectInsensitiveName;
    Pixmap labelPixmap;
    Pixmap armPixmap;
    Pixmap insensitivePixmap;
    Pixmap selectPixmap;
    Pixmap selectInsensitivePixmap;
};

// None on failure, with the reason on standard error.
Pixmap RwCreatePixmapFromXpm(Display* display, Drawable drawable, const char** data,
                             const char* name, XpmAttributes* attributes);

// The compiled-in images.
const char** RwHomeXpm();                // 16 x 16 home button
const char** RwTabPopupMenuXpm();        // 5 x 8 menu bars
const char** RwTabPopupMenuInsensitiveXpm();

// The tab box's popup-menu button pictures, one for the process.
RwButtonPixmaps& RwTabPopupMenuPixmaps();

#endif
