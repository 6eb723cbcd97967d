/*
 * Builds an XML document straight as encoded bytes in one growing buffer. OpenElement writes the
 * indent and the start tag and puts the name on a stack; CloseElement takes it off and writes the
 * end tag; the Add methods are an open, one piece of content and a close. Bytes go in through
 * Room, which gives a write pointer, and Commit, which moves the end. Room may move the buffer, so
 * a pointer from it holds only until the next call that appends. SaveToFile trims the buffer and
 * hands it over to be written.
 */
#include "core/xml/GmXmlWriter.h"

#include "core/xml/GmXml.h"
#include "core/text/UnitNumberText.h"
#include "platform/UnitCodePage.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace GmXmlWriterImpl {

// The most bytes one UTF-16 unit becomes: "&amp;" and "&pos;".
constexpr std::size_t MostBytesPerUnit = 5;
// Texts are taken this many units at a time, so the room asked for stays
// small however long the text.
constexpr qsizetype Chunk = 4096;

template <std::size_t N>
char *Put(char *out, const char (&text)[N])
{
    // N counts the literal's closing zero, so "&lt;" has N = 5 and 4 bytes are copied.
    std::memcpy(out, text, N - 1);
    return out + (N - 1);
}

// ToWin1252(GmXmlEscape(text)), with every '"' doubled when Quoted.
template <bool Quoted>
char *PutText(char *out, const char16_t *p, qsizetype n)
{
    // True for a unit that cannot be copied as one byte: it needs an escape, a doubled quote or
    // the code page.
    const auto special = [](char16_t c) {
        return c >= 0x80 || c == u'&' || c == u'<' || c == u'>' || c == u'\'' || (Quoted && c == u'"');
    };
    qsizetype i = 0;
    while (i < n) {
        // Runs of plain ASCII a block at a time; the loops have no branch,
        // so the compiler widens them.
        constexpr qsizetype Block = 16;
        while (i + Block <= n) {
            bool any = false;
            for (qsizetype k = 0; k < Block; ++k)
                any |= special(p[i + k]);
            if (any)
                break;
            for (qsizetype k = 0; k < Block; ++k)
                out[k] = char(p[i + k]);
            out += Block;
            i += Block;
        }
        // One block at most goes unit by unit, then the fast loop gets another try. A surrogate
        // pair across the block's end carries i one past stop, still within n.
        const qsizetype stop = std::min(n, i + Block);
        for (; i < stop; ++i) {
            const char16_t c = p[i];
            if (c < 0x80) {
                switch (c) {
                case u'&': out = Put(out, "&amp;"); break;
                case u'<': out = Put(out, "&lt;"); break;
                case u'>': out = Put(out, "&gt;"); break;
                case u'\'': out = Put(out, "&pos;"); break;
                case u'"':
                    if (Quoted)
                        *out++ = '"';
                    *out++ = '"';
                    break;
                default: *out++ = char(c); break;
                }
                continue;
            }
            // A surrogate pair is one character the page lacks: one '?'.
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000)
                ++i;
            // Zero from the code page lookup means there is no such byte and gives '?'. An
            // unpaired surrogate comes through here too.
            const unsigned char b = Win1252Byte(c);
            *out++ = b ? char(b) : '?';
        }
    }
    return out;
}

// A text piece by piece, so the room asked for stays small; a surrogate pair
// stays in one piece. A '"' is never part of a pair, so quoted pieces double
// the same quotes as the whole text would.
template <bool Quoted>
void AppendInChunks(TGmXmlWriter &writer, QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        // A piece that would end between the halves of a pair takes one unit more, 4097 instead of
        // 4096. The room below is reckoned from the real length, so it still fits.
        qsizetype end = std::min(n, i + Chunk);
        if (end < n && p[end - 1] >= 0xD800 && p[end - 1] < 0xDC00)
            ++end;
        char *out = writer.Room(std::size_t(end - i) * MostBytesPerUnit);
        writer.Commit(PutText<Quoted>(out, p + i, end - i));
        i = end;
    }
}

} // namespace GmXmlWriterImpl

TGmXmlWriter::TGmXmlWriter(std::string_view encoding, const TGmXmlTimings &timings)
    : FEncoding(encoding), FTimings(timings)
{
}

void TGmXmlWriter::Grow(std::size_t size)
{
    // At least doubling keeps the copying low over many small appends. With 4096 bytes of
    // capacity, 4000 written and 200 wanted, need is 4200 and the new capacity 8192.
    const qsizetype need = FSize + qsizetype(size);
    const qsizetype capacity = std::max({need, 2 * FCapacity, qsizetype(4096)});
    FBuffer.resize(capacity);
    // The resize may have moved the bytes, so the pointer is fetched again.
    FData = FBuffer.data();
    FCapacity = capacity;
}

