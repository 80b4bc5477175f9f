// The "Floor Settings" window of the Qt viewer: surface and grid switches,
// colours and sizes, and the floor offsets. Every edit calls the one change
// callback; the owner then reads all values back.
#ifndef RAGQ_FLOOR_DIALOG_H
#define RAGQ_FLOOR_DIALOG_H

#include "qt/widgets/RqDialog.h"
#include "viewer/RaguFloorDialog.h"

class QCheckBox;
class QCloseEvent;
class RgqColorBtn;
class RqIntSliderLineEdit;
class RqThumbWheelText;
class RuThumbWheelText;

class RagqFloorDialog : public RqDialog, public RaguFloorDialog
{
    Q_OBJECT

public:
    typedef void (*ChangedCallback)(RagqFloorDialog* dialog, void* data);

    // The offset rows 0, 1, 2: right, up, forward.
    class Widgets : public RaguFloorDialog::Widgets
    {
    public:
        explicit Widgets(RagqFloorDialog* dialog);

        void setOffsetLabel(int which, const RtStr& text) override;
        // There is no automatic-sizing choice here.
        int automaticSizingIndex() const override;
        void setAutomaticSizingIndex(int index) override;

        // The offset rows' value-changed callback.
        static void offsetChanged(RuThumbWheelText* row, void* dialog);

        RagqFloorDialog* dialog;
        RqThumbWheelText* offsets[3];
    };

    explicit RagqFloorDialog(QWidget* parent);
    ~RagqFloorDialog() override;

    bool isCreated() const override;
    void setFromFloor(const RagFloor& floor) override;
    bool displaySurface() const override;
    bool displayGrid() const override;
    void setSurfaceSize(int feet) override;
    int surfaceWidth() const override;
    int surfaceDepth() const override;
    void setSurfaceWidth(int feet) override;
    void setSurfaceDepth(int feet) override;
    int gridSpacing() const override;
    int32_t surfaceColor() const override;
    int32_t gridColor() const override;
    float rightOffset() const override;
    float upOffset() const override;
    float forwardOffset() const override;
    void show() override;
    // Escape too: an open colour dialog goes with the window.
    void reject() override;
    RaguFloorDialog::Widgets& widgets() override;
    const RaguFloorDialog::Widgets& widgets() const override;

    QCheckBox* surfaceActive;
    RgqColorBtn* surfaceColour;
    RqIntSliderLineEdit* surfaceWidthSlider;
    RqIntSliderLineEdit* surfaceDepthSlider;
    QCheckBox* gridActive;
    RgqColorBtn* gridColour;
    RqIntSliderLineEdit* gridSpacingSlider;
    ChangedCallback changedCallback;
    void* changedData;

signals:
    void changed();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void _surfaceToggled(bool);
    void _surfaceAreaChanged(int);
    void _gridToggled(bool);
    void _gridSpacingChanged(int);
    void _offsetChanged();
    void _surfaceColorValueChanged(unsigned long);
    void _gridColorValueChanged(unsigned long);
    void _reject();

private:
    void notifyChanged();
    void hideColourDialogs();
    float offset(int row) const;

    Widgets* widgets_;
};

#endif
