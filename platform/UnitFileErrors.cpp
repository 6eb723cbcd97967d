/*
 * Fills %1 and %2 in one pass, so a file name containing "%2" stays intact; trimming drops the
 * space an empty reason leaves.
 */
#include "platform/UnitFileErrors.h"

EFileError::EFileError(const TResStringRec &format, const QString &fileName, const QString &reason)
    : Exception(LoadResString(format).arg(fileName, reason).trimmed()), FFileName(fileName)
{
}
