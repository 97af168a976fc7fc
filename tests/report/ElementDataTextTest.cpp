// Values of expressions printed as data: ampersands as they stand, numbers that do not fit
// as "#", centred text kept inside its element.

#include "ReportFixture.h"

#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

using test::ReportSetup;
using test::textsOf;

// Names and amounts of made-up clients.
TMemoryDataSet* clients(TComponent* owner) {
    auto* data = new TMemoryDataSet(owner);
    data->SetName(QStringLiteral("Clients"));
    data->AddField(QStringLiteral("Name"), ftString);
    data->AddField(QStringLiteral("Amount"), ftFloat);
    data->Open();
    data->AppendRecord(
        {Variant::fromText(QStringLiteral("Boise & <Co>")), Variant::fromReal(-12570790)});
    data->AppendRecord(
        {Variant::fromText(QStringLiteral("R&D")), Variant::fromReal(1.23456789012346E15)});
    data->AppendRecord({Variant::fromText(QStringLiteral("Plain")), Variant::fromReal(42)});
    data->First();
    return data;
}

// The text records of every page with their clipping rectangles.
struct ClippedText {
    QString text;
    QPoint at;
    RectL clip;
    std::uint32_t options = 0;
};

std::vector<ClippedText> clippedTexts(const TKwPrintBaseComponent& report) {
    std::vector<ClippedText> out;
    for (int i = 0; i < report.Pages().Count(); ++i) {
        EnumEnhMetaFile(report.Pages()[i]->Metafile()->Data(),
                        [&](EmfHandleTable&, const EmfRecord& record) {
                            EmfText text;
                            if (record.Type == EMR_EXTTEXTOUTW && readText(record, &text))
                                out.push_back({text.Text, text.Reference, text.Rect, text.Options});
                            return true;
                        });
    }
    return out;
}

TEST(ElementData, AmpersandsInValuesArePrintedAndLabelsKeepPrefixes) {
    ReportSetup s;
    s.report->SetDataSet(clients(s.owner.get()));
    TKwRBand* detail = s.band(btDetail);
    ReportSetup::expression(detail, QStringLiteral("Name"), 0, 0, 300);
    ReportSetup::label(s.band(btReportTitle), QStringLiteral("Fish && Chips &Co"));
    s.report->Generate();
    const QStringList texts = textsOf(*s.report);
    EXPECT_TRUE(texts.contains(QStringLiteral("Boise & <Co>")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("R&D")));
    // A label's own text keeps the prefix rule.
    EXPECT_TRUE(texts.contains(QStringLiteral("Fish & Chips Co")));
}

TEST(ElementData, NumbersThatDoNotFitPrintAsHashes) {
    for (TAlignment alignment : {taLeftJustify, taRightJustify, taCenter}) {
        SCOPED_TRACE(int(alignment));
        ReportSetup s;
        s.report->SetDataSet(clients(s.owner.get()));
        TKwRBand* detail = s.band(btDetail);
        TKwRExpression* amount =
            ReportSetup::expression(detail, QStringLiteral("Amount"), 0, 0, 40);
        amount->SetAlignment(alignment);
        s.report->Generate();
        const QStringList texts = textsOf(*s.report);
        EXPECT_TRUE(texts.contains(QStringLiteral("42")));
        const double hash = FontMetrics::of(amount->Font()->GetLogFont()).advance(u'#');
        const QString hashes(qsizetype(40 / hash), QLatin1Char('#'));
        EXPECT_EQ(texts.count(hashes), 2) << texts.join(QLatin1Char('|')).toStdString();
        for (const QString& text : texts) {
            EXPECT_FALSE(text.contains(QLatin1String("2570790"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1String("E15")) ||
                         text.contains(QLatin1String("E+15")))
                << text.toStdString();
        }
    }
}

TEST(ElementData, CentredTextWiderThanItsElementStaysInside) {
    const QString wide = QStringLiteral("A centred caption much wider than its small element");
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        ReportSetup s;
        s.report->SetDataSet(test::numbers(s.owner.get(), 1));
        TKwRBand* title = s.band(btReportTitle, 80);
        TKwRLabel* label = ReportSetup::label(title, wide, 200, 0);
        label->SetAlignment(taCenter);
        label->SetWordWrap(wrap);
        label->SetStretch(wrap);
        s.report->Generate();
        const std::vector<ClippedText> texts = clippedTexts(*s.report);
        const TPageInfo* page = s.report->Pages()[0];
        const int left = page->LeftMargin + 200, right = left + 150;
        QString shown;
        int pieces = 0;
        for (const ClippedText& t : texts) {
            if (!wide.contains(t.text.trimmed()) || t.text.trimmed().isEmpty())
                continue;
            ++pieces;
            shown += t.text.trimmed() + QLatin1Char(' ');
            // Clipped to the element, whatever the text's own width.
            EXPECT_TRUE(t.options & ETO_CLIPPED);
            EXPECT_GE(t.clip.left, left - 1);
            EXPECT_LE(t.clip.right, right + 1);
        }
        if (wrap) {
            EXPECT_GE(pieces, 2);
            EXPECT_EQ(shown.trimmed(), wide);
        } else {
            EXPECT_EQ(pieces, 1);
        }
    }
}

} // namespace
} // namespace kw
