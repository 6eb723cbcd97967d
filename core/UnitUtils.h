#pragma once
// Helpers many units share: shell folders and folder enumeration, free names
// for copies and new items, valid file names, the byte-type test, the natural
// order of names, locale-free number texts, the batch-file date format, the
// user-interface language, page thumbnails, and the spreadsheet and mail
// look-ups.
//
// Paths use '/', and folder paths returned here end with '/'.
#include "platform/UnitDateTime.h"
#include "platform/UnitLocale.h"
#include "core/UnitReportPageIntf.h"
#include "platform/UnitResString.h"
#include "platform/UnitShellFolders.h"
#include "platform/UnitUIFont.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QFont;
class QFontMetrics;
class QPainter;

// Texts of this unit.
inline constexpr TResStringRec SCopyOf{1001, "SCopyOf", "Copy of %s"};
inline constexpr TResStringRec SCopyNOf{1002, "SCopyNOf", "Copy (%d) of %s"};
inline constexpr TResStringRec STooManyCopies{1003, "STooManyCopies", "Unable to copy, too many \"Copy of\" files"};
inline constexpr TResStringRec STooManyDefaultNames{1004, "STooManyDefaultNames",
                                                    "Unable to create file/folder, too many default named items."};
inline constexpr TResStringRec SInvalidFloat{1005, "SInvalidFloat", "'%s' is not a valid floating point value"};
inline constexpr TResStringRec SInvalidDateTime{1006, "SInvalidDateTime", "'%s' is not a valid date and time"};

// ---- Files and folders -------------------------------------------------

// The shell folder (CSIDL_PERSONAL, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA,
// CSIDL_COMMON_APPDATA, CSIDL_TEMP) without a trailing '/'; empty when there
// is none. The Create form makes a missing folder.
QString GetShellFolder(int csidl);
QString GetShellFolderCreate(int csidl);
// The local application data folder (made when missing), else the roaming
// one; with a trailing '/'.
QString GetAppDataFolder();
// The temporary folder with a trailing '/'.
QString GetTempFolder();

// File attributes as the Windows program knows them.
inline constexpr std::uint32_t faReadOnly = 0x01;
inline constexpr std::uint32_t faHidden = 0x02;
inline constexpr std::uint32_t faSysFile = 0x04;
inline constexpr std::uint32_t faDirectory = 0x10;
inline constexpr std::uint32_t faArchive = 0x20;
// A symbolic link (with faDirectory when it points at a folder). Recursive
// walks must not descend into such entries.
inline constexpr std::uint32_t faSymLink = 0x400;

// Result codes of the folder enumeration (the Windows error numbers).
namespace FindResult {
inline constexpr int Success = 0;
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int InvalidHandle = 6;
inline constexpr int NoMoreFiles = 18;
} // namespace FindResult

struct TSearchState;

struct TSearchRec
{
    std::int32_t Time = 0; // last write, local DOS date-time
    std::uint32_t Size = 0; // low 32 bits
    std::uint32_t Attr = 0;
    QString Name;
    int FindHandle = -1; // -1 when closed
    qint64 FullSize = 0;
    std::shared_ptr<TSearchState> State;
};

// Enumerates the entries of a folder that match a pattern ("folder/*",
// "folder/*.tsb"; '*' and '?' in the last part, case ignored, "*.*" matches
// every name). Hidden and system entries are found too, and "*" also finds
// "." and "..". Returns 0 with the first entry in `rec`, or an error code
// (FindResult::FileNotFound when nothing matches, FindResult::PathNotFound
// when the folder is missing). Close with FindCloseEntry; closing twice is harmless.
int FindFirstEntry(const QString &pattern, TSearchRec &rec);
int FindNextEntry(TSearchRec &rec); // FindResult::NoMoreFiles at the end
void FindCloseEntry(TSearchRec &rec);

// True when the folder holds a sub-folder (other than "." and "..").
bool HasSubfolders(const QString &folder);
// A file or a folder of that path exists.
bool PathExists(const QString &path);
// By the lower-cased extension: ".jpg", ".bmp", ".wmf", ".emf"; ".pdf".
bool IsImageFile(const QString &path);
bool IsPdfFile(const QString &path);

// ---- Names ---------------------------------------------------------------

// The file name without folder ('/' or '\') and without extension.
QString ExtractFileNameNoExt(const QString &path);
// The text without its characters below code 32.
QString StripControlChars(const QString &text);
// Removes leading and trailing characters below '/' (blanks, dots, hyphens
// and the like), then replaces each of " * / : < > ? \ | (and NUL, which no
// file name can hold) by a blank.
QString MakeValidFileName(const QString &name);
// False for " * / : < > ? \ |.
bool IsValidFileNameChar(QChar c);
// The first free name of "Copy of <name>", "Copy (2) of <name>" ... "Copy
// (200) of <name>" in the path's folder (texts in the user-interface
// language). A folder path ending with '/' gives a folder path ending with
// '/'. Raises Exception when all are taken.
QString MakeCopyName(const QString &path);
// folder + base + ext when free, else the first free folder + base + " (n)"
// + ext for n = 2..200; raises Exception when all are taken.
QString MakeUniqueName(const QString &folder, const QString &base, const QString &ext);
// Lower case (user's locale), then the first character of every run of
// letters and digits in upper case.
QString ProperCase(const QString &text);

