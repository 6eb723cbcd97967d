/*
 * Works on text alone, never on the disk: one function rewrites pipe-separated filter pairs for
 * Qt's dialogs, the other completes a file name.
 */
#include "app/commands/UnitFileFilter.h"

#include <QFileInfo>
#include <QStringList>

QString QtFileFilter(const QString &pairs)
{
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    // Parts go in twos, description then patterns; an odd last part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        QString description = parts[i];
        const qsizetype open = description.lastIndexOf(u'(');
        if (open >= 0)
            description = description.left(open).trimmed();
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(u' '));
    }
    return filters.join(QStringLiteral(";;"));
}

QString WithDefaultExtension(const QString &fileName, const QString &ext)
{
    if (fileName.isEmpty() || ext.isEmpty())
        return fileName;
    // Dots in folder names don't count: "a.b/list" with "csv" gives "a.b/list.csv", while
    // "list.txt" stays as it is.
    const QString name = fileName.mid(std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\')) + 1);
    return name.contains(u'.') ? fileName : fileName + u'.' + ext;
}
