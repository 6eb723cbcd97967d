/*
 * Checks the XML document classes from parsing to files on disk. Documents are built through the
 * node lists or parsed from text or bytes, then compared with exact bytes, with a second reading
 * or with the output of the streaming writer. Escapes, tag names and lenient or refused input run
 * through small tables of cases; deep nesting and random bytes are generated. The file tests work
 * in temporary folders and cover replacing, failed writes, locks and threads. Threads there use
 * documents of their own and share paths, counters and the missing node.
 */
#include "core/xml/GmXml.h"
#include "core/xml/GmXmlWriter.h"
#include "core/text/UnitCommaText.h"
#include "tests/core/TestFiles.h"
#include "platform/UnitCodePage.h"
#include "platform/UnitFileErrors.h"
#include "platform/UnitFileLock.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <csignal>
#include <future>
#include <limits>
#include <sys/stat.h>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace TestGmXml {

using TestFiles::ReadFileBytes;
using TestFiles::Retries;
using TestFiles::WriteFileBytes;

// A gauge list as its writer builds it.
void BuildGauges(TGmXML &doc)
{
    TGmXmlNode *root = doc.Nodes().AddElement(u"Gauges");
    // The name may carry an attribute: the text is split as a start tag would be, into the name
    // Gauge and the attribute id.
    TGmXmlNode *gauge = root->Children().AddElement(u"Gauge id=\"3\"");
    gauge->Children().AddElement(u"Name")->SetAsString(u"Probe a<b & 'c'>");
    gauge->Children().AddElement(u"Offset")->SetAsFloat(-0.25);
    gauge->Children().AddElement(u"Count")->SetAsInteger(42);
    gauge->Children().AddElement(u"Auto")->SetAsBoolean(true);
    // The line break inside the text has to come out as it is, without indentation added after it.
    gauge->Children().AddElement(u"Notes")->SetAsString(u"line 1\r\nline 2");
    root->Children().AddElement(u"Empty");
}

TEST(GmXmlWrite, ExactLayoutWithHeaderIndentAndCrLf)
{
    TGmXML doc;
    // The encoding set here is the label in the header; FileBytesAreWindows1252 shows that bytes
    // are converted as Windows-1252 without any label.
    doc.SetEncoding(QStringLiteral("ISO-8859-1"));
    BuildGauges(doc);
    // Two blanks indent each level, and an element without text still gets a start and an end tag.
    // The apostrophe is stored as &pos;, not as the &apos; of standard XML, so files have to keep
    // this spelling to read back.
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
        "<Gauges>\r\n"
        "  <Gauge id=\"3\">\r\n"
        "    <Name>Probe a&lt;b &amp; &pos;c&pos;&gt;</Name>\r\n"
        "    <Offset>-0.25</Offset>\r\n"
        "    <Count>42</Count>\r\n"
        "    <Auto>1</Auto>\r\n"
        "    <Notes>line 1\r\nline 2</Notes>\r\n"
        "  </Gauge>\r\n"
        "  <Empty></Empty>\r\n"
        "</Gauges>\r\n");
    EXPECT_EQ(doc.GetText(), expected);

    // An empty encoding leaves the encoding attribute out of the header altogether.
    doc.SetEncoding(QString());
    doc.SetAutoIndent(false);
    const QString flat = doc.GetText();
    EXPECT_TRUE(flat.startsWith(QStringLiteral("<?xml version=\"1.0\"?>\r\n<Gauges>\r\n<Gauge id=\"3\">\r\n<Name>")))
        << flat.toStdString();
    // No text built by BuildGauges has a line starting with a blank, so a leading blank could come
    // from indentation alone.
    for (const QString &line : flat.split(QStringLiteral("\r\n")))
        EXPECT_FALSE(line.startsWith(u' ')) << line.toStdString();

    doc.SetIncludeHeader(false);
    EXPECT_TRUE(doc.GetText().startsWith(QStringLiteral("<Gauges>\r\n")));
}

TEST(GmXmlWrite, EmptyDocumentIsEmptyTextAndEmptyFile)
{
    QTemporaryDir dir;
    TGmXML doc;
    doc.SetEncoding(QStringLiteral("ISO-8859-1"));
    // Without elements not even the header is written, although an encoding is set.
    EXPECT_EQ(doc.GetText(), QString());
    const QString path = dir.filePath(QStringLiteral("empty.xml"));
    // The old contents show that saving an empty document really empties the file and does not
    // skip the write.
    WriteFileBytes(path, "old contents");
    doc.SaveToFile(path);
    EXPECT_EQ(QFileInfo(path).size(), 0);

    TGmXML back;
    // A file of zero bytes loads as a document without nodes and is no error.
    back.LoadFromFile(path);
    EXPECT_EQ(back.Nodes().Count(), 0);
}

TEST(GmXmlRoundTrip, WhatIsWrittenReadsBackByteForByte)
{
    TGmXML doc;
    doc.SetEncoding(QStringLiteral("ISO-8859-1"));
    BuildGauges(doc);
    TGmXmlNode *root = doc.Nodes().FirstNode();
    // The characters cover three kinds of byte: those with the same value in Latin-1, the euro and
    // per mille signs, which Windows-1252 keeps at 0x80 and 0x89, and U+0081, which has no
    // character there and must pass as its own value.
    root->Children().AddElement(u"Units")->SetAsString(QStringLiteral(u"µm º ² € ‰ \u0081 ÿ"));
    TGmXmlNode *deep = root->Children().AddElement(u"L1")->Children().AddElement(u"L2");
    deep->Children().AddElement(u"L3")->SetAsString(u"  blanks kept  ");
    // These look like references but are plain text: the '&' is escaped on writing, so "&lt;" is
    // stored as "&amp;lt;" and comes back as "&lt;", not as '<'.
    deep->Children().AddElement(u"Refs")->SetAsString(u"&lt; &apos; &#65; &");

    const QByteArray bytes = doc.SaveToBytes();
    TGmXML back;
    back.SetEncoding(doc.Encoding()); // a label the reader sets, as the writer did
    back.LoadFromBytes(bytes);
    // Comparing the second writing with the first covers layout, escapes and code page in one
    // step; the checks below then look at single values.
    EXPECT_EQ(back.SaveToBytes(), bytes);

    TGmXmlNode *gauge = back.Nodes().FindByName(u"Gauges")->Children().FindByName(u"Gauge");
    EXPECT_EQ(gauge->Attribute().Name(), "id");
    EXPECT_EQ(gauge->Attribute().Value(), "3");
    EXPECT_EQ(gauge->Children().FindByName(u"Name")->GetAsString(), "Probe a<b & 'c'>");
    EXPECT_EQ(gauge->Children().FindByName(u"Offset")->GetAsFloat(), -0.25);
    EXPECT_EQ(gauge->Children().FindByName(u"Count")->GetAsInteger(), 42);
    EXPECT_TRUE(gauge->Children().FindByName(u"Auto")->GetAsBoolean());
    EXPECT_EQ(gauge->Children().FindByName(u"Notes")->GetAsString(), "line 1\r\nline 2");
    const TGmXmlNode *backRoot = back.Nodes().FirstNode();
    EXPECT_EQ(backRoot->Children().FindByName(u"Units")->GetAsString(),
              QStringLiteral(u"µm º ² € ‰ \u0081 ÿ"));
    const TGmXmlNode *l2 = backRoot->Children().FindByName(u"L1")->Children().FindByName(u"L2");
    // Levels count from 0 at the top: Gauges is 0, L1 is 1, L2 is 2.
    EXPECT_EQ(l2->Level(), 2);
    EXPECT_FALSE(l2->IsLeaf());
    EXPECT_EQ(l2->Children().FindByName(u"L3")->GetAsString(), "  blanks kept  ");
    EXPECT_EQ(l2->Children().FindByName(u"Refs")->GetAsString(), "&lt; &apos; &#65; &");
    // A third-level leaf starts with four blanks... the L3 leaf is at level 3.
    EXPECT_TRUE(doc.GetText().contains(QStringLiteral("\r\n      <L3>  blanks kept  </L3>\r\n")));
}

