/*
 * Starts the application settings on prepared folders and checks what ends up in memory and on
 * disk, with whole files and with damaged ones. The settings and both tag lists come from global
 * accessors and outlive a test, so each test ends by turning AutoSave off before it clears the
 * settings; in the other order the clearing could be saved.
 */
#include "core/xml/GmXml.h"
#include "tests/core/TestFiles.h"
#include "core/settings/UnitApplicationSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ApplicationSettingsTests {

using TestFiles::ReadFileBytes;

TEST(ApplicationSettings, StartUpAppliesDefaultsSavesOnceAndLoadsTags)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Settings";
    QDir().mkpath(folder);
    TBatchTagList tags;
    tags.Add("Site", "North");
    tags.SaveToFile(folder + "/tags.xml");
    TBatchTagList report;
    report.Add("DUCTLIMIT", "75");
    report.SaveToFile(folder + "/report_tags.xml");

    int saves = 0;
    OpenApplicationSettings(folder, [&](TSettings &s) {
        EXPECT_FALSE(s.AutoSave);
        TSettingsItem *units = s.GetSetting("BatchUnits");
        if (units->IsUnset())
            units->SetAsInteger(0);
        // Adds one if the file already holds the default set just above. The exists check comes
        // first, so a file that is not there is not read.
        saves += QFile::exists(folder + "/settings.xml") && ReadFileBytes(folder + "/settings.xml").contains("BatchUnits");
    });
    EXPECT_EQ(saves, 0); // nothing written while the defaults were applied
    EXPECT_TRUE(Settings().AutoSave);
    EXPECT_TRUE(ReadFileBytes(folder + "/settings.xml").contains("<BatchUnits>0</BatchUnits>"));
    ASSERT_EQ(BatchTagList().Count(), 1);
    EXPECT_EQ(BatchTagList().GetItem(0)->Value, "North");
    // One report tag came from the file and start-up added DUCTLIMITB with 180. DUCTLIMIT keeps
    // the 75 of the file.
    ASSERT_EQ(ReportTagList().Count(), 2);
    EXPECT_EQ(ReportTagList().GetItem(ReportTagList().IndexOfTag("DUCTLIMIT"))->Value, "75");
    EXPECT_EQ(ReportTagList().GetItem(ReportTagList().IndexOfTag("DUCTLIMITB"))->Value, "180");

    // A damaged settings file: the rest of the start-up still happens.
    QFile::remove(folder + "/tags.xml");
    QFile f(folder + "/settings.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A is well formed and stands before the wrong end tags, so a reader that kept what it had
    // read up to the damage would leave A set.
    f.write("<?xml version=\"1.0\"?>\r\n<Settings>\r\n  <A>1</A>\r\n</B></C></D>\r\n");
    f.close();
    const QByteArray damaged = ReadFileBytes(folder + "/settings.xml");
    EXPECT_THROW(OpenApplicationSettings(folder, [](TSettings &s) { s.GetSetting("Z")->SetAsString("z"); }),
                 ESettingsFileError);
    EXPECT_EQ(BatchTagList().Count(), 0);
    // The defaults apply in memory; the damaged file is neither read in part
    // nor saved over until a setting changes.
    EXPECT_TRUE(Settings().GetSetting("A")->IsUnset());
    EXPECT_EQ(Settings().GetSetting("Z")->GetAsString(), "z");
    EXPECT_EQ(ReadFileBytes(folder + "/settings.xml"), damaged);
    EXPECT_EQ(ReadFileBytes(folder + "/settings.xml.damaged"), damaged);
    // The first change after the failed start saves the whole set, so Z, set only in the callback,
    // reaches the file too.
    Settings().GetSetting("Units")->SetAsInteger(2);
    EXPECT_TRUE(ReadFileBytes(folder + "/settings.xml").contains("<Z>z</Z>"));
    EXPECT_EQ(ReadFileBytes(folder + "/settings.xml.damaged"), damaged);
    Settings().AutoSave = false;
    Settings().Clear();
}

// Damaged tag files: the start-up goes on with no tags from them and keeps
// each as "<name>.damaged"; a whole settings file is still read.
TEST(ApplicationSettings, DamagedTagFilesDoNotStopStartUp)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    TSettings good;
    good.AddValue("Kept", QStringLiteral("yes"));
    good.SaveToFile(folder + "/settings.xml");
    TBatchTagList tags;
    tags.Add("Site", "North");
    tags.SaveToFile(folder + "/tags.xml");
    const QByteArray whole = ReadFileBytes(folder + "/tags.xml");
    // The file ends with "</Tag>", CR LF, "</Tags>", CR LF. The last line takes 9 bytes and the CR
    // LF before it 2, so cutting 12 also takes the ">" of the inner "</Tag>".
    const QByteArray cut = whole.left(whole.size() - 12);
    const QByteArray mismatched = QByteArray(whole).replace("</Tag>", "</Tab>");
    for (const QByteArray &bytes : {cut, mismatched}) {
        SCOPED_TRACE(bytes.toStdString());
        // Removed before each pass, so the copy checked below cannot be one left by the pass
        // before.
        QFile::remove(folder + "/tags.xml.damaged");
        for (const char *name : {"/tags.xml", "/report_tags.xml"}) {
            QFile::remove(folder + name);
            QFile f(folder + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // An entry from before the start: the count of 0 below shows that a damaged tag file still
        // empties the list.
        BatchTagList().Add("Stale", "x");
        EXPECT_NO_THROW(OpenApplicationSettings(folder, nullptr));
        EXPECT_EQ(BatchTagList().Count(), 0);
        ASSERT_EQ(ReportTagList().Count(), 2); // the two defaults only
        EXPECT_EQ(Settings().GetSetting("Kept")->GetAsString(), "yes");
        EXPECT_EQ(ReadFileBytes(folder + "/tags.xml.damaged"), bytes);
        EXPECT_EQ(ReadFileBytes(folder + "/report_tags.xml.damaged"), bytes);
        EXPECT_EQ(ReadFileBytes(folder + "/tags.xml"), bytes);
        QFile::remove(folder + "/report_tags.xml.damaged");
    }
    Settings().AutoSave = false;
    Settings().Clear();
}

} // namespace ApplicationSettingsTests
