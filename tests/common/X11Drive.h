#pragma once
// Driving the program in a real X session (Xvfb) as a person would, through
// xdotool: keys and clicks, a drag made of steps that each wait for the
// program to have seen the one before, screenshots of a window when
// TESSALY_SCREENSHOTS names a folder, a small batch file to look at, and the
// program itself started in a real window.
#include "tests/app/TestAppEnvironment.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class TFormLocal;
class TFormMain;
class TTessalyProgram;

namespace X11Drive {

constexpr int Patience = 10000; // ms for the X server and the program

// Runs xdotool with these arguments and waits for it to end (the events it
// sends queue up in the X server until the program reads them).
bool Xdo(const QStringList &args, int timeout = Patience);

// As Xdo, but the program keeps handling its events meanwhile (for gestures
// that open a nested event loop, or dialogs that must answer).
bool XdoWhileRunning(const QStringList &args, int timeout = Patience);

// Moves the pointer to a point of `widget` and clicks there.
bool ClickAt(const QWidget &widget, QPoint local, int button = 1);
bool Click(const QWidget &widget); // the middle of the widget
// The same with keys held (xdotool's names: "ctrl", "shift").
bool ClickAtWith(const QWidget &widget, QPoint local, const QStringList &keys);

// Presses the left button at `from` (global), moves past the start-drag
// distance, then over to `to` and releases there once `target` (the widget
// that takes the drop, e.g. a view's viewport) has been told the drag is
// over `to`. With `ctrl` the Ctrl key is held from before the press until
// after the release. Every step is sent only after the program has handled
// the one before, so the drag's own event loop gets each of them. Returns
// false (with the reason in `why`) when a step never arrived.
bool Drag(QPoint from, QPoint to, QWidget *target, bool ctrl, QString *why = nullptr);

// The part of the screen where `window` stands, saved as <name>.png in the
// TESSALY_SCREENSHOTS folder; nothing when that is not set.
void Screenshot(const QWidget &window, const char *name);

// A coating batch of `readings` readings around `base` saved at `path`.
void SaveBatch(const QString &path, int readings, double base = 200);

// The program as the user starts it, in a real window. Made with a private
// home, an English locale and no settings (the test makes its files and
// settings before Start); ended, back in the built-in language, with the
// settings cleared again when it goes.
class TProgramInAWindow
{
public:
    // How the window is shown once the program has started.
    struct TWindow
    {
        QSize Size;            // the program's own size when empty
        bool DataNode = true;  // the Data node current
        bool FocusTree = true; // with DataNode: the keyboard focus in the tree
    };

    TProgramInAWindow();
    virtual ~TProgramInAWindow();
    TProgramInAWindow(const TProgramInAWindow &) = delete;
    TProgramInAWindow &operator=(const TProgramInAWindow &) = delete;

    // Launch, then Show.
    void Start(const TWindow &window);
    // Starts the program and waits for the end of its start-up (the
    // "SelectedGauges" setting it makes once the tree is filled).
    void Launch();
    // The window at the top left of the screen, exposed by the X server and
    // active (Xvfb has no window manager to activate it).
    void Show(const TWindow &window);
    // Ends the program (the destructor does it too).
    void Finish();

    TAppEnvironment Env;
    const QString Data; // the storage root's "Data/"
    std::unique_ptr<TTessalyProgram> Program;
    TFormMain *Main = nullptr;
    TFormLocal *Pane = nullptr;
};

} // namespace X11Drive
