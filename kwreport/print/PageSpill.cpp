#include "print/PageSpill.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileErrors.h"
#include "platform/graphics/Metafile.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <libdeflate.h>

#include <atomic>
#include <cerrno>
#include <set>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace kw {

namespace {

std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

// The budget of the environment: bytes, or a number with K, M or G; -1 when unset or unreadable.
std::int64_t environmentBudget() {
    QString text = qEnvironmentVariable("KWREPORT_PAGE_MEMORY").trimmed().toUpper();
    if (text.isEmpty())
        return -1;
    std::int64_t unit = 1;
    if (text.endsWith(QLatin1Char('B')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('K')))
        unit = std::int64_t(1) << 10;
    else if (text.endsWith(QLatin1Char('M')))
        unit = std::int64_t(1) << 20;
    else if (text.endsWith(QLatin1Char('G')))
        unit = std::int64_t(1) << 30;
    if (unit != 1)
        text.chop(1);
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > (std::int64_t(1) << 50) / unit)
        return -1;
    return std::int64_t(value) * unit;
}

struct Settings {
    std::int64_t budget = -2; // -2: not read from the environment yet
    QString folder;
    std::set<QString> cleanedFolders;
};

Settings& settings() {
    static Settings s;
    return s;
}

const QLatin1String spillPrefix("kwreport-pages-");

bool processRuns(qint64 pid) {
    if (pid == QCoreApplication::applicationPid())
        return true;
#ifdef Q_OS_UNIX
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    // Without a way to ask, a file its owner still holds open cannot be removed either.
    return false;
#endif
}

std::uint32_t checksumOf(const QByteArray& bytes) {
    return std::uint32_t(libdeflate_crc32(0, bytes.constData(), std::size_t(bytes.size())));
}

} // namespace

std::int64_t DefaultPageMemoryBudget() {
    std::lock_guard lock(settingsMutex());
    Settings& s = settings();
    if (s.budget == -2) {
        const std::int64_t fromEnvironment = environmentBudget();
        s.budget = fromEnvironment >= 0 ? fromEnvironment : std::int64_t(64) << 20;
    }
    return s.budget;
}

void SetDefaultPageMemoryBudget(std::int64_t Bytes) {
    std::lock_guard lock(settingsMutex());
    settings().budget = std::max<std::int64_t>(0, Bytes);
}

QString PageSpillFolder() {
    std::lock_guard lock(settingsMutex());
    const QString& folder = settings().folder;
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

void SetPageSpillFolder(const QString& Folder) {
    std::lock_guard lock(settingsMutex());
    settings().folder = Folder;
}

int RemoveStalePageSpillFiles(const QString& Folder) {
    static const QRegularExpression name(QStringLiteral("^kwreport-pages-(\\d+)-\\d+\\.tmp$"));
    const QDir dir(Folder);
    int removed = 0;
    const QStringList files =
        dir.entryList({spillPrefix + QLatin1String("*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QString& file : files) {
        const QRegularExpressionMatch match = name.match(file);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 pid = match.captured(1).toLongLong(&ok);
        if (ok && !processRuns(pid) && QFile::remove(dir.filePath(file)))
            ++removed;
    }
    return removed;
}

// ---------------------------------------------------------------------------------------
// TPageSpillFile

std::shared_ptr<TPageSpillFile> TPageSpillFile::Create(const QString& Folder) {
    const QString folder = QDir(Folder).absolutePath();
    bool clean = false;
    {
        std::lock_guard lock(settingsMutex());
        clean = settings().cleanedFolders.insert(folder).second;
    }
    if (clean)
        RemoveStalePageSpillFiles(folder);

    static std::atomic<int> counter{0};
    std::shared_ptr<TPageSpillFile> spill(new TPageSpillFile);
    QString error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        spill->m_name =
            QDir(folder).filePath(spillPrefix + QStringLiteral("%1-%2.tmp")
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(counter.fetch_add(1) + 1));
        spill->m_file.setFileName(spill->m_name);
        // Readable by its owner only: the pictures are the report's contents.
        if (spill->m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            break;
        error = spill->m_file.errorString();
        if (spill->m_file.error() != QFileDevice::OpenError || !QFile::exists(spill->m_name))
            throw CannotCreateFile(spill->m_name, error);
    }
    if (!spill->m_file.isOpen())
        throw CannotCreateFile(spill->m_name, error);
#ifdef Q_OS_UNIX
    // The open file keeps its contents; the system frees them when the last handle goes,
    // also when the process is killed.
    spill->m_removeOnClose = ::unlink(QFile::encodeName(spill->m_name).constData()) != 0;
#else
    spill->m_removeOnClose = true;
#endif
    return spill;
}

TPageSpillFile::~TPageSpillFile() {
    m_file.close();
    if (m_removeOnClose)
        QFile::remove(m_name);
}

std::int64_t TPageSpillFile::Size() const {
    std::lock_guard lock(m_mutex);
    return m_end;
}

int TPageSpillFile::ReadCount() const {
    std::lock_guard lock(m_mutex);
    return m_reads;
}

TSpilledPicture TPageSpillFile::Write(const TMetafile& Picture) {
    const QByteArray& bytes = Picture.Data();
    TSpilledPicture place;
    place.Size = bytes.size();
    place.Checksum = checksumOf(bytes);
    place.Width = Picture.Width();
    place.Height = Picture.Height();
    std::lock_guard lock(m_mutex);
    place.Offset = m_end;
    if (!m_file.seek(m_end) || m_file.write(bytes) != bytes.size())
        throw EInOutError(
            QStringLiteral("Cannot write the page store's temporary file \"%1\" (%2 bytes at "
                           "byte %3). %4")
                .arg(QDir::toNativeSeparators(m_name))
                .arg(bytes.size())
                .arg(m_end)
                .arg(m_file.errorString()));
    m_end += bytes.size();
    return place;
}

std::shared_ptr<TMetafile> TPageSpillFile::Read(const TSpilledPicture& Place) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->Offset == Place.Offset) {
            m_cache.splice(m_cache.begin(), m_cache, it);
            return it->Picture;
        }
    }
    const auto damaged = [&](const QString& what) {
        return EInOutError(
            QStringLiteral("The page store's temporary file \"%1\" is damaged: the page picture "
                           "at byte %2 (%3 bytes) %4")
                .arg(QDir::toNativeSeparators(m_name))
                .arg(Place.Offset)
                .arg(Place.Size)
                .arg(what));
    };
    QByteArray bytes;
    if (m_file.seek(Place.Offset))
        bytes = m_file.read(Place.Size);
    if (bytes.size() != Place.Size)
        throw damaged(bytes.isEmpty() && !m_file.errorString().isEmpty()
                          ? QStringLiteral("cannot be read. %1").arg(m_file.errorString())
                          : QStringLiteral("ends after %1 bytes").arg(bytes.size()));
    if (checksumOf(bytes) != Place.Checksum)
        throw damaged(QStringLiteral("is not what was written"));
    auto picture = std::make_shared<TMetafile>();
    try {
        picture->SetData(bytes);
    } catch (const Exception& e) {
        throw damaged(QStringLiteral("cannot be read: %1").arg(e.Message()));
    }
    picture->SetWidth(Place.Width);
    picture->SetHeight(Place.Height);
    ++m_reads;
    m_cache.push_front(Cached{Place.Offset, picture});
    if (m_cache.size() > CachedPictures)
        m_cache.pop_back();
    return picture;
}

} // namespace kw
