// EMF and WMF: the pictures' sizes and places, and the files opened by wmf2svg and
// LibreOffice Draw.
#include "ExportTestSupport.h"

#include <QImage>
#include <QRegularExpression>
#include <QtEndian>

using namespace kw;
using namespace kw::exporttest;

namespace {

// The texts of a picture with their reference points, viewport origins applied.
std::vector<std::pair<QString, QPoint>> textsOf(const QByteArray& emf) {
    std::vector<std::pair<QString, QPoint>> texts;
    QPoint origin;
    std::vector<QPoint> saved;
    EnumEnhMetaFile(emf, [&](EmfHandleTable&, const EmfRecord& r) {
        if (r.Type == EMR_SETVIEWPORTORGEX)
            origin = r.point(8);
        else if (r.Type == EMR_SAVEDC)
            saved.push_back(origin);
        else if (r.Type == EMR_RESTOREDC && !saved.empty()) {
            origin = saved.back();
            saved.pop_back();
        }
        EmfText t;
        if (readText(r, &t))
            texts.emplace_back(t.Text, t.Reference + origin);
        return true;
    });
    return texts;
}

QSize pictureSize(const QString& file) {
    TMetafile picture;
    picture.LoadFromFile(file);
    return QSize(picture.Width(), picture.Height());
}

} // namespace

class PictureFormats : public ExportFixture {
protected:
    void SetUp() override {
        ExportFixture::SetUp();
        report.shapes = true;
        report.bars = {{{Cell{96, 100, "p1"}}, {Cell{96, 100, "p2"}}, {Cell{96, 100, "p3"}}},
                       {{Cell{50, 100, "q1"}}, {Cell{50, 100, "q2"}}, {Cell{50, 100, "q3"}}}};
        report.Prepare();
        w = report.FindPage(0, 0)->PageWidth();
        h = report.FindPage(0, 0)->PageHeight();
    }
    CellReport report;
    int w = 0, h = 0;
};

TEST_F(PictureFormats, OneFilePerPageHasThePageSizeAndDrawing) {
    run<TKwRExportToEMF>(report, QStringLiteral("REPORT.EMF"), true);
    for (const char* name : {"REPORT0_0.EMF", "REPORT1_0.EMF", "REPORT2_0.EMF", "REPORT2_1.EMF"}) {
        SCOPED_TRACE(name);
        const QString file = path(QString::fromLatin1(name));
        EXPECT_EQ(pictureSize(file), QSize(w, h));
        const QByteArray bytes = test::readFile(file);
        EmfRecordReader reader(bytes);
        ASSERT_TRUE(reader.IsValid());
        const auto texts = textsOf(bytes);
        ASSERT_EQ(texts.size(), 1u);
        const QString expected = QStringLiteral("%1%2")
                                     .arg(name[8] == '0' ? QLatin1Char('p') : QLatin1Char('q'))
                                     .arg(name[6] - '0' + 1);
        EXPECT_EQ(texts[0].first, expected);
    }
}

TEST_F(PictureFormats, CombinedPicturePlacesPagesAndBarsAtTheirOffsets) {
    run<TKwRExportToEMF>(report, QStringLiteral("two.emf"), false, {"1", "3"});
    const QString file = path(QStringLiteral("two.emf"));
    EXPECT_EQ(pictureSize(file), QSize(2 * w, 2 * h));
    const auto texts = textsOf(test::readFile(file));
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], std::make_pair(QStringLiteral("p1"), QPoint(96, 100)));
    EXPECT_EQ(texts[1], std::make_pair(QStringLiteral("q1"), QPoint(w + 50, 100)));
    EXPECT_EQ(texts[2], std::make_pair(QStringLiteral("p3"), QPoint(96, h + 100)));
    EXPECT_EQ(texts[3], std::make_pair(QStringLiteral("q3"), QPoint(w + 50, h + 100)));
    // The yellow box of each page drawn at its place.
    TMetafile picture;
    picture.LoadFromFile(file);
    const QImage image = picture.ToImage(QSize(2 * w, 2 * h));
    for (QPoint box :
         {QPoint(60, 50), QPoint(w + 60, 50), QPoint(60, h + 50), QPoint(w + 60, h + 50)})
        EXPECT_EQ(image.pixel(box), qRgb(255, 255, 0)) << box.x() << "," << box.y();
    EXPECT_EQ(image.pixel(60, h - 50), qRgb(255, 255, 255));
}