TEST(GmXmlRoundTrip, FileBytesAreWindows1252)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.xml"));
    // As the Windows program writes it: one byte per character, CR LF.
    const QByteArray windows("<?xml version=\"1.0\"?>\r\n<Settings>\r\n  <Unit>\xb5m</Unit>\r\n"
                             "  <Deg>\xba" "C \x80 \x89</Deg>\r\n</Settings>\r\n");
    // The literal above is split after \xba because a hex escape takes in all hex digits that
    // follow it, and the C would be one.
    WriteFileBytes(path, windows);
    TGmXML doc;
    doc.LoadFromFile(path);
    const TGmXmlNode *settings = doc.Nodes().FindByName(u"Settings");
    EXPECT_EQ(settings->Children().FindByName(u"Unit")->GetAsString(), QStringLiteral(u"µm"));
    EXPECT_EQ(settings->Children().FindByName(u"Deg")->GetAsString(), QStringLiteral(u"ºC € ‰"));
    // Saving over the loaded file must give back the same bytes, so the single-byte characters and
    // the header without an encoding survive a load and a save.
    doc.SaveToFile(path);
    EXPECT_EQ(ReadFileBytes(path), windows);
}

// Texts too long to share stay the file's bytes until asked for; they read,
// change and write as any other text.
TEST(GmXmlRoundTrip, LongTextsStayBytesAndReadAsCharacters)
{
    const QByteArray windows("<?xml version=\"1.0\"?>\r\n<Root>\r\n"
                             "  <Long>\xb5m &amp; \x80 &pos;quoted&pos; and more text</Long>\r\n"
                             "  <Number>                              -42</Number>\r\n"
                             "  <Short>\xb5m</Short>\r\n</Root>\r\n");
    TGmXML doc;
    {
        QByteArray transient = windows; // the document keeps what it needs
        doc.LoadFromBytes(transient);
        transient.fill('x');
    }
    // A reference to the root's own list, which stays valid for the look-ups and changes below as
    // long as the document lives.
    TGmXmlNodeList &root = doc.Nodes().FirstNode()->Children();
    TGmXmlNode *longText = root.FindByName(u"Long");
    ASSERT_TRUE(longText->TextIsBytes());
    // Three views of one text: TextBytes gives the stored bytes, Text the same as characters with
    // the escapes left in, and GetAsString the characters with the escapes resolved.
    EXPECT_EQ(longText->TextBytes(), QByteArrayView("\xb5m &amp; \x80 &pos;quoted&pos; and more text"));
    EXPECT_EQ(longText->Text(), QStringLiteral(u"µm &amp; € &pos;quoted&pos; and more text"));
    EXPECT_EQ(longText->GetAsString(), QStringLiteral(u"µm & € 'quoted' and more text"));
    // The padding makes this text longer than 24 bytes, so the number is read from a text kept as
    // bytes, with its leading blanks passed over.
    EXPECT_EQ(root.FindByName(u"Number")->GetAsInteger(), -42);
    EXPECT_FALSE(root.FindByName(u"Short")->TextIsBytes());
    EXPECT_EQ(doc.SaveToBytes(), windows);

    TGmXML asCharacters;
    // Parsed from characters there are no file bytes to keep, so even a long text is held as
    // characters; the saved bytes are the same either way.
    asCharacters.SetText(FromWin1252(windows));
    EXPECT_FALSE(asCharacters.Nodes().FirstNode()->Children().FindByName(u"Long")->TextIsBytes());
    EXPECT_EQ(asCharacters.SaveToBytes(), windows);

    // Setting a string replaces the bytes form, and Text must no longer answer from the old bytes.
    longText->SetAsString(u"now characters");
    EXPECT_FALSE(longText->TextIsBytes());
    EXPECT_EQ(longText->Text(), "now characters");
    // SetTextBytes takes text that is already escaped: "&lt;" reads as '<' and is written
    // unchanged. These 12 bytes stay bytes, so the length threshold applies to loading, not to
    // this call.
    longText->SetTextBytes(QByteArray("bytes \xe9 &lt;"));
    EXPECT_TRUE(longText->TextIsBytes());
    EXPECT_EQ(longText->GetAsString(), QStringLiteral(u"bytes é <"));
    EXPECT_TRUE(doc.SaveToBytes().contains("<Long>bytes \xe9 &lt;</Long>"));
    // The missing node is shared, so this setter has to leave it unchanged as well.
    MissingNode->SetTextBytes("ignored");
    EXPECT_FALSE(MissingNode->TextIsBytes());
}

// Around the length from which a text stays bytes, with every byte that
// Latin-1 and Windows-1252 read apart (0x80..0x9F, undefined ones included),
// a NUL and escapes: read from bytes and from characters alike.
TEST(GmXmlRoundTrip, TextsAtTheBytesThresholdReadAlike)
{
    const QByteArray pieces[] = {QByteArray("\x80\x81\x8d\x8f\x90\x9d\x9f"), QByteArray("\xa0\xff"),
                                 QByteArray("a\0b", 3), QByteArray("&amp;&pos;"), QByteArray("plain")};
    for (const QByteArray &piece : pieces) {
        // The lengths lie on both sides of 24, the longest text that a load turns into characters.
        for (qsizetype length = 22; length <= 27; ++length) {
            QByteArray text;
            while (text.size() < length)
                text += piece;
            // Cut where no escape is split, so every text is one a writer gives.
            text.truncate(length);
            // The escape piece cut at 22 ends in "&a": its last '&' at 20 comes after the last ';'
            // at 19, so the text is cut to 20. At 25 it ends in a complete "&amp;" and stays.
            // Without either character both positions are -1 and nothing is cut.
            if (text.lastIndexOf('&') > text.lastIndexOf(';'))
                text.truncate(text.lastIndexOf('&'));
            const QByteArray file = "<?xml version=\"1.0\"?>\r\n<R>\r\n  <T>" + text + "</T>\r\n</R>\r\n";
            // Hex, because the text may hold a NUL or bytes that cannot be printed.
            SCOPED_TRACE(file.toHex().toStdString());
            TGmXML fromBytes, fromChars;
            fromBytes.LoadFromBytes(file);
            fromChars.SetText(FromWin1252(file));
            const TGmXmlNode *a = fromBytes.Nodes().FirstNode()->Children().FindByName(u"T");
            const TGmXmlNode *b = fromChars.Nodes().FirstNode()->Children().FindByName(u"T");
            // Taken from the size after the cut above, not from length: 24 bytes become
            // characters, 25 stay bytes.
            EXPECT_EQ(a->TextIsBytes(), text.size() > 24);
            EXPECT_EQ(a->Text(), b->Text());
            EXPECT_EQ(a->GetAsString(), b->GetAsString());
            EXPECT_EQ(fromBytes.SaveToBytes(), file);
            EXPECT_EQ(fromChars.SaveToBytes(), file);
        }
    }
}