void TGmXmlWriter::Reserve(qsizetype bytes)
{
    // The argument is a total, while Grow takes what comes on top of the written bytes, hence the
    // subtraction.
    if (bytes > FCapacity)
        Grow(std::size_t(bytes - FSize));
}

void TGmXmlWriter::AppendPlain(std::string_view bytes)
{
    char *out = Room(bytes.size());
    std::memcpy(out, bytes.data(), bytes.size());
    Commit(out + bytes.size());
}

void TGmXmlWriter::StartLine()
{
    // Nothing written and nothing open means this is the first element, so the header goes before
    // it.
    if (FSize == 0 && FOpen.empty()) {
        AppendPlain("<?xml version=\"1.0\"");
        if (!FEncoding.empty()) {
            AppendPlain(" encoding=\"");
            AppendPlain(FEncoding);
            AppendPlain("\"");
        }
        AppendPlain("?>\r\n");
    }
    // A start tag leaves its line open. The first child ends that line; later children find it
    // ended by the end tag before them.
    if (!FOpen.empty() && !FOpen.back().HasChildren) {
        FOpen.back().HasChildren = true;
        AppendPlain("\r\n");
    }
    const std::size_t blanks = 2 * FOpen.size();
    char *out = Room(blanks);
    std::memset(out, ' ', blanks);
    Commit(out + blanks);
}

void TGmXmlWriter::PutTag(std::string_view name, bool close)
{
    // The 5 covers '<', '/', '>', CR and LF, the most a tag adds to its name.
    char *out = Room(name.size() + 5);
    *out++ = '<';
    if (close)
        *out++ = '/';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = '>';
    // Only an end tag finishes the line, since text or an end tag may follow a start tag directly.
    if (close) {
        *out++ = '\r';
        *out++ = '\n';
    }
    Commit(out);
}

void TGmXmlWriter::OpenElement(std::string_view name)
{
    StartLine();
    PutTag(name, false);
    // Pushed after StartLine, which must count the parents only: the root gets no blanks, its
    // children two.
    FOpen.push_back({std::string(name), false});
}

void TGmXmlWriter::CloseElement()
{
    if (FOpen.empty())
        throw EGmXmlError(LoadResString(SGmXmlNoOpenElement));
    const TOpen open = std::move(FOpen.back());
    FOpen.pop_back();
    // With children the end tag stands on a line of its own, indented like the start tag. A leaf's
    // end tag follows its text at once.
    if (open.HasChildren) {
        const std::size_t blanks = 2 * FOpen.size();
        char *out = Room(blanks);
        std::memset(out, ' ', blanks);
        Commit(out + blanks);
    }
    PutTag(open.Name, true);
}

void TGmXmlWriter::BeginText(std::string_view name) { OpenElement(name); }

void TGmXmlWriter::EndText() { CloseElement(); }

void TGmXmlWriter::AppendEscaped(QStringView text)
{
    GmXmlWriterImpl::AppendInChunks<false>(*this, text);
}

void TGmXmlWriter::AppendQuoted(QStringView item)
{
    using namespace GmXmlWriterImpl;
    if (item.size() > Chunk) {
        // Long items: the quotes apart, the text piece by piece.
        AppendPlain("\"");
        AppendInChunks<true>(*this, item);
        AppendPlain("\"");
        return;
    }
    // Room for the worst case, every unit escaped, plus the two outer quotes.
    char *out = Room(std::size_t(item.size()) * MostBytesPerUnit + 2);
    *out++ = '"';
    out = PutText<true>(out, item.utf16(), item.size());
    *out++ = '"';
    Commit(out);
}

void TGmXmlWriter::AddString(std::string_view name, QStringView text)
{
    BeginText(name);
    AppendEscaped(text);
    EndText();
}

void TGmXmlWriter::AddInteger(std::string_view name, qint64 value)
{
    BeginText(name);
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room here.
    char *out = Room(24);
    Commit(std::to_chars(out, out + 24, value).ptr);
    EndText();
}

void TGmXmlWriter::AddFloat(std::string_view name, double value)
{
    BeginText(name);
    char *out = Room(40);
    Commit(out + FloatXmlChars(value, out));
    EndText();
}

void TGmXmlWriter::AddBoolean(std::string_view name, bool value)
{
    BeginText(name);
    AppendPlain(value ? "1" : "0");
    EndText();
}

void TGmXmlWriter::SaveToFile(const QString &fileName)
{
    // The buffer's size is its capacity, so the unused tail is cut off before the bytes are saved.
    // FCapacity follows, and a later append grows the buffer again.
    FBuffer.resize(FSize);
    FData = FBuffer.data();
    FCapacity = FSize;
    TGmXML::SaveBytesToFile(fileName, FBuffer, FTimings);
}
