/*
 * Shows a PDF in a scrolling multi-page view, or a label in its place when the document fails to
 * load. ShowFile loads into Document, which the view draws from, and the outcome decides which of
 * the two widgets is visible. Hiding the form closes the document and forgets the path, so showing
 * it again needs a new ShowFile call.
 */
#include "app/viewer/UnitFormViewPDF.h"

#include "app/shell/UnitLogApp.h"
#include "app/viewer/UnitViewerTexts.h"
#include "controls/UnitUIHelpers.h"

#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

TFormViewPDF::TFormViewPDF(QWidget *parent) : TPreviewForm(parent)
{
    setObjectName(QStringLiteral("FormViewPDF"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Document = new QPdfDocument(this);
    View = new QPdfView(this);
    View->setObjectName(QStringLiteral("PdfView"));
    View->setPageMode(QPdfView::PageMode::MultiPage);
    View->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    View->setDocument(Document);
    LabelProblem = new QLabel(LoadResString(ViewerTexts::SPdfNotShown), this);
    LabelProblem->setAlignment(Qt::AlignCenter);
    LabelProblem->hide();
    layout->addWidget(View);
    layout->addWidget(LabelProblem);
    ApplyUIFont(this);
}

TFormViewPDF::~TFormViewPDF() = default;

int TFormViewPDF::PageCount() const
{
    return Document->pageCount();
}

void TFormViewPDF::ShowFile(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        Document->close();
        FFileName.clear();
        return;
    }
    // The path alone is not enough: a failed load leaves FFileName set but the status not Ready,
    // so asking for the same file again retries it.
    if (path == FFileName && Document->status() == QPdfDocument::Status::Ready)
        return;
    FFileName = path;
    const QPdfDocument::Error error = Document->load(path);
    // A document that cannot be shown leaves the preview empty, with a word.
    const bool shown = error == QPdfDocument::Error::None;
    if (!shown)
        qCWarning(lcApp) << "PDF preview failed:" << path << int(error);
    View->setVisible(shown);
    LabelProblem->setVisible(!shown);
}

void TFormViewPDF::hideEvent(QHideEvent *event)
{
    // Hidden, the document lets go of its file.
    Document->close();
    // Keeps FileName() empty while no document is loaded.
    FFileName.clear();
    TPreviewForm::hideEvent(event);
}
