/*
 * Shows a document as its bare file name and time above a button, and hands the path to the
 * desktop's program when the button is clicked. ShowFile stores the path that the click reads, so
 * it has to run first.
 */
#include "app/viewer/UnitFormViewDocument.h"

#include "platform/UnitDateTime.h"
#include "platform/UnitShellExecute.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TFormViewDocument::TFormViewDocument(const QString &objectName, QWidget *parent) : TPreviewForm(parent)
{
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    LabelFile = new QLabel(this);
    LabelFile->setAlignment(Qt::AlignCenter);
    ButtonOpen = new QPushButton(QStringLiteral("Open"), this);
    layout->addStretch();
    layout->addWidget(LabelFile);
    layout->addWidget(ButtonOpen, 0, Qt::AlignCenter);
    layout->addStretch();
    connect(ButtonOpen, &QPushButton::clicked, this, [this] { ShellOpenDocument(FFileName); });
}

void TFormViewDocument::ShowFile(const QString &fileName, std::int32_t modifiedTime)
{
    FFileName = fileName;
    const QDateTime when = DosDateTimeToQDateTime(modifiedTime);
    // A time that does not convert to a valid date leaves the name alone, without a second line.
    LabelFile->setText(QFileInfo(fileName).fileName() +
                       (when.isValid() ? QStringLiteral("\n") + QLocale().toString(when, QLocale::LongFormat)
                                       : QString()));
}
