// Plain text, CSV, HTML and XML: their bytes, and the markup opened by xmllint.
#include "ExportTestSupport.h"

using namespace kw;
using namespace kw::exporttest;

namespace {

QByteArray ansi1252(const char* utf8) {
    return encodeCodePage(QString::fromUtf8(utf8), 1252);
}

// A page with the texts that break naive writers: separators, quotes, markup, accents.
void fillAwkward(CellReport& report) {
    report.bars = {{{
        Cell{20, 40, QStringLiteral("Name")},
        Cell{220, 40, QStringLiteral("Remark")},
        Cell{20, 80, QStringLiteral("Müller; Söhne")},
        Cell{220, 80, QStringLiteral("say \"hi\" <b> & go")},
        Cell{20, 120, QStringLiteral("Café")},
    }}};
}

} // namespace

class TextFormats : public ExportFixture {};

// --- plain text ----------------------------------------------------------------------------

TEST_F(TextFormats, TextColumnsLinesAndFrontInsertion) {
    TKwRExportToText filter;
    filter.BeginExport();
    TMetafile page;
    page.SetWidth(400);
    page.SetHeight(300);
    {
        TMetafileCanvas canvas(&page, nullptr);
        canvas.TextOut(65, 32, QStringLiteral("ten"));   // enlarged: 64, 31
        canvas.TextOut(3, 32, QStringLiteral("front"));  // enlarged left 2: column 0
        canvas.TextOut(98, 32, QStringLiteral("XY"));    // column Round(97 / 6.5) = 15
        canvas.TextOut(1, 100, QStringLiteral("line6")); // Round(99 / 16) = 6
    }
    EnumEnhMetaFile(page.Data(), [&](EmfHandleTable& t, const EmfRecord& r) {
        filter.ProcessRecord(t, r, t.Count());
        return true;
    });
    // "ten" from position 10, then "front" put in front of the line, then "XY" written over
    // it from position 15.
    const QByteArray expected = "\r\n\r\nfront         XYn\r\n\r\n\r\n\r\nline6\r\n";
    EXPECT_EQ(write(filter), expected);
    filter.EndExport();
}

TEST_F(TextFormats, TextPagesGetFormFeedsAndNoTrailingBlankLines) {
    CellReport report;
    report.bars = {{{Cell{96, 100, "a1"}, Cell{96, 140, "b1"}},
                    {Cell{96, 100, "a2"}, Cell{96, 140, "b2"}},
                    {Cell{96, 100, "a3"}, Cell{96, 140, "b3"}}}};
    report.Prepare();
    run<TKwRExportToText>(report, QStringLiteral("all.txt"));
    const QByteArray bytes = test::readFile(path(QStringLiteral("all.txt")));
    const QList<QByteArray> lines = bytes.split('\n');
    QList<QByteArray> texts;
    for (const QByteArray& line : lines)
        if (!line.trimmed().isEmpty())
            texts << line;
    const QByteArray pad(14, ' ');
    EXPECT_EQ(texts, QList<QByteArray>({pad + "a1\r", pad + "b1\f\r", pad + "a2\r", pad + "b2\f\r",
                                        pad + "a3\r", pad + "b3\r"}));
    EXPECT_TRUE(bytes.endsWith(pad + "b3\r\n"));

    // A page without text writes an empty file.
    CellReport blank;
    blank.bars = {{{}}};
    blank.Prepare();
    run<TKwRExportToText>(blank, QStringLiteral("blank.txt"));
    EXPECT_EQ(test::readFile(path(QStringLiteral("blank.txt"))), QByteArray());
}

TEST_F(TextFormats, EightBitTextUsesTheCodePageAndQuestionMarksForTheRest) {
    TKwRExportToText filter;
    filter.Lines << QStringLiteral("Größe Жук ✓");
    EXPECT_EQ(write(filter), ansi1252("Größe ??? ?\r\n"));
    setAnsiCodePage(1251);
    filter.Lines << QStringLiteral("Жук café");
    EXPECT_EQ(write(filter), encodeCodePage(QStringLiteral("Жук caf?\r\n"), 1251));
}

