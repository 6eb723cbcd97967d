// The program's log: the file turns over at its cap keeping one old file,
// records from many threads and from a second writer stay whole and in
// order, the file's place follows the state folder, and the installed
// handler writes warnings (and debug only when a rule asks) to standard
// error and to the file.
#include "platform/UnitLogFile.h"
#include "platform/UnitLogPlatform.h"
#include "tests/common/TestEnvGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <thread>
#include <unistd.h>

namespace LogFileTest {

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Lines(const QString &path)
{
    return QString::fromUtf8(Bytes(path)).split(u'\n', Qt::SkipEmptyParts);
}

// Standard error goes to a file for one scope.
class TStderrToFile
{
public:
    explicit TStderrToFile(const QString &path)
    {
        std::fflush(stderr);
        FSaved = ::dup(STDERR_FILENO);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~TStderrToFile()
    {
        std::fflush(stderr);
        ::dup2(FSaved, STDERR_FILENO);
        ::close(FSaved);
    }

private:
    int FSaved;
};

TEST(LogFile, TurnsOverAtTheCapKeepingOneOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TLogFile log(dir.filePath(QStringLiteral("state/Tessaly/tessaly.log")), 100);
    QByteArray written;
    for (int i = 0; i < 10; ++i) {
        const QByteArray record = QByteArray("record ") + QByteArray::number(i).rightJustified(2, '0') + ' ' +
                                  QByteArray(20, 'x') + '\n'; // 31 bytes
        ASSERT_TRUE(log.Write(record));
        written += record;
        const QByteArray now = Bytes(log.Path());
        const QByteArray old = Bytes(log.OldPath());
        EXPECT_LE(now.size(), 100);
        EXPECT_LE(old.size(), 100);
        EXPECT_TRUE(now.endsWith(record));
        // What is kept is the newest run of records, none lost between the files.
        EXPECT_TRUE(written.endsWith(QByteArray(old + now)));
    }
    EXPECT_EQ(Lines(log.OldPath()).size() + Lines(log.Path()).size(), 4) << "one old file of three, one new record";
    EXPECT_EQ(QDir(QFileInfo(log.Path()).path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("tessaly.log"), QStringLiteral("tessaly.log.1")}));

    // A record longer than the whole cap is cut to it and still ends its line.
    ASSERT_TRUE(log.Write(QByteArray(QByteArray(300, 'y') + '\n')));
    EXPECT_EQ(Bytes(log.Path()), QByteArray(QByteArray(99, 'y') + '\n'));
}

TEST(LogFile, FoldersAndFileArePrivateAndAnUnwritablePlaceFailsQuietly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TLogFile log(dir.filePath(QStringLiteral("state/Tessaly/tessaly.log")));
    ASSERT_TRUE(log.Write("one\n"));
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("state"))).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("state/Tessaly"))).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(log.Path()).permissions() & 0x0077, 0);

    // A file where the folder should be: the writes fail, reported once.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TLogFile nowhere(dir.filePath(QStringLiteral("blocked/Tessaly/tessaly.log")));
    const QString errors = dir.filePath(QStringLiteral("stderr.txt"));
    {
        TStderrToFile redirect(errors);
        EXPECT_FALSE(nowhere.Write("lost\n"));
        EXPECT_FALSE(nowhere.Write("lost again\n"));
    }
    const QStringList reported = Lines(errors);
    ASSERT_EQ(reported.size(), 1) << reported.join(u'\n').toStdString();
    EXPECT_TRUE(reported[0].contains(QStringLiteral("blocked/Tessaly/tessaly.log"))) << reported[0].toStdString();
}

