/*
 * Turns a list of texts into one comma text and back, quoting on the way out what the reader would
 * otherwise split or skip, so that a list survives the round trip. Reading is left to
 * TCommaTextReader, item by item.
 */
#include "core/text/UnitCommaText.h"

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
    // Unquoted, this list would give an empty text, which reads back as no items.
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
            // Copies up to and including the quote, then adds its twin: a"b becomes "a""b".
            out.append(item.sliced(from, i + 1 - from));
            out.append(u'"');
            from = i + 1;
        }
    out.append(item.sliced(from));
    out.append(u'"');
}
