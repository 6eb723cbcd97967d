#pragma once
// The preview of a PDF or another document in the file pane. Until the
// embedded viewers exist it names the file, its time, and opens it with the
// desktop's program on request (never through a shell).
#include "app/viewer/UnitPreviewForm.h"

#include <QWidget>

class QLabel;
class QPushButton;

class TFormViewDocument : public TPreviewForm
{
    Q_OBJECT
public:
    explicit TFormViewDocument(const QString &objectName, QWidget *parent = nullptr);
    void ShowFile(const QString &fileName, std::int32_t modifiedTime);
    QString FileName() const { return FFileName; }
    QLabel *LabelFile;
    QPushButton *ButtonOpen;

private:
    QString FFileName;
};
