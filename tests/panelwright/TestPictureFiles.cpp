// Import with scaling and dithering, the saved bitmap as Qt and ImageMagick
// read it, and pictures cut short or damaged refused whole.
#include "panelwright/UnitFormMain.h"
#include "panelwright/UnitFormScaling.h"
#include "panelwright/UnitPictureFiles.h"
#include "panelwright/UnitScreenAspen.h"
#include "tests/common/TestExternalTools.h"
#include "tests/panelwright/PanelwrightTestSupport.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtEndian>

namespace PictureFilesTest {

using Panelwright::TFormMain;
using Panelwright::TScreenAspen;
using namespace PanelwrightTestSupport;

std::function<int(QDialog &)> ChooseScaling(bool keepAspect)
{
    return [keepAspect](QDialog &dialog) {
        auto &form = dynamic_cast<Panelwright::TFormScalingMethod &>(dialog);
        (keepAspect ? form.RadioButtonOriginalAspect : form.RadioButtonScaleGraphic)->setChecked(true);
        return int(QDialog::Accepted);
    };
}

// Writes a picture of one flat colour and returns its path. A failed save is recorded with EXPECT,
// so the path still comes back and the caller carries on with a test already marked as failed.
QString WritePicture(const QTemporaryDir &dir, const char *name, QSize size, QColor colour, const char *format)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = dir.filePath(QLatin1String(name));
    EXPECT_TRUE(picture.save(path, format));
    return path;
}

TEST(PanelwrightImport, ScalingRectangles)
{
    // Rect is given as left, top, width, height. With Keep set, the tighter side fills the screen
    // and the other is centred: 640x480 on 128x64 is limited by height, so the width is 64 * 640 /
    // 480 = 85 and the left margin (128 - 85) / 2 = 21.5, expected as 22. For 256x64 the width
    // decides, giving 32 rows with 16 blank ones above.
    struct Case
    {
        QSize Picture;
        QSize Screen;
        bool Keep;
        QRect Rect;
    };
    const Case cases[] = {
        {{640, 480}, {128, 64}, true, {22, 0, 85, 64}}, // 85.33 rounds to 85
        {{240, 120}, {128, 64}, true, {0, 0, 128, 64}},
        {{100, 100}, {128, 64}, true, {32, 0, 64, 64}},
        {{50, 200}, {128, 128}, true, {48, 0, 32, 128}},
        {{256, 64}, {128, 64}, true, {0, 16, 128, 32}},
        {{640, 480}, {128, 64}, false, {0, 0, 128, 64}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Picture.width() << "x" << c.Picture.height());
        EXPECT_EQ(Panelwright::ScaledPictureRect(c.Picture, c.Screen.width(), c.Screen.height(), c.Keep), c.Rect);
    }
}

TEST(PanelwrightImport, APictureKeptInAspectIsCentredWithWhiteMargins)
{
    TPromptGuard prompts;
    QTemporaryDir dir;
    TFormMain form;
    const QString black = WritePicture(dir, "black.png", {640, 480}, Qt::black, "PNG");
    prompts->OpenNames = {black};
    // Handlers queue up here and a dialog uses one up when it opens, so each import that should go
    // through needs its own entry.
    prompts->Modals = {ChooseScaling(true)};
    form.ActionImportGraphic->trigger();
    // Taken once and read after the later imports too: it refers to the form's own design, so it
    // shows each new state without being fetched again.
    const TScreenAspen &image = form.Image();
    // The rectangle is 22 + 85 = 107, so columns 22 to 106 are ink, with 22 white columns on the
    // left and 21 on the right.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_EQ(image.PixelOn(x, y), x >= 22 && x < 107) << x << "," << y;
    EXPECT_TRUE(image.Modified);
    EXPECT_EQ(form.UndoCount(), 1);

    // Stretched, the same picture covers the screen; the choice stays for next time.
    const QString jpeg = WritePicture(dir, "black.jpg", {640, 480}, Qt::black, "JPG");
    prompts->OpenNames = {jpeg};
    prompts->Modals = {ChooseScaling(false)};
    form.ImportGraphic();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            ASSERT_TRUE(image.PixelOn(x, y)) << x << "," << y;
    EXPECT_TRUE(form.FormScalingMethod().RadioButtonScaleGraphic->isChecked());
    EXPECT_EQ(form.UndoCount(), 2);

    // Cancelling the scaling dialog changes nothing.
    prompts->OpenNames = {WritePicture(dir, "white.bmp", {64, 32}, Qt::white, "BMP")};
    // The earlier handler has been used up and no new one is queued, which is what makes this
    // dialog count as cancelled.
    form.ImportGraphic();
    EXPECT_EQ(form.UndoCount(), 2);
    // The stretched black picture left this corner on. A white import that slipped through would
    // have cleared it.
    EXPECT_TRUE(image.PixelOn(0, 0));
}

