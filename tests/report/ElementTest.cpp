// Report elements drawn on their own and during generation: geometry of shapes and
// pictures, rotated and aligned text, highlights and the print conditions.

#include "ReportFixture.h"

#include "platform/graphics/Canvas.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw {
namespace {

using test::ReportSetup;
using test::textsOf;

// The records an element draws into a fresh picture at Rect.
std::vector<EmfRecord> drawRecords(TKwRControl* control, QRect rect, QByteArray* keep) {
    TMetafile picture;
    {
        TMetafileCanvas canvas(&picture, nullptr);
        control->Draw(&canvas, rect, 0);
    }
    *keep = picture.Data();
    return EmfRecordReader(*keep).Records();
}

std::vector<const EmfRecord*> ofType(const std::vector<EmfRecord>& records, std::uint32_t type) {
    std::vector<const EmfRecord*> out;
    for (const EmfRecord& r : records)
        if (r.Type == type)
            out.push_back(&r);
    return out;
}

// The line segments of a picture as (x1, y1, x2, y2).
std::vector<std::array<int, 4>> segments(const std::vector<EmfRecord>& records) {
    std::vector<std::array<int, 4>> out;
    QPoint at;
    for (const EmfRecord& r : records) {
        if (r.Type == EMR_MOVETOEX)
            at = r.point(8);
        else if (r.Type == EMR_LINETO) {
            const QPoint to = r.point(8);
            out.push_back({at.x(), at.y(), to.x(), to.y()});
            at = to;
        }
    }
    return out;
}

TEST(ReportElements, RoundSquareIsCentredWithQuarterCorners) {
    TKwRRectangle shape;
    shape.SetRectangleType(rtRoundSquare);
    shape.SetBounds(0, 0, 100, 40);
    QByteArray bytes;
    const auto records = drawRecords(&shape, QRect(0, 0, 100, 40), &bytes);
    const auto round = ofType(records, EMR_ROUNDRECT);
    ASSERT_EQ(round.size(), 1u);
    // Inner 98 x 38 inside the one-pixel frame inset: a square of 38 moved right by 30.
    EXPECT_EQ(round[0]->rect(8), (RectL{31, 1, 69, 39}));
    EXPECT_EQ(round[0]->i32(24), 9);
    EXPECT_EQ(round[0]->i32(28), 9);
}

TEST(ReportElements, LinesFollowTheirTypeAndDoubleStyle) {
    struct Case {
        TLineType type;
        TLineStyle style;
        int penWidth;
        std::vector<std::array<int, 4>> expected;
    };
    // Element from x 10 to 61 and y 5 to 25 (width 51, height 20).
    const std::vector<Case> cases = {
        {ltHCenter, lsSingle, 1, {{35, 5, 35, 25}}},
        {ltVCenter, lsSingle, 1, {{10, 15, 61, 15}}},
        {ltBottom, lsSingle, 1, {{10, 25, 61, 25}}},
        {ltRightDiagonal, lsSingle, 1, {{10, 25, 61, 5}}},
        {ltTop, lsDouble, 2, {{10, 5, 61, 5}, {14, 9, 57, 9}}},
    };
    for (const Case& c : cases) {
        TKwRLine line;
        line.SetLineType(c.type);
        line.SetLineStyle(c.style);
        line.Frame()->SetWidth(c.penWidth);
        line.SetBounds(10, 5, 51, 20);
        QByteArray bytes;
        EXPECT_EQ(segments(drawRecords(&line, QRect(10, 5, 51, 20), &bytes)), c.expected)
            << int(c.type);
    }
}

TEST(ReportElements, EllipsesAndRectanglesFillUnlessTransparent) {
    for (bool transparent : {true, false}) {
        TKwREllipse ellipse;
        ellipse.SetEllipseType(etCircle);
        ellipse.SetTransparent(transparent);
        ellipse.SetBackColor(clRed);
        QByteArray bytes;
        const auto records = drawRecords(&ellipse, QRect(0, 0, 50, 20), &bytes);
        const auto circles = ofType(records, EMR_ELLIPSE);
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(circles[0]->rect(8), (RectL{1 + 15, 1, 1 + 15 + 18, 1 + 18}));
        bool redBrush = false;
        for (const EmfRecord* b : ofType(records, EMR_CREATEBRUSHINDIRECT))
            redBrush |= readLogBrush(*b).color == 0x0000FF && readLogBrush(*b).style == BS_SOLID;
        EXPECT_EQ(redBrush, !transparent);
    }
}

TEST(ReportElements, PicturesFromFilesAreCentredOrCut) {
    QTemporaryDir dir;
    struct Case {
        QSize picture;
        bool center, stretch;
        QRect expected; // destination of the picture
    };
    // Element 102 x 62: 100 x 60 inside the frame, starting at (1, 1).
    const std::vector<Case> cases = {
        {{40, 40}, true, false, QRect(31, 11, 40, 40)},
        {{200, 60}, true, false, QRect(1 - 50, 1, 200, 60)},
        {{40, 40}, false, false, QRect(1, 1, 40, 40)},
        {{40, 40}, false, true, QRect(1, 1, 100, 60)},
    };
    for (const Case& c : cases) {
        QImage image(c.picture, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString file = dir.filePath(QStringLiteral("p.png"));
        ASSERT_TRUE(image.save(file));
        ReportSetup s;
        s.report->SetReportState(rstGenerating);
        auto* band = s.band(btDetail);
        auto* picture = band->AddControl<TKwRImage>();
        picture->SetFileName(file);
        picture->SetCenter(c.center);
        picture->SetStretch(c.stretch);
        picture->SetBounds(0, 0, 102, 62);
        QByteArray bytes;
        const auto records = drawRecords(picture, QRect(0, 0, 102, 62), &bytes);
        const auto bits = ofType(records, EMR_STRETCHDIBITS);
        ASSERT_EQ(bits.size(), 1u);
        EXPECT_EQ(QRect(bits[0]->i32(24), bits[0]->i32(28), bits[0]->i32(72), bits[0]->i32(76)),
                  c.expected)
            << c.picture.width() << c.center << c.stretch;
    }
    // On the design surface a picture that cannot be loaded is only its outline.
    ReportSetup s;
    auto* picture = s.band(btDetail)->AddControl<TKwRImage>();
    picture->SetFileName(dir.filePath(QStringLiteral("missing.png")));
    QByteArray bytes;
    const auto records = drawRecords(picture, QRect(0, 0, 50, 50), &bytes);
    EXPECT_TRUE(ofType(records, EMR_STRETCHDIBITS).empty());
}

// A picture or rich text whose file is missing or unreadable stops the generation with an
// error that names the element and the file.
TEST(ReportElements, MissingFilesStopTheGeneration) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.png"));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no picture");
    file.close();
    struct Case {
        const char* kind;
        QString fileName;   // FileName of the element
        QString expression; // or an expression giving the file name
        QString reported;
    };
    const std::vector<Case> cases = {
        {"picture", missing, {}, missing},
        {"picture", broken, {}, broken},
        {"picture", {}, QStringLiteral("'") + missing + QStringLiteral("'"), missing},
        {"richtext",
         dir.filePath(QStringLiteral("missing.rtf")),
         {},
         dir.filePath(QStringLiteral("missing.rtf"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported.toStdString());
        ReportSetup s;
        s.report->SetDataSet(test::numbers(s.owner.get(), 2));
        auto* band = s.band(btDetail);
        ReportSetup::expression(band, QStringLiteral("Name"));
        TKwRControl* element;
        if (QLatin1String(c.kind) == QLatin1String("picture")) {
            auto* picture = band->AddControl<TKwRImage>();
            picture->SetFileName(c.fileName);
            picture->SetExpression(c.expression);
            element = picture;
        } else {
            auto* text = band->AddControl<TKwRichText>();
            text->SetFileName(c.fileName);
            element = text;
        }
        element->SetDisplayName(QStringLiteral("Logo"));
        element->SetBounds(200, 0, 50, 20);
        try {
            s.report->Generate();
            ADD_FAILURE() << "generated";
        } catch (const EInOutError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\"Logo\"")))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.reported)) << e.Message().toStdString();
        }
        EXPECT_EQ(s.report->ReportState(), rstIdle);
    }
}