// Two programs on one file: the one that did not turn the file over writes
// on in the new file, and the old one stays as the other left it.
TEST(LogFile, ASecondWriterFollowsTheFileTheFirstTurnedOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tessaly.log"));
    TLogFile first(path, 100);
    TLogFile second(path, 100);
    const auto record = [](const char *name) {
        return QByteArray(QByteArray(name) + ' ' + QByteArray(27, '-') + '\n');
    };
    ASSERT_TRUE(second.Write(record("b0")));
    ASSERT_TRUE(first.Write(record("a0")));
    ASSERT_TRUE(first.Write(record("a1")));
    ASSERT_TRUE(first.Write(record("a2"))); // turns the file over
    ASSERT_TRUE(second.Write(record("b1")));
    EXPECT_EQ(Bytes(first.OldPath()), QByteArray(record("b0") + record("a0") + record("a1")));
    EXPECT_EQ(Bytes(path), QByteArray(record("a2") + record("b1")));
    // And the first follows when the second turns it over.
    ASSERT_TRUE(second.Write(record("b2")));
    ASSERT_TRUE(second.Write(record("b3")));
    ASSERT_TRUE(first.Write(record("a3")));
    EXPECT_EQ(Bytes(first.OldPath()), QByteArray(record("a2") + record("b1") + record("b2")));
    EXPECT_EQ(Bytes(path), QByteArray(record("b3") + record("a3")));
}

// Threads write through two log objects on one file, as two programs would:
// every line stays whole, the file never passes its cap, and what each
// thread has left in the files is the end of its own records, in order.
TEST(LogFile, RecordsFromManyThreadsAndTwoWritersStayWholeAndInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tessaly.log"));
    constexpr qint64 Cap = 2048;
    TLogFile first(path, Cap);
    TLogFile second(path, Cap);
    constexpr int Threads = 4;
    constexpr int Records = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            TLogFile &log = t % 2 ? second : first;
            for (int i = 0; i < Records; ++i)
                log.Write(QByteArray(QByteArray("thread ") + QByteArray::number(t) + " record " +
                                     QByteArray::number(i) + " " + QByteArray(t * 7 + 3, char('a' + t)) + '\n'));
        });
    for (auto &thread : threads)
        thread.join();

    EXPECT_LE(QFileInfo(path).size(), Cap);
    EXPECT_LE(QFileInfo(path + QStringLiteral(".1")).size(), Cap);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    const QStringList kept = Lines(path + QStringLiteral(".1")) + Lines(path);
    ASSERT_FALSE(kept.isEmpty());
    static const QRegularExpression whole(QStringLiteral("^thread (\\d) record (\\d+) ([a-z]+)$"));
    std::map<int, std::vector<int>> seen;
    for (const QString &line : kept) {
        const auto m = whole.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        const int t = m.captured(1).toInt();
        EXPECT_EQ(m.captured(3), QString(t * 7 + 3, QChar(u'a' + t))) << line.toStdString();
        seen[t].push_back(m.captured(2).toInt());
    }
    for (const auto &[t, numbers] : seen) {
        SCOPED_TRACE(t);
        EXPECT_EQ(numbers.back(), Records - 1);
        for (std::size_t i = 1; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
    }
}

