#pragma once
// ZIP archives as the program writes and reads them: deflate (zlib, raw
// stream, default level) for files, stored entries for folders, names
// relative to a base folder in the OEM code page, no data descriptors, no
// encryption, no extra fields, 32-bit sizes.
//
//   TZipFile zip;
//   zip.BaseFolder = "/data/";
//   zip.AddFile("/data/Site A/Batch 1.tsb", 0);
//   zip.SaveToFile("/tmp/site.zip");          // false: stopped by OnProgress
//   zip.ExtractAll("/tmp/site.zip", "/restore/");
//
// Saving writes beside the target and renames on success, so a stopped or
// failed save leaves an earlier archive of that name as it was. A symbolic
// link to a file is never read through: it is left out of the archive and
// listed (SkippedEntries), so a link in a data folder cannot pull a file from
// elsewhere into an archive. Files are read and compressed in chunks, a few
// entries ahead of the writer on several threads for an archive of many
// files, each thread reusing its zlib stream from file to file; entries are
// restored in chunks. Restoring
// checks the whole archive's structure before it writes anything, never
// writes outside the destination or through a symbolic link, and reports a
// damaged or unreadable archive as an error, never as success.
#include "platform/UnitException.h"
#include "platform/UnitResString.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

inline constexpr TResStringRec SZipIndexOutOfRange{4600, "SZipIndexOutOfRange", "Index out of range."};
inline constexpr TResStringRec SZipCRCError{4601, "SZipCRCError", "CRC Error in \"%s\"."};
inline constexpr TResStringRec SZipNotAnArchive{4602, "SZipNotAnArchive", "\"%s\" is not a ZIP archive."};
inline constexpr TResStringRec SZipDamaged{4603, "SZipDamaged", "The ZIP archive \"%s\" is damaged: %s"};
inline constexpr TResStringRec SZipUnsupported{4604, "SZipUnsupported",
                                               "The entry \"%s\" of the ZIP archive cannot be read: %s"};
inline constexpr TResStringRec SZipThroughLink{4605, "SZipThroughLink",
                                               "\"%s\" was not restored: a symbolic link stands in its path."};
inline constexpr TResStringRec SZipTooLarge{4606, "SZipTooLarge",
                                            "\"%s\" is too large for a ZIP archive (4 GB per entry and archive)."};
inline constexpr TResStringRec SZipEntryDamaged{4608, "SZipEntryDamaged",
                                                "The entry \"%s\" of the ZIP archive is damaged."};
inline constexpr TResStringRec SZipCannotWrite{4607, "SZipCannotWrite", "\"%s\" could not be restored: %s"};

// A CRC-32 that does not match the entry's data.
class EZipFileCRCError : public Exception
{
public:
    using Exception::Exception;
};

// Any other archive that cannot be read or written as asked.
class EZipFileError : public Exception
{
public:
    using Exception::Exception;
};

namespace ZipFormat {
inline constexpr std::uint32_t LocalSignature = 0x04034B50;
inline constexpr std::uint32_t CentralSignature = 0x02014B50;
inline constexpr std::uint32_t EndSignature = 0x06054B50;
inline constexpr std::uint16_t Version = 20;
inline constexpr std::uint16_t MethodStored = 0;
inline constexpr std::uint16_t MethodDeflated = 8;
// General-purpose flag bits.
inline constexpr std::uint16_t FlagEncrypted = 0x0001;
inline constexpr std::uint16_t FlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t FlagUtf8Name = 0x0800;
inline constexpr std::uint32_t AttrDirectory = 0x10;
} // namespace ZipFormat

struct TLocalFile
{
    std::uint32_t LocalFileHeaderSignature = ZipFormat::LocalSignature;
    std::uint16_t VersionNeededToExtract = ZipFormat::Version;
    std::uint16_t GeneralPurposeBitFlag = 0;
    std::uint16_t CompressionMethod = ZipFormat::MethodDeflated;
    std::int32_t LastModFileTimeDate = 0; // DOS date-time, date in the high word
    std::uint32_t Crc32 = 0;
    std::uint32_t CompressedSize = 0;
    std::uint32_t UncompressedSize = 0;
    std::uint16_t FilenameLength = 0;
    std::uint16_t ExtraFieldLength = 0;
    QByteArray FileName; // as stored ('/' separators, OEM code page or UTF-8)
    QByteArray ExtraField;
    QByteArray CompressedData; // only while the entry is written or read
};

struct TFileHeader
{
    std::uint32_t CentralFileHeaderSignature = ZipFormat::CentralSignature;
    std::uint16_t VersionMadeBy = ZipFormat::Version;
    std::uint16_t VersionNeededToExtract = ZipFormat::Version;
    std::uint16_t GeneralPurposeBitFlag = 0;
    std::uint16_t CompressionMethod = ZipFormat::MethodDeflated;
    std::int32_t LastModFileTimeDate = 0;
    std::uint32_t Crc32 = 0;
    std::uint32_t CompressedSize = 0;
    std::uint32_t UncompressedSize = 0;
    std::uint16_t FilenameLength = 0;
    std::uint16_t ExtraFieldLength = 0;
    std::uint16_t FileCommentLength = 0;
    std::uint16_t DiskNumberStart = 0;
    std::uint16_t InternalFileAttributes = 0;
    std::uint32_t ExternalFileAttributes = 0;
    std::uint32_t RelativeOffsetOfLocalHeader = 0;
    QByteArray FileName;
    QByteArray ExtraField;
    QByteArray FileComment;
};

