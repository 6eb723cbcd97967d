#pragma once
// The product information window shown at every 20th start: the maker's
// product lines and web address; a click on either link closes it.
#include <QDialog>

class QLabel;
class TmUrlLabel;

class TFormAdvert : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAdvert(QWidget *parent = nullptr);
    QLabel *ImageAdvert;
    TmUrlLabel *LabelVostrelWebsite;
    TmUrlLabel *mUrlLabelDownloads;
    void LabelVostrelWebsiteClick();

protected:
    void showEvent(QShowEvent *event) override;
};
