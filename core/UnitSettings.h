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
    "The settings file \"%1\" could not be read completely (%2). The settings that could be read are used; "
    "the file as it was is kept as \"%3\"."};
inline constexpr TResStringRec SSettingsFileUnreadable{
    3203, "SSettingsFileUnreadable",
    "The settings file \"%1\" could not be read (%2). It will not be replaced during this run."};

// A settings file that could not be read whole. The store holds what could be
// read when this is raised.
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
    // Reads what it can. A damaged or unreadable file raises
    // ESettingsFileError after the readable settings are in the store; the
    // file is then never replaced by a save of this store until it is opened
    // again or the user saves explicitly with SaveToFile(..., true).
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) { SaveToFile(fileName, false); }
    void SaveToFile(const QString &fileName, bool userConfirmed);
    void LoadFromStrings(const QStringList &lines);
    void SaveToStrings(QStringList &lines) const;
    void Assign(const TSettings &source);

    // The file last loaded could not be read whole (see LoadFromFile).
    bool Damaged() const { return !FProtectedFile.isEmpty(); }

private:
    friend class TSettingsItem;
    void Changed();

    std::vector<std::unique_ptr<TSettingsItem>> FItems;
    bool FLoading = false;
    QString FProtectedFile; // a damaged file that saves must not replace
};
