/*
 * Shows one frame of a horizontal strip at a time and moves through the strip on a timer. SetPlay
 * and SetInterval create or drop the timer, so that one exists only while playing with an interval
 * above zero. Each timeout runs Tick, which steps through SetFrame; that raises OnChangeFrame and
 * schedules the repaint in which paintEvent cuts the current frame out of the strip.
 */
#include "controls/misc/Animate2.h"

#include <QPainter>
#include <QTimer>

TAnimateBitmap::TAnimateBitmap(QWidget *parent) : QWidget(parent)
{
    resize(30, 30);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TAnimateBitmap::~TAnimateBitmap() = default;

void TAnimateBitmap::SetBitMap(const QImage &value)
{
    FBitMap = value;
    resize(width(), FBitMap.height() > 0 ? FBitMap.height() : 30);
    update();
}

void TAnimateBitmap::SetFrame(int value)
{
    // With 4 frames, 5 gives 5 % 4 = 1 and -1 gives 3.
    const int frame = value < 0 ? FFrameCount - 1 : value % FFrameCount;
    if (frame == FFrame)
        return;
    FFrame = frame;
    if (OnChangeFrame)
        OnChangeFrame(this);
    update();
}

void TAnimateBitmap::SetInterval(int value)
{
    if (value != FInterval) {
        // StartTimer reads FInterval, so the new value is stored between dropping the old timer
        // and starting the next.
        StopTimer();
        FInterval = value;
        if (FPlay && value > 0)
            StartTimer();
    }
    FInterval = value;
}

void TAnimateBitmap::SetPlay(bool value)
{
    if (value == FPlay)
        return;
    FPlay = value;
    if (value) {
        if (FInterval > 0)
            StartTimer();
    } else {
        StopTimer();
    }
}

void TAnimateBitmap::SetTransparentColor(TColor value)
{
    if (value != FTransparentColor) {
        FTransparentColor = value;
        update();
    }
}

void TAnimateBitmap::StartTimer()
{
    FTimer = std::make_unique<QTimer>();
    QObject::connect(FTimer.get(), &QTimer::timeout, this, &TAnimateBitmap::Tick);
    FTimer->start(FInterval);
}

void TAnimateBitmap::StopTimer()
{
    FTimer.reset();
}

void TAnimateBitmap::Tick()
{
    bool endOfPass = false;
    if (FForwards) {
        SetFrame(FFrame + 1);
        // The direction turns on arrival at an end, so 3 frames play as 0, 1, 2, 1, 0 and the end
        // frames are not shown twice.
        if (FFrame == FFrameCount - 1) {
            FForwards = false;
            endOfPass = true;
        }
    } else {
        SetFrame(FFrame - 1);
        if (FFrame == 0) {
            FForwards = true;
            endOfPass = true;
        }
    }
    // Without FLoop one pass ends at either end. The direction has already turned, so the next
    // SetPlay(true) runs back the other way.
    if (endOfPass && !FLoop) {
        FPlay = false;
        // Called from the timer itself: let it go once the call is over.
        if (FTimer) {
            FTimer->stop();
            FTimer.release()->deleteLater();
        }
    }
}

void TAnimateBitmap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (FBitMap.height() == 0) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    // The control's width is the frame width: at 30 pixels, frame 2 starts at x = 60.
    QImage frame = FBitMap.copy(width() * FFrame, 0, width(), height());
    if (FTransparentColor != -1) {
        // Four bytes per pixel with alpha, so each can be read as a QRgb and cleared to fully
        // transparent. The key is compared without its alpha byte.
        frame = frame.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = ColorToRGB(FTransparentColor, palette()).rgb() & 0xFFFFFF;
        for (int y = 0; y < frame.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                if ((line[x] & 0xFFFFFF) == key)
                    line[x] = 0;
        }
    }
    p.drawImage(0, 0, frame);
}