TEST_F(PictureFormats, WmfHasThePlaceableKeyAndFrame) {
    run<TKwRExportToWMF>(report, QStringLiteral("REPORT.WMF"), true, {"1"});
    run<TKwRExportToWMF>(report, QStringLiteral("all.wmf"), false, {"1", "2"});
    const QByteArray one = test::readFile(path(QStringLiteral("REPORT0_0.WMF")));
    ASSERT_GE(one.size(), 22);
    EXPECT_EQ(one.left(4), QByteArray::fromHex("D7CDC69A"));
    // Bounding box 0, 0, width, height at 96 units per inch, then the checksum of the header.
    const auto word = [&](const QByteArray& b, int at) {
        return qFromLittleEndian<std::uint16_t>(b.constData() + at);
    };
    EXPECT_EQ(word(one, 10), w);
    EXPECT_EQ(word(one, 12), h);
    EXPECT_EQ(word(one, 14), 96);
    std::uint16_t sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= word(one, i);
    EXPECT_EQ(word(one, 20), sum);
    const QByteArray all = test::readFile(path(QStringLiteral("all.wmf")));
    EXPECT_EQ(word(all, 10), 2 * w);
    EXPECT_EQ(word(all, 12), 2 * h);
    EXPECT_EQ(pictureSize(path(QStringLiteral("all.wmf"))), QSize(2 * w, 2 * h));
}

TEST_F(PictureFormats, WmfOpensInWmf2svgAndEmfInLibreOfficeDraw) {
    run<TKwRExportToWMF>(report, QStringLiteral("page.wmf"), false, {"2"});
    run<TKwRExportToEMF>(report, QStringLiteral("page.emf"), false, {"2"});
    QByteArray out;
    if (test::haveProgram(QStringLiteral("wmf2svg"))) {
        ASSERT_EQ(test::runProgram(QStringLiteral("wmf2svg"),
                                   {QStringLiteral("-o"), path(QStringLiteral("page.svg")),
                                    path(QStringLiteral("page.wmf"))},
                                   &out),
                  0)
            << out.constData();
        // The texts of the text elements, in order.
        const QString svg = QString::fromUtf8(test::readFile(path(QStringLiteral("page.svg"))));
        QString texts;
        const QRegularExpression element(QStringLiteral("<text[^>]*>([^<]*)</text>"));
        for (auto it = element.globalMatch(svg); it.hasNext();)
            texts += it.next().captured(1);
        EXPECT_EQ(texts, "p2q2") << svg.toStdString();
        EXPECT_EQ(svg.count(QStringLiteral("fill:yellow")), 2);
    }
    if (!test::haveProgram(QStringLiteral("soffice")))
        GTEST_SKIP() << "LibreOffice is not installed";
    const QString outDir = path(QStringLiteral("office"));
    ASSERT_TRUE(
        convertWithOffice({path(QStringLiteral("page.emf"))}, QStringLiteral("png"), outDir, &out))
        << out.constData();
    QImage png(outDir + QStringLiteral("/page.png"));
    ASSERT_FALSE(png.isNull());
    // Draw puts the picture on a page of its own: find the yellow boxes of both bars, 100
    // units wide and one page width apart, on one line.
    std::vector<int> starts;
    int width = 0, top = -1;
    for (int y = 0; y < png.height() && starts.empty(); ++y) {
        bool inBox = false;
        for (int x = 0; x < png.width(); ++x) {
            const bool yellow = png.pixel(x, y) == qRgb(255, 255, 0);
            if (yellow && !inBox) {
                starts.push_back(x);
                top = y;
            }
            if (yellow && starts.size() == 1)
                ++width;
            inBox = yellow;
        }
    }
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_GT(top, 0);
    const double scale = width / 100.0;
    EXPECT_NEAR(starts[1] - starts[0], w * scale, 3);
}

// A page that moves its own origin keeps its drawing where it was, moved with the page.
TEST_F(PictureFormats, PagesWithTheirOwnOriginKeepItInTheFrame) {
    class OriginReport : public TKwPrintComponent {
    public:
        OriginReport() { SetAnimatedStatus(false); }
        void Generate() override {
            TKwPrintComponent::Generate();
            BeginDoc();
            for (int page = 0; page < 2; ++page) {
                StartPage(false);
                Canvas()->SetViewportOrg(QPoint(30, 40));
                Canvas()->TextOut(10, 10, QStringLiteral("moved %1").arg(page + 1));
                Canvas()->SetViewportOrg(QPoint(0, 0));
            }
            EndDoc();
        }
    } moved;
    moved.Prepare();
    const int ph = moved.FindPage(0, 0)->PageHeight();
    run<TKwRExportToEMF>(moved, QStringLiteral("moved.emf"));
    const auto texts = textsOf(test::readFile(path(QStringLiteral("moved.emf"))));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], std::make_pair(QStringLiteral("moved 1"), QPoint(40, 50)));
    EXPECT_EQ(texts[1], std::make_pair(QStringLiteral("moved 2"), QPoint(40, ph + 50)));
}
