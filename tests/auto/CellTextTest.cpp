// How the auto reports print the texts of their cells: data drawn as it stands, numbers
// never shortened, words wider than their column broken, bad dates left empty, subtotals
// and totals that share a column one under the other.

#include "AutoTestSupport.h"

#include "auto/KwRAuto.h"
#include "platform/controls/StringGrid.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/graphics/Gdi.h"
#include "print/KwRPESet.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kw;
using namespace kw::test;

namespace {

// One text column of `width` characters holding `values`.
struct TextColumn {
    TMemoryDataSet data;
    TKwPrintData report;
    TextColumn(const QStringList& values, int width) {
        data.AddField(QStringLiteral("Remark"), ftString)->SetDisplayWidth(width);
        data.Open();
        for (const QString& value : values)
            data.AppendRecord({Variant::fromText(value)});
        report.SetAnimatedStatus(false);
        report.SetColumnSource(csDataSet);
        report.SetDataSet(&data);
    }
};

// A string grid of one column `width` pixels wide, one cell per value.
std::unique_ptr<TStringGrid> oneColumnGrid(const QStringList& values, int width) {
    auto grid = std::make_unique<TStringGrid>();
    grid->SetColCount(1);
    grid->SetRowCount(int(values.size()));
    grid->SetFixedRows(0);
    grid->SetFixedCols(0);
    grid->SetColWidths(0, width);
    for (int r = 0; r < values.size(); ++r)
        grid->SetCells(0, r, values[r]);
    return grid;
}

// Every piece of text of every page and bar of a report.
QStringList allTexts(const TKwPrintBaseComponent& report) {
    QStringList texts;
    for (const auto& page : report.Pages())
        texts << textsOf(*page);
    return texts;
}

int recordsOfType(const TPageInfo& page, std::uint32_t type) {
    int count = 0;
    EmfRecordReader reader(page.Metafile()->Data());
    EmfRecord record;
    while (reader.Next(&record))
        count += record.Type == type;
    return count;
}

// The width of a piece of text in a font.
int widthIn(const TFont* font, const QString& text) {
    return FontMetrics::of(font->GetLogFont()).textWidth(text);
}

} // namespace

TEST(AutoCells, AmpersandsInDataArePrintedAsTheyStand) {
    const QStringList values{QStringLiteral("Boise & <Co>"), QStringLiteral("R&D"),
                             QStringLiteral("&&double")};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TKwAutoPrint>()> make;
    };
    std::unique_ptr<TextColumn> column;
    std::unique_ptr<TStringGrid> grid;
    TextFile file(values.join(QLatin1Char('\n')).toUtf8() + "\n");
    const Case cases[] = {
        {"data set",
         [&]() -> std::unique_ptr<TKwAutoPrint> {
             column = std::make_unique<TextColumn>(values, 20);
             auto report = std::make_unique<TKwPrintData>();
             report->SetAnimatedStatus(false);
             report->SetColumnSource(csDataSet);
             report->SetDataSet(&column->data);
             return report;
         }},
        {"string grid",
         [&]() -> std::unique_ptr<TKwAutoPrint> {
             grid = oneColumnGrid(values, 300);
             auto report = std::make_unique<TKwPrintStringGrid>();
             report->SetAnimatedStatus(false);
             report->SetStringGrid(grid.get());
             return report;
         }},
        {"text file",
         [&]() -> std::unique_ptr<TKwAutoPrint> {
             auto report = std::make_unique<TKwPrintText>();
             report->SetAnimatedStatus(false);
             report->SetFileName(file.path);
             return report;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TKwAutoPrint> report = c.make();
        report->Prepare();
        const QStringList texts = allTexts(*report);
        for (const QString& value : values)
            EXPECT_TRUE(texts.contains(value))
                << value.toStdString() << " in " << texts.join(QLatin1Char('|')).toStdString();
        // No prefix underline is drawn anywhere.
        if (qobject_cast<TKwPrintText*>(report.get())) {
            EXPECT_EQ(recordsOfType(*report->FindPage(0, 0), EMR_RECTANGLE), 0);
        }
    }
}

TEST(AutoCells, NumbersThatDoNotFitPrintAsHashes) {
    TMemoryDataSet data;
    data.AddField(QStringLiteral("Amount"), ftInteger)->SetDisplayWidth(4);
    data.AddField(QStringLiteral("Rate"), ftFloat)->SetDisplayWidth(6);
    data.Open();
    struct Row {
        std::int32_t amount;
        double rate;
    };
    const Row rows[] = {{-12570790, 1.23456789012346E15}, {42, 2.5}, {7, -0.125}};
    for (const Row& row : rows)
        data.AppendRecord({Variant::fromInteger(row.amount), Variant::fromReal(row.rate)});
    TKwPrintData report;
    report.SetAnimatedStatus(false);
    report.SetColumnSource(csDataSet);
    report.SetDataSet(&data);
    report.Prepare();
    const QStringList texts = textsOf(report, 0, 0);
    const std::vector<TColumnInfo>& columns = report.Columns();
    ASSERT_EQ(columns.size(), 2u);
    // What fits prints whole; what does not is never a shortened number.
    for (const QString& fits : {QStringLiteral("42"), QStringLiteral("7"), QStringLiteral("2.5"),
                                QStringLiteral("-0.125")})
        EXPECT_TRUE(texts.contains(fits)) << fits.toStdString();
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(QStringLiteral("-12570790").endsWith(text) && text != QStringLiteral("0"));
        EXPECT_FALSE(text.contains(QLatin1String("E15")) || text.contains(QLatin1String("E+15")));
    }
    // The two that do not fit: as many "#" as fill their cells.
    const double hash = FontMetrics::of(report.Font()->GetLogFont()).advance(u'#');
    for (const TColumnInfo& column : columns) {
        const QString hashes(qsizetype(column.Width / hash), QLatin1Char('#'));
        SCOPED_TRACE(column.Title.toStdString());
        EXPECT_EQ(texts.count(hashes), 1);
        EXPECT_LE(widthIn(report.Font(), hashes), column.Width);
        EXPECT_GT(widthIn(report.Font(), hashes + QLatin1Char('#')), column.Width);
    }
}

