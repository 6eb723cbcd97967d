/*
 * Tests whether a name or path stays below a folder, once by its text and once by what the disk
 * holds. JoinInsideFolder passes the name through IsPlainRelativeName, then joins, cleans and
 * compares prefixes without touching the disk. ResolvesInsideFolder makes both paths absolute and
 * resolves them through ResolveExisting before comparing, so it also sees where links lead.
 */
#include "core/files/UnitSafeName.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

bool IsPlainRelativeName(const QString &relative, bool allowSubfolders)
{
    if (relative.isEmpty())
        return false;
    QString name = relative;
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/') || name.contains(u':'))
        return false;
    for (QChar c : name)
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    // split keeps empty parts, so "a//b" and "a/" are refused below.
    const QStringList parts = name.split(u'/');
    if (!allowSubfolders && parts.size() != 1)
        return false;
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

namespace SafeNameImpl {

// realpath of the longest existing prefix, with the rest (which does not
// exist, so holds no link) appended. Empty when an existing part cannot be
// resolved (a dangling link, a loop, no permission).
QByteArray ResolveExisting(const QByteArray &path)
{
    QByteArray head = path;
    QByteArray tail;
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(head.isEmpty() ? "/" : head.constData(), resolved)) {
            const QByteArray found(resolved);
            return found == "/" && !tail.isEmpty() ? tail : found + tail;
        }
        struct stat st{};
        // When realpath finds nothing but lstat does, head is a dangling link, which must not pass
        // as a part that does not exist.
        if (errno != ENOENT || ::lstat(head.constData(), &st) == 0)
            return {};
        const qsizetype slash = head.lastIndexOf('/');
        if (slash < 0)
            return {};
        // Moves the last part across: with only "/d" existing, "/d/x/y" becomes "/d/x" and "/y",
        // then "/d" and "/x/y".
        tail.prepend(head.mid(slash));
        head.truncate(slash);
    }
}

} // namespace SafeNameImpl

bool ResolvesInsideFolder(const QString &folder, const QString &path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    auto absoluteOf = [](const QString &p) {
        return QFile::encodeName(QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(p)));
    };
    QByteArray base = SafeNameImpl::ResolveExisting(absoluteOf(folder));
    if (base.isEmpty())
        return false;
    // Without the closing slash, "/data2/f" would count as inside "/data".
    if (!base.endsWith('/'))
        base += '/';
    const QByteArray target = SafeNameImpl::ResolveExisting(absoluteOf(path));
    return target.size() > base.size() && target.startsWith(base);
}
