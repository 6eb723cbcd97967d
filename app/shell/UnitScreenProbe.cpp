/*
 * Writes a JSON picture of the visible windows to a file, together with the longest delay of the
 * event loop. A precise timer measures how late its own ticks come. SIGUSR1 asks for a report: the
 * handler only puts a byte into a socket pair, and a notifier on the other end calls Write() from
 * the event loop, where widgets may be touched. Write() gets the text from Report(), which walks
 * the top-level windows and their children and takes the delay gathered since the previous report.
 */
#include "app/shell/UnitScreenProbe.h"

#include "controls/tabs/UnitVostTab2003.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTreeView>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

// The info level is on without any logging rule, so the delay lines appear by default.
Q_LOGGING_CATEGORY(lcProbe, "tessaly.probe", QtInfoMsg)

namespace ScreenProbeImpl {

// The signal handler's end of the pipe; the notifier reads the other.
int SignalPipe[2] = {-1, -1};

// Runs in signal context, where Qt calls, allocation and locks are not allowed; write() is
// async-signal-safe.
void OnSignal(int)
{
    const char c = 1;
    // The result may be ignored: this end does not block, and if the buffer is full, bytes are
    // already waiting that will trigger a report.
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[0], &c, 1);
}

// The tick the delay is measured with: fine enough for a 100 ms goal.
constexpr int TickMs = 10;
// Item views list at most this many visible rows.
constexpr int MaxRows = 400;

