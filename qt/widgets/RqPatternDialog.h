// Asks for a wildcard pattern by which list items are selected.
#ifndef RQ_PATTERN_DIALOG_H
#define RQ_PATTERN_DIALOG_H

#include "base/RtStr.h"
#include "qt/widgets/RqDialog.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RqLineEdit;

class RqPatternDialog : public RqDialog
{
    Q_OBJECT

public:
    explicit RqPatternDialog(QWidget* parent = nullptr);

    // "*" for an empty field; partial matches put "*" on both sides.
    RtStr pattern() const;
    // A row below the check box, made on first use.
    QHBoxLayout* extraRow();
    void removeLabel();

    RqLineEdit* patternEdit() const { return patternEdit_; }
    QCheckBox* partialBox() const { return partialBox_; }
    QPushButton* applyButton() const { return applyButton_; }

signals:
    void applyClicked();

private:
    QVBoxLayout* layout_;
    QHBoxLayout* row_;
    QLabel* label_;
    RqLineEdit* patternEdit_;
    QPushButton* applyButton_;
    QCheckBox* partialBox_;
    QHBoxLayout* extraRow_;
};

#endif
