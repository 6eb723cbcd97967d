/*
 * General helpers for the rest of the program: folder searches in the Windows style, file naming,
 * text and number conversion, drawing of thumbnails, choice of language and starting of other
 * programs. Most are independent functions. The search is the exception: FindFirstEntry collects
 * and sorts the matches into a state kept in the caller's record, FindNextEntry hands them out one
 * at a time, and FindCloseEntry drops the state. Several text functions return 1-based positions
 * with 0 for "not found".
 */
#include "core/UnitUtils.h"

#include "platform/UnitCodePage.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"
#include "platform/UnitLocalizer.h"
#include "core/UnitNumberText.h"
#include "core/UnitPerformance.h"
#include "platform/UnitRegistry.h"
#include "platform/UnitShellExecute.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPicture>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

// The matches as they were when the search began; entries created later do not appear. Next is the
// index of the entry to hand out next.
struct TSearchState
{
    QFileInfoList Entries;
    qsizetype Next = 0;
};

namespace UnitUtilsImpl {

QString WithSlash(QString folder)
{
    // An empty folder stays empty, as a slash alone would turn it into the root.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// A name is taken by a file, a folder or a symbolic link (even a broken one).
bool NameTaken(const QString &path)
{
    const QFileInfo fi(path);
    // exists() follows links and is false for a broken one, hence the second test.
    return fi.exists() || fi.isSymLink();
}

// Windows wildcard match: '*' any run, '?' one character, case ignored.
bool WildcardMatch(QStringView mask, QStringView name)
{
    // starM is the last '*' seen and starN the name position it is tried from. On a mismatch the
    // star takes one more character and matching resumes after it. With "a*b" and "aXbYb" the
    // first b matches too early, Y fails, and the star grows until the final b fits.
    qsizetype m = 0, n = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == QLatin1Char('?')
                                || QChar::toCaseFolded(mask[m].unicode()) == QChar::toCaseFolded(name[n].unicode()))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == QLatin1Char('*')) {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end may match nothing.
    while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

// Starts at 1 and counts up, which keeps handles apart from -1, the mark of a closed search.
std::atomic<int> NextFindHandle{1};

void FillRecord(TSearchRec &rec, const QFileInfo &fi, const QString &name)
{
    rec.Name = name;
    std::uint32_t attr = 0;
    if (fi.isSymLink())
        attr |= faSymLink;
    if (fi.isDir())
        attr |= faDirectory;
    else
        attr |= faArchive;
    // Names with a leading dot count as hidden, apart from the two folder entries "." and "..".
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        attr |= faHidden;
    // A broken link is not writable either; the exists() test keeps it from being marked
    // read-only.
    if (fi.exists() && !fi.isWritable())
        attr |= faReadOnly;
    rec.Attr = attr;
    rec.FullSize = fi.isDir() ? 0 : std::max<qint64>(0, fi.size());
    // The low 32 bits of the size: a file of 5368709120 bytes shows 1073741824 here, so large
    // files need FullSize.
    rec.Size = static_cast<std::uint32_t>(static_cast<quint64>(rec.FullSize) & 0xFFFFFFFFu);
    QDateTime modified = fi.lastModified();
    if (!modified.isValid() && fi.isSymLink())
        modified = fi.fileTime(QFileDevice::FileModificationTime);
    rec.Time = QDateTimeToDosDateTime(modified.toLocalTime());
}

int DigitRunLength(const QString &s, qsizetype from)
{
    qsizetype i = from;
    while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))
        ++i;
    return static_cast<int>(i - from);
}

// 1-based position of the first ASCII digit, 0 when there is none.
int FirstDigit(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))
            return static_cast<int>(i + 1);
    return 0;
}

int CompareTextLocale(const QString &a, const QString &b)
{
    // Case is folded first, so texts that differ in case alone compare as equal.
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
}

