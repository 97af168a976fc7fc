// Exports at their limits: damaged and impossible page stores, grids larger than a worksheet
// holds, long reports written page by page, and files that cannot be written.
#include "ExportTestSupport.h"

#include "platform/core/Exceptions.h"
#include "print/ExportRegistry.h"

#include <QDir>
#include <QtEndian>

#include <climits>
#include <map>
#include <set>

using namespace kw;
using namespace kw::exporttest;

namespace {

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// A record of a page picture: type, size as stored, and that many bytes (at least 8).
QByteArray record(std::uint32_t type, std::uint32_t storedSize, int bytes) {
    QByteArray r(std::max(bytes, 8), '\0');
    qToLittleEndian<std::uint32_t>(type, r.data());
    qToLittleEndian<std::uint32_t>(storedSize, r.data() + 4);
    return r;
}

// The picture with a record put right behind its header.
QByteArray withRecord(const QByteArray& picture, const QByteArray& inserted) {
    const auto headerSize = qFromLittleEndian<std::uint32_t>(picture.constData() + 4);
    QByteArray out = picture.left(int(headerSize)) + inserted + picture.mid(int(headerSize));
    qToLittleEndian<std::uint32_t>(std::uint32_t(out.size()), out.data() + 48);
    return out;
}

// One text per page and bar, named after its place.
void fillPlaces(CellReport& report, int pages, int bars) {
    report.bars.assign(std::size_t(bars), {});
    for (int b = 0; b < bars; ++b)
        for (int p = 0; p < pages; ++p)
            report.bars[std::size_t(b)].push_back(
                {Cell{96, 100, QStringLiteral("page %1 bar %2").arg(p + 1).arg(b + 1)}});
}

QStringList allPages(const TKwPrintBaseComponent& report) {
    QStringList pages;
    for (int p = 1; p <= report.GetPageCount(); ++p)
        pages << QString::number(p);
    return pages;
}

// The records of a Lotus 1-2-3 or Quattro Pro worksheet: code and data.
std::vector<std::pair<int, QByteArray>> worksheetRecords(const QByteArray& bytes) {
    std::vector<std::pair<int, QByteArray>> records;
    for (qsizetype at = 0; at + 4 <= bytes.size();) {
        const int code = qFromLittleEndian<std::uint16_t>(bytes.constData() + at);
        const int length = qFromLittleEndian<std::uint16_t>(bytes.constData() + at + 2);
        records.emplace_back(code, bytes.mid(at + 4, length));
        at += 4 + length;
    }
    return records;
}

} // namespace

class ExportLimits : public ExportFixture {};

// --- damaged and impossible page stores ----------------------------------------------------

