#include "core/xml/GmXml.h"

#include "platform/UnitCodePage.h"
#include "platform/UnitFileErrors.h"
#include "platform/UnitFileIO.h"
#include "platform/UnitFileLock.h"
#include "core/text/UnitNumberText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QHashFunctions>
#include <QIODevice>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstring>


namespace GmXmlImpl {

bool IsTrimmed(QChar c) { return c.unicode() <= u' '; }

// Trims every character up to and including the blank, as the Windows
// program's trim did (tabs, CR and LF go too).
QStringView TrimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsTrimmed(s[b]))
        ++b;
    while (e > b && IsTrimmed(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

QString WithoutQuotes(QStringView s)
{
    if (!s.contains(u'"'))
        return s.toString();
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c != u'"')
            out += c;
    return out;
}

// Documents repeat the same names and short texts thousands of times
// ("Reading", "0", the blanks before an end tag). Sharing one QString for
// each keeps a loaded document small and saves most allocations.
class TInternCache
{
public:
    // Longer texts are not shared.
    static constexpr qsizetype Longest = 24;

    QString Get(QStringView s)
    {
        if (s.isEmpty())
            return QString();
        if (s.size() > Longest)
            return s.toString();
        QString &slot = FSlots[qHash(s, 0) & (FSlots.size() - 1)];
        if (slot.size() != s.size() || QStringView(slot) != s)
            slot = s.toString();
        return slot;
    }

    // The same for Latin-1 characters, without widening what is shared.
    QString Get(QLatin1StringView s)
    {
        if (s.isEmpty())
            return QString();
        if (s.size() > Longest)
            return QString(s);
        QString &slot = FSlots[qHash(s, 0) & (FSlots.size() - 1)];
        if (slot.size() != s.size() || slot != s)
            slot = QString(s);
        return slot;
    }

private:
    std::array<QString, 512> FSlots;
};

// Name and attribute of a start tag. Without '=' the whole (trimmed) text is
// the name; with '=' the name ends at the first blank, the attribute name is
// what stands between that blank and the first '=', and the value is
// everything from the first double quote on, quotes removed.
struct TTagParts
{
    QStringView Name;
    bool HasAttribute = false;
    QStringView AttrName;
    QStringView AttrValue; // quotes still in
};

TTagParts SplitTag(QStringView tag)
{
    TTagParts parts;
    QStringView s = tag;
    if (s.startsWith(u'<'))
        s = s.sliced(1);
    if (s.endsWith(u'>'))
        s.chop(1);
    s = TrimBlanks(s);
    if (!s.contains(u'=')) {
        parts.Name = s;
        return parts;
    }
    parts.HasAttribute = true;
    // Hand-edited files break tags with tabs and line breaks as well.
    const auto blankAt = std::find_if(s.begin(), s.end(), IsTrimmed);
    const qsizetype blank = blankAt == s.end() ? -1 : qsizetype(blankAt - s.begin());
    if (blank < 0) {
        parts.Name = s;
        return parts;
    }
    parts.Name = s.first(blank);
    const QStringView rest = s.sliced(blank);
    const qsizetype eq = rest.indexOf(u'=');
    parts.AttrName = TrimBlanks(eq < 0 ? rest : rest.first(eq));
    const qsizetype quote = rest.indexOf(u'"');
    if (quote >= 0)
        parts.AttrValue = rest.sliced(quote);
    return parts;
}

// A piece of a damaged text for a message: short, on one line.
QString Shown(QStringView s)
{
    QString out = s.left(40).toString();
    if (s.size() > 40)
        out += QStringLiteral("...");
    for (QChar &c : out)
        if (c.unicode() < u' ')
            c = u' ';
    return out;
}

} // namespace GmXmlImpl

// ---------------------------------------------------------------------------
// MissingNode

