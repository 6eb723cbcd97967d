// The file lists the tree and the file pane hand to file managers, read
// back by Python's URL parser rather than by our own reader.
#include "controls/misc/UnitFileDragData.h"
#include "tests/common/TestExternalTools.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace TestFileDragDataImpl {

// Each list as Python reads it: one path per line, the first line of the
// file manager's list being its verb.
const char *const ReadLists = R"PY(
import sys, urllib.parse
def paths(lines):
    out = []
    for line in lines:
        u = urllib.parse.urlparse(line)
        assert u.scheme == 'file' and u.netloc == '', line
        out.append(urllib.parse.unquote(u.path, encoding='utf-8', errors='strict'))
    return out
uris = open(sys.argv[1], 'rb').read().decode('ascii')
assert uris.endswith('\r\n'), 'uri-list lines end with CR LF'
gnome = open(sys.argv[2], 'rb').read().decode('ascii').split('\n')
print(gnome[0])
for p in paths([l for l in uris.split('\r\n') if l and not l.startswith('#')]):
    print(p)
print('--')
for p in paths(gnome[1:]):
    print(p)
)PY";

} // namespace TestFileDragDataImpl

// For copy and for cut, both formats are written to files and a Python script prints the verb, the
// paths from the first list, a separator and the paths from the second. That output must equal the
// paths put in.
TEST(FileDragData, FileManagersReadTheSamePathsAndVerb)
{
    using namespace TestFileDragDataImpl;
    // These characters break a path that is not escaped: a URL reader ends the path at # or ?,
    // takes % as the start of an escape, and needs the letters beyond ASCII as encoded UTF-8.
    const QStringList paths{QStringLiteral("/data/Site A/North wall #2.tsb"),
                            QStringLiteral("/data/100% µm/Deck, coat 3"),
                            QStringLiteral("/data/Ämter?/x&y.tsd")};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        std::unique_ptr<QMimeData> data(MakeFileMimeData(paths, cut));
        const QString uris = dir.filePath(QStringLiteral("uris")), gnome = dir.filePath(QStringLiteral("gnome"));
        for (const auto &[file, format] : {std::pair{uris, QStringLiteral("text/uri-list")},
                                           std::pair{gnome, QStringLiteral("x-special/gnome-copied-files")}}) {
            // The file object ends with each pass of the loop, which closes the file and writes
            // out its data before Python opens it.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(data->data(format));
        }
        const TestExternalTools::TToolResult r =
            TestExternalTools::RunPython({QStringLiteral("urllib.parse")}, QString::fromUtf8(ReadLists), {uris, gnome});
        // A failed assert in the script ends Python with a non-zero code, so a wrong scheme or
        // line ending is caught here.
        ASSERT_EQ(r.ExitCode, 0) << r.Describe().toStdString();
        const QStringList expected = QStringList{QString::fromLatin1(cut ? "cut" : "copy")} + paths +
                                     QStringList{QStringLiteral("--")} + paths;
        // Empty parts are dropped because print ends its last line with a newline too.
        EXPECT_EQ(QString::fromUtf8(r.Out).split(u'\n', Qt::SkipEmptyParts), expected);
        // The verb must also survive the way back through the program's own reader.
        EXPECT_EQ(PasteEffectOfMimeData(data.get()), cut ? Qt::MoveAction : Qt::CopyAction);
    }
}
