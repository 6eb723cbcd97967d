#pragma once
// A report as a Rich Text Format document: one section per page, each
// holding the page as one Windows-metafile picture (hexadecimal data).
//
//   TRTFExport rtf;
//   rtf.BeginDocument("/tmp/report.rtf");
//   rtf.AddPage(TWmfWriter(...).Bytes(), false, 210, 297);
//   rtf.EndDocument();    // the document appears under its name only now
//
// The document is written beside its name and renamed by EndDocument: a
// document abandoned half way (an exception, the size limit) leaves no file
// and keeps an earlier one of that name.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QSaveFile;

inline constexpr TResStringRec SRTFTooManyPages{4700, "SRTFTooManyPages",
                                                "Unable to create an RTF file, too many pages."};
inline constexpr TResStringRec SRTFNoMetafileData{4701, "SRTFNoMetafileData", "Could not retrieve metafile data"};

class TRTFExport
{
public:
    TRTFExport();
    ~TRTFExport();
    TRTFExport(const TRTFExport &) = delete;
    TRTFExport &operator=(const TRTFExport &) = delete;

    // The lines of the page being built.
    QStringList Lines;
    int PageCount = 0;

    // Largest document: past it AddPage raises SRTFTooManyPages.
    static constexpr qint64 MaxDocumentBytes = 33554432;

    void BeginDocument(const QString &fileName);
    // metafile: the page as Windows-metafile bytes (TWmfWriter); sizes in
    // whole millimetres.
    void AddPage(const QByteArray &metafile, bool landscape, int widthMm, int heightMm);
    void EndDocument();
    void WriteLine(const QString &text);
    // The metafile as lower-case hexadecimal lines of 80 digits.
    void AppendPictureData(const QByteArray &metafile);

    // Millimetres to twips (x 56.7, to the nearest).
    static int MmToTwips(double mm);
    qint64 DocumentSize() const { return FWritten; }

private:
    std::unique_ptr<QSaveFile> Stream;
    QString FFileName;
    qint64 FWritten = 0;
};
