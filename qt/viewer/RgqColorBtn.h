// A colour picker: an optional push button or label and an optional GL
// swatch cleared to the colour; it opens the colour dialog and reports the
// packed colour.
#ifndef RGQ_COLOR_BTN_H
#define RGQ_COLOR_BTN_H

#include <cstdint>

#include <QWidget>

#include "base/RtStr.h"

class QEvent;
class QFrame;
class RgqGLWidget;
class RqColorDialog;

class RgqColorBtn : public QWidget
{
    Q_OBJECT

public:
    enum { NoLabel = 0, PushButton = 1, Label = 2 };
    // Dialog modes: 0 reports every colour passed over, 1 the chosen one
    // of a modal dialog.
    enum { Live = 0, Modal = 1 };

    RgqColorBtn(int kind, const char* label, bool showSwatch, int spacing);
    ~RgqColorBtn() override;

    // Silent.
    void setColor(uint64_t colour);
    uint64_t color() const { return colour_; }
    void setDialogTitle(const char* title);
    bool isDialogVisible() const;
    void hideDialog();
    void openDialog();

    QWidget* labelWidget() const { return labelWidget_; }
    RgqGLWidget* swatch() const { return swatch_; }
    QFrame* swatchFrame() const { return swatchFrame_; }
    RqColorDialog* dialog() const { return dialog_; }

    int32_t dialogMode;

signals:
    void valueChanged(unsigned long color);

private slots:
    void _dlgCPackColorSelected(unsigned long c);
    void _dlgCurrentCPackColorChanged(unsigned long c);
    void _btnClicked();

private:
    static void swatchInput(RgqGLWidget* owner, void* data, QEvent* event);
    void takeColour(unsigned long c);

    QWidget* labelWidget_;
    QFrame* swatchFrame_;
    bool armed_;
    RtStr dialogTitle_;
    RgqGLWidget* swatch_;
    RqColorDialog* dialog_;
    int32_t swatchWidth_;
    uint64_t colour_;
};

#endif
