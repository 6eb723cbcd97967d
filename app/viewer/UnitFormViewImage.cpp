/*
 * Reads one picture file and shows it centred in a label, scaled down when it is larger than the
 * label and never enlarged. The unscaled pixmap is kept, so each resize scales from the full
 * picture, not from an earlier result.
 */
#include "app/viewer/UnitFormViewImage.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

TFormViewImage::TFormViewImage(QWidget *parent) : TPreviewForm(parent)
{
    setObjectName(QStringLiteral("FormViewImage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ImageView = new QLabel(this);
    ImageView->setAlignment(Qt::AlignCenter);
    // Without this a label holding a pixmap asks for the pixmap's size as its minimum, and the
    // pane could not shrink below it.
    ImageView->setMinimumSize(1, 1);
    layout->addWidget(ImageView);
}

void TFormViewImage::ShowFile(const QString &fileName)
{
    FFileName = fileName;
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    FPixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    if (FPixmap.isNull())
        ImageView->setText(QFileInfo(fileName).fileName());
    Fit();
}

void TFormViewImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Fit();
}

void TFormViewImage::Fit()
{
    if (FPixmap.isNull())
        return;
    const QSize box = ImageView->size();
    ImageView->setPixmap(FPixmap.size().width() > box.width() || FPixmap.size().height() > box.height()
                             ? FPixmap.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : FPixmap);
}
