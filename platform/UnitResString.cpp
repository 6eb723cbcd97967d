#include "UnitResString.h"

QString LoadResString(const TResStringRec &res)
{
    return QString::fromUtf8(res.Text);
}
