/*
 * Makes a label act as a link. A left release inside the label calls Click, which raises OnClick,
 * asks Target for the text to open and passes it on as a file or a URL. Entering saves the current
 * colour and shows the active one; leaving puts the saved one back.
 */
#include "controls/misc/mUrlLabel.h"

#include "platform/UnitShellExecute.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QUrl>

TmUrlLabel::TmUrlLabel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    SetFontColor(ColorToRGB(clBlue));
}

QColor TmUrlLabel::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TmUrlLabel::SetFontColor(const QColor &c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

void TmUrlLabel::SetURL(const QString &value)
{
    FURL = value;
    // After this the caption is the URL and normally no longer equals the name, so later URLs
    // leave it alone.
    if (text() == objectName())
        setText(value);
}

QString TmUrlLabel::Target() const
{
    const QString url = FURL.trimmed();
    return url.isEmpty() ? text().trimmed() : url;
}

void TmUrlLabel::Click()
{
    if (OnClick)
        OnClick(this);
    // Read after OnClick, so a handler can still change the URL that is opened.
    const QString target = Target();
    if (target.isEmpty())
        return;
    // Open as the desktop would: a local file with its application, a web or
    // mail address in the browser or mail program.
    if (QFileInfo::exists(target)) {
        ShellOpenDocument(target);
        return;
    }
    QString url = target;
    if (url.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        url.prepend(QLatin1String("http://"));
    else if (url.contains(QLatin1Char('@')) && !url.contains(QLatin1Char(':')))
        url.prepend(QLatin1String("mailto:"));
    ShellOpenUrl(url);
}

void TmUrlLabel::enterEvent(QEnterEvent *e)
{
    FSavedColor = FontColor();
    SetFontColor(ColorToRGB(FActiveColor, palette()));
    QLabel::enterEvent(e);
}

void TmUrlLabel::leaveEvent(QEvent *e)
{
    // The colour is invalid until the mouse has entered once, and then there is nothing to
    // restore.
    if (FSavedColor.isValid())
        SetFontColor(FSavedColor);
    QLabel::leaveEvent(e);
}

void TmUrlLabel::mouseReleaseEvent(QMouseEvent *e)
{
    QLabel::mouseReleaseEvent(e);
    // Letting go outside the label cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Click();
}