QJsonArray Rect(const QRect &r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

QJsonArray GlobalRect(const QWidget *w, const QRect &local)
{
    // Only the corner is mapped to the screen; the size stays the same.
    return Rect(QRect(w->mapToGlobal(local.topLeft()), local.size()));
}

QString Plain(QString text)
{
    // Drops the mnemonic marker, so "&File" is reported as "File".
    text.remove(u'&');
    return text;
}

// Appends the rows in the order shown, parents before their expanded children, all into one flat
// array.
void AddRows(const QAbstractItemView *view, const QModelIndex &parent, QJsonArray &rows)
{
    const QAbstractItemModel *model = view->model();
    const auto *tree = qobject_cast<const QTreeView *>(view);
    const QRect area = view->viewport()->rect();
    const QItemSelectionModel *selection = view->selectionModel();
    // The limit is tested on the shared array, so it covers all levels of the recursion together,
    // not each parent's rows.
    for (int r = 0; r < model->rowCount(parent) && rows.size() < MaxRows; ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        const QRect rect = view->visualRect(index);
        // Rows that are hidden or scrolled out of the viewport are left out.
        if (rect.isValid() && rect.intersects(area)) {
            QStringList cells;
            // Hidden tree columns are skipped, so a position in cells is not always the model's
            // column number.
            for (int c = 0; c < model->columnCount(parent); ++c)
                if (!tree || !tree->isColumnHidden(c))
                    cells << model->index(r, c, parent).data().toString();
            QJsonObject row{{QStringLiteral("text"), cells.value(0)},
                            {QStringLiteral("cells"), QJsonArray::fromStringList(cells)},
                            {QStringLiteral("rect"), GlobalRect(view->viewport(), rect)},
                            {QStringLiteral("selected"), selection && selection->isRowSelected(r, parent)},
                            {QStringLiteral("current"), view->currentIndex().siblingAtColumn(0) == index}};
            // Only rows without a parent index carry a depth, which is 0.
            if (!parent.isValid())
                row.insert(QStringLiteral("depth"), 0);
            rows.append(row);
        }
        // Outside the visibility test on purpose: a parent scrolled off the top can still have
        // children in view.
        if (tree && model->hasChildren(index) && tree->isExpanded(index))
            AddRows(view, index, rows);
    }
}

// The chain takes the first matching type for the text or the parts; the item rows and the focus
// are added after it, whatever the type.
QJsonObject Describe(const QWidget *w)
{
    QJsonObject o{{QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
                  {QStringLiteral("name"), w->objectName()},
                  {QStringLiteral("rect"), GlobalRect(w, w->rect())},
                  {QStringLiteral("enabled"), w->isEnabled()}};
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
        text = Plain(b->text());
        // Buttons that show only an icon are named by their tooltip.
        if (text.isEmpty())
            text = Plain(b->toolTip());
        if (b->isCheckable())
            o.insert(QStringLiteral("checked"), b->isChecked());
    } else if (auto *l = qobject_cast<const QLabel *>(w)) {
        text = l->text();
    } else if (auto *e = qobject_cast<const QLineEdit *>(w)) {
        text = e->echoMode() == QLineEdit::Normal ? e->text() : QString(); // never a masked field
    } else if (auto *c = qobject_cast<const QComboBox *>(w)) {
        text = c->currentText();
    } else if (auto *p = qobject_cast<const QPlainTextEdit *>(w)) {
        text = p->toPlainText();
    } else if (auto *t = qobject_cast<const QTabBar *>(w)) {
        QJsonArray tabs;
        for (int i = 0; i < t->count(); ++i)
            tabs.append(QJsonObject{{QStringLiteral("text"), Plain(t->tabText(i))},
                                    {QStringLiteral("rect"), GlobalRect(t, t->tabRect(i))},
                                    {QStringLiteral("current"), i == t->currentIndex()}});
        o.insert(QStringLiteral("tabs"), tabs);
    } else if (auto *strip = qobject_cast<const TVostTab2003 *>(w)) {
        QJsonArray tabs;
        for (int i = 0; i < strip->Tabs().size(); ++i)
            if (const int left = strip->TabLeft(i); left >= 0)
                tabs.append(QJsonObject{{QStringLiteral("text"), strip->Tabs()[i]},
                                        {QStringLiteral("rect"),
                                         GlobalRect(strip, QRect(left, 0, strip->TabWidth(i), strip->height()))},
                                        {QStringLiteral("current"), i == strip->TabIndex()}});
        o.insert(QStringLiteral("tabs"), tabs);
    } else if (auto *bar = qobject_cast<const QMenuBar *>(w)) {
        QJsonArray items;
        for (QAction *a : bar->actions())
            if (a->isVisible() && !a->isSeparator())
                items.append(QJsonObject{{QStringLiteral("text"), Plain(a->text())},
                                         {QStringLiteral("rect"), GlobalRect(bar, bar->actionGeometry(a))}});
        o.insert(QStringLiteral("items"), items);
    } else if (auto *menu = qobject_cast<const QMenu *>(w)) {
        QJsonArray items;
        for (QAction *a : menu->actions())
            if (a->isVisible() && !a->isSeparator())
                items.append(QJsonObject{{QStringLiteral("text"), Plain(a->text())},
                                         {QStringLiteral("enabled"), a->isEnabled()},
                                         {QStringLiteral("rect"), GlobalRect(menu, menu->actionGeometry(a))}});
        o.insert(QStringLiteral("items"), items);
    }
    if (!text.isEmpty())
        o.insert(QStringLiteral("text"), text);
    if (auto *view = qobject_cast<const QAbstractItemView *>(w); view && view->model()) {
        QJsonArray rows;
        AddRows(view, view->rootIndex(), rows);
        o.insert(QStringLiteral("rows"), rows);
    }
    if (w->hasFocus())
        o.insert(QStringLiteral("focus"), true);
    return o;
}

void AddWidgets(const QWidget *parent, QJsonArray &into)
{
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // An invisible widget is skipped with its whole subtree. Child windows are skipped because
        // Report() lists them as top-level widgets, and they would otherwise appear twice.
        if (!w || !w->isVisible() || w->isWindow())
            continue;
        into.append(Describe(w));
        AddWidgets(w, into);
    }
}

} // namespace ScreenProbeImpl

using namespace ScreenProbeImpl;

// Returns null when the variable is unset or empty, so no timer or signal handler is set up then.
std::unique_ptr<TScreenProbe> TScreenProbe::FromEnvironment()
{
    const QString file = qEnvironmentVariable("TESSALY_SCREEN_PROBE");
    if (file.isEmpty())
        return nullptr;
    return std::make_unique<TScreenProbe>(file);
}

