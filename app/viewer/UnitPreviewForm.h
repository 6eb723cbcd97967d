#pragma once
// The seam between the file pane and the forms its preview panel docks (the
// batch viewer, the picture, PDF and document previews). The pane picks the
// form for the selection and hands it what to show through the form's own
// verb (TFormViewBatch::SetBatchFiles, ShowFile); a form reaches the window
// only through the pane's host (IPaneHost: browsing layout, batch saver,
// report sample batch, please-wait), and tells the pane of a batch file it
// wrote with BatchFileSaved, so the listing shows the saved file without
// reading it again. A preview form includes neither the pane nor the window.
#include "app/shell/UnitDockedPane.h"
#include "core/batch/UnitBatchFile.h"

#include <QWidget>

class TPreviewForm : public QWidget
{
    Q_OBJECT
public:
    explicit TPreviewForm(QWidget *parent = nullptr) : QWidget(parent) {}

    // The pane's host, handed on by the pane; null while the pane has none.
    void SetHost(IPaneHost *host);
    IPaneHost *Host() const { return FHost; }

    // Docked into the preview panel and shown / hidden and taken out.
    virtual void PreviewShown() {}
    virtual void PreviewHidden() {}

Q_SIGNALS:
    // The form wrote this batch file: the pane's entry of the same name
    // takes its size, time and batches.
    void BatchFileSaved(const TBatchFile &file);
    // The form linked a gauge to the shown file (or unlinked it): the
    // listing's "Linked Gauge" column is to be read again.
    void GaugeLinkChanged();

private:
    IPaneHost *FHost = nullptr;
};
