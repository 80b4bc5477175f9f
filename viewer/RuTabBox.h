// Named pages of which one is current, as each front end implements them.
#ifndef RU_TAB_BOX_H
#define RU_TAB_BOX_H

#include "base/RtStr.h"
#include "viewer/RuWidget.h"

// Pages are addressed by tab name or by page widget.
class RuTabBox
{
public:
    typedef void (*Changed)(RuTabBox* box, void* data);
    typedef bool (*MayChange)(RuTabBox* box, const char* tabName, void* data);

    RuTabBox()
        : changedCallback(nullptr), changedData(nullptr), mayChangeCallback(nullptr),
          mayChangeData(nullptr)
    {
    }
    virtual ~RuTabBox() {}

    virtual void setTabHidden(const RtStr& name, bool hidden) = 0;
    virtual void setTabHidden(RuWidget page, bool hidden) = 0;
    virtual bool isTabHidden(const RtStr& name) const = 0;
    virtual bool isTabHidden(RuWidget page) const = 0;
    virtual RtStr currentTabName() const = 0;
    virtual RuWidget currentPage() const = 0;
    virtual RtStr tabName(RuWidget page) const = 0;
    // The tab-change callback runs only with notify.
    virtual void setCurrentTab(const RtStr& name, bool notify) = 0;
    virtual void setCurrentTab(RuWidget page, bool notify) = 0;
    virtual void setTabLabel(RuWidget page, const RtStr& text) = 0;
    // Hidden tabs included.
    virtual int tabCount() const = 0;
    virtual int visibleTabCount() const = 0;
    virtual RuWidget widget() = 0;

    Changed changedCallback;
    void* changedData;
    MayChange mayChangeCallback;
    void* mayChangeData;
};

#endif