TScreenProbe::TScreenProbe(QString fileName) : FFileName(std::move(fileName))
{
    FClock.start();
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(TickMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
    FTimer.start();
    // The pair belongs to the process, not to the probe, so a later probe uses the one that
    // exists. The handler's end must not block, or a signal could freeze the program on a full
    // buffer.
    if (SignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) == 0)
        ::fcntl(SignalPipe[0], F_SETFL, O_NONBLOCK);
    if (SignalPipe[1] >= 0) {
        // The handler is installed only once the pair exists, so it has a valid descriptor to
        // write to. SA_RESTART lets interrupted system calls that support it carry on instead of
        // failing with EINTR.
        struct sigaction sa = {};
        sa.sa_handler = OnSignal;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGUSR1, &sa, nullptr);
        FNotifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, this);
        connect(FNotifier, &QSocketNotifier::activated, this, [this] {
            char buffer[64];
            // One read takes up to 64 waiting bytes, so signals that arrive close together share
            // one report.
            [[maybe_unused]] const ssize_t n = ::read(SignalPipe[1], buffer, sizeof buffer);
            Write();
        });
    }
    // The first report tells a test that signals are taken from now on.
    Write();
}

// The signal is ignored from here on, not reset, because the default action of SIGUSR1 ends the
// process. The last interval is then taken so that the logged maximum includes it.
TScreenProbe::~TScreenProbe()
{
    ::signal(SIGUSR1, SIG_IGN);
    TakeLongestDelay();
    qCInfo(lcProbe).noquote() << QStringLiteral("event loop: longest delay %1 ms over the whole run").arg(FLongestEver);
}

void TScreenProbe::Tick()
{
    const qint64 now = FClock.elapsed();
    // The delay is the gap between two ticks less the planned 10 ms: ticks at 100 and 165 give 55.
    // While FLastTick is negative there is no earlier tick to measure from.
    if (FLastTick >= 0)
        FLongest = std::max(FLongest, now - FLastTick - TickMs);
    FLastTick = now;
}

qint64 TScreenProbe::TakeLongestDelay()
{
    // A tick that is late right now counts too.
    if (FLastTick >= 0)
        FLongest = std::max(FLongest, FClock.elapsed() - FLastTick - TickMs);
    // A tick that came slightly early gives a negative value, which is reported as 0.
    const qint64 longest = std::max<qint64>(0, FLongest);
    FLongestEver = std::max(FLongestEver, longest);
    // Starts a new period for the next report, while FLongestEver keeps the maximum of the run.
    // FLastTick is left alone, so a delay still running also counts in the next period.
    FLongest = 0;
    return longest;
}

// Each call raises the sequence number and resets the measured delay, so call it once per report
// written.
QByteArray TScreenProbe::Report()
{
    QJsonArray windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        QJsonObject window = Describe(w);
        window.insert(QStringLiteral("title"), w->windowTitle());
        window.insert(QStringLiteral("active"), w->isActiveWindow());
        window.insert(QStringLiteral("modal"), w->isModal());
        QJsonArray widgets;
        AddWidgets(w, widgets);
        window.insert(QStringLiteral("widgets"), widgets);
        windows.append(window);
    }
    const QWidget *focus = QApplication::focusWidget();
    // The delay is taken after the windows have been walked, so a slow walk shows up in it.
    QJsonObject report{{QStringLiteral("sequence"), ++FSequence},
                       {QStringLiteral("longestDelayMs"), TakeLongestDelay()},
                       {QStringLiteral("windows"), windows}};
    if (focus)
        report.insert(QStringLiteral("focus"), Describe(focus));
    return QJsonDocument(report).toJson(QJsonDocument::Compact);
}

void TScreenProbe::Write()
{
    const QByteArray report = Report();
    // Read back from the finished report, since asking TakeLongestDelay() again would return the
    // value of the period just begun.
    qCInfo(lcProbe).noquote() << QStringLiteral("event loop: longest delay %1 ms (report %2)")
                                     .arg(QJsonDocument::fromJson(report)[QStringLiteral("longestDelayMs")].toInteger())
                                     .arg(FSequence);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a reader
    // polling the file does not see half a report. If opening or writing fails, commit() is not
    // reached and the previous report stays.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(report) != report.size() || !file.commit())
        qCWarning(lcProbe) << "screen report not written:" << FFileName;
}
