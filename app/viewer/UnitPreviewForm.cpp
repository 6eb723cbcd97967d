/*
 * Keeps the pane's host for the form, replacing any earlier pointer.
 */
#include "app/viewer/UnitPreviewForm.h"

void TPreviewForm::SetHost(IPaneHost *host)
{
    FHost = host;
}
