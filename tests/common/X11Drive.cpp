#include "tests/common/X11Drive.h"

#include "app/shell/UnitFormMain.h"
#include "app/shell/UnitStartup.h"
#include "core/batch/UnitBatchItem.h"
#include "core/settings/UnitApplicationSettings.h"
#include "platform/UnitLocalizer.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace X11DriveImpl {

// Within two pixels: a motion sent again lands one pixel off.
bool Near(QPoint a, QPoint b)
{
    return (a - b).manhattanLength() <= 2;
}

// Waits for the pointer to get there, unless it is there already (xdotool
// would wait for a move that never comes).
QStringList MoveTo(QPoint at, QPoint from)
{
    if (at == from)
        return {"mousemove", QString::number(at.x()), QString::number(at.y())};
    return {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())};
}

QStringList MoveTo(QPoint at)
{
    return MoveTo(at, QCursor::pos());
}

// What the program has been told of the pointer, seen from the application
// before any widget handles it.
class TPointerWatch : public QObject
{
public:
    QPointer<QWidget> Target;
    bool Pressed = false;
    QPoint LastMove{-1, -1};     // global, of a plain mouse move
    QPoint LastOverTarget{-1, -1}; // global, of a drag move on the target
    bool DragSeen = false;
    bool Dropped = false;

    explicit TPointerWatch(QWidget *target) : Target(target) { qApp->installEventFilter(this); }
    ~TPointerWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            Pressed = true;
            break;
        case QEvent::MouseMove:
            LastMove = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            DragSeen = true;
            if (watched == Target.data())
                LastOverTarget = Target->mapToGlobal(static_cast<QDragMoveEvent *>(event)->position().toPoint());
            break;
        case QEvent::Drop:
            if (watched == Target.data())
                Dropped = true;
            break;
        default:
            break;
        }
        return false;
    }
};

// A gesture as a chain of xdotool runs, each started from the event loop
// once the one before has ended and its condition holds: it goes on while
// a drag's own loop runs.
class TGesture : public QObject
{
public:
    struct TStep
    {
        QStringList Args;
        std::function<bool()> Arrived; // empty: the run's end is enough
        QStringList Again;             // sent again now and then until Arrived
    };
    std::vector<TStep> Steps;
    size_t Next = 0;
    bool Done = false;
    bool Failed = false;
    QString Why;

    void Start() { RunStep(); }

private:
    std::unique_ptr<QProcess> FProcess;
    QTimer FPoll;
    int FPolls = 0;

    void RunStep()
    {
        if (Next >= Steps.size()) {
            Done = true;
            return;
        }
        Run(Steps[Next].Args);
    }
    void Run(const QStringList &args)
    {
        FProcess = std::make_unique<QProcess>();
        connect(FProcess.get(), &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0) {
                Fail(QStringLiteral("xdotool %1 failed").arg(Steps[Next].Args.join(u' ')));
                return;
            }
            AwaitArrival();
        });
        FProcess->start(QStringLiteral("xdotool"), args);
    }
    void AwaitArrival()
    {
        FPolls = 0;
        FPoll.disconnect();
        FPoll.setInterval(5);
        connect(&FPoll, &QTimer::timeout, this, [this] {
            const TStep &step = Steps[Next];
            if (!step.Arrived || step.Arrived()) {
                FPoll.stop();
                ++Next;
                QMetaObject::invokeMethod(this, [this] { RunStep(); }, Qt::QueuedConnection);
                return;
            }
            // A motion the server merged away or the drag missed is sent
            // again (about every half second) until the program has it.
            if (++FPolls % 100 == 0 && !step.Again.isEmpty()) {
                FPoll.stop();
                Run(step.Again);
            }
        });
        FPoll.start();
    }
    void Fail(const QString &why)
    {
        FPoll.stop();
        Failed = true;
        Why = why;
    }
};

} // namespace X11DriveImpl

namespace X11Drive {

using X11DriveImpl::MoveTo;
using X11DriveImpl::Near;

bool Xdo(const QStringList &args, int timeout)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(timeout))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool XdoWhileRunning(const QStringList &args, int timeout)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(timeout))
        return false;
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, timeout))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool ClickAt(const QWidget &widget, QPoint local, int button)
{
    return Xdo(MoveTo(widget.mapToGlobal(local)) + QStringList{"click", QString::number(button)});
}

bool Click(const QWidget &widget)
{
    return ClickAt(widget, widget.rect().center());
}

bool ClickAtWith(const QWidget &widget, QPoint local, const QStringList &keys)
{
    QStringList args = MoveTo(widget.mapToGlobal(local));
    for (const QString &key : keys)
        args << QStringList{"keydown", key};
    args << QStringList{"click", "1"};
    for (const QString &key : keys)
        args << QStringList{"keyup", key};
    return Xdo(args);
}

