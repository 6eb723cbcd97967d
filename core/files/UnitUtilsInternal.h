#pragma once
// Shared by the helper units behind the UnitUtils headers (files, text, pictures, settings); not for other callers.
#include <QString>

namespace UnitUtilsInternal {

inline QString WithSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace UnitUtilsInternal
