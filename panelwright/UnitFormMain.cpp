/*
 * Edits one black and white image: the actions and the editor's mouse callbacks change FImage,
 * then repaint the editor and refresh the actions. PushUndo stores the whole image before a
 * change, and Undo and Redo pass snapshots between two stacks. Placing text is a mode held in
 * FPlacing: Text keeps a clean copy in FSavedCopy, each mouse move restores it and draws the text
 * anew, and a click makes the text final while Escape drops it. Until then import, save, clear,
 * undo and redo return at once. Closing ends the mode and asks about unsaved changes.
 */
#include "panelwright/UnitFormMain.h"

#include "panelwright/UnitDither.h"
#include "panelwright/UnitFormAbout.h"
#include "panelwright/UnitFormScaling.h"
#include "panelwright/UnitFormText.h"
#include "panelwright/UnitPictureFiles.h"
#include "panelwright/UnitPrompts.h"
#include "panelwright/UnitResStrings.h"
#include "panelwright/UnitScreenAspenEdit.h"
#include "panelwright/UnitUIFont.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Panelwright {

namespace FormMainImpl {

int Round(double v)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v)); // halves to even
}

// One size parameter: a whole number above 0, held at the largest side.
int SizeParameter(const QString &text, int fallback)
{
    // Text such as "12.5", an empty one or a number too large for int leaves ok false and gives
    // the fallback; "5000" gives 1280.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v <= 0)
        return fallback;
    return std::min(v, MaxImageSide);
}

// The text tool's icon: a letter drawn in the toolbar's size.
QIcon LetterIcon(const QString &letter)
{
    QPixmap pixmap(24, 24);
    // A new pixmap's content is undefined, so it is cleared before the letter is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QFont font = p.font();
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

} // namespace FormMainImpl

QSize ImageSizeFromArguments(const QStringList &arguments)
{
    // The first of the three arguments is not read here. With "200" and "0" as the other two the
    // result is 200 x 64.
    if (arguments.size() != 3)
        return QSize(128, 64);
    return QSize(FormMainImpl::SizeParameter(arguments[1], 128), FormMainImpl::SizeParameter(arguments[2], 64));
}

QRect ScaledPictureRect(QSize picture, int w, int h, bool keepAspect)
{
    using FormMainImpl::Round;
    // An empty picture is sent this way too, which keeps the divisions below from dividing by
    // zero.
    if (!keepAspect || picture.width() <= 0 || picture.height() <= 0)
        return QRect(0, 0, w, h);
    // Tries the full width first and falls back to the full height when that is too tall. On a 128
    // x 64 screen a 400 x 100 picture becomes 128 x 32 at (0, 16); a 100 x 100 one would be 128
    // high, so it becomes 64 x 64 at (32, 0).
    int rh = Round(double(picture.height()) * w / picture.width());
    int rw = w;
    if (rh >= h) {
        rw = Round(double(picture.width()) * h / picture.height());
        rh = h;
    }
    return QRect(w / 2 - rw / 2, h / 2 - rh / 2, rw, rh);
}

TFormMain::TFormMain(QSize imageSize, QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(LoadResString(SPwCaption));
    ApplyUIFont(*this);
    // Both images get the same size, since pixels are passed back and forth between them while
    // text is placed.
    FImage.SetSize(imageSize.width(), imageSize.height());
    FSavedCopy.SetSize(imageSize.width(), imageSize.height());
    ScreenAspenEditMain = new TScreenAspenEdit(this);
    setCentralWidget(ScreenAspenEditMain);
    // The editor is given the address of FImage, so after changing the image the methods here only
    // ask it to repaint.
    ScreenAspenEditMain->SetScreen(&FImage);
    ScreenAspenEditMain->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y,
                                              bool &allowPixel) { EditorMouseDown(button, x, y, allowPixel); };
    ScreenAspenEditMain->OnMouseMove = [this](Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
        EditorMouseMove(x, y);
    };
    // A drawn pixel can change the image's Modified state, which the status bar shows.
    ScreenAspenEditMain->OnPixelChange = [this](TScreenAspenEdit *, int, int) { UpdateActions(); };
    FStatus[0] = new QLabel(this);
    FStatus[0]->setFixedWidth(100);
    FStatus[1] = new QLabel(this);
    FStatus[1]->setMinimumWidth(50);
    statusBar()->addWidget(FStatus[0]);
    statusBar()->addWidget(FStatus[1], 1);
    CreateActions();
    // The dialogs live as long as the window, created once.
    FAbout = std::make_unique<TFormAbout>(this);
    // Each dialog has both a Qt parent and a unique_ptr. The members are destroyed before the
    // QMainWindow base, so the pointer deletes the dialog, which then leaves its parent's list and
    // is not deleted twice.
    FScaling = std::make_unique<TFormScalingMethod>(this);
    FText = std::make_unique<TFormText>(this);
    for (QWidget *form : {static_cast<QWidget *>(FAbout.get()), static_cast<QWidget *>(FScaling.get()),
                          static_cast<QWidget *>(FText.get())})
        ApplyUIFont(*form);
    resize(680, 460);
    UpdateActions();
}

