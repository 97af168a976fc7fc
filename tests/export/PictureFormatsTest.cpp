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

// A picture of many pages is written while it is recorded: the totals of its header (size,
// record count, handles; for the Windows form size, objects and largest record) are those of
// the records in the file, every text is in its place, and wmf2svg reads it whole.
TEST_F(PictureFormats, LongPicturesHaveTheTotalsOfTheirRecords) {
    constexpr int pages = 24, rows = 40;
    CellReport long_;
    long_.shapes = true;
    long_.bars.assign(2, {});
    for (int b = 0; b < 2; ++b)
        for (int p = 0; p < pages; ++p) {
            std::vector<Cell> page;
            for (int row = 0; row < rows; ++row)
                page.push_back(Cell{40, 60 + row * 18,
                                    QStringLiteral("r%1 article number %2 on page %3")
                                        .arg((p * 2 + b) * rows + row)
                                        .arg(row)
                                        .arg(p + 1)});
            long_.bars[std::size_t(b)].push_back(page);
        }
    long_.Prepare();
    const int pw = long_.FindPage(0, 0)->PageWidth(), ph = long_.FindPage(0, 0)->PageHeight();
    run<TKwRExportToEMF>(long_, QStringLiteral("long.emf"));
    run<TKwRExportToWMF>(long_, QStringLiteral("long.wmf"));

    const QByteArray emf = test::readFile(path(QStringLiteral("long.emf")));
    ASSERT_GT(emf.size(), 512 * 1024) << "the picture is to be larger than what is held at once";
    EmfRecordReader reader(emf);
    ASSERT_TRUE(reader.IsValid()) << reader.ErrorString().toStdString();
    const std::vector<EmfRecord> records = reader.Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().Type, EMR_EOF);
    EXPECT_EQ(reader.Header().Bytes, std::uint32_t(emf.size()));
    EXPECT_EQ(reader.Header().Records, std::uint32_t(records.size()));
    std::uint32_t highestHandle = 0;
    for (const EmfRecord& r : records)
        if (r.Type == EMR_EXTCREATEFONTINDIRECTW || r.Type == EMR_CREATEPEN ||
            r.Type == EMR_CREATEBRUSHINDIRECT)
            highestHandle = std::max(highestHandle, r.u32(8));
    EXPECT_GT(highestHandle, 0u);
    EXPECT_GT(std::uint32_t(reader.Header().Handles), highestHandle);
    std::vector<std::pair<QString, QPoint>> expected;
    for (int p = 0; p < pages; ++p)
        for (int b = 0; b < 2; ++b)
            for (int row = 0; row < rows; ++row)
                expected.emplace_back(QStringLiteral("r%1 article number %2 on page %3")
                                          .arg((p * 2 + b) * rows + row)
                                          .arg(row)
                                          .arg(p + 1),
                                      QPoint(b * pw + 40, p * ph + 60 + row * 18));
    EXPECT_EQ(textsOf(emf), expected);

    const QByteArray wmf = test::readFile(path(QStringLiteral("long.wmf")));
    ASSERT_GT(wmf.size(), 40);
    const auto word = [&](qsizetype at) {
        return qFromLittleEndian<std::uint16_t>(wmf.constData() + at);
    };
    const auto dword = [&](qsizetype at) {
        return qFromLittleEndian<std::uint32_t>(wmf.constData() + at);
    };
    EXPECT_EQ(qsizetype(dword(22 + 6)) * 2, wmf.size() - 22);
    std::uint32_t largest = 0, lastFunction = 0xFFFF, highestSlot = 0;
    for (qsizetype at = 40; at + 6 <= wmf.size();) {
        const std::uint32_t words = dword(at);
        ASSERT_GE(words, 3u) << "at byte " << at;
        largest = std::max(largest, words);
        lastFunction = word(at + 4);
        if (lastFunction == 0x012D) // select object
            highestSlot = std::max<std::uint32_t>(highestSlot, word(at + 6));
        at += qsizetype(words) * 2;
        ASSERT_LE(at, wmf.size());
    }
    EXPECT_EQ(lastFunction, 0u); // the end record
    EXPECT_EQ(dword(22 + 12), largest);
    EXPECT_GT(word(22 + 10), highestSlot);

    if (!test::haveProgram(QStringLiteral("wmf2svg")))
        GTEST_SKIP() << "wmf2svg is not installed";
    QByteArray out;
    ASSERT_EQ(test::runProgram(QStringLiteral("wmf2svg"),
                               {QStringLiteral("-o"), path(QStringLiteral("long.svg")),
                                path(QStringLiteral("long.wmf"))},
                               &out),
              0)
        << out.constData();
    // wmf2svg writes a text element per character placed: the characters of every text in
    // order (blanks aside).
    const QString svg = QString::fromUtf8(test::readFile(path(QStringLiteral("long.svg"))));
    QString texts, wanted;
    const QRegularExpression element(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    for (auto it = element.globalMatch(svg); it.hasNext();)
        texts += it.next().captured(1);
    for (const auto& [text, place] : expected)
        wanted += text;
    texts.remove(QLatin1Char(' '));
    wanted.remove(QLatin1Char(' '));
    EXPECT_EQ(texts, wanted);
}
