// The vector PDF: what the page looks like, text in every language, the document
// properties, checked with poppler and qpdf.
#include "ExportTestSupport.h"

#include <QImage>
#include <QRegularExpression>

using namespace kw;
using namespace kw::exporttest;

class VectorPdf : public ExportFixture {
protected:
    bool haveReaders() const {
        return test::haveProgram(QStringLiteral("pdftotext")) &&
               test::haveProgram(QStringLiteral("qpdf")) &&
               test::haveProgram(QStringLiteral("pdftoppm"));
    }
    QString text(const QString& file, int page = 0) {
        QStringList args{QStringLiteral("-layout")};
        if (page > 0)
            args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                 << QString::number(page);
        args << path(file) << QStringLiteral("-");
        QByteArray out;
        EXPECT_EQ(test::runProgram(QStringLiteral("pdftotext"), args, &out), 0);
        return QString::fromUtf8(out);
    }
};

TEST_F(VectorPdf, PagesShapesTextInEveryLanguageAndProperties) {
    if (!haveReaders())
        GTEST_SKIP() << "poppler-utils or qpdf are not installed";
    CellReport report;
    report.shapes = true;
    report.bars = {{{Cell{96, 100, QStringLiteral("Жёлтый чай 12,50")},
                     Cell{96, 140, QStringLiteral("Crème brûlée <&;\">")},
                     Cell{400, 600, QStringLiteral("Vertical"), QStringLiteral("Arial"), 14, false,
                          clBlack, clWhite, 900}},
                    {Cell{96, 100, QStringLiteral("Straße 7")},
                     Cell{96, 140, QStringLiteral("Їжак і єнот, año, garçon")}}}};
    report.KwProperty()->SetTitle(QStringLiteral("Прайс-лист"));
    report.KwProperty()->SetAuthor(QStringLiteral("Ann Smith"));
    report.KwProperty()->SetSubject(QStringLiteral("Prices"));
    report.KwProperty()->SetKeywords(QStringLiteral("tea, cake"));
    report.Prepare();
    const int w = report.FindPage(0, 0)->PageWidth();
    const int h = report.FindPage(0, 0)->PageHeight();
    run<TKwRExportToVectorPDF>(report, QStringLiteral("vector.pdf"));
    const QString file = path(QStringLiteral("vector.pdf"));

    QByteArray out;
    EXPECT_EQ(test::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &out), 0)
        << out.constData();
    EXPECT_FALSE(out.contains("WARNING")) << out.constData();

    // Text is selectable in every language, one PDF page per report page.
    const QString first = text(QStringLiteral("vector.pdf"), 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Жёлтый чай 12,50"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Crème brûlée <&;\">"))) << first.toStdString();
    const QString second = text(QStringLiteral("vector.pdf"), 2);
    EXPECT_TRUE(second.contains(QStringLiteral("Straße 7")));
    EXPECT_TRUE(second.contains(QStringLiteral("Їжак і єнот, año, garçon")))
        << second.toStdString();

    ASSERT_EQ(test::runProgram(QStringLiteral("pdfinfo"), {file}, &out), 0);
    const QString info = QString::fromUtf8(out);
    EXPECT_TRUE(info.contains(QStringLiteral("Прайс-лист"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Ann Smith")));
    EXPECT_TRUE(info.contains(QStringLiteral("tea, cake")));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    // 96 page units are 72 points.
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), w * 0.75, 1);
    EXPECT_NEAR(size.captured(2).toDouble(), h * 0.75, 1);

    // Fonts embedded, with their Unicode maps, and only the glyphs used: the whole file is
    // smaller than one complete font.
    if (test::haveProgram(QStringLiteral("pdffonts"))) {
        ASSERT_EQ(test::runProgram(QStringLiteral("pdffonts"), {file}, &out), 0);
        const QList<QByteArray> lines = out.split('\n');
        ASSERT_GT(lines.size(), 3);
        for (int i = 2; i < lines.size(); ++i) {
            if (!lines[i].trimmed().isEmpty()) {
                EXPECT_TRUE(QString::fromLatin1(lines[i]).contains(
                    QRegularExpression(QStringLiteral("yes\\s+(yes|no)\\s+yes"))))
                    << lines[i].constData();
            }
        }
        EXPECT_LT(QFileInfo(file).size(), 60000);
    }

    // The drawing: the blue line and the yellow box where the page has them.
    ASSERT_EQ(test::runProgram(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                                QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                QStringLiteral("1"), QStringLiteral("-singlefile"), file,
                                path(QStringLiteral("page"))},
                               &out),
              0);
    const QImage image(path(QStringLiteral("page.png")));
    ASSERT_NEAR(image.width(), w, 1);
    ASSERT_NEAR(image.height(), h, 1);
    EXPECT_EQ(image.pixel(60, 50), qRgb(255, 255, 0));
    EXPECT_EQ(qBlue(image.pixel(150, 20)), 255);
    EXPECT_LT(qRed(image.pixel(150, 20)), 100);
    EXPECT_EQ(image.pixel(60, 80), qRgb(255, 255, 255));
    // The rotated text runs upwards from its reference point.
    int dark = 0;
    for (int y = 480; y < 600; ++y)
        for (int x = 400; x < 420; ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);
}

TEST_F(VectorPdf, OneFilePerPage) {
    if (!haveReaders())
        GTEST_SKIP() << "poppler-utils or qpdf are not installed";
    CellReport report;
    report.bars = {{{Cell{96, 100, "one"}}, {Cell{96, 100, "two"}}}};
    report.Prepare();
    const QStringList files = run<TKwRExportToVectorPDF>(report, QStringLiteral("page.pdf"), true);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(text(QStringLiteral("page0_0.pdf")).contains(QStringLiteral("one")));
    EXPECT_TRUE(text(QStringLiteral("page1_0.pdf")).contains(QStringLiteral("two")));
    EXPECT_FALSE(text(QStringLiteral("page1_0.pdf")).contains(QStringLiteral("one")));
}
