#pragma once
// Lists of files on the clipboard and in drags, in the forms the desktop's
// file managers use: a URI list, and the marks GNOME-style and KDE-style
// file managers read to tell a cut from a copy.
#include <QStringList>
#include <Qt>

class QMimeData;

// Paths as a URI list; with `cut` the files are to be moved when pasted.
QMimeData *MakeFileMimeData(const QStringList &paths, bool cut = false);
// The local files of a drag or of the clipboard, without trailing '/';
// empty when it holds none.
QStringList FilesOfMimeData(const QMimeData *data);
// Move when the files were cut, else copy.
Qt::DropAction PasteEffectOfMimeData(const QMimeData *data);
// Local files marked as copied or cut (what file managers paste).
bool HasFileDropEffect(const QMimeData *data);
// The names a drop from another program offers for its files, one per
// file of FilesOfMimeData (empty where none is offered), as they come:
// the receiver checks them before using one.
QStringList DropNamesOfMimeData(const QMimeData *data);
