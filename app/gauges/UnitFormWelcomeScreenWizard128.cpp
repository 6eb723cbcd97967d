/*
 * Gives the shared wizard the values of a 128 x 128 screen and an object name.
 */
#include "app/gauges/UnitFormWelcomeScreenWizard128.h"

TFormWelcomeScreenWizard128::TFormWelcomeScreenWizard128(QWidget *parent)
    : TFormWelcomeScreenWizard({128, 128, QSize(180, 176), QPoint(2, 8), false}, parent)
{
    setObjectName(QStringLiteral("FormWelcomeScreenWizard128"));
}