struct GmXmlMissing
{
    static TGmXmlNode *Instance()
    {
        static const std::unique_ptr<TGmXmlNode> node = [] {
            auto n = std::make_unique<TGmXmlNode>(nullptr);
            n->FIsMissing = true;
            n->FAttribute = std::make_unique<TGmXmlNodeAttribute>();
            n->FAttribute->FReadOnly = true;
            return n;
        }();
        return node.get();
    }
};

TGmXmlNode *const MissingNode = GmXmlMissing::Instance();

const TGmXmlNode &RequireTopElement(const TGmXmlNodeList &nodes, QStringView name, const QString &fileName)
{
    const TGmXmlNode *node = nodes.FindByName(name);
    if (node == MissingNode)
        throw EGmXmlError(LoadResString(SGmXmlNoDocument).arg(fileName, name.toString()));
    return *node;
}

// ---------------------------------------------------------------------------
// TGmXmlNodeAttribute

void TGmXmlNodeAttribute::SetName(QStringView name)
{
    if (!FReadOnly)
        FName = GmXmlImpl::TrimBlanks(name).toString();
}

void TGmXmlNodeAttribute::SetValue(QStringView value)
{
    if (!FReadOnly)
        FValue = GmXmlImpl::TrimBlanks(GmXmlImpl::WithoutQuotes(value)).toString();
}

// ---------------------------------------------------------------------------
// TGmXmlNodeList

TGmXmlNodeList::~TGmXmlNodeList()
{
    // Unique pointers would free a deep tree recursively, one stack frame per
    // level. Take every grandchild out before its parent goes instead.
    std::vector<std::unique_ptr<TGmXmlNode>> pending = std::move(FItems);
    while (!pending.empty()) {
        std::unique_ptr<TGmXmlNode> node = std::move(pending.back());
        pending.pop_back();
        auto &children = node->FChildren.FItems;
        for (auto &child : children)
            pending.push_back(std::move(child));
        children.clear();
    }
}

TGmXmlNode *TGmXmlNodeList::AddElement(QStringView name)
{
    TGmXmlNode *node = OpenElement(name);
    CloseElement();
    return node;
}

TGmXmlNode *TGmXmlNodeList::OpenElement(QStringView tag)
{
    if (FCurrentNode && FCurrentNode->FIsMissing)
        throw EGmXmlError(LoadResString(SGmXmlMissingNodeChanged));
    auto node = std::make_unique<TGmXmlNode>(FCurrentNode);
    node->SetName(tag);
    TGmXmlNode *raw = node.get();
    (FCurrentNode ? FCurrentNode->FChildren.FItems : FItems).push_back(std::move(node));
    FCurrentNode = raw;
    return raw;
}

void TGmXmlNodeList::CloseElement()
{
    if (!FCurrentNode)
        throw EGmXmlError(LoadResString(SGmXmlNoOpenElement));
    if (FCurrentNode->FIsMissing)
        return;
    FCurrentNode = FCurrentNode->FParent;
}

TGmXmlNode *TGmXmlNodeList::FindByName(QStringView name) const
{
    for (const auto &node : FItems)
        if (node->FName == name)
            return node.get();
    return MissingNode;
}

TGmXmlNode *TGmXmlNodeList::GetNode(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= FItems.size())
        throw EGmXmlError(LoadResString(SGmXmlIndexOutOfBounds).arg(index));
    return FItems[static_cast<std::size_t>(index)].get();
}

TGmXmlNode *TGmXmlNodeList::AddNode(std::unique_ptr<TGmXmlNode> node)
{
    if (FCurrentNode && FCurrentNode->FIsMissing)
        throw EGmXmlError(LoadResString(SGmXmlMissingNodeChanged));
    TGmXmlNode *raw = node.get();
    FItems.push_back(std::move(node));
    return raw;
}

// ---------------------------------------------------------------------------
// Escaping

QString GmXmlEscape(QStringView s)
{
    qsizetype extra = 0;
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'&': extra += 4; break;
        case u'<':
        case u'>': extra += 3; break;
        case u'\'': extra += 5; break;
        default: break;
        }
    }
    if (extra == 0)
        return s.toString();
    QString out;
    out.reserve(s.size() + extra);
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'\'': out += u"&pos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

