/*
 * Cuts the path at its last slash until none is left, looks up each remaining prefix and puts the
 * name in front of the result.
 */
#include "app/shell/UnitLongPath.h"

#include <QFileInfo>

QString FindLongFileName(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const QFileInfo info(p);
    // exists() follows a link, so a dangling one needs isSymLink() to count as an entry.
    if (!info.exists() && !info.isSymLink())
        return QString();
    return info.fileName();
}

QString ExpandLongPathName(const QString &path)
{
    QString rest = path;
    rest.replace(u'\\', u'/');
    QString result;
    int slash;
    while ((slash = rest.lastIndexOf(u'/')) >= 0) {
        const QString own = rest.mid(slash + 1);
        const QString found = FindLongFileName(rest);
        result = u'/' + (found.isEmpty() ? own : found) + result;
        rest.truncate(slash);
    }
    return rest + result;
}
