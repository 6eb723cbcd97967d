/*
 * Runs a modal Qt file dialog in folder mode and lets events and virtual hooks steer it. Execute
 * prepares the dialog from the public fields; once its event loop runs, Initialised settles the
 * position and judges the preset, and later changes of the current entry go to SelectionChanged.
 * FDialog points to a local of Execute and is valid only until that call ends.
 */
#include "controls/misc/BrwsFldr.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

namespace BrwsFldr {

// Goes by the standard button, not its caption, which may be translated. Null when the dialog has
// no button box or neither button.
QPushButton *OkButton(QFileDialog *dialog)
{
    auto *box = dialog->findChild<QDialogButtonBox *>();
    if (!box)
        return nullptr;
    if (QPushButton *b = box->button(QDialogButtonBox::Open))
        return b;
    return box->button(QDialogButtonBox::Save);
}

} // namespace BrwsFldr

bool TBrowseForFolder::SelectionChanged(const QString &path)
{
    // An existing folder allows OK at first. The event and then the hook get the flag by
    // reference, so the hook has the last word. With no dialog open, only the verdict is returned.
    bool enableOk = !path.isEmpty() && QFileInfo(path).isDir();
    if (OnSelChanged)
        OnSelChanged(nullptr, path, enableOk);
    DoSelChanged(path, enableOk);
    if (FDialog)
        if (QPushButton *ok = BrwsFldr::OkButton(FDialog))
            ok->setEnabled(enableOk);
    return enableOk;
}

void TBrowseForFolder::Initialised()
{
    QRect g = FDialog->geometry();
    // Copies that the event and the hook may both change; the dialog moves only if one of them
    // differs in the end.
    int left = g.left(), top = g.top();
    if (OnSetPosition)
        OnSetPosition(nullptr, left, top, g.width(), g.height());
    DoSetPosition(left, top, g.width(), g.height());
    if (left != g.left() || top != g.top())
        FDialog->move(left, top);
    // Judges the preset folder before the user selects anything, so the handlers and the OK button
    // start out in step with it.
    if (!Path.isEmpty())
        SelectionChanged(Path);
}

bool TBrowseForFolder::Execute(QWidget *owner)
{
    QFileDialog dialog(owner);
    FDialog = &dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog); // the hooks need our own widgets
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!Title.isEmpty())
        dialog.setWindowTitle(Title);
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (!Path.isEmpty()) {
        // Opens the parent with the folder selected in it: /data/docs shows /data with docs
        // marked.
        const QFileInfo preset(Path);
        dialog.setDirectory(preset.absolutePath());
        dialog.selectFile(preset.fileName());
    }
    if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setVisible(EditBox);
    if (auto *label = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel")))
        label->setVisible(EditBox);
    if (auto *newFolder = dialog.findChild<QToolButton *>(QStringLiteral("newFolderButton")))
        newFolder->setVisible(NewDialogStyle);
    if (StatusShown()) {
        auto *status = new QLabel(StatusText, &dialog);
        status->setObjectName(QStringLiteral("statusText"));
        // A new last row across all columns, below the dialog's own widgets.
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
            grid->addWidget(status, grid->rowCount(), 0, 1, grid->columnCount());
    }
    QObject::connect(&dialog, &QFileDialog::currentChanged, [this](const QString &path) { SelectionChanged(path); });
    // Fires once exec() runs its event loop, so Initialised finds the dialog's real geometry. With
    // the dialog as context, the call is dropped if the dialog is gone first.
    QTimer::singleShot(0, &dialog, [this] { Initialised(); });
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (chosen)
        Path = QDir::cleanPath(dialog.selectedFiles().constFirst());
    // The dialog is destroyed on return, so the pointer must not outlive it.
    FDialog = nullptr;
    return chosen;
}
