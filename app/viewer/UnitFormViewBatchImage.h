#pragma once
// The "Image" tab of the batch viewer: the picture a batch file carries,
// imported, replaced and removed from the pop-up menu. The picture is the
// first batch's; an import gives every batch a copy, and the file stores it
// once, with the first batch.
#include <QImage>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class TBatchFile;

// The picture, centred and fitted into the box with its proportions kept;
// never drawn larger than it is.
class TPictureBox : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    void SetImage(const QImage &image);
    const QImage &Image() const { return FImage; }
    // Where the picture is drawn in the box.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage FImage;
};

class TFormViewBatchImage : public QWidget
{
    Q_OBJECT
public:
    explicit TFormViewBatchImage(QWidget *parent = nullptr);
    ~TFormViewBatchImage() override;

    std::function<void(QObject *sender, std::shared_ptr<const TBatchFile> file)> OnBatchChange;

    QLabel *PanelImageImport;
    TPictureBox *ImageBatch;
    QMenu *PopupMenuImage;
    QAction *ActionImportImage;
    QAction *ActionRemoveImage;

    // Copies the file and redraws when forced or when it differs.
    void SetBatchFile(std::shared_ptr<const TBatchFile> file, bool force);
    const TBatchFile &BatchFile() const { return *FHeld; }
    // The size the picture is rendered at: at most the screen's, never
    // enlarged.
    static QSize RenderSize(QSize picture, QSize screen);
    // The rendered picture (null without one).
    const QImage &Rendered() const { return FRendered; }

    void ActionImportImageExecute();
    void ActionRemoveImageExecute();
    bool ImportEnabled() const;
    bool RemoveEnabled() const;
    // The import action's caption as the menu shows it.
    void PopupMenuImagePopup();

private:
    void ShowPicture();
    void Changed(std::shared_ptr<TBatchFile> edited);

    std::shared_ptr<const TBatchFile> FHeld;
    QImage FRendered;
};
