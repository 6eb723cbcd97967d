#pragma once
// The small XML document behind every file the program keeps: elements,
// element text and at most one attribute per element. It reads back exactly
// what it writes, and reads leniently what the Windows program wrote.
//
// Writer:  TGmXML doc; auto *root = doc.Nodes().AddElement(u"Gauges");
//          root->Children().AddElement(u"Name")->SetAsString(...); doc.SaveToFile(f);
// Reader:  doc.LoadFromFile(f); auto *root = doc.Nodes().FindByName(u"Gauges");
//          root->Children().FindByName(u"Name")->GetAsString();
// FindByName never returns null: an absent element is MissingNode, whose
// texts read empty, numbers 0 and children absent again.
#include "core/UnitCoreTimings.h"
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <atomic>
#include <memory>
#include <vector>

class QIODevice;
class TGmXmlNode;

inline constexpr TResStringRec SGmXmlUnexpectedEndTag{
    1910, "SGmXmlUnexpectedEndTag", "Invalid XML: the end tag \"%1\" has no open element"};
inline constexpr TResStringRec SGmXmlIndexOutOfBounds{
    1915, "SGmXmlIndexOutOfBounds", "List index out of bounds (%1)"};
inline constexpr TResStringRec SGmXmlFileInUse{
    1914, "SGmXmlFileInUse", "The file is in use by another user of it."};
inline constexpr TResStringRec SGmXmlNoOpenElement{
    1913, "SGmXmlNoOpenElement", "Invalid XML: no element is open"};
inline constexpr TResStringRec SGmXmlMissingNodeChanged{
    1911, "SGmXmlMissingNodeChanged", "Cannot add an element to a missing XML element"};
inline constexpr TResStringRec SGmXmlReadError{
    1912, "SGmXmlReadError", "Cannot read XML stream. %1"};
inline constexpr TResStringRec SGmXmlMismatchedEndTag{
    1916, "SGmXmlMismatchedEndTag", "Invalid XML: the end tag \"%1\" closes the element \"%2\""};
inline constexpr TResStringRec SGmXmlUnclosedElement{
    1917, "SGmXmlUnclosedElement", "Invalid XML: the text ends before the element \"%1\" is closed"};
inline constexpr TResStringRec SGmXmlUnfinishedTag{
    1918, "SGmXmlUnfinishedTag", "Invalid XML: the text ends inside the tag \"%1\""};
inline constexpr TResStringRec SGmXmlBadName{
    1919, "SGmXmlBadName", "Invalid XML: the tag \"%1\" does not name an element"};
inline constexpr TResStringRec SGmXmlNoDocument{
    5000, "SGmXmlNoDocument", "\"%1\" is empty or damaged: it holds no \"%2\" element"};

// A text that cannot be taken as a document: cut short or damaged.
class EGmXmlError : public Exception
{
public:
    using Exception::Exception;
};

class TGmXmlNodeAttribute
{
public:
    const QString &Name() const { return FName; }
    const QString &Value() const { return FValue; }
    // Stored trimmed of blanks.
    void SetName(QStringView name);
    void SetName(const QString &name) { SetName(QStringView(name)); }
    // Stored trimmed, with every double quote removed.
    void SetValue(QStringView value);
    void SetValue(const QString &value) { SetValue(QStringView(value)); }

private:
    friend class TGmXmlNode;
    friend struct GmXmlParser;
    friend struct GmXmlMissing;
    QString FName;
    QString FValue;
    bool FReadOnly = false; // the attribute of MissingNode
};

class TGmXmlNodeList
{
public:
    // owner: the node whose Children this is (the cursor starts there), or
    // null for a document's top-level list.
    explicit TGmXmlNodeList(TGmXmlNode *owner = nullptr) : FCurrentNode(owner) {}
    // Frees the elements last first, without recursion: a document nested a
    // million levels deep frees in constant stack.
    ~TGmXmlNodeList();
    TGmXmlNodeList(const TGmXmlNodeList &) = delete;
    TGmXmlNodeList &operator=(const TGmXmlNodeList &) = delete;