TEST(AutoCells, EmptyOrInvalidDatesPrintAsEmptyCells) {
    TMemoryDataSet data;
    data.AddField(QStringLiteral("Name"), ftString)->SetDisplayWidth(10);
    data.AddField(QStringLiteral("Shipped"), ftDate)->SetDisplayWidth(12);
    data.AddField(QStringLiteral("Stamp"), ftDateTime)->SetDisplayWidth(20);
    data.Open();
    data.AppendRecord({Variant::fromText(QStringLiteral("empty")), Variant::fromText(QString()),
                       Variant::fromText(QString())});
    data.AppendRecord({Variant::fromText(QStringLiteral("garbled")),
                       Variant::fromText(QStringLiteral("soon")),
                       Variant::fromText(QStringLiteral("31.02.x"))});
    data.AppendRecord(
        {Variant::fromText(QStringLiteral("null")), Variant::null(), Variant::null()});
    data.AppendRecord({Variant::fromText(QStringLiteral("dated")), Variant::fromDate(45000),
                       Variant::fromDate(45000.5)});
    TKwPrintData report;
    report.SetAnimatedStatus(false);
    report.SetColumnSource(csDataSet);
    report.SetDataSet(&data);
    ASSERT_NO_THROW(report.Prepare());
    const QStringList texts = textsOf(report, 0, 0);
    for (const char* name : {"empty", "garbled", "null", "dated"})
        EXPECT_TRUE(texts.contains(QLatin1String(name))) << name;
    EXPECT_FALSE(texts.contains(QStringLiteral("soon")));
    EXPECT_FALSE(texts.contains(QStringLiteral("31.02.x")));
}

