#pragma once
// A panel that can paint the theme's band background, shifted by an offset
// so the background of a neighbouring cool bar runs on into it.
#include <QWidget>

class TchdXPPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TchdXPPanel(QWidget *parent = nullptr);
    // Stored as they are; the owner repaints when it changes them.
    bool Themed = false;
    int ThemeXOffset = 0;
    int ThemeYOffset = 0;
    // The rectangle the band background is drawn into.
    QRect ThemeRect() const;

protected:
    void paintEvent(QPaintEvent *e) override;
};
