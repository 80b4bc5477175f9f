// Named tabs, each with a page widget its owner fills. Hidden tabs keep
// their pages and come back in name order among the visible ones.
#ifndef RQ_TAB_BOX_H
#define RQ_TAB_BOX_H

#include <map>
#include <vector>

#include <QWidget>

#include "base/RtStr.h"
#include "viewer/RuTabBox.h"

class QTabWidget;

class RqTabBox : public QWidget, public RuTabBox
{
    Q_OBJECT

public:
    explicit RqTabBox(QWidget* parent = nullptr);

    // page is the caller's handle for the tab; the first tab given a name
    // keeps it. Returns the new page widget.
    QWidget* addTab(const char* name, RuWidget page);
    QWidget* pageWidget(const char* name) const;
    QWidget* pageWidgetOfPage(RuWidget page) const;
    QWidget* hiddenPageWidget(const char* name) const;
    int indexOfTabText(const char* name) const;
    // A null string for a page no tab has.
    RtStr nameOfPage(RuWidget page) const;
    int tabOrdinal(const char* name) const;
    void hideTab(const char* name);
    void showTab(const char* name);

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
    RuWidget widget() override;

    QTabWidget* tabWidget() const { return tabWidget_; }

private slots:
    void _currentChanged(int index);

private:
    struct HiddenTab
    {
        RtStr name;
        QWidget* page;
    };

    std::vector<HiddenTab>::const_iterator findHidden(const char* name) const;

    QTabWidget* tabWidget_;
    std::map<RtStr, RuWidget> pages_;
    std::vector<HiddenTab> hidden_;
};

#endif
