/*
 * Hands the whole text record to the localizer on each call.
 */
#include "platform/UnitResString.h"

#include "platform/UnitLocalizer.h"

QString LoadResString(const TResStringRec &res)
{
    return Localizer().Translate(res);
}
