#pragma once
// Names of files and folders: valid names, free names for copies and new
// items, natural order, the byte-type test of code-page texts and texts cut
// to a width.
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

class QFontMetrics;

// Texts of this unit.
inline constexpr TResStringRec SCopyOf{1001, "SCopyOf", "Copy of %s"};
inline constexpr TResStringRec SCopyNOf{1002, "SCopyNOf", "Copy (%d) of %s"};
inline constexpr TResStringRec STooManyCopies{1003, "STooManyCopies", "Unable to copy, too many \"Copy of\" files"};
inline constexpr TResStringRec STooManyDefaultNames{1004, "STooManyDefaultNames",
                                                    "Unable to create file/folder, too many default named items."};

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
int CompareNatural(QStringView a, QStringView b);

// The text when it fits `width` pixels, else shortened at the end (a
// character of two UTF-16 units as a whole) until it fits with "..."
// appended; empty when nothing fits.
QString TruncateToWidth(const QFontMetrics &metrics, const QString &text, int width);
// The same with any measure of a text's width in pixels.
QString TruncateToWidth(const std::function<int(const QString &)> &textWidth, const QString &text, int width);
