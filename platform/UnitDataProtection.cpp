/*
 * Seals small secrets with libsodium's secretbox under a 32-byte key kept in a file, either as raw
 * bytes or as marked Base64 text. The text functions wrap the byte functions, and both byte
 * functions get the key from CurrentKey, which loads it through LoadKey on first use and then
 * serves it from memory. KeyLock guards the cached key and the file override together. Sealing
 * throws when no key can be had, while opening returns false and leaves the output argument as it
 * was.
 */
#include "platform/UnitDataProtection.h"

#include "platform/UnitException.h"
#include "platform/UnitFd.h"
#include "platform/UnitResString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace DataProtectionImpl {

// %1 receives LoadKey's error text, which is the key file's name or, when the library fails to
// start, "libsodium".
inline constexpr TResStringRec SKeyUnavailable{3900, "SKeyUnavailable",
                                               "Unable to open the key that protects stored PINs: %1"};

constexpr char Marker[] = "$sb1$";

// Guards KeyFileOverride and Key. It is not recursive, so code that already holds it must call
// KeyFileName, not DataProtectionKeyFile.
std::mutex KeyLock;
QString KeyFileOverride;
QByteArray Key; // empty until loaded

// Takes no lock itself; its callers hold KeyLock because it reads KeyFileOverride.
QString KeyFileName()
{
    if (!KeyFileOverride.isEmpty())
        return KeyFileOverride;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Tessaly/userkey");
}

// Reads the key, or creates it when no key file exists. Another process may
// create it at the same moment: O_EXCL lets exactly one write it; the other
// reads what the first wrote. Returns an error text, empty on success.
QString LoadKey(QByteArray &key)
{
    // A repeated call returns 1, so only negative results mean failure.
    if (sodium_init() < 0)
        return QStringLiteral("libsodium");
    const QString name = KeyFileName();
    const QByteArray path = QFile::encodeName(name);
    // Waiting for another writer is bounded: 49 pauses of 2 ms, about 0.1 s in all.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // O_NOFOLLOW makes a symbolic link at this name an error rather than a way to another
        // file.
        int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            struct stat st{};
            unsigned char buf[crypto_secretbox_KEYBYTES];
            const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                            st.st_size == static_cast<off_t>(sizeof buf) && FdReadAll(fd, buf, sizeof buf);
            ::close(fd);
            if (ok) {
                key = QByteArray(reinterpret_cast<const char *>(buf), sizeof buf);
                sodium_memzero(buf, sizeof buf);
                return {};
            }
            // A key being written by another process is short for a moment.
            if (st.st_size == 0 && attempt < 49) {
                ::usleep(2000);
                continue;
            }
            // A file of the wrong length is reported, not replaced, since a new key could not open
            // what was sealed before.
            return name;
        }
        // Only a missing file leads to creating a key; a file that exists but cannot be opened
        // must not be overwritten.
        if (errno != ENOENT)
            return name;
        QDir().mkpath(QFileInfo(name).absolutePath());
        ::chmod(QFile::encodeName(QFileInfo(name).absolutePath()).constData(), 0700);
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            // Another process created the file since the open above, so go round again and read
            // its key.
            if (errno == EEXIST)
                continue;
            return name;
        }
        unsigned char buf[crypto_secretbox_KEYBYTES];
        crypto_secretbox_keygen(buf);
        // The key must reach the disk before anything is sealed with it, or a crash could leave
        // sealed data without its key.
        const bool ok = FdWriteAll(fd, buf, sizeof buf) && ::fsync(fd) == 0;
        ::close(fd);
        // A partly written file left behind would fail the length check on later loads, so it is
        // removed.
        if (!ok) {
            sodium_memzero(buf, sizeof buf);
            ::unlink(path.constData());
            return name;
        }
        key = QByteArray(reinterpret_cast<const char *>(buf), sizeof buf);
        sodium_memzero(buf, sizeof buf);
        return {};
    }
    return name;
}

// The key, loaded once; an error text when it is unavailable.
QString CurrentKey(QByteArray &key)
{
    // Held during the file work too, so threads of this process load or create the key one at a
    // time.
    std::lock_guard guard(KeyLock);
    if (Key.isEmpty()) {
        QString error = LoadKey(Key);
        if (!error.isEmpty()) {
            // A failure is not remembered: with Key empty, the next call tries the file again.
            Key.clear();
            return error;
        }
    }
    // The QByteArray copy shares Key's buffer until it is modified, so callers must write only
    // through detaching calls such as data().
    key = Key;
    return {};
}

} // namespace DataProtectionImpl

QByteArray ProtectData(const QByteArray &plain)
{
    QByteArray key;
    const QString error = DataProtectionImpl::CurrentKey(key);
    if (!error.isEmpty())
        throw Exception(LoadResString(DataProtectionImpl::SKeyUnavailable).arg(error));
    // Layout is nonce (24 bytes), authentication tag (16), then ciphertext as long as the plain
    // data; 4 bytes in give 44 out.
    QByteArray sealed(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) +
                          plain.size(),
                      Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    // A nonce must not repeat under one key, so each call draws a new one; equal inputs therefore
    // give different outputs.
    randombytes_buf(out, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), out,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), static_cast<std::size_t>(key.size()));
    return sealed;
}

bool UnprotectData(const QByteArray &sealed, QByteArray &plain)
{
    constexpr qsizetype head = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Also keeps the sizes below from going negative. Exactly 40 bytes passes and can hold an
    // empty plain text.
    if (sealed.size() < head)
        return false;
    QByteArray key;
    if (!DataProtectionImpl::CurrentKey(key).isEmpty())
        return false;
    QByteArray out(sealed.size() - head, Qt::Uninitialized);
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    // The tag is checked as part of opening, so altered bytes or another key give failure, not
    // garbage.
    const bool ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(out.data()),
                                               in + crypto_secretbox_NONCEBYTES,
                                               static_cast<unsigned long long>(sealed.size()) -
                                                   crypto_secretbox_NONCEBYTES,
                                               in, reinterpret_cast<const unsigned char *>(key.constData())) == 0;
    sodium_memzero(key.data(), static_cast<std::size_t>(key.size()));
    if (!ok)
        return false;
    plain = out;
    return true;
}

QString ProtectText(const QString &plain)
{
    return QLatin1String(DataProtectionImpl::Marker) + QString::fromLatin1(ProtectData(plain.toUtf8()).toBase64());
}

bool IsProtectedText(const QString &text)
{
    // Looks at the prefix alone; text that passes may still fail to open.
    return text.startsWith(QLatin1String(DataProtectionImpl::Marker));
}

bool UnprotectText(const QString &text, QString &plain)
{
    if (!IsProtectedText(text))
        return false;
    // sizeof counts the terminating zero, so 6 - 1 skips the marker's five characters.
    const auto decoded = QByteArray::fromBase64Encoding(
        QStringView(text).mid(qsizetype(sizeof DataProtectionImpl::Marker) - 1).toLatin1(),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QByteArray bytes;
    if (!UnprotectData(*decoded, bytes))
        return false;
    plain = QString::fromUtf8(bytes);
    return true;
}

QString DataProtectionKeyFile()
{
    std::lock_guard guard(DataProtectionImpl::KeyLock);
    return DataProtectionImpl::KeyFileName();
}

void SetDataProtectionKeyFile(const QString &fileName)
{
    // Name and cached key change under one lock, so no thread can use the old key with the new
    // file name.
    std::lock_guard guard(DataProtectionImpl::KeyLock);
    DataProtectionImpl::KeyFileOverride = fileName;
    DataProtectionImpl::Key.clear();
}