TEST_F(ExportLimits, DamagedPageStopsTheExportNamingPageAndRecord) {
    struct Case {
        const char* name;
        QByteArray record;
        const char* message;
    } cases[] = {
        {"record of size 0", record(EMR_SETBKMODE, 0, 12),
         "record 2 (EMR_SETBKMODE at byte %1) has an invalid size of 0 bytes"},
        {"record of odd size", record(EMR_SETBKMODE, 13, 16),
         "record 2 (EMR_SETBKMODE at byte %1) has an invalid size of 13 bytes"},
        {"record larger than the picture", record(EMR_SETTEXTCOLOR, 0x7FFFFFF0u, 12),
         "record 2 (EMR_SETTEXTCOLOR at byte %1) has an invalid size of 2147483632 bytes"},
        {"font record without its logical font", record(EMR_EXTCREATEFONTINDIRECTW, 20, 20),
         "record 2 (EMR_EXTCREATEFONTINDIRECTW at byte %1) is too short for its contents (20 "
         "bytes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellReport report;
        fillPlaces(report, 2, 2);
        report.Prepare();
        const std::shared_ptr<TMetafile> picture = report.FindPage(1, 0)->Metafile();
        // The inserted record follows the header record.
        const auto headerSize = qFromLittleEndian<std::uint32_t>(picture->Data().constData() + 4);
        const QString message = QString::fromLatin1(c.message).arg(headerSize);
        picture->SetData(withRecord(picture->Data(), c.record));
        for (bool separate : {false, true}) {
            for (const TPersistentClass& filter :
                 {classOf<TKwRExportToText>(), classOf<TKwRExportToCSV>(),
                  classOf<TKwRExportToExcel>(), classOf<TKwRExportToPDF>(),
                  classOf<TKwRExportToEMF>()}) {
                SCOPED_TRACE(filter.ClassName().toStdString() + (separate ? " separate" : ""));
                QDir(dir.path()).removeRecursively();
                QDir().mkpath(dir.path());
                QStringList written;
                try {
                    ExportPages(report, path(QStringLiteral("out.bin")), separate, filter,
                                {"1", "2"}, &written);
                    ADD_FAILURE() << "the damaged page was exported";
                } catch (const EExportError& e) {
                    EXPECT_TRUE(e.Message().startsWith(
                        QStringLiteral("Page 2, bar 1 cannot be exported: ")))
                        << e.Message().toStdString();
                    EXPECT_TRUE(e.Message().contains(message)) << e.Message().toStdString();
                }
                // One file per page keeps the pages before; one file for all writes nothing.
                EXPECT_EQ(written, separate ? QStringList({path(QStringLiteral("out0_0.bin")),
                                                           path(QStringLiteral("out0_1.bin"))})
                                            : QStringList());
                EXPECT_EQ(filesIn(dir.path()),
                          separate ? QStringList({"out0_0.bin", "out0_1.bin"}) : QStringList());
            }
        }
    }
}

TEST_F(ExportLimits, ImpossiblePageStoresAreRefused) {
    struct Case {
        const char* name;
        std::function<void(CellReport&)> damage;
        const char* message;
    } cases[] = {
        {"page of width 0", [](CellReport& r) { r.FindPage(0, 1)->SetPageWidth(0); },
         "Page 1, bar 2 cannot be exported: its size of 0 × "},
        {"page of negative height", [](CellReport& r) { r.FindPage(1, 0)->SetPageHeight(-40); },
         " × -40 units is impossible."},
        {"pages as wide as the largest integer, two bars of them",
         [](CellReport& r) {
             for (int i = 0; i < r.Pages().Count(); ++i)
                 r.Pages()[i]->SetPageWidth(INT_MAX);
         },
         "Page 1, bar 1 cannot be exported: its size of 2147483647 × "},
        {"no pages", [](CellReport& r) { r.ClearPages(); }, "The report has no pages to export."},
        {"negative bar count",
         [](CellReport& r) {
             for (int i = 0; i < r.Pages().Count(); ++i)
                 r.Pages()[i]->BarIndex = -3;
         },
         "The report cannot be exported: its bar count ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellReport report;
        fillPlaces(report, 2, 2);
        report.Prepare();
        c.damage(report);
        for (const TPersistentClass& filter :
             {classOf<TKwRExportToText>(), classOf<TKwRExportToHTML>(), classOf<TKwRExportToPDF>(),
              classOf<TKwRExportToWMF>()}) {
            SCOPED_TRACE(filter.ClassName().toStdString());
            try {
                ExportPages(report, path(QStringLiteral("out.bin")), false, filter, {"1", "2"});
                ADD_FAILURE() << "the page store was exported";
            } catch (const EExportError& e) {
                EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message)))
                    << e.Message().toStdString();
            }
            EXPECT_EQ(filesIn(dir.path()), QStringList());
        }
    }
}

// --- files: written whole or not at all, and what went wrong ------------------------------