// The writer of file bytes against the document: the same elements give the
// same bytes. A step opens or closes an element or adds a leaf.
struct TWriteStep
{
    enum Kind { Open, Close, Text, Quoted, Integer, Float, Boolean };
    // The defaults let a step name just what it needs: Close takes nothing, an Integer without a
    // number writes 0 and a Boolean without one writes false.
    TWriteStep(Kind what, const char *name = "", QString value = {}, double number = 0)
        : What(what), Name(name), Value(std::move(value)), Number(number)
    {
    }
    Kind What;
    // Not owned, so the text has to outlive the step; the cases below pass literals.
    const char *Name;
    QString Value;
    // Also carries the integers, which a double holds exactly up to 2^53; the largest one used
    // below is 2^53 - 1 in size.
    double Number;
};

QByteArray DocumentBytes(const char *encoding, const std::vector<TWriteStep> &steps)
{
    TGmXML doc;
    doc.SetEncoding(QString::fromLatin1(encoding));
    // Steps go through the document's own list: OpenElement moves its cursor into the new element,
    // and a leaf added afterwards lands inside the element that is open.
    TGmXmlNodeList &nodes = doc.Nodes();
    for (const TWriteStep &s : steps) {
        const QString name = QString::fromLatin1(s.Name);
        switch (s.What) {
        case TWriteStep::Open: nodes.OpenElement(name); break;
        case TWriteStep::Close: nodes.CloseElement(); break;
        case TWriteStep::Text: nodes.AddElement(name)->SetAsString(s.Value); break;
        // The document has no quoted form of its own, so the value is quoted first and then stored
        // as an ordinary string, whose escapes are applied after the quoting. The writer does both
        // in one go and has to give the same order.
        case TWriteStep::Quoted: {
            QString quoted;
            AppendQuoted(quoted, s.Value);
            nodes.AddElement(name)->SetAsString(quoted);
            break;
        }
        case TWriteStep::Integer: nodes.AddElement(name)->SetAsInteger(qint64(s.Number)); break;
        case TWriteStep::Float: nodes.AddElement(name)->SetAsFloat(s.Number); break;
        case TWriteStep::Boolean: nodes.AddElement(name)->SetAsBoolean(s.Number != 0); break;
        }
    }
    return doc.SaveToBytes();
}

QByteArray WriterBytes(const char *encoding, const std::vector<TWriteStep> &steps)
{
    // Takes the same steps as DocumentBytes but writes them straight out, with no tree in between;
    // a new kind of step needs a case in both functions.
    TGmXmlWriter w(encoding);
    for (const TWriteStep &s : steps) {
        switch (s.What) {
        case TWriteStep::Open: w.OpenElement(s.Name); break;
        case TWriteStep::Close: w.CloseElement(); break;
        case TWriteStep::Text: w.AddString(s.Name, s.Value); break;
        case TWriteStep::Quoted:
            // A quoted text is written in pieces between BeginText and EndText, which write the
            // tags around it.
            w.BeginText(s.Name);
            w.AppendQuoted(s.Value);
            w.EndText();
            break;
        case TWriteStep::Integer: w.AddInteger(s.Name, qint64(s.Number)); break;
        case TWriteStep::Float: w.AddFloat(s.Name, s.Number); break;
        case TWriteStep::Boolean: w.AddBoolean(s.Name, s.Number != 0); break;
        }
    }
    // Fetched after the last step; the cases that use this function close what they open.
    return w.Bytes();
}

TEST(GmXmlWriter, SameBytesAsTheDocument)
{
    using S = TWriteStep;
    // Every character of Windows-1252's upper half and its neighbours, and
    // texts long enough to be taken in pieces, with a surrogate pair and
    // quotes across the pieces' seams.
    QString upper;
    for (char16_t c = 0x70; c < 0x180; ++c)
        upper += QChar(c);
    // A mix of characters that Windows-1252 has, such as U+20AC and U+2122, and some it lacks,
    // such as U+2200, where both ways must agree on the replacement.
    for (char16_t c : {u'\u2013', u'\u20AC', u'\u2122', u'\u2200', u'\uFFFD', u'\uFFFF'})
        upper += QChar(c);
    QString seams;
    // A surrogate pair lies across each inner multiple of 4096: at 4095 comes the first half, at
    // 4096 the second. Index 0 is left out of the second rule and starts the cycle of seven plain
    // and escaped characters, and the last index, 12287, leaves a first half without its partner.
    for (int i = 0; i < 3 * 4096; ++i)
        seams += (i % 4096 == 4095) ? QChar(0xD83D) : (i % 4096 == 0 && i) ? QChar(0xDE00) : QChar(u"a\"&'<>x"[i % 7]);
    // Two complete pairs, then a lone first half, a pair, a lone second half and a first half at
    // the very end, so halves are met before, after and without a partner.
    const QString pairs = QStringLiteral(u"\U0001F600\U0001F600") + QChar(0xD800) + QChar(0xD800) + QChar(0xDC00) +
                          QChar(0xDC00) + QChar(0xD800);
    // Values where number formatting tends to differ: negative zero, exponents, the change near
    // 1e15, and the ones that are not finite.
    const double doubles[] = {0, -0.0, 1.5e-7, 0.1, 1e15, 999999999999999.9, -40000.5,
                              std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()};

    struct Case
    {
        const char *name;
        const char *encoding;
        std::vector<TWriteStep> steps;
    };
    std::vector<Case> cases = {
        {"empty document", "ISO-8859-1", {}},
        {"empty elements nested", "", {{S::Open, "A"}, {S::Open, "B"}, {S::Close}, {S::Open, "C"}, {S::Open, "D"},
                                       {S::Close}, {S::Close}, {S::Close}}},
        {"two top elements", "X", {{S::Text, "A"}, {S::Open, "B"}, {S::Text, "C", u"c"_qs}, {S::Close}}},
        {"escapes", "", {{S::Open, "R"}, {S::Text, "T", u"&<>'\" &amp; &pos; ''"_qs}, {S::Text, "E"},
                         {S::Quoted, "Q", u"a \"quoted\", & 'x'"_qs}, {S::Quoted, "Empty"}, {S::Close}}},
        {"code page", "ISO-8859-1", {{S::Open, "R"}, {S::Text, "U", upper}, {S::Quoted, "Q", upper},
                                     {S::Text, "P", pairs}, {S::Quoted, "PQ", pairs}, {S::Close}}},
        {"long texts", "", {{S::Open, "R"}, {S::Text, "L", seams}, {S::Quoted, "Q", seams}, {S::Close}}},
        {"numbers", "", {{S::Open, "N"}, {S::Integer, "I", {}, -9007199254740991.0}, {S::Integer, "Z"},
                         {S::Boolean, "T", {}, 1}, {S::Boolean, "F"}, {S::Close}}},
    };
    // Inserts before the last step, which closes N, so the values land inside it in their given
    // order. This relies on "numbers" being the last case in the list.
    for (double d : doubles)
        cases.back().steps.insert(cases.back().steps.end() - 1, {S::Float, "D", {}, d});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriterBytes(c.encoding, c.steps), DocumentBytes(c.encoding, c.steps));
    }

    // Closing more than was opened is the document's error too.
    TGmXmlWriter w;
    EXPECT_THROW(w.CloseElement(), EGmXmlError);
}

