#pragma once
// Per-user protection of small secrets kept in files (pairing PINs): an
// authenticated secret box under a random key that belongs to the user and
// lives in a 0600 file of the user's config folder. Nothing is compiled in;
// another user or another machine cannot open what this user protected.
#include <QByteArray>
#include <QString>

// Encrypts with the user's key (created on first use). Raises Exception when
// the key cannot be read or created.
QByteArray ProtectData(const QByteArray &plain);
// Decrypts what ProtectData made; False when the data is damaged, or was
// protected under another key, or the key is unavailable.
bool UnprotectData(const QByteArray &sealed, QByteArray &plain);

// Text form that survives any file escaping: a marker and Base64.
QString ProtectText(const QString &plain);
// True when the text carries the marker of ProtectText.
bool IsProtectedText(const QString &text);
// False when the text is not in the protected form or cannot be opened.
bool UnprotectText(const QString &text, QString &plain);

// The key file in use: <user config folder>/Tessaly/userkey unless set.
QString DataProtectionKeyFile();
// Tests point the key at a folder of their own; an empty name restores the
// default. Forgets the key held in memory.
void SetDataProtectionKeyFile(const QString &fileName);
