/*
 * Shows one of three stacked pages for the selected known points and fills their fields. Nothing
 * exists until buildPages has run; before that, showPage and setFieldText do nothing.
 */
#include "qt/viewer/QtKnownsPropertyWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "qt/widgets/RqLineEdit.h"
#include "qt/widgets/RqText.h"

namespace {

// A labelled field in a row of the page's column.
QLineEdit* addRow(QVBoxLayout* column, const char* label)
{
    QHBoxLayout* row = new QHBoxLayout;
    row->addWidget(new QLabel(RqTranslate("QtKnownsPropertyWidgets", label)));
    QLineEdit* edit = new QLineEdit;
    RqLeaveMenuKeysToWindow(edit);
    row->addWidget(edit);
    column->addLayout(row);
    return edit;
}

} // namespace

QtKnownsPropertyWidgets::QtKnownsPropertyWidgets()
    : stack(nullptr), distancePage(nullptr), xyzPage(nullptr), emptyPage(nullptr),
      xField(nullptr), yField(nullptr), zField(nullptr), distanceField(nullptr)
{
}

void QtKnownsPropertyWidgets::buildPages()
{
    // A set stack means the pages are built, so a second call adds nothing.
    if (stack)
        return;
    stack = new QStackedLayout(&container);
    emptyPage = new QWidget;
    // A QStackedLayout makes the first widget added its current one, so the empty page has to come
    // first.
    stack->addWidget(emptyPage);

    distancePage = new QWidget;
    QVBoxLayout* distanceColumn = new QVBoxLayout(distancePage);
    distanceField = addRow(distanceColumn, "Distance");
    // The stretch takes up the spare height and keeps the rows at the top.
    distanceColumn->addStretch(1);
    stack->addWidget(distancePage);

    xyzPage = new QWidget;
    QVBoxLayout* xyzColumn = new QVBoxLayout(xyzPage);
    xField = addRow(xyzColumn, "X");
    yField = addRow(xyzColumn, "Y");
    zField = addRow(xyzColumn, "Z");
    xyzColumn->addStretch(1);
    stack->addWidget(xyzPage);
}

void QtKnownsPropertyWidgets::showPage(int page)
{
    if (!stack)
        return;
    // Indexed by the caller's page number, which differs from the order in the stack: 0 picks
    // distancePage, added second.
    QWidget* const pages[3] = {distancePage, xyzPage, emptyPage};
    if (page >= 0 && page < 3)
        stack->setCurrentWidget(pages[page]);
}

void QtKnownsPropertyWidgets::setFieldText(WhichTextField which, const RtStr& text)
{
    // X is the starting value, so the default case leaves it in place.
    QLineEdit* edit = xField;
    switch (which) {
    case Y: edit = yField; break;
    case Z: edit = zField; break;
    case Distance: edit = distanceField; break;
    default: break;
    }
    if (edit)
        edit->setText(RqFromText(text));
}
