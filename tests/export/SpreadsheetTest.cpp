// Excel, Lotus 1-2-3 and Quattro Pro records, and the worksheets read back by LibreOffice
// and xlrd.
#include "ExportTestSupport.h"

#include <QtEndian>

using namespace kw;
using namespace kw::exporttest;

namespace {

// Record builder: code, length, then the data.
struct Records {
    QByteArray bytes;
    Records& rec(std::uint16_t code, const QByteArray& data) {
        word(code);
        word(std::uint16_t(data.size()));
        bytes += data;
        return *this;
    }
    Records& word(std::uint16_t v) {
        bytes += char(v & 0xFF);
        bytes += char(v >> 8);
        return *this;
    }
};

QByteArray words(std::initializer_list<std::uint16_t> values) {
    Records r;
    for (std::uint16_t v : values)
        r.word(v);
    return r.bytes;
}

// The 2 x 3 grid whose middle cell of the second row is empty.
template <class T>
void fillGrid(T& filter) {
    addItem(filter, 0, 0, QStringLiteral("A"));
    addItem(filter, 100, 0, QStringLiteral("B"));
    addItem(filter, 200, 0, QStringLiteral("C"));
    addItem(filter, 0, 30, QStringLiteral("D"));
    addItem(filter, 200, 30, QStringLiteral("F"));
}

QByteArray excelLabel(int row, int col, const QByteArray& text, char align = 1) {
    return words({std::uint16_t(row), std::uint16_t(col)}) + QByteArray("\0\0", 2) + align +
           char(text.size()) + text;
}

QByteArray lotusCell(char format, int row, int col) {
    return QByteArray(1, format) + words({std::uint16_t(col), std::uint16_t(row)});
}

QByteArray quattroCell(int row, int col) {
    return QByteArray(1, '\0') + char(col) + '\0' + words({std::uint16_t(row)});
}

} // namespace

class Spreadsheets : public ExportFixture {};

TEST_F(Spreadsheets, ExcelRecordsOfAGridAndAnEmptyPage) {
    TKwRExportToExcel filter;
    fillGrid(filter);
    Records expected;
    expected.rec(0x0809, words({0, 0x10, 0}))
        .rec(0x0042, words({1252}))
        .rec(0x0200, words({0, 2, 0, 3, 0}))
        .rec(0x0004, excelLabel(0, 0, "A"))
        .rec(0x0004, excelLabel(0, 1, "B"))
        .rec(0x0004, excelLabel(0, 2, "C"))
        .rec(0x0004, excelLabel(1, 0, "D"))
        .rec(0x0001, words({1, 1}) + QByteArray("\0\0\1", 3))
        .rec(0x0004, excelLabel(1, 2, "F"))
        .rec(0x000A, {});
    EXPECT_EQ(write(filter), expected.bytes);

    TKwRExportToExcel empty;
    Records blank;
    blank.rec(0x0809, words({0, 0x10, 0}))
        .rec(0x0042, words({1252}))
        .rec(0x0200, words({0, 1, 0, 0, 0}))
        .rec(0x000A, {});
    EXPECT_EQ(write(empty), blank.bytes);
}

TEST_F(Spreadsheets, ExcelLabelLengthAlignmentAndCut) {
    TKwRExportToExcel filter;
    addItem(filter, 0, 0, QStringLiteral("Total"));
    const QByteArray bytes = write(filter);
    EXPECT_EQ(bytes.mid(10 + 6 + 14, 17),
              QByteArray::fromHex("04000D00") + excelLabel(0, 0, "Total"));

    for (auto [alignment, code] : {std::pair{0, 1}, {1, 3}, {2, 2}, {7, 1}}) {
        TKwRExportToExcel aligned;
        aligned.CurAlignment = std::uint8_t(alignment);
        addItem(aligned, 0, 0, QString(300, QLatin1Char('x')));
        const QByteArray b = write(aligned);
        const QByteArray label = b.mid(30);
        EXPECT_EQ(qFromLittleEndian<std::uint16_t>(label.constData() + 2), 263);
        EXPECT_EQ(int(label[4 + 6]), code) << alignment;
        EXPECT_EQ(std::uint8_t(label[4 + 7]), 255);
    }
}

