/*
 * Decides whether a relative name can be joined to a folder without leaving it, first by its parts
 * and then by the cleaned path; a refused name gives an empty result.
 */
#include "core/UnitSafeName.h"

#include <QDir>
#include <QStringList>

bool IsPlainRelativeName(const QString &relative, bool allowSubfolders)
{
    if (relative.isEmpty())
        return false;
    // Backslashes count as separators too, so "..\x" is split and refused like "../x".
    QString name = relative;
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/') || name.contains(u':'))
        return false;
    for (QChar c : name)
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    const QStringList parts = name.split(u'/');
    if (!allowSubfolders && parts.size() != 1)
        return false;
    // Empty parts come from "a//b" or a trailing slash.
    for (const QString &part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

QString JoinInsideFolder(const QString &folder, const QString &relative, bool allowSubfolders)
{
    if (folder.isEmpty() || !IsPlainRelativeName(relative, allowSubfolders))
        return {};
    QString base = QDir::cleanPath(folder);
    // The slash keeps "/data2" from passing as lying below "/data".
    if (!base.endsWith(u'/'))
        base += u'/';
    QString name = relative;
    name.replace(u'\\', u'/');
    const QString joined = QDir::cleanPath(base + name);
    // Checked after joining as well: the cleaned path must still lie below
    // the folder.
    if (!joined.startsWith(base) || joined.size() == base.size())
        return {};
    return joined;
}
