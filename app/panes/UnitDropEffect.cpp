/*
 * Decides what dropping files does, from the held keys, the actions the drag source offers and the
 * device numbers of both folders, and compares paths as text to catch a folder dropped into
 * itself. Each rule holds only while the action it needs is offered; otherwise the next one is
 * tried.
 */
#include "app/panes/UnitDropEffect.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace DropEffectImpl {

// A path that stat cannot read counts as another device, so the choice falls to the list that
// starts with copy.
bool SameDevice(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev;
}

} // namespace DropEffectImpl

Qt::DropAction ChooseFileDropEffect(const QString &sourceFolder, const QString &target, Qt::KeyboardModifiers keys,
                                    Qt::DropActions offered)
{
    const bool shift = keys & Qt::ShiftModifier;
    const bool ctrl = keys & Qt::ControlModifier;
    if (shift && ctrl && (offered & Qt::LinkAction))
        return Qt::IgnoreAction;
    if (shift && (offered & Qt::MoveAction))
        return Qt::MoveAction;
    if (ctrl && (offered & Qt::CopyAction))
        return Qt::CopyAction;
    if (!sourceFolder.isEmpty() && (offered & Qt::MoveAction) && DropEffectImpl::SameDevice(sourceFolder, target))
        return Qt::MoveAction;
    for (const Qt::DropAction effect : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
        if (offered & effect)
            return effect;
    return Qt::IgnoreAction;
}

bool DropIntoDraggedFolder(const QStringList &files, const QString &target)
{
    for (QString file : files) {
        // The slash is cut and one put back for the test: /a/b matches target /a/b/c/ but not
        // /a/bc/.
        while (file.size() > 1 && file.endsWith(u'/'))
            file.chop(1);
        if (QFileInfo(file).isDir() && target.startsWith(file + u'/'))
            return true;
    }
    return false;
}

QString FolderOfDroppedFile(const QString &path)
{
    return QFileInfo(path).path() + u'/';
}
