#pragma once
// A folder picker: the desktop's folder tree in a dialog, a preset folder,
// an optional status line and edit box, and events that may move the dialog
// or decide when OK is allowed.
#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

using TOnSelChanged = std::function<void(QObject *Sender, const QString &Path, bool &EnableOk)>;
using TOnSetPosition = std::function<void(QObject *Sender, int &Left, int &Top, int Width, int Height)>;

class TBrowseForFolder
{
public:
    QString Path;
    QString StatusText;
    QString Title;
    bool NewDialogStyle = false;
    bool EditBox = false;
    TOnSelChanged OnSelChanged;
    TOnSetPosition OnSetPosition;

    virtual ~TBrowseForFolder() = default;
    // True and Path set when a folder was chosen; a cancelled dialog leaves
    // Path as it was.
    bool Execute(QWidget *owner = nullptr);
    // A selection change: whether OK is allowed for `path`.
    bool SelectionChanged(const QString &path);
    // The open dialog, during Execute.
    QFileDialog *Dialog() const { return FDialog; }
    // Whether the status line shows under these settings.
    bool StatusShown() const { return !StatusText.isEmpty() && !NewDialogStyle; }

protected:
    // Hooks for descendants, after the events.
    virtual void DoSelChanged(const QString &path, bool &enableOk) {}
    virtual void DoSetPosition(int &left, int &top, int width, int height) {}

private:
    void Initialised();
    QFileDialog *FDialog = nullptr;
};
