// RTF and text-only PDF: their bytes, and the files opened by LibreOffice, pdftotext and qpdf.
#include "ExportTestSupport.h"

#include <QRegularExpression>

using namespace kw;
using namespace kw::exporttest;

namespace {

void fillLetters(CellReport& report, bool cyrillic) {
    report.bars = {{{
        Cell{20, 40, QStringLiteral("Item")},
        Cell{220, 40, QStringLiteral("Note")},
        Cell{20, 80, QStringLiteral("Crème brûlée")},
        Cell{220, 80, QStringLiteral("C:\\dir {x} (net) <&;\">")},
        Cell{20, 120, cyrillic ? QStringLiteral("Жёлтый чай") : QStringLiteral("Größe")},
    }}};
}

} // namespace

class DocumentFormats : public ExportFixture {};

// --- RTF -----------------------------------------------------------------------------------

TEST_F(DocumentFormats, RtfOfOneStyledCell) {
    TKwRExportToRTF filter;
    filter.Width = 500;
    TKwRERecord& cell = addItem(filter, 50, 10, QStringLiteral("Total"));
    cell.Font()->SetStyle(TFontStyles(fsBold) | fsItalic | fsUnderline);
    cell.Font()->SetColor(clBlue);
    cell.Alignment = 1;
    const QByteArray product = KwProductTitle().toLatin1();
    const QByteArray expected =
        "{\\rtf1\\ansi\\ansicpg1252\\uc1\r\n"
        "{\\fonttbl{\\f0 Arial}}\r\n"
        "{\\colortbl;\\red0\\green0\\blue255;}\r\n"
        "{\\info{\\operator " +
        product +
        "}}\r\n"
        "{\\header \\pard\\plain {" +
        product +
        " \\par }}\r\n"
        "\\par\r\n"
        "\\trowd\\trql\\trgaph0\\trleft36\r\n"
        "\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth \\cellx7200\r\n"
        "\\pard\\intbl\\li30\\ri30\\qr{\\f0\\fs20\\i\\b\\ul\\cf1 Total} \\cell \\row\r\n"
        "\\pard\\par}";
    EXPECT_EQ(write(filter, QStringLiteral("cell.rtf")), expected);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("cell.$$$"))));
}

TEST_F(DocumentFormats, RtfColumnsEmptyCellsEscapesAndWhiteText) {
    TKwRExportToRTF filter;
    filter.Width = 600;
    addItem(filter, 50, 0, QStringLiteral("C:\\dir {x}"));
    addItem(filter, 250, 0, QStringLiteral("white")).Font()->SetColor(clWhite);
    addItem(filter, 400, 0, QStringLiteral("Жук"));
    addItem(filter, 250, 30, QStringLiteral("next"), QStringLiteral("Courier New"), 12);
    const QByteArray rtf = write(filter, QStringLiteral("grid.rtf"));
    const QByteArray border =
        "\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth \\cellx";
    // The right borders of the first two columns are the next columns' left edges; the last
    // column ends at the frame's right edge.
    EXPECT_TRUE(rtf.contains(border + "3600\r\n" + border + "5760\r\n" + border + "8640\r\n"))
        << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0 Arial}{\\f1 Courier New}}\r\n"));
    EXPECT_TRUE(rtf.contains("{\\colortbl;\\red0\\green0\\blue0;}\r\n"));
    EXPECT_TRUE(rtf.contains("{\\f0\\fs20\\cf1 C:\\\\dir \\{x\\}} \\cell "));
    EXPECT_TRUE(rtf.contains("{\\f0\\fs20 white} \\cell "));
    // Characters the code page lacks as Unicode control words.
    EXPECT_TRUE(rtf.contains("{\\f0\\fs20\\cf1 \\u1046?\\u1091?\\u1082?} \\cell \\row\r\n"));
    // The second row: an empty cell, then the text.
    EXPECT_TRUE(rtf.endsWith("\\row\r\n\\pard\\intbl\\li30\\ri30 \\cell "
                             "\\pard\\intbl\\li30\\ri30{\\f1\\fs24\\cf1 next} \\cell "
                             "\\row\r\n\\pard\\par}"))
        << rtf.constData();

    TKwRExportToRTF empty;
    const QByteArray blank = write(empty, QStringLiteral("blank.rtf"));
    EXPECT_FALSE(blank.contains("fonttbl"));
    EXPECT_FALSE(blank.contains("colortbl"));
    EXPECT_FALSE(blank.contains("\\cellx"));
    EXPECT_TRUE(blank.endsWith("\\trowd\\trql\\trgaph0\\trleft36\r\n\\pard\\par}"));
}

