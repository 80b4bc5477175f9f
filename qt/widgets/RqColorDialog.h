// The Qt colour dialog, reporting colours packed with red in the low byte.
#ifndef RQ_COLOR_DIALOG_H
#define RQ_COLOR_DIALOG_H

#include <QColorDialog>

class RqColorDialog : public QColorDialog
{
    Q_OBJECT

public:
    explicit RqColorDialog(QWidget* parent = nullptr);

    void setCurrentCPackColor(unsigned long packed);
    unsigned long currentCPackColor() const;

    using QColorDialog::open;

public slots:
    // The first show centres the dialog over its parent.
    void show();
    void open() override;
    int exec() override;

signals:
    void cPackColorSelected(unsigned long color);
    void currentCPackColorChanged(unsigned long color);

private slots:
    void _colorSelected(const QColor& colour);
    void _currentColorChanged(const QColor& colour);

private:
    void init();
    void placeOnFirstShow();

    bool firstShow_;
};

// Red in bits 0-7, green 8-15, blue 16-23.
unsigned long RqPackColour(const QColor& colour);

#endif