QString GmXmlUnescape(QStringView s)
{
    qsizetype amp = s.indexOf(u'&');
    if (amp < 0)
        return s.toString();
    QString out;
    out.reserve(s.size());
    qsizetype from = 0;
    while (amp >= 0) {
        out += s.sliced(from, amp - from);
        const QStringView rest = s.sliced(amp);
        if (rest.startsWith(u"&amp;")) {
            out += u'&';
            from = amp + 5;
        } else if (rest.startsWith(u"&lt;")) {
            out += u'<';
            from = amp + 4;
        } else if (rest.startsWith(u"&gt;")) {
            out += u'>';
            from = amp + 4;
        } else if (rest.startsWith(u"&pos;")) {
            out += u'\'';
            from = amp + 5;
        } else {
            out += u'&';
            from = amp + 1;
        }
        amp = s.indexOf(u'&', from);
    }
    out += s.sliced(from);
    return out;
}

// ---------------------------------------------------------------------------
// TGmXmlNode


TGmXmlNode::TGmXmlNode(TGmXmlNode *parent) : FChildren(this), FParent(parent) {}

TGmXmlNodeAttribute &TGmXmlNode::Attribute()
{
    if (!FAttribute)
        FAttribute = std::make_unique<TGmXmlNodeAttribute>();
    return *FAttribute;
}

const TGmXmlNodeAttribute &TGmXmlNode::Attribute() const
{
    static const TGmXmlNodeAttribute empty;
    return FAttribute ? *FAttribute : empty;
}

QString TGmXmlNode::Text() const { return FTextBytes ? FromWin1252(FTextBytes->View) : FText; }

void TGmXmlNode::SetText(const QString &text)
{
    if (FIsMissing)
        return;
    FText = text;
    FTextBytes.reset();
}

void TGmXmlNode::SetTextBytes(const QByteArray &bytes)
{
    if (FIsMissing)
        return;
    FText = QString();
    FTextBytes = std::make_unique<TTextBytes>(TTextBytes{bytes, {}});
    FTextBytes->View = QByteArrayView(FTextBytes->Source.constData(), FTextBytes->Source.size());
}

void TGmXmlNode::SetName(QStringView tag)
{
    if (FIsMissing)
        return;
    const GmXmlImpl::TTagParts parts = GmXmlImpl::SplitTag(tag);
    FName = parts.Name.toString();
    if (parts.HasAttribute) {
        Attribute().SetName(parts.AttrName);
        Attribute().SetValue(parts.AttrValue);
    }
}

void TGmXmlNode::SetAsString(QStringView s) { SetText(GmXmlEscape(s)); }

namespace GmXmlImpl {

// Whether a text holds a character that is escaped, a block at a time
// without a branch inside (the compiler widens it): row lists run to
// megabytes.
bool NeedsEscape(QStringView s)
{
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    const auto special = [](char16_t c) { return c == u'&' || c == u'<' || c == u'>' || c == u'\''; };
    qsizetype i = 0;
    constexpr qsizetype Block = 64;
    for (; i + Block <= n; i += Block) {
        bool any = false;
        for (qsizetype k = 0; k < Block; ++k)
            any |= special(p[i + k]);
        if (any)
            return true;
    }
    for (; i < n; ++i)
        if (special(p[i]))
            return true;
    return false;
}

} // namespace GmXmlImpl

void TGmXmlNode::SetAsString(const QString &s)
{
    // Most texts need no escape: they are shared, not copied.
    if (GmXmlImpl::NeedsEscape(s))
        return SetText(GmXmlEscape(s));
    SetText(s);
}

QString TGmXmlNode::GetAsString() const
{
    // Without a reference the text is shared, not copied.
    const QString text = Text();
    return text.contains(u'&') ? GmXmlUnescape(text) : text;
}
void TGmXmlNode::SetAsInteger(qint64 v) { SetText(IntegerToXmlText(v)); }