TEST_F(DocumentFormats, RtfOpensInLibreOffice) {
    if (!test::haveProgram(QStringLiteral("soffice")))
        GTEST_SKIP() << "LibreOffice is not installed";
    CellReport latin;
    fillLetters(latin, false);
    latin.Prepare();
    run<TKwRExportToRTF>(latin, QStringLiteral("latin.rtf"));
    setAnsiCodePage(1251);
    CellReport cyrillic;
    fillLetters(cyrillic, true);
    cyrillic.Prepare();
    run<TKwRExportToRTF>(cyrillic, QStringLiteral("cyrillic.rtf"));
    setAnsiCodePage(1252);
    const QString out = path(QStringLiteral("office"));
    QByteArray log;
    ASSERT_TRUE(
        convertWithOffice({path(QStringLiteral("latin.rtf")), path(QStringLiteral("cyrillic.rtf"))},
                          QStringLiteral("txt:Text (encoded):UTF8"), out, &log))
        << log.constData();
    for (const char* name : {"latin", "cyrillic"}) {
        SCOPED_TRACE(name);
        QStringList cells;
        const QString text = QString::fromUtf8(
            test::readFile(out + QLatin1Char('/') + QLatin1String(name) + ".txt"));
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                cells << line.trimmed().remove(QChar(0xFEFF));
        const bool isCyrillic = QLatin1String(name) == QLatin1String("cyrillic");
        // The page header holds the product title; then the cells row by row.
        cells.removeAll(KwProductTitle());
        EXPECT_EQ(
            cells,
            QStringList({"Item", "Note",
                         // Letters the code page lacks travel as Unicode control words.
                         QStringLiteral("Crème brûlée"), "C:\\dir {x} (net) <&;\">",
                         isCyrillic ? QStringLiteral("Жёлтый чай") : QStringLiteral("Größe")}));
    }
}

// --- PDF -----------------------------------------------------------------------------------

namespace {

// Checks that every cross-reference entry points at its object's "obj" line.
void expectConsistentXref(const QByteArray& pdf) {
    const qsizetype start = pdf.lastIndexOf("startxref\r\n");
    ASSERT_GT(start, 0);
    const qsizetype xref = pdf.mid(start + 11).split('\r').first().toLongLong();
    ASSERT_TRUE(pdf.mid(xref).startsWith("xref\r\n0 "));
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const int count = lines[1].trimmed().split(' ')[1].toInt();
    for (int object = 1; object < count; ++object) {
        const QByteArray entry = lines[2 + object];
        EXPECT_EQ(entry.size(), 19); // 20 bytes with CR LF
        const qsizetype offset = entry.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(object) + " 0 obj\r\n"))
            << object;
    }
}

QByteArray contentOf(const QByteArray& pdf) {
    const qsizetype at = pdf.indexOf("stream\r\n") + 8;
    return pdf.mid(at, pdf.indexOf("endstream") - at);
}

} // namespace

TEST_F(DocumentFormats, PdfContentLinesFontsAndCrossReference) {
    TKwRExportToPDF filter;
    filter.Width = 794;
    filter.Height = 794;
    addItem(filter, 96, 100, QStringLiteral("Total (net)"));
    const QByteArray pdf = write(filter, QStringLiteral("one.pdf"));
    EXPECT_TRUE(
        pdf.startsWith("%PDF-1.2\r\n1 0 obj\r\n<< /Type /Catalog \r\n/Pages 3 0 R >> \r\n"));
    EXPECT_EQ(contentOf(pdf),
              "BT\r\n/F0 10 Tf\r\n12 TL\r\n96 694 Td (Total \\(net\\)) Tj \r\nET\r\n");
    EXPECT_TRUE(pdf.contains("<< /Length 7 0 R >> \r\nstream\r\n"));
    const qsizetype length = contentOf(pdf).size() - 2;
    EXPECT_TRUE(pdf.contains("7 0 obj\r\n" + QByteArray::number(length) + "\r\nendobj\r\n"));
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 794 794] \r\n"));
    EXPECT_TRUE(pdf.contains("/Font << /F0 10 0 R >>\r\n"));
    EXPECT_TRUE(pdf.contains("/BaseFont /Helvetica \r\n/Encoding /WinAnsiEncoding >> \r\n"));
    EXPECT_TRUE(pdf.contains("xref\r\n0 11\r\n0000000000 65535 f\r\n"));
    EXPECT_TRUE(pdf.contains("<< /Root 1 0 R \r\n/Info 2 0 R \r\n/Size 11 >> \r\nstartxref\r\n"));
    EXPECT_TRUE(pdf.endsWith("%%EOF\r\n"));
    expectConsistentXref(pdf);

    struct Case {
        const char* font;
        bool bold;
        const char* base;
    } cases[] = {{"Courier New", true, "Courier-Bold"}, {"Arial", false, "Helvetica"},
                 {"Arial", true, "Helvetica-Bold"},     {"Times New Roman", true, "Times-Bold"},
                 {"Tahoma", true, "Times-Roman"},       {"Courier", false, "Courier"}};
    for (const Case& c : cases) {
        TFont font;
        font.SetName(QString::fromLatin1(c.font));
        font.SetStyle(c.bold ? TFontStyles(fsBold) : TFontStyles());
        EXPECT_EQ(TKwRExportToPDF::BaseFontName(font), c.base) << c.font;
    }

    // Two items in one font share its object; a second font gets the next one.
    TKwRExportToPDF two;
    two.Height = 100;
    addItem(two, 0, 0, QStringLiteral("a"));
    addItem(two, 0, 20, QStringLiteral("b"), QStringLiteral("Courier New"));
    addItem(two, 0, 40, QStringLiteral("c"));
    const QByteArray pdf2 = write(two, QStringLiteral("two.pdf"));
    EXPECT_TRUE(pdf2.contains("/Font << /F0 10 0 R /F1 11 0 R >>\r\n"));
    EXPECT_EQ(pdf2.count("/Subtype /Type1"), 2);
    expectConsistentXref(pdf2);

    TKwRExportToPDF empty;
    const QByteArray blank = write(empty, QStringLiteral("blank.pdf"));
    EXPECT_FALSE(blank.contains("/Font << "));
    EXPECT_TRUE(blank.contains("stream\r\nendstream\r\n"));
    EXPECT_TRUE(blank.contains("7 0 obj\r\n0\r\nendobj"));
    EXPECT_TRUE(blank.contains("xref\r\n0 10\r\n"));
    expectConsistentXref(blank);
}