TEST(LogFile, ARecordIsOneLineWithItsTimeLevelAndCategory)
{
    const QDateTime at(QDate(2024, 3, 5), QTime(7, 8, 9, 10));
    const struct
    {
        QtMsgType Type;
        const char *Category;
        QString Message;
        QByteArray Record;
    } cases[] = {
        {QtWarningMsg, "tessaly.core", QStringLiteral("Settings file damaged"),
         "2024-03-05 07:08:09.010 warning tessaly.core: Settings file damaged\n"},
        {QtDebugMsg, "tessaly.comms", QStringLiteral("COM3 opened"),
         "2024-03-05 07:08:09.010 debug tessaly.comms: COM3 opened\n"},
        {QtCriticalMsg, nullptr, QString::fromUtf8("Gr\u00FC\u00DFe"),
         "2024-03-05 07:08:09.010 critical default: Gr\xC3\xBC\xC3\x9F" "e\n"},
        // A name with a line end cannot pass for a record of its own.
        {QtWarningMsg, "tessaly.app", QStringLiteral("Not saved: a\n2024-01-01 00:00:00.000 warning x\r\nb\rc"),
         "2024-03-05 07:08:09.010 warning tessaly.app: Not saved: a\n"
         "    2024-01-01 00:00:00.000 warning x\n    b\n    c\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        EXPECT_EQ(LogFileRecord(c.Type, c.Category, c.Message, at), c.Record);
    }
}

TEST(LogFile, ThePlaceFollowsTheStateFolder)
{
    const struct
    {
        const char *Own;
        const char *State;
        const char *Home;
        QString Path;
    } cases[] = {
        {nullptr, "/srv/state", "/home/ann", QStringLiteral("/srv/state/Tessaly/tessaly.log")},
        {nullptr, "/srv/state/", "/home/ann", QStringLiteral("/srv/state/Tessaly/tessaly.log")},
        {nullptr, nullptr, "/home/ann", QStringLiteral("/home/ann/.local/state/Tessaly/tessaly.log")},
        {nullptr, "", "/home/ann", QStringLiteral("/home/ann/.local/state/Tessaly/tessaly.log")},
        {nullptr, "relative/state", "/home/ann", QStringLiteral("/home/ann/.local/state/Tessaly/tessaly.log")},
        {"/tmp/own.log", "/srv/state", "/home/ann", QStringLiteral("/tmp/own.log")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        TEnvGuard own("TESSALY_LOG_FILE", c.Own ? QByteArray(c.Own) : QByteArray());
        TEnvGuard state("XDG_STATE_HOME", c.State ? QByteArray(c.State) : QByteArray());
        TEnvGuard home("HOME", c.Home);
        if (!c.Own)
            qunsetenv("TESSALY_LOG_FILE");
        if (!c.State)
            qunsetenv("XDG_STATE_HOME");
        EXPECT_EQ(DefaultLogFilePath(), c.Path);
    }
}

TEST(LogHandler, WarningsGoToStandardErrorAndTheFileDebugOnlyByRule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString errors = dir.filePath(QStringLiteral("stderr.txt"));
    auto file = std::make_shared<TLogFile>(dir.filePath(QStringLiteral("tessaly.log")));
    {
        TStderrToFile redirect(errors);
        const QtMessageHandler previous = InstallLogHandler(file);
        qCWarning(lcPlatform) << "disk on fire";
        qCDebug(lcPlatform) << "chatter";
        QLoggingCategory::setFilterRules(QStringLiteral("tessaly.platform.debug=true"));
        qCDebug(lcPlatform) << "now heard";
        QLoggingCategory::setFilterRules(QString());
        qCDebug(lcPlatform) << "quiet again";
        // Messages of other threads arrive too.
        std::thread([] { qCCritical(lcPlatform) << "from a thread"; }).join();
        InstallLogHandler(nullptr); // lets the file go
        qInstallMessageHandler(previous);
    }
    const QString shown = QString::fromUtf8(Bytes(errors));
    EXPECT_TRUE(shown.contains(QStringLiteral("tessaly.platform: disk on fire"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("tessaly.platform: now heard"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("tessaly.platform: from a thread"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("chatter")));
    EXPECT_FALSE(shown.contains(QStringLiteral("quiet again")));

    const QStringList kept = Lines(file->Path());
    ASSERT_EQ(kept.size(), 3) << kept.join(u'\n').toStdString();
    EXPECT_TRUE(kept[0].endsWith(QStringLiteral(" warning tessaly.platform: disk on fire"))) << kept[0].toStdString();
    EXPECT_TRUE(kept[1].endsWith(QStringLiteral(" debug tessaly.platform: now heard"))) << kept[1].toStdString();
    EXPECT_TRUE(kept[2].endsWith(QStringLiteral(" critical tessaly.platform: from a thread"))) << kept[2].toStdString();
}

} // namespace LogFileTest
