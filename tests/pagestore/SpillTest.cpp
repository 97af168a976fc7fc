// The page store over its memory budget: pictures go to a temporary file and come back
// unchanged for every reader; no file outlives its process, however it ends; a file that
// cannot be made keeps the pictures in memory, and a damaged one is reported.
#include "PageStoreSupport.h"
#include "TestSupport.h"

#include "export/KwRExprt.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Metafile.h"
#include "preview/KwRView.h"
#include "print/PageSpill.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <unistd.h>

using namespace kw;
using namespace kw::test;

namespace {

// 8 KiB holds only a few page pictures, so most pages of a long report must leave memory; the
// first test expects more than half of them spilled.
constexpr std::int64_t SmallBudget = 8 * 1024;

// Points the temporary files of the page stores at a folder of the test for its duration.
class SpillFolder {
public:
    SpillFolder() { SetPageSpillFolder(m_dir.path()); }
    // The destructor sets the folder back to an empty string, so later tests do not use a folder
    // that has already been removed.
    ~SpillFolder() { SetPageSpillFolder(QString()); }
    QString path() const { return m_dir.path(); }
    QStringList files() const {
        // Hidden and system entries are listed too, so an empty list means no name of any kind is
        // left in the folder.
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private:
    QTemporaryDir m_dir;
};

// The saved prepared report is the byte-exact basis for most comparisons below.
QByteArray preparedReportBytes(TKwPrintBaseComponent& report) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    report.SaveToStream(buffer);
    return buffer.data();
}

QByteArray exported(TKwPrintBaseComponent& report, const TPersistentClass& filter,
                    const QString& file) {
    // Page numbers "1" to GetPageCount() select every page; the bytes of each written file are
    // joined in the order ExportPages returns them.
    QStringList pages;
    for (int i = 1; i <= report.GetPageCount(); ++i)
        pages << QString::number(i);
    QByteArray bytes;
    for (const QString& written : ExportPages(report, file, false, filter, pages))
        bytes += readFile(written);
    return bytes;
}

// What each reader of the page store makes of a report, as bytes to compare.
struct Output {
    const char* name;
    std::function<QByteArray(TKwPrintBaseComponent&, const QString& file)> make;
};

const std::vector<Output>& outputs() {
    // Built once. Each maker gets the report and a base path; the makers that write files add
    // their own extension, and the tests pass different bases for the two reports so their files
    // never overwrite each other.
    static const std::vector<Output> list = {
        {"prepared report",
         [](TKwPrintBaseComponent& r, const QString&) { return preparedReportBytes(r); }},
        {"preview tiles",
         [](TKwPrintBaseComponent& r, const QString&) {
             QCryptographicHash hash(QCryptographicHash::Sha256);
             for (const auto& page : r.Pages()) {
                 // Each page is rendered at half size and fed into one SHA-256 hash, so every page
                 // is compared through a 32-byte result.
                 const QSize size(page->PageWidth() / 2, page->PageHeight() / 2);
                 const QImage image = RenderPagePart(*page, size, QRect(QPoint(0, 0), size), true);
                 hash.addData(QByteArrayView(image.constBits(), image.sizeInBytes()));
             }
             return hash.result();
         }},
        {"find",
         [](TKwPrintBaseComponent& r, const QString&) {
             QByteArray found;
             // Hits become "page,bar;" pairs; a hit on page 3, bar 0 adds "3,0;".
             for (const TKwRFindHit& hit : FindTextInPages(r, QStringLiteral("Galway")))
                 found += QByteArray::number(hit.PageIndex) + ',' +
                          QByteArray::number(hit.BarIndex) + ';';
             return found;
         }},
        {"page text",
         [](TKwPrintBaseComponent& r, const QString&) { return PageText(*r.Pages()[1]).toUtf8(); }},
        {"PDF",
         [](TKwPrintBaseComponent& r, const QString& file) {
             printToPdf(r, file + QStringLiteral(".pdf"));
             // Pages are joined again with form feeds, so a page break in a different place
             // changes the bytes.
             return pdfPageTexts(file + QStringLiteral(".pdf")).join(QLatin1Char('\f')).toUtf8();
         }},
        {"text export",
         [](TKwPrintBaseComponent& r, const QString& file) {
             return exported(r, classOf<TKwRExportToText>(), file + QStringLiteral(".txt"));
         }},
        {"metafile export",
         [](TKwPrintBaseComponent& r, const QString& file) {
             return exported(r, classOf<TKwRExportToEMF>(), file + QStringLiteral(".emf"));
         }},
        {"CSV export",
         [](TKwPrintBaseComponent& r, const QString& file) {
             return exported(r, classOf<TKwRExportToCSV>(), file + QStringLiteral(".csv"));
         }},
    };
    return list;
}

class PageSpill : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, which lets classOf find the export filter
    // classes.
    static void SetUpTestSuite() { RegisterExportFilters(); }
    // A fresh folder per test for the PDF and export files.
    QTemporaryDir out;
};

} // namespace