TEST_F(ExportLimits, RtfReplacesOnlyItsOwnFileAndOnlyWhenComplete) {
    CellReport report;
    fillPlaces(report, 2, 1);
    report.Prepare();
    const QString target = path(QStringLiteral("report.rtf"));
    QFile user(path(QStringLiteral("report.$$$")));
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("the user's own notes");
    user.close();

    ExportPages(report, target, false, classOf<TKwRExportToRTF>(), {"1", "2"});
    const QByteArray written = test::readFile(target);
    EXPECT_TRUE(written.startsWith("{\\rtf1\\ansi") && written.contains("page 2 bar 1") &&
                written.endsWith("\\pard\\par}"))
        << written.constData();
    EXPECT_EQ(test::readFile(path(QStringLiteral("report.$$$"))), "the user's own notes");
    EXPECT_EQ(filesIn(dir.path()), QStringList({"report.$$$", "report.rtf"}));

    // A page that cannot be replayed: the file written before stays as it was, and nothing
    // else is left behind, whether the pages go to one file or to one file each.
    const std::shared_ptr<TMetafile> picture = report.FindPage(1, 0)->Metafile();
    picture->SetData(withRecord(picture->Data(), record(EMR_SETBKMODE, 6, 8)));
    for (bool separate : {false, true})
        EXPECT_THROW(ExportPages(report, separate ? path(QStringLiteral("report0_0.rtf")) : target,
                                 false, classOf<TKwRExportToRTF>(), {"1", "2"}),
                     EExportError);
    EXPECT_EQ(test::readFile(target), written);
    EXPECT_EQ(filesIn(dir.path()), QStringList({"report.$$$", "report.rtf"}));
}

TEST_F(ExportLimits, FilesThatCannotBeWrittenAreNamedWithTheCause) {
    CellReport report;
    fillPlaces(report, 2, 1);
    report.Prepare();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.csv")));
    struct Case {
        const char* file;
        const char* cause;
    } cases[] = {
        {"missing/out.csv", "\": the folder \""},
        {"taken.csv", "\": a folder of that name exists."},
    };
    for (const Case& c : cases) {
        for (const TPersistentClass& filter :
             {classOf<TKwRExportToCSV>(), classOf<TKwRExportToText>(), classOf<TKwRExportToRTF>(),
              classOf<TKwRExportToPDF>(), classOf<TKwRExportToVectorPDF>(),
              classOf<TKwRExportToExcel>(), classOf<TKwRExportToEMF>(),
              classOf<TKwRExportToWMF>()}) {
            SCOPED_TRACE(filter.ClassName().toStdString() + " " + c.file);
            const QString file = path(QString::fromLatin1(c.file));
            try {
                ExportPages(report, file, false, filter, {"1", "2"});
                ADD_FAILURE() << "the file was written";
            } catch (const EFCreateError& e) {
                const QString expected = QStringLiteral("Cannot create the file \"") +
                                         QDir::toNativeSeparators(file) +
                                         QString::fromLatin1(c.cause);
                EXPECT_TRUE(e.Message().startsWith(expected)) << e.Message().toStdString();
            }
            EXPECT_EQ(filesIn(dir.path()), QStringList({"taken.csv"}));
        }
    }
    // In the report's language.
    report.Language()->SetAutoDetect(false);
    report.Language()->SetLanguageID(lnGerman);
    try {
        ExportPages(report, path(QStringLiteral("missing/out.csv")), false,
                    classOf<TKwRExportToCSV>(), {"1"});
        ADD_FAILURE() << "the file was written";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Die Datei „")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("existiert nicht")));
    }
}

// --- worksheets larger than their format ---------------------------------------------------

