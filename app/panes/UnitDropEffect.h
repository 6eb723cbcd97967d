#pragma once
// The effect of files dragged over a folder, as the tree and the file pane
// both decide it: Shift moves, Ctrl copies, both together refuse; else a
// drag within one disk moves and one from another disk copies.
#include <QString>
#include <QStringList>
#include <Qt>

// `sourceFolder`: the folder of the first dragged file (trailing '/'),
// empty when unknown; `target`: the folder dropped into (trailing '/').
// The caller has already refused a drop into the source folder itself.
Qt::DropAction ChooseFileDropEffect(const QString &sourceFolder, const QString &target, Qt::KeyboardModifiers keys,
                                    Qt::DropActions offered);

// Whether `target` (trailing '/') is one of the dragged folders or lies
// below one: that copy or move would never end.
bool DropIntoDraggedFolder(const QStringList &files, const QString &target);

// The folder of a path, with a trailing '/'.
QString FolderOfDroppedFile(const QString &path);
