#pragma once
// The please-wait window: a message, a progress bar and, when the caller set
// OnCancel, a Cancel button. Shown only through TFormMain::SetPleaseWait.
#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TFormPleaseWait : public QDialog
{
    Q_OBJECT
public:
    explicit TFormPleaseWait(QWidget *parent = nullptr);

    QGroupBox *GroupBox;
    QLabel *LabelMessage;
    QProgressBar *ProgressBarPleaseWait;
    QPushButton *ButtonCancel;
    std::function<void()> OnCancel;

    // Shows the message; a position below 0 hides the bar, others set it
    // (at most the bar's maximum).
    void SetProgress(const QString &message, int position);
    // The layout of a showing: with or without the Cancel button.
    void PrepareShow();

protected:
    void showEvent(QShowEvent *event) override;
};
