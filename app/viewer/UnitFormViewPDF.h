#pragma once
// The preview of a PDF document in the file pane, through Qt's PDF module.
#include "app/viewer/UnitPreviewForm.h"

#include <QWidget>

class QLabel;
class QPdfDocument;
class QPdfView;

class TFormViewPDF : public TPreviewForm
{
    Q_OBJECT
public:
    explicit TFormViewPDF(QWidget *parent = nullptr);
    ~TFormViewPDF() override;

    // An existing file is shown; a missing one closes what was shown.
    void ShowFile(const QString &path);
    QString FileName() const { return FFileName; }
    // Pages of the document shown (0 when none could be read).
    int PageCount() const;

    QPdfDocument *Document;
    QPdfView *View;
    QLabel *LabelProblem;

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QString FFileName;
};
