#pragma once
// Panelwright's main window: the start-up screen image W x H in the pixel
// editor, with import (scaled and dithered to black and white), text
// placing, clear, undo and redo of whole-image snapshots, and save as the
// 8-bit palettised bitmap that the main program's wizards import.
#include "panelwright/UnitScreenAspen.h"

#include <QMainWindow>
#include <QSize>

#include <deque>
#include <memory>

class QAction;
class QLabel;
class QToolBar;

namespace Panelwright {

class TFormAbout;
class TFormScalingMethod;
class TFormText;
class TScreenAspenEdit;

// The image size from the command line (the arguments after the program's
// name): with exactly three, the second and third are W and H; otherwise
// 128 x 64. A size that is not a whole number above 0 takes its default
// (128 or 64); one above MaxImageSide is held at MaxImageSide (the
// dithering and the undo snapshots stay bounded).
QSize ImageSizeFromArguments(const QStringList &arguments);
constexpr int MaxImageSide = 1280;

// Where a picture of the given size goes on a W x H screen: its aspect kept
// and centred, or stretched over the whole screen.
QRect ScaledPictureRect(QSize picture, int w, int h, bool keepAspect);

class TFormMain : public QMainWindow
{
public:
    static constexpr int MaxUndo = 64;

    explicit TFormMain(QSize imageSize = QSize(128, 64), QWidget *parent = nullptr);
    ~TFormMain() override;

    TScreenAspenEdit *ScreenAspenEditMain = nullptr;
    QToolBar *ToolBarMain = nullptr;
    QAction *ActionImportGraphic = nullptr;
    QAction *ActionSaveDesign = nullptr;
    QAction *ActionClear = nullptr;
    QAction *ActionText = nullptr;
    QAction *ActionExit = nullptr;
    QAction *ActionUndo = nullptr;
    QAction *ActionRedo = nullptr;
    QAction *ActionAbout = nullptr;
    QAction *ActionEscape = nullptr;

    TScreenAspen &Image() { return FImage; }
    const TScreenAspen &Image() const { return FImage; }
    TFormScalingMethod &FormScalingMethod() { return *FScaling; }
    TFormText &FormText() { return *FText; }
    TFormAbout &FormAbout() { return *FAbout; }

    int UndoCount() const { return int(FUndo.size()); }
    int RedoCount() const { return int(FRedo.size()); }
    bool Placing() const { return FPlacing; }
    QString StatusText(int panel) const;

    // The actions' work (each also runs from its action).
    void ImportGraphic();
    bool SaveDesign();
    void ClearDesign();
    void Text();
    void Undo();
    void Redo();
    void Escape();
    void About();
    // Enables the actions and shows "Modified" from the image's state.
    void UpdateActions();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateActions();
    void PushUndo();
    void EditorMouseDown(Qt::MouseButton button, int x, int y, bool &allowPixel);
    void EditorMouseMove(int x, int y);
    void DrawTextAt(int x, int y);
    void ShowError(const QString &text);

    TScreenAspen FImage;
    TScreenAspen FSavedCopy; // the image before text is placed
    bool FPlacing = false;
    std::deque<TScreenAspen> FUndo;
    std::deque<TScreenAspen> FRedo;
    QLabel *FStatus[2] = {nullptr, nullptr};
    std::unique_ptr<TFormAbout> FAbout;
    std::unique_ptr<TFormScalingMethod> FScaling;
    std::unique_ptr<TFormText> FText;
};

} // namespace Panelwright
