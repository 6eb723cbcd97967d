#pragma once
// How an imported picture fits the screen: kept in its aspect or stretched.
// The choice stays as the user left it for the next import.
#include <QDialog>

class QRadioButton;

namespace Panelwright {

class TFormScalingMethod : public QDialog
{
public:
    explicit TFormScalingMethod(QWidget *parent = nullptr);

    QRadioButton *RadioButtonOriginalAspect = nullptr;
    QRadioButton *RadioButtonScaleGraphic = nullptr;

    bool KeepAspect() const;
};

} // namespace Panelwright
