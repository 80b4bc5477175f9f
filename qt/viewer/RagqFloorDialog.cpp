/*
 * Shows a floor's settings in widgets and tells one callback about the user's edits. The
 * constructor builds and connects everything; check boxes, sliders and colour buttons use Qt
 * signals, while the three offset rows use a plain callback. All of these end in notifyChanged(),
 * which does not say what changed, so the receiver reads the values back through the getters.
 * setFromFloor() goes the other way and loads a whole floor, converting its extents to whole feet.
 */
#include "qt/viewer/RagqFloorDialog.h"

#include <climits>
#include <cmath>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "animgraphics/RagFloor.h"
#include "qt/viewer/RgqColorBtn.h"
#include "qt/widgets/RqIntSliderLineEdit.h"
#include "qt/widgets/RqText.h"
#include "qt/widgets/RqThumbWheel.h"

namespace {

const char* const kContext = "RagqFloorDialog";

QString tr(const char* text)
{
    return RqTranslate(kContext, text);
}

// A float in inches as whole units, truncated; a value no int holds
// saturates instead of overflowing.
int truncated(float x)
{
    // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
    if (std::isnan(x))
        return 0;
    // float(INT_MAX) rounds up to 2147483648, so the test has to include equality. The next
    // smaller float, 2147483520, fits an int.
    if (x >= float(INT_MAX))
        return INT_MAX;
    if (x <= float(INT_MIN))
        return INT_MIN;
    // The cast cuts towards zero: 12.9 gives 12 and -0.5 gives 0.
    return int(x);
}

QGroupBox* groupBox(const QString& title)
{
    QGroupBox* box = new QGroupBox(title);
    box->setAlignment(Qt::AlignLeft);
    return box;
}

// The "Active" check box, a stretch and the colour button of a group.
QHBoxLayout* activeRow(QCheckBox** active, RgqColorBtn** colour, const char* dialogTitle)
{
    QHBoxLayout* row = new QHBoxLayout;
    *active = new QCheckBox(tr("Active"));
    row->addWidget(*active);
    row->addStretch(1);
    *colour = new RgqColorBtn(RgqColorBtn::PushButton, "Color...", false, 15);
    (*colour)->setDialogTitle(dialogTitle);
    (*colour)->dialogMode = RgqColorBtn::Live;
    (*colour)->setFixedWidth((*colour)->sizeHint().width());
    row->addWidget(*colour);
    // The row has no parent yet; addLayout() in the constructor hands it and its widgets to the
    // group box.
    return row;
}

// The range starts at 1, so a width, depth or spacing of 0 lies outside it.
RqIntSliderLineEdit* slider(const char* label, int max, int columns)
{
    RqIntSliderLineEdit* s = new RqIntSliderLineEdit(tr(label), nullptr, true);
    s->setRange(1, max, 1);
    s->setTextColumns(columns);
    return s;
}

} // namespace

// ---- RagqFloorDialog::Widgets ----

RagqFloorDialog::Widgets::Widgets(RagqFloorDialog* d) : dialog(d), offsets{nullptr, nullptr, nullptr}
{
}

void RagqFloorDialog::Widgets::setOffsetLabel(int which, const RtStr& text)
{
    // The pointers are null until the dialog's constructor has made the rows; a call before that,
    // or with a number outside 0 to 2, is ignored.
    if (which < 0 || which > 2 || !offsets[which])
        return;
    RqThumbWheelText* row = offsets[which];
    row->RuThumbWheelText::label = text;
    if (row->isCreated())
        row->setLabel(text);
}

int RagqFloorDialog::Widgets::automaticSizingIndex() const
{
    return 0;
}

void RagqFloorDialog::Widgets::setAutomaticSizingIndex(int) {}

void RagqFloorDialog::Widgets::offsetChanged(RuThumbWheelText*, void* dialog)
{
    // The pointer must have been stored as a RagqFloorDialog*, as the constructor does with this.
    // The class has two bases, and a pointer to one of them passed through void* could be off by
    // the base's offset.
    static_cast<RagqFloorDialog*>(dialog)->_offsetChanged();
}

// ---- RagqFloorDialog ----