qint64 TGmXmlNode::GetAsInteger() const
{
    qint64 v = 0;
    return TryParseXmlInteger(Text(), v) ? v : 0;
}

void TGmXmlNode::SetAsFloat(double v) { SetText(FloatToXmlText(v)); }

double TGmXmlNode::GetAsFloat() const
{
    double v = 0;
    return TryParseXmlFloat(Text(), v) ? v : 0.0;
}

void TGmXmlNode::SetAsBoolean(bool v) { SetText(v ? QStringLiteral("1") : QStringLiteral("0")); }
bool TGmXmlNode::GetAsBoolean() const { return GetAsInteger() != 0; }

int TGmXmlNode::Level() const
{
    int level = 0;
    for (const TGmXmlNode *p = FParent; p; p = p->FParent)
        ++level;
    return level;
}


// ---------------------------------------------------------------------------
// Writing and parsing

namespace GmXmlImpl {

// The text being parsed, as characters. Both sources give the parser the
// same characters at the same positions (Windows-1252 has one character per
// byte), so a document reads the same from either.
struct TCharSource
{
    QStringView Text;
    qsizetype Size() const { return Text.size(); }
    // Compared with ASCII only.
    char16_t At(qsizetype i) const { return Text[i].unicode(); }
    qsizetype Find(char16_t c, qsizetype from) const { return Text.indexOf(QChar(c), from); }
    // The characters [from, from + n); valid until the next call.
    QStringView Chars(qsizetype from, qsizetype n) { return Text.sliced(from, n); }
    void StoreText(TGmXmlNode &node, qsizetype from, qsizetype n, TInternCache &cache);
    // Shortcuts of the byte source; characters always take the general way.
    bool PlainName(qsizetype, qsizetype, TInternCache &, QString &) { return false; }
    bool IsPlainName(qsizetype, qsizetype, const QString &) { return false; }
};

// Windows-1252 bytes, widened a tag or a short text at a time; long texts
// stay bytes.
struct TByteSource
{
    // Texts too long to be shared are kept as bytes.
    static constexpr qsizetype LongText = TInternCache::Longest;

    QByteArrayView Bytes;
    // Shares the bytes with the nodes that keep long texts; made on the first
    // one when the caller's bytes are not already shared.
    QByteArray Owner;
    QString Scratch;

    qsizetype Size() const { return Bytes.size(); }
    char16_t At(qsizetype i) const { return char16_t(static_cast<unsigned char>(Bytes[i])); }
    qsizetype Find(char16_t c, qsizetype from) const
    {
        const void *hit = std::memchr(Bytes.data() + from, int(c), size_t(Bytes.size() - from));
        return hit ? static_cast<const char *>(hit) - Bytes.data() : -1;
    }
    QStringView Chars(qsizetype from, qsizetype n)
    {
        // Tags are short and almost always ASCII: widened into one reused buffer.
        const char *p = Bytes.data() + from;
        Scratch.resize(n);
        char16_t *d = reinterpret_cast<char16_t *>(Scratch.data());
        unsigned char high = 0;
        for (qsizetype k = 0; k < n; ++k) {
            high |= static_cast<unsigned char>(p[k]);
            d[k] = static_cast<unsigned char>(p[k]);
        }
        if (high >= 0x80)
            Scratch = FromWin1252(QByteArrayView(p, n));
        return Scratch;
    }
    void StoreText(TGmXmlNode &node, qsizetype from, qsizetype n, TInternCache &cache);

    // Bytes that read the same as Latin-1 as in Windows-1252 (which differ
    // in 0x80..0x9F only).
    bool SameAsLatin1(qsizetype from, qsizetype n) const
    {
        bool same = true;
        for (qsizetype k = from; k < from + n; ++k)
            same &= static_cast<unsigned char>(Bytes[k]) - 0x80u >= 0x20u;
        return same;
    }

