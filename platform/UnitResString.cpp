#include "UnitResString.h"

#include "UnitLocalizer.h"

QString LoadResString(const TResStringRec &res)
{
    return Localizer().Translate(res);
}
