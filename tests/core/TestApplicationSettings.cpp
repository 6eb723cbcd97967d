#include "core/GmXml.h"
#include "tests/core/TestFiles.h"
#include "core/UnitApplicationSettings.h"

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
        saves += QFile::exists(folder + "/settings.xml") && ReadFileBytes(folder + "/settings.xml").contains("BatchUnits");
    });
    EXPECT_EQ(saves, 0); // nothing written while the defaults were applied
    EXPECT_TRUE(Settings().AutoSave);
    EXPECT_TRUE(ReadFileBytes(folder + "/settings.xml").contains("<BatchUnits>0</BatchUnits>"));
    ASSERT_EQ(BatchTagList().Count(), 1);
    EXPECT_EQ(BatchTagList().GetItem(0)->Value, "North");
    ASSERT_EQ(ReportTagList().Count(), 2);
    EXPECT_EQ(ReportTagList().GetItem(ReportTagList().IndexOfTag("DUCTLIMIT"))->Value, "75");
    EXPECT_EQ(ReportTagList().GetItem(ReportTagList().IndexOfTag("DUCTLIMITB"))->Value, "180");

    // A damaged settings file: the rest of the start-up still happens.
    QFile::remove(folder + "/tags.xml");
    QFile f(folder + "/settings.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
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
    Settings().GetSetting("Units")->SetAsInteger(2);
    EXPECT_TRUE(ReadFileBytes(folder + "/settings.xml").contains("<Z>z</Z>"));
    EXPECT_EQ(ReadFileBytes(folder + "/settings.xml.damaged"), damaged);
    Settings().AutoSave = false;
    Settings().Clear();
}

} // namespace ApplicationSettingsTests
