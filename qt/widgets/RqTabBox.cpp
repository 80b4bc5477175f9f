/*
 * Keeps named pages in a QTabWidget and lets them be hidden and shown again without losing their
 * widgets. pages_ maps names to the callers' handles in name order, hidden or not, while hidden_
 * holds the page widgets taken out of the tab widget. Visible tabs are found by their text, so the
 * tab text, the key in pages_ and the name in hidden_ must stay equal. Calls with a handle are
 * first turned into calls with a name.
 */
#include "qt/widgets/RqTabBox.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "qt/widgets/RqText.h"
#include "qt/widgets/RqWidgetHandle.h"

RqTabBox::RqTabBox(QWidget* parent) : QWidget(parent), tabWidget_(nullptr)
{
    QVBoxLayout* layout = new QVBoxLayout(this);
    tabWidget_ = new QTabWidget;
    layout->addWidget(tabWidget_, 1);
    connect(tabWidget_, SIGNAL(currentChanged(int)), this, SLOT(_currentChanged(int)));
}

QWidget* RqTabBox::addTab(const char* name, RuWidget page)
{
    QWidget* pageWidget = new QWidget;
    tabWidget_->addTab(pageWidget, RqFromText(name));
    pages_.emplace(RtStr(name), page);
    return pageWidget;
}

std::vector<RqTabBox::HiddenTab>::const_iterator RqTabBox::findHidden(const char* name) const
{
    for (auto i = hidden_.begin(); i != hidden_.end(); ++i) {
        if (i->name == name)
            return i;
    }
    return hidden_.end();
}

QWidget* RqTabBox::pageWidget(const char* name) const
{
    // A hidden tab has no text in the tab widget, so hidden_ has to be asked too.
    if (QWidget* kept = hiddenPageWidget(name))
        return kept;
    int index = indexOfTabText(name);
    return index < 0 ? nullptr : tabWidget_->widget(index);
}

QWidget* RqTabBox::pageWidgetOfPage(RuWidget page) const
{
    RtStr name = nameOfPage(page);
    return name.isNull() ? nullptr : pageWidget(name.c_str());
}

QWidget* RqTabBox::hiddenPageWidget(const char* name) const
{
    if (!name)
        return nullptr;
    auto found = findHidden(name);
    return found == hidden_.end() ? nullptr : found->page;
}

int RqTabBox::indexOfTabText(const char* name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < tabWidget_->count(); ++i) {
        if (RqToStr(tabWidget_->tabText(i)) == name)
            return i;
    }
    return -1;
}

RtStr RqTabBox::nameOfPage(RuWidget page) const
{
    // pages_ is keyed by name, so a handle needs a scan; with a handle used twice, the first name
    // in order wins.
    for (const auto& entry : pages_) {
        if (entry.second == page)
            return entry.first;
    }
    return RtStr();
}

// Counts hidden tabs too, so the result is a place in pages_, not an index into the tab widget.
int RqTabBox::tabOrdinal(const char* name) const
{
    int ordinal = 0;
    for (const auto& entry : pages_) {
        if (entry.first == name)
            return ordinal;
        ++ordinal;
    }
    return -1;
}

void RqTabBox::hideTab(const char* name)
{
    if (!name || findHidden(name) != hidden_.end())
        return;
    int index = indexOfTabText(name);
    if (index < 0)
        return;
    // removeTab leaves the page alive, still a child of the tab widget.
    QWidget* page = tabWidget_->widget(index);
    // Removing the current tab makes Qt choose another, so changedCallback can run inside this
    // call.
    tabWidget_->removeTab(index);
    hidden_.push_back(HiddenTab{RtStr(name), page});
}

void RqTabBox::showTab(const char* name)
{
    if (!name)
        return;
    auto found = findHidden(name);
    if (found == hidden_.end())
        return;
    // Counts the visible tabs that precede the name. With A to D added in order and B and C
    // hidden, showing C counts A and skips B, giving index 1: A, C, D.
    int index = 0;
    for (const auto& entry : pages_) {
        if (entry.first == name)
            break;
        if (findHidden(entry.first.c_str()) == hidden_.end())
            ++index;
    }
    if (index > tabWidget_->count())
        index = tabWidget_->count();
    // Copied out first, because the erase invalidates found.
    QWidget* page = found->page;
    RtStr text = found->name;
    hidden_.erase(found);
    tabWidget_->insertTab(index, page, RqFromText(text));
}

void RqTabBox::setTabHidden(const RtStr& name, bool hidden)
{
    if (hidden)
        hideTab(name.c_str());
    else
        showTab(name.c_str());
}

void RqTabBox::setTabHidden(RuWidget page, bool hidden)
{
    RtStr name = nameOfPage(page);
    if (!name.isNull())
        setTabHidden(name, hidden);
}

bool RqTabBox::isTabHidden(const RtStr& name) const
{
    return findHidden(name.c_str()) != hidden_.end();
}

bool RqTabBox::isTabHidden(RuWidget page) const
{
    RtStr name = nameOfPage(page);
    return !name.isNull() && isTabHidden(name);
}

RtStr RqTabBox::currentTabName() const
{
    int index = tabWidget_->currentIndex();
    if (index < 0)
        return RtStr("");
    return RqToStr(tabWidget_->tabText(index));
}

RuWidget RqTabBox::currentPage() const
{
    auto found = pages_.find(currentTabName());
    return found == pages_.end() ? RuWidget() : found->second;
}

RtStr RqTabBox::tabName(RuWidget page) const
{
    return nameOfPage(page);
}

void RqTabBox::setCurrentTab(const RtStr& name, bool notify)
{
    // A hidden tab is not found here and so cannot become current.
    int index = indexOfTabText(name.c_str());
    if (index < 0)
        return;
    bool blocked = tabWidget_->signalsBlocked();
    if (!notify)
        tabWidget_->blockSignals(true);
    tabWidget_->setCurrentIndex(index);
    // Puts back the earlier state, so a block set by the caller outlives this call.
    tabWidget_->blockSignals(blocked);
}

void RqTabBox::setCurrentTab(RuWidget page, bool notify)
{
    RtStr name = nameOfPage(page);
    if (!name.isNull())
        setCurrentTab(name, notify);
}

void RqTabBox::setTabLabel(RuWidget page, const RtStr& text)
{
    RtStr old = nameOfPage(page);
    if (old.isNull() || old == text)
        return;
    int index = indexOfTabText(old.c_str());
    if (index >= 0)
        tabWidget_->setTabText(index, RqFromText(text));
    // Map keys cannot be changed in place, so the map is built anew and the renamed entry sorts to
    // its new position.
    std::map<RtStr, RuWidget> rebuilt;
    for (const auto& entry : pages_)
        rebuilt.emplace(entry.second == page ? text : entry.first, entry.second);
    pages_.swap(rebuilt);
    for (HiddenTab& tab : hidden_) {
        if (tab.name == old)
            tab.name = text;
    }
}

int RqTabBox::tabCount() const
{
    return tabWidget_->count() + int(hidden_.size());
}

int RqTabBox::visibleTabCount() const
{
    return tabWidget_->count();
}

RuWidget RqTabBox::widget()
{
    return RqWidgetHandle(this);
}

void RqTabBox::_currentChanged(int)
{
    // Qt emits the signal for the first tab added, when the owner may not have set a callback yet.
    if (changedCallback)
        changedCallback(this, changedData);
}
