#pragma once
// The program's named preferences, kept in "settings.xml". While AutoSave is
// on every change writes the whole file, so nothing needs saving at exit. A
// name that was never set reads as unset (empty) and callers apply their
// default; every value read back from the file is a text, so a setting stored
// with an empty text counts as set after a reload. Main thread only.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

class TSettings;

inline constexpr TResStringRec SUnableToAssignSettings{3200, "SUnableToAssignSettings",
                                                       "Unable to assign object to TSettings"};
inline constexpr TResStringRec SUnableToAssignSettingsItem{3201, "SUnableToAssignSettingsItem",
                                                           "Unable to assign object to TSettingsItem"};
inline constexpr TResStringRec SSettingsFileDamaged{
    3202, "SSettingsFileDamaged",
    "The settings file \"%1\" is damaged (%2). The program goes on with its default settings; the file as it "
    "was is kept as \"%3\" and is replaced only when a setting is changed."};
inline constexpr TResStringRec SSettingsRootMissing{3204, "SSettingsRootMissing",
                                                   "The element \"Settings\" is missing."};
inline constexpr TResStringRec SSettingsFileUnreadable{
    3203, "SSettingsFileUnreadable",
    "The settings file \"%1\" could not be read (%2). It will not be replaced during this run."};

// A settings file that could not be read whole. Nothing of it is in the
// store when this is raised.
class ESettingsFileError : public Exception
{
public:
    using Exception::Exception;
};

// Empty, a text, a 32-bit integer or a Boolean.
using TSettingsValue = std::variant<std::monostate, QString, std::int32_t, bool>;

class TSettingsItem
{
public:
    explicit TSettingsItem(TSettings *owner = nullptr) : Owner(owner) {}

    TSettings *Owner;
    QString Name;

    const TSettingsValue &Value() const { return FValue; }

    bool IsUnset() const { return std::holds_alternative<std::monostate>(FValue); }
    QString GetAsString() const;
    std::int32_t GetAsInteger() const;
    double GetAsFloat() const;
    bool GetAsBoolean() const;

    void SetAsString(const QString &value) { SetValue(value); }
    void SetAsInteger(std::int32_t value) { SetValue(value); }
    void SetAsBoolean(bool value) { SetValue(value); }
    void SetAsFloat(double value);
    // Stores the value; writes the owner's file while its AutoSave is on.
    void SetValue(const TSettingsValue &value);

    void Assign(const TSettingsItem &source);

private:
    TSettingsValue FValue;
};

class TSettings
{
public:
    TSettings() = default;
    TSettings(const TSettings &) = delete;
    TSettings &operator=(const TSettings &) = delete;

    bool AutoSave = false;
    QString FileName;
    bool Loading() const { return FLoading; }

    // The item of that name (any case), moved to the front. A missing name is
    // appended with an empty value (which, with AutoSave on, writes the file).
    TSettingsItem *GetSetting(const QString &name);
    int IndexOf(const QString &name) const;
    TSettingsItem *AddValue(const QString &name, const TSettingsValue &value);
    TSettingsItem *Add();
    TSettingsItem *GetItem(int index) const { return FItems.at(static_cast<std::size_t>(index)).get(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    void Clear() { FItems.clear(); }

    // Remembers the file; loads it when it exists, else writes it.
    void Open(const QString &fileName);
    // Reads the file whole or not at all. A damaged file (cut short, broken
    // structure, no "Settings" root) leaves the store empty, is copied to
    // "<name>.damaged" with its permissions, and is not replaced until a
    // value is changed while AutoSave is on (or SaveToFile(..., true)); an
    // unreadable one (a folder, no permission) leaves the store empty and is
    // not replaced during this run unless SaveToFile(..., true). Both raise
    // ESettingsFileError.
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) { SaveToFile(fileName, false); }
    void SaveToFile(const QString &fileName, bool userConfirmed);
    void LoadFromStrings(const QStringList &lines);
    void SaveToStrings(QStringList &lines) const;
    void Assign(const TSettings &source);

    // The file last loaded could not be read whole and has not been replaced
    // since (see LoadFromFile).
    bool Damaged() const { return !FProtectedFile.isEmpty() || !FHeldFile.isEmpty(); }

private:
    friend class TSettingsItem;
    // A value was set (through an item).
    void ValueChanged();
    // The store changed in some other way (a setting was added by a lookup).
    void Changed();

    std::vector<std::unique_ptr<TSettingsItem>> FItems;
    bool FLoading = false;
    QString FProtectedFile; // an unreadable file that saves must not replace
    QString FHeldFile;      // a damaged file kept until a value changes
};
