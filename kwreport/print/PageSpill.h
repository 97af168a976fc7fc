#pragma once

// Where the page store puts finished page pictures that go beyond its memory budget: one
// temporary file per store, written at its end, read back picture by picture.

#include <QFile>
#include <QString>

#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <mutex>

namespace kw {

class TMetafile;

// The memory the finished page pictures of one page store may take before the oldest go to
// a temporary file: 64 MB, or the environment's KWREPORT_PAGE_MEMORY (bytes, or with the
// suffix K, M or G) when the process starts using it. 0 keeps no finished picture in memory.
std::int64_t DefaultPageMemoryBudget();
void SetDefaultPageMemoryBudget(std::int64_t Bytes);

// The folder of the temporary files: the system's temporary folder unless one was set (an
// empty name sets it back).
QString PageSpillFolder();
void SetPageSpillFolder(const QString& Folder);

// Temporary files are named kwreport-pages-<process id>-<number>.tmp. Removes those in
// Folder whose process is gone (left by a crash or a kill) and returns how many. The first
// file a process creates in a folder does this first.
int RemoveStalePageSpillFiles(const QString& Folder);

// Where one picture lies in a spill file, with what is needed to check and rebuild it.
struct TSpilledPicture {
    std::int64_t Offset = 0;
    std::int64_t Size = 0;
    std::uint32_t Checksum = 0;
    int Width = 0;
    int Height = 0;
};

// One temporary file of page pictures. On POSIX systems its name is removed right after it
// is created: the open file stays readable and writable, and the system frees it however the
// process ends. Elsewhere it is removed when closed, and the next process removes what a
// crash leaves (RemoveStalePageSpillFiles). Safe to use from several threads.
class TPageSpillFile {
public:
    // Creates the file in Folder; throws EFCreateError when it cannot.
    static std::shared_ptr<TPageSpillFile> Create(const QString& Folder);
    ~TPageSpillFile();
    TPageSpillFile(const TPageSpillFile&) = delete;
    TPageSpillFile& operator=(const TPageSpillFile&) = delete;

    // Appends the picture; throws EInOutError when it cannot be written.
    TSpilledPicture Write(const TMetafile& Picture);
    // The picture read back, shared with the other holders of the same picture while the
    // small cache of recently read pictures keeps it. Throws EInOutError, naming the file and
    // what is wrong, when the bytes cannot be read or are not those written.
    std::shared_ptr<TMetafile> Read(const TSpilledPicture& Place);

    // The name the file was created with (on POSIX systems no longer in the folder).
    QString FileName() const { return m_name; }
    // Bytes written so far.
    std::int64_t Size() const;
    // The open file's descriptor, for diagnostics.
    int Handle() const { return m_file.handle(); }
    // Pictures read back from the file so far (not those the cache answered).
    int ReadCount() const;

    // The number of read-back pictures the cache keeps.
    static constexpr std::size_t CachedPictures = 8;

private:
    TPageSpillFile() = default;
    mutable std::mutex m_mutex;
    QFile m_file;
    QString m_name;
    bool m_removeOnClose = false;
    std::int64_t m_end = 0;
    int m_reads = 0;
    struct Cached {
        std::int64_t Offset;
        std::shared_ptr<TMetafile> Picture;
    };
    std::list<Cached> m_cache; // most recently read first
};

} // namespace kw