// --- CSV -----------------------------------------------------------------------------------

TEST_F(TextFormats, CsvRowsSeparatorsAndQuotedCells) {
    TKwRExportToCSV filter;
    for (auto [x, y, t] :
         {std::tuple{0, 0, "A"}, {100, 0, "B"}, {200, 0, "C"}, {0, 30, "D"}, {200, 30, "F"}})
        addItem(filter, x, y, QString::fromLatin1(t));
    EXPECT_EQ(write(filter), "A;B;C\r\nD;;F");

    // Only cells holding a separator, a quote or a line break are quoted.
    TKwRExportToCSV awkward;
    addItem(awkward, 0, 0, QStringLiteral("a;b"));
    addItem(awkward, 100, 0, QStringLiteral("say \"hi\""));
    addItem(awkward, 200, 0, QStringLiteral("two\r\nlines"));
    addItem(awkward, 300, 0, QStringLiteral("plain, text"));
    EXPECT_EQ(write(awkward), "\"a;b\";\"say \"\"hi\"\"\";\"two\r\nlines\";plain, text");

    TKwRExportToCSV empty;
    EXPECT_EQ(write(empty), QByteArray());
}

// --- HTML ----------------------------------------------------------------------------------

TEST_F(TextFormats, HtmlHeadCellsFontsAndColours) {
    TKwRExportToHTML filter;
    filter.Title = QStringLiteral("Prices");
    filter.CurBkColor = clWhite;
    TKwRERecord& total = addItem(filter, 0, 0, QStringLiteral("Total"));
    total.Font()->SetStyle(fsBold);
    total.Font()->SetColor(clRed);
    total.Color = TColor(0x00FFFF); // yellow
    addItem(filter, 100, 0, QStringLiteral("   "), QStringLiteral("MS Sans Serif"), 10);
    addItem(filter, 0, 30, QStringLiteral("a<b & c"), QStringLiteral("Arial"), 8).Color = clBlack;
    addItem(filter, 100, 30, QStringLiteral("big"), QStringLiteral("Arial"), 36);
    const QByteArray product = KwProductTitle().toLatin1();
    const QByteArray expected =
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\"\r\n"
        "content=\"text/html; charset=windows-1252\">\r\n"
        "<meta name=\"GENERATOR\" content=\"" +
        product +
        "\">\r\n<title>Prices</title>\r\n</head>\r\n\r\n<body bgcolor=\"#FFFFFF\">\r\n"
        "<table border=1>\r\n"
        "  <tr>\r\n"
        "    <td bgcolor=\"#FFFF00\"><font face=\"Arial\"  color=\"#FF0000\"><b>Total</b></font>"
        "</td>\r\n"
        "    <td ><font >&nbsp;</font></td>\r\n"
        "  </tr>\r\n"
        "  <tr>\r\n"
        "    <td ><font face=\"Arial\" size=2>a&lt;b &amp; c</font></td>\r\n"
        "    <td ><font face=\"Arial\" >big</font></td>\r\n"
        "</table>\r\n</body>\r\n</html>\r\n";
    EXPECT_EQ(write(filter), expected);
}

TEST_F(TextFormats, HtmlSizesAlignmentAndEntities) {
    struct Case {
        int points;
        const char* size;
    } cases[] = {{6, "size=1"},  {8, "size=2"},  {10, ""},       {12, ""},
                 {14, "size=4"}, {18, "size=5"}, {24, "size=6"}, {36, ""}};
    for (const Case& c : cases) {
        TKwRExportToHTML filter;
        addItem(filter, 0, 0, QStringLiteral("x"), QStringLiteral("Tahoma"), c.points);
        EXPECT_TRUE(write(filter).contains("<font face=\"Tahoma\" " + QByteArray(c.size) + ">x"))
            << c.points;
    }
    TKwRExportToHTML filter;
    filter.CurAlignment = 1;
    addItem(filter, 0, 0, QStringLiteral("™ © ° ± ¶ | ' \" Ж"));
    const QByteArray html = write(filter);
    EXPECT_TRUE(html.contains("<td  align=\"right\">"));
    EXPECT_TRUE(html.contains("&trade; &copy; &deg; &plusmn; &para; | &#39; &quot; &#1046;"))
        << html.constData();
}

