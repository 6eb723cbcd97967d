#pragma once
// The welcome-screen wizard of gauges with a 128 x 64 pixel screen.
#include "app/gauges/UnitFormWelcomeScreenWizard.h"

class TFormWelcomeScreenWizard64 : public TFormWelcomeScreenWizard
{
    Q_OBJECT
public:
    explicit TFormWelcomeScreenWizard64(QWidget *parent = nullptr);
};