TEST(GmXmlEscape, FourReplacementsAndOnePassBack)
{
    struct Case { const char16_t *plain; const char16_t *stored; };
    // An escaped text must come back in one pass: plain "&amp;" is stored as "&amp;amp;" and reads
    // as "&amp;". A second pass over the result would wrongly turn it into "&".
    const Case cases[] = {
        {u"a<b & 'c'>", u"a&lt;b &amp; &pos;c&pos;&gt;"},
        {u"&lt;", u"&amp;lt;"},
        {u"&amp;", u"&amp;amp;"},
        {u"\"quoted\"\r\n", u"\"quoted\"\r\n"},
        {u"", u""},
        {u"plain", u"plain"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GmXmlEscape(c.plain), QString::fromUtf16(c.stored));
        EXPECT_EQ(GmXmlUnescape(c.stored), QString::fromUtf16(c.plain));
    }
    // Unknown references stay as they are; a produced '&' starts nothing.
    const Case reads[] = {
        {u"&lt;", u"&amp;lt;"},
        {u"&apos;", u"&apos;"},
        {u"&quot;&#65;&#x41;", u"&quot;&#65;&#x41;"},
        {u"& &am &", u"& &am &"},
        {u"'<>&", u"&pos;&lt;&gt;&amp;"},
    };
    // Checked in the reading direction alone, since escaping "&apos;" would give "&amp;apos;" and
    // not the stored text.
    for (const auto &c : reads)
        EXPECT_EQ(GmXmlUnescape(c.stored), QString::fromUtf16(c.plain)) << QString::fromUtf16(c.stored).toStdString();
}

TEST(GmXmlName, StartTagsSplitIntoNameAndOneAttribute)
{
    struct Case { const char16_t *tag; const char16_t *name; const char16_t *attr; const char16_t *value;
                  const char16_t *openTag; };
    // The name ends at the first blank and the attribute's name at the '='. What follows is the
    // value with its double quotes dropped, so b="1" c="2" becomes one attribute b with the value
    // "1 c=2". An unquoted value, as in b=3, reads as empty, and "a=b" without a blank is all
    // name.
    const Case cases[] = {
        {u"<Batch id=\"3\">", u"Batch", u"id", u"3", u"<Batch id=\"3\">"},
        {u"Batch", u"Batch", u"", u"", u"<Batch>"},
        {u"<  Batch  >", u"Batch", u"", u"", u"<Batch>"},
        {u"<Item  key = \" two words \" >", u"Item", u"key", u"two words", u"<Item key=\"two words\">"},
        {u"<a b=\"1\" c=\"2\">", u"a", u"b", u"1 c=2", u"<a b=\"1 c=2\">"},
        {u"<a b=3>", u"a", u"b", u"", u"<a b=\"\">"},
        {u"<Item\tkey=\"v\"\r\n>", u"Item", u"key", u"v", u"<Item key=\"v\">"},
        {u"<a=b>", u"a=b", u"", u"", u"<a=b>"},
        {u"<!-- note -->", u"!-- note --", u"", u"", u"<!-- note -->"},
        {u"<", u"", u"", u"", u"<>"},
    };
    for (const auto &c : cases) {
        // A node without a parent can be named and asked for its tags without belonging to a
        // document.
        TGmXmlNode node(nullptr);
        node.SetName(c.tag);
        const std::string tag = QString::fromUtf16(c.tag).toStdString();
        EXPECT_EQ(node.Name(), QString::fromUtf16(c.name)) << tag;
        EXPECT_EQ(node.Attribute().Name(), QString::fromUtf16(c.attr)) << tag;
        EXPECT_EQ(node.Attribute().Value(), QString::fromUtf16(c.value)) << tag;
        EXPECT_EQ(node.OpenTag(), QString::fromUtf16(c.openTag)) << tag;
        EXPECT_EQ(node.CloseTag(), u"</" + QString::fromUtf16(c.name) + u'>') << tag;

        // The parser takes the same view of the tag ("<!" is skipped there).
        if (c.tag[0] != u'<' || !QStringView(c.tag).endsWith(u'>') || c.tag[1] == u'!')
            continue;
        TGmXML doc;
        // The tag goes through the parser with a one-letter text and an end tag made from the
        // expected name, so a differently split name would be refused as a mismatch.
        doc.SetText(QString(QString::fromUtf16(c.tag) + u"x</" + QString::fromUtf16(c.name) + u">"));
        // Stops here without a node, because FirstNode gives a null pointer on an empty list and
        // is used in the next checks.
        ASSERT_EQ(doc.Nodes().Count(), 1) << tag;
        EXPECT_EQ(doc.Nodes().FirstNode()->Name(), QString::fromUtf16(c.name)) << tag;
        EXPECT_EQ(doc.Nodes().FirstNode()->Attribute().Value(), QString::fromUtf16(c.value)) << tag;
    }
    // Both setters trim the blanks around, and the value loses its double quotes wherever they
    // stand: "v"al"ue" becomes value.
    TGmXmlNodeAttribute attr;
    attr.SetName(u"  key ");
    attr.SetValue(u" \"v\"al\"ue\" ");
    EXPECT_EQ(attr.Name(), "key");
    EXPECT_EQ(attr.Value(), "value");
}