TEST_F(PageSpill, ReadersSeeTheSamePagesAsInMemory) {
    if (!haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is missing";
    // Runs once with three columns on one bar and once with six columns spread over two bars.
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "two bars" : "one bar");
        SpillFolder folder;
        // Both reports have 500 rows and two passes; only spilled gets the small budget, so kept
        // is the in-memory reference.
        OrdersReport kept({500, wide, true});
        OrdersReport spilled({500, wide, true});
        spilled.report.SetPageMemoryBudget(SmallBudget);
        kept.report.Prepare();
        spilled.report.Prepare();
        // More than eight pages, so the spill counts below mean something and page index 1 exists.
        ASSERT_GT(spilled.report.Pages().Count(), 8);
        EXPECT_EQ(kept.report.Pages().SpilledCount(), 0);
        EXPECT_GT(spilled.report.Pages().SpilledCount(), spilled.report.Pages().Count() / 2);
        EXPECT_LE(spilled.report.Pages().ResidentBytes(), SmallBudget);
        // The file is open but has no name in the folder.
        ASSERT_NE(spilled.report.Pages().SpillFile(), nullptr);
        // The spill file is open but the folder lists no name.
        EXPECT_EQ(folder.files(), QStringList());
        for (const Output& output : outputs()) {
            SCOPED_TRACE(output.name);
            const QByteArray expected = output.make(kept.report, out.filePath(QStringLiteral("a")));
            // A non-empty reference stops two empty outputs from passing as equal.
            EXPECT_FALSE(expected.isEmpty());
            EXPECT_EQ(output.make(spilled.report, out.filePath(QStringLiteral("b"))), expected);
        }
        // At least one picture was read back from the file, so the readers did not see only
        // resident pages.
        EXPECT_GT(spilled.report.Pages().SpillFile()->ReadCount(), 0);
    }
}

TEST_F(PageSpill, LoadedAndCompositePagesKeepTheirPictures) {
    SpillFolder folder;
    OrdersReport first({200, false, false}), second({120, true, false});
    first.report.Prepare();
    second.report.Prepare();
    // Saved before any budget is set on first, so these bytes come from pages kept in memory.
    const QByteArray firstBytes = preparedReportBytes(first.report);

    // A prepared-report file read into a small budget.
    QBuffer file;
    file.setData(firstBytes);
    file.open(QIODevice::ReadOnly);
    TKwPrintBaseComponent loaded;
    // The budget is set before loading, so it already applies while the pages are read in.
    loaded.SetPageMemoryBudget(SmallBudget);
    loaded.LoadFromStream(file);
    EXPECT_GT(loaded.Pages().SpilledCount(), 0);
    EXPECT_EQ(preparedReportBytes(loaded), firstBytes);

    // A composite of two spilled reports, compared with the same composite in memory.
    TKwRCompositeReport inMemory, composite;
    // Both composites chain the same two reports in the same order.
    for (TKwRCompositeReport* c : {&inMemory, &composite}) {
        c->AddReport(&first.report);
        c->AddReport(&second.report);
    }
    // The in-memory composite is prepared before the chained reports get small budgets, so
    // expected holds no spilled pages.
    inMemory.Prepare();
    const QByteArray expected = preparedReportBytes(inMemory);
    first.report.SetPageMemoryBudget(SmallBudget);
    second.report.SetPageMemoryBudget(SmallBudget);
    composite.SetPageMemoryBudget(SmallBudget);
    composite.Prepare();
    // The spilled pages may be in the composite's own store or in first's, so their sum is
    // checked.
    EXPECT_GT(composite.Pages().SpilledCount() + first.report.Pages().SpilledCount(), 0);
    EXPECT_EQ(preparedReportBytes(composite), expected);
    // The chained reports prepared again or cleared leave the composite's pages intact.
    first.report.Prepare();
    second.report.ClearPages();
    EXPECT_EQ(preparedReportBytes(composite), expected);
}

