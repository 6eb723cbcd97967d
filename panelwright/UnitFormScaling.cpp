/*
 * Asks whether an imported picture keeps its proportions or is stretched, and holds the answer in
 * two radio buttons that KeepAspect reads once the dialog has been accepted.
 */
#include "panelwright/UnitFormScaling.h"

#include "panelwright/UnitResStrings.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Panelwright {

TFormScalingMethod::TFormScalingMethod(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(LoadResString(SPwScalingCaption));
    // Radio buttons with the same parent exclude each other, so KeepAspect needs to look at only
    // one of them.
    RadioButtonOriginalAspect = new QRadioButton(LoadResString(SPwOriginalAspect), this);
    RadioButtonScaleGraphic = new QRadioButton(LoadResString(SPwScaleGraphic), this);
    // Set only on construction: a dialog that is shown again still has the last choice, even one
    // made before Cancel.
    RadioButtonOriginalAspect->setChecked(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(LoadResString(SPwOK));
    buttons->button(QDialogButtonBox::Cancel)->setText(LoadResString(SPwCancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RadioButtonOriginalAspect);
    layout->addWidget(RadioButtonScaleGraphic);
    layout->addWidget(buttons);
}

bool TFormScalingMethod::KeepAspect() const
{
    return RadioButtonOriginalAspect->isChecked();
}

} // namespace Panelwright