struct TEndOfCentralDir
{
    std::uint32_t EndOfCentralDirSignature = ZipFormat::EndSignature;
    std::uint16_t NumberOfThisDisk = 0;
    std::uint16_t NumberOfTheDiskWithStartOfCentralDirectory = 0;
    std::uint16_t TotalNumberOfEntriesOnThisDisk = 0;
    std::uint16_t TotalNumberOfEntries = 0;
    std::uint32_t SizeOfTheCentralDirectory = 0;
    std::uint32_t OffsetOfStartOfCentralDirectory = 0;
    std::uint16_t ZipfileCommentLength = 0;
};

// CRC-32 of ZIP and zlib; 0 for no data.
std::uint32_t ZipCrc32(const QByteArray &data);

// An entry name as stored: '/' separators; OEM 850 when every character has
// a place there, else UTF-8 (and the entry carries the UTF-8 flag).
QByteArray EncodeZipName(const QString &name, bool &utf8);
QString DecodeZipName(const QByteArray &stored, bool utf8);

// The path below destFolder that an entry name stands for, with '/'
// separators and no trailing '/'; empty when the name must not be restored
// (absolute, a drive, a ".." part, an empty or "." part, a NUL, nothing left).
// Both '/' and '\' separate parts.
QString SafeRelativeEntryPath(const QString &entryName);

class TZipFile
{
public:
    TZipFile();
    virtual ~TZipFile();
    TZipFile(const TZipFile &) = delete;
    TZipFile &operator=(const TZipFile &) = delete;

    std::vector<TLocalFile> Files;
    std::vector<TFileHeader> CentralDirectory;
    TEndOfCentralDir EndOfCentralDirectory;
    QByteArray ZipComment; // always empty in what the program writes

    QString BaseFolder;   // entry names are relative to it ('/' at the end or not)
    QString ExcludedName; // never added (file name without folder, case ignored)

    // Before each entry is written or extracted; clear `goOn` to stop.
    // total is the index of the last entry.
    std::function<void(TZipFile *sender, int index, bool &goOn, const QString &name, int total)> OnProgress;
    // Before an existing file is replaced on restore: `replace` starts set;
    // clear `goOn` to end the restore.
    std::function<void(TZipFile *sender, const QString &name, bool &replace, bool &goOn)> OnOverwrite;

    int Count() const { return int(Files.size()); }
    // The entry's name as the user reads it ('/' separators).
    QString EntryName(int index) const;
    // The source path an entry was added from (empty for one read from an archive).
    QString SourcePath(int index) const;

    // Appends an entry for a file or folder path (read only when saving).
    // Skipped when its file name is ExcludedName.
    void AddFile(const QString &path, std::uint32_t externalAttributes);
    // Compresses data into the entry and fills its fields (time now).
    void SetUncompressed(int index, const QByteArray &data);
    // The entry's data: inflated (method 8) or as stored (method 0). Raises
    // EZipFileCRCError on a CRC mismatch and EZipFileError for a damaged
    // stream or a length other than the stated size.
    QByteArray GetUncompressed(int index) const;

    // Writes the archive under a temporary name beside zipFileName and
    // renames it on success. False when OnProgress stopped it (nothing
    // replaced); raises on failure (nothing replaced either). Entries whose
    // source is a symbolic link to a file (or a dangling one) are left out:
    // they are no longer among the entries afterwards, and SkippedEntries
    // names them.
    bool SaveToFile(const QString &zipFileName);

    // Restores every entry below destFolder. The archive's structure is
    // checked first: a file that is not a ZIP archive, one cut short or
    // damaged, or one with an entry this reader cannot take (data
    // descriptor, encryption, a method other than stored or deflate) raises
    // EZipFileError before anything is written. Each entry is inflated and
    // written in chunks beside its file and renamed into place once whole,
    // so memory stays bounded whatever size an entry has or claims. A CRC
    // mismatch raises EZipFileCRCError and damaged data EZipFileError; the
    // entry's file is then not written (entries restored before it stay).
    // False when OnProgress or OnOverwrite stopped it. Entries whose names
    // would leave the destination are left out (see SkippedEntries).
    bool ExtractAll(const QString &zipFileName, const QString &destFolder);
    // What the last SaveToFile left out (source paths of links) or the last
    // ExtractAll left out as unsafe (entry names).
    const QStringList &SkippedEntries() const { return FSkipped; }

    // Reads the local entries of an archive (header, name, extra field and
    // data) from a device positioned at its start, checking the structure
    // as ExtractAll does; `entry` is called for each with the archive's
    // Files holding only that entry (index 0), and returns False to stop.
    // Returns the number of entries; raises EZipFileError for damage.
    int ReadEntries(QIODevice &device, const QString &archiveName,
                    const std::function<bool(int index, int total)> &entry);

private:
    struct TCodec;
    TCodec &Codec() const;
    // ReadEntries, with or without reading each entry's data into
    // Files[0].CompressedData; dataPos is where the entry's data starts.
    int WalkEntries(QIODevice &device, const QString &archiveName, bool readData,
                    const std::function<bool(int index, int total, qint64 dataPos)> &entry);

    std::vector<QString> FSourcePaths;
    QStringList FSkipped;
    mutable std::unique_ptr<TCodec> FCodec;
};
