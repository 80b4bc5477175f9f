/*
 * Turns compiled-in XPM pictures into the pixmaps of Motif buttons. An RwButtonPixmaps holds the
 * picture data and, once a widget is known, the pixmaps made from it: apply asks ensure for them,
 * ensure runs create while the label pixmap is missing, and create sends each picture through
 * convert to RwCreatePixmapFromXpm. Construction makes no X call, so an object can exist before a
 * display is open. The pixmaps stay as first made, so widgets sharing one object also share the
 * first widget's colours.
 */
#include "motif/widgets/RwButtonPixmaps.h"

#include <Xm/PushB.h>

#include <cstdio>
#include <cstring>

#include "motif/widgets/images/home.xpm"
#include "motif/widgets/images/tb_tab_popup_menu.xpm"
#include "motif/widgets/images/tb_tab_popup_menu_i.xpm"

namespace {

// Null data gives None, which is how a button without select pictures passes through create. The
// background is painted into the transparent pixels, so no shape mask is asked for.
Pixmap convert(Widget w, const char** data, const RtStr& name, bool armed)
{
    if (data == nullptr)
        return None;
    Pixel background = 0, foreground = 0, arm = 0;
    Colormap colormap = 0;
    XtVaGetValues(w, XmNbackground, &background, XmNforeground, &foreground, XmNcolormap,
                  &colormap, nullptr);
    // The arm colour is a push button resource, so it is read only for the arm image; the other
    // images leave arm at 0 and use the background instead.
    if (armed)
        XtVaGetValues(w, XmNarmColor, &arm, nullptr);
    Pixel shadowForeground, topShadow, bottomShadow, select;
    XmGetColors(XtScreen(w), colormap, background, &shadowForeground, &topShadow, &bottomShadow,
                &select);

    XpmColorSymbol symbols[4];
    std::memset(symbols, 0, sizeof(symbols));
    const char* values[4] = {"none", "foreground", "topShadowColor", "bottomShadowColor"};
    Pixel pixels[4] = {armed ? arm : background, foreground, topShadow, bottomShadow};
    for (int i = 0; i < 4; ++i) {
        // With a null name Xpm matches a picture's colour entry by its value instead of its
        // symbolic name, so an entry of "none" is drawn in pixels[0].
        symbols[i].name = nullptr;
        symbols[i].value = const_cast<char*>(values[i]);
        symbols[i].pixel = pixels[i];
    }
    XpmAttributes attributes;
    std::memset(&attributes, 0, sizeof(attributes));
    attributes.valuemask = XpmColorSymbols | XpmCloseness;
    attributes.colorsymbols = symbols;
    attributes.numsymbols = 4;
    // When a colour cannot be allocated, Xpm may settle for one already in the colormap whose
    // components are within this distance, on X's scale of 0 to 65535.
    attributes.closeness = 40000;
    return RwCreatePixmapFromXpm(XtDisplay(w), RootWindowOfScreen(XtScreen(w)), data,
                                 name.isNull() ? "" : name.c_str(), &attributes);
}

}  // namespace

RwButtonPixmaps::RwButtonPixmaps(const char** labelData_, const RtStr& labelName_,
                                 const char** insensitiveData_, const RtStr& insensitiveName_)
    : RwButtonPixmaps(labelData_, labelName_, insensitiveData_, insensitiveName_, nullptr,
                      RtStr(), nullptr, RtStr())
{
}

RwButtonPixmaps::RwButtonPixmaps(const char** labelData_, const RtStr& labelName_,
                                 const char** insensitiveData_, const RtStr& insensitiveName_,
                                 const char** selectData_, const RtStr& selectName_,
                                 const char** selectInsensitiveData_,
                                 const RtStr& selectInsensitiveName_)
    : labelData(labelData_), insensitiveData(insensitiveData_), labelName(labelName_),
      insensitiveName(insensitiveName_), selectData(selectData_),
      selectInsensitiveData(selectInsensitiveData_), selectName(selectName_),
      selectInsensitiveName(selectInsensitiveName_), labelPixmap(None), armPixmap(None),
      insensitivePixmap(None), selectPixmap(None), selectInsensitivePixmap(None)
{
}

