#pragma once
// The preview of any other document in the file pane. Linux has no way to
// embed another program's view of a document in a window, so this says
// which file it is and opens it with the desktop's program on request or on
// a double click.
#include "app/viewer/UnitPreviewForm.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;

class TFormViewOle : public TPreviewForm
{
    Q_OBJECT
public:
    explicit TFormViewOle(QWidget *parent = nullptr);

    // Nothing happens for a missing file, or for the file shown with the
    // same modification time.
    void ShowFile(const QString &path, std::int32_t modifiedTime);
    QString FileName() const { return FFileName; }
    bool Loaded() const { return FLoaded; }

    QLabel *LabelFile;
    QLabel *LabelNote;
    QPushButton *ButtonOpen;
    // How the file is opened (the desktop's opener; tests put their own).
    std::function<bool(const QString &)> OpenDocument;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString FFileName;
    std::int32_t FTime = 0;
    bool FLoaded = false;
};