// Defined here because the header only declares the dialog classes, and unique_ptr needs the
// complete types to delete them.
TFormMain::~TFormMain() = default;

void TFormMain::CreateActions()
{
    // Makes an action that runs one of the window's void methods; a null hint leaves Qt's default
    // tool tip.
    const auto make = [this](const TResString &caption, const QKeySequence &shortcut, const TResString *hint,
                             void (TFormMain::*work)()) {
        auto *action = new QAction(LoadResString(caption), this);
        action->setShortcut(shortcut);
        if (hint)
            action->setToolTip(LoadResString(*hint));
        connect(action, &QAction::triggered, this, [this, work] { (this->*work)(); });
        return action;
    };
    ActionImportGraphic = make(SPwImportGraphic, QKeySequence(Qt::CTRL | Qt::Key_O), &SPwImportGraphicHint,
                               &TFormMain::ImportGraphic);
    // Made by hand because SaveDesign returns bool and does not fit the method pointer that make
    // takes.
    ActionSaveDesign = new QAction(LoadResString(SPwSave), this);
    ActionSaveDesign->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionSaveDesign->setToolTip(LoadResString(SPwSaveHint));
    connect(ActionSaveDesign, &QAction::triggered, this, [this] { SaveDesign(); });
    ActionClear = make(SPwClear, QKeySequence(Qt::CTRL | Qt::Key_Delete), &SPwClearHint, &TFormMain::ClearDesign);
    ActionText = make(SPwText, QKeySequence(), nullptr, &TFormMain::Text);
    ActionExit = new QAction(LoadResString(SPwExit), this);
    // Leaving goes through close, so closeEvent can still ask about unsaved changes.
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);
    ActionUndo = make(SPwUndo, QKeySequence(Qt::CTRL | Qt::Key_Z), nullptr, &TFormMain::Undo);
    ActionRedo = make(SPwRedo, QKeySequence(Qt::CTRL | Qt::Key_Y), nullptr, &TFormMain::Redo);
    ActionAbout = make(SPwAbout, QKeySequence(), nullptr, &TFormMain::About);
    ActionEscape = make(SPwEscape, QKeySequence(Qt::Key_Escape), nullptr, &TFormMain::Escape);
    ActionImportGraphic->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    ActionSaveDesign->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ActionClear->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ActionText->setIcon(FormMainImpl::LetterIcon(QStringLiteral("A")));

    QMenu *file = menuBar()->addMenu(LoadResString(SPwMenuFile));
    file->addAction(ActionImportGraphic);
    file->addAction(ActionSaveDesign);
    file->addAction(ActionClear);
    file->addSeparator();
    file->addAction(ActionExit);
    QMenu *edit = menuBar()->addMenu(LoadResString(SPwMenuEdit));
    edit->addAction(ActionUndo);
    edit->addAction(ActionRedo);
    QMenu *help = menuBar()->addMenu(LoadResString(SPwMenuHelp));
    help->addAction(ActionAbout);

    ToolBarMain = addToolBar(LoadResString(SPwCaption));
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setMovable(false);
    ToolBarMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBarMain->setIconSize(QSize(24, 24));
    ToolBarMain->setMinimumHeight(38);
    ToolBarMain->addAction(ActionImportGraphic);
    ToolBarMain->addAction(ActionSaveDesign);
    ToolBarMain->addSeparator();
    ToolBarMain->addAction(ActionClear);
    ToolBarMain->addAction(ActionText);
    // Text and Escape stand in no menu: their keys work through the window.
    addAction(ActionText);
    addAction(ActionEscape);
}

QString TFormMain::StatusText(int panel) const
{
    // An index outside 0 and 1 gives an empty text.
    return panel >= 0 && panel < 2 ? FStatus[panel]->text() : QString();
}

void TFormMain::UpdateActions()
{
    // Works from the current state alone, so it has to be called after any change to Modified,
    // FPlacing or the two stacks.
    FStatus[0]->setText(FImage.Modified ? LoadResString(SPwModified) : QString());
    // While text follows the mouse the image holds a preview: what would
    // save, snapshot or replace it waits until the text is placed or abandoned.
    ActionImportGraphic->setEnabled(!FPlacing);
    ActionSaveDesign->setEnabled(!FPlacing);
    ActionClear->setEnabled(!FPlacing);
    ActionText->setEnabled(!FPlacing);
    ActionUndo->setEnabled(!FPlacing && !FUndo.empty());
    ActionRedo->setEnabled(!FPlacing && !FRedo.empty());
}

