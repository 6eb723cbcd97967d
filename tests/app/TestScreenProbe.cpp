// The screen report the program writes for outside tests: what a window
// shows and where, never a masked field, and the event loop's longest delay.
#include "app/shell/UnitScreenProbe.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>
#include <thread>

namespace ScreenProbeTest {

// Searches all windows of the report and returns the first widget with the name. When there is
// none the object is empty; reading its keys then gives empty values, so isEmpty tells a missing
// widget from one that shows nothing.
QJsonObject FindWidget(const QJsonObject &report, const QString &name)
{
    for (const QJsonValue &w : report[QStringLiteral("windows")].toArray())
        for (const QJsonValue &c : w[QStringLiteral("widgets")].toArray())
            if (c[QStringLiteral("name")].toString() == name)
                return c.toObject();
    return {};
}

// A rectangle is reported as four numbers: x, y, width, height.
QRect RectOf(const QJsonValue &v)
{
    const QJsonArray a = v.toArray();
    return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
}

// A small window with one widget for each kind of check. The children belong to Window, which is a
// member by value, so they are destroyed with it and need no delete.
struct TWindow
{
    TWindow()
    {
        auto *layout = new QVBoxLayout(&Window);
        // The ampersand marks the keyboard accelerator; the report is expected to give "Go"
        // without it.
        Button = new QPushButton(QStringLiteral("&Go"), &Window);
        Button->setObjectName(QStringLiteral("ButtonGo"));
        Tree = new QTreeWidget(&Window);
        Tree->setObjectName(QStringLiteral("Tree"));
        Tree->setColumnCount(2);
        for (const char *name : {"Alpha", "Beta"})
            Tree->addTopLevelItem(new QTreeWidgetItem({QLatin1String(name), QStringLiteral("5")}));
        // Making the second row current also selects it, so the report must mark exactly this one
        // of the two.
        Tree->setCurrentItem(Tree->topLevelItem(1));
        Pin = new QLineEdit(QStringLiteral("4711secret"), &Window);
        Pin->setObjectName(QStringLiteral("EditPin"));
        Pin->setEchoMode(QLineEdit::Password);
        layout->addWidget(Button);
        layout->addWidget(Tree);
        layout->addWidget(Pin);
        Window.setWindowTitle(QStringLiteral("Probe window"));
        Window.move(40, 60);
        Window.show();
    }
    QWidget Window;
    QPushButton *Button;
    QTreeWidget *Tree;
    QLineEdit *Pin;
};

} // namespace ScreenProbeTest

using namespace ScreenProbeTest;

TEST(ScreenProbe, TellsWhatEachWidgetShowsAndWhereButNeverAMaskedField)
{
    QTemporaryDir dir;
    TWindow w;
    // Positions are compared in screen coordinates, so the window has to be on the screen before
    // the report is taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.Window));
    TScreenProbe probe(dir.filePath(QStringLiteral("screen.json")));
    const QByteArray raw = probe.Report();
    const QJsonObject report = QJsonDocument::fromJson(raw).object();
    ASSERT_FALSE(report.isEmpty());
    bool titled = false;
    for (const QJsonValue &v : report[QStringLiteral("windows")].toArray())
        titled = titled || v[QStringLiteral("title")].toString() == QLatin1String("Probe window");
    EXPECT_TRUE(titled);

    const QJsonObject button = FindWidget(report, QStringLiteral("ButtonGo"));
    EXPECT_EQ(button[QStringLiteral("text")].toString(), QStringLiteral("Go")) << "no accelerator mark";
    EXPECT_EQ(RectOf(button[QStringLiteral("rect")]),
              QRect(w.Button->mapToGlobal(QPoint(0, 0)), w.Button->size()));

    const QJsonArray rows = FindWidget(report, QStringLiteral("Tree"))[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][QStringLiteral("text")].toString(), QStringLiteral("Beta"));
    EXPECT_EQ(rows[1][QStringLiteral("cells")].toArray()[1].toString(), QStringLiteral("5"));
    EXPECT_TRUE(rows[1][QStringLiteral("selected")].toBool());
    EXPECT_FALSE(rows[0][QStringLiteral("selected")].toBool());
    // visualRect counts from the viewport, which lies below the tree's header, so the viewport and
    // not the tree maps it to the screen.
    const QRect beta = w.Tree->visualRect(w.Tree->model()->index(1, 0));
    EXPECT_EQ(RectOf(rows[1][QStringLiteral("rect")]),
              QRect(w.Tree->viewport()->mapToGlobal(beta.topLeft()), beta.size()));

    // The field itself is listed; only its content is withheld. The raw bytes are searched so that
    // the text would be found under whatever key it was written.
    EXPECT_FALSE(FindWidget(report, QStringLiteral("EditPin")).isEmpty());
    EXPECT_FALSE(raw.contains("4711secret"));
}

TEST(ScreenProbe, ABlockedEventLoopIsMeasuredAndSignalWritesTheReport)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.json"));
    TScreenProbe probe(file);
    ASSERT_TRUE(QFile::exists(file)) << "the first report says signals are taken";
    // Removed so that the file found later can only come from the signal.
    ASSERT_TRUE(QFile::remove(file));
    // The loop cannot tick while it is blocked, so the delay is at least
    // the block less one tick, however loaded the machine is.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // No events run between the sleep and this call, so the probe has to count a delay that has
    // not ended yet.
    EXPECT_GE(probe.TakeLongestDelay(), 140);

    // The probe must exist by now, since an unhandled SIGUSR1 ends the process. The file is then
    // waited for with the event loop running.
    ASSERT_EQ(::raise(SIGUSR1), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file); }, 20000));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(f.readAll()).object();
    // The report written by the constructor was the first, so the one asked for by the signal is
    // number 2.
    EXPECT_EQ(report[QStringLiteral("sequence")].toInt(), 2);
    EXPECT_TRUE(report.contains(QStringLiteral("longestDelayMs")));
}
