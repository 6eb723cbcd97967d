/*
 * Hands resource string requests on to LoadResString and returns its text.
 */
#include "UnitPerformance.h"

QString LoadResStringCached(const TResStringRec &res)
{
    return LoadResString(res);
}
