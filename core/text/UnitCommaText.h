#pragma once
// Comma texts as the Windows program reads and writes them: the lists of the
// batch files and the vocabulary tables.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <bit>
#include <cstdint>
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
    TCommaTextScanner(const Char *text, qsizetype size) : FText(text), FSize(size) { FPos = SkipBlanks(0); }
    // The next item: the characters [begin, end) of the text, where each
    // doubled quote stands for one when `doubled`; begin and end are -1 for
    // the empty item after a final comma. False at the end.
    // Inlined into the loops that read a batch's lists, item by item.
    [[gnu::always_inline]] inline bool Next(qsizetype &begin, qsizetype &end, bool &doubled)
    {
        doubled = false;
        if (FTrailingEmpty) {
            FTrailingEmpty = false;
            begin = end = -1;
            return true;
        }
        const qsizetype n = FSize;
        qsizetype pos = FPos;
        if (pos >= n)
            return false;
        const Char *d = FText;
        if (d[pos] == Char('"')) {
            qsizetype p = pos + 1;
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
            pos = end < n ? end + 1 : n;
        } else {
            begin = pos;
            while (pos < n && Code(d[pos]) > 32 && d[pos] != Char(','))
                ++pos;
            end = pos;
        }
        pos = SkipBlanks(pos);
        if (pos < n && d[pos] == Char(',')) {
            ++pos;
            if (pos >= n)
                FTrailingEmpty = true;
            pos = SkipBlanks(pos);
        }
        FPos = pos;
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
    static unsigned Code(Char c) { return static_cast<std::make_unsigned_t<Char>>(c); }

    // Past the blanks (characters 1..32) from pos; a NUL ends the text.
    qsizetype SkipBlanks(qsizetype pos) const
    {
        while (pos < FSize && Code(FText[pos]) - 1u < 32u)
            ++pos;
        if (pos < FSize && FText[pos] == Char(0))
            pos = FSize;
        return pos;
    }

    qsizetype FindQuote(qsizetype from) const
    {
        if constexpr (sizeof(Char) == 1 && std::endian::native == std::endian::little) {
            // Items are short: eight bytes a step, without a call. A byte of
            // w ^ '"'... is zero where the quote is; the lowest flagged byte is
            // the first quote (a borrow only flags bytes above a real zero).
            qsizetype i = from;
            for (; i + 8 <= FSize; i += 8) {
                std::uint64_t w;
                std::memcpy(&w, FText + i, 8);
                const std::uint64_t x = w ^ 0x2222222222222222ull;
                const std::uint64_t zero = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
                if (zero)
                    return i + (std::countr_zero(zero) >> 3);
            }
            for (; i < FSize; ++i)
                if (FText[i] == '"')
                    return i;
            return -1;
        } else if constexpr (sizeof(Char) == 1) {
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