void TFormMain::PushUndo()
{
    // Makes space for the new snapshot by dropping the oldest: with 64 held, one goes and 63
    // remain before the push.
    while (FUndo.size() >= std::size_t(MaxUndo))
        FUndo.pop_front();
    // A new change starts from the present image, so the steps undone earlier no longer lead on
    // from it.
    FRedo.clear();
    FUndo.push_back(FImage);
}

void TFormMain::Undo()
{
    if (FPlacing || FUndo.empty())
        return;
    // The present image must be stored before it is overwritten, or Redo would have nothing to
    // return to. One snapshot leaves FUndo as one enters FRedo, so both together stay within
    // MaxUndo.
    FRedo.push_back(FImage);
    FImage.AssignPixels(FUndo.back());
    FUndo.pop_back();
    ScreenAspenEditMain->update();
    UpdateActions();
}

void TFormMain::Redo()
{
    if (FPlacing || FRedo.empty())
        return;
    // Pushes directly, not through PushUndo, which would clear the redo steps still to come.
    FUndo.push_back(FImage);
    FImage.AssignPixels(FRedo.back());
    FRedo.pop_back();
    ScreenAspenEditMain->update();
    UpdateActions();
}

void TFormMain::ShowError(const QString &text)
{
    Prompts().Message(this, text, LoadResString(SPwCaption), QMessageBox::Ok, TPromptKind::Error);
}

void TFormMain::ImportGraphic()
{
    // The action is disabled in this mode, but the method is public and can be called without it.
    if (FPlacing)
        return;
    const QString fileName = Prompts().OpenFileName(this, LoadResString(SPwImportGraphic),
                                                    LoadResString(SPwImportFilter));
    if (fileName.isEmpty())
        return;
    QImage picture;
    QString reason;
    // The file is read before the scaling question, so an unreadable one is reported without
    // asking for a choice first.
    if (!LoadPictureFile(fileName, picture, reason)) {
        ShowError(LoadResString(SPwCannotImport).arg(fileName, reason));
        return;
    }
    if (Prompts().ShowModal(*FScaling) == QDialog::Accepted) {
        const int w = FImage.Width();
        const int h = FImage.Height();
        const QRect target = ScaledPictureRect(picture.size(), w, h, FScaling->KeepAspect());
        TDither dither;
        dither.Source = QImage(w, h, QImage::Format_RGB32);
        // White shows in the margins beside a picture that keeps its aspect, and through its
        // transparent parts.
        dither.Source.fill(Qt::white);
        {
            // The inner block ends the painter before the dithering reads the picture.
            QPainter painter(&dither.Source);
            painter.drawImage(target.topLeft(), picture.scaled(target.size(), Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation));
        }
        dither.Execute(1);
        // The snapshot is taken only here, so a cancelled or failed import leaves no undo step
        // behind.
        PushUndo();
        FImage.SetFromBlack(dither.Result);
        FImage.Modified = true;
    }
    ScreenAspenEditMain->update();
    UpdateActions();
}

// True only when the file has been written; a cancelled dialog, an error or text still being
// placed gives false.
bool TFormMain::SaveDesign()
{
    if (FPlacing)
        return false;
    const QString fileName = Prompts().SaveFileName(this, LoadResString(SPwSave), LoadResString(SPwSaveFilter),
                                                    QStringLiteral("bmp"));
    if (fileName.isEmpty())
        return false;
    QString reason;
    if (!SaveBitmapFile(fileName, FImage, reason)) {
        ShowError(LoadResString(SPwCannotSave).arg(fileName, reason));
        return false;
    }
    // Saving ends the history: both stacks are emptied, so no undo reaches back past a save. A
    // failed save returns earlier and keeps them.
    FUndo.clear();
    FRedo.clear();
    FImage.Modified = false;
    UpdateActions();
    return true;
}

void TFormMain::ClearDesign()
{
    if (FPlacing)
        return;
    // Any answer but Yes, including a closed prompt, leaves the design alone.
    if (Prompts().Message(this, LoadResString(SPwAbandonDesign), LoadResString(SPwCaption),
                          QMessageBox::Yes | QMessageBox::No, TPromptKind::Question) != QMessageBox::Yes)
        return;
    // Taken before the image is emptied, so Undo can bring the design back.
    PushUndo();
    FImage.Clear();
    // An emptied design counts as unmodified, so closing right afterwards does not ask to save it.
    FImage.Modified = false;
    ScreenAspenEditMain->update();
    UpdateActions();
}

