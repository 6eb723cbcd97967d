/*
 * Exercises the registry classes against storage files in temporary folders instead of the folders
 * the environment named before. The fixture sets two environment variables before a test body
 * runs, so storage paths looked up afterwards lead to the private folders. Tests then write
 * through one object and read through another, or plant a machine file by hand and read it back.
 * They cover name matching, fallback to defaults, and the exceptions and refusals that a write or
 * a key creation can meet.
 */
#include "platform/UnitRegistry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace TestRegistry {

// Points both scopes at a private folder for the duration of a test.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked first, because without both folders the variables would not point at usable
        // private storage.
        ASSERT_TRUE(FUser.isValid() && FMachine.isValid());
        FOldUser = qgetenv("TESSALY_REGISTRY_USER_DIR");
        FOldMachine = qgetenv("TESSALY_REGISTRY_MACHINE_DIR");
        qputenv("TESSALY_REGISTRY_USER_DIR", FUser.path().toUtf8());
        qputenv("TESSALY_REGISTRY_MACHINE_DIR", FMachine.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("TESSALY_REGISTRY_USER_DIR", FOldUser);
        qputenv("TESSALY_REGISTRY_MACHINE_DIR", FOldMachine);
    }
    // Call this before making the object that is to read the text, and only after SetUp, since the
    // target path comes from the environment. The file is flushed and closed when f goes out of
    // scope on return.
    void WriteMachineFile(const QByteArray &text)
    {
        QFile f(TRegistry::StorageFile(TRegistry::LocalMachine));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir FUser, FMachine;
    QByteArray FOldUser, FOldMachine;
};

TEST_F(RegistryTest, ScopesAreSeparateFilesFromTheEnvironment)
{
    EXPECT_EQ(TRegistry::StorageFile(TRegistry::CurrentUser), FUser.filePath(QStringLiteral("registry.ini")));
    EXPECT_EQ(TRegistry::StorageFile(TRegistry::LocalMachine), FMachine.filePath(QStringLiteral("registry.ini")));
    TRegistry user(TRegistry::CurrentUser);
    ASSERT_TRUE(user.OpenKey(QStringLiteral("Software\\Vostrel\\Tessaly\\Settings"), true));
    user.WriteInteger(QStringLiteral("LocaleID"), 1031);
    TRegistry machine(TRegistry::LocalMachine);
    EXPECT_FALSE(machine.KeyExists(QStringLiteral("Software\\Vostrel\\Tessaly\\Settings")));
    EXPECT_TRUE(QFileInfo::exists(TRegistry::StorageFile(TRegistry::CurrentUser)));
}

TEST_F(RegistryTest, ValuesWrittenByOneObjectAreReadByAnother)
{
    {
        // This object lives only inside the block, so the reads below cannot lean on a writer that
        // is still alive. The path holds spaces and a comma, which must come back as part of one
        // string.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Vostrel\\Tessaly\\Settings"), true));
        reg.WriteString(QStringLiteral("StorageDataPathEN"), QStringLiteral("/home/u/My Coating Data, 2/"));
        reg.WriteInteger(QStringLiteral("AdvertCount"), 19);
        reg.WriteBool(QStringLiteral("Flag"), true);
        reg.WriteString(QString(), QStringLiteral("default value"));
    }
    TRegistry reg;
    // Keys and values match without regard to case; '/' works as a separator too.
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("software/VOSTREL/tessaly\\settings")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("storagedatapathen")), QStringLiteral("/home/u/My Coating Data, 2/"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("AdvertCount"), -1), 19);
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("Flag"), false));
    EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("default value"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Missing"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("StorageDataPathEN"), -7), -7); // not a number
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("ADVERTCOUNT")));
    QStringList names = reg.GetValueNames();
    // Sorting makes the comparison independent of storage order. The unnamed default value is
    // listed as an empty name and sorts first, and names keep the case they were written in
    // although lookups ignore it.
    names.sort();
    EXPECT_EQ(names, QStringList({QString(), QStringLiteral("AdvertCount"), QStringLiteral("Flag"),
                                  QStringLiteral("StorageDataPathEN")}));
    // The key was opened with OpenKeyReadOnly, so the write must throw; the read after it shows
    // that the old 19 is still there.
    EXPECT_THROW(reg.WriteString(QStringLiteral("AdvertCount"), QStringLiteral("1")), ERegistryException);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("AdvertCount"), -1), 19);
}

TEST_F(RegistryTest, ReadsHandWrittenMachineFileWithTextOrNumberValues)
{
    // The first part of the key is the ini section, and the rest of the path plus the value name
    // form the entry name. Hexadecimal text must read as a number: 0x407 is 1031.
    WriteMachineFile("[Software]\nVostrel\\Tessaly\\Language\\LocaleID=0x407\n"
                     "Vostrel\\Tessaly\\Language\\StorePathName=Meine Daten\n");
    TRegIniFile ini(TRegistry::LocalMachine, QStringLiteral("Software\\Vostrel\\Tessaly"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Language"), QStringLiteral("LocaleID"), 0), 0x407);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Language"), QStringLiteral("StorePathName"), QStringLiteral("My Coating Data")),
              QStringLiteral("Meine Daten"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Nothing"), QStringLiteral("StorePathName"), QStringLiteral("x")),
              QStringLiteral("x"));
    EXPECT_THROW(ini.WriteString(QStringLiteral("Language"), QStringLiteral("LocaleID"), QStringLiteral("1")),
                 ERegistryException);
}

TEST_F(RegistryTest, MissingKeysAndWritesWithoutAKey)
{
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("Software\\Nobody"), false));
    EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("Software\\Nobody")));
    // No key is open after the two failed attempts. A write then throws, while a read just gives
    // its default.
    EXPECT_THROW(reg.WriteInteger(QStringLiteral("X"), 1), ERegistryException);
    EXPECT_EQ(reg.ReadString(QStringLiteral("X"), QStringLiteral("d")), QStringLiteral("d"));

    TRegIniFile ini(TRegistry::CurrentUser, QStringLiteral("Software\\Vostrel\\Tessaly"), false);
    // Nothing exists under this path yet, so the write has to create the keys on the way. That is
    // why OpenKey with false succeeds below.
    ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("LocaleID"), 1036);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("LocaleID"), 0), 1036);
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Vostrel\\Tessaly"), false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList({QStringLiteral("Settings")}));
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("Software\\Vostrel\\Tessaly\\Settings")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("Software\\Vostrel\\Tessaly\\Settings")));
    // The ini object outlives the deleted key and must fall back to the default 0, not return the
    // earlier 1036.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Settings"), QStringLiteral("LocaleID"), 0), 0);
}

TEST_F(RegistryTest, UnwritableScopeRefusesToCreateKeys)
{
    // Directories cannot be made under /proc, even by root, so creating the storage fails whoever
    // runs the test. TearDown puts the variable back.
    qputenv("TESSALY_REGISTRY_MACHINE_DIR", "/proc/tessaly-no-such-dir");
    TRegistry machine(TRegistry::LocalMachine);
    EXPECT_FALSE(machine.OpenKey(QStringLiteral("Software\\Vostrel"), true));
}

} // namespace TestRegistry
