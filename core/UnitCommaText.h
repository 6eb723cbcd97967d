#pragma once
// Comma texts as the Windows program reads and writes them: the lists of the
// batch files and the vocabulary tables.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstring>
#include <type_traits>

// Reads a comma text item by item: blanks (and control characters) between
// items are skipped; an item in double quotes ends at its closing quote (a
// doubled quote stands for one; an unclosed quote takes the rest); any other
// item ends at a comma or a blank; a comma at the very end adds an empty item.
// A NUL character ends the text.
//
// TCommaTextScanner finds the items of characters of any width (UTF-16, or
// single bytes of a code page whose ASCII is ASCII); TCommaTextReader reads a
// QString's items with it.
template <typename Char>
class TCommaTextScanner
{
public:
    TCommaTextScanner(const Char *text, qsizetype size) : FText(text), FSize(size) { SkipBlanks(); }
    // The next item: the characters [begin, end) of the text, where each
    // doubled quote stands for one when `doubled`; begin and end are -1 for
    // the empty item after a final comma. False at the end.
    bool Next(qsizetype &begin, qsizetype &end, bool &doubled)
    {
        doubled = false;
        if (FTrailingEmpty) {
            FTrailingEmpty = false;
            begin = end = -1;
            return true;
        }
        const qsizetype n = FSize;
        if (FPos >= n)
            return false;
        const Char *d = FText;
        if (d[FPos] == Char('"')) {
            qsizetype p = FPos + 1;
            begin = p;
            end = n;
            while (p < n) {
                const qsizetype quote = FindQuote(p);
                if (quote < 0)
                    break;
                if (quote + 1 < n && d[quote + 1] == Char('"')) {
                    doubled = true;
                    p = quote + 2;
                    continue;
                }
                end = quote;
                break;
            }
            FPos = end < n ? end + 1 : n;
        } else {
            begin = FPos;
            while (FPos < n && !IsBlankOrEnd(d[FPos]) && d[FPos] != Char(','))
                ++FPos;
            end = FPos;
        }
        SkipBlanks();
        if (FPos < n && d[FPos] == Char(',')) {
            ++FPos;
            if (FPos >= n)
                FTrailingEmpty = true;
            SkipBlanks();
        }
        return true;
    }
    bool AtEnd() const { return FPos >= FSize && !FTrailingEmpty; }

    // The characters of an item with each doubled quote taken as one.
    template <typename Out>
    static void Collapse(const Char *text, qsizetype begin, qsizetype end, Out &out)
    {
        out.clear();
        out.reserve(end - begin);
        for (qsizetype i = begin; i < end; ++i) {
            out.push_back(text[i]);
            if (text[i] == Char('"'))
                ++i;
        }
    }

private:
    // Characters 0..32 (a NUL is dealt with apart).
    static bool IsBlankOrEnd(Char c) { return static_cast<std::make_unsigned_t<Char>>(c) <= 32; }

    void SkipBlanks()
    {
        while (FPos < FSize && FText[FPos] != Char(0) && IsBlankOrEnd(FText[FPos]))
            ++FPos;
        if (FPos < FSize && FText[FPos] == Char(0))
            FPos = FSize; // a NUL ends the text
    }

    qsizetype FindQuote(qsizetype from) const
    {
        if constexpr (sizeof(Char) == 1) {
            const void *hit = std::memchr(FText + from, '"', size_t(FSize - from));
            return hit ? static_cast<const Char *>(hit) - FText : -1;
        } else {
            const qsizetype hit = QStringView(FText + from, FSize - from).indexOf(u'"');
            return hit < 0 ? -1 : hit + from;
        }
    }

    const Char *FText;
    qsizetype FSize;
    qsizetype FPos = 0;
    bool FTrailingEmpty = false;
};

class TCommaTextReader
{
public:
    explicit TCommaTextReader(QStringView text) : FText(text), FScanner(text.utf16(), text.size()) {}
    // The next item; its view points into the text or into scratch (when
    // doubled quotes had to be collapsed). False at the end.
    bool Next(QStringView &item, QString &scratch)
    {
        qsizetype begin = 0, end = 0;
        bool doubled = false;
        if (!FScanner.Next(begin, end, doubled))
            return false;
        if (begin < 0) {
            item = QStringView();
        } else if (doubled) {
            TCommaTextScanner<char16_t>::Collapse(FText.utf16(), begin, end, scratch);
            item = scratch;
        } else {
            item = FText.sliced(begin, end - begin);
        }
        return true;
    }
    bool AtEnd() const { return FScanner.AtEnd(); }

private:
    QStringView FText;
    TCommaTextScanner<char16_t> FScanner;
};

QStringList CommaTextToList(QStringView text);

// Items joined by ",", each quoted only when it holds a blank, a control
// character, a comma or a double quote; one empty item is written as "".
QString ListToCommaText(const QStringList &items);

// Appends item in double quotes with every double quote inside it doubled.
void AppendQuoted(QString &out, QStringView item);
