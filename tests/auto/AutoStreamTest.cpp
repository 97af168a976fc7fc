#include "auto/KwRAuto.h"
#include "platform/classes/Stream.h"
#include "platform/classes/StreamText.h"

#include <gtest/gtest.h>

using namespace kw;

// The settings of an auto report survive the component stream, and defaults are not written.
TEST(AutoStream, SettingsRoundTripAndDefaultsStayOut) {
    TKwPrintData plain;
    plain.SetName(QStringLiteral("Plain"));
    const QString plainText = ObjectBinaryToText(WriteComponentToBytes(&plain));
    for (const char* name : {"MacroChar", "WordWrap", "AutoFit", "GapHorizontal", "ColumnSource",
                             "PrintRecNo", "Style.RowStyle", "Style.FixedRows"})
        EXPECT_FALSE(plainText.contains(QLatin1String(name))) << name;

    TKwPrintData report;
    report.SetName(QStringLiteral("Orders"));
    report.Style()->SetRowStyle(rsMaple);
    report.Style()->SetFixedCols(false);
    report.SetMacroChar(QLatin1Char('#'));
    report.Header()->Add(QStringLiteral("#CFish of the month"));
    report.SetColumnSource(csDataSet);
    report.SetAutoFit(true);
    report.SetBlankIfZero(true);
    report.SetPrintRecNo(rnFirstColOnEachBar);
    report.SetGapVertical(5);
    TKwRACalculation* calc = report.Calculations()->Add();
    calc->SetFieldName(QStringLiteral("Total"));
    calc->SetCaption(QStringLiteral("Total by customer:"));
    calc->SetFieldColNum(2);
    calc->SetCaptionColNum(1);
    calc->SetAlignment(taRightJustify);
    calc->Calculation()->SetResetGroup(QStringLiteral("CUSTNO"));
    calc->Calculation()->SetResetType(rtEndGroup);
    calc->Calculation()->SetCalcType(ctSum);
    TKwRHighLight* highlight = report.HighLights()->Add();
    highlight->SetExpression(QStringLiteral("Total > 1000"));
    highlight->SetColor(0x00FFFF);

    const QByteArray bytes = WriteComponentToBytes(&report);
    TKwPrintData copy;
    ReadComponentFromBytes(bytes, &copy);
    EXPECT_EQ(copy.Style()->RowStyle(), rsMaple);
    EXPECT_EQ(copy.Style()->OddColor(), 0xA8D8EB);
    EXPECT_FALSE(copy.Style()->FixedCols());
    EXPECT_EQ(copy.MacroChar(), QLatin1Char('#'));
    EXPECT_EQ(copy.Header()->Text(), report.Header()->Text());
    EXPECT_EQ(copy.Footer()->Strings(0), QStringLiteral("#A#Rpage ##PN/bar ##BN"));
    EXPECT_EQ(copy.ColumnSource(), csDataSet);
    EXPECT_TRUE(copy.AutoFit());
    EXPECT_TRUE(copy.BlankIfZero());
    EXPECT_EQ(copy.PrintRecNo(), rnFirstColOnEachBar);
    EXPECT_EQ(copy.GapVertical(), 5);
    ASSERT_EQ(copy.Calculations()->Count(), 1);
    const TKwRACalculation* read = copy.Calculations()->Items(0);
    EXPECT_EQ(read->Caption(), QStringLiteral("Total by customer:"));
    EXPECT_EQ(read->FieldColNum(), 2);
    EXPECT_EQ(read->CaptionColNum(), 1);
    EXPECT_EQ(read->Alignment(), taRightJustify);
    EXPECT_EQ(read->Calculation()->ResetGroup(), QStringLiteral("CUSTNO"));
    EXPECT_EQ(read->Calculation()->CalcType(), ctSum);
    ASSERT_EQ(copy.HighLights()->Count(), 1);
    EXPECT_EQ(copy.HighLights()->Items(0)->Color(), 0x00FFFF);

    // Copying the collection keeps captions and columns, not only the field and the
    // calculation settings.
    TKwPrintData assigned;
    assigned.SetCalculations(report.Calculations());
    EXPECT_EQ(assigned.Calculations()->Items(0)->Caption(), QStringLiteral("Total by customer:"));
    EXPECT_EQ(assigned.Calculations()->Items(0)->FieldColNum(), 2);
}
