/*
 * Gives the shared wizard the values of a 128 x 64 screen and an object name.
 */
#include "app/gauges/UnitFormWelcomeScreenWizard64.h"

TFormWelcomeScreenWizard64::TFormWelcomeScreenWizard64(QWidget *parent)
    : TFormWelcomeScreenWizard({128, 64, QSize(187, 126), QPoint(0, 5), true}, parent)
{
    setObjectName(QStringLiteral("FormWelcomeScreenWizard64"));
}