// ---- Text, numbers and dates ---------------------------------------------

// Lead bytes of an ANSI code page. The program's code page (Windows-1252) is
// single-byte: no lead bytes.
using TLeadByteTable = std::array<bool, 256>;
const TLeadByteTable &SystemLeadBytes();

// 0 single byte, 1 lead byte, 2 trail byte of a double-byte character.
// CharByteType: 0-based position in a null-terminated text; ByteTypeAt:
// 1-based position in a byte string. A null or empty text, the terminating
// zero and positions outside the text are 0.
int CharByteType(const char *text, int index, const TLeadByteTable &leadBytes = SystemLeadBytes());
int ByteTypeAt(const QByteArray &text, int index, const TLeadByteTable &leadBytes = SystemLeadBytes());

// 1-based index of the first character of `text` that is in `delimiters`, 0 when none.
int FirstDelimiter(const QString &delimiters, const QString &text);
// 1-based index of the first character that is not '0'..'9', 0 when all are digits.
int FirstNonDigit(const QString &text);

// Natural order of names: the texts case-insensitively, except that when
// both have their first digit at the same place and agree before it, that
// first run of digits compares by value ("file2" < "file10"). Runs of any
// length compare correctly.
int CompareNatural(const QString &a, const QString &b);

// The text when it fits `width` pixels, else shortened at the end (a
// character of two UTF-16 units as a whole) until it fits with "..."
// appended; empty when nothing fits.
QString TruncateToWidth(const QFontMetrics &metrics, const QString &text, int width);
// The same with any measure of a text's width in pixels.
QString TruncateToWidth(const std::function<int(const QString &)> &textWidth, const QString &text, int width);

// A text in a code page: 1252 (Windows), 850 (OEM), 28591 (ISO-8859-1),
// 20127 (US-ASCII) or 65001 (UTF-8); unmappable characters become '?'.
// Empty for an empty text or an unsupported code page.
QByteArray WideToAnsi(const QString &text, unsigned codePage);
// Windows-1252 bytes as UTF-8; the bytes unchanged when that yields nothing.
QByteArray ToUtf8(const QByteArray &ansi);

// Numbers with '.' as decimal separator (the XML number rules). The readers
// without a default raise EConvertError.
double StrToFloatDot(const QString &text);
double StrToFloatAnySep(const QString &text); // ',' read as '.'
double StrToFloatDefDot(const QString &text, double def);
bool TryStrToFloatDot(const QString &text, double &value);

// "yyyy-mm-dd hh:nn:ss".
QString FormatXmlDateTime(TDateTime value);
// The reverse by fixed positions (year 1-4, month 6-7, day 9-10, hour 12-13,
// minute 15-16, second 18-19); raises EConvertError when a field is not a
// number or the moment does not exist.
TDateTime ParseXmlDateTime(const QString &text);

// ---- User interface, language, shell ---------------------------------------

// UIFontName, UIAltFontName, InitUIFontNames: platform/UnitUIFont.h.

// Sets a font's point size; a size that gives no height becomes one pixel.
void SetFontSize(QFont &font, int pointSize);

// Draws a bitmap stretched to the screen's size into a new picture
// (metafile), then that picture stretched into `rect` of the painter. An
// empty screen size takes the primary screen's, else the bitmap's.
void StretchDrawAsMetafile(QPainter &canvas, const QRect &rect, const QImage &bitmap,
                           QSize screenSize = QSize());
// A quarter of the width and height: every pixel the per-channel average
// (rounded down) of its 4 by 4 block. The result is RGB888.
QImage ShrinkBitmap4x(const QImage &source);
// A page thumbnail of quality 0 (averaged), 1 (stretched) or 2 (none: only
// the mask). `thumbnail` and `mask` keep their size; the mask is the window
// colour with the page's rectangle black.
void DrawPageThumbnail(IReportPage &page, int quality, QImage &thumbnail, QImage &mask,
                       const QColor &windowColor = QColor(Qt::white));

// The machine-wide language: local machine "Software\Vostrel\Tessaly\Language",
// value "LocaleID" (text or number), else the user's default locale.
LCID GetInstalledLocale();
// The user-interface language: the first installed language whose code is a
// switch of the command line ("-DE", "/de"), else the current user's
// "Software\Vostrel\Tessaly" section "Settings" value "LocaleID", else
// GetInstalledLocale. A language whose ANSI code page is not the program's
// gives the localizer's default language.
LCID GetLanguageLocale(const QStringList &arguments);
LCID GetLanguageLocale(); // with the application's arguments
QString GetInstalledLanguageCode();
QString GetLanguageCode(const QStringList &arguments);
QString GetLanguageCode();

// The desktop's default program for ".xls" files (full path); empty when none.
QString GetExcelPath();
// Opens the file in that program, without waiting; False when there is none
// or it cannot start.
bool OpenInExcel(const QString &fileName);
// Mail can be handed over: "xdg-email" is installed.
bool IsMapiAvailable();
