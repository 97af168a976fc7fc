#include "ControlsTestSupport.h"

#include "platform/classes/Stream.h"
#include "platform/classes/StreamText.h"
#include "platform/controls/DBGrid.h"
#include "platform/controls/DecisionGrid.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StringGrid.h"

#include <gtest/gtest.h>

using namespace kw;

// Controls are stored with the forms that hold them: only what differs from the declared
// defaults is written, and reading it back restores the settings.
TEST(ControlStream, SettingsRoundTripAndDefaultsAreNotWritten) {
    TDBGrid grid;
    grid.SetName(QStringLiteral("DBGrid1"));
    grid.SetOptions(grid.Options() | dgMultiSelect);
    grid.SetReadOnly(true);
    TColumn* column = grid.Columns()->Add();
    column->SetFieldName(QStringLiteral("CustNo"));
    column->Title()->SetCaption(QStringLiteral("Customer"));
    column->Title()->SetAlignment(taCenter);
    column->SetColor(clYellow);
    column->SetWidth(77);
    grid.Columns()->Add()->SetFieldName(QStringLiteral("Company"));

    const QString text = ObjectBinaryToText(WriteComponentToBytes(&grid));
    for (const char* expected :
         {"object DBGrid1: TDBGrid",
          "Options = [dgTitles, dgIndicator, dgColumnResize, "
          "dgColLines, dgRowLines, dgMultiSelect]",
          "ReadOnly = True", "FieldName = 'CustNo'", "Title.Caption = 'Customer'",
          "Title.Alignment = taCenter", "Color = clYellow", "Width = 77", "FieldName = 'Company'"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n"
                                                            << text.toStdString();
    // The second column follows its field: no title, width or colour of its own.
    const QString second = text.mid(text.indexOf(QLatin1String("'Company'")));
    EXPECT_FALSE(second.contains(QLatin1String("Title."))) << second.toStdString();
    EXPECT_FALSE(second.contains(QLatin1String("Width"))) << second.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("FixedColor"))) << text.toStdString();

    TDBGrid copy;
    ReadComponentFromBytes(WriteComponentToBytes(&grid), &copy);
    ASSERT_EQ(copy.Columns()->Count(), 2);
    EXPECT_EQ(copy.Columns()->Items(0)->Title()->Caption(), QStringLiteral("Customer"));
    EXPECT_EQ(copy.Columns()->Items(0)->Title()->Alignment(), taCenter);
    EXPECT_EQ(copy.Columns()->Items(0)->Width(), 77);
    EXPECT_FALSE(copy.Columns()->Items(1)->IsWidthStored());
    EXPECT_EQ(copy.Options(), grid.Options());
    EXPECT_TRUE(copy.ReadOnly());
}

TEST(ControlStream, GridListAndCubeSettingsRoundTrip) {
    TStringGrid strings;
    strings.SetColCount(8);
    strings.SetFixedRows(2);
    strings.SetOptions(strings.Options() | goEditing);
    TStringGrid stringsCopy;
    ReadComponentFromBytes(WriteComponentToBytes(&strings), &stringsCopy);
    EXPECT_EQ(stringsCopy.ColCount(), 8);
    EXPECT_EQ(stringsCopy.FixedRows(), 2);
    EXPECT_EQ(stringsCopy.Options(), strings.Options());

    TListView list;
    list.SetViewStyle(vsReport);
    list.SetGridLines(true);
    TListColumn* column = list.Columns()->Add();
    column->SetCaption(QStringLiteral("Name"));
    column->SetWidth(140);
    column->SetAlignment(taRightJustify);
    TListView listCopy;
    ReadComponentFromBytes(WriteComponentToBytes(&list), &listCopy);
    EXPECT_EQ(listCopy.ViewStyle(), vsReport);
    EXPECT_TRUE(listCopy.GridLines());
    ASSERT_EQ(listCopy.Columns()->Count(), 1);
    EXPECT_EQ(listCopy.Columns()->Items(0)->Caption(), QStringLiteral("Name"));
    EXPECT_EQ(listCopy.Columns()->Items(0)->Width(), 140);
    EXPECT_EQ(listCopy.Columns()->Items(0)->Alignment(), taRightJustify);

    TDecisionGrid pivot;
    pivot.SetTotals(false);
    pivot.SetLabelColor(clAqua);
    pivot.DataFont()->SetStyle(TFontStyles(fsItalic));
    TDecisionGrid pivotCopy;
    ReadComponentFromBytes(WriteComponentToBytes(&pivot), &pivotCopy);
    EXPECT_FALSE(pivotCopy.Totals());
    EXPECT_EQ(pivotCopy.LabelColor(), clAqua);
    EXPECT_TRUE(pivotCopy.DataFont()->Style().testFlag(fsItalic));

    TDecisionCube cube;
    TCubeDim* dim = cube.DimensionMap()->Add();
    dim->SetBaseName(QStringLiteral("SaleDate"));
    dim->SetBinType(binQuarter);
    TCubeDim* sum = cube.DimensionMap()->Add();
    sum->SetBaseName(QStringLiteral("AmountPaid"));
    sum->SetDimensionType(dimAverage);
    TDecisionCube cubeCopy;
    ReadComponentFromBytes(WriteComponentToBytes(&cube), &cubeCopy);
    ASSERT_EQ(cubeCopy.DimensionMap()->Count(), 2);
    EXPECT_EQ(cubeCopy.DimensionMap()->Items(0)->BinType(), binQuarter);
    EXPECT_EQ(cubeCopy.DimensionMap()->Items(1)->DimensionType(), dimAverage);
}
