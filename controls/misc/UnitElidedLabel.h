#pragma once
// A one-line label that fits its text to the room it is given: what does
// not fit ends in "...", and the whole text is its tool tip. Unlike a plain
// label it never asks its window for the width of its whole text, so a
// long caption (a list of many names) cannot widen the window.
#include <QFrame>
#include <QString>

class TElidedLabel : public QFrame
{
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);
    explicit TElidedLabel(const QString &text, QWidget *parent = nullptr);

    QString text() const { return FText; }
    void setText(const QString &text);
    void clear() { setText(QString()); }
    // The text as it is drawn now.
    QString ShownText() const;
    // Where the text stands; left and centred upright unless told.
    Qt::Alignment alignment() const { return FAlignment; }
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FText;
    Qt::Alignment FAlignment = Qt::AlignLeft | Qt::AlignVCenter;
};
