/*
 * Builds the About box: a black panel with a small drawn picture, the title, the version and the
 * legal notice, above an OK button. The constructor does all the work, and the child widgets
 * belong to the dialog through their Qt parents.
 */
#include "panelwright/UnitFormAbout.h"

#include "panelwright/UnitResStrings.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef PANELWRIGHT_VERSION
// Stands in when the build defines no version.
#define PANELWRIGHT_VERSION "0.0"
#endif

namespace Panelwright {

namespace FormAboutImpl {

// A small start-up screen drawn in the program's own pixels: the About picture.
QPixmap AboutPicture()
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawRect(2, 2, 59, 27);
    // Short dashes in a repeating pattern: x = 6, 10, 14 give rows 16, 12, 20, then 16 again.
    for (int x = 6; x < 58; x += 4)
        p.drawLine(x, 22 - (x % 12), x + 2, 22 - (x % 12));
    p.end();
    // The default fast scaling turns each pixel into a sharp 2 x 2 block.
    return QPixmap::fromImage(image.scaled(128, 64));
}

} // namespace FormAboutImpl

QString ProgramVersion()
{
    return QStringLiteral(PANELWRIGHT_VERSION);
}

TFormAbout::TFormAbout(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(LoadResString(SPwAbout));
    auto *panel = new QWidget(this);
    // Without this a plain child widget does not paint its background, and the white text would
    // stand on the dialog's own colour.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(pal);
    auto *picture = new QLabel(panel);
    picture->setPixmap(FormAboutImpl::AboutPicture());
    auto *title = new QLabel(LoadResString(SPwAboutTitle), panel);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 2);
    title->setFont(big);
    LabelVersion = new QLabel(QStringLiteral("(%1)").arg(ProgramVersion()), panel);
    LabelLegal = new QLabel(LoadResString(SPwLegalNotice), panel);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(picture, 0, Qt::AlignHCenter);
    panelLayout->addWidget(title, 0, Qt::AlignHCenter);
    panelLayout->addWidget(LabelVersion, 0, Qt::AlignHCenter);
    panelLayout->addWidget(LabelLegal, 0, Qt::AlignHCenter);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(LoadResString(SPwOK));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(buttons);
}

} // namespace Panelwright
