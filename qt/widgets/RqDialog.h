// Dialog base: optional standard buttons, an OK chain that subclasses steer,
// show hooks, and placement over the parent on the first show with the
// user's placement kept afterwards.
#ifndef RQ_DIALOG_H
#define RQ_DIALOG_H

#include <QByteArray>
#include <QDialog>

#include "base/RtStr.h"

class QAbstractButton;
class QDialogButtonBox;

class RqDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RqDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~RqDialog() override;

    // OK runs canOk, canApply, doApply, canCancel and doClose; a step
    // answering false stops the chain.
    virtual void applyAndClose();
    virtual bool doApply();
    virtual void doClose();
    virtual void ok();
    virtual bool apply();
    virtual void cancel();
    virtual bool canOk();
    virtual bool canApply();
    virtual bool canCancel();
    virtual void beforeShow();
    virtual void afterShow();

    // 1 OK; 2 OK, Cancel; 3 Close; 4 OK, Apply, Cancel; others nothing.
    void setButtons(int kind);
    void addOkButton();
    void addCancelButton();
    void addCloseButton();
    void addApplyButton();
    // Text of the Close button when not empty; set it before adding one.
    void setCloseLabel(const RtStr& label) { closeLabel_ = label; }

    // Null until a button is added; the subclass fills the content area.
    QDialogButtonBox* buttonBox() const { return buttonBox_; }
    QWidget* contentArea() const { return contentArea_; }

    // Centres over the parent the first time, restores the saved geometry
    // after that.
    void restoreOrCenterGeometry();

public slots:
    void show();
    void open() override;
    int exec() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void _okClicked();
    void _buttonClicked(QAbstractButton* button);
    void _cancelClicked();
    void _closeClicked();

private:
    void ensureButtonBox();

    bool firstShow_;
    QByteArray savedGeometry_;
    QDialogButtonBox* buttonBox_;
    QWidget* contentArea_;
    RtStr closeLabel_;
};

// Moves the widget so that its size hint, with room for a window frame,
// sits in the middle of its parent; nothing without a parent.
void RqCenterOverParent(QWidget* widget);

#endif
