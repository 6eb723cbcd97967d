#pragma once
// Helpers shared by the units that implement TFormMain.
#include "app/gauges/UnitGaugePictures.h"
#include "core/text/UnitUtilsNames.h"

#include <QApplication>
#include <QIcon>
#include <QString>
#include <QStyle>
#include <QTreeWidgetItem>

namespace FormMainImpl {

constexpr int PlaceholderRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;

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
    // Gauges by connection kind, connected (odd) or not (even).
    case 7: return GaugeStateIcon(0, true);
    case 8: return GaugeStateIcon(0, false);
    case 9: return GaugeStateIcon(1, true);
    case 10: return GaugeStateIcon(1, false);
    case 13: return GaugeStateIcon(2, true);
    case 14: return GaugeStateIcon(2, false);
    case 15: return GaugeStateIcon(3, true);
    case 16: return GaugeStateIcon(3, false);
    default: return style->standardIcon(QStyle::SP_DriveNetIcon);
    }
}

// A folder node: siblings sort in natural order, in place, so that the
// selection and the expanded nodes stay as they are.
class TFolderNode : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        return CompareNatural(text(0), other.text(0)) < 0;
    }
};

} // namespace FormMainImpl
