#pragma once
// The picture preview of the file pane: one picture file, scaled to fit.
#include "app/viewer/UnitPreviewForm.h"

#include <QPixmap>
#include <QWidget>

class QLabel;

class TFormViewImage : public TPreviewForm
{
    Q_OBJECT
public:
    explicit TFormViewImage(QWidget *parent = nullptr);
    void ShowFile(const QString &fileName);
    QString FileName() const { return FFileName; }
    QLabel *ImageView;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Fit();
    QString FFileName;
    QPixmap FPixmap;
};