TEST(PanelwrightImport, AGreyPictureIsDitheredToInkAndPaper)
{
    TPromptGuard prompts;
    QTemporaryDir dir;
    TFormMain form;
    // The picture has exactly the size of the screen, so scaling cannot alter the grey and the
    // result depends on the dithering alone.
    prompts->OpenNames = {WritePicture(dir, "grey.bmp", {128, 64}, QColor(128, 128, 128), "BMP")};
    prompts->Modals = {ChooseScaling(false)};
    form.ImportGraphic();
    int on = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            on += form.Image().PixelOn(x, y);
    // Grey 128 looks up 85 through the 1-bit gamma: about one pixel in three white.
    const double white = 1.0 - on / double(128 * 64);
    EXPECT_GT(white, 0.28);
    EXPECT_LT(white, 0.39);
}

// A good 24-bit BMP made by Qt, cut or damaged in the ways a copy breaks.
TEST(PanelwrightImport, CutOrDamagedPicturesAreRefusedAndTheImageStays)
{
    QTemporaryDir dir;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QByteArray bmp;
    {
        // The buffer writes straight into the array. The inner block ends its life before the
        // bytes are copied and cut below.
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "BMP"));
    }
    QByteArray jpg;
    {
        QBuffer buffer(&jpg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "JPG"));
    }
    QByteArray png;
    {
        // Varied colours keep the PNG from compressing to almost nothing, so the cuts below fall
        // within real picture data.
        QImage noisy(40, 20, QImage::Format_RGB32);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                noisy.setPixel(x, y, qRgb(x * 37 % 256, y * 91 % 256, (x * y) % 256));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(noisy.save(&buffer, "PNG"));
    }
    QByteArray badOffset = bmp;
    // Byte 10 of a BMP holds the offset of the pixel data. Pointing it 10 bytes beyond the file's
    // length leaves no pixels to read, though the rest of the header is still good.
    qToLittleEndian<quint32>(quint32(bmp.size() + 10), badOffset.data() + 10);
    QByteArray badWidth = bmp;
    qToLittleEndian<qint32>(0, badWidth.data() + 18);
    QByteArray huge = bmp; // sizes whose pixel count overflows 64 bits
    // Bytes 18, 22 and 28 hold width, height and bits per pixel. The two sides multiply to just
    // under 2^62, and 32 bits for each pixel brings that to about 2^67, so a size check done in
    // plain 64-bit arithmetic would wrap.
    qToLittleEndian<qint32>(0x7FFFFFFF, huge.data() + 18);
    // A negative height means rows stored from the top down. This value is the lowest 32-bit
    // integer, whose positive counterpart does not fit in 32 bits, so simply negating it would
    // overflow as well.
    qToLittleEndian<qint32>(-0x7FFFFFFF - 1, huge.data() + 22);
    qToLittleEndian<quint16>(32, huge.data() + 28);
    QByteArray tallerThanFile = bmp;
    // A row takes 40 * 3 = 120 bytes, so 200 rows would need 24000 bytes while the file holds
    // pixels for 20 rows, 2400 bytes.
    qToLittleEndian<qint32>(200, tallerThanFile.data() + 22);
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        // Only missing.bmp turns this off, so that nothing exists at its path. The empty.bmp case
        // differs: that file exists and has no bytes.
        bool Write = true;
    };
    const Case cases[] = {
        {"missing.bmp", {}, false},
        {"empty.bmp", QByteArray()},
        {"header-only.bmp", bmp.left(54)},
        {"half.bmp", bmp.left(bmp.size() / 2)},
        {"one-short.bmp", bmp.left(bmp.size() - 1)},
        {"offset-past-end.bmp", badOffset},
        {"no-width.bmp", badWidth},
        {"taller-than-file.bmp", tallerThanFile},
        {"huge.bmp", huge},
        {"cut.jpg", jpg.left(jpg.size() - 40)},
        {"cut.png", png.left(png.size() - 30)},
        {"half.png", png.left(png.size() / 2)},
        {"text.bmp", QByteArray("this is not a picture\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TPromptGuard prompts;
        // A new guard and form for each case keep the prompt list, the undo count and the Modified
        // flag from carrying over.
        TFormMain form;
        // A marker in an otherwise blank design, so that both a cleared and an overwritten image
        // would show. Setting it directly neither marks the design modified nor adds an undo step,
        // which the checks at the end rely on.
        form.Image().SetPixel(5, 5, true);
        const QString path = dir.filePath(QLatin1String(c.Name));
        if (c.Write) {
            // The file closes at the end of this block, which puts its bytes on disk before the
            // import opens the same path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.Bytes);
        }
        prompts->OpenNames = {path};
        // Queued although it should stay unused: finding it still there afterwards proves that the
        // picture was refused before any question about scaling.
        prompts->Modals = {ChooseScaling(false)};
        form.ImportGraphic();
        // This has to be an ASSERT, since the next lines index the first entry and would read past
        // the end of an empty list.
        ASSERT_EQ(prompts->Asked.size(), 1u);
        EXPECT_EQ(prompts->Asked[0].Kind, Panelwright::TPromptKind::Error);
        EXPECT_TRUE(prompts->Asked[0].Text.contains(path)) << prompts->Asked[0].Text.toStdString();
        EXPECT_EQ(prompts->Modals.size(), 1u); // the scaling question never came
        TScreenAspen expected(128, 64);
        expected.SetPixel(5, 5, true);
        EXPECT_TRUE(form.Image().SamePixels(expected));
        EXPECT_FALSE(form.Image().Modified);
        EXPECT_EQ(form.UndoCount(), 0);
    }
    // The whole files themselves load.
    for (const auto &[name, bytes] : {std::pair{"whole.bmp", bmp}, std::pair{"whole.jpg", jpg}, std::pair{"whole.png", png}}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closed explicitly because the object is still alive when the loader opens the path;
        // bytes left in its buffer would make a whole file look cut short.
        file.close();
        QImage read;
        QString error;
        EXPECT_TRUE(Panelwright::LoadPictureFile(file.fileName(), read, error)) << name << error.toStdString();
        EXPECT_EQ(read.size(), QSize(40, 20));
    }
}

// A design with a pattern that shows row order, row padding and both
// colours: a width whose rows need padding to four bytes.
TScreenAspen Pattern(int w, int h)
{
    TScreenAspen image(w, h);
    // The full top row shows up a picture saved upside down, and the full last column one that is
    // mirrored or has its rows shifted by wrong padding. In between, a pixel is on where the sum
    // divides by five, such as (1, 1) with 3 + 7 = 10.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetPixel(x, y, (x * 3 + y * 7) % 5 == 0 || y == 0 || x == w - 1);
    return image;
}

TEST(PanelwrightSave, TheBitmapIs8BitPalettisedWithInkAtIndexZero)
{
    struct Case
    {
        int W, H;
    };
    // A width of 128 needs no padding, while 130 is padded to 132, two extra bytes in each row.
    for (const Case c : {Case{128, 64}, Case{130, 21}}) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
        TPromptGuard prompts;
        QTemporaryDir dir;
        TFormMain form(QSize(c.W, c.H));
        form.Image().AssignPixels(Pattern(c.W, c.H));
        const QString path = dir.filePath(QStringLiteral("design.bmp"));
        prompts->SaveNames = {path};
        ASSERT_TRUE(form.SaveDesign());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const int stride = (c.W + 3) / 4 * 4;
        // The headers and the table of 256 four-byte entries take 1078 bytes. For 130x21 the
        // pixels add 132 * 21 = 2772, 3850 in all. The fixed offsets read below depend on this
        // size, hence the ASSERT.
        ASSERT_EQ(bytes.size(), 14 + 40 + 1024 + stride * c.H);
        EXPECT_EQ(bytes.left(2), QByteArray("BM"));
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 8);     // bits per pixel
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 46), 256u);  // colours in the table
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 10), 1078u); // pixels after the table
        // Entries are stored as blue, green, red and a zero byte. The length is passed explicitly
        // because the text starts with a zero, which would otherwise end it at once.
        EXPECT_EQ(bytes.mid(54, 8), QByteArray("\0\0\0\0\xFF\xFF\xFF\0", 8)); // black, white
        for (int i = 1078; i < bytes.size(); ++i)
            ASSERT_TRUE(bytes[i] == 0 || bytes[i] == 1) << i; // padding 0 too
        // Qt reads back exactly the drawn pixels.
        const QImage read(path);
        ASSERT_EQ(read.format(), QImage::Format_Indexed8);
        ASSERT_EQ(read.size(), QSize(c.W, c.H));
        EXPECT_EQ(read.colorCount(), 256);
        const TScreenAspen pattern = Pattern(c.W, c.H);
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x)
                ASSERT_EQ(read.pixelIndex(x, y), pattern.PixelOn(x, y) ? 0 : 1) << x << "," << y;
        // And so does a reader this project did not write.
        const QString identify = TestExternalTools::FindTool(QStringLiteral("identify"));
        ASSERT_FALSE(identify.isEmpty()) << "ImageMagick's identify is missing (scripts/setup.sh installs it)";
        // The format asks for depth, number of distinct colours, width, height and type. It counts
        // the two colours in use and not the 256 table entries, so the verbose run below checks
        // the table.
        const auto r = TestExternalTools::RunTool(identify, {QStringLiteral("-format"),
                                                             QStringLiteral("%z %k %w %h %[type]"), path});
        ASSERT_EQ(r.ExitCode, 0) << r.Describe().toStdString();
        EXPECT_EQ(QString::fromUtf8(r.Out).trimmed(),
                  QStringLiteral("8 2 %1 %2 Bilevel").arg(c.W).arg(c.H))
            << r.Describe().toStdString();
        const auto verbose = TestExternalTools::RunTool(identify, {QStringLiteral("-verbose"), path});
        ASSERT_EQ(verbose.ExitCode, 0) << verbose.Describe().toStdString();
        EXPECT_TRUE(verbose.Out.contains("Colormap entries: 256")) << verbose.Out.toStdString();
        EXPECT_TRUE(verbose.Out.contains("Class: PseudoClass"));
    }
}