TEST_F(Spreadsheets, LotusAndQuattroRecordsOfAGridAndAnEmptyPage) {
    TKwRExportToLotus lotus;
    fillGrid(lotus);
    lotus.CurAlignment = 1;
    Records expected;
    expected.rec(0x0000, words({0x0404}))
        .rec(0x0006, words({0, 0, 2, 1}))
        .rec(0x000F, lotusCell(char(0xF1), 0, 0) + "\"A" + '\0')
        .rec(0x000F, lotusCell(char(0xF1), 0, 1) + "\"B" + '\0')
        .rec(0x000F, lotusCell(char(0xF1), 0, 2) + "\"C" + '\0')
        .rec(0x000F, lotusCell(char(0xF1), 1, 0) + "\"D" + '\0')
        .rec(0x000C, lotusCell(0x22, 1, 1))
        .rec(0x000F, lotusCell(char(0xF1), 1, 2) + "\"F" + '\0')
        .rec(0x0001, {});
    EXPECT_EQ(write(lotus), expected.bytes);

    TKwRExportToQuattroPro quattro;
    fillGrid(quattro);
    quattro.CurAlignment = 2;
    Records q;
    q.rec(0x0000, words({0x5120}))
        .rec(0x0006, words({0, 0, 2, 1}))
        .rec(0x000F, quattroCell(0, 0) +
                         "^\x01"
                         "A" +
                         '\0')
        .rec(0x000F, quattroCell(0, 1) +
                         "^\x01"
                         "B" +
                         '\0')
        .rec(0x000F, quattroCell(0, 2) +
                         "^\x01"
                         "C" +
                         '\0')
        .rec(0x000F, quattroCell(1, 0) +
                         "^\x01"
                         "D" +
                         '\0')
        .rec(0x000C, quattroCell(1, 1))
        .rec(0x000F, quattroCell(1, 2) +
                         "^\x01"
                         "F" +
                         '\0')
        .rec(0x0001, {});
    EXPECT_EQ(write(quattro), q.bytes);

    for (bool isLotus : {true, false}) {
        Records blank;
        blank.rec(0x0000, words({std::uint16_t(isLotus ? 0x0404 : 0x5120)}))
            .rec(0x0006, words({0, 0, 0xFFFF, 0}))
            .rec(0x0001, {});
        TKwRExportToLotus emptyLotus;
        TKwRExportToQuattroPro emptyQuattro;
        EXPECT_EQ(isLotus ? write(emptyLotus) : write(emptyQuattro), blank.bytes);
    }
}

namespace {

// Cells a naive writer would break: separators, quotes, markup, accents, Cyrillic.
void fillPriceList(CellReport& report, bool cyrillic) {
    std::vector<Cell> page = {
        Cell{20, 40, QStringLiteral("Item")},
        Cell{220, 40, QStringLiteral("Note")},
        Cell{420, 40, QStringLiteral("Price")},
        Cell{20, 80, QStringLiteral("Crème brûlée")},
        Cell{220, 80, QStringLiteral("a;b \"c\" <&>")},
        Cell{420, 80, QStringLiteral("4.50")},
        Cell{20, 120, cyrillic ? QStringLiteral("Жёлтый чай") : QStringLiteral("Größe")},
        Cell{420, 120, QStringLiteral("12")},
    };
    report.bars = {{page}};
}

// Rows of a CSV file LibreOffice wrote (UTF-8, comma, quotes).
QList<QStringList> csvRows(const QByteArray& bytes) {
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    const QString text = QString::fromUtf8(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                cell += ch;
                ++i;
            } else if (ch == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            row << cell;
            cell.clear();
        } else if (ch == QLatin1Char('\n')) {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
        } else if (ch != QLatin1Char('\r')) {
            cell += ch;
        }
    }
    return rows;
}

