/*
 * Shows the picture of a batch file's first batch, shrunk to fit the tab, and lets the user
 * import, replace or remove it from a context menu. The held file is not edited in place: an edit
 * copies it, changes the picture in each batch of the copy and gives that copy to Changed, which
 * shows it and passes it on through OnBatchChange. Files from outside come in through
 * SetBatchFile. Both ways end in ShowPicture, which renders the bitmap that the picture box then
 * scales whenever it paints.
 */
#include "app/viewer/UnitFormViewBatchImage.h"

#include "app/shell/UnitLogApp.h"
#include "app/shell/UnitPrompts.h"
#include "app/viewer/UnitViewerTexts.h"
#include "controls/UnitUIHelpers.h"
#include "core/batch/UnitBatchFile.h"
#include "core/batch/UnitBatchItem.h"
#include "core/batch/UnitBatchList.h"
#include "core/pictures/UnitVostGraphic.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStackedLayout>

#include <cmath>

void TPictureBox::SetImage(const QImage &image)
{
    FImage = image;
    update();
}

// Centres the image, shrinking it in proportion only when it exceeds the box. In a 400x300 box an
// 800x400 image becomes 400x200 at (0, 50), while a 100x100 one keeps its size and sits at (150,
// 100).
QRect TPictureBox::PictureRect() const
{
    if (FImage.isNull())
        return {};
    QSize size = FImage.size();
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void TPictureBox::paintEvent(QPaintEvent *)
{
    if (FImage.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(PictureRect(), FImage);
}

TFormViewBatchImage::TFormViewBatchImage(QWidget *parent) : QWidget(parent), FHeld(std::make_shared<TBatchFile>())
{
    setObjectName(QStringLiteral("FormViewBatchImage"));
    setAutoFillBackground(true);
    auto *layout = new QStackedLayout(this);
    // StackAll keeps both widgets visible, so the label's hint shows through the picture box,
    // which paints nothing while it has no image.
    layout->setStackingMode(QStackedLayout::StackAll);
    PanelImageImport = new QLabel(this);
    PanelImageImport->setObjectName(QStringLiteral("PanelImageImport"));
    PanelImageImport->setAlignment(Qt::AlignCenter);
    ImageBatch = new TPictureBox(this);
    ImageBatch->setObjectName(QStringLiteral("ImageBatch"));
    layout->addWidget(PanelImageImport);
    layout->addWidget(ImageBatch);
    ImageBatch->raise();

    ActionImportImage = new QAction(LoadResString(ViewerTexts::SImportImage), this);
    ActionImportImage->setObjectName(QStringLiteral("ActionImportImage"));
    ActionRemoveImage = new QAction(LoadResString(ViewerTexts::SRemoveImage), this);
    ActionRemoveImage->setObjectName(QStringLiteral("ActionRemoveImage"));
    connect(ActionImportImage, &QAction::triggered, this, [this] { ActionImportImageExecute(); });
    connect(ActionRemoveImage, &QAction::triggered, this, [this] { ActionRemoveImageExecute(); });
    PopupMenuImage = new QMenu(this);
    PopupMenuImage->setObjectName(QStringLiteral("PopupMenuImage"));
    PopupMenuImage->addAction(ActionImportImage);
    PopupMenuImage->addAction(ActionRemoveImage);
    // The menu's texts and enabled states are worked out just before it opens, so they match the
    // file held at that moment.
    connect(PopupMenuImage, &QMenu::aboutToShow, this, [this] { PopupMenuImagePopup(); });
    for (QWidget *w : {static_cast<QWidget *>(PanelImageImport), static_cast<QWidget *>(ImageBatch)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &at) { PopupMenuImage->popup(w->mapToGlobal(at)); });
    }
    ApplyUIFont(this);
    ShowPicture();
}

TFormViewBatchImage::~TFormViewBatchImage() = default;

void TFormViewBatchImage::SetBatchFile(std::shared_ptr<const TBatchFile> file, bool force)
{
    // A null file becomes an empty one, so FHeld can be dereferenced everywhere without a check.
    if (!file)
        file = std::make_shared<TBatchFile>();
    // Equal content keeps the present object and its rendering; force renders again regardless.
    if (!force && !FHeld->Differs(*file))
        return;
    FHeld = std::move(file);
    ShowPicture();
}

// Limits the rendering to the screen size, keeping proportions. A 4000x3000 picture on a 1920x1080
// screen gives ratios 2.08 and 2.78; the larger one wins and the result is 1440x1080. The floor of
// 1.0 stops small pictures from being enlarged, and the early return avoids dividing by zero.
QSize TFormViewBatchImage::RenderSize(QSize picture, QSize screen)
{
    if (picture.width() < 1 || picture.height() < 1 || screen.width() < 1 || screen.height() < 1)
        return picture;
    const double byWidth = double(picture.width()) / screen.width();
    const double byHeight = double(picture.height()) / screen.height();
    const double s = std::max(1.0, std::max(byWidth, byHeight));
    return QSize(int(std::lround(picture.width() / s)), int(std::lround(picture.height() / s)));
}

void TFormViewBatchImage::ShowPicture()
{
    const QString hint = LoadResString(ViewerTexts::SImportHint);
    ImageBatch->setToolTip(hint);
    const TVostGraphic *picture = FHeld->Batches->Count() > 0 ? FHeld->FirstBatch()->Picture.get() : nullptr;
    // No batch, no picture and a picture without area are treated alike: the old rendering is
    // dropped and the hint appears.
    if (!picture || picture->GetWidth() < 1 || picture->GetHeight() < 1) {
        FRendered = QImage();
        ImageBatch->SetImage(FRendered);
        PanelImageImport->setText(hint);
        return;
    }
    PanelImageImport->setText(QString());
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = RenderSize(QSize(picture->GetWidth(), picture->GetHeight()),
                                  screen ? screen->size() : QSize(1024, 768));
    FRendered = picture->CreateBitmap(size.width(), size.height());
    ImageBatch->SetImage(FRendered);
}

bool TFormViewBatchImage::ImportEnabled() const
{
    // A combined file is read-only, and without a batch there is nothing to hold a picture.
    return !FHeld->Combined && FHeld->Batches->Count() > 0;
}

bool TFormViewBatchImage::RemoveEnabled() const
{
    if (FHeld->Combined || FHeld->Batches->Count() == 0)
        return false;
    const TVostGraphic &picture = *FHeld->FirstBatch()->Picture;
    return picture.GetWidth() > 0 && picture.GetHeight() > 0;
}

void TFormViewBatchImage::PopupMenuImagePopup()
{
    const bool picture = FHeld->Batches->Count() > 0 && FHeld->FirstBatch()->Picture->GetWidth() > 0 &&
                         FHeld->FirstBatch()->Picture->GetHeight() > 0;
    ActionImportImage->setText(LoadResString(picture ? ViewerTexts::SReplaceImage : ViewerTexts::SImportImage));
    ActionImportImage->setEnabled(ImportEnabled());
    ActionRemoveImage->setEnabled(RemoveEnabled());
}

void TFormViewBatchImage::Changed(std::shared_ptr<TBatchFile> edited)
{
    // The edit is held before the callback runs, so a handler that calls SetBatchFile is compared
    // against the new content.
    FHeld = edited;
    ShowPicture();
    if (OnBatchChange)
        OnBatchChange(this, FHeld);
}

void TFormViewBatchImage::ActionImportImageExecute()
{
    if (!ImportEnabled())
        return;
    const QString fileName =
        Prompts().OpenFileName(this, LoadResString(ViewerTexts::SSelectPicture), QString(), LoadResString(ViewerTexts::SPictureFilter));
    if (fileName.isEmpty())
        return;
    auto edited = std::make_shared<TBatchFile>();
    edited->Assign(FHeld.get());
    // Loading works on the copy, so an exception leaves FHeld and the display as they were.
    try {
        TBatchItem &first = *edited->FirstBatch();
        first.Picture->LoadFromFile(fileName);
        // Batch 0 has just been loaded; the others take their picture from it, so the whole file
        // carries the same one.
        for (int b = 1; b < edited->Batches->Count(); ++b)
            edited->Batches->GetItem(b)->Picture->Assign(*first.Picture);
    } catch (const std::exception &e) {
        // A file the picture type cannot read: said, and nothing is saved.
        qCWarning(lcApp) << "Picture not imported:" << fileName << e.what();
        Prompts().Message(this, QString::fromUtf8(e.what()), windowTitle(), QMessageBox::Ok, TPromptKind::Error);
        return;
    }
    Changed(edited);
}

void TFormViewBatchImage::ActionRemoveImageExecute()
{
    if (!RemoveEnabled())
        return;
    auto edited = std::make_shared<TBatchFile>();
    edited->Assign(FHeld.get());
    for (int b = 0; b < edited->Batches->Count(); ++b)
        edited->Batches->GetItem(b)->Picture->Clear();
    Changed(edited);
}