    // OpenElement then CloseElement: a new child of the cursor.
    TGmXmlNode *AddElement(QStringView name);
    TGmXmlNode *AddElement(const QString &name) { return AddElement(QStringView(name)); }
    // A new node named after a start tag or a plain name, appended to the
    // cursor's children (or to this list when the cursor is null); it becomes
    // the cursor.
    TGmXmlNode *OpenElement(QStringView tag);
    TGmXmlNode *OpenElement(const QString &tag) { return OpenElement(QStringView(tag)); }
    // The cursor moves to its parent. Raises EGmXmlError when it is null.
    void CloseElement();
    // The first element with exactly this name, MissingNode when none.
    TGmXmlNode *FindByName(QStringView name) const;
    TGmXmlNode *FindByName(const QString &name) const { return FindByName(QStringView(name)); }

    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EGmXmlError for an index outside 0..Count-1.
    TGmXmlNode *GetNode(int index) const;
    TGmXmlNode *FirstNode() const { return FItems.empty() ? nullptr : FItems.front().get(); }
    TGmXmlNode *AddNode(std::unique_ptr<TGmXmlNode> node);
    TGmXmlNode *CurrentNode() const { return FCurrentNode; }

    // Range-for over the elements.
    class const_iterator
    {
    public:
        using Base = std::vector<std::unique_ptr<TGmXmlNode>>::const_iterator;
        explicit const_iterator(Base it) : FIt(it) {}
        TGmXmlNode *operator*() const { return FIt->get(); }
        const_iterator &operator++() { ++FIt; return *this; }
        bool operator!=(const const_iterator &o) const { return FIt != o.FIt; }
        bool operator==(const const_iterator &o) const { return FIt == o.FIt; }

    private:
        Base FIt;
    };
    const_iterator begin() const { return const_iterator(FItems.begin()); }
    const_iterator end() const { return const_iterator(FItems.end()); }

private:
    friend class TGmXmlNode;
    friend class TGmXML;
    friend struct GmXmlParser;
    TGmXmlNode *FCurrentNode;
    std::vector<std::unique_ptr<TGmXmlNode>> FItems;
};

class TGmXmlNode
{
public:
    explicit TGmXmlNode(TGmXmlNode *parent);
    virtual ~TGmXmlNode() = default;
    TGmXmlNode(const TGmXmlNode &) = delete;
    TGmXmlNode &operator=(const TGmXmlNode &) = delete;

    TGmXmlNodeList &Children() { return FChildren; }
    const TGmXmlNodeList &Children() const { return FChildren; }
    // Every element has one attribute, empty when the tag had none. It is
    // made on first write, so elements without one stay small.
    TGmXmlNodeAttribute &Attribute();
    const TGmXmlNodeAttribute &Attribute() const;
    const QString &Name() const { return FName; }
    TGmXmlNode *Parent() const { return FParent; }
    // The text as stored: escaped.
    QString Text() const;
    void SetText(const QString &text);
    // A long text read from the bytes of a file stays in those bytes
    // (Windows-1252, escaped) until asked for: row lists run to megabytes and
    // their readers take the bytes as they are. TextBytes is empty for a
    // text held as characters.
    bool TextIsBytes() const { return FTextBytes != nullptr; }
    QByteArrayView TextBytes() const { return FTextBytes ? FTextBytes->View : QByteArrayView(); }
    // Stores a text given as Windows-1252 bytes, escaped (what Text widens).
    void SetTextBytes(const QByteArray &bytes);
    bool IsMissing() const { return FIsMissing; }

    // Name and attribute from the text of a start tag ('<Batch id="3">') or a
    // plain name.
    virtual void SetName(QStringView tag);
    void SetName(const QString &tag) { SetName(QStringView(tag)); }

    void SetAsString(QStringView s);
    void SetAsString(const QString &s);
    QString GetAsString() const;
    void SetAsInteger(qint64 v);
    qint64 GetAsInteger() const;     // 0 when the text is not an integer
    void SetAsFloat(double v);
    double GetAsFloat() const;       // 0 when the text is not a number
    void SetAsBoolean(bool v);       // "1" / "0"
    bool GetAsBoolean() const;       // an integer other than 0

