/*
 * Translates between lists of local paths and the clipboard or drag formats of desktop file
 * managers. MakeFileMimeData writes the list and the cut or copy mark; the other functions read
 * them back and accept a null pointer. FilesOfMimeData decides what counts as a file, and both
 * HasFileDropEffect and DropNamesOfMimeData build on it.
 */
#include "controls/misc/UnitFileDragData.h"

#include <QMimeData>
#include <QUrl>

namespace FileDragDataImpl {
const QString GnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QString KdeCut = QStringLiteral("application/x-kde-cutselection");
const QString SuggestedName = QStringLiteral("application/x-kde-suggestedfilename");
} // namespace FileDragDataImpl

QMimeData *MakeFileMimeData(const QStringList &paths, bool cut)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    // The verb stands on the first line and one encoded URL on each line after it, with no line
    // break at the end.
    QByteArray gnome = cut ? "cut" : "copy";
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        urls << url;
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(FileDragDataImpl::GnomeFiles, gnome);
    data->setData(FileDragDataImpl::KdeCut, cut ? "1" : "0");
    return data;
}

QStringList FilesOfMimeData(const QMimeData *data)
{
    QStringList files;
    if (!data)
        return files;
    for (const QUrl &url : data->urls()) {
        // Remote URLs are skipped, so the result can be shorter than the URL list.
        if (!url.isLocalFile())
            continue;
        QString path = url.toLocalFile();
        // /data/docs/ becomes /data/docs, while the root "/" is kept by the size check.
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        if (!path.isEmpty())
            files << path;
    }
    return files;
}

Qt::DropAction PasteEffectOfMimeData(const QMimeData *data)
{
    if (!data)
        return Qt::CopyAction;
    // Either mark is enough for a move: if this one does not say cut, the KDE one is still asked.
    if (data->hasFormat(FileDragDataImpl::GnomeFiles) &&
        data->data(FileDragDataImpl::GnomeFiles).startsWith("cut"))
        return Qt::MoveAction;
    if (data->data(FileDragDataImpl::KdeCut).startsWith('1'))
        return Qt::MoveAction;
    return Qt::CopyAction;
}

bool HasFileDropEffect(const QMimeData *data)
{
    // A mark without local files does not count, nor do files without a mark, as in a plain drag.
    if (!data || FilesOfMimeData(data).isEmpty())
        return false;
    return data->hasFormat(FileDragDataImpl::GnomeFiles) || data->hasFormat(FileDragDataImpl::KdeCut);
}

QStringList DropNamesOfMimeData(const QMimeData *data)
{
    // For null data this list is empty, so the size check below fails before the pointer is used.
    const QStringList files = FilesOfMimeData(data);
    QStringList names;
    for (int i = 0; i < files.size(); ++i)
        names << QString();
    // A suggested name names the one item of a drag.
    if (files.size() == 1 && data->hasFormat(FileDragDataImpl::SuggestedName))
        names[0] = QString::fromUtf8(data->data(FileDragDataImpl::SuggestedName)).trimmed();
    return names;
}