RagqFloorDialog::RagqFloorDialog(QWidget* parent)
    : RqDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      surfaceActive(nullptr), surfaceColour(nullptr), surfaceWidthSlider(nullptr),
      surfaceDepthSlider(nullptr), gridActive(nullptr), gridColour(nullptr),
      gridSpacingSlider(nullptr), changedCallback(nullptr), changedData(nullptr),
      widgets_(new Widgets(this))
{
    setWindowTitle(tr("Floor Settings"));
    QVBoxLayout* layout = new QVBoxLayout;

    // Surface.
    QGroupBox* surface = groupBox(tr("Surface"));
    QVBoxLayout* surfaceColumn = new QVBoxLayout(surface);
    surfaceColumn->addLayout(activeRow(&surfaceActive, &surfaceColour, "Select Surface Color"));
    surfaceWidthSlider = slider("Width", 500, 7);
    // Replaces the text given to slider() by one with the unit; the name and the unit are
    // translated separately.
    surfaceWidthSlider->label()->setText(tr("Width") + tr(" (Feet)"));
    surfaceDepthSlider = slider("Depth", 500, 7);
    surfaceDepthSlider->label()->setText(tr("Depth") + tr(" (Feet)"));
    surfaceColumn->addWidget(surfaceWidthSlider);
    surfaceColumn->addWidget(surfaceDepthSlider);
    // These connections are matched by their text at run time. A renamed slot or a changed
    // argument type still compiles, but the connection then fails with just a warning.
    connect(surfaceActive, SIGNAL(toggled(bool)), this, SLOT(_surfaceToggled(bool)));
    connect(surfaceColour, SIGNAL(valueChanged(unsigned long)), this,
            SLOT(_surfaceColorValueChanged(unsigned long)));
    for (RqIntSliderLineEdit* s : {surfaceWidthSlider, surfaceDepthSlider}) {
        // Both signals lead to the same slot, so the callback runs for either of them.
        connect(s, SIGNAL(trackingChanged(int)), this, SLOT(_surfaceAreaChanged(int)));
        connect(s, SIGNAL(valueChanged(int)), this, SLOT(_surfaceAreaChanged(int)));
    }
    layout->addWidget(surface);

    // Grid.
    QGroupBox* grid = groupBox(tr("Grid"));
    QVBoxLayout* gridColumn = new QVBoxLayout(grid);
    gridColumn->addLayout(activeRow(&gridActive, &gridColour, "Select Grid Color"));
    gridSpacingSlider = slider("Spacing", 100, 4);
    // Only while laid out: it gives the dialog its first width.
    gridSpacingSlider->setMinimumWidth(450);
    gridColumn->addWidget(gridSpacingSlider);
    connect(gridActive, SIGNAL(toggled(bool)), this, SLOT(_gridToggled(bool)));
    connect(gridColour, SIGNAL(valueChanged(unsigned long)), this,
            SLOT(_gridColorValueChanged(unsigned long)));
    connect(gridSpacingSlider, SIGNAL(trackingChanged(int)), this, SLOT(_gridSpacingChanged(int)));
    connect(gridSpacingSlider, SIGNAL(valueChanged(int)), this, SLOT(_gridSpacingChanged(int)));
    layout->addWidget(grid);

    // Offsets.
    QGroupBox* offsets = groupBox(RqFromText("Offset (Inches)"));
    QHBoxLayout* offsetRow = new QHBoxLayout(offsets);
    offsetRow->setAlignment(Qt::AlignCenter);
    const char* const labels[3] = {"X:", "Y:", "Z:"};
    for (int i = 0; i < 3; ++i) {
        RuThumbWheelTextParams params;
        params.label = labels[i];
        params.decimals = 2;
        params.columns = 10;
        RqThumbWheelText* row = new RqThumbWheelText(params);
        row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->shiftMultiplier = 10.0f;
        row->controlMultiplier = 100.0f;
        row->setFloatValue(0.0f);
        row->valueChanged = {&Widgets::offsetChanged, this};
        offsetRow->addWidget(row);
        // The index is the row number that offset() and setOffsetLabel() use: 0 right, 1 up, 2
        // forward.
        widgets_->offsets[i] = row;
    }
    layout->addWidget(offsets);

    QDialogButtonBox* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Return pressed in one of the dialog's fields would otherwise trigger this button and close
    // the window.
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
    connect(buttons, SIGNAL(rejected()), this, SLOT(_reject()));
    layout->addWidget(buttons, 1);

    setLayout(layout);
    // Measured while the spacing slider still demands its 450 pixels. The height is then fixed, so
    // only the width can be changed by the user.
    resize(sizeHint());
    setFixedHeight(sizeHint().height());
    // Lifted after the resize, or the 450 pixels would stay as a lower limit on the dialog's
    // width.
    gridSpacingSlider->setMinimumWidth(0);
}

RagqFloorDialog::~RagqFloorDialog()
{
    // Widgets is no QObject and has no Qt parent, so it is deleted here. The rows it points to are
    // children of the dialog and go with it.
    delete widgets_;
    automaticSizingOptions.freeAll();
}

bool RagqFloorDialog::isCreated() const
{
    // The constructor makes every widget, so no dialog exists in an unbuilt state.
    return true;
}