TEST_F(PageSpill, APictureHandedOutStaysValid) {
    SpillFolder folder;
    OrdersReport spilled({300, false, false});
    // A budget of 0 leaves no room for resident pictures; the next assert checks that page 0
    // spilled.
    spilled.report.SetPageMemoryBudget(0);
    spilled.report.Prepare();
    const TPageList& pages = spilled.report.Pages();
    ASSERT_TRUE(pages[0]->Spilled());
    // The shared pointer keeps this picture alive however many pages are read after it.
    const std::shared_ptr<TMetafile> first = pages[0]->Metafile();
    const QByteArray bytes = first->Data();
    // Reading more pages than the cache keeps does not take the held picture away, and the
    // page hands out the same picture while it is held.
    for (int i = 1; i < pages.Count(); ++i)
        pages[i]->Metafile();
    EXPECT_EQ(first->Data(), bytes);
    // Same pointer, not just equal data: while first is held, the page hands out that very object.
    EXPECT_EQ(pages[0]->Metafile(), first);
    EXPECT_EQ(pages[0]->PictureSize(), QSize(first->Width(), first->Height()));
}

TEST_F(PageSpill, WithoutAUsableFolderThePicturesStayInMemory) {
    QTemporaryDir dir;
    // A file where the folder should be: nothing can be created in it.
    const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
    {
        // The file is created and closed at once; its path is then used as the spill folder.
        QFile plain(notAFolder);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    SetPageSpillFolder(notAFolder);
    OrdersReport kept({200, false, false}), spilled({200, false, false});
    spilled.report.SetPageMemoryBudget(SmallBudget);
    kept.report.Prepare();
    spilled.report.Prepare();
    // Reset at once, because no SpillFolder restores it in this test.
    SetPageSpillFolder(QString());
    EXPECT_EQ(spilled.report.Pages().SpilledCount(), 0);
    EXPECT_EQ(spilled.report.Pages().SpillFile(), nullptr);
    // The error names the path that failed, and is printed if the check fails.
    EXPECT_TRUE(spilled.report.Pages().SpillError().contains(QStringLiteral("plain-file")))
        << spilled.report.Pages().SpillError().toStdString();
    // With no spill file the output is the same as the report that was never limited.
    EXPECT_EQ(preparedReportBytes(spilled.report), preparedReportBytes(kept.report));
}

TEST_F(PageSpill, ADamagedFileIsReportedNotRead) {
    struct Damage {
        const char* name;
        std::function<void(int handle, const TSpilledPicture&)> apply;
        const char* message;
    };
    const std::vector<Damage> damages = {
        {"truncated",
         [](int handle, const TSpilledPicture&) { ASSERT_EQ(::ftruncate(handle, 10), 0); },
         "ends after"},
        {"overwritten",
         [](int handle, const TSpilledPicture&) {
             const QByteArray junk(64, 'x');
             // Writes 64 'x' bytes at byte offset 200, keeping the file's length.
             ASSERT_EQ(::pwrite(handle, junk.constData(), std::size_t(junk.size()), 200),
                       junk.size());
         },
         "is not what was written"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        SpillFolder folder;
        OrdersReport spilled({200, false, false});
        spilled.report.SetPageMemoryBudget(0);
        spilled.report.Prepare();
        const TPageInfo& page = *spilled.report.Pages()[0];
        ASSERT_TRUE(page.Spilled());
        // The damage goes through the open handle, since the file has no name in the folder.
        damage.apply(spilled.report.Pages().SpillFile()->Handle(), {});
        try {
            // Reading the damaged page must throw EInOutError; getting past this line records a
            // failure instead.
            page.Metafile();
            ADD_FAILURE() << "a damaged picture was read";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(damage.message)))
                << e.Message().toStdString();
            // The message also names the spill file, by its "kwreport-pages-" prefix.
            EXPECT_TRUE(e.Message().contains(QLatin1String("kwreport-pages-")));
        }
        // Saving fails with the error and leaves no file; the preview draws the page blank.
        const QString target = out.filePath(QStringLiteral("damaged.pgx"));
        // The failed save leaves no partial file at target.
        EXPECT_THROW(spilled.report.SaveToFile(target), EInOutError);
        EXPECT_FALSE(QFile::exists(target));
        const QSize size(page.PageWidth() / 4, page.PageHeight() / 4);
        const QImage image = RenderPagePart(page, size, QRect(QPoint(0, 0), size));
        // The centre pixel of a quarter-size render is white, so the page is drawn blank.
        EXPECT_EQ(image.pixel(size.width() / 2, size.height() / 2), qRgb(255, 255, 255));
    }
}

