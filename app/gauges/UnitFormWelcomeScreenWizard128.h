#pragma once
// The welcome-screen wizard of gauges with a 128 x 128 pixel screen.
#include "app/gauges/UnitFormWelcomeScreenWizard.h"

class TFormWelcomeScreenWizard128 : public TFormWelcomeScreenWizard
{
    Q_OBJECT
public:
    explicit TFormWelcomeScreenWizard128(QWidget *parent = nullptr);
};