void RagqFloorDialog::setFromFloor(const RagFloor& floor)
{
    {
        // setChecked() emits toggled(), which would run the callback while the other widgets still
        // show the previous floor. The blockers end with this inner block, so later clicks are
        // reported again.
        const QSignalBlocker surfaceBlocker(surfaceActive);
        const QSignalBlocker gridBlocker(gridActive);
        surfaceActive->setChecked(floor.drawSurface);
        gridActive->setChecked(floor.drawGrid);
    }
    // In row order, with the up offset in the middle; the labels set below follow the same order.
    const float offsets[3] = {floor.offsetA, floor.up_offset, floor.offsetB};
    for (int i = 0; i < 3; ++i)
        widgets_->offsets[i]->setFloatValue(offsets[i]);
    // Inches to whole feet: an extent of 246 inches is 20.5 feet and shows as 20. Reading the
    // width back therefore loses the part of a foot.
    setSurfaceWidth(truncated((floor.maxA - floor.minA) / 12.0f));
    setSurfaceDepth(truncated((floor.maxB - floor.minB) / 12.0f));
    // Not divided by 12, unlike the width and the depth.
    gridSpacingSlider->setValue(truncated(floor.gridSpacing), false);
    surfaceColour->setColor(uint32_t(floor.surfaceColor));
    gridColour->setColor(uint32_t(floor.gridColor));

    const bool yUp = floor.upAxis == 1;
    const char* const yUpLabels[3] = {"X:", "Y:", "Z:"};
    const char* const otherLabels[3] = {"Y:", "Z:", "X:"};
    // With up axis 1 the rows read X, Y, Z. With any other value they read Y, Z, X, so the middle
    // row, which holds the up offset, is labelled Z.
    for (int i = 0; i < 3; ++i)
        widgets_->setOffsetLabel(i, yUp ? yUpLabels[i] : otherLabels[i]);
}

bool RagqFloorDialog::displaySurface() const
{
    return surfaceActive->isChecked();
}

bool RagqFloorDialog::displayGrid() const
{
    return gridActive->isChecked();
}

// Ignored, as this dialog keeps separate values for width and depth.
void RagqFloorDialog::setSurfaceSize(int) {}

int RagqFloorDialog::surfaceWidth() const
{
    return surfaceWidthSlider ? surfaceWidthSlider->value() : 0;
}

int RagqFloorDialog::surfaceDepth() const
{
    return surfaceDepthSlider ? surfaceDepthSlider->value() : 0;
}

void RagqFloorDialog::setSurfaceWidth(int feet)
{
    surfaceWidthSlider->setValue(feet, false);
}

void RagqFloorDialog::setSurfaceDepth(int feet)
{
    surfaceDepthSlider->setValue(feet, false);
}

int RagqFloorDialog::gridSpacing() const
{
    return gridSpacingSlider->value();
}

int32_t RagqFloorDialog::surfaceColor() const
{
    // Drops the top byte, so 0xFF336699 becomes 0x336699 and the signed result is never negative.
    return int32_t(surfaceColour->color() & 0xFFFFFF);
}

int32_t RagqFloorDialog::gridColor() const
{
    return int32_t(gridColour->color() & 0xFFFFFF);
}

// The row is not checked against the array, so callers must pass 0, 1 or 2.
float RagqFloorDialog::offset(int row) const
{
    return widgets_->offsets[row] ? widgets_->offsets[row]->floatValue() : 0.0f;
}

float RagqFloorDialog::rightOffset() const
{
    return offset(0);
}

float RagqFloorDialog::upOffset() const
{
    return offset(1);
}

float RagqFloorDialog::forwardOffset() const
{
    return offset(2);
}

void RagqFloorDialog::show()
{
    restoreOrCenterGeometry();
    // Qualified, because a plain show() would call this method again without end.
    QWidget::show();
}

RaguFloorDialog::Widgets& RagqFloorDialog::widgets()
{
    return *widgets_;
}

const RaguFloorDialog::Widgets& RagqFloorDialog::widgets() const
{
    return *widgets_;
}

void RagqFloorDialog::notifyChanged()
{
    // Without a callback the edit stays in the widgets and can still be read by the getters.
    if (changedCallback)
        changedCallback(this, changedData);
}

void RagqFloorDialog::hideColourDialogs()
{
    // The visibility test lets this run more than once for one closing.
    for (RgqColorBtn* button : {surfaceColour, gridColour})
        if (button->isDialogVisible())
            button->hideDialog();
}

void RagqFloorDialog::closeEvent(QCloseEvent* event)
{
    // QDialog's handler calls reject() for a visible window, which hides the colour dialogs as
    // well; hiding them here covers a close event that does not get that far.
    hideColourDialogs();
    QDialog::closeEvent(event);
}

void RagqFloorDialog::_surfaceToggled(bool)
{
    notifyChanged();
}

// Shared by the width and depth sliders; the argument is dropped, since it does not tell which of
// them moved.
void RagqFloorDialog::_surfaceAreaChanged(int)
{
    notifyChanged();
}

void RagqFloorDialog::_gridToggled(bool)
{
    notifyChanged();
}

void RagqFloorDialog::_gridSpacingChanged(int)
{
    notifyChanged();
}

// Reached through Widgets::offsetChanged(), not through a signal.
void RagqFloorDialog::_offsetChanged()
{
    notifyChanged();
}

void RagqFloorDialog::_surfaceColorValueChanged(unsigned long)
{
    notifyChanged();
}

void RagqFloorDialog::_gridColorValueChanged(unsigned long)
{
    notifyChanged();
}

void RagqFloorDialog::reject()
{
    // Escape and the Close button come here without a close event, so closeEvent() alone would
    // leave a colour dialog open.
    hideColourDialogs();
    QDialog::reject();
}

void RagqFloorDialog::_reject()
{
    // Goes through the virtual method, so the button closes the window the same way Escape does.
    reject();
}