    bool IsLeaf() const { return FChildren.FItems.empty(); }
    int Level() const;
    QString OpenTag() const;
    QString CloseTag() const;

private:
    friend class TGmXmlNodeList;
    friend struct GmXmlParser;
    friend struct GmXmlMissing;
    TGmXmlNodeList FChildren;
    std::unique_ptr<TGmXmlNodeAttribute> FAttribute;
    QString FName;
    TGmXmlNode *FParent;
    QString FText;
    // When the text is held as bytes (FText is then empty): a view into the
    // bytes it shares, usually the whole file's. Apart, so other nodes stay small.
    struct TTextBytes
    {
        QByteArray Source;
        QByteArrayView View;
    };
    std::unique_ptr<TTextBytes> FTextBytes;
    bool FIsMissing = false;
};

// The element every failed lookup returns. Shared by all threads and never
// changed: texts, names and attributes written to it are ignored, and adding
// an element under it raises EGmXmlError.
extern TGmXmlNode *const MissingNode;

// The element a file of one kind holds at its top ("Batches", "Report"). A
// file without it (empty, not XML, or a document of another kind) holds no
// such document and is damaged: EGmXmlError naming the file and the element.
const TGmXmlNode &RequireTopElement(const TGmXmlNodeList &nodes, QStringView name, const QString &fileName);

// Escaping of element texts: "&" "<" ">" "'" become "&amp;" "&lt;" "&gt;"
// and "&pos;" (not "&apos;": files in use hold it); the reverse translates
// exactly these four in one pass and leaves other references alone.
QString GmXmlEscape(QStringView s);
QString GmXmlUnescape(QStringView s);

class TGmXML
{
public:
    // timings: how long LoadFromFile and SaveToFile wait for a busy file.
    explicit TGmXML(const TGmXmlTimings &timings = {});
    ~TGmXML();
    TGmXML(const TGmXML &) = delete;
    TGmXML &operator=(const TGmXML &) = delete;

    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool v) { FAutoIndent = v; }
    // A label written into the header, never used to convert text.
    const QString &Encoding() const { return FEncoding; }
    void SetEncoding(const QString &v) { FEncoding = v; }
    bool IncludeHeader() const { return FIncludeHeader; }
    void SetIncludeHeader(bool v) { FIncludeHeader = v; }
    QString About() const;
    void SetAbout(const QString &) {}

    TGmXmlNodeList &Nodes() { return FNodes; }
    const TGmXmlNodeList &Nodes() const { return FNodes; }

    // The document as text: CR LF after every line, two blanks per level.
    QString GetText() const;
    // Parses a text into Nodes, adding to what is there. A damaged text
    // raises EGmXmlError (what was built so far stays, but is not the
    // document): an end tag with no open element or another element's name,
    // a tag cut off by the end of the text, elements still open at the end,
    // a start tag whose name begins with '/', '?', '!' or '<' or ends with '/'
    // (written back, it would read as another kind of tag).
    // "<Name/>" is an empty element; "<!...>" and "<?...?>" are skipped.
    void SetText(QStringView text);

    // Bytes on disk are Windows-1252.
    QByteArray SaveToBytes() const;
    void LoadFromBytes(QByteArrayView bytes);

    // Reads the whole file, sharing it with other readers only. Only a
    // regular file is read; a missing file, a folder or a device fails at
    // once (EFOpenError with the system's reason), a busy one is retried until
    // the document's FileRetryMs has passed. A damaged text raises
    // EGmXmlError (see SetText).
    void LoadFromFile(const QString &fileName);
    // The bytes LoadFromFile parses, read the same way: for readers of
    // large files that take the usual form without a document.
    static QByteArray ReadBytesFromFile(const QString &fileName, const TGmXmlTimings &timings = {});
    // Writes the whole text beside the file and renames it over, holding the
    // file exclusively. Failures name the system's reason: EFCreateError when
    // the new file cannot be made, EWriteError when writing it fails; the old
    // file stays as it was. Only a busy file is retried (FileRetryMs).
    void SaveToFile(const QString &fileName) const;
    // The same for bytes made without a document (writers of large files
    // that give exactly what SaveToBytes would).
    static void SaveBytesToFile(const QString &fileName, const QByteArray &bytes, const TGmXmlTimings &timings = {});
    void LoadFromStream(QIODevice &stream);
    void SaveToStream(QIODevice &stream) const;

private:
    TGmXmlTimings FTimings;
    bool FAutoIndent = true;
    QString FEncoding;
    bool FIncludeHeader = true;
    TGmXmlNodeList FNodes;
};
