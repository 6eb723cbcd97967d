#pragma once
// A label that looks like a link and opens its URL (or its caption) when
// clicked; it changes colour while the mouse is over it.
#include "controls/UnitGridTypes.h"
#include "controls/themes/UnitGraphicsColors.h"

#include <QLabel>

class TmUrlLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TmUrlLabel(QWidget *parent = nullptr);

    QString URL() const { return FURL; }
    // A caption still equal to the component's name follows the URL.
    void SetURL(const QString &value);
    TColor ActiveColor() const { return FActiveColor; }
    void SetActiveColor(TColor value) { FActiveColor = value; }
    QColor FontColor() const;
    // Raises OnClick, then opens the trimmed URL, else the trimmed caption.
    virtual void Click();
    // What a click opens; empty when nothing would be opened.
    QString Target() const;

    TNotifyEvent OnClick;

protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void SetFontColor(const QColor &c);
    QString FURL;
    TColor FActiveColor = clPurple;
    QColor FSavedColor;
};