// Digit runs by value, whatever their length: leading zeros aside, the
// longer run is the larger number.
int CompareDigitRuns(QStringView a, QStringView b)
{
    // One digit is always left, so "000" becomes "0". "007" against "12" is then "7" against "12",
    // and the shorter run is smaller. No conversion to a number means no overflow.
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Shown-value rounding of a positive number to an integer: 10v + 5 to the
// nearest integer (halves to even), then tenths dropped.
long long RoundShown(long double v)
{
    // Not ordinary rounding: 2.44 gives 29.4, then 29 and 2, but 2.46 gives 29.6, then 30 and 3.
    return std::llrint(10.0L * v + 5.0L) / 10;
}

} // namespace UnitUtilsImpl

// ---- Files and folders -------------------------------------------------

QString GetShellFolder(int csidl)
{
    return GetShellFolderPath(csidl, false);
}

QString GetShellFolderCreate(int csidl)
{
    return GetShellFolderPath(csidl, true);
}

QString GetAppDataFolder()
{
    QString folder = GetShellFolderCreate(CSIDL_LOCAL_APPDATA);
    // The fallback folder is looked up without being created; if that fails too, the result is
    // empty.
    if (folder.isEmpty())
        folder = GetShellFolder(CSIDL_APPDATA);
    return UnitUtilsImpl::WithSlash(folder);
}

QString GetTempFolder()
{
    return UnitUtilsImpl::WithSlash(GetShellFolder(CSIDL_TEMP));
}

int FindFirstEntry(const QString &pattern, TSearchRec &rec)
{
    // Ends any earlier search in this record first, so after a failure the record is closed and
    // FindNextEntry reports an invalid handle.
    FindCloseEntry(rec);
    QString p = pattern;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    // "data\*.txt" searches "data" with the mask "*.txt"; a pattern without a separator searches
    // the current folder, and "/x" searches the root.
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : p.left(slash));
    QString mask = slash < 0 ? p : p.mid(slash + 1);
    // In Windows usage "*.*" means all names, but WildcardMatch would insist on a dot.
    if (mask == QLatin1String("*.*"))
        mask = QStringLiteral("*");
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        return FindResult::PathNotFound;
    if (mask.isEmpty())
        return FindResult::FileNotFound;

    auto state = std::make_shared<TSearchState>();
    QDir dir(folder);
    // "." and ".." are listed as well, so callers that walk folders must skip them. The System
    // flag brings in broken links.
    const QFileInfoList all = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo &fi : all)
        if (UnitUtilsImpl::WildcardMatch(mask, fi.fileName()))
            state->Entries.append(fi);
    // Without a sort of our own the order would depend on the file system.
    std::sort(state->Entries.begin(), state->Entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return QString::compare(a.fileName(), b.fileName(), Qt::CaseInsensitive) < 0;
    });
    if (state->Entries.isEmpty())
        return FindResult::FileNotFound;
    rec.State = state;
    rec.FindHandle = UnitUtilsImpl::NextFindHandle.fetch_add(1);
    return FindNextEntry(rec);
}

int FindNextEntry(TSearchRec &rec)
{
    if (rec.FindHandle == -1 || !rec.State)
        return FindResult::InvalidHandle;
    TSearchState &s = *rec.State;
    // Reaching the end does not close the search; the state stays until FindCloseEntry or a new
    // search.
    if (s.Next >= s.Entries.size())
        return FindResult::NoMoreFiles;
    const QFileInfo &fi = s.Entries[s.Next++];
    UnitUtilsImpl::FillRecord(rec, fi, fi.fileName());
    return FindResult::Success;
}

void FindCloseEntry(TSearchRec &rec)
{
    rec.FindHandle = -1;
    rec.State.reset();
}