void TFormMain::Text()
{
    if (FPlacing)
        return;
    if (Prompts().ShowModal(*FText) != QDialog::Accepted)
        return;
    // This clean copy is what each preview starts from and what Escape restores. It has to be
    // taken before FPlacing lets mouse moves draw into the image.
    FSavedCopy.AssignPixels(FImage);
    FStatus[1]->setText(LoadResString(SPwPlaceText));
    FPlacing = true;
    UpdateActions();
}

void TFormMain::Escape()
{
    // Does nothing outside the mode, which lets closeEvent call it in every case.
    if (!FPlacing)
        return;
    FPlacing = false;
    FStatus[1]->clear();
    FImage.AssignPixels(FSavedCopy);
    ScreenAspenEditMain->update();
    UpdateActions();
}

void TFormMain::About()
{
    Prompts().ShowModal(*FAbout);
}

void TFormMain::EditorMouseDown(Qt::MouseButton, int x, int y, bool &allowPixel)
{
    if (!FPlacing) {
        PushUndo(); // each click-and-drag stroke is one step
        UpdateActions();
        return;
    }
    // The order matters: the preview is taken off first, so the undo step holds the image without
    // text, and only then is the text drawn for good.
    FImage.AssignPixels(FSavedCopy);
    PushUndo();
    FPlacing = false;
    FStatus[1]->clear();
    DrawTextAt(x, y);
    // Placed text is a change the user made: closing asks to save it.
    if (!FImage.SamePixels(FSavedCopy))
        FImage.Modified = true;
    ScreenAspenEditMain->update();
    // Tells the editor that this click placed text and is not to set a pixel as well.
    allowPixel = false;
    UpdateActions();
}

void TFormMain::EditorMouseMove(int x, int y)
{
    if (!FPlacing)
        return;
    // Without going back to the clean copy each move would leave its text behind and draw a trail.
    FImage.AssignPixels(FSavedCopy);
    DrawTextAt(x, y);
    ScreenAspenEditMain->update();
}

void TFormMain::DrawTextAt(int x, int y)
{
    // The text is drawn in ink only (a clear brush): what it does not cover
    // stays as it was. Rendered without smoothing into a white picture of
    // the image's size, whose black pixels become ink.
    const int w = FImage.Width();
    const int h = FImage.Height();
    ScreenAspenEditMain->Fit();
    // Turns the mouse position into a column and row of the image.
    const int column = ScreenAspenEditMain->PixelX(x);
    const int row = ScreenAspenEditMain->PixelY(y);
    // The font's height in pixels at 96 dots per inch, as the size in
    // points gives it on the desktop the design is made for.
    const int lineHeight = std::max(1, FormMainImpl::Round(FText->FontSize() * 96.0 / 72.0));
    QFont font(FText->ComboBoxFont->currentText());
    // A size in pixels keeps the result independent of the screen's resolution: 12 points give 12
    // * 96 / 72 = 16 pixels. Qt needs a pixel size above 0, hence the lower bound of 1.
    font.setPixelSize(lineHeight);
    font.setStyleStrategy(QFont::NoAntialias);
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished before the canvas is read
        // below.
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        const QStringList lines = FText->Lines();
        for (int i = 0; i < lines.size(); ++i) {
            // The first line ends at the mouse's row and the others follow below: with row 20 and
            // a height of 16 the tops are 4, 20 and 36.
            const int top = row + i * lineHeight - lineHeight;
            // Only the rectangle's top left corner matters, because the text is aligned to it and
            // not clipped by it. What runs past the canvas is lost.
            painter.drawText(QRect(column, top, std::max(1, w - column) + 4 * w, 4 * lineHeight),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, lines[i]);
        }
    }
    // Pixels are only ever set here, never cleared, which is what leaves the rest of the design in
    // place.
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px)
            if (qGray(canvas.pixel(px, py)) < 128)
                FImage.SetPixel(px, py, true);
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // A preview following the mouse is not part of the design.
    Escape();
    if (FImage.Modified) {
        const QMessageBox::StandardButton answer =
            Prompts().Message(this, LoadResString(SPwSaveChanges), LoadResString(SPwCaption),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, TPromptKind::Warning);
        // Modified alone decides below whether the window closes. A successful save clears it; a
        // cancelled file dialog or a failed save leaves it set, so the window stays open, as it
        // does after Cancel. No clears the flag, giving the changes up.
        if (answer == QMessageBox::Yes)
            SaveDesign();
        else if (answer == QMessageBox::No)
            FImage.Modified = false;
        UpdateActions();
    }
    if (FImage.Modified)
        event->ignore();
    else
        event->accept();
}

} // namespace Panelwright
