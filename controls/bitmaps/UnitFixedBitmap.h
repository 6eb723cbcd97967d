#pragma once
// A bitmap that also loads 24-bit BMP files written with a gap between their
// 40-byte header and their pixels (some scanners and old editors did), and
// the picture-format table through which ".bmp" files are loaded.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

inline constexpr TResStringRec SBitmapNotValid{20100, "SBitmapNotValid", "Bitmap image is not valid"};
inline constexpr TResStringRec SBitmaps{20101, "SBitmaps", "Bitmaps"};

class TFixedBitmap
{
public:
    // A missing file does nothing (the picture stays as it was). Files of
    // the gap kind (24 bits, pixel offset not 54, header size below 36 or no
    // colours-used count) are rebuilt with the pixels right behind the
    // header before loading. Raises EInvalidGraphic for a file the loader
    // refuses, before or after that repair.
    void LoadFromFile(const QString &fileName);
    // The same for a file's bytes.
    void LoadFromBytes(const QByteArray &bytes);

    const QImage &Image() const { return FImage; }
    bool Empty() const { return FImage.isNull(); }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }

    // The bytes handed to the loader for a file: the file itself, or the
    // rebuilt image for files of the gap kind. Raises EInvalidGraphic when
    // the repair would need bytes the file does not hold.
    static QByteArray RepairedBytes(const QByteArray &file);
    // Decodes BMP bytes after checking that the headers fit and that the
    // file holds the pixel data the header promises.
    static QImage DecodeBmp(const QByteArray &bytes);

private:
    QImage FImage;
};

// Picture formats by file extension (lower case, without the dot).
struct TPictureFormat
{
    QString Extension;
    QString Description;
    std::function<QImage(const QString &fileName)> Load;
};

class TPictureFormats
{
public:
    static void Register(const TPictureFormat &format);
    static void Unregister(const QString &extension);
    // The format for a file name's extension; nullptr when none is registered.
    static const TPictureFormat *ForFile(const QString &fileName);
    // Loads through the registered format, or Qt's readers when there is none.
    static QImage Load(const QString &fileName);
    // "Bitmaps (*.bmp);;..." for file dialogs.
    static QString FileFilter();
};

// Makes every ".bmp" picture load through TFixedBitmap.
void RegisterFixedBitmap();