    // Most tags are a bare ASCII name ("<Reading>", "</Reading>"): its
    // characters are the bytes, with no blank to trim and no attribute, so
    // it is taken as it is. Anything else goes the general way.
    bool IsPlain(qsizetype from, qsizetype n) const
    {
        if (n <= 0)
            return false;
        for (qsizetype k = from; k < from + n; ++k) {
            const auto c = static_cast<unsigned char>(Bytes[k]);
            const bool letter = (c | 0x20u) - unsigned('a') < 26u;
            const bool digit = c - unsigned('0') < 10u;
            if (!letter && !digit && c != '_' && c != '-' && c != '.' && c != ':')
                return false;
        }
        return true;
    }
    // A start tag's name from [from, from + n) when it is plain.
    bool PlainName(qsizetype from, qsizetype n, TInternCache &cache, QString &name)
    {
        if (!IsPlain(from, n))
            return false;
        name = cache.Get(QLatin1StringView(Bytes.data() + from, n));
        return true;
    }
    // Whether an end tag's plain name [from, from + n) is name.
    bool IsPlainName(qsizetype from, qsizetype n, const QString &name)
    {
        return IsPlain(from, n) && name == QLatin1StringView(Bytes.data() + from, n);
    }
};

} // namespace GmXmlImpl

struct GmXmlParser
{
    // One pass over the text. The cursor of the document's list is the
    // innermost open element, so nesting needs no recursion at any depth.
    template <typename Source>
    static void Parse(TGmXmlNodeList &nodes, Source &text)
    {
        GmXmlImpl::TInternCache cache;
        const qsizetype n = text.Size();
        qsizetype i = 0;
        while (i < n) {
            if (text.At(i) == u'<') {
                const qsizetype close = text.Find(u'>', i + 1);
                if (close < 0)
                    throw EGmXmlError(LoadResString(SGmXmlUnfinishedTag)
                                          .arg(GmXmlImpl::Shown(text.Chars(i, std::min<qsizetype>(n - i, 41)))));
                // The tag is [from, i): '<' ... '>'.
                const qsizetype from = i, size = close + 1 - i;
                i = close + 1;
                const char16_t second = size > 1 ? text.At(from + 1) : u'\0';
                if (second == u'/') {
                    TGmXmlNode *open = nodes.FCurrentNode;
                    if (!open)
                        throw EGmXmlError(LoadResString(SGmXmlUnexpectedEndTag).arg(text.Chars(from, size).toString()));
                    if (!text.IsPlainName(from + 2, size - 3, open->FName)) {
                        const QStringView tag = text.Chars(from, size);
                        const QStringView name = GmXmlImpl::TrimBlanks(tag.sliced(2, tag.size() - 3));
                        if (name != open->FName)
                            throw EGmXmlError(LoadResString(SGmXmlMismatchedEndTag)
                                                  .arg(GmXmlImpl::Shown(name), GmXmlImpl::Shown(open->FName)));
                    }
                    nodes.FCurrentNode = open->FParent;
                } else if (second == u'?' || second == u'!') {
                    // header, processing instruction, comment or declaration
                } else {
                    // "<Name/>" is opened and closed.
                    const bool empty = size > 2 && text.At(from + size - 2) == u'/';
                    TGmXmlNode *parent = nodes.FCurrentNode;
                    QString name;
                    if (text.PlainName(from + 1, size - (empty ? 3 : 2), cache, name))
                        OpenNamed(nodes, std::move(name));
                    else
                        Open(nodes, empty ? text.Chars(from, size - 2) : text.Chars(from, size), cache);
                    if (empty)
                        nodes.FCurrentNode = parent;
                }
            } else {
                qsizetype next = text.Find(u'<', i);
                if (next < 0)
                    next = n;
                if (nodes.FCurrentNode)
                    text.StoreText(*nodes.FCurrentNode, i, next - i, cache);
                i = next;
            }
        }
        if (nodes.FCurrentNode)
            throw EGmXmlError(LoadResString(SGmXmlUnclosedElement).arg(GmXmlImpl::Shown(nodes.FCurrentNode->FName)));
    }

