// Names and natural order: valid, copy and unique names, natural comparison, truncation.
#include "core/text/UnitUtilsNames.h"
#include "core/pictures/UnitUtilsGraphics.h"
#include "core/files/UnitUtilsInternal.h"

#include "platform/UnitCodePage.h"
#include "platform/UnitException.h"
#include "platform/UnitFormat.h"
#include "platform/UnitLocalizer.h"
#include "core/text/UnitNumberText.h"
#include "core/text/UnitPerformance.h"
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

namespace UtilsNamesImpl {

// A name is taken by a file, a folder or a symbolic link (even a broken one).
bool NameTaken(const QString &path)
{
    // exists() follows a link, so a broken link needs the second test.
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}


int DigitRunLength(QStringView s, qsizetype from)
{
    qsizetype i = from;
    while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))
        ++i;
    return static_cast<int>(i - from);
}

int FirstDigit(QStringView s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'))
            return static_cast<int>(i + 1);
    return 0;
}

int CompareTextLocale(QStringView a, QStringView b)
{
    // Names of one folder mostly share their parts around the number: those
    // are equal without folding case or asking the locale.
    if (a == b)
        return 0;
    return QString::localeAwareCompare(a.toString().toCaseFolded(), b.toString().toCaseFolded());
}

// Digit runs by value, whatever their length: leading zeros aside, the
// longer run is the larger number.
int CompareDigitRuns(QStringView a, QStringView b)
{
    // One digit is kept, so "000" becomes "0" and equals it.
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // With equal lengths the order of the digit characters is the order of the values; nothing is
    // converted, so no number can overflow.
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}


} // namespace UtilsNamesImpl

// ---- Names ---------------------------------------------------------------

QString ExtractFileNameNoExt(const QString &path)
{
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(sep + 1);
    // The last dot counts, and only within the name: "a.b/c.tar.gz" gives "c.tar", ".profile"
    // gives an empty text.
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
    // "..a:b- " is trimmed to "a:b" and becomes "a b". A name made only of such leading characters
    // ends up empty, which the caller has to expect.
    qsizetype first = 0, last = name.size();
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
    // The size test keeps the root "/" from being chopped to nothing.
    const bool folderPath = p.size() > 1 && p.endsWith(QLatin1Char('/'));
    if (folderPath)
        p.chop(1);
    // With the English texts "/x/a.txt" splits into "/x/" and "a.txt" and gives "/x/Copy of
    // a.txt". Without a slash the folder is empty and the result stays relative.
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    const QString folder = p.left(slash + 1);
    const QString name = p.mid(slash + 1); // base name and extension
    const QString tail = folderPath ? QStringLiteral("/") : QString();
    QString candidate = folder + FormatText(LoadResStringCached(SCopyOf), {name});
    if (!UtilsNamesImpl::NameTaken(candidate))
        return candidate + tail;
    for (int n = 2; n <= 200; ++n) {
        candidate = folder + FormatText(LoadResStringCached(SCopyNOf), {n, name});
        if (!UtilsNamesImpl::NameTaken(candidate))
            return candidate + tail;
    }
    throw Exception(LoadResStringCached(STooManyCopies));
}

// Looks for a free name but creates nothing, so another program can still take it before the
// caller does.
QString MakeUniqueName(const QString &folder, const QString &base, const QString &ext)
{
    const QString dir = UnitUtilsInternal::WithSlash(QDir::fromNativeSeparators(folder));
    QString candidate = dir + base + ext;
    if (!UtilsNamesImpl::NameTaken(candidate))
        return candidate;
    for (int n = 2; n <= 200; ++n) {
        // The number goes before the extension, which brings its own dot: "New" and ".txt" give
        // "New (2).txt". arg() sees the literal alone, so a "%1" in the base name stays as it is.
        candidate = dir + base + QStringLiteral(" (%1)").arg(n) + ext;
        if (!UtilsNamesImpl::NameTaken(candidate))
            return candidate;
    }
    throw Exception(LoadResStringCached(STooManyDefaultNames));
}

QString ProperCase(const QString &text)
{
    // "O'NEIL 2ND" becomes "O'Neil 2nd": the apostrophe ends a run, and a digit starts one without
    // having an upper case.
    QString out = QLocale().toLower(text);
    bool inRun = false;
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

int CharByteType(const char *text, int index, const TLeadByteTable &leadBytes)
{
    if (!text || index < 0)
        return 0;
    // strnlen looks at no more than index + 1 bytes, so a position beyond the terminator is
    // refused without reading past it.
    const std::size_t length = strnlen(text, static_cast<std::size_t>(index) + 1);
    if (static_cast<std::size_t>(index) >= length)
        return 0; // the terminating zero (or beyond it)
    const auto byteAt = [text](int i) { return static_cast<unsigned char>(text[i]); };
    if (index == 0)
        return leadBytes[byteAt(0)] ? 1 : 0;
    // A trail byte may have a value that is also a lead byte, so the unbroken row of such bytes
    // before index decides. They pair up from the start of the row, and an odd count leaves one
    // whose second half is at index. In a text of three lead values, index 1 gives 2 and index 2
    // gives 1.
    int leads = 0;
    for (int i = index - 1; i >= 0 && leadBytes[byteAt(i)]; --i)
        ++leads;
    if (leads % 2 == 1)
        return 2;
    return leadBytes[byteAt(index)] ? 1 : 0;
}

int ByteTypeAt(const QByteArray &text, int index, const TLeadByteTable &leadBytes)
{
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

// An empty text gives 0 as well, so 0 alone does not prove that there is a number.
int FirstNonDigit(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return static_cast<int>(i + 1);
    return 0;
}

int CompareNatural(QStringView a, QStringView b)
{
    using namespace UtilsNamesImpl;
    const int pa = FirstDigit(a);
    const int pb = FirstDigit(b);
    if (pa != pb || pa == 0)
        return CompareTextLocale(a, b);
    // For "file2" and "file10" both first digits are at position 5 and "file" agrees; the runs "2"
    // and "10" differ in length, so the result is -1.
    const qsizetype at = pa - 1;
    if (const int r = CompareTextLocale(a.left(at), b.left(at)))
        return r;
    const int la = DigitRunLength(a, at);
    const int lb = DigitRunLength(b, at);
    if (const int r = CompareDigitRuns(a.mid(at, la), b.mid(at, lb)))
        return r;
    // Later digits compare as text. "a01" and "a1" come out equal, since leading zeros do not
    // count; a caller that needs a fixed order for them has to break the tie.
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
    // With 10 pixels per character and a width of 50, "abcdef" (60) is cut until "ab..." fits
    // exactly. The ellipsis is measured together with the text.
    while (!t.isEmpty() && textWidth(t + ellipsis) > width) {
        t.chop(1);
        // A high surrogate at the end has just lost its partner; it goes too, so no half character
        // is measured or returned.
        if (!t.isEmpty() && t.back().isHighSurrogate())
            t.chop(1);
    }
    return t.isEmpty() ? QString() : t + ellipsis;
}
