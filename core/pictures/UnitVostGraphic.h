#pragma once
// One picture of a batch or a report: a bitmap, a JPEG or a metafile, kept
// as the bytes of its file so that it goes back to disk exactly as it came.
// Bitmaps and JPEGs are decoded into a QImage when someone looks at them;
// metafiles (EMF, placeable WMF) are carried through unchanged and only
// their size is read.
//
// Picture text: one kind byte (0 bitmap, 1 JPEG, 2 metafile) followed by the
// picture's file bytes; the kind byte alone for a holder without a picture.
// Stored form (EncodeGraphicText): Base64 of a zlib stream (level 9) of the
// text's 4-byte little-endian length followed by the text.
#include "platform/UnitException.h"
#include "platform/UnitPersistent.h"
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>

class QIODevice;
class QPainter;

inline constexpr TResStringRec SCannotAssignVostGraphic{
    1920, "SCannotAssignVostGraphic", "Cannot assign object to VostGraphic"};
inline constexpr TResStringRec SInvalidBitmap{1921, "SInvalidBitmap", "Bitmap image is not valid"};
inline constexpr TResStringRec SInvalidJpeg{1922, "SInvalidJpeg", "JPEG image is not valid"};
inline constexpr TResStringRec SInvalidMetafile{1923, "SInvalidMetafile", "Metafile is not valid"};
inline constexpr TResStringRec SUnknownPictureKind{1924, "SUnknownPictureKind", "Unknown picture kind %1"};
inline constexpr TResStringRec SUnknownPictureFormat{
    1925, "SUnknownPictureFormat", "Unknown picture file format \"%1\""};

class TVostGraphic : public TPersistent
{
public:
    enum : std::uint8_t { KindBitmap = 0, KindJpeg = 1, KindMetafile = 2 };

    TVostGraphic();
    ~TVostGraphic() override;
    TVostGraphic(const TVostGraphic &) = delete;
    TVostGraphic &operator=(const TVostGraphic &) = delete;

    std::uint8_t Kind() const { return FKind; }
    void SetKind(std::uint8_t kind) { FKind = kind; }
    // The image the current kind uses exists (JPEG for kind 1, else the
    // bitmap or metafile).
    bool HasPicture() const;
    bool HasJpeg() const { return FJpeg != nullptr; }
    bool HasPictureContainer() const { return FPicture != nullptr; }
    bool IsMetafile() const;

    void Clear();
    // ".jpg" (any case) loads as a JPEG; ".bmp" as a bitmap, ".emf"/".wmf" as
    // a metafile (recognised by content). Other formats Qt reads (".jpeg",
    // ".png", ...) are kept as what they are closest to: JPEG files as JPEG,
    // the rest converted to a bitmap. Raises EFOpenError or EInvalidGraphic.
    void LoadFromFile(const QString &fileName);
    // The stream's bytes become the JPEG, kind 1. An empty stream leaves no
    // picture and raises nothing.
    void LoadJpegFromStream(QIODevice &stream);
    void LoadJpegFromBytes(const QByteArray &bytes);

    // Copies kind and image of that kind from another holder; raises
    // EConvertError "Cannot assign object to VostGraphic" for other sources.
    void Assign(const TPersistent &source) override;

    QByteArray SaveToText() const;
    // Replaces what the holder held; an empty text leaves no picture. Raises
    // EInvalidGraphic when the bytes are not a picture of their kind.
    void LoadFromText(const QByteArray &text);

    // Pixel size of the JPEG (kind 1 with a JPEG) or of the picture; 0 when
    // there is none. Metafiles count at 96 pixels per inch.
    int GetWidth() const;
    int GetHeight() const;

    // The picture stretched over a new image of that size (white where
    // nothing is drawn).
    QImage CreateBitmap(int width, int height) const;
    // Draws the picture stretched into the rectangle; a metafile with
    // records that cannot be drawn shows a labelled frame instead.
    void Draw(QPainter &painter, const QRectF &rect) const;
    // The decoded JPEG or bitmap in the same choice as CreateBitmap; null for
    // a metafile or no picture.
    QImage Image() const;

private:
    struct TImage;
    const TImage *Shown() const;

    std::uint8_t FKind = KindBitmap;
    std::unique_ptr<TImage> FJpeg;
    std::unique_ptr<TImage> FPicture;
};

// The stored form of a picture text (see above), with CR LF after every 76
// characters, also after the last when the length is a multiple of 76.
QString EncodeGraphicText(QByteArrayView text);
// The reverse. Characters outside the Base64 alphabet are skipped; any
// failure (bad zlib data, too few bytes) gives an empty text, which reads as
// no picture. Never raises.
QByteArray DecodeGraphicText(QStringView stored);