TEST(GmXmlParse, LenientReadingOfWhatOthersWrote)
{
    struct Case { const char *text; const char *shape; };
    // shape: the tree as Name(children) with the leaf texts in [ ].
    const Case cases[] = {
        {"<a><b>1</b><c>2</c></a>", "a(b[1] c[2])"},
        {"<a>\r\n  <b>1</b>\r\n</a>", "a(b[1])"},
        {"<?xml version=\"1.0\"?><?pi x?><a>1</a>", "a[1]"},
        {"text before<a>1</a>text after", "a[1]"},
        {"<a><b/>x</a>", "a(b)"},                 // '/>' closes the element it opens
        {"<a><b id=\"1\"/><c>2</c></a>", "a(b c[2])"},
        {"<a><!-- c -->1</a>", "a[1]"},            // comments and declarations are skipped
        {"<!DOCTYPE a><a>1</a>", "a[1]"},
        {"<a >1</a >", "a[1]"},                     // blanks in tags
        {"<a\t>1</a\r\n>", "a[1]"},                 // hand-edited: tabs and line breaks too
        {"<a\r\n\tid=\"1\"><b\t/></a>", "a(b)"},
        {"<a>x<b>1</b>y</a>", "a(b[1])"},
        {"<a>1</a><a>2</a>", "a[1] a[2]"},
        {"<a>&pos;&apos;</a>", "a[&pos;&apos;]"},   // texts stay escaped as they were
        {"", ""},
        {"just text", ""},
    };
    for (const auto &c : cases) {
        TGmXML doc;
        EXPECT_NO_THROW(doc.SetText(QString::fromLatin1(c.text))) << c.text;
        // Render the tree iteratively enough for these small cases.
        std::function<QString(const TGmXmlNodeList &)> shape = [&](const TGmXmlNodeList &list) {
            QStringList parts;
            // A leaf shows its text, an empty leaf its name alone, and an element with children
            // just those. Texts beside children therefore do not show: <a>x<b>1</b>y</a> gives
            // a(b[1]).
            for (const TGmXmlNode *n : list) {
                if (n->IsLeaf())
                    parts << (n->Text().isEmpty() ? n->Name() : n->Name() + u'[' + n->Text() + u']');
                else
                    parts << n->Name() + u'(' + shape(n->Children()) + u')';
            }
            return parts.join(u' ');
        };
        // Texts outside the elements leave no trace either: "text before<a>1</a>text after" gives
        // a[1], and "just text" an empty shape without an error.
        EXPECT_EQ(shape(doc.Nodes()), QString::fromLatin1(c.shape)) << c.text;
    }
}

TEST(GmXmlParse, CutShortOrMismatchedDocumentsAreDamaged)
{
    // said is the part of the message that must appear; it names the element or tag at fault, so
    // the wrong kind of refusal fails the case too.
    struct Case { const char *text; const char *said; };
    // At the end of the text the innermost open element is the one reported: "<a><b>1" names b,
    // while "<a><b>1</b>" names a.
    const Case cases[] = {
        {"<a><b>1</c></a>", "\"c\" closes the element \"b\""},  // another element's end tag
        {"<a><b>1</b></A>", "\"A\" closes the element \"a\""},  // names compare exactly
        {"<a><b>1", "element \"b\" is closed"},                 // open at the end
        {"<a><b>1</b>", "element \"a\" is closed"},
        {"<a><b attr=\"1", "inside the tag"},                   // a tag cut off
        {"<a>1</a", "inside the tag"},
        {"<?xml version=\"1.0\"", "inside the tag"},
        {"<a>1</a></a>", "has no open element"},
        // Names the writer cannot give back: saved, they would read as an
        // empty element, an end tag or a skipped tag.
        {"<a><b/ >1</b/ ></a>", "\"<b/ >\" does not name an element"},
        {"<a><b//></a>", "does not name an element"},
        {"<a>< /b>1</ /b></a>", "does not name an element"},
        {"<a>< ?b>1</ ?b></a>", "does not name an element"},
        {"<a>< !b>1</ !b></a>", "does not name an element"},
        {"<a><</></a>", "does not name an element"},
    };
    for (const auto &c : cases) {
        TGmXML doc;
        try {
            doc.SetText(QString::fromLatin1(c.text));
            // Reached when the text was accepted. Unlike FAIL it does not return, so the remaining
            // cases still run.
            ADD_FAILURE() << c.text;
        } catch (const EGmXmlError &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.said))) << c.text << ": " << e.what();
        }
    }
}

TEST(GmXmlParse, ElementWithChildrenKeepsTheBlanksBeforeItsEndTagAndDoesNotWriteThem)
{
    TGmXML doc;
    doc.SetText(u"<a>\r\n  <b>1</b>\r\n</a>\r\n");
    const TGmXmlNode *a = doc.Nodes().FirstNode();
    // Just the blanks after the last child are kept as the element's text; those before <b> are
    // not part of it.
    EXPECT_EQ(a->Text(), "\r\n");
    // A null cursor after parsing means that no element was left open.
    EXPECT_EQ(doc.Nodes().CurrentNode(), nullptr);
    doc.SetIncludeHeader(false);
    // The kept "\r\n" is not written, otherwise each load and save would add another empty line
    // before </a>.
    EXPECT_EQ(doc.GetText(), "<a>\r\n  <b>1</b>\r\n</a>\r\n");
}

TEST(GmXmlParse, EndTagWithoutOpenElementIsAnErrorAndKeepsWhatWasBuilt)
{
    // An end tag too many in three places: followed by another element, with nothing before it,
    // and after its own element was already closed.
    const char *texts[] = {"<a>1</a></b><c>2</c>", "</a>", "<a></a></a>"};
    for (const char *text : texts) {
        TGmXML doc;
        EXPECT_THROW(doc.SetText(QString::fromLatin1(text)), EGmXmlError) << text;
    }
    TGmXML doc;
    try {
        doc.SetText(u"<a>1</a></b><c>2</c>");
        FAIL();
    } catch (const EGmXmlError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("</b>"))) << e.what();
    }
    // The element read before the faulty end tag stays, and <c> after it is not read. Callers that
    // catch the error can therefore find a partly filled document.
    ASSERT_EQ(doc.Nodes().Count(), 1);
    EXPECT_EQ(doc.Nodes().FirstNode()->GetAsString(), "1");
}

TEST(GmXmlParse, GarbageAndTruncatedInputNeverCrash)
{
    TGmXML source;
    BuildGauges(source);
    const QString text = source.GetText();
    // Every truncation of a valid document is either the whole document
    // (only the last line end is missing), no document at all, or damaged.
    for (qsizetype len = 0; len <= text.size(); ++len) {
        TGmXML doc;
        try {
            doc.SetText(QStringView(text).first(len));
            // Without an error, nodes may exist only when the text was complete up to its last
            // line end; a shorter tree accepted silently would differ from text here.
            if (doc.Nodes().Count() > 0)
                EXPECT_EQ(doc.GetText(), text) << len;
        } catch (const EGmXmlError &) {
            // The full length is part of the loop and must not be refused.
            EXPECT_LT(len, text.size());
        }
    }
    // Random bytes from a small alphabet: either a document or EGmXmlError.
    QRandomGenerator rng(1234);
    const char alphabet[] = "<>/?=\"' ab&;\r\n\x80\xff";
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        const int len = rng.bounded(60);
        // The size of the array counts the closing NUL, and the - 1 keeps that out of the choice.
        for (int i = 0; i < len; ++i)
            bytes += alphabet[rng.bounded(int(sizeof alphabet - 1))];
        TGmXML doc;
        try {
            doc.LoadFromBytes(bytes);
        } catch (const EGmXmlError &) {
        }
        // What was built up to an error can still be saved, and reading that again may be refused
        // as well. Another type of exception is not caught and fails the test.
        TGmXML again;
        try {
            again.LoadFromBytes(doc.SaveToBytes());
        } catch (const EGmXmlError &) {
        }
    }
}