TEST(PanelwrightSave, ASaveReplacesWholeAndAFailedSaveSaysSo)
{
    TPromptGuard prompts;
    QTemporaryDir dir;
    TFormMain form;
    const QString path = dir.filePath(QStringLiteral("design.bmp"));
    // The second pass saves over the file from the first, so replacing an existing file is covered
    // as well as creating one.
    for (int pass = 0; pass < 2; ++pass) {
        form.Image().SetPixel(pass, pass, true);
        form.Image().Modified = true;
        prompts->SaveNames = {path};
        ASSERT_TRUE(form.SaveDesign());
        EXPECT_TRUE(QImage(path).pixelIndex(pass, pass) == 0);
    }
    // Written beside and renamed: nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("design.bmp")});

    // A name that is a folder cannot be written: the save says so and the
    // design stays modified.
    const QString folder = dir.filePath(QStringLiteral("folder.bmp"));
    ASSERT_TRUE(QDir().mkpath(folder));
    form.Image().Modified = true;
    prompts->SaveNames = {folder};
    EXPECT_FALSE(form.SaveDesign());
    // The list covers the whole test, so a single entry also shows that the two good saves,
    // including the overwrite, raised no prompt.
    ASSERT_EQ(prompts->Asked.size(), 1u);
    EXPECT_EQ(prompts->Asked[0].Kind, Panelwright::TPromptKind::Error);
    EXPECT_TRUE(prompts->Asked[0].Text.contains(folder));
    EXPECT_TRUE(form.Image().Modified);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

} // namespace PictureFilesTest
