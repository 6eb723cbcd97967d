#pragma once
// The two single-byte code pages of the files users bring from Windows:
// Windows-1252 for text in files (even where a header names ISO-8859-1) and
// OEM 850 for ZIP entry names.
//
// Decoding never fails: every byte has a character. In Windows-1252 the five
// bytes without a character (0x81 0x8D 0x8F 0x90 0x9D) decode to the control
// characters U+0081 etc., so any byte string survives decode + encode.
// Encoding writes '?' for a character the page does not have (one '?' per
// character, also for a surrogate pair or a lone surrogate).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

QByteArray ToWin1252(QStringView s);
// The Windows-1252 byte of one character from U+0080 up; 0 when the page has
// none (writers that encode as they go).
unsigned char Win1252Byte(char16_t c);
QString FromWin1252(QByteArrayView b);

QByteArray ToOem850(QStringView s);
QString FromOem850(QByteArrayView b);