bool HasSubfolders(const QString &folder)
{
    const QDir dir(folder);
    return dir.exists()
        && !dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

bool PathExists(const QString &path)
{
    // Follows links, so a broken link does not exist here although NameTaken counts it.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool IsImageFile(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("jpg") || ext == QLatin1String("bmp") || ext == QLatin1String("wmf")
        || ext == QLatin1String("emf");
}

bool IsPdfFile(const QString &path)
{
    return QFileInfo(path).suffix().toLower() == QLatin1String("pdf");
}

// ---- Names ---------------------------------------------------------------

QString ExtractFileNameNoExt(const QString &path)
{
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(sep + 1);
    // Cuts at the last dot: "a.tar.gz" becomes "a.tar", and ".profile" becomes empty.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

QString StripControlChars(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 32)
            out += c;
    return out;
}

bool IsValidFileNameChar(QChar c)
{
    switch (c.unicode()) {
    case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        return false;
    default:
        return true;
    }
}

QString MakeValidFileName(const QString &name)
{
    qsizetype first = 0, last = name.size();
    // Trims characters with codes below that of '/' at both ends, among them blanks, dots, hyphens
    // and parentheses. "(a:b)" loses its parentheses and then becomes "a b". A name made up of
    // such characters alone comes back empty, so callers must be ready for that.
    while (first < last && name[first].unicode() < '/')
        ++first;
    while (last > first && name[last - 1].unicode() < '/')
        --last;
    QString out = name.mid(first, last - first);
    for (QChar &c : out)
        if (!IsValidFileNameChar(c) || c.unicode() == 0)
            c = QLatin1Char(' ');
    return out;
}

QString MakeCopyName(const QString &path)
{
    QString p = QDir::fromNativeSeparators(path);
    // A folder path loses its final slash so that its last part can serve as the name; tail puts
    // the slash back on the result.
    const bool folderPath = p.size() > 1 && p.endsWith(QLatin1Char('/'));
    if (folderPath)
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    const QString folder = p.left(slash + 1);
    const QString name = p.mid(slash + 1); // base name and extension
    const QString tail = folderPath ? QStringLiteral("/") : QString();
    QString candidate = folder + FormatText(LoadResStringCached(SCopyOf), {name});
    if (!UnitUtilsImpl::NameTaken(candidate))
        return candidate + tail;
    // The plain copy name counts as the first, so numbering starts at 2 and gives up after 200.
    // The name is merely free at this moment, not reserved.
    for (int n = 2; n <= 200; ++n) {
        candidate = folder + FormatText(LoadResStringCached(SCopyNOf), {n, name});
        if (!UnitUtilsImpl::NameTaken(candidate))
            return candidate + tail;
    }
    throw Exception(LoadResStringCached(STooManyCopies));
}

QString MakeUniqueName(const QString &folder, const QString &base, const QString &ext)
{
    const QString dir = UnitUtilsImpl::WithSlash(QDir::fromNativeSeparators(folder));
    QString candidate = dir + base + ext;
    if (!UnitUtilsImpl::NameTaken(candidate))
        return candidate;
    for (int n = 2; n <= 200; ++n) {
        // Gives names such as "Report (2).pdf"; ext must bring its own dot.
        candidate = dir + base + QStringLiteral(" (%1)").arg(n) + ext;
        if (!UnitUtilsImpl::NameTaken(candidate))
            return candidate;
    }
    throw Exception(LoadResStringCached(STooManyDefaultNames));
}

QString ProperCase(const QString &text)
{
    QString out = QLocale().toLower(text);
    bool inRun = false;
    // Upper-cases the first character of each run of letters and digits: "ABC def-2x" becomes "Abc
    // Def-2x", where the x stays small because the 2 began its run.
    for (QChar &c : out) {
        const bool word = c.isLetterOrNumber();
        if (word && !inRun)
            c = c.toUpper();
        inRun = word;
    }
    return out;
}

// ---- Text, numbers and dates ---------------------------------------------

const TLeadByteTable &SystemLeadBytes()
{
    static const TLeadByteTable none{}; // Windows-1252 is single-byte
    return none;
}

// Returns 0 for a single byte, 1 for a lead byte and 2 for a trail byte; a null text, a negative
// index or an index past the end gives 0.
int CharByteType(const char *text, int index, const TLeadByteTable &leadBytes)
{
    if (!text || index < 0)
        return 0;
    const std::size_t length = strnlen(text, static_cast<std::size_t>(index) + 1);
    if (static_cast<std::size_t>(index) >= length)
        return 0; // the terminating zero (or beyond it)
    const auto byteAt = [text](int i) { return static_cast<unsigned char>(text[i]); };
    if (index == 0)
        return leadBytes[byteAt(0)] ? 1 : 0;
    // Counts the unbroken row of lead-range bytes just before the index. They pair up from the
    // left, so an odd count makes this byte the second half of a pair. With three such bytes in a
    // row, index 1 is a trail byte and index 2 a lead byte again.
    int leads = 0;
    for (int i = index - 1; i >= 0 && leadBytes[byteAt(i)]; --i)
        ++leads;
    if (leads % 2 == 1)
        return 2;
    return leadBytes[byteAt(index)] ? 1 : 0;
}

int ByteTypeAt(const QByteArray &text, int index, const TLeadByteTable &leadBytes)
{
    // The index is 1-based here and 0-based in CharByteType.
    if (index < 1 || index > text.size())
        return 0;
    return CharByteType(text.constData(), index - 1, leadBytes);
}

int FirstDelimiter(const QString &delimiters, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (delimiters.contains(text[i]))
            return static_cast<int>(i + 1);
    return 0;
}

int FirstNonDigit(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return static_cast<int>(i + 1);
    return 0;
}

int CompareNatural(const QString &a, const QString &b)
{
    using namespace UnitUtilsImpl;
    const int pa = FirstDigit(a);
    const int pb = FirstDigit(b);
    // Numbers are compared by value when both texts have their first digit at the same place;
    // otherwise the whole texts are compared. "Gauge 9" and "Gauge 10" agree up to the digits, and
    // 9 sorts before 10.
    if (pa != pb || pa == 0)
        return CompareTextLocale(a, b);
    const qsizetype at = pa - 1;
    if (const int r = CompareTextLocale(a.left(at), b.left(at)))
        return r;
    const int la = DigitRunLength(a, at);
    const int lb = DigitRunLength(b, at);
    if (const int r = CompareDigitRuns(QStringView(a).mid(at, la), QStringView(b).mid(at, lb)))
        return r;
    // Digits further on are compared as text, as only the first run counts by value.
    return CompareTextLocale(a.mid(at + la), b.mid(at + lb));
}

QString TruncateToWidth(const QFontMetrics &metrics, const QString &text, int width)
{
    return TruncateToWidth([&metrics](const QString &t) { return metrics.horizontalAdvance(t); }, text, width);
}

QString TruncateToWidth(const std::function<int(const QString &)> &textWidth, const QString &text, int width)
{
    if (textWidth(text) <= width)
        return text;
    const QString ellipsis = QStringLiteral("...");
    QString t = text;
    // The dots are measured along with the text. If not even one character fits beside them, the
    // result is empty instead of bare dots.
    while (!t.isEmpty() && textWidth(t + ellipsis) > width) {
        t.chop(1);
        // Removing the second half of a surrogate pair would leave an invalid first half, so that
        // goes too.
        if (!t.isEmpty() && t.back().isHighSurrogate())
            t.chop(1);
    }
    return t.isEmpty() ? QString() : t + ellipsis;
}

QByteArray WideToAnsi(const QString &text, unsigned codePage)
{
    if (text.isEmpty())
        return {};
    switch (codePage) {
    case 1252: return ToWin1252(text);
    case 850: return ToOem850(text);
    case 65001: return text.toUtf8();
    case 28591: return text.toLatin1();
    case 20127: {
        QByteArray out = text.toLatin1();
        for (char &c : out)
            if (static_cast<unsigned char>(c) > 127)
                c = '?';
        return out;
    }
    // An unsupported code page gives the same empty result as an empty text.
    default: return {};
    }
}

QByteArray ToUtf8(const QByteArray &ansi)
{
    const QByteArray utf8 = FromWin1252(ansi).toUtf8();
    return utf8.isEmpty() ? ansi : utf8;
}

bool TryStrToFloatDot(const QString &text, double &value)
{
    return TryParseXmlFloat(text, value);
}

double StrToFloatDot(const QString &text)
{
    double v = 0;
    if (!TryParseXmlFloat(text, v))
        throw EConvertError(FormatText(LoadResStringCached(SInvalidFloat), {text}));
    return v;
}

double StrToFloatAnySep(const QString &text)
{
    QString t = text;
    // Commas become points without regard to grouping: "1,5" is 1.5, "1,234" is 1.234, and
    // "1.234,5" has two points and raises EConvertError.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return StrToFloatDot(t);
}

double StrToFloatDefDot(const QString &text, double def)
{
    double v = 0;
    return TryParseXmlFloat(text, v) ? v : def;
}

QString FormatXmlDateTime(TDateTime value)
{
    // Milliseconds are decoded but not written, so they are lost on a round trip.
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    const QChar zero(QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(y, 4, 10, zero)
        .arg(mo, 2, 10, zero)
        .arg(d, 2, 10, zero)
        .arg(h, 2, 10, zero)
        .arg(mi, 2, 10, zero)
        .arg(s, 2, 10, zero);
}

TDateTime ParseXmlDateTime(const QString &text)
{
    const auto field = [&text](qsizetype from, qsizetype length, int &out) {
        qint64 v = 0;
        if (!TryParseXmlInteger(QStringView(text).mid(from, length), v) || v < -100000 || v > 100000)
            return false;
        out = static_cast<int>(v);
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    TDateTime result = 0;
    // The fields sit at fixed positions. The separators between them are not looked at, so a 'T'
    // before the time is accepted, and text after the 19th character is ignored.
    if (text.size() < 19 || !field(0, 4, y) || !field(5, 2, mo) || !field(8, 2, d) || !field(11, 2, h)
        || !field(14, 2, mi) || !field(17, 2, s) || !TryEncodeDateTime(y, mo, d, h, mi, s, 0, result))
        throw EConvertError(FormatText(LoadResStringCached(SInvalidDateTime), {text}));
    return result;
}

// ---- User interface, language, shell ---------------------------------------

void SetFontSize(QFont &font, int pointSize)
{
    // Qt does not accept a point size of zero or less, so such a request gives the smallest pixel
    // size.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    else
        font.setPixelSize(1);
}

void StretchDrawAsMetafile(QPainter &canvas, const QRect &rect, const QImage &bitmap, QSize screenSize)
{
    if (bitmap.isNull() || rect.isEmpty())
        return;
    // The screen can be asked for its size only in a GUI application; otherwise the bitmap's own
    // size is used.
    if (screenSize.isEmpty() && qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::primaryScreen())
        screenSize = QGuiApplication::primaryScreen()->size();
    if (screenSize.isEmpty())
        screenSize = bitmap.size();
    QPicture picture;
    {
        // The inner block ends this painter, which completes the recording before it is played
        // back below.
        QPainter p(&picture);
        p.drawImage(QRect(QPoint(0, 0), screenSize), bitmap);
    }
    canvas.save();
    canvas.translate(rect.topLeft());
    // Maps the recorded screen area onto rect: 960 pixels of width on a 1920 pixel screen give a
    // factor of 0.5.
    canvas.scale(static_cast<double>(rect.width()) / screenSize.width(),
                 static_cast<double>(rect.height()) / screenSize.height());
    canvas.drawPicture(0, 0, picture);
    canvas.restore();
}

QImage ShrinkBitmap4x(const QImage &source)
{
    const QImage src = source.format() == QImage::Format_RGB888 ? source
                                                                : source.convertToFormat(QImage::Format_RGB888);
    // Up to three columns and rows at the right and bottom are dropped: a width of 10 gives 2.
    QImage dst(src.width() / 4, src.height() / 4, QImage::Format_RGB888);
    for (int y = 0; y < dst.height(); ++y) {
        uchar *out = dst.scanLine(y);
        for (int x = 0; x < dst.width(); ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 4; ++dy) {
                const uchar *in = src.constScanLine(4 * y + dy) + 3 * 4 * x;
                for (int dx = 0; dx < 4; ++dx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += in[3 * dx + c];
            }
            // The sum covers 16 pixels, so the shift divides by 16 and rounds down; sixteen times
            // 255 is 4080, which gives 255 again.
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = static_cast<uchar>(sum[c] >> 4);
        }
    }
    return dst;
}

// Draws the page at four times the thumbnail's size and shrinks it: quality 0 averages 4x4 blocks,
// 2 draws no page, and other values let the painter scale. The mask ends up black where the page
// lies and windowColor elsewhere.
void DrawPageThumbnail(IReportPage &page, int quality, QImage &thumbnail, QImage &mask, const QColor &windowColor)
{
    mask.fill(windowColor);
    if (quality == 2 || thumbnail.isNull())
        return;
    QImage work(thumbnail.width() * 4, thumbnail.height() * 4, QImage::Format_RGB888);
    work.fill(windowColor);
    const double pageW = page.PageWidth();
    const double pageH = page.PageHeight();
    // Written as a negation so that NaN is caught as well; the thumbnail is left unchanged and the
    // mask has no black area.
    if (!(pageW > 0) || !(pageH > 0))
        return; // a page without a size has nothing to show
    // The page is fitted to half the work bitmap. For a 100x100 thumbnail and a 210x297 page, w0
    // and h0 are 200, ph is 283 and pw is 141. The fit by width holds, so pw becomes 200 and the
    // page covers 100 to 300 across and 59 to 341 down.
    const int w0 = work.width() / 2;
    const int h0 = work.height() / 2;
    using UnitUtilsImpl::RoundShown;
    long long ph = RoundShown(static_cast<long double>(pageH) * w0 / pageW);
    long long pw = RoundShown(static_cast<long double>(pageW) * h0 / pageH);
    // Fit by width unless the page is too tall for that; when the chosen fit
    // would leave the work bitmap (wide thumbnails), take the other one.
    bool byWidth = ph < work.width();
    if (byWidth && ph > work.height())
        byWidth = false;
    else if (!byWidth && pw > work.width())
        byWidth = true;
    if (byWidth)
        pw = w0;
    else
        ph = h0;
    const int left = static_cast<int>(w0 - pw / 2);
    const int top = static_cast<int>(h0 - ph / 2);
    const int right = static_cast<int>(w0 + pw / 2);
    const int bottom = static_cast<int>(h0 + ph / 2);
    {
        QPainter p(&work);
        page.Draw(p, QRect(left, top, right - left, bottom - top));
    }
    if (quality == 0) {
        const QImage shrunk = ShrinkBitmap4x(work);
        // The shrunk image is RGB888, so it is converted back to keep the caller's pixel format.
        thumbnail = thumbnail.format() == QImage::Format_RGB888 ? shrunk : shrunk.convertToFormat(thumbnail.format());
    } else {
        QPainter p(&thumbnail);
        p.drawImage(thumbnail.rect(), work);
    }
    // Back to thumbnail pixels: the example gives 25, 14, 75 and 85. The frame is drawn at r - 1
    // and b - 1 so that it stays within the masked area.
    const int l = left / 4, t = top / 4, r = right / 4, b = bottom / 4;
    if (r > l && b > t) {
        QPainter p(&thumbnail);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawLine(l, t, r - 1, t);
        p.drawLine(r - 1, t, r - 1, b - 1);
        p.drawLine(r - 1, b - 1, l, b - 1);
        p.drawLine(l, b - 1, l, t);
        QPainter m(&mask);
        m.fillRect(QRect(l, t, r - l, b - t), Qt::black);
    }
}

LCID GetInstalledLocale()
{
    TRegistry reg(TRegistry::LocalMachine);
    qint64 id = 0;
    // The machine-wide setting counts if it is positive and fits 32 bits; otherwise the user's
    // default locale is taken.
    if (reg.OpenKeyReadOnly(QStringLiteral("Software\\Vostrel\\Tessaly\\Language"))
        && reg.TryReadInteger(QStringLiteral("LocaleID"), id) && id > 0 && id <= 0xFFFFFFFFll)
        return static_cast<LCID>(id);
    return UserDefaultLCID();
}

// Asks in turn the arguments, the user's registry setting and the installed locale. The first hit
// still has to pass the code page test at the end.
LCID GetLanguageLocale(const QStringList &arguments)
{
    LCID locale = 0;
    const QList<TLanguageInfo> languages = Localizer().Languages();
    for (const TLanguageInfo &lang : languages) {
        const QString code = LanguageCodeOfLCID(lang.LocaleID);
        if (code.isEmpty())
            continue;
        // Accepts "-" or "/" followed by exactly the language code, in any case. With several
        // matching arguments the order of the language list decides, not that of the arguments.
        for (const QString &arg : arguments)
            if (arg.size() == code.size() + 1 && (arg[0] == QLatin1Char('-') || arg[0] == QLatin1Char('/'))
                && QStringView(arg).mid(1).compare(code, Qt::CaseInsensitive) == 0) {
                locale = lang.LocaleID;
                break;
            }
        if (locale)
            break;
    }
    if (!locale) {
        TRegistry reg(TRegistry::CurrentUser);
        qint64 id = 0;
        if (reg.OpenKeyReadOnly(QStringLiteral("Software\\Vostrel\\Tessaly\\Settings"))
            && reg.TryReadInteger(QStringLiteral("LocaleID"), id) && id > 0 && id <= 0xFFFFFFFFll)
            locale = static_cast<LCID>(id);
        else
            locale = GetInstalledLocale();
    }
    // A language whose ANSI code page differs from the system's is replaced by the default, even
    // when an argument asked for it.
    if (AnsiCodePageOfLCID(locale) != SystemAnsiCodePage())
        locale = Localizer().DefaultLocale();
    return locale;
}

LCID GetLanguageLocale()
{
    QStringList args;
    // Drops the program's own name; without an application object there are no arguments to look
    // at.
    if (QCoreApplication::instance())
        args = QCoreApplication::arguments().mid(1);
    return GetLanguageLocale(args);
}

QString GetInstalledLanguageCode()
{
    return LanguageCodeOfLCID(GetInstalledLocale());
}

QString GetLanguageCode(const QStringList &arguments)
{
    return LanguageCodeOfLCID(GetLanguageLocale(arguments));
}

QString GetLanguageCode()
{
    return LanguageCodeOfLCID(GetLanguageLocale());
}

QString GetExcelPath()
{
    // Empty when no program is found for this document type.
    return FindDefaultApplication(QStringLiteral("application/vnd.ms-excel")).Program;
}

bool OpenInExcel(const QString &fileName)
{
    const TDefaultApplication app = FindDefaultApplication(QStringLiteral("application/vnd.ms-excel"));
    // Checked before starting, so a missing program or file name gives false. Whether the file
    // exists is not checked here.
    if (app.Program.isEmpty() || !QFileInfo(app.Program).isExecutable() || fileName.isEmpty())
        return false;
    // An absolute path can never be taken for an option of the program.
    return ShellStartProgram(app.Program, app.Arguments + QStringList{QFileInfo(fileName).absoluteFilePath()});
}

bool IsMapiAvailable()
{
    // Mail support here means that the xdg-email tool can be found.
    return !FindProgram(QStringLiteral("xdg-email")).isEmpty();
}