    static void ParseBytes(TGmXmlNodeList &nodes, QByteArrayView bytes, const QByteArray &owner)
    {
        GmXmlImpl::TByteSource source{bytes, owner, {}};
        Parse(nodes, source);
    }

    static void StoreChars(TGmXmlNode &node, QString text)
    {
        node.FText = std::move(text);
        node.FTextBytes.reset();
    }

    static void StoreBytes(TGmXmlNode &node, const QByteArray &owner, QByteArrayView bytes)
    {
        node.FText = QString();
        node.FTextBytes = std::make_unique<TGmXmlNode::TTextBytes>(TGmXmlNode::TTextBytes{owner, bytes});
    }

    // Elements that hold elements mostly hold several (a report item holds
    // a score of settings): room for a few at once rather than one, two,
    // four...
    static void Append(std::vector<std::unique_ptr<TGmXmlNode>> &list, std::unique_ptr<TGmXmlNode> node)
    {
        if (list.empty())
            list.reserve(8);
        list.push_back(std::move(node));
    }

    static void OpenNamed(TGmXmlNodeList &nodes, QString name)
    {
        TGmXmlNode *parent = nodes.FCurrentNode;
        auto node = std::make_unique<TGmXmlNode>(parent);
        node->FName = std::move(name);
        TGmXmlNode *raw = node.get();
        Append(parent ? parent->FChildren.FItems : nodes.FItems, std::move(node));
        nodes.FCurrentNode = raw;
    }

    static void Open(TGmXmlNodeList &nodes, QStringView tag, GmXmlImpl::TInternCache &cache)
    {
        TGmXmlNode *parent = nodes.FCurrentNode;
        auto node = std::make_unique<TGmXmlNode>(parent);
        const GmXmlImpl::TTagParts parts = GmXmlImpl::SplitTag(tag);
        if (!parts.Name.isEmpty() && (QStringView(u"/?!<").contains(parts.Name.front()) || parts.Name.back() == u'/'))
            throw EGmXmlError(LoadResString(SGmXmlBadName).arg(GmXmlImpl::Shown(tag)));
        node->FName = cache.Get(parts.Name);
        if (parts.HasAttribute) {
            node->FAttribute = std::make_unique<TGmXmlNodeAttribute>();
            node->FAttribute->FName = cache.Get(parts.AttrName);
            const QStringView value = GmXmlImpl::TrimBlanks(parts.AttrValue);
            node->FAttribute->FValue = value.contains(u'"')
                                          ? GmXmlImpl::TrimBlanks(GmXmlImpl::WithoutQuotes(value)).toString()
                                          : cache.Get(value);
        }
        TGmXmlNode *raw = node.get();
        Append(parent ? parent->FChildren.FItems : nodes.FItems, std::move(node));
        nodes.FCurrentNode = raw;
    }

    static void AppendOpenTag(QString &out, const TGmXmlNode &node)
    {
        out += u'<';
        out += node.FName;
        if (node.FAttribute && !node.FAttribute->FName.isEmpty()) {
            out += u' ';
            out += node.FAttribute->FName;
            out += u"=\"";
            out += node.FAttribute->FValue;
            out += u'"';
        }
        out += u'>';
    }

    static void AppendCloseTag(QString &out, const TGmXmlNode &node)
    {
        out += u"</";
        out += node.FName;
        out += u'>';
    }

    // What Write appends, near enough to reserve once; no recursion, as in
    // Write, so a deep document cannot exhaust the stack.
    static qsizetype TextSize(const TGmXmlNodeList &nodes, bool autoIndent)
    {
        qsizetype size = 0;
        std::vector<std::pair<const TGmXmlNodeList *, qsizetype>> pending{{&nodes, 0}};
        while (!pending.empty()) {
            const auto [list, level] = pending.back();
            pending.pop_back();
            for (const auto &node : list->FItems) {
                size += 2 * node->FName.size() + 8 + (autoIndent ? 4 * level : 0) + node->FText.size() +
                        node->TextBytes().size();
                if (node->FAttribute)
                    size += node->FAttribute->FName.size() + node->FAttribute->FValue.size() + 4;
                if (!node->FChildren.FItems.empty())
                    pending.push_back({&node->FChildren, level + 1});
            }
        }
        return size;
    }

