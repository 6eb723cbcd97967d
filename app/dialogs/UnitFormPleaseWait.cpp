/*
 * Keeps a small hand-laid-out progress window in step with whether OnCancel is set. The
 * constructor builds the controls and calls PrepareShow, and each show event calls it again, so a
 * callback assigned after construction still brings up the button. SetProgress can be called at
 * any time between.
 */
#include "app/dialogs/UnitFormPleaseWait.h"

#include "app/shell/UnitAppTexts.h"
#include "controls/UnitUIHelpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TFormPleaseWait::TFormPleaseWait(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormPleaseWait"));
    setWindowTitle(LoadResString(SPleaseWait));
    GroupBox = new QGroupBox(this);
    GroupBox->setGeometry(8, 4, 358, 56);
    LabelMessage = new QLabel(GroupBox);
    LabelMessage->setGeometry(8, 8, 342, 18);
    ProgressBarPleaseWait = new QProgressBar(GroupBox);
    ProgressBarPleaseWait->setGeometry(8, 30, 342, 16);
    ProgressBarPleaseWait->setRange(0, 100);
    ProgressBarPleaseWait->setTextVisible(false);
    ButtonCancel = new QPushButton(LoadResString(SCancel), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(374 / 2 - 40, 64, 80, 24);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        if (OnCancel)
            OnCancel();
    });
    setFixedWidth(374);
    ApplyUIFont(this);
    PrepareShow();
}

void TFormPleaseWait::PrepareShow()
{
    ButtonCancel->setVisible(static_cast<bool>(OnCancel));
    // With a callback the height of 92 leaves room for the button at 64 to 88; without one, 66
    // ends just below the group box.
    setFixedHeight(OnCancel ? 92 : 66);
}

void TFormPleaseWait::showEvent(QShowEvent *event)
{
    PrepareShow();
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TFormPleaseWait::SetProgress(const QString &message, int position)
{
    LabelMessage->setText(message);
    ProgressBarPleaseWait->setVisible(position >= 0);
    // QProgressBar ignores values outside its range, so 130 is cut to 100 rather than dropped.
    if (position >= 0)
        ProgressBarPleaseWait->setValue(std::min(position, ProgressBarPleaseWait->maximum()));
}
