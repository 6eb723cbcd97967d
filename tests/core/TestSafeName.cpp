/*
 * Checks that a file name from elsewhere is joined to a folder only if the result stays inside it.
 * Both JoinInsideFolder, which gives an empty text on refusal, and IsPlainRelativeName must reach
 * the same verdict.
 */
#include "core/files/UnitSafeName.h"

#include <gtest/gtest.h>

namespace SafeNameTests {

TEST(SafeName, JoinsOnlyNamesThatStayInsideTheFolder)
{
    struct TCase
    {
        const char *Name;
        bool Subfolders;
        const char *Joined; // "" when refused
    };
    // Backslashes count as separators and come out as "/". Dots are refused only when a whole part
    // is "." or "..", so "a..b" and "...tsb" pass.
    const TCase cases[] = {
        {"Batch 1.tsb", false, "/data/Batch 1.tsb"},
        {"Site A\\Batch 1.tsb", true, "/data/Site A/Batch 1.tsb"},
        {"Site A/Batch 1.tsb", true, "/data/Site A/Batch 1.tsb"},
        {"Site A\\Batch 1.tsb", false, ""},
        {"..", false, ""},
        {"../x.tsb", true, ""},
        {"..\\x.tsb", true, ""},
        {"a/../../x.tsb", true, ""},
        {"a/./x.tsb", true, ""},
        {"/etc/passwd", true, ""},
        {"\\\\server\\share\\x", true, ""},
        {"C:\\x.tsb", true, ""},
        {"C:x.tsb", false, ""},
        {"a//b", true, ""},
        {"", true, ""},
        {"x\ny", false, ""},
        {"...tsb", false, "/data/...tsb"},
        {"a..b", false, "/data/a..b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(JoinInsideFolder("/data/", QString::fromUtf8(c.Name), c.Subfolders), QString::fromUtf8(c.Joined));
        // An empty Joined marks a refusal, so its first character tells the expected answer.
        EXPECT_EQ(IsPlainRelativeName(QString::fromUtf8(c.Name), c.Subfolders), *c.Joined != 0);
    }
    EXPECT_EQ(JoinInsideFolder("/data", "x", false), "/data/x");
    EXPECT_EQ(JoinInsideFolder("", "x", false), "");
}

} // namespace SafeNameTests