TEST_F(DocumentFormats, PdfOfCombinedPagesHasAPageForEachPage) {
    CellReport report;
    report.bars = {{{Cell{96, 100, "one"}}, {Cell{96, 100, "two"}}, {Cell{96, 100, "three"}}}};
    report.Prepare();
    const int w = report.FindPage(0, 0)->PageWidth();
    const int h = report.FindPage(0, 0)->PageHeight();
    run<TKwRExportToPDF>(report, QStringLiteral("all.pdf"));
    const QByteArray pdf = test::readFile(path(QStringLiteral("all.pdf")));
    EXPECT_EQ(
        pdf.count("/MediaBox [0 0 " + QByteArray::number(w) + " " + QByteArray::number(h) + "] "),
        3);
    // The third page's text at its place on its own page.
    EXPECT_TRUE(pdf.contains("95 " + QByteArray::number(h - 99) + " Td (three)"))
        << contentOf(pdf).constData();
    EXPECT_TRUE(pdf.contains("/Count 3 >> "));
    expectConsistentXref(pdf);
}

TEST_F(DocumentFormats, PdfOpensInPdftotextAndQpdf) {
    if (!test::haveProgram(QStringLiteral("pdftotext")) ||
        !test::haveProgram(QStringLiteral("qpdf")))
        GTEST_SKIP() << "poppler-utils or qpdf are not installed";
    CellReport report;
    fillLetters(report, false);
    report.KwProperty()->SetTitle(QStringLiteral("Prix (été)"));
    report.KwProperty()->SetAuthor(QStringLiteral("Ann"));
    report.Prepare();
    run<TKwRExportToPDF>(report, QStringLiteral("letters.pdf"));
    QByteArray out;
    EXPECT_EQ(test::runProgram(QStringLiteral("qpdf"),
                               {QStringLiteral("--check"), path(QStringLiteral("letters.pdf"))},
                               &out),
              0)
        << out.constData();
    EXPECT_FALSE(out.contains("WARNING")) << out.constData();
    ASSERT_EQ(test::runProgram(QStringLiteral("pdftotext"),
                               {QStringLiteral("-layout"), path(QStringLiteral("letters.pdf")),
                                QStringLiteral("-")},
                               &out),
              0);
    const QString text = QString::fromUtf8(out);
    for (const char* cell : {"Item", "Note", "Crème brûlée", "C:\\dir {x} (net) <&;\">", "Größe"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(cell))) << cell << "\n" << text.toStdString();
    ASSERT_EQ(
        test::runProgram(QStringLiteral("pdfinfo"), {path(QStringLiteral("letters.pdf"))}, &out),
        0);
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("Prix (été)")));
    EXPECT_TRUE(out.contains("Author:          Ann"));

    // Cyrillic under its code page: the standard fonts cannot show it, so it becomes "?"
    // rather than wrong letters.
    setAnsiCodePage(1251);
    CellReport cyrillic;
    fillLetters(cyrillic, true);
    cyrillic.Prepare();
    run<TKwRExportToPDF>(cyrillic, QStringLiteral("cyrillic.pdf"));
    ASSERT_EQ(test::runProgram(QStringLiteral("pdftotext"),
                               {path(QStringLiteral("cyrillic.pdf")), QStringLiteral("-")}, &out),
              0);
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("?????? ???"))) << out.constData();
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("Crème brûlée")));
}
