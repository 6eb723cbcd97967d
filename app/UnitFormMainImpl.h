/*
 * Small inline helpers for item data roles, folder paths and tree icons.
 */
#pragma once
// Helpers shared by the units that implement TFormMain.
#include <QApplication>
#include <QIcon>
#include <QString>
#include <QStyle>

namespace FormMainImpl {

// Qt reserves the roles below UserRole; both values must differ, or one item's data would
// overwrite the other.
constexpr int PlaceholderRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;

// "C:\Data" becomes "C:/Data/"; a path already ending in a slash gains none, and an empty one
// becomes "/".
inline QString FolderSlash(QString path)
{
    path.replace(u'\\', u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

inline QIcon NodeIcon(int image)
{
    QStyle *style = QApplication::style();
    switch (image) {
    case 0: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case 1: return style->standardIcon(QStyle::SP_ComputerIcon);
    case 3: return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case 4: return style->standardIcon(QStyle::SP_DirHomeIcon);
    case 5: return style->standardIcon(QStyle::SP_DirIcon);
    case 11: return style->standardIcon(QStyle::SP_FileDialogInfoView);
    // Image 2 and unlisted numbers land here.
    default: return style->standardIcon(QStyle::SP_DriveNetIcon);
    }
}

} // namespace FormMainImpl