TEST(GmXmlNodes, CursorsAndLookups)
{
    TGmXML doc;
    TGmXmlNodeList &nodes = doc.Nodes();
    EXPECT_EQ(nodes.CurrentNode(), nullptr);
    EXPECT_EQ(nodes.FirstNode(), nullptr);
    TGmXmlNode *root = nodes.AddElement(u"Root");
    // AddElement adds a finished element and does not move the cursor; OpenElement below does.
    EXPECT_EQ(nodes.CurrentNode(), nullptr);
    // In an element's own list the cursor rests on the element itself while nothing inside it is
    // open, unlike the document's list, where it is null.
    EXPECT_EQ(root->Children().CurrentNode(), root);
    TGmXmlNode *a = root->Children().AddElement(u"A");
    TGmXmlNode *b = root->Children().AddElement(u"B");
    EXPECT_EQ(root->Children().Count(), 2);
    EXPECT_EQ(a->Parent(), root);
    EXPECT_EQ(b->Level(), 1);
    EXPECT_EQ(root->Level(), 0);

    // Open/Close on the document builds nesting.
    TGmXmlNode *open = nodes.OpenElement(u"<Open k=\"v\">");
    // Goes into <Open>, not beside it, because the previous call left the cursor there; two closes
    // then bring it back to null.
    TGmXmlNode *inner = nodes.OpenElement(u"Inner");
    EXPECT_EQ(inner->Parent(), open);
    EXPECT_EQ(nodes.CurrentNode(), inner);
    nodes.CloseElement();
    nodes.CloseElement();
    EXPECT_EQ(nodes.CurrentNode(), nullptr);
    // With nothing open the extra close raises an error, and the two top elements, Root and Open,
    // are still there.
    EXPECT_THROW(nodes.CloseElement(), EGmXmlError);
    EXPECT_EQ(nodes.Count(), 2);
    EXPECT_EQ(nodes.GetNode(1), open);
    // The valid indexes are 0 and 1; others raise an error and do not give the missing node.
    EXPECT_THROW(nodes.GetNode(2), EGmXmlError);
    EXPECT_THROW(nodes.GetNode(-1), EGmXmlError);

    // First match, case-sensitive.
    TGmXmlNode *second = root->Children().AddElement(u"A");
    EXPECT_EQ(root->Children().FindByName(u"A"), a);
    EXPECT_NE(root->Children().FindByName(u"A"), second);
    // A name that is not found gives the shared MissingNode, not a null pointer, so callers
    // compare with it or ask IsMissing.
    EXPECT_EQ(root->Children().FindByName(u"a"), MissingNode);

    // The list takes over ownership of the node, while AddNode returns a plain pointer for further
    // use. The node is created with the same parent as the list it goes into.
    auto owned = std::make_unique<TGmXmlNode>(root);
    owned->SetName(u"Added");
    TGmXmlNode *added = root->Children().AddNode(std::move(owned));
    EXPECT_EQ(root->Children().FindByName(u"Added"), added);
}

TEST(GmXmlNodes, MissingNodeReadsEmptyChainsAndNeverChanges)
{
    TGmXML doc;
    // The first look-up already fails; the second one asks the missing node's empty list and gets
    // the same node back, so a chain needs no check on the way.
    TGmXmlNode *missing = doc.Nodes().FindByName(u"Root")->Children().FindByName(u"Field");
    EXPECT_EQ(missing, MissingNode);
    EXPECT_TRUE(missing->IsMissing());
    EXPECT_EQ(missing->GetAsString(), QString());
    EXPECT_EQ(missing->GetAsInteger(), 0);
    EXPECT_EQ(missing->GetAsFloat(), 0.0);
    EXPECT_FALSE(missing->GetAsBoolean());
    EXPECT_EQ(missing->Children().Count(), 0);

    // Writes through a failed lookup must not leak into every other document.
    missing->SetAsString(u"x");
    missing->SetName(u"<Name a=\"b\">");
    missing->Attribute().SetValue(u"v");
    // An unmatched close on the missing node's list is ignored, where an ordinary document raises
    // an error.
    missing->Children().CloseElement();
    // Adding raises an error, unlike the setters above, which do nothing.
    EXPECT_THROW(missing->Children().AddElement(u"Child"), EGmXmlError);
    // Asks the shared node directly, since a change kept there would show up in the failed
    // look-ups of other documents.
    EXPECT_EQ(MissingNode->Text(), QString());
    EXPECT_EQ(MissingNode->Name(), QString());
    EXPECT_EQ(MissingNode->Attribute().Value(), QString());
    EXPECT_EQ(MissingNode->Children().Count(), 0);
    EXPECT_EQ(MissingNode->Children().FindByName(u"Child"), MissingNode);
}

TEST(GmXmlNodes, NumberAndBooleanTexts)
{
    // An integer may have blanks before it but not after, and a fraction is not cut: " 2.5 " gives
    // 0, not 2. The float reading accepts blanks on both sides, but no decimal comma. The boolean
    // follows the integer, so "0.5" and "True" are false.
    struct Case { const char *text; qint64 integer; double number; bool boolean; };
    const Case cases[] = {
        {"42", 42, 42, true},
        {" -7", -7, -7, true},
        {"0", 0, 0, false},
        {"1E-5", 0, 1e-5, false},
        {"0.5", 0, 0.5, false},
        {" 2.5 ", 0, 2.5, false},
        {"2,5", 0, 0, false},
        {"True", 0, 0, false},
        {"", 0, 0, false},
        {"7 ", 0, 7, false},
    };
    // One node serves all the cases, which also shows that SetText replaces the earlier text
    // completely.
    TGmXmlNode node(nullptr);
    for (const auto &c : cases) {
        node.SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(node.GetAsInteger(), c.integer) << c.text;
        EXPECT_DOUBLE_EQ(node.GetAsFloat(), c.number) << c.text;
        EXPECT_EQ(node.GetAsBoolean(), c.boolean) << c.text;
    }
    node.SetAsFloat(45657.5);
    EXPECT_EQ(node.Text(), "45657.5");
    // Large values switch to an exponent, written with a capital E and no plus sign.
    node.SetAsFloat(1.5e15);
    EXPECT_EQ(node.Text(), "1.5E15");
    node.SetAsInteger(-12);
    EXPECT_EQ(node.Text(), "-12");
    node.SetAsBoolean(false);
    EXPECT_EQ(node.Text(), "0");
}