    // Depth first with an explicit stack of (list, next index).
    static void Write(QString &out, const TGmXmlNodeList &nodes, bool autoIndent)
    {
        using Items = std::vector<std::unique_ptr<TGmXmlNode>>;
        struct Frame
        {
            const Items *List;
            std::size_t Next;
        };
        std::vector<Frame> stack;
        stack.push_back({&nodes.FItems, 0});
        auto indent = [&](std::size_t level) {
            if (autoIndent && level)
                out.append(QString(static_cast<qsizetype>(level * 2), u' '));
        };
        while (!stack.empty()) {
            Frame &frame = stack.back();
            const std::size_t level = stack.size() - 1;
            if (frame.Next == frame.List->size()) {
                stack.pop_back();
                if (!stack.empty()) {
                    const Frame &up = stack.back();
                    indent(level - 1);
                    AppendCloseTag(out, *(*up.List)[up.Next - 1]);
                    out += u"\r\n";
                }
                continue;
            }
            const TGmXmlNode &node = *(*frame.List)[frame.Next++];
            indent(level);
            AppendOpenTag(out, node);
            if (node.FChildren.FItems.empty()) {
                if (node.TextIsBytes())
                    out += FromWin1252(node.FTextBytes->View);
                else
                    out += node.FText;
                AppendCloseTag(out, node);
                out += u"\r\n";
            } else {
                out += u"\r\n";
                stack.push_back({&node.FChildren.FItems, 0});
            }
        }
    }
};

void GmXmlImpl::TCharSource::StoreText(TGmXmlNode &node, qsizetype from, qsizetype n, TInternCache &cache)
{
    GmXmlParser::StoreChars(node, cache.Get(Text.sliced(from, n)));
}

void GmXmlImpl::TByteSource::StoreText(TGmXmlNode &node, qsizetype from, qsizetype n, TInternCache &cache)
{
    if (n <= LongText) {
        if (SameAsLatin1(from, n))
            GmXmlParser::StoreChars(node, cache.Get(QLatin1StringView(Bytes.data() + from, n)));
        else
            GmXmlParser::StoreChars(node, cache.Get(Chars(from, n)));
        return;
    }
    if (Owner.isNull())
        Owner = Bytes.toByteArray();
    GmXmlParser::StoreBytes(node, Owner, QByteArrayView(Owner.constData() + from, n));
}

QString TGmXmlNode::OpenTag() const
{
    QString out;
    GmXmlParser::AppendOpenTag(out, *this);
    return out;
}

QString TGmXmlNode::CloseTag() const { return u"</" + FName + u'>'; }

// ---------------------------------------------------------------------------
// Files

namespace GmXmlFiles {

// The Windows share modes: readers share a file, a writer has it alone.
std::unique_ptr<TPathLock> LockPath(const QString &fileName, bool exclusive, int timeoutMs)
{
    return TPathLock::Acquire(fileName, exclusive ? TPathLock::Exclusive : TPathLock::Shared, timeoutMs);
}

QString BusyReason() { return LoadResString(SGmXmlFileInUse); }

// Between attempts: let the holder of the file run, without waiting long.
void Pause() { QThread::usleep(500); }

} // namespace GmXmlFiles

// ---------------------------------------------------------------------------
// TGmXML

TGmXML::TGmXML(const TGmXmlTimings &timings) : FTimings(timings) {}
TGmXML::~TGmXML() = default;

QString TGmXML::About() const { return QStringLiteral("TGmXML v0.13"); }