TEST(ReportElements, TextIsRotatedAndAlignedThroughItsOffset) {
    struct Case {
        int angle;
        TAlignment alignment;
    };
    for (const Case& c :
         {Case{0, taLeftJustify}, Case{0, taRightJustify}, Case{0, taCenter},
          Case{90, taLeftJustify}, Case{180, taLeftJustify}, Case{270, taRightJustify}}) {
        TKwRLabel label;
        label.SetDisplayName(QStringLiteral("Total"));
        label.SetAngle(c.angle);
        label.SetAlignment(c.alignment);
        label.SetBounds(0, 0, 200, 100);
        label.Frame()->SetWidth(0);
        TMetafile scratch;
        TMetafileCanvas measure(&scratch, nullptr);
        measure.SetFont(label.Font());
        const int w = measure.TextWidth(QStringLiteral("Total"));
        const int h = measure.TextHeight(QStringLiteral("Total"));
        QByteArray bytes;
        const auto records = drawRecords(&label, QRect(20, 30, 200, 100), &bytes);
        const auto texts = ofType(records, EMR_EXTTEXTOUTW);
        ASSERT_EQ(texts.size(), 1u);
        EmfText text;
        ASSERT_TRUE(readText(*texts[0], &text));
        EXPECT_EQ(text.Text, QStringLiteral("Total"));
        QPoint expected;
        switch (c.angle) {
        case 0:
            expected = QPoint(20 + (c.alignment == taLeftJustify    ? 0
                                    : c.alignment == taRightJustify ? 200 - w
                                                                    : 100 - w / 2),
                              30);
            break;
        case 90:
            expected = QPoint(20, 30 + w);
            break;
        case 180:
            expected = QPoint(20 + w, 30 + h);
            break;
        case 270:
            expected = QPoint(20 + 200, 30);
            break;
        }
        EXPECT_EQ(text.Reference, expected) << c.angle << " " << int(c.alignment);
        int escapement = -1;
        for (const EmfRecord* f : ofType(records, EMR_EXTCREATEFONTINDIRECTW))
            escapement = readLogFont(*f, 12).escapement;
        EXPECT_EQ(escapement, c.angle * 10);
    }
    TKwRLabel label;
    label.SetAngle(400);
    EXPECT_EQ(label.Angle(), 0);
}

