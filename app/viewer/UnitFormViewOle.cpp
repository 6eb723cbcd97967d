/*
 * Stands in for a preview by naming a document and handing its path to an opener on request.
 * ShowFile stores path, time stamp and the loaded flag and fills the label; the button and a left
 * double click both pass the stored path to OpenDocument. Hiding the form drops the path and the
 * flag, so nothing can be opened until ShowFile runs again.
 */
#include "app/viewer/UnitFormViewOle.h"

#include "app/viewer/UnitViewerTexts.h"
#include "controls/UnitUIHelpers.h"
#include "platform/UnitDateTime.h"
#include "platform/UnitShellExecute.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TFormViewOle::TFormViewOle(QWidget *parent) : TPreviewForm(parent), OpenDocument(ShellOpenDocument)
{
    setObjectName(QStringLiteral("FormViewOle"));
    auto *layout = new QVBoxLayout(this);
    LabelFile = new QLabel(this);
    LabelFile->setObjectName(QStringLiteral("LabelFile"));
    LabelFile->setAlignment(Qt::AlignCenter);
    QFont bold = LabelFile->font();
    bold.setBold(true);
    LabelFile->setFont(bold);
    LabelNote = new QLabel(LoadResString(ViewerTexts::SNoInWindowPreview), this);
    LabelNote->setAlignment(Qt::AlignCenter);
    ButtonOpen = new QPushButton(LoadResString(ViewerTexts::SOpenWithDesktop), this);
    ButtonOpen->setObjectName(QStringLiteral("ButtonOpen"));
    layout->addStretch();
    layout->addWidget(LabelFile);
    layout->addWidget(LabelNote);
    layout->addWidget(ButtonOpen, 0, Qt::AlignCenter);
    layout->addStretch();
    connect(ButtonOpen, &QPushButton::clicked, this, [this] {
        // OpenDocument is a replaceable std::function, and calling an empty one throws, hence the
        // test.
        if (!FFileName.isEmpty() && OpenDocument)
            OpenDocument(FFileName);
    });
    ApplyUIFont(this);
}

void TFormViewOle::ShowFile(const QString &path, std::int32_t modifiedTime)
{
    if (!QFileInfo(path).isFile())
        return;
    if (FLoaded && path == FFileName && modifiedTime == FTime)
        return;
    FFileName = path;
    FTime = modifiedTime;
    FLoaded = true;
    const QDateTime when = DosDateTimeToQDateTime(modifiedTime);
    // A time stamp that gives no valid date leaves the file name alone, without a second line.
    LabelFile->setText(QFileInfo(path).fileName() +
                       (when.isValid() ? QStringLiteral("\n") + QLocale().toString(when, QLocale::ShortFormat) : QString()));
}

void TFormViewOle::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && FLoaded && OpenDocument)
        OpenDocument(FFileName);
    TPreviewForm::mouseDoubleClickEvent(event);
}

void TFormViewOle::hideEvent(QHideEvent *event)
{
    // FTime may keep its old value: with the flag down ShowFile cannot return early, so the same
    // unchanged file is set up again.
    FLoaded = false;
    FFileName.clear();
    TPreviewForm::hideEvent(event);
}