TEST_F(ExportLimits, WorksheetsLargerThanTheirFormatGoOnInFurtherFiles) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TKwRExportToSpreadsheet>()> make;
        int maxRows;
        bool rows; // more rows than the format holds, else more columns
    } cases[] = {
        {"Excel rows", [] { return std::make_unique<TKwRExportToExcel>(); }, 16384, true},
        {"Excel columns", [] { return std::make_unique<TKwRExportToExcel>(); }, 16384, false},
        {"Lotus 1-2-3 rows", [] { return std::make_unique<TKwRExportToLotus>(); }, 8192, true},
        {"Lotus 1-2-3 columns", [] { return std::make_unique<TKwRExportToLotus>(); }, 8192, false},
        {"Quattro Pro rows", [] { return std::make_unique<TKwRExportToQuattroPro>(); }, 8192, true},
        {"Quattro Pro columns", [] { return std::make_unique<TKwRExportToQuattroPro>(); }, 8192,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = c.make();
        const bool excel = QLatin1String(c.name).startsWith(QLatin1String("Excel"));
        const int count = c.rows ? c.maxRows + 7 : 300;
        for (int i = 0; i < count; ++i)
            addItem(*filter, c.rows ? 0 : i * 20, c.rows ? i * 20 : 0,
                    QStringLiteral("c%1").arg(i));
        filter->SaveToFile(path(QStringLiteral("big.bin")));
        const QStringList files = filter->TakeFilesWritten();
        ASSERT_EQ(files, QStringList(
                             {path(QStringLiteral("big.bin")), path(QStringLiteral("big_2.bin"))}));
        // Each file: its own header, its part of the grid from row and column 0, within the
        // format's limits, every cell once, and its end record.
        int seen = 0;
        for (int f = 0; f < 2; ++f) {
            SCOPED_TRACE(f);
            const auto records = worksheetRecords(test::readFile(files[f]));
            ASSERT_GE(records.size(), 3u);
            EXPECT_EQ(records.front().first, excel ? 0x0809 : 0x0000);
            EXPECT_EQ(records.back().first, excel ? 0x000A : 0x0001);
            const int expectRows = c.rows ? (f == 0 ? c.maxRows : 7) : 1;
            const int expectCols = c.rows ? 1 : (f == 0 ? 256 : 44);
            std::set<std::pair<int, int>> places;
            for (const auto& [code, data] : records) {
                const auto word = [&](int at) {
                    return int(qFromLittleEndian<std::uint16_t>(data.constData() + at));
                };
                if (code == 0x0200) { // Excel dimensions
                    EXPECT_EQ(std::make_pair(word(2), word(6)),
                              std::make_pair(expectRows, expectCols));
                }
                if (code == 0x0006) { // range: end column, end row
                    EXPECT_EQ(std::make_pair(word(4), word(6)),
                              std::make_pair(expectCols - 1, expectRows - 1));
                }
                if (code != (excel ? 0x0004 : 0x000F))
                    continue;
                int row, col;
                QByteArray text;
                if (excel) {
                    row = word(0);
                    col = word(2);
                    text = data.mid(8);
                } else if (QLatin1String(c.name).startsWith(QLatin1String("Lotus"))) {
                    col = word(1);
                    row = word(3);
                    text = data.mid(6, data.size() - 7);
                } else {
                    col = std::uint8_t(data[1]);
                    row = word(3);
                    text = data.mid(7, data.size() - 8);
                }
                EXPECT_LT(row, expectRows);
                EXPECT_LT(col, expectCols);
                EXPECT_TRUE(places.insert({row, col}).second) << row << "," << col;
                const int index = c.rows ? f * c.maxRows + row : f * 256 + col;
                EXPECT_EQ(text, "c" + QByteArray::number(index));
                ++seen;
            }
        }
        EXPECT_EQ(seen, count);
    }
}