// Each slot is tested by itself, so a repeated call fills only the gaps, including pictures that
// failed before. The arm image is the label picture again, drawn over the arm colour.
void RwButtonPixmaps::create(Widget w, bool withArm)
{
    if (labelPixmap == None)
        labelPixmap = convert(w, labelData, labelName, false);
    if (insensitivePixmap == None)
        insensitivePixmap = convert(w, insensitiveData, insensitiveName, false);
    if (selectPixmap == None)
        selectPixmap = convert(w, selectData, selectName, false);
    if (selectInsensitivePixmap == None)
        selectInsensitivePixmap = convert(w, selectInsensitiveData, selectInsensitiveName, false);
    if (withArm && armPixmap == None)
        armPixmap = convert(w, labelData, labelName, true);
}

// The label pixmap stands for the whole set: once it exists nothing more is made here, and while
// it is None each call tries again.
void RwButtonPixmaps::ensure(Widget w, bool withArm)
{
    if (labelPixmap == None)
        create(w, withArm);
}

void RwButtonPixmaps::ensure(Widget w)
{
    ensure(w, XmIsPushButton(w) != False);
}

void RwButtonPixmaps::apply(Widget w)
{
    ensure(w);
    // Motif asks the server about any pixmap it is given, and None is no
    // drawable: an image that failed goes in as no pixmap at all.
    auto shown = [](Pixmap p) { return p == None ? XmUNSPECIFIED_PIXMAP : p; };
    XtVaSetValues(w, XmNlabelType, XmPIXMAP, XmNlabelPixmap, shown(labelPixmap),
                  XmNlabelInsensitivePixmap, shown(insensitivePixmap), nullptr);
    if (XmIsPushButton(w))
        XtVaSetValues(w, XmNarmPixmap, shown(armPixmap), nullptr);
    // Without a select pixmap the widget keeps whatever select resources it already has.
    if (selectPixmap != None)
        XtVaSetValues(w, XmNselectPixmap, selectPixmap, XmNselectInsensitivePixmap,
                      selectInsensitivePixmap, nullptr);
}

// The name serves only the messages and must not be null, since it is printed with %s.
Pixmap RwCreatePixmapFromXpm(Display* display, Drawable drawable, const char** data,
                             const char* name, XpmAttributes* attributes)
{
    Pixmap pixmap = None;
    int status = XpmCreatePixmapFromData(display, drawable, const_cast<char**>(data), &pixmap,
                                         nullptr, attributes);
    if (status == XpmSuccess) {
        return pixmap;
    }
    // This status is a warning: Xpm made the image but could not get a colour as asked, so the
    // pixmap is still handed to the caller.
    if (status == XpmColorError) {
        std::fprintf(stderr, "Warning:  Cannot allocate color for pixmap '%s'.\n", name);
        std::fflush(stderr);
        return pixmap;
    }
    std::fprintf(stderr, "Error:  Cannot convert '%s' to a pixmap.\n", name);
    switch (status) {
    case XpmColorFailed: std::fprintf(stderr, "        Unable to allocate color.\n"); break;
    case XpmNoMemory: std::fprintf(stderr, "        Out of memory.\n"); break;
    case XpmFileInvalid: std::fprintf(stderr, "        Data does not contain a pixmap.\n"); break;
    case XpmOpenFailed: std::fprintf(stderr, "        Could not open file.\n"); break;
    default: break;
    }
    std::fflush(stderr);
    if (pixmap != None)
        XFreePixmap(display, pixmap);
    return None;
}

const char** RwHomeXpm()
{
    return home_xpm;
}

const char** RwTabPopupMenuXpm()
{
    return tb_tab_popup_menu_xpm;
}

const char** RwTabPopupMenuInsensitiveXpm()
{
    return tb_tab_popup_menu_i_xpm;
}

namespace {

// Made during static initialisation, as the tab box expects it.
RwButtonPixmaps gTabPopupMenuPixmaps(tb_tab_popup_menu_xpm, "tb_tab_popup_menu.xpm",
                                     tb_tab_popup_menu_i_xpm, "tb_tab_popup_menu_i.xpm");

}  // namespace

RwButtonPixmaps& RwTabPopupMenuPixmaps()
{
    return gTabPopupMenuPixmaps;
}
