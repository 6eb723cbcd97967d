#pragma once
// Writes a document's file bytes straight, without building its elements:
// exactly what TGmXML::SaveToBytes gives for the same elements (header, two
// blanks per level, CR LF, texts escaped as GmXmlEscape and encoded as
// Windows-1252). For large files, whose element tree and whole-document
// QString cost more than the bytes themselves.
//
//   TGmXmlWriter w("ISO-8859-1");
//   w.OpenElement("Batches");
//   w.AddString("Description", text);
//   w.BeginText("DataValue"); w.AppendPlain("\"1.5\""); w.EndText();
//   w.CloseElement();
//   w.SaveToFile(fileName);
//
// Element names are plain ASCII and written as they stand.
#include "core/UnitCoreTimings.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TGmXmlWriter
{
public:
    // encoding: the label of the header, as TGmXML::SetEncoding (none when
    // empty); timings: how long SaveToFile waits for a busy file.
    explicit TGmXmlWriter(std::string_view encoding = {}, const TGmXmlTimings &timings = {});

    // Room for about this many bytes in all.
    void Reserve(qsizetype bytes);

    // An element with children: OpenElement, the children, CloseElement. One
    // that gets no child is written as an empty leaf ("<Tags></Tags>").
    void OpenElement(std::string_view name);
    void CloseElement();

    // Leaves. Texts are escaped and encoded; numbers as SetAsInteger,
    // SetAsFloat and SetAsBoolean write them.
    void AddString(std::string_view name, QStringView text);
    void AddInteger(std::string_view name, qint64 value);
    void AddFloat(std::string_view name, double value);
    void AddBoolean(std::string_view name, bool value);

    // A leaf whose text comes in pieces: BeginText, Append..., EndText.
    void BeginText(std::string_view name);
    // Escaped and encoded.
    void AppendEscaped(QStringView text);
    // In double quotes with every quote inside doubled (AppendQuoted of
    // core/UnitCommaText.h), then escaped and encoded.
    void AppendQuoted(QStringView item);
    // Bytes the caller knows need no escape (no '&' '<' '>' '\'').
    void AppendPlain(std::string_view bytes);
    // Room for size more bytes of text; Commit(end) keeps those written up
    // to end. For numbers written in place.
    char *Room(std::size_t size)
    {
        if (std::size_t(FCapacity - FSize) < size)
            Grow(size);
        return FData + FSize;
    }
    void Commit(const char *end) { FSize = end - FData; }
    void EndText();

    // The bytes so far.
    QByteArray Bytes() const { return QByteArray(FData, FSize); }
    // Replaces the file with the bytes, as TGmXML::SaveToFile does.
    void SaveToFile(const QString &fileName);

private:
    struct TOpen
    {
        std::string Name;
        bool HasChildren = false;
    };
    void StartLine();
    void PutTag(std::string_view name, bool close);
    void Grow(std::size_t size);

    std::string FEncoding;
    TGmXmlTimings FTimings;
    std::vector<TOpen> FOpen;
    QByteArray FBuffer; // its size is the capacity; FSize bytes are written
    char *FData = nullptr;
    qsizetype FSize = 0;
    qsizetype FCapacity = 0;
};