TEST(ReportElements, AmpersandsArePrefixesOnlyInUnrotatedText) {
    for (int angle : {0, 45}) {
        TKwRLabel label;
        label.SetDisplayName(QStringLiteral("Fish && Chips &Co"));
        label.SetAngle(angle);
        label.SetBounds(0, 0, 300, 100);
        QByteArray bytes;
        QStringList texts;
        const auto records = drawRecords(&label, QRect(0, 0, 300, 100), &bytes);
        for (const EmfRecord* r : ofType(records, EMR_EXTTEXTOUTW)) {
            EmfText t;
            readText(*r, &t);
            texts << t.Text;
        }
        EXPECT_EQ(texts.join(QString()),
                  angle ? QStringLiteral("Fish && Chips &Co") : QStringLiteral("Fish & Chips Co"));
    }
}

// Values A, A, B in a stretching detail band with a non-repeating element.
TEST(ReportElements, UnrepeatedValuesPrintOnceAndTakeNoHeight) {
    for (bool blankLine : {false, true}) {
        ReportSetup s;
        auto* data = new TMemoryDataSet(s.owner.get());
        data->SetName(QStringLiteral("Data"));
        data->AddField(QStringLiteral("V"), ftString);
        data->AddField(QStringLiteral("Note"), ftString);
        data->Open();
        for (const char* v : {"A", "A", "B"})
            data->AppendRecord({Variant::fromText(QString::fromLatin1(v)), Variant::null()});
        data->First();
        s.report->SetDataSet(data);
        auto* detail = s.band(btDetail);
        detail->SetStretch(true);
        auto* value = ReportSetup::expression(detail, QStringLiteral("V"));
        value->SetStretch(true);
        value->PrintWhen.Repeated = false;
        auto* note = ReportSetup::expression(detail, QStringLiteral("Note"), 0, 0);
        note->SetStretch(true);
        note->PrintWhen.BlankLine = blankLine;
        ReportSetup::label(s.band(btReportSummary), QStringLiteral("end"));
        s.report->Generate();
        // Only the first of a run of equal values prints.
        QStringList visible;
        for (const QString& t : textsOf(*s.report))
            if (!t.trimmed().isEmpty())
                visible << t;
        EXPECT_EQ(visible, (QStringList{"A", "B", "end"}));
        const int yA = test::findText(*s.report, QStringLiteral("A")).at.y();
        const int yB = test::findText(*s.report, QStringLiteral("B")).at.y();
        const int yEnd = test::findText(*s.report, QStringLiteral("end")).at.y();
        if (blankLine) {
            // The repeated row has no text at all and no height.
            EXPECT_EQ(yB - yA, yEnd - yB);
        } else {
            // The empty note still takes a line, so the repeated row keeps one line.
            EXPECT_EQ(yB - yA, 2 * (yEnd - yB));
        }
    }
}