QString TGmXML::GetText() const
{
    QString out;
    if (FNodes.FItems.empty())
        return out;
    // One allocation for the whole text: a large document grown step by step
    // is copied over and over.
    out.reserve(GmXmlParser::TextSize(FNodes, FAutoIndent) + 64 + FEncoding.size());
    if (FIncludeHeader) {
        out += u"<?xml version=\"1.0\"";
        if (!FEncoding.isEmpty())
            out += u" encoding=\"" + FEncoding + u'"';
        out += u"?>\r\n";
    }
    GmXmlParser::Write(out, FNodes, FAutoIndent);
    return out;
}

void TGmXML::SetText(QStringView text)
{
    GmXmlImpl::TCharSource source{text};
    GmXmlParser::Parse(FNodes, source);
}

QByteArray TGmXML::SaveToBytes() const { return ToWin1252(GetText()); }

void TGmXML::LoadFromBytes(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        GmXmlParser::ParseBytes(FNodes, bytes, QByteArray());
}

namespace GmXmlFiles {

// Parses bytes the document may share rather than copy.
void LoadShared(TGmXmlNodeList &nodes, const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        GmXmlParser::ParseBytes(nodes, bytes, bytes);
}

} // namespace GmXmlFiles

void TGmXML::LoadFromStream(QIODevice &stream)
{
    const QByteArray bytes = stream.readAll();
    if (auto *file = qobject_cast<QFileDevice *>(&stream); file && file->error() != QFileDevice::NoError)
        throw EFOpenError(file->fileName(), file->errorString());
    GmXmlFiles::LoadShared(FNodes, bytes);
}

void TGmXML::SaveToStream(QIODevice &stream) const
{
    const QByteArray bytes = SaveToBytes();
    if (stream.write(bytes) != bytes.size()) {
        auto *file = qobject_cast<QFileDevice *>(&stream);
        throw EWriteError(file ? file->fileName() : QString(), stream.errorString());
    }
}

void TGmXML::LoadFromFile(const QString &fileName)
{
    GmXmlFiles::LoadShared(FNodes, ReadBytesFromFile(fileName, FTimings));
}

QByteArray TGmXML::ReadBytesFromFile(const QString &fileName, const TGmXmlTimings &timings)
{
    using namespace GmXmlFiles;
    const int timeoutMs = timings.FileRetryMs;
    QElapsedTimer timer;
    timer.start();
    QByteArray bytes;
    {
        const auto lock = LockPath(fileName, false, timeoutMs);
        if (!lock)
            throw EFOpenError(fileName, BusyReason());
        // Only a busy file is waited for; a missing file, a folder or a
        // device fails at once.
        for (;;) {
            const TFileIOResult r = ReadRegularFile(fileName, bytes);
            if (r.Ok())
                break;
            if (!r.Transient || timer.elapsed() >= timeoutMs)
                throw EFOpenError(fileName, r.Reason);
            Pause();
        }
    }
    return bytes;
}

void TGmXML::SaveToFile(const QString &fileName) const { SaveBytesToFile(fileName, SaveToBytes(), FTimings); }

void TGmXML::SaveBytesToFile(const QString &fileName, const QByteArray &bytes, const TGmXmlTimings &timings)
{
    using namespace GmXmlFiles;
    const int timeoutMs = timings.FileRetryMs;
    QElapsedTimer timer;
    timer.start();
    const auto lock = LockPath(fileName, true, timeoutMs);
    if (!lock)
        throw EFCreateError(fileName, BusyReason());
    // Written beside the file and renamed over it: a crash or a full disk
    // leaves the old file, never a half-written one.
    for (;;) {
        const TFileIOResult r = WriteFileAtomically(fileName, bytes);
        if (r.Ok())
            return;
        if (!r.Transient || timer.elapsed() >= timeoutMs) {
            if (r.Creating)
                throw EFCreateError(fileName, r.Reason);
            throw EWriteError(fileName, r.Reason);
        }
        Pause();
    }
}
