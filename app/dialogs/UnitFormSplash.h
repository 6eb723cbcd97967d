#pragma once
// The start-up panel: a borderless, centred 429 x 245 window with the
// program's title, version, the maker's web address and rights notice.
#include <QWidget>

class QLabel;
class TmUrlLabel;

class TFormSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TFormSplash(QWidget *parent = nullptr);

    QLabel *ImageVostrel;
    QLabel *LabelTitle;
    QLabel *LabelVersionValue;
    TmUrlLabel *LabelVostrelWebsite;
    QLabel *LabelRights;
    QLabel *ImageBrantel; // customer logo, hidden

protected:
    void showEvent(QShowEvent *event) override;
};

// Fills a black panel with the parts the splash and the About box share.
struct TAboutParts
{
    QLabel *Image;
    QLabel *Title;
    QLabel *Version;
    TmUrlLabel *Website;
    QLabel *Rights;
    QLabel *CustomerLogo;
};
TAboutParts BuildAboutPanel(QWidget *panel, int width, int height);
void ShowAboutParts(const TAboutParts &parts, int width, int height);
