#pragma once
// A frame-strip animation: frames side by side in one bitmap, each as wide
// as the control, played back and forth on a timer.
#include "controls/UnitGridTypes.h"
#include "controls/themes/UnitGraphicsColors.h"

#include <QImage>
#include <QWidget>
#include <memory>

class QTimer;

class TAnimateBitmap : public QWidget
{
    Q_OBJECT
public:
    explicit TAnimateBitmap(QWidget *parent = nullptr);
    ~TAnimateBitmap() override;

    const QImage &BitMap() const { return FBitMap; }
    // Copies the strip; the control takes its height (30 for none).
    void SetBitMap(const QImage &value);
    int FrameCount() const { return FFrameCount; }
    void SetFrameCount(int value) { FFrameCount = qMax(1, value); }
    int Frame() const { return FFrame; }
    // Negative: the last frame; otherwise modulo the frame count.
    void SetFrame(int value);
    int Interval() const { return FInterval; }
    void SetInterval(int value);
    bool Play() const { return FPlay; }
    void SetPlay(bool value);
    bool Loop() const { return FLoop; }
    void SetLoop(bool value) { FLoop = value; }
    TColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(TColor value);
    bool Forwards() const { return FForwards; }
    bool TimerActive() const { return FTimer != nullptr; }

    // One timer step.
    void Tick();

    TNotifyEvent OnChangeFrame;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void StartTimer();
    void StopTimer();

    QImage FBitMap;
    int FFrameCount = 1;
    int FFrame = 0;
    int FInterval = 0;
    bool FPlay = false;
    bool FLoop = true;
    bool FForwards = true;
    TColor FTransparentColor = -1;
    std::unique_ptr<QTimer> FTimer;
};
