#pragma once
// The Windows registry as INI files read and written through QSettings.
//
// Two scopes, one file each:
//   current user   $TESSALY_REGISTRY_USER_DIR/registry.ini, else
//                  <user config folder>/Vostrel/registry.ini
//   local machine  $TESSALY_REGISTRY_MACHINE_DIR/registry.ini, else
//                  registry.ini under "Vostrel" of the first system config
//                  folder that has one (normally /etc/xdg/Vostrel/)
// Key paths keep their Windows form ("Software\\Vostrel\\Tessaly"; '/' is
// taken as well) and become INI groups; value names stay as they are. Names
// of keys and values are matched without regard to case, as on Windows.
// Values are texts; integers are stored as decimal texts and a text is read
// as an integer when it holds one (decimal, or hexadecimal after "0x").
//
//   TRegistry reg(TRegistry::LocalMachine);
//   if (reg.OpenKeyReadOnly("Software\\Vostrel\\Tessaly\\Language"))
//       id = reg.ReadInteger("LocaleID", 0);
#include "platform/UnitException.h"

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

class ERegistryException : public Exception
{
public:
    using Exception::Exception;
};

class TRegistry
{
public:
    enum TRootKey { CurrentUser, LocalMachine };

    explicit TRegistry(TRootKey root = CurrentUser);
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    TRootKey RootKey() const { return FRoot; }
    // The INI file behind a scope.
    static QString StorageFile(TRootKey root);

    // Opens a key given from the root. With canCreate a missing key is made
    // (False when the file cannot be written). False when it is missing.
    bool OpenKey(const QString &key, bool canCreate);
    // Opens an existing key for reading only; writes then raise.
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();
    bool HasCurrentKey() const { return FOpen; }
    QString CurrentPath() const { return FPath; } // Windows form, as stored

    bool KeyExists(const QString &key) const; // from the root
    bool ValueExists(const QString &name) const;
    QStringList GetValueNames() const;
    QStringList GetKeyNames() const;

    // Missing values read as the default.
    QString ReadString(const QString &name, const QString &def = QString()) const;
    bool TryReadInteger(const QString &name, qint64 &value) const;
    int ReadInteger(const QString &name, int def) const;
    bool ReadBool(const QString &name, bool def) const;

    // Raise ERegistryException when no key is open, the key was opened read
    // only, or the file cannot be written.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, qint64 value);
    void WriteBool(const QString &name, bool value);
    bool DeleteValue(const QString &name);
    // Deletes a key (from the root) with everything below it.
    bool DeleteKey(const QString &key);

private:
    QString ResolveGroup(const QString &key) const; // "" when missing
    QString ResolveValue(const QString &name) const;
    void CheckWritable() const;

    TRootKey FRoot;
    std::unique_ptr<QSettings> FSettings;
    bool FOpen = false;
    bool FReadOnly = false;
    QString FPath;  // as given
    QString FGroup; // stored group path, '/' separated
};

// Registry access by key, section and value name, as the program's settings
// are kept: the section is a sub-key of the key. A missing key, section or
// value reads as the default.
class TRegIniFile
{
public:
    TRegIniFile(TRegistry::TRootKey root, const QString &key, bool readOnly = true);
    QString ReadString(const QString &section, const QString &name, const QString &def) const;
    int ReadInteger(const QString &section, const QString &name, int def) const;
    bool ReadBool(const QString &section, const QString &name, bool def) const;
    void WriteString(const QString &section, const QString &name, const QString &value);
    void WriteInteger(const QString &section, const QString &name, qint64 value);
    void WriteBool(const QString &section, const QString &name, bool value);

private:
    QString SubKey(const QString &section) const;
    TRegistry::TRootKey FRoot;
    QString FKey;
    bool FReadOnly;
};
