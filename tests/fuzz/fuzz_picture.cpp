// Arbitrary bytes as a batch's stored picture. The first byte chooses the
// layer: the stored text (Base64 of zlib with a declared size) or the picture
// text itself (kind byte and file bytes). Decoding never raises and never
// allocates more than the declared size that the compressed bytes can back;
// a picture text either becomes a picture of its kind or raises
// EInvalidGraphic and leaves the holder as it was. A decoded text encodes and
// decodes back to itself.
#include "core/pictures/UnitVostGraphic.h"
#include "tests/fuzz/FuzzFiles.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace FuzzPicture {

void LoadText(const QByteArray &text)
{
    TVostGraphic picture;
    picture.SetKind(TVostGraphic::KindMetafile);
    try {
        picture.LoadFromText(text);
    } catch (const EInvalidGraphic &) {
        FUZZ_CHECK(picture.Kind() == TVostGraphic::KindMetafile && !picture.HasPicture());
        return;
    }
    FUZZ_CHECK(text.isEmpty() || picture.Kind() == std::uint8_t(text[0]));
    FUZZ_CHECK(picture.SaveToText() == (text.isEmpty() ? QByteArray(1, '\0') : text));
    (void)picture.GetWidth();
    (void)picture.Image();
}

} // namespace FuzzPicture

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        FuzzPicture::LoadText(rest);
        return 0;
    }
    const QByteArray text = DecodeGraphicText(QString::fromLatin1(rest));
    if (text.isEmpty())
        return 0;
    FUZZ_CHECK(DecodeGraphicText(EncodeGraphicText(text)) == text);
    FuzzPicture::LoadText(text);
    return 0;
}
