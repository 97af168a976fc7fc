#include "platform/data/MemoryDataSet.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace kw;

namespace {

// Three records: the cursor tests walk over them.
struct Numbers : ::testing::Test {
    TMemoryDataSet dataSet;
    TField* id = nullptr;
    TField* name = nullptr;

    void SetUp() override {
        dataSet.SetName(QStringLiteral("Numbers"));
        id = dataSet.AddField(QStringLiteral("Id"), ftInteger);
        name = dataSet.AddField(QStringLiteral("Name"), ftString);
        dataSet.AppendRecord({Variant::fromInteger(1), Variant::fromText(QStringLiteral("one"))});
        dataSet.AppendRecord({Variant::fromInteger(2)});
        dataSet.AppendRecord({Variant::fromInteger(3), Variant::fromText(QStringLiteral("three"))});
    }
};

TEST_F(Numbers, ClosedDataSetReadsNullAndRefusesToMove) {
    EXPECT_FALSE(dataSet.Active());
    EXPECT_TRUE(id->IsNull());
    EXPECT_EQ(id->AsInteger(), 0);
    try {
        dataSet.Next();
        FAIL() << "Next on a closed data set";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Numbers: Cannot perform this operation on a closed dataset"));
    }
}

TEST_F(Numbers, ForwardWalkVisitsEveryRecordThenEof) {
    dataSet.Open();
    QList<int> seen;
    EXPECT_TRUE(dataSet.Bof());
    while (!dataSet.Eof()) {
        seen.append(id->AsInteger());
        EXPECT_EQ(dataSet.RecNo(), seen.size());
        dataSet.Next();
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    EXPECT_EQ(dataSet.RecNo(), 3) << "Eof stays on the last record";
    EXPECT_EQ(dataSet.RecordCount(), 3);
}

TEST_F(Numbers, BackwardWalkAndLast) {
    dataSet.Open();
    dataSet.Last();
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_FALSE(dataSet.Bof());
    QList<int> seen;
    while (!dataSet.Bof()) {
        seen.append(id->AsInteger());
        dataSet.Prior();
    }
    EXPECT_EQ(seen, (QList<int>{3, 2, 1}));
    EXPECT_EQ(dataSet.RecNo(), 1);
    dataSet.Next();
    EXPECT_FALSE(dataSet.Bof());
    EXPECT_FALSE(dataSet.Eof());
    EXPECT_EQ(id->AsInteger(), 2);
}

TEST_F(Numbers, MissingValuesAreNull) {
    dataSet.Open();
    dataSet.SetRecNo(2);
    EXPECT_TRUE(name->IsNull());
    EXPECT_EQ(name->AsString(), QString());
    EXPECT_TRUE(name->Value().isNull());
    name->SetValue(Variant::fromText(QStringLiteral("two")));
    EXPECT_EQ(name->DisplayText(), QStringLiteral("two"));
}

TEST_F(Numbers, FieldLookupIgnoresCase) {
    EXPECT_EQ(dataSet.FindField(u"NAME"), name);
    EXPECT_EQ(dataSet.FindField(u"nope"), nullptr);
    EXPECT_EQ(dataSet.FieldByName(u"id"), id);
    EXPECT_EQ(id->DataSet(), &dataSet);
    EXPECT_EQ(dataSet.FieldCount(), 2);
    try {
        dataSet.FieldByName(u"Nope");
        FAIL() << "no exception";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'Nope' not found"));
    }
}

TEST_F(Numbers, FieldsAreDefinedOnlyWhileClosed) {
    EXPECT_THROW(dataSet.AddField(QStringLiteral("id"), ftString), EDatabaseError);
    dataSet.Open();
    EXPECT_THROW(dataSet.AddField(QStringLiteral("Other"), ftString), EDatabaseError);
}

TEST_F(Numbers, AppendedRecordBecomesCurrent) {
    dataSet.Open();
    dataSet.AppendRecord({Variant::fromInteger(4)});
    EXPECT_EQ(dataSet.RecNo(), 4);
    EXPECT_EQ(id->AsInteger(), 4);
    EXPECT_FALSE(dataSet.Eof());
    dataSet.Next();
    EXPECT_TRUE(dataSet.Eof());
}

TEST(MemoryDataSet, EmptyDataSetIsAtBothEnds) {
    TMemoryDataSet dataSet;
    dataSet.AddField(QStringLiteral("A"), ftInteger);
    dataSet.Open();
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_EQ(dataSet.RecNo(), 0);
    EXPECT_TRUE(dataSet.Field(0)->IsNull());
    EXPECT_THROW(dataSet.Field(1), EListError);
}

TEST(MemoryDataSet, OwnerFreesTheDataSet) {
    auto owner = std::make_unique<TComponent>();
    QPointer<TMemoryDataSet> dataSet = new TMemoryDataSet(owner.get());
    dataSet->SetName(QStringLiteral("Orders"));
    EXPECT_EQ(owner->FindComponent(QStringLiteral("orders")), dataSet.data());
    owner.reset();
    EXPECT_TRUE(dataSet.isNull());
}

TEST(Csv, QuotedCellsKeepCommasQuotesAndLineBreaks) {
    const auto rows = parseCsv(QStringLiteral("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"x\ny\",,z\n\n"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{"a", "b,c", "say \"hi\""}));
    EXPECT_EQ(rows[1], (QStringList{"x\ny", "", "z"}));
}

TEST(Csv, ColumnTypesAreInferredFromEveryCell) {
    TMemoryDataSet dataSet;
    dataSet.LoadFromCsvText(QStringLiteral("Id,Amount,Day,Paid,Note,Mixed\n"
                                           "1,2,2024-02-29,true,hello,1\n"
                                           "2,2.5,,FALSE,,2024-01-01\n"));
    ASSERT_EQ(dataSet.FieldCount(), 6);
    const QList<TFieldType> expected{ftInteger, ftFloat, ftDate, ftBoolean, ftString, ftString};
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        EXPECT_EQ(dataSet.Field(i)->DataType(), expected[i])
            << dataSet.Field(i)->FieldName().toStdString();
    ASSERT_TRUE(dataSet.Active());
    EXPECT_EQ(dataSet.Field(1)->Value().kind(), Variant::Kind::Real)
        << "2 is read as a float in a float column";
    const Variant day = dataSet.Field(2)->Value();
    ASSERT_EQ(day.kind(), Variant::Kind::Date);
    EXPECT_EQ(day.realValue(), 45351.0); // 29 February 2024
    EXPECT_TRUE(dataSet.Field(3)->AsBoolean());
    dataSet.Next();
    EXPECT_TRUE(dataSet.Field(2)->IsNull()) << "an empty cell is Null";
    EXPECT_TRUE(dataSet.Field(4)->IsNull());
    EXPECT_FALSE(dataSet.Field(3)->AsBoolean());
    EXPECT_EQ(dataSet.Field(5)->AsString(), QStringLiteral("2024-01-01"));
}

TEST(Csv, InvalidDatesAndHugeNumbersFallBack) {
    TMemoryDataSet dataSet;
    dataSet.LoadFromCsvText(QStringLiteral("D,N\n2023-02-30,99999999999\n"));
    EXPECT_EQ(dataSet.Field(0)->DataType(), ftString);
    EXPECT_EQ(dataSet.Field(1)->DataType(), ftFloat);
    EXPECT_EQ(dataSet.Field(1)->AsFloat(), 99999999999.0);
}

TEST(Csv, MissingFileRaisesOpenError) {
    TMemoryDataSet dataSet;
    EXPECT_THROW(dataSet.LoadFromCsvFile(QStringLiteral("/nonexistent/file.csv")), EFOpenError);
    EXPECT_THROW(dataSet.LoadFromCsvText(QString()), EDatabaseError);
}

} // namespace
