/*
 * Writes a report to disk as Rich Text, with each page held as a hexadecimal metafile picture.
 * BeginDocument opens the stream and writes the prologue, AddPage gathers a page in Lines and
 * sends it through WriteLine, and EndDocument closes the outer group and commits. WriteLine is the
 * one path to the stream, so FWritten holds the byte count that the size limit is tested against.
 * PageCount decides whether a page sets up the paper or starts a new section.
 */
#include "core/export/UnitRTFExport.h"

#include "core/text/UnitPerformance.h"
#include "platform/UnitCodePage.h"
#include "platform/UnitFileErrors.h"

#include <QSaveFile>

#include <cmath>

TRTFExport::TRTFExport() = default;

// Defined here because Stream's deleter needs the complete QSaveFile, which the header only
// forward-declares.
TRTFExport::~TRTFExport() = default;

int TRTFExport::MmToTwips(double mm)
{
    // An A4 page of 210 by 297 mm gives 11907 by 16840 twips.
    return int(std::lround(mm * 56.7));
}

void TRTFExport::BeginDocument(const QString &fileName)
{
    Stream = std::make_unique<QSaveFile>(fileName);
    FFileName = fileName;
    FWritten = 0;
    if (!Stream->open(QIODevice::WriteOnly)) {
        const QString reason = Stream->errorString();
        Stream.reset();
        throw EFCreateError(fileName, reason);
    }
    WriteLine(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2057{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"));
    WriteLine(QStringLiteral("{\\*\\generator Tessaly 1.00;}"));
    WriteLine(QStringLiteral("\\viewkind4\\uc1\\pard\\f0\\fs20"));
    PageCount = 0;
}

void TRTFExport::WriteLine(const QString &text)
{
    if (!Stream)
        throw EWriteError(FFileName, QStringLiteral("no document is open"));
    const QByteArray bytes = ToWin1252(text) + "\r\n";
    if (Stream->write(bytes) != bytes.size())
        throw EWriteError(FFileName, Stream->errorString());
    FWritten += bytes.size();
}

void TRTFExport::AppendPictureData(const QByteArray &metafile)
{
    // The header's size field (words) says how long the metafile is.
    if (metafile.size() < 18)
        throw Exception(LoadResStringCached(SRTFNoMetafileData));
    const auto b = [&](int i) { return std::uint32_t(std::uint8_t(metafile[i])); };
    // The size is a little-endian 32-bit word count at byte offset 6, so a stated 38 words means
    // 76 bytes.
    const quint64 stated = quint64(b(6) | (b(7) << 8) | (b(8) << 16) | (b(9) << 24)) * 2;
    if (quint64(metafile.size()) < stated)
        throw Exception(LoadResStringCached(SRTFNoMetafileData));
    const QByteArray hex = metafile.toHex();
    for (qsizetype at = 0; at < hex.size(); at += 80)
        Lines << QString::fromLatin1(hex.mid(at, 80));
}

void TRTFExport::AddPage(const QByteArray &metafile, bool landscape, int widthMm, int heightMm)
{
    // The page is gathered before it is written, so metafile data that AppendPictureData refuses
    // throws before a byte of this page reaches the stream.
    Lines.clear();
    const int w = MmToTwips(widthMm);
    const int h = MmToTwips(heightMm);
    const QString picture = QStringLiteral("{\\pict\\wmetafile8\\picwgoal%1\\pichgoal%2 ").arg(w).arg(h);
    if (PageCount == 0) {
        if (landscape)
            Lines << QStringLiteral("\\lndscpsxn");
        Lines << QStringLiteral("\\paperw%1\\paperh%2\\margl0\\margr0\\margt0\\margb0").arg(w).arg(h);
        Lines << picture;
        AppendPictureData(metafile);
        Lines << QStringLiteral("}") << QStringLiteral("\\par");
    } else {
        Lines << QStringLiteral("{\\f1\\fs20 \\sect}") << QStringLiteral("\\sectd");
        if (landscape)
            Lines << QStringLiteral("\\lndscpsxn");
        Lines << QStringLiteral("\\pgwsxn%1\\pghsxn%2").arg(w).arg(h);
        Lines << QStringLiteral("{\\f1\\fs20");
        Lines << picture;
        AppendPictureData(metafile);
        Lines << QStringLiteral("}") << QStringLiteral("\\par") << QStringLiteral("}");
    }
    for (const QString &line : std::as_const(Lines))
        WriteLine(line);
    // Tested after the page has gone out: the page that crosses the limit throws and is not
    // counted.
    if (FWritten > MaxDocumentBytes)
        throw Exception(LoadResStringCached(SRTFTooManyPages));
    ++PageCount;
}

void TRTFExport::EndDocument()
{
    WriteLine(QStringLiteral("}"));
    // Moving the stream out of the member closes the document even when commit fails; WriteLine
    // then throws until the next BeginDocument.
    std::unique_ptr<QSaveFile> file = std::move(Stream);
    if (!file->commit())
        throw EWriteError(FFileName, file->errorString());
}