TEST(ReportElements, FirstHoldingHighlightGivesFontAndBackground) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 2));
    auto* value = ReportSetup::expression(s.band(btDetail), QStringLiteral("Name"));
    auto* first = value->HighLights()->Add();
    first->SetExpression(QStringLiteral("N = 2"));
    first->SetColor(clYellow);
    first->Font()->SetStyle(TFontStyles(fsBold));
    auto* second = value->HighLights()->Add();
    second->SetExpression(QStringLiteral("N > 0"));
    second->SetColor(clLime);
    auto* broken = value->HighLights()->Add();
    broken->SetExpression(QStringLiteral("1 / 0 = 1"));
    s.report->Generate();
    // Row 1: the second highlight (the first does not hold); row 2: the first one.
    std::vector<std::uint32_t> fills;
    std::vector<int> weights;
    for (const EmfRecord& r : test::pageRecords(*s.report, 0)) {
        if (r.Type == EMR_CREATEBRUSHINDIRECT && readLogBrush(r).style == BS_SOLID)
            fills.push_back(readLogBrush(r).color);
        if (r.Type == EMR_EXTCREATEFONTINDIRECTW)
            weights.push_back(readLogFont(r, 12).weight);
    }
    EXPECT_NE(std::find(fills.begin(), fills.end(), 0x00FF00u), fills.end());
    EXPECT_NE(std::find(fills.begin(), fills.end(), 0x00FFFFu), fills.end());
    EXPECT_NE(std::find(weights.begin(), weights.end(), 700), weights.end());
}

TEST(ReportElements, SystemDataFollowsItsTypeAndKeepsAChangedFormat) {
    ReportSetup s;
    auto* band = s.band(btDetail);
    auto* sys = band->AddControl<TKwRSysData>();
    EXPECT_EQ(sys->DisplayName(), QStringLiteral("DateTime"));
    EXPECT_EQ(sys->Format(), QStringLiteral("@D @DS @T @TS "));
    sys->SetSysData(sdPageNo);
    EXPECT_EQ(sys->Format(), QStringLiteral("@N "));
    EXPECT_EQ(sys->DisplayName(), QStringLiteral("PageNo"));
    sys->SetFormat(QStringLiteral("@N @ND2 "));
    sys->SetSysData(sdPageCount);
    EXPECT_EQ(sys->Format(), QStringLiteral("@N @ND2 "));
    auto* second = band->AddControl<TKwRSysData>();
    second->SetSysData(sdPageCount);
    EXPECT_EQ(second->DisplayName(), QStringLiteral("PageCount1"));
    // Defaults of the other classes.
    auto* expression = band->AddControl<TKwRExpression>();
    EXPECT_TRUE(expression->Stretch());
    EXPECT_TRUE(expression->WordWrap());
    EXPECT_EQ(expression->DisplayName(), QStringLiteral("Expression"));
    EXPECT_EQ(expression->Font()->Name(), QStringLiteral("Arial"));
    auto* label = band->AddControl<TKwRLabel>();
    EXPECT_EQ(label->DisplayName(), QStringLiteral("Text"));
    EXPECT_EQ(label->Hint(), QStringLiteral("Text"));
    label->SetDisplayName(QStringLiteral("Renamed"));
    EXPECT_EQ(label->Hint(), QStringLiteral("Renamed"));
    EXPECT_EQ(label->BoundsRect(), QRect(10, 40, 50, 20));
    EXPECT_TRUE(label->PrevValue.isNull());
    EXPECT_TRUE(label->CurValue.isEmpty());
}

} // namespace
} // namespace kw

namespace kw {
namespace {

// On the design surface, elements show their display names and pictures their outline.
TEST(ReportElements, DesignSurfaceShowsNamesInsteadOfData) {
    test::ReportSetup s;
    s.report->SetColumnNumber(2);
    s.report->SetColumnSpace(10);
    auto* band = s.band(btDetail, 60);
    auto* value = test::ReportSetup::expression(band, QStringLiteral("Name"), 10, 5);
    value->SetDisplayName(QStringLiteral("Name"));
    band->AddControl<TKwRImage>()->SetBounds(400, 5, 100, 40);
    band->AddControl<TKwRichText>()->SetBounds(520, 5, 100, 40);
    TMetafile picture;
    {
        TMetafileCanvas canvas(&picture, nullptr);
        band->Paint(&canvas);
    }
    QStringList texts;
    bool hatched = false;
    for (const EmfRecord& r : EmfRecordReader(picture.Data()).Records()) {
        EmfText t;
        if (r.Type == EMR_EXTTEXTOUTW && readText(r, &t))
            texts << t.Text;
        if (r.Type == EMR_CREATEBRUSHINDIRECT && readLogBrush(r).style == BS_HATCHED)
            hatched = true;
    }
    EXPECT_EQ(texts, (QStringList{"Name", "Image", "RichText"}));
    EXPECT_TRUE(hatched); // the columns after the first
}

} // namespace
} // namespace kw