const QList<QStringList> kLatinRows = {
    {"Item", "Note", "Price"},
    {QStringLiteral("Crème brûlée"), "a;b \"c\" <&>", "4.50"},
    {QStringLiteral("Größe"), "", "12"},
};

} // namespace

TEST_F(Spreadsheets, WorksheetsOpenInLibreOffice) {
    if (!test::haveProgram(QStringLiteral("soffice")))
        GTEST_SKIP() << "LibreOffice is not installed";
    CellReport latin;
    fillPriceList(latin, false);
    latin.Prepare();
    run<TKwRExportToExcel>(latin, QStringLiteral("xls.xls"));
    run<TKwRExportToLotus>(latin, QStringLiteral("wk1.wk1"));
    run<TKwRExportToQuattroPro>(latin, QStringLiteral("wq1.wq1"));
    setAnsiCodePage(1251);
    CellReport cyrillic;
    fillPriceList(cyrillic, true);
    cyrillic.Prepare();
    run<TKwRExportToExcel>(cyrillic, QStringLiteral("cyrillic.xls"));
    setAnsiCodePage(1252);

    const QString out = path(QStringLiteral("office"));
    QByteArray log;
    ASSERT_TRUE(
        convertWithOffice({path(QStringLiteral("xls.xls")), path(QStringLiteral("wk1.wk1")),
                           path(QStringLiteral("wq1.wq1")), path(QStringLiteral("cyrillic.xls"))},
                          QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), out, &log))
        << log.constData();
    EXPECT_EQ(csvRows(test::readFile(out + QStringLiteral("/xls.csv"))), kLatinRows);
    EXPECT_EQ(csvRows(test::readFile(out + QStringLiteral("/wk1.csv"))), kLatinRows);
    EXPECT_EQ(csvRows(test::readFile(out + QStringLiteral("/cyrillic.csv"))),
              QList<QStringList>({{"Item", "Note", "Price"},
                                  {QStringLiteral("Cr?me br?l?e"), "a;b \"c\" <&>", "4.50"},
                                  {QStringLiteral("Жёлтый чай"), "", "12"}}));
    EXPECT_EQ(csvRows(test::readFile(out + QStringLiteral("/wq1.csv"))), kLatinRows);
}

TEST_F(Spreadsheets, ExcelWorksheetReadsWithXlrd) {
    const QString python = QStringLiteral("/usr/bin/python3");
    QByteArray out;
    if (test::runProgram(python, {QStringLiteral("-c"), QStringLiteral("import xlrd")}, &out) != 0)
        GTEST_SKIP() << "python3-xlrd is not installed";
    for (int codePage : {1252, 1251}) {
        setAnsiCodePage(codePage);
        CellReport report;
        fillPriceList(report, codePage == 1251);
        report.Prepare();
        const QString file = QStringLiteral("x%1.xls").arg(codePage);
        run<TKwRExportToExcel>(report, file);
        const QString script =
            QStringLiteral("import sys, xlrd\n"
                           "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                           "print(s.nrows, s.ncols)\n"
                           "for r in range(s.nrows):\n"
                           "    print('|'.join(str(s.cell_type(r, c)) + ':' + s.cell_value(r, c) "
                           "for c in range(s.ncols)))\n");
        ASSERT_EQ(test::runProgram(python, {QStringLiteral("-c"), script, path(file)}, &out), 0)
            << out.constData();
        const QString third =
            codePage == 1251 ? QStringLiteral("Жёлтый чай") : QStringLiteral("Größe");
        const QString second =
            codePage == 1251 ? QStringLiteral("Cr?me br?l?e") : QStringLiteral("Crème brûlée");
        // Cell types: 1 text, 0 empty (xlrd keeps blank cells only with their formats).
        EXPECT_EQ(QString::fromUtf8(out).toStdString(),
                  QStringLiteral("3 3\n1:Item|1:Note|1:Price\n1:%1|1:a;b \"c\" <&>|1:4.50\n"
                                 "1:%2|0:|1:12\n")
                      .arg(second, third)
                      .toStdString());
    }
}