TEST(AutoCells, WordsWiderThanTheirColumnGoOnOnTheNextLine) {
    const QString word = QStringLiteral("Pneumonoultramicroscopic");
    const QString value = QStringLiteral("a ") + word + QStringLiteral(" b");
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TKwAutoPrint>()> make;
        int width; // of the column or line
    };
    std::unique_ptr<TextColumn> column;
    std::unique_ptr<TStringGrid> grid;
    TextFile file(value.toUtf8() + "\n");
    const Case cases[] = {
        {"data set",
         [&]() -> std::unique_ptr<TKwAutoPrint> {
             column = std::make_unique<TextColumn>(QStringList{value}, 4);
             auto report = std::make_unique<TKwPrintData>();
             report->SetAnimatedStatus(false);
             report->SetColumnSource(csDataSet);
             report->SetDataSet(&column->data);
             return report;
         },
         0},
        {"string grid",
         [&]() -> std::unique_ptr<TKwAutoPrint> {
             grid = oneColumnGrid({value}, 40);
             auto report = std::make_unique<TKwPrintStringGrid>();
             report->SetAnimatedStatus(false);
             report->SetStringGrid(grid.get());
             return report;
         },
         40},
        {"text file",
         [&]() -> std::unique_ptr<TKwAutoPrint> {
             auto report = std::make_unique<TKwPrintText>();
             report->SetAnimatedStatus(false);
             report->SetFileName(file.path);
             report->Font()->SetSize(72);
             return report;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TKwAutoPrint> report = c.make();
        report->SetWordWrap(true);
        report->Header()->Clear();
        report->Footer()->Clear();
        report->Prepare();
        ASSERT_EQ(report->GetBarCount(), 1);
        QStringList pieces = allTexts(*report);
        if (auto* data = qobject_cast<TKwPrintData*>(report.get()))
            pieces.removeAll(data->Columns().front().Title);
        ASSERT_GE(pieces.size(), 3);
        // Every character once, in order; no piece wider than the room it has.
        EXPECT_EQ(pieces.join(QString()).remove(QLatin1Char(' ')),
                  QString(value).remove(QLatin1Char(' ')));
        const TPageInfo& page = *report->FindPage(0, 0);
        int room = c.width;
        if (auto* data = qobject_cast<TKwPrintData*>(report.get()))
            room = data->Columns().front().Width;
        if (room == 0)
            room = page.PageWidth() - page.LeftMargin - page.RightMargin;
        const TFont* font =
            qobject_cast<TKwPrintStringGrid*>(report.get()) ? grid->Font() : report->Font();
        for (const QString& piece : pieces)
            EXPECT_LE(widthIn(font, piece), room) << piece.toStdString();
    }
}

TEST(AutoCells, SubtotalAndTotalSharingAColumnDoNotOverprint) {
    TMemoryDataSet data;
    data.AddField(QStringLiteral("Team"), ftString)->SetDisplayWidth(12);
    data.AddField(QStringLiteral("Points"), ftInteger)->SetDisplayWidth(12);
    data.Open();
    const struct {
        const char* team;
        int points;
    } rows[] = {{"Herons", 3}, {"Herons", 4}, {"Otters", 10}, {"Otters", 20}};
    for (const auto& row : rows)
        data.AppendRecord(
            {Variant::fromText(QString::fromLatin1(row.team)), Variant::fromInteger(row.points)});
    TKwPrintData report;
    report.SetAnimatedStatus(false);
    report.SetColumnSource(csDataSet);
    report.SetDataSet(&data);
    TKwRACalculation* subtotal = report.Calculations()->Add();
    subtotal->SetFieldName(QStringLiteral("Points"));
    subtotal->Calculation()->SetCalcType(ctSum);
    subtotal->Calculation()->SetResetType(rtEndGroup);
    subtotal->Calculation()->SetResetGroup(QStringLiteral("Team"));
    subtotal->SetCaption(QStringLiteral("Team total:"));
    subtotal->SetCaptionColNum(0);
    subtotal->SetFieldColNum(1);
    TKwRACalculation* total = report.Calculations()->Add();
    total->SetFieldName(QStringLiteral("Points"));
    total->Calculation()->SetCalcType(ctSum);
    total->SetCaption(QStringLiteral("Grand total:"));
    total->SetCaptionColNum(0);
    total->SetFieldColNum(1);
    report.Prepare();
    ASSERT_EQ(report.GetPageCount(), 1);
    const std::vector<PageText> texts = pageTexts(*report.FindPage(0, 0));
    const PageText* otters = nullptr;
    const PageText* grand = nullptr;
    const PageText* sum = nullptr;
    const PageText* lastTeam = nullptr;
    for (const PageText& t : texts) {
        const QString text = t.text.trimmed();
        if (text == QLatin1String("Team total:"))
            lastTeam = &t;
        if (text == QLatin1String("Grand total:"))
            grand = &t;
        if (text == QLatin1String("30"))
            otters = &t;
        if (text == QLatin1String("37"))
            sum = &t;
    }
    ASSERT_TRUE(otters && grand && sum && lastTeam);
    // The last subtotal, then the grand total one line further down, in the same columns.
    EXPECT_GT(grand->at.y(), lastTeam->at.y());
    EXPECT_GT(sum->at.y(), otters->at.y());
    EXPECT_EQ(grand->at.y(), sum->at.y());
    // No two pieces of text start at one point.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            if (!texts[i].text.trimmed().isEmpty() && !texts[j].text.trimmed().isEmpty()) {
                EXPECT_NE(texts[i].at, texts[j].at)
                    << texts[i].text.toStdString() << " / " << texts[j].text.toStdString();
            }
        }
    }
}