TEST(GmXmlDeep, MillionLevelsReadWriteAndFreeWithoutRecursion)
{
    // Deep enough that a function calling itself once per level would exhaust an ordinary stack
    // while reading, writing or freeing.
    constexpr int depth = 1000000;
    {
        // A million start tags, then a million end tags.
        QString text;
        // Three characters for the start tag and four for the end tag make seven per level.
        text.reserve(depth * 7);
        for (int i = 0; i < depth; ++i)
            text += u"<a>";
        for (int i = 0; i < depth; ++i)
            text += u"</a>";
        auto doc = std::make_unique<TGmXML>();
        doc->SetText(text);
        const TGmXmlNode *node = doc->Nodes().FirstNode();
        int levels = 0;
        while (node && !node->IsLeaf()) {
            node = node->Children().FirstNode();
            ++levels;
        }
        // The walk stops at the innermost element, which is a leaf, so it takes one step fewer
        // than there are levels.
        EXPECT_EQ(levels, depth - 1);
        // With two blanks per level, indentation would add some 10^12 characters for the start
        // tags alone.
        doc->SetAutoIndent(false);
        doc->SetIncludeHeader(false);
        const QString written = doc->GetText();
        // n start tags, n - 1 line ends after them, the innermost leaf's end
        // tag with its line end, then n - 1 end tags with their line ends.
        EXPECT_EQ(written.size(), qsizetype(depth) * 3 + (depth - 1) * 2 + 6 + qsizetype(depth - 1) * 6);
        EXPECT_TRUE(written.startsWith(QStringLiteral("<a>\r\n<a>\r\n")));
        // Before the innermost element stand depth - 1 start tags of five characters each, line
        // end included.
        EXPECT_EQ(written.indexOf(QStringLiteral("<a></a>\r\n</a>\r\n")), qsizetype(depth - 1) * 5);
        EXPECT_TRUE(written.endsWith(QStringLiteral("\r\n</a>\r\n</a>\r\n")));
        // Frees the tree at this point, before the second one is built.
        doc.reset();
    }
    {
        // Built through the cursor API (in the memory the first one freed) and
        // freed as a lone subtree.
        auto root = std::make_unique<TGmXmlNode>(nullptr);
        TGmXmlNode *node = root.get();
        // Each step adds to the list of the node made just before, so the chain grows by one level
        // per turn without any parser.
        for (int i = 0; i < depth; ++i)
            node = node->Children().AddElement(u"n");
        root.reset();
    }
}

TEST(GmXmlFiles, SaveReplacesAtomicallyAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gauges.xml"));
    TGmXML doc;
    BuildGauges(doc);
    doc.SaveToFile(path);
    const QByteArray first = ReadFileBytes(path);
    EXPECT_EQ(first, doc.SaveToBytes());

    // The second save meets an existing file and has to replace it with the longer contents.
    doc.Nodes().FirstNode()->Children().AddElement(u"More")->SetAsString(u"x");
    doc.SaveToFile(path);
    EXPECT_EQ(ReadFileBytes(path), doc.SaveToBytes());
    // Hidden files are listed too, so a temporary or lock file with a leading dot would also be
    // seen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("gauges.xml")});
}

TEST(GmXmlFiles, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("batch.tsb"));
    TGmXML small;
    small.Nodes().AddElement(u"Batch")->SetAsString(u"old");
    small.SaveToFile(path);
    const QByteArray old = ReadFileBytes(path);

    TGmXML big;
    // 2000 readings take at least 24 bytes each with tags, indent and line end, about 48000 bytes,
    // far beyond the limit of 4096 set below.
    TGmXmlNode *root = big.Nodes().AddElement(u"Batch");
    for (int i = 0; i < 2000; ++i)
        root->Children().AddElement(u"Reading")->SetAsFloat(i * 0.5);

    // A file-size limit makes the write fail part way, as a full disk would.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that the
    // code can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved;
    // Just the soft limit is lowered. A process may raise that again up to the untouched hard
    // limit, which restoring it below depends on.
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    try {
        big.SaveToFile(path);
        ADD_FAILURE() << "the write should have failed";
    } catch (const EWriteError &e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.what();
        // The system's reason, not a made-up one.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("File too large"))) << e.what();
        EXPECT_EQ(e.FileName(), path);
    }
    // The limit and the signal handling belong to the whole process, so they are put back before
    // the remaining checks and later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadFileBytes(path), old);
    // The partly written data must be gone as well, not merely kept out of the target file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("batch.tsb")});
}

TEST(GmXmlFiles, OpenAndCreateFailuresNameTheFileAfterRetrying)
{
    QTemporaryDir dir;
    // The folder itself does not exist, so neither creating nor opening can succeed, however often
    // it is tried.
    const QString missing = dir.filePath(QStringLiteral("no such folder/settings.xml"));
    TGmXML doc(Retries(30));
    doc.Nodes().AddElement(u"Settings");
    try {
        doc.SaveToFile(missing);
        ADD_FAILURE();
    } catch (const EFCreateError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"") + missing + u'"')) << e.what();
    }
    try {
        TGmXML reader(Retries(30));
        reader.LoadFromFile(missing);
        ADD_FAILURE();
    } catch (const EFOpenError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file \"") + missing + u'"')) << e.what();
    }
    // Both are ordinary failures of the program's exception base.
    EXPECT_THROW(TGmXML(Retries(30)).LoadFromFile(missing), Exception);
}

// Only regular files are read, and only a busy file is waited for: a FIFO,
// a device, a folder, a link to one of them or a missing file fails at once
// with the system's reason, however long the wait for a busy file is.
TEST(GmXmlFiles, OnlyRegularFilesAreReadAndOtherFailuresComeAtOnce)
{
    // Twice the 10000 ms allowed below: a failure treated like a busy file would wait long enough
    // to break that bound.
    const TGmXmlTimings longWait = Retries(20000);
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The link has to be judged by what it points to, not by being a link.
    const QString linkToFifo = dir.filePath(QStringLiteral("link.xml"));
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    QDir(dir.path()).mkdir(QStringLiteral("folder.xml"));
    struct Case { QString path; const char *reason; };
    const Case cases[] = {
        {fifo, "Not a regular file"},
        {linkToFifo, "Not a regular file"},
        {QStringLiteral("/dev/null"), "Not a regular file"},
        {dir.filePath(QStringLiteral("folder.xml")), "Is a directory"},
        {dir.filePath(QStringLiteral("missing.xml")), "No such file or directory"},
        {dir.filePath(QStringLiteral("missing/settings.xml")), "No such file or directory"},
    };
    for (const Case &c : cases) {
        // A FIFO opened for reading would wait for a writer: bounded here.
        auto load = std::async(std::launch::async, [&c, &longWait] {
            QElapsedTimer timer;
            timer.start();
            try {
                TGmXML doc(longWait);
                doc.LoadFromFile(c.path);
                // This text contains none of the expected reasons, so a load that succeeds fails
                // the check on the message.
                return std::make_pair(QStringLiteral("loaded"), timer.elapsed());
            } catch (const EFOpenError &e) {
                return std::make_pair(e.Message(), timer.elapsed());
            }
        });
        if (load.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            QFile writer(c.path); // lets a reader stuck on the FIFO go
            // Opening the FIFO for writing releases the blocked reader. Without it the test could
            // not return, because the future of std::async waits in its destructor for the thread
            // to end.
            writer.open(QIODevice::WriteOnly);
            FAIL() << c.path.toStdString() << ": still waiting after 60 s";
        }
        const auto [message, ms] = load.get();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.reason))) << message.toStdString();
        EXPECT_LT(ms, 10000) << c.path.toStdString() << ": waited as if the file were busy";
    }
    // Nothing is written into a FIFO or over a folder either.
    TGmXML doc(longWait);
    doc.Nodes().AddElement(u"Settings");
    for (const QString &path : {fifo, dir.filePath(QStringLiteral("folder.xml"))})
        EXPECT_THROW(doc.SaveToFile(path), EFCreateError) << path.toStdString();
    // The FIFO is still there and still not a regular file, so the save did not put a new file in
    // its place.
    EXPECT_TRUE(QFileInfo(fifo).isFile() == false && QFileInfo(fifo).exists());
}