TEST_F(ExportLimits, LongReportOpensInXlrdAsSeveralWorkbooks) {
    const QString python = QStringLiteral("/usr/bin/python3");
    QByteArray out;
    if (test::runProgram(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")}, &out) != 0)
        GTEST_SKIP() << "python3-xlrd is not installed";
    // 300 pages of 60 rows: 18,000 rows, more than one worksheet of the format holds.
    CellReport report;
    report.bars = {{}};
    for (int p = 0; p < 300; ++p) {
        std::vector<Cell> page;
        for (int r = 0; r < 60; ++r)
            page.push_back(Cell{96, 40 + r * 17, QStringLiteral("r%1").arg(p * 60 + r)});
        report.bars[0].push_back(page);
    }
    report.Prepare();
    const QStringList files = ExportPages(report, path(QStringLiteral("long.xls")), false,
                                          classOf<TKwRExportToExcel>(), allPages(report));
    ASSERT_EQ(files,
              QStringList({path(QStringLiteral("long.xls")), path(QStringLiteral("long_2.xls"))}));
    const QString script = QStringLiteral(
        "import sys, xlrd\n"
        "for f in sys.argv[1:]:\n"
        "    s = xlrd.open_workbook(f).sheet_by_index(0)\n"
        "    print(s.nrows, s.ncols, s.cell_value(0, 0), s.cell_value(s.nrows - 1, 0))\n");
    ASSERT_EQ(test::runProgram(python, {QStringLiteral("-c"), script, files[0], files[1]}, &out), 0)
        << out.constData();
    EXPECT_EQ(out, "16384 1 r0 r16383\n1616 1 r16384 r17999\n");
}

// --- reports written page by page ----------------------------------------------------------

namespace {

// What a filter writes when it is given every item of the chosen pages at once, at the places
// the export run gives them: the whole grid arranged in one piece.
template <class Filter>
QByteArray writtenAtOnce(TKwPrintBaseComponent& report, const QString& file) {
    Filter filter;
    filter.Width = report.GetBarCount() * report.FindPage(0, 0)->PageWidth();
    filter.Height = report.GetPageCount() * report.FindPage(0, 0)->PageHeight();
    filter.BeginExport();
    for (int p = 0; p < report.GetPageCount(); ++p)
        for (int b = 0; b < report.GetBarCount(); ++b) {
            const std::shared_ptr<TMetafile> picture = report.FindPage(p, b)->Metafile();
            filter.BeginPage(p, b);
            filter.OffsetX = b * picture->Width();
            filter.OffsetY = p * picture->Height();
            EnumEnhMetaFile(picture->Data(), [&](EmfHandleTable& table, const EmfRecord& r) {
                filter.ProcessRecord(table, r, table.Count());
                return true;
            });
        }
    filter.SaveToFile(file);
    filter.EndExport();
    return test::readFile(file);
}

template <class Filter>
void expectSameAsAtOnce(TKwPrintBaseComponent& report, const QString& a, const QString& b) {
    SCOPED_TRACE(Filter::staticMetaObject.className());
    ExportPages(report, a, false, classOf<Filter>(), allPages(report));
    const QByteArray streamed = test::readFile(a);
    EXPECT_FALSE(streamed.isEmpty());
    EXPECT_EQ(streamed, writtenAtOnce<Filter>(report, b));
}

} // namespace

TEST_F(ExportLimits, PageByPageOutputIsTheOutputOfTheWholeReport) {
    struct Case {
        const char* name;
        std::function<void(CellReport&)> fill;
    } cases[] = {
        {"a price list over three pages and two bars",
         [](CellReport& r) {
             r.bars.assign(2, {});
             for (int b = 0; b < 2; ++b)
                 for (int p = 0; p < 3; ++p) {
                     std::vector<Cell> page;
                     for (int row = 0; row < 12; ++row) {
                         const int y = 60 + row * 20 + (p == 1 && b == 1 ? 2 : 0);
                         page.push_back(Cell{40, y, QStringLiteral("A-%1%2").arg(p).arg(row)});
                         if ((row + p) % 3)
                             page.push_back(
                                 Cell{300 + b * 13, y, QStringLiteral("note %1").arg(row)});
                         page.push_back(Cell{600, y, QStringLiteral("%1.50").arg(row * 7 + b)});
                     }
                     r.bars[std::size_t(b)].push_back(page);
                 }
         }},
        {"texts on a diagonal, a column each",
         [](CellReport& r) {
             r.bars = {{}};
             for (int p = 0; p < 4; ++p) {
                 std::vector<Cell> page;
                 for (int i = 0; i < 15; ++i)
                     page.push_back(
                         Cell{(p * 15 + i) * 12, 50 + i * 40, QStringLiteral("d%1").arg(i)});
                 r.bars[0].push_back(page);
             }
         }},
        {"a page without text between pages with text",
         [](CellReport& r) {
             r.bars = {{{Cell{40, 100, "first"}, Cell{40, 300, "first, lower"}},
                        {},
                        {},
                        {Cell{300, 40, "fourth"}, Cell{40, 60, "fourth, left"}}}};
         }},
        {"a long price list, more than is held before it is written",
         [](CellReport& r) {
             r.shapes = true;
             r.bars.assign(2, {});
             for (int b = 0; b < 2; ++b)
                 for (int p = 0; p < 24; ++p) {
                     std::vector<Cell> page;
                     for (int row = 0; row < 40; ++row) {
                         const int y = 60 + row * 18;
                         const int item = (b * 24 + p) * 40 + row;
                         page.push_back(Cell{40, y, QStringLiteral("%1").arg(item)});
                         page.push_back(Cell{120, y, QStringLiteral("Article %1").arg(item),
                                             QStringLiteral("Arial"), 10, row % 5 == 0});
                         page.push_back(Cell{500, y, QStringLiteral("%1.25").arg(item % 97)});
                     }
                     r.bars[std::size_t(b)].push_back(page);
                 }
         }},
        {"rows with more texts than the grid has columns",
         [](CellReport& r) {
             r.bars = {{}};
             for (int p = 0; p < 3; ++p)
                 r.bars[0].push_back({Cell{40, 100, "a"}, Cell{45, 100, "b"}, Cell{48, 102, "c"},
                                      Cell{300, 100, "d"}, Cell{40, 140, "e"},
                                      Cell{700, 300, "f"}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CellReport report;
        c.fill(report);
        report.Prepare();
        const QString a = path(QStringLiteral("streamed.out"));
        const QString b = path(QStringLiteral("whole.out"));
        expectSameAsAtOnce<TKwRExportToCSV>(report, a, b);
        expectSameAsAtOnce<TKwRExportToHTML>(report, a, b);
        expectSameAsAtOnce<TKwRExportToXML>(report, a, b);
        expectSameAsAtOnce<TKwRExportToExcel>(report, a, b);
        expectSameAsAtOnce<TKwRExportToLotus>(report, a, b);
        expectSameAsAtOnce<TKwRExportToQuattroPro>(report, a, b);
        expectSameAsAtOnce<TKwRExportToRTF>(report, a, b);
        expectSameAsAtOnce<TKwRExportToText>(report, a, b);
        expectSameAsAtOnce<TKwRExportToEMF>(report, a, b);
        expectSameAsAtOnce<TKwRExportToWMF>(report, a, b);
    }
}

TEST_F(ExportLimits, TextLinesAreNoWiderThanTheFrame) {
    CellReport report;
    report.bars = {{{Cell{20, 40, "left"}, Cell{640000, 60, "far right"},
                     Cell{700, 80, "edge text"}, Cell{20, 100, "last"}}}};
    report.Prepare();
    const int width = report.FindPage(0, 0)->PageWidth();
    run<TKwRExportToText>(report, QStringLiteral("wide.txt"));
    const QList<QByteArray> lines = test::readFile(path(QStringLiteral("wide.txt"))).split('\n');
    const int limit = int(std::ceil(width / 6.5));
    for (const QByteArray& line : lines)
        EXPECT_LE(line.trimmed().size(), limit) << line.constData();
    const QByteArray text = test::readFile(path(QStringLiteral("wide.txt")));
    EXPECT_TRUE(text.contains("left") && text.contains("last") && text.contains("edge"));
    EXPECT_FALSE(text.contains("far right"));
}

// Texts as far right as page units go: the RTF table's last border is worked out without
// wrapping round, at the largest position there is.
TEST_F(ExportLimits, RtfTableEndsAtTheFarthestColumn) {
    CellReport report;
    report.bars = {{{Cell{20, 40, "left"}, Cell{INT_MAX - 2000, 40, "far"},
                     Cell{INT_MAX - 100, 40, "farther"}}}};
    report.Prepare();
    run<TKwRExportToRTF>(report, QStringLiteral("far.rtf"));
    const QByteArray rtf = test::readFile(path(QStringLiteral("far.rtf")));
    EXPECT_TRUE(rtf.contains("left") && rtf.contains("farther")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\cellx" + QByteArray::number(qint64(double(INT_MAX) * 14.4))))
        << rtf.constData();
}

// --- the text-only PDF: a page for every page ----------------------------------------------

TEST_F(ExportLimits, TextPdfHasOnePagePerReportPageAndBar) {
    CellReport report;
    fillPlaces(report, 20, 2);
    report.Prepare();
    const int w = report.FindPage(0, 0)->PageWidth();
    const int h = report.FindPage(0, 0)->PageHeight();
    run<TKwRExportToPDF>(report, QStringLiteral("all.pdf"));
    const QByteArray pdf = test::readFile(path(QStringLiteral("all.pdf")));
    EXPECT_EQ(
        pdf.count("/MediaBox [0 0 " + QByteArray::number(w) + " " + QByteArray::number(h) + "] "),
        40);
    // Every page's text at its place on its own page.
    EXPECT_EQ(pdf.count("95 " + QByteArray::number(h - 99) + " Td (page "), 40);
    EXPECT_TRUE(pdf.contains("/Count 40 >> "));
    if (!test::haveProgram(QStringLiteral("pdfinfo")) || !test::haveProgram(QStringLiteral("qpdf")))
        GTEST_SKIP() << "poppler-utils or qpdf are not installed";
    QByteArray out;
    EXPECT_EQ(test::runProgram(QStringLiteral("qpdf"),
                               {QStringLiteral("--check"), path(QStringLiteral("all.pdf"))}, &out),
              0)
        << out.constData();
    EXPECT_FALSE(out.contains("WARNING")) << out.constData();
    ASSERT_EQ(test::runProgram(QStringLiteral("pdfinfo"), {path(QStringLiteral("all.pdf"))}, &out),
              0);
    const QByteArray info = out.simplified();
    EXPECT_TRUE(info.contains("Pages: 40")) << out.constData();
    EXPECT_TRUE(info.contains("Page size: " + QByteArray::number(w) + " x " +
                              QByteArray::number(h) + " pts"))
        << out.constData();
    for (auto [pdfPage, text] : {std::pair{1, "page 1 bar 1"}, std::pair{2, "page 1 bar 2"},
                                 std::pair{23, "page 12 bar 1"}, std::pair{40, "page 20 bar 2"}}) {
        ASSERT_EQ(test::runProgram(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-f"), QString::number(pdfPage),
                                    QStringLiteral("-l"), QString::number(pdfPage),
                                    path(QStringLiteral("all.pdf")), QStringLiteral("-")},
                                   &out),
                  0);
        EXPECT_EQ(out.trimmed(), QByteArray(text)) << pdfPage;
    }
}

// --- Quattro Pro labels --------------------------------------------------------------------

TEST_F(ExportLimits, QuattroProLabelsAreCountedStrings) {
    TKwRExportToQuattroPro filter;
    addItem(filter, 0, 0, QStringLiteral("Id"));
    addItem(filter, 100, 0, QString());
    const QByteArray bytes = write(filter);
    // BOF 6, range 12, then the label: format, column, 0, row, prefix, length, text, 0.
    EXPECT_EQ(bytes.mid(18, 4 + 10), QByteArray::fromHex("0f000a00") +
                                         QByteArray::fromHex("00000000002702") + "Id" +
                                         QByteArray(1, '\0'));
}
