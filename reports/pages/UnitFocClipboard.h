#pragma once
// Page items and whole pages on the clipboard, as page XML under a format of
// the program's own, so that they move between pages, reports and running
// copies of the program.
//
// Block of a "Tessaly ReportItem" entry: a 4-byte little-endian signed
// length n, then n bytes of the page XML document as the XML writer makes it.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class TPage;

inline constexpr TResStringRec SCannotOpenClipboard{30160, "SCannotOpenClipboard", "Cannot open clipboard"};

// The format's name as the Windows program registered it, and the MIME type
// that carries it on this platform's clipboard.
inline constexpr const char *ReportItemFormatName = "Tessaly ReportItem";
inline constexpr const char *ReportItemMimeType = "application/x-tessaly-reportitem";

class TfocClipboard
{
public:
    // Nested Open/Close pairs: the first put within one opening replaces the
    // clipboard's whole content, later ones add further formats.
    void Open();
    void Close();
    void Clear();
    int OpenCount() const { return FOpenCount; }

    // Puts the bytes as a length-prefixed block under the format.
    void SetStream(const QByteArray &data, const QString &format);
    // The data of a block under the format; empty when the format is absent.
    // Never reads past the block: a length beyond it is cut to it, a
    // negative one gives nothing.
    QByteArray GetStream(const QString &format);
    bool HasFormat(const QString &format) const;

private:
    void Adding();
    int FOpenCount = 0;
    bool FEmptied = false;
    QMap<QString, QByteArray> FPending; // what this opening has put
};

// The one clipboard object.
TfocClipboard &FocClipboard();

// The page's items (the selected ones, or the whole page with its
// properties) as a "Tessaly ReportItem" entry.
void CopyPageToClipboard(const TPage &page, bool selectedOnly);
// Whether a "Tessaly ReportItem" entry is there to paste.
bool CanPasteReportItems();
// Reads the entry into the page (TPage::LoadFromXml). False when there is
// none. Raises what the load raises (an unknown item class).
bool PastePageFromClipboard(TPage &page, bool clearFirst, bool selectNew);
