// Arbitrary bytes as a picture imported into Panelwright. The loader either
// gives a picture with pixels or refuses the bytes with a reason and leaves
// the caller's picture as it was; a picture that loads scales and dithers
// onto a screen as an import does.
#include "panelwright/UnitDither.h"
#include "panelwright/UnitPictureFiles.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#define PW_FUZZ_CHECK(condition)                                                                                       \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            std::abort();                                                                                              \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QImage sentinel(3, 2, QImage::Format_RGB32);
    sentinel.fill(Qt::red);
    QImage picture = sentinel;
    QString error;
    if (!Panelwright::LoadPictureBytes(bytes, picture, error)) {
        PW_FUZZ_CHECK(!error.isEmpty());
        PW_FUZZ_CHECK(picture == sentinel);
        return 0;
    }
    PW_FUZZ_CHECK(!picture.isNull() && picture.width() > 0 && picture.height() > 0);
    Panelwright::TDither dither;
    dither.Source = QImage(16, 8, QImage::Format_RGB32);
    dither.Source.fill(Qt::white);
    {
        QPainter painter(&dither.Source);
        painter.drawImage(QRect(0, 0, 16, 8), picture);
    }
    dither.Execute(1);
    PW_FUZZ_CHECK(dither.Result.size() == QSize(16, 8));
    return 0;
}