bool Drag(QPoint from, QPoint to, QWidget *target, bool ctrl, QString *why)
{
    using X11DriveImpl::TGesture;
    X11DriveImpl::TPointerWatch watch(target);
    TGesture gesture;
    // Past the start-drag distance in two moves: the first arms the view,
    // the second starts the drag (its own loop runs from there on).
    const int step = QApplication::startDragDistance() + 4;
    const QPoint armed = from + QPoint(0, step / 2 + 1);
    const QPoint started = from + QPoint(0, step * 2);
    const QPoint half = (started + to) / 2;
    if (QCursor::pos() == from)
        gesture.Steps.push_back({MoveTo(from), {}, {}});
    else
        gesture.Steps.push_back({MoveTo(from), [&] { return Near(watch.LastMove, from); },
                                 MoveTo(from + QPoint(1, 1), from)});
    gesture.Steps.push_back({{"mousedown", "1"}, [&] { return watch.Pressed; }, {}});
    gesture.Steps.push_back({MoveTo(armed, from), [&] { return watch.LastMove == armed || watch.DragSeen; }, {}});
    gesture.Steps.push_back({MoveTo(started, armed), [&] { return watch.DragSeen || watch.LastMove == started; }, {}});
    if (ctrl)
        gesture.Steps.push_back({{"keydown", "ctrl"}, {}, {}});
    // Half-way, then onto the target until it has been told of the drag there.
    gesture.Steps.push_back({MoveTo(half, started), {}, {}});
    gesture.Steps.push_back({MoveTo(to, half), [&] { return Near(watch.LastOverTarget, to); },
                             MoveTo(to + QPoint(1, 1), to)});
    // Released once the program has handled the release: the drop has been
    // made (or refused) by then.
    gesture.Steps.push_back({{"mouseup", "1"}, [] { return QGuiApplication::mouseButtons() == Qt::NoButton; }, {}});
    if (ctrl)
        gesture.Steps.push_back({{"keyup", "ctrl"}, {}, {}});
    gesture.Start();
    const bool ended = QTest::qWaitFor([&] { return gesture.Done || gesture.Failed; }, 3 * Patience);
    if (!ended || gesture.Failed) {
        if (why)
            *why = gesture.Failed ? gesture.Why
                                  : QStringLiteral("stuck at step %1 of %2").arg(gesture.Next + 1).arg(gesture.Steps.size());
        // Let go of whatever is held, so the next test starts clean.
        Xdo({"mouseup", "1", "keyup", "ctrl"});
        return false;
    }
    return true;
}

void Screenshot(const QWidget &window, const char *name)
{
    const QString dir = qEnvironmentVariable("TESSALY_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(300); // let the window paint what the checks already saw
    const QRect r = window.frameGeometry();
    QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

void SaveBatch(const QString &path, int readings, double base)
{
    TBatchItem batch;
    batch.BatchType = 3;
    batch.SetRowCount(readings);
    for (int i = 0; i < readings; ++i) {
        batch.SetReadingType(i, TReadingTypeSet{rtReading});
        batch.SetReading(i, base + (i % 7) * 4.5);
    }
    batch.Readings = readings;
    batch.SaveToFile(path);
}

TProgramInAWindow::TProgramInAWindow()
    : Data(Env.DefaultRoot() + QStringLiteral("Data/")), Program(std::make_unique<TTessalyProgram>())
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Settings().AutoSave = false;
    Settings().Clear();
}

TProgramInAWindow::~TProgramInAWindow()
{
    Finish();
    Localizer().SetLanguageFolder(DefaultLanguageFolder());
    Localizer().SwitchLanguage(TLocalizer::BuiltInLocaleID);
    Settings().AutoSave = false;
    Settings().Clear();
    QLocale::setDefault(QLocale::c());
}

void TProgramInAWindow::Start(const TWindow &window)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    Show(window);
}

void TProgramInAWindow::Launch()
{
    if (!Program)
        Program = std::make_unique<TTessalyProgram>();
    ASSERT_TRUE(Program->Start({}));
    Main = Program->Main();
    Pane = Program->Local();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return Settings().GetSetting(QStringLiteral("SelectedGauges"))->GetAsBoolean(); }, Patience));
}

void TProgramInAWindow::Show(const TWindow &window)
{
    ASSERT_TRUE(Main);
    Main->move(0, 0);
    if (window.Size.isValid())
        Main->resize(window.Size);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main));
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->isActiveWindow(); }, Patience));
    if (window.DataNode) {
        Main->TreeViewMain->setCurrentItem(Main->DataNode);
        if (window.FocusTree)
            Main->TreeViewMain->setFocus();
    }
}

void TProgramInAWindow::Finish()
{
    if (Program)
        Program->Finish();
    Program.reset();
    Main = nullptr;
    Pane = nullptr;
}

} // namespace X11Drive
