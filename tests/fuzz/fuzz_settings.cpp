// Arbitrary bytes as "settings.xml". Every outcome is every setting of the
// file or none (the damaged file kept aside, never saved over). What loads is
// saved, loads back with the same names and values, and saves to the same
// bytes.
#include "core/settings/UnitSettings.h"
#include "tests/fuzz/FuzzFiles.h"

#include <QFileInfo>
#include <cstddef>
#include <cstdint>

namespace FuzzSettings {

bool SameSettings(const TSettings &a, const TSettings &b)
{
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a.GetItem(i)->Name != b.GetItem(i)->Name || a.GetItem(i)->GetAsString() != b.GetItem(i)->GetAsString())
            return false;
    return true;
}

} // namespace FuzzSettings

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzFiles::Clean();
    const QByteArrayView bytes(data, qsizetype(size));
    const QString path = FuzzFiles::Write(QStringLiteral("settings.xml"), bytes);
    TSettings settings;
    settings.AutoSave = false;
    bool loaded = true;
    try {
        settings.LoadFromFile(path);
    } catch (const ESettingsFileError &) {
        loaded = false;
        FUZZ_CHECK(settings.Count() == 0);
        // Nothing may replace the file unless the user says so.
        settings.SaveToFile(path);
        FUZZ_CHECK(FuzzFiles::Read(path) == bytes);
    }
    if (!loaded)
        return 0;
    const QString again = FuzzFiles::Folder() + QStringLiteral("again.xml");
    settings.SaveToFile(again);
    const QByteArray once = FuzzFiles::Read(again);
    TSettings back;
    back.AutoSave = false;
    try {
        back.LoadFromFile(again);
    } catch (const ESettingsFileError &) {
        FUZZ_CHECK(false); // a file the program wrote itself must load
    }
    FUZZ_CHECK(FuzzSettings::SameSettings(settings, back));
    back.SaveToFile(again);
    FUZZ_CHECK(FuzzFiles::Read(again) == once);
    return 0;
}
