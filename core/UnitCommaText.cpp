/*
 * Splits comma texts into items and joins items back. Between calls the reader's position rests on
 * the start of an item or on the end; Next takes one item, then steps over blanks and at most one
 * comma. CommaTextToList drains a reader, and ListToCommaText quotes what would not survive that
 * reading.
 */
#include "core/UnitCommaText.h"

namespace CommaTextImpl {

inline bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

} // namespace CommaTextImpl

void TCommaTextReader::SkipBlanks()
{
    while (FPos < FText.size() && CommaTextImpl::IsBlank(FText[FPos]))
        ++FPos;
    if (FPos < FText.size() && FText[FPos].unicode() == 0)
        FPos = FText.size(); // a NUL ends the text
}

bool TCommaTextReader::Next(QStringView &item, QString &scratch)
{
    // The final comma was consumed by the previous call, which left this empty item owing.
    if (FTrailingEmpty) {
        FTrailingEmpty = false;
        item = QStringView();
        return true;
    }
    const qsizetype n = FText.size();
    if (FPos >= n)
        return false;
    const QChar *d = FText.data();
    if (d[FPos] == u'"') {
        qsizetype p = FPos + 1;
        const qsizetype start = p;
        bool doubled = false;
        qsizetype end = n;
        while (p < n) {
            const qsizetype quote = FText.indexOf(u'"', p);
            if (quote < 0)
                break;
            // Resuming past the pair keeps its second quote from being taken for the closing one.
            if (quote + 1 < n && d[quote + 1] == u'"') {
                doubled = true;
                p = quote + 2;
                continue;
            }
            end = quote;
            break;
        }
        if (doubled) {
            scratch.clear();
            scratch.reserve(end - start);
            // Each quote in this range is the first of a pair, so skipping the character after it
            // leaves one: a""b becomes a"b.
            for (qsizetype i = start; i < end; ++i) {
                scratch.append(d[i]);
                if (d[i] == u'"')
                    ++i;
            }
            item = scratch;
        } else {
            item = FText.sliced(start, end - start);
        }
        FPos = end < n ? end + 1 : n;
    } else {
        const qsizetype start = FPos;
        while (FPos < n && d[FPos].unicode() > 32 && d[FPos] != u',')
            ++FPos;
        item = FText.sliced(start, FPos - start);
    }
    SkipBlanks();
    if (FPos < n && d[FPos] == u',') {
        ++FPos;
        // Tested before blanks are skipped: "a," has a second, empty item, while "a, " has only
        // one.
        if (FPos >= n)
            FTrailingEmpty = true;
        SkipBlanks();
    }
    return true;
}

QStringList CommaTextToList(QStringView text)
{
    QStringList result;
    TCommaTextReader reader(text);
    QStringView item;
    QString scratch;
    while (reader.Next(item, scratch))
        result.append(item.toString());
    return result;
}

QString ListToCommaText(const QStringList &items)
{
    // An empty text reads back as no items, so a lone empty item needs its quotes.
    if (items.size() == 1 && items.front().isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(u',');
        const QString &s = items[i];
        bool quote = false;
        for (QChar c : s)
            if (c.unicode() <= 32 || c == u'"' || c == u',') {
                quote = true;
                break;
            }
        if (quote)
            AppendQuoted(out, s);
        else
            out.append(s);
    }
    return out;
}

void AppendQuoted(QString &out, QStringView item)
{
    out.append(u'"');
    qsizetype from = 0;
    for (qsizetype i = 0; i < item.size(); ++i)
        if (item[i] == u'"') {
            // The run goes out with its quote included, and the twin follows.
            out.append(item.sliced(from, i + 1 - from));
            out.append(u'"');
            from = i + 1;
        }
    out.append(item.sliced(from));
    out.append(u'"');
}
