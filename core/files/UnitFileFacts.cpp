// Facts of one directory entry: its names, size, DOS date-time and type.
#include "core/files/UnitFileItem.h"
#include "core/files/UnitFileListInternal.h"

#include "core/batch/UnitBatchItem.h"

#include <QFile>

#include <ctime>
#include <limits>
#include <sys/stat.h>

namespace FileListImpl {

// An empty folder stays empty; adding a slash would turn it into the root directory.
QString WithSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

QString ShortNameOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// Keeps the trailing slash, so FolderOf and ShortNameOf together give back the path: "/a/b.txt"
// splits into "/a/" and "b.txt".
QString FolderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString BaseNameOf(const QString &path)
{
    const QString name = ShortNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A leading dot does not start an extension here: ".profile" stays whole, while "a.tar.gz"
    // becomes "a.tar".
    return dot <= 0 ? name : name.left(dot);
}

// The result includes the dot, so "Run.TSB" gives ".tsb". Unlike in BaseNameOf, a leading dot
// counts: ".profile" is returned whole.
QString LowerExtension(const QString &path)
{
    const QString name = ShortNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// Sizes above 2147483647 are held at that value, so a huge file cannot turn negative and look like
// the -1 of FileSizeOf.
std::int32_t ClampSize(std::int64_t size)
{
    return size > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                            : static_cast<std::int32_t>(size);
}

std::uint8_t FileTypeOfName(QStringView name)
{
    // The extension lower-cased letter by letter: no character outside ASCII
    // lower-cases to one of the letters looked for.
    const QStringView shortName = name.sliced(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = shortName.lastIndexOf(u'.');
    // The extension must be a dot and exactly three characters: "Batch1.TSB" is a single batch,
    // "Batch1.tsbx" is not.
    if (dot < 0 || shortName.size() - dot != 4)
        return FileTypes::Other;
    char ext[4];
    for (int k = 0; k < 4; ++k) {
        const char16_t c = shortName[dot + k].unicode();
        if (c >= 0x80)
            return FileTypes::Other;
        ext[k] = char(c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c);
    }
    if (ext[1] != 't' || ext[2] != 's')
        return FileTypes::Other;
    switch (ext[3]) {
    case 'b': return FileTypes::SingleBatch;
    case 'd': return FileTypes::MultiBatch;
    case 'e': return FileTypes::ClimateBatch;
    case 'r': return FileTypes::Report;
    default: return FileTypes::Other;
    }
}

std::unique_ptr<TBatchItem> CopyBatch(const TBatchItem &source)
{
    auto copy = std::make_unique<TBatchItem>();
    copy->Assign(&source);
    return copy;
}

} // namespace FileListImpl

std::int32_t DosDateTimeFromLocal(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1980)
        return (1 << 21) | (1 << 16); // 1 January 1980, the earliest DOS date
    // The year field has seven bits, so 1980 + 127 is the last year it can hold.
    if (year > 2107)
        year = 2107;
    // The date takes the high word and the time the low one, with seconds halved to fit five bits.
    // 15 March 2024, 10:30:44 packs to 0x586F and 0x53D6. From 2044 the top bit is set and the
    // result is negative.
    const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                               (static_cast<std::uint32_t>(month) << 5) | static_cast<std::uint32_t>(day);
    const std::uint32_t time = (static_cast<std::uint32_t>(hour) << 11) |
                               (static_cast<std::uint32_t>(minute) << 5) | static_cast<std::uint32_t>(second / 2);
    return static_cast<std::int32_t>((date << 16) | time);
}

std::int32_t DosDateTimeFromUnix(std::int64_t secondsSinceEpoch)
{
    const std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm{};
    // A time that cannot be converted becomes the earliest DOS date.
    if (!localtime_r(&t, &tm))
        return DosDateTimeFromLocal(1980, 1, 1, 0, 0, 0);
    return DosDateTimeFromLocal(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::int32_t DosDateTimeNow()
{
    return DosDateTimeFromUnix(static_cast<std::int64_t>(std::time(nullptr)));
}

// Returns -1 for a folder or when stat fails. Links are followed, so the size is the target's.
std::int32_t FileSizeOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return FileListImpl::ClampSize(st.st_size);
}

// Folders have a date too, so only a failed stat gives -1. Test for exactly -1, not for a negative
// value: late dates are negative, but none has all bits set, which would mean month 15.
std::int32_t FileDateOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return DosDateTimeFromUnix(st.st_mtim.tv_sec);
}

std::uint8_t FileTypeOf(bool isFolder, const QString &name)
{
    // The folder flag wins over the name, so a folder called "x.tsb" is still a folder.
    return isFolder ? FileTypes::Folder : FileListImpl::FileTypeOfName(name);
}