TEST(GmXmlFiles, WaitsForAnotherHolderOfTheFileThenGivesUp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gauges.xml"));
    TGmXML doc;
    doc.Nodes().AddElement(u"Gauges")->Children().AddElement(u"Count")->SetAsInteger(1);
    doc.SaveToFile(path);

    // Held for a moment by another thread: the load and the save wait for it.
    {
        // A load has to wait for an exclusive holder, and a save even for a shared one.
        for (const TPathLock::TMode held : {TPathLock::Exclusive, TPathLock::Shared}) {
            auto lock = TPathLock::Acquire(path, held, 0);
            ASSERT_TRUE(lock);
            // The thread works on lock by reference, so it must be joined before lock goes out of
            // scope at the end of the turn.
            std::thread releaser([&lock] {
                std::this_thread::sleep_for(std::chrono::milliseconds(80));
                lock.reset();
            });
            if (held == TPathLock::Exclusive) {
                TGmXML reader(Retries(3000));
                EXPECT_NO_THROW(reader.LoadFromFile(path));
                EXPECT_EQ(reader.Nodes().FindByName(u"Gauges")->Children().FindByName(u"Count")->GetAsInteger(), 1);
            } else {
                // Writes the same contents again, so the file stays the same for the checks that
                // follow.
                EXPECT_NO_THROW(doc.SaveToFile(path));
            }
            releaser.join();
        }
    }
    // Held past the wait: the platform's errors, naming the file.
    {
        auto exclusive = TPathLock::Acquire(path, TPathLock::Exclusive, 0);
        ASSERT_TRUE(exclusive);
        // The lock is held by this same thread during the call, so it cannot be released before
        // the reader gives up.
        TGmXML reader(Retries(40));
        EXPECT_THROW(reader.LoadFromFile(path), EFOpenError);
        // Released first, since the shared lock is requested with no waiting time and could not be
        // had beside the exclusive one.
        exclusive.reset();
        auto shared = TPathLock::Acquire(path, TPathLock::Shared, 0);
        ASSERT_TRUE(shared);
        TGmXML impatient(Retries(40));
        impatient.SetText(doc.GetText());
        try {
            impatient.SaveToFile(path);
            ADD_FAILURE();
        } catch (const EFCreateError &e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.what();
        }
        // Readers share.
        TGmXML another;
        EXPECT_NO_THROW(another.LoadFromFile(path));
    }
    EXPECT_EQ(ReadFileBytes(path), doc.SaveToBytes());
}

TEST(GmXmlFiles, ManyThreadsUseDocumentsOfTheirOwnAtOnce)
{
    QTemporaryDir dir;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // A file for each thread, so the threads do not wait for each other's locks and a
            // wrong value cannot come from another's save.
            const QString path = dir.filePath(QStringLiteral("file%1.xml").arg(t));
            for (int i = 0; i < 50; ++i) {
                TGmXML doc;
                // The .5 is exact in binary, so the value can be compared with != after its way
                // through the text.
                doc.Nodes().AddElement(u"Root")->Children().AddElement(u"Value")->SetAsFloat(t * 1000 + i + 0.5);
                doc.SaveToFile(path);
                TGmXML back;
                back.LoadFromFile(path);
                TGmXmlNode *root = back.Nodes().FindByName(u"Root");
                // The failed look-up makes the threads use the one shared missing node at the same
                // time.
                if (root->Children().FindByName(u"Value")->GetAsFloat() != t * 1000 + i + 0.5
                    || !root->Children().FindByName(u"Absent")->IsMissing())
                    ++failures;
            }
        });
    }
    // The count is read after the joins, when no thread can add to it any more.
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(GmXmlFiles, ReadersNeverSeeAHalfWrittenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.xml"));
    auto build = [](TGmXML &doc, int rows) {
        TGmXmlNode *root = doc.Nodes().AddElement(u"Root");
        // The file states how many Row elements follow, which lets a reader tell by itself whether
        // it saw a complete version.
        root->Children().AddElement(u"Rows")->SetAsInteger(rows);
        for (int i = 0; i < rows; ++i)
            root->Children().AddElement(u"Row")->SetAsInteger(i);
    };
    {
        // The first version is saved before the threads start, so the readers find a file from the
        // beginning.
        TGmXML first;
        build(first, 10);
        first.SaveToFile(path);
    }
    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < 40; ++i) {
                TGmXML doc;
                // The row counts differ for each save, from 10 up to 10 + 79 * 25 = 1985, so
                // mixing two versions would give a count that does not fit.
                build(doc, 10 + (w * 40 + i) * 25);
                try {
                    doc.SaveToFile(path);
                } catch (const Exception &) {
                    ++failures;
                }
            }
        });
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&] {
            // The readers load as often as they can until the writers have finished; a refused
            // load counts as a failure just like a wrong count.
            while (!stop) {
                TGmXML doc;
                try {
                    doc.LoadFromFile(path);
                } catch (const Exception &) {
                    ++failures;
                    continue;
                }
                const TGmXmlNode *root = doc.Nodes().FindByName(u"Root");
                // One more than the number in Rows, because Rows is itself a child of the root.
                if (root->Children().Count() != root->Children().FindByName(u"Rows")->GetAsInteger() + 1
                    || doc.Nodes().CurrentNode() != nullptr)
                    ++failures;
            }
        });
    // Entries 0 and 1 are the writers. They are joined first and stop is set afterwards, as the
    // readers in the later entries end only through it.
    threads[0].join();
    threads[1].join();
    stop = true;
    for (std::size_t i = 2; i < threads.size(); ++i)
        threads[i].join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(GmXmlNodes, NamesMayBeGivenAsPlainLiteralsOrQStrings)
{
    TGmXML doc;
    TGmXmlNode *root = doc.Nodes().AddElement("Root");
    // A plain literal is read as UTF-8, so the two bytes c3 a9 become the one character U+00E9.
    root->Children().AddElement(QStringLiteral("Name"))->SetAsString("caf\xc3\xa9 & co");
    root->Children().AddElement(u"Other")->SetAsString(QStringLiteral("x") + QStringLiteral("y"));
    EXPECT_EQ(doc.Nodes().FindByName("Root")->Children().FindByName(QString("Name"))->GetAsString(),
              QStringLiteral(u"caf\u00e9 & co"));
    EXPECT_EQ(root->Children().FindByName(u"Other")->GetAsString(), "xy");
}

} // namespace TestGmXml
