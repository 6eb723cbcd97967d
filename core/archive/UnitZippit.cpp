/*
 * Turns one path with a mask into entries added through the inherited AddFile: AddByMask splits
 * the path once, then AddFolder calls itself for each level below. Nothing is compressed here;
 * entries only pile up until the archive is saved.
 */
#include "core/archive/UnitZippit.h"

#include "core/files/UnitUtilsFolders.h"

#include <QStringList>

namespace ZippitImpl {
// Deeper than any real folder tree; ends a walk through a loop of bind mounts.
constexpr int MaxDepth = 256;
} // namespace ZippitImpl

void TZippit::AddByMask(const QString &pathWithMask, bool recursive)
{
    QString path = pathWithMask;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "C:\Data\*.tsb" becomes folder "C:/Data/" and mask "*.tsb"; the folder keeps its slash
    // because names are appended to it directly.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : path.left(slash + 1);
    const QString mask = slash < 0 ? path : path.mid(slash + 1);
    AddFolder(folder, mask.isEmpty() ? QStringLiteral("*.*") : mask, recursive, 0);
}

void TZippit::AddFolder(const QString &folder, const QString &mask, bool recursive, int depth)
{
    AddFile(folder, 0);

    TSearchRec rec;
    if (FindFirstEntry(folder + mask, rec) == FindResult::Success) {
        do {
            if ((rec.Attr & faDirectory) == 0)
                AddFile(folder + rec.Name, 0);
        } while (FindNextEntry(rec) == FindResult::Success);
    }
    // Both searches are closed before any recursion, so one at most is open however deep the tree
    // goes.
    FindCloseEntry(rec);
    if (!recursive || depth >= ZippitImpl::MaxDepth)
        return;

    // Searched again with "*", since the mask would hide sub-folders whose names do not match it.
    QStringList subfolders;
    TSearchRec dir;
    if (FindFirstEntry(folder + QStringLiteral("*"), dir) == FindResult::Success) {
        do {
            if ((dir.Attr & faDirectory) && !(dir.Attr & faSymLink) && dir.Name != QLatin1String(".") &&
                dir.Name != QLatin1String(".."))
                subfolders << dir.Name;
        } while (FindNextEntry(dir) == FindResult::Success);
    }
    FindCloseEntry(dir);
    for (const QString &name : subfolders)
        AddFolder(folder + name + QLatin1Char('/'), mask, recursive, depth + 1);
}
