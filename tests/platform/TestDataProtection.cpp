/*
 * Checks that text passed through ProtectText comes back from UnprotectText under the same key
 * file and not under a different one. The key file path is state shared by the whole process: the
 * fixture points it into a temporary folder before a test and clears it afterwards. Tests move it
 * between two paths, or set the same path again, to change or reload the key.
 */
#include "platform/UnitDataProtection.h"
#include "platform/UnitException.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class DataProtectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SetDataProtectionKeyFile(KeyA());
    }
    void TearDown() override { SetDataProtectionKeyFile({}); }
    QString KeyA() const { return Dir.path() + "/a/Tessaly/userkey"; }
    QString KeyB() const { return Dir.path() + "/b/Tessaly/userkey"; }
    QTemporaryDir Dir;
};

TEST_F(DataProtectionTest, RoundTripsAndHidesThePin)
{
    const QString pins[] = {"1234", "", "0000", "Pässwörd µ"};
    for (const QString &pin : pins) {
        const QString stored = ProtectText(pin);
        EXPECT_TRUE(IsProtectedText(stored));
        // Every string contains the empty one, so the check would fail for the empty PIN.
        if (!pin.isEmpty()) {
            EXPECT_FALSE(stored.contains(pin)) << "PIN visible in its protected form";
        }
        // Only characters that no XML escaping touches.
        for (QChar c : stored)
            EXPECT_TRUE(c.isLetterOrNumber() || QStringLiteral("$+/=").contains(c)) << stored.toStdString();
        QString back;
        ASSERT_TRUE(UnprotectText(stored, back));
        EXPECT_EQ(back, pin);
    }
    // Each protection uses a fresh nonce.
    EXPECT_NE(ProtectText("1234"), ProtectText("1234"));
}

TEST_F(DataProtectionTest, KeyFileIsPrivateAndKept)
{
    const QString stored = ProtectText("1234");
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(KeyA()).constData(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    // Reloaded from the file (not only from memory), the key still opens it.
    SetDataProtectionKeyFile(KeyA());
    QString back;
    ASSERT_TRUE(UnprotectText(stored, back));
    EXPECT_EQ(back, "1234");
}

TEST_F(DataProtectionTest, AnotherUsersKeyOrDamageDoesNotOpen)
{
    const QString stored = ProtectText("4711");
    SetDataProtectionKeyFile(KeyB());
    QString back = "unchanged";
    EXPECT_FALSE(UnprotectText(stored, back));
    EXPECT_EQ(back, "unchanged");

    // Back to the key that made the text, so the refusals below are due to the texts themselves.
    SetDataProtectionKeyFile(KeyA());
    QString damaged = stored;
    // The new letter differs from the old one whatever that was: 'A' becomes 'B', anything else
    // becomes 'A'.
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
    const QString bad[] = {damaged, "$sb1$", "$sb1$!!notbase64!!", "$sb1$QUJD"};
    for (const QString &text : bad)
        EXPECT_FALSE(UnprotectText(text, back)) << text.toStdString();
    // A plain PIN of an old file is not mistaken for the protected form.
    EXPECT_FALSE(IsProtectedText("1234"));
    EXPECT_FALSE(UnprotectText("1234", back));
}

TEST_F(DataProtectionTest, DamagedKeyFileIsNeitherUsedNorReplaced)
{
    QFileInfo(KeyA()).dir().mkpath(".");
    QFile f(KeyA());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("short");
    f.close();
    EXPECT_THROW(ProtectText("1234"), Exception);
    QString back;
    EXPECT_FALSE(UnprotectText("$sb1$QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHU=", back));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must stay as it was: a new key written over it could not open texts protected with
    // the old one.
    EXPECT_EQ(f.readAll(), QByteArray("short"));
}

} // namespace
