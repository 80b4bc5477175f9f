// Qt menus from the shared menu records: one QAction per command, its short
// cut from a key table, and the actions the target changes later recorded in
// its menu-widget record M.
#ifndef QT_MENU_BUILDER_H
#define QT_MENU_BUILDER_H

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "qt/widgets/RqFunction.h"
#include "qt/widgets/RqText.h"
#include "viewer/RuMenuCommand.h"

template <class T>
RtStr QtShortCutFor(const RtArray<BasicShortCutTableEntry<T>>& table, void (T::*command)())
{
    return RuShortCutFor(table, command);
}

// Triggering the action calls target->command(); the adapter is a Qt child
// of the action.
template <class T>
QAction* QtAddMenuAction(T* target, QMenu* menu, const RtStr& label, void (T::*command)())
{
    QAction* action = new QAction(RqFromText(label), menu);
    menu->addAction(action);
    RqFunction* adapter = new RqFunction(action);
    adapter->connect(action, SIGNAL(triggered()));
    typedef RtFunctionBase<void()> Base;
    adapter->setCallable(
        new Base::FunctionObjectCallable<Base::MemberPtrFn<T>>(Base::MemberPtrFn<T>(target, command)));
    return action;
}

template <class T, class M>
void QtFillMenu(QMenu* menu, const RtArray<RuMenuCommandSpec<T>>& specs, T* target, M* record,
                const RtArray<BasicWidgetMenuEntry<T, QAction*, M>>& widgetTable)
{
    for (int i = 0; i < specs.count; ++i) {
        const RuMenuCommandSpec<T>& spec = specs[i];
        if (spec.label.isNull()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = QtAddMenuAction(target, menu, spec.label, spec.command);
        if (spec.checkable)
            action->setCheckable(true);
        if (!spec.key.isNull())
            action->setShortcut(QKeySequence(RqFromText(spec.key)));
        if (record)
            RuRecordMenuWidget(widgetTable, spec.command, *record, action);
    }
}

// Adds tear-off menus of commands to a menu bar; the tables are not owned.
template <class T, class M>
struct QtMenuBuilder {
    QMenuBar* menuBar;
    T* target;
    M* menuWidgets;
    const RtArray<BasicShortCutTableEntry<T>>* shortCuts;
    const RtArray<BasicWidgetMenuEntry<T, QAction*, M>>* widgetTable;

    QMenu* addMenu(const RtStr& title, const RtArray<BasicMenuCommand<T>>& commands) const
    {
        static const RtDArray<BasicShortCutTableEntry<T>> noShortCuts;
        static const RtDArray<BasicWidgetMenuEntry<T, QAction*, M>> noWidgets;
        const RtDArray<RuMenuCommandSpec<T>> specs =
            RuMenuCommandSpecs(commands, shortCuts ? *shortCuts : noShortCuts);
        QMenu* menu = menuBar->addMenu(RqFromText(title));
        menu->setTearOffEnabled(true);
        QtFillMenu(menu, specs, target, menuWidgets, widgetTable ? *widgetTable : noWidgets);
        return menu;
    }
};

#endif
