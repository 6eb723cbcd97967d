/*
 * Stores the host before calling HostChanged, so overrides already see it through Host().
 */
#include "app/shell/UnitDockedPane.h"

void TDockedPane::SetHost(IPaneHost *host)
{
    FHost = host;
    HostChanged();
}