// --- XML -----------------------------------------------------------------------------------

TEST_F(TextFormats, XmlRowsAttributesAndEmptyPage) {
    TKwRExportToXML filter;
    addItem(filter, 0, 0, QStringLiteral("a"));
    addItem(filter, 100, 0, QStringLiteral("b"));
    addItem(filter, 0, 30, QStringLiteral("c"));
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>"
                            "<!-- Generated by " +
                            KwProductTitle().toLatin1() + "-->  \r\n<RECORDS>\r\n";
    EXPECT_EQ(write(filter), head +
                                 "  <RECORD>\r\n    <ROW\r\n     COL1=\"a\"\r\n     COL2=\"b\"\r\n"
                                 "    />\r\n  </RECORD>\r\n"
                                 "  <RECORD>\r\n    <ROW\r\n     COL1=\"c\"\r\n"
                                 "    />\r\n  </RECORD>\r\n</RECORDS>");
    TKwRExportToXML empty;
    EXPECT_EQ(write(empty), head + "</RECORDS>");

    TKwRExportToXML longText;
    addItem(longText, 0, 0, QString(300, QLatin1Char('x')));
    EXPECT_TRUE(write(longText).contains("COL1=\"" + QByteArray(255, 'x') + "\"\r\n"));
}

TEST_F(TextFormats, MarkupOpensInXmllint) {
    if (!test::haveProgram(QStringLiteral("xmllint")))
        GTEST_SKIP() << "xmllint is not installed";
    for (int codePage : {1252, 1251}) {
        SCOPED_TRACE(codePage);
        setAnsiCodePage(codePage);
        CellReport report;
        fillAwkward(report);
        report.bars[0][0].push_back(Cell{220, 120, QStringLiteral("Жёлтый\tцвет")});
        report.Prepare();
        const QString xml = QStringLiteral("doc%1.xml").arg(codePage);
        const QString html = QStringLiteral("doc%1.html").arg(codePage);
        run<TKwRExportToXML>(report, xml);
        run<TKwRExportToHTML>(report, html);
        QByteArray out;
        EXPECT_EQ(test::runProgram(QStringLiteral("xmllint"),
                                   {QStringLiteral("--noout"), path(xml)}, &out),
                  0)
            << out.constData();
        EXPECT_TRUE(out.isEmpty()) << out.constData();
        // The document read back: every attribute value as the report has it.
        EXPECT_EQ(test::runProgram(
                      QStringLiteral("xmllint"),
                      {QStringLiteral("--xpath"), QStringLiteral("//ROW/@*"), path(xml)}, &out),
                  0);
        const QString values = QString::fromUtf8(out);
        for (const char* text :
             {"Müller; Söhne", "say &quot;hi&quot; &lt;b&gt; &amp; go", "Café", "Жёлтый&#9;цвет"})
            EXPECT_TRUE(values.contains(QString::fromUtf8(text))) << values.toStdString();

        EXPECT_EQ(test::runProgram(
                      QStringLiteral("xmllint"),
                      {QStringLiteral("--html"), QStringLiteral("--noout"), path(html)}, &out),
                  0);
        EXPECT_TRUE(out.isEmpty()) << out.constData();
        EXPECT_EQ(test::runProgram(QStringLiteral("xmllint"),
                                   {QStringLiteral("--html"), QStringLiteral("--xpath"),
                                    QStringLiteral("string(//table)"), path(html)},
                                   &out),
                  0);
        const QString table = QString::fromUtf8(out);
        for (const char* text : {"Müller; Söhne", "say \"hi\" <b> & go", "Café", "Жёлтый"})
            EXPECT_TRUE(table.contains(QString::fromUtf8(text))) << table.toStdString();
    }
}