// Run as a child process by KilledRunLeavesNoFile: spills, says so, and waits to be killed.
TEST(PageSpillChild, SpillsAndWaits) {
    const QString folder = qEnvironmentVariable("KW_TEST_SPILL_CHILD");
    // Without the variable this test skips, so normal runs of the suite pass over it.
    if (folder.isEmpty())
        GTEST_SKIP() << "run by PageSpill.KilledRunLeavesNoFile";
    SetPageSpillFolder(folder);
    OrdersReport spilled({200, false, false});
    spilled.report.SetPageMemoryBudget(0);
    spilled.report.Prepare();
    ASSERT_GT(spilled.report.Pages().SpilledCount(), 0);
    // Flushed at once because stdout is a pipe to the parent, which waits for this line.
    std::fprintf(stdout, "spilled %s\n",
                 qPrintable(spilled.report.Pages().SpillFile()->FileName()));
    std::fflush(stdout);
    // Waits forever; only the parent's SIGKILL ends the process.
    for (;;)
        ::pause();
}

TEST_F(PageSpill, KilledRunLeavesNoFile) {
    SpillFolder folder;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child spills into the parent's folder, named by the environment variable.
    environment.insert(QStringLiteral("KW_TEST_SPILL_CHILD"), folder.path());
    child.setProcessEnvironment(environment);
    // Starts this same test program, running only the child test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PageSpillChild.SpillsAndWaits")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray said;
    // Reads until the marker appears, or until no output arrives for 60 seconds.
    while (!said.contains("spilled ") && child.waitForReadyRead(60000))
        said += child.readAllStandardOutput();
    ASSERT_TRUE(said.contains("spilled ")) << said.constData();
    const qint64 pid = child.processId();
    // The child holds its file open while its name is already gone from the folder.
    const QString name = QString::fromLocal8Bit(said.mid(said.indexOf("spilled ") + 8)).trimmed();
    // Spill file names carry the pid of the process that made them.
    EXPECT_TRUE(name.startsWith(folder.path() + QStringLiteral("/kwreport-pages-%1-").arg(pid)));
    bool open = false;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files)) {
        // readlink does not end the target with a zero byte, so only length bytes are used. Linux
        // adds " (deleted)" to the target of an open file whose name was removed.
        char target[4096];
        const ssize_t length =
            ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (length > 0)
            open = open ||
                   QString::fromLocal8Bit(target, length) == name + QStringLiteral(" (deleted)");
    }
    EXPECT_TRUE(open);
    // While the child lives, the folder lists no name.
    EXPECT_EQ(folder.files(), QStringList());
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(child.waitForFinished());
    // SIGKILL runs no cleanup in the child, so the empty folder shows the name was gone before the
    // kill.
    EXPECT_EQ(folder.files(), QStringList());

    // What a crash leaves where names stay (or before the name is gone): the first store
    // of a later process removes the files of processes that are gone, and only those.
    const QString stale = folder.path() + QStringLiteral("/kwreport-pages-%1-1.tmp").arg(pid);
    const QString live =
        folder.path() + QStringLiteral("/kwreport-pages-%1-1.tmp").arg(::getppid());
    for (const QString& file : {stale, live}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    QProcess later;
    later.setProcessEnvironment(environment);
    // A second child whose first store should remove stale and keep live.
    later.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PageSpillChild.SpillsAndWaits")});
    ASSERT_TRUE(later.waitForStarted());
    said.clear();
    while (!said.contains("spilled ") && later.waitForReadyRead(60000))
        said += later.readAllStandardOutput();
    ::kill(pid_t(later.processId()), SIGKILL);
    ASSERT_TRUE(later.waitForFinished());
    // Only live is left; the second child's own file has no name in the folder.
    EXPECT_EQ(folder.files(), QStringList({QFileInfo(live).fileName()}));
    // Removed by hand, since live's process is still running and no store removes it.
    QFile::remove(live);
}

TEST_F(PageSpill, ANormalRunLeavesNoFile) {
    SpillFolder folder;
    {
        OrdersReport spilled({200, false, false});
        spilled.report.SetPageMemoryBudget(0);
        spilled.report.Prepare();
        ASSERT_GT(spilled.report.Pages().SpilledCount(), 0);
        // Preparing again replaces the spilled pages, and the folder must still list no name.
        spilled.report.Prepare();
        EXPECT_EQ(folder.files(), QStringList());
    }
    // The report is destroyed at the end of the block, and still no file is listed.
    EXPECT_EQ(folder.files(), QStringList());
}
