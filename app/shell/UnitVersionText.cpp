/*
 * Builds the localized version line from the application's version number and paints the start-up
 * picture, without keeping any state between calls.
 */
#include "app/shell/UnitVersionText.h"

#include "app/shell/UnitAppTexts.h"

#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QVersionNumber>

QString ProductVersionText(const QString &productVersion, int major, int minor, int release, int build)
{
    if (!productVersion.isEmpty())
        return productVersion;
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

QString ProgramVersionText()
{
    const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    // Segments the version lacks count as 0, so an application version of 2.5 comes out as
    // 2.5.0.0.
    const QString text = ProductVersionText(QString(), v.segmentAt(0), v.segmentAt(1), v.segmentAt(2), v.segmentAt(3));
    return LoadResString(SVersionText).replace(QLatin1String("%s"), text);
}

QImage AboutScreenPicture(int width, int height)
{
    // Drawn rather than shipped: a dark band with the gauge maker's blue.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor(0x10, 0x18, 0x30));
    g.setColorAt(1, QColor(0x00, 0x00, 0x00));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(QColor(0x30, 0x60, 0xB0), 3));
    // Angles are in sixteenths of a degree, so 90 * 16 is a quarter turn. Each arc lies 18 pixels
    // further right and 12 lower than the one before.
    for (int i = 0; i < 4; ++i)
        p.drawArc(QRect(-width / 2 + i * 18, height / 3 + i * 12, width, height), 0, 90 * 16);
    return image;
}
