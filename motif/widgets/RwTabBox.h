// A row of named tabs above a page area, drawn by the program since Motif
// has no tab widget: the current tab opens into its page, the others stand
// darker on a raised line. One work-area form per tab; only the current
// tab's is mapped.
#ifndef RW_TAB_BOX_H
#define RW_TAB_BOX_H

#include <X11/Intrinsic.h>

#include <cstdint>
#include <vector>

#include "base/RtArray.h"
#include "base/RtStr.h"
#include "motif/widgets/RwArgList.h"
#include "viewer/RuTabBox.h"

class RwTabBox;

struct RwTab {
    RtStr name;  // also the label text
    void* page = nullptr;
    int32_t hasPopup = 0;
    Widget labelForm = nullptr;
    Widget innerForm = nullptr;
    Widget label = nullptr;
    Widget popupIcon = nullptr;
    Widget popupMenu = nullptr;
    Widget workArea = nullptr;
    bool isCurrent = false;
    bool hidden = false;
};

class RwTabList {
public:
    explicit RwTabList(RwTabBox* owner);
    ~RwTabList();
    RwTabList(const RwTabList&) = delete;
    RwTabList& operator=(const RwTabList&) = delete;

    std::vector<RwTab*> entries;  // hidden tabs included; owned
    Widget tabParent = nullptr;
    Widget workAreaParent = nullptr;
    Widget childArea = nullptr;
    uint16_t thickness = 2;
    GC topThickGC = nullptr, topThinGC = nullptr, bottomThickGC = nullptr,
       bottomThinGC = nullptr;
    GC darkGC = nullptr;
    RwTab* current = nullptr;
    uint32_t builtCount = 0;  // numbers the widget names; never decreased
    RwTabBox* box;
};

class RwTabBox : public RuTabBox {
public:
    RwTabBox();
    ~RwTabBox() override;
    RwTabBox(const RwTabBox&) = delete;
    RwTabBox& operator=(const RwTabBox&) = delete;

    // The outer form is left unmanaged.
    void create(Widget parent, const char* name, const RwArgList& args);
    void create(Widget parent, const char* name);
    void manage();
    void unmanage();
    bool isManaged() const;

    void addTab(const char* name, void* page, bool hasPopup);
    void removeTab(const RtStr& name);
    void removeTab(RuWidget page);
    void setTabSensitive(const RtStr& name, bool sensitive);
    void setTabSensitive(RuWidget page, bool sensitive);
    Widget workArea(const RtStr& name) const;
    Widget workArea(RuWidget page) const;
    Widget label(const RtStr& name) const;
    Widget label(RuWidget page) const;
    Widget popupMenu(const RtStr& name) const;
    Widget popupMenu(RuWidget page) const;
    Widget childArea() const { return tabs->childArea; }
    RtArray<void*> pages() const;
    RtArray<RtStr> tabNames() const;
    bool hasTab(const RtStr& name) const;
    bool hasTab(RuWidget page) const;

    void setTabHidden(const RtStr& name, bool hidden) override;
    void setTabHidden(RuWidget page, bool hidden) override;
    bool isTabHidden(const RtStr& name) const override;
    bool isTabHidden(RuWidget page) const override;
    RtStr currentTabName() const override;
    RuWidget currentPage() const override;
    RtStr tabName(RuWidget page) const override;
    void setCurrentTab(const RtStr& name, bool notify) override;
    void setCurrentTab(RuWidget page, bool notify) override;
    void setTabLabel(RuWidget page, const RtStr& text) override;
    int tabCount() const override;
    int visibleTabCount() const override;
    RuWidget widget() override { return form; }

    Widget form;
    RwTabList* tabs;

    // Used by the event handlers.
    void makeCurrent(RwTab* tab, bool notify, bool takeFocus);
    void drawOutline(RwTab* tab);
    void drawBaseline();
    void drawPageFrame();

private:
    RwTab* find(const RtStr& name) const;
    RwTab* find(RuWidget page) const;
    void buildTab(RwTab* tab);
    void attachTabs();
    void redrawAll();
    void setHidden(RwTab* tab, bool hidden);
    void remove(RwTab* tab);
    bool focusOnTabLabel() const;
    void sizeLabelForm(RwTab* tab);
};

#endif
