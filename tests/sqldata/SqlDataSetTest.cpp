// Data sets over SQL databases. Every test of the Backends suite runs on SQLite (a copy of
// the sample database) and, when KWREPORT_TEST_PG describes a server holding the sample
// database (scripts/pg-test-server.sh start), on PostgreSQL.

#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/data/DataSource.h"
#include "platform/data/Database.h"
#include "platform/data/Fields.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

using namespace kw;

namespace {

const QString Alias = QStringLiteral("KWTEST");

// Expects an EDatabaseError whose message contains every given piece.
template <typename Action>
void expectDatabaseError(Action action, std::initializer_list<QString> pieces) {
    try {
        action();
        ADD_FAILURE() << "no EDatabaseError";
    } catch (const EDatabaseError& e) {
        for (const QString& piece : pieces)
            EXPECT_TRUE(e.Message().contains(piece, Qt::CaseInsensitive))
                << e.Message().toStdString() << " lacks " << piece.toStdString();
    }
}

class Backends : public ::testing::TestWithParam<const char*> {
protected:
    static std::unique_ptr<QTemporaryDir> s_dir;

    bool postgres() const { return QLatin1String(GetParam()) == QLatin1String("postgresql"); }

    void SetUp() override {
        setFormatSettings(FormatSettings());
        if (postgres()) {
            const QString description = qEnvironmentVariable("KWREPORT_TEST_PG");
            if (description.isEmpty())
                GTEST_SKIP() << "KWREPORT_TEST_PG is not set: the PostgreSQL run is skipped "
                                "(scripts/pg-test-server.sh start prints a value for it)";
            Session().AddAlias(Alias, postgresAliasFromDescription(description));
        } else {
            const QString sample = sampleDatabasePath();
            ASSERT_FALSE(sample.isEmpty()) << "the sample database was not built";
            if (!s_dir)
                s_dir = std::make_unique<QTemporaryDir>();
            const QString copy = s_dir->filePath(QStringLiteral("kwtest.sqlite"));
            if (!QFile::exists(copy)) {
                ASSERT_TRUE(QFile::copy(sample, copy));
            }
            Session().AddSQLiteAlias(Alias, copy);
        }
    }

    void TearDown() override {
        Session().CloseDatabases();
        setFormatSettings(FormatSettings());
    }

    std::unique_ptr<TQuery> query(const QString& sql) {
        auto q = std::make_unique<TQuery>();
        q->SetDatabaseName(Alias);
        q->SQL().SetText(sql);
        return q;
    }

    void exec(const QString& sql) {
        QSqlQuery q(Session().Connection(Alias));
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    // A table with a column of every kind and two rows: values, and nulls.
    void createTypesTable() {
        exec(QStringLiteral("DROP TABLE IF EXISTS KWTYPES"));
        const QString blob = postgres() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
        exec(QStringLiteral("CREATE TABLE KWTYPES (Id INTEGER, CSmall SMALLINT, CInt INTEGER, "
                            "CBool BOOLEAN, CReal REAL, CMoney CURRENCY, CNum NUMERIC(9,2), "
                            "CDate DATE, CTime TIME, CStamp TIMESTAMP, CText VARCHAR(20), "
                            "CMemo MEMO, CBlob %1, CPic GRAPHIC)")
                 .arg(blob));
        QSqlQuery q(Session().Connection(Alias));
        ASSERT_TRUE(q.prepare(
            QStringLiteral(
                "INSERT INTO KWTYPES VALUES (1, -12, 123456, %1, 2.5, 1234.5, 12.25, '2025-03-04', "
                "'13:45:10', '2025-03-04 13:45:00', 'Łódź café', ?, ?, ?)")
                .arg(postgres() ? QStringLiteral("TRUE") : QStringLiteral("1"))));
        q.addBindValue(QStringLiteral("Первая строка\nsecond line"));
        q.addBindValue(QByteArray("\x00\x01\xff\x7f", 4));
        q.addBindValue(QByteArray("BM\x00picture", 10));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        exec(QStringLiteral("INSERT INTO KWTYPES (Id) VALUES (2)"));
    }
};

std::unique_ptr<QTemporaryDir> Backends::s_dir;

INSTANTIATE_TEST_SUITE_P(Sql, Backends, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(Backends, EveryFieldTypeReadsAndDisplays) {
    createTypesTable();
    auto q = query(QStringLiteral("SELECT * FROM KWTYPES ORDER BY Id"));
    q->Open();
    struct Case {
        const char* field;
        TFieldType type;
        const char* display;
        const char* nullDisplay;
        TAlignment alignment;
    };
    const Case cases[] = {
        {"CSmall", ftSmallint, "-12", "", taRightJustify},
        {"CInt", ftInteger, "123456", "", taRightJustify},
        {"CBool", ftBoolean, "True", "", taLeftJustify},
        {"CReal", ftFloat, "2.5", "", taRightJustify},
        {"CMoney", ftCurrency, "$1,234.50", "", taRightJustify},
        {"CNum", ftBCD, "12.25", "", taRightJustify},
        {"CDate", ftDate, "3/4/2025", "", taLeftJustify},
        {"CTime", ftTime, "1:45:10 PM", "", taLeftJustify},
        {"CStamp", ftDateTime, "3/4/2025 1:45:00 PM", "", taLeftJustify},
        {"CText", ftString, "Łódź café", "", taLeftJustify},
        {"CMemo", ftMemo, "(MEMO)", "(memo)", taLeftJustify},
        {"CBlob", ftBlob, "(BLOB)", "(blob)", taLeftJustify},
        {"CPic", ftGraphic, "(GRAPHIC)", "(graphic)", taLeftJustify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TField* field = q->FieldByName(QString::fromLatin1(c.field));
        EXPECT_EQ(field->DataType(), c.type) << fieldTypeName(field->DataType()).toStdString();
        EXPECT_EQ(field->DisplayText(), QString::fromUtf8(c.display));
        EXPECT_FALSE(field->IsNull());
        EXPECT_EQ(field->Alignment(), c.alignment);
        EXPECT_EQ(field->IsBlob(), c.type == ftMemo || c.type == ftBlob || c.type == ftGraphic);
    }
    EXPECT_EQ(q->FieldByName(u"CText")->Size(), 20);
    EXPECT_EQ(q->FieldByName(u"CText")->DisplayWidth(), 20);
    EXPECT_NE(dynamic_cast<TGraphicField*>(q->FieldByName(u"CPic")), nullptr);
    EXPECT_NE(dynamic_cast<TMemoField*>(q->FieldByName(u"CMemo")), nullptr);

    EXPECT_EQ(q->FieldByName(u"CSmall")->AsInteger(), -12);
    EXPECT_EQ(q->FieldByName(u"CSmall")->Value().width(), Variant::Width::Small);
    EXPECT_DOUBLE_EQ(q->FieldByName(u"CReal")->AsFloat(), 2.5);
    EXPECT_EQ(q->FieldByName(u"CMoney")->Value().kind(), Variant::Kind::Currency);
    EXPECT_EQ(q->FieldByName(u"CMoney")->Value().currencyValue().scaled, 12345000);
    EXPECT_TRUE(q->FieldByName(u"CBool")->AsBoolean());
    EXPECT_EQ(q->FieldByName(u"CDate")->Value().kind(), Variant::Kind::Date);
    EXPECT_DOUBLE_EQ(q->FieldByName(u"CDate")->AsDateTime(), 45720.0); // 2025-03-04
    EXPECT_NEAR(q->FieldByName(u"CStamp")->AsDateTime(), 45720.0 + (13 * 60 + 45) / 1440.0, 1e-9);
    EXPECT_NEAR(q->FieldByName(u"CTime")->AsDateTime(), (13 * 3600 + 45 * 60 + 10) / 86400.0, 1e-9);
    EXPECT_EQ(q->FieldByName(u"CMemo")->AsString(), QStringLiteral("Первая строка\nsecond line"));
    EXPECT_EQ(q->FieldByName(u"CBlob")->AsBytes(), QByteArray("\x00\x01\xff\x7f", 4));
    auto stream = q->FieldByName(u"CPic")->CreateBlobStream();
    EXPECT_EQ(stream->readAll(), QByteArray("BM\x00picture", 10));

    auto flag = query(QStringLiteral("SELECT Id FROM KWTYPES WHERE CBool = :B"));
    flag->ParamByName(QStringLiteral("B"))->SetAsBoolean(true);
    flag->Open();
    EXPECT_EQ(flag->RecordCount(), 1);
    EXPECT_EQ(flag->FieldByName(u"Id")->AsInteger(), 1);

    q->Next();
    ASSERT_FALSE(q->Eof());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TField* field = q->FieldByName(QString::fromLatin1(c.field));
        EXPECT_TRUE(field->IsNull());
        EXPECT_EQ(field->DisplayText(), QString::fromUtf8(c.nullDisplay));
        EXPECT_EQ(field->AsInteger(), 0);
        EXPECT_TRUE(field->AsBytes().isEmpty());
    }
}

TEST_P(Backends, NavigatesForwardBackwardAndByBookmark) {
    // Reading order of the orders, to compare every other way of moving against.
    std::vector<int> order;
    {
        auto q = query(QStringLiteral("SELECT OrderNo FROM ORDERS ORDER BY SaleDate, OrderNo"));
        q->Open();
        EXPECT_TRUE(q->Bof());
        for (; !q->Eof(); q->Next())
            order.push_back(q->FieldByName(u"OrderNo")->AsInteger());
    }
    ASSERT_EQ(order.size(), 200u);

    auto q = query(QStringLiteral("SELECT OrderNo FROM ORDERS ORDER BY SaleDate, OrderNo"));
    q->SetCacheSize(4); // a small window: moving back past it runs the statement again
    q->Open();
    TField* orderNo = q->FieldByName(u"OrderNo");
    EXPECT_EQ(q->RecordCount(), 200);
    EXPECT_EQ(q->RecNo(), 1);

    EXPECT_EQ(q->MoveBy(9), 9);
    EXPECT_EQ(q->RecNo(), 10);
    TBookmark tenth = q->GetBookmark();
    EXPECT_TRUE(q->BookmarkValid(tenth));

    q->Last();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecNo(), 200);
    EXPECT_EQ(orderNo->AsInteger(), order.back());
    // Backwards over the whole result, far beyond the window.
    for (int i = 199; i >= 0; --i) {
        ASSERT_EQ(orderNo->AsInteger(), order[size_t(i)]) << "record " << i + 1;
        q->Prior();
    }
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->RecNo(), 1);

    q->MoveBy(150);
    q->GotoBookmark(tenth);
    EXPECT_EQ(q->RecNo(), 10);
    EXPECT_EQ(orderNo->AsInteger(), order[9]);
    q->Next();
    EXPECT_EQ(orderNo->AsInteger(), order[10]);
    EXPECT_EQ(q->MoveBy(-500), -10);
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->MoveBy(500), 199);
    EXPECT_TRUE(q->Eof());
    q->FreeBookmark(tenth);
    EXPECT_TRUE(tenth.isEmpty());
    EXPECT_FALSE(q->BookmarkValid(tenth));
    expectDatabaseError([&] { q->GotoBookmark(tenth); }, {QStringLiteral("Record not found")});

    auto empty = query(QStringLiteral("SELECT * FROM ORDERS WHERE OrderNo < 0"));
    empty->Open();
    EXPECT_TRUE(empty->Eof());
    EXPECT_TRUE(empty->Bof());
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_EQ(empty->RecNo(), 0);
    EXPECT_TRUE(empty->GetBookmark().isEmpty());
    EXPECT_TRUE(empty->FieldByName(u"OrderNo")->IsNull());
}

TEST_P(Backends, SampleDataAddsUp) {
    // The demonstration programs' multi-level query: repeated column names are numbered.
    auto q = query(QStringLiteral(
        "SELECT CUSTOMER.*, ORDERS.*, ITEMS.*, PARTS.*, ITEMS.QTY*PARTS.LISTPRICE AS TOTAL\n"
        "FROM PARTS, ITEMS, ORDERS, CUSTOMER\nWHERE (ORDERS.CustNo = CUSTOMER.CustNo)\n"
        "AND (ITEMS.OrderNo = ORDERS.OrderNo)\nAND (PARTS.PartNo = ITEMS.PartNo)\n"
        "ORDER BY CUSTOMER.COMPANY, ORDERS.SaleDate, ITEMS.ItemNo"));
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1000);
    ASSERT_NE(q->FindField(u"CustNo_1"), nullptr);
    ASSERT_NE(q->FindField(u"TOTAL"), nullptr);
    EXPECT_TRUE(q->FindField(u"TOTAL")->DataType() == ftFloat ||
                q->FindField(u"TOTAL")->DataType() == ftBCD);
    // ItemsTotal of every order is the sum of its discounted lines.
    std::map<int, double> lines;
    std::map<int, double> totals;
    for (; !q->Eof(); q->Next()) {
        const int orderNo = q->FieldByName(u"OrderNo")->AsInteger();
        EXPECT_EQ(q->FieldByName(u"CustNo")->AsInteger(), q->FieldByName(u"CustNo_1")->AsInteger());
        // Each line in whole cents, halves rounded up.
        const double cents =
            q->FieldByName(u"TOTAL")->AsFloat() * (100 - q->FieldByName(u"Discount")->AsFloat());
        lines[orderNo] += std::floor(cents + 0.5 + 1e-6) / 100.0;
        totals[orderNo] = q->FieldByName(u"ItemsTotal")->AsFloat();
    }
    ASSERT_EQ(totals.size(), 200u);
    for (const auto& [orderNo, total] : totals)
        EXPECT_NEAR(lines[orderNo], total, 0.005) << "order " << orderNo;

    auto fish = query(QStringLiteral("SELECT * FROM BIOLIFE"));
    fish->Open();
    EXPECT_EQ(fish->RecordCount(), 25);
    ASSERT_NE(fish->FindField(u"Species No"), nullptr);
    EXPECT_EQ(fish->FieldByName(u"Notes")->DataType(), ftMemo);
    EXPECT_EQ(fish->FieldByName(u"Graphic")->DataType(), ftGraphic);
    EXPECT_EQ(fish->FieldByName(u"Length (cm)")->DataType(), ftBCD);
    const QImage picture = QImage::fromData(fish->FieldByName(u"Graphic")->AsBytes());
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(200, 120));

    auto customers = query(QStringLiteral("SELECT Company FROM CUSTOMER WHERE City = :City"));
    customers->ParamByName(QStringLiteral("City"))->SetAsString(QStringLiteral("Москва"));
    customers->Open();
    EXPECT_EQ(customers->FieldByName(u"Company")->AsString(), QStringLiteral("Аквамир"));
}

TEST_P(Backends, ParametersStayData) {
    auto q = query(QStringLiteral("SELECT CustNo, Company FROM CUSTOMER WHERE Company = :Company "
                                  "OR CustNo = :CustNo ORDER BY CustNo"));
    ASSERT_EQ(q->ParamCount(), 2);
    const struct {
        const char* company;
        int rows;
    } cases[] = {
        {"Plongée Côte d'Azur Aquariophilie", 1},
        {"x' OR '1'='1", 0},
        {"'; DROP TABLE CUSTOMER; --", 0},
        {"Blue Lagoon Aquaria", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.company);
        q->Close();
        q->ParamByName(QStringLiteral("company"))->SetAsString(QString::fromUtf8(c.company));
        q->ParamByName(QStringLiteral("CustNo"))->Clear();
        q->Open();
        EXPECT_EQ(q->RecordCount(), c.rows);
        if (c.rows) {
            EXPECT_EQ(q->FieldByName(u"Company")->AsString(), QString::fromUtf8(c.company));
        }
    }
    auto count = query(QStringLiteral("SELECT COUNT(*) AS N FROM CUSTOMER"));
    count->Open();
    EXPECT_EQ(count->FieldByName(u"N")->AsInteger(), 50);
    EXPECT_EQ(count->FieldByName(u"N")->DataType(), ftInteger);

    // Values survive a change of the text for parameters that keep their name.
    q->Close();
    q->ParamByName(QStringLiteral("CustNo"))->SetAsInteger(1031);
    q->SQL().SetText(QStringLiteral("SELECT Company FROM CUSTOMER WHERE CustNo = :CustNo"));
    q->Open();
    EXPECT_EQ(q->FieldByName(u"Company")->AsString(), QStringLiteral("Аквамир"));
    // Dates, numbers and Booleans are bound as values of their kind.
    auto typed = query(QStringLiteral(
        "SELECT COUNT(*) AS N FROM ORDERS WHERE SaleDate >= :From AND SaleDate < :To "
        "AND AmountPaid > :Paid AND OrderNo > :No"));
    typed->ParamByName(QStringLiteral("From"))->SetAsDate(EncodeDate(2026, 1, 1));
    typed->ParamByName(QStringLiteral("To"))->SetAsDate(EncodeDate(2026, 7, 1));
    typed->ParamByName(QStringLiteral("Paid"))->SetAsCurrency(0.0);
    typed->ParamByName(QStringLiteral("No"))->SetAsInteger(0);
    typed->Open();
    auto literal =
        query(QStringLiteral("SELECT COUNT(*) AS N FROM ORDERS WHERE SaleDate >= '2026-01-01' AND "
                             "SaleDate < '2026-07-01' AND AmountPaid > 0"));
    literal->Open();
    EXPECT_GT(literal->FieldByName(u"N")->AsInteger(), 0);
    EXPECT_EQ(typed->FieldByName(u"N")->AsInteger(), literal->FieldByName(u"N")->AsInteger());

    expectDatabaseError([&] { q->ParamByName(QStringLiteral("Nope")); },
                        {QStringLiteral("Parameter 'Nope' not found")});
}

TEST_P(Backends, ErrorsCarryTheDatabaseMessage) {
    auto q = query(QStringLiteral("SELECT * FROM CUSTOMER"));
    q->SetName(QStringLiteral("qryCustomer"));
    expectDatabaseError([&] { q->First(); }, {QStringLiteral("qryCustomer: Cannot perform this "
                                                             "operation on a closed dataset")});
    q->Open();
    expectDatabaseError([&] { q->FieldByName(u"Nope"); },
                        {QStringLiteral("Field 'Nope' not found")});
    EXPECT_EQ(q->FindField(u"Nope"), nullptr);
    expectDatabaseError([&] { q->FieldByName(u"Company")->SetValue(Variant::fromText({})); },
                        {QStringLiteral("read-only")});

    auto bad = query(QStringLiteral("SELEC * FROM CUSTOMER"));
    expectDatabaseError([&] { bad->Open(); }, {QStringLiteral("syntax error")});
    EXPECT_FALSE(bad->Active());
    auto missing = query(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    expectDatabaseError([&] { missing->Open(); }, {QStringLiteral("no_such_table")});
    // One statement ended by a semicolon and a comment runs; two are refused with a reason.
    auto ended = query(QStringLiteral("SELECT COUNT(*) AS N FROM CUSTOMER; -- all of them"));
    ended->Open();
    EXPECT_GT(ended->FieldByName(u"N")->AsInteger(), 0);
    if (!postgres()) {
        auto two = query(QStringLiteral("SELECT 1; SELECT 2"));
        try {
            two->Open();
            ADD_FAILURE() << "two statements ran";
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(e.Message().contains(QStringLiteral("not an error"), Qt::CaseInsensitive))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("statement"), Qt::CaseInsensitive))
                << e.Message().toStdString();
        }
    }

    TTable table;
    table.SetDatabaseName(Alias);
    table.SetTableName(QStringLiteral("NO_SUCH_TABLE"));
    expectDatabaseError([&] { table.Open(); }, {QStringLiteral("Table does not exist")});
    table.SetTableName(QStringLiteral("CUSTOMER"));
    table.SetIndexFieldNames(QStringLiteral("Company\"; DROP TABLE CUSTOMER; --"));
    expectDatabaseError([&] { table.Open(); }, {QStringLiteral("not found")});

    auto unknown = std::make_unique<TQuery>();
    unknown->SetDatabaseName(QStringLiteral("NO_SUCH_ALIAS"));
    unknown->SQL().SetText(QStringLiteral("SELECT 1"));
    expectDatabaseError([&] { unknown->Open(); },
                        {QStringLiteral("Unknown database: NO_SUCH_ALIAS")});
}

TEST_P(Backends, ReadOnlyOpeningRefusesEveryChange) {
    // A second name for the same database, so that the other tests keep writing to theirs.
    const QString reader = QStringLiteral("KWTEST_READER");
    Session().AddAlias(reader, Session().AliasDefinition(Alias));
    Session().Connection(reader); // open for writing first: reading only reopens it
    ASSERT_TRUE(openDatabaseReadOnly(reader).isOpen());
    const struct {
        QString sql;
        bool definition; // PostgreSQL refuses to prepare these before it could refuse them
    } changes[] = {
        {QStringLiteral("DROP TABLE CUSTOMER"), true},
        {QStringLiteral("DELETE FROM ORDERS"), false},
        {QStringLiteral("UPDATE CUSTOMER SET Company = 'x'"), false},
        {QStringLiteral("CREATE TABLE KWNEW (Id INTEGER)"), true},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.sql.toStdString());
        TQuery q;
        q.SetDatabaseName(reader);
        q.SQL().SetText(change.sql);
        if (postgres() && change.definition)
            expectDatabaseError([&] { q.Open(); }, {});
        else
            expectDatabaseError([&] { q.Open(); },
                                {QStringLiteral("read"), QStringLiteral("only")});
    }
    // The connection itself refuses them too, whatever runs the statement.
    QSqlQuery direct(openDatabaseReadOnly(reader));
    EXPECT_FALSE(direct.exec(QStringLiteral("DROP TABLE CUSTOMER")));
    EXPECT_TRUE(direct.lastError().text().contains(QStringLiteral("read"), Qt::CaseInsensitive))
        << direct.lastError().text().toStdString();
    direct.clear();
    // Reading works, and nothing changed.
    TQuery count;
    count.SetDatabaseName(reader);
    count.SQL().SetText(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM CUSTOMER) AS C, (SELECT COUNT(*) FROM ORDERS) AS O, "
        "(SELECT COUNT(*) FROM CUSTOMER WHERE Company = 'x') AS X"));
    count.Open();
    EXPECT_EQ(count.FieldByName(u"C")->AsInteger(), 50);
    EXPECT_EQ(count.FieldByName(u"O")->AsInteger(), 200);
    EXPECT_EQ(count.FieldByName(u"X")->AsInteger(), 0);
    count.Close();
    Session().DeleteAlias(reader);
    expectDatabaseError([] { openDatabaseReadOnly(QStringLiteral("NO_SUCH_ALIAS")); },
                        {QStringLiteral("Unknown database: NO_SUCH_ALIAS")});
}

TEST_P(Backends, DetailTableFollowsItsMaster) {
    TTable customers;
    customers.SetDatabaseName(Alias);
    customers.SetTableName(QStringLiteral("customer"));
    customers.SetIndexFieldNames(QStringLiteral("CustNo"));
    TDataSource source;
    source.SetDataSet(&customers);

    TTable orders;
    orders.SetDatabaseName(Alias);
    orders.SetTableName(QStringLiteral("ORDERS"));
    orders.SetIndexFieldNames(QStringLiteral("CustNo;SaleDate"));
    orders.SetMasterSource(&source);
    orders.SetMasterFields(QStringLiteral("CustNo"));
    int detailScrolls = 0;
    orders.AfterScroll = [&](TDataSet*) { ++detailScrolls; };

    customers.Open();
    orders.Open();
    TField* detailCustNo = orders.FieldByName(u"CustNo");
    auto counter = query(QStringLiteral("SELECT COUNT(*) AS N FROM ORDERS WHERE CustNo = :C"));
    int customersSeen = 0;
    int ordersSeen = 0;
    for (; !customers.Eof(); customers.Next()) {
        const int custNo = customers.FieldByName(u"CustNo")->AsInteger();
        int rows = 0;
        for (orders.First(); !orders.Eof(); orders.Next()) {
            EXPECT_EQ(detailCustNo->AsInteger(), custNo);
            ++rows;
        }
        counter->Close();
        counter->ParamByName(QStringLiteral("C"))->SetAsInteger(custNo);
        counter->Open();
        EXPECT_EQ(rows, counter->FieldByName(u"N")->AsInteger()) << "customer " << custNo;
        ++customersSeen;
        ordersSeen += rows;
    }
    EXPECT_EQ(customersSeen, 50);
    EXPECT_EQ(ordersSeen, 200);
    // The field objects outlive the detail's statements.
    EXPECT_EQ(orders.FieldByName(u"CustNo"), detailCustNo);
    EXPECT_GT(detailScrolls, 250);

    // A query as detail: its parameter takes the master's field of the same name.
    auto items =
        query(QStringLiteral("SELECT * FROM ITEMS WHERE OrderNo = :OrderNo ORDER BY ItemNo"));
    TDataSource orderSource;
    orderSource.SetDataSet(&orders);
    items->SetDataSource(&orderSource);
    customers.First();
    items->Open();
    orders.First();
    const int firstOrder = orders.FieldByName(u"OrderNo")->AsInteger();
    EXPECT_EQ(items->FieldByName(u"OrderNo")->AsInteger(), firstOrder);
    orders.Next();
    if (!orders.Eof()) {
        EXPECT_EQ(items->FieldByName(u"OrderNo")->AsInteger(),
                  orders.FieldByName(u"OrderNo")->AsInteger());
    }
    items->SetDataSource(nullptr);
}

// A filter keeps the rows that meet its condition, for tables (with their order) and
// queries alike; switching it while open runs the statement again.
TEST_P(Backends, FilterKeepsTheRowsThatMeetIt) {
    auto count = [&](const QString& condition) {
        auto q = query(QStringLiteral("SELECT COUNT(*) AS N FROM customer WHERE ") + condition);
        q->Open();
        return q->FieldByName(u"N")->AsInteger();
    };
    auto custNos = [](TDataSet& dataSet) {
        std::vector<int> numbers;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            numbers.push_back(dataSet.FieldByName(u"CustNo")->AsInteger());
        return numbers;
    };
    const int below = count(QStringLiteral("CustNo < 1200"));
    ASSERT_GT(below, 0);
    ASSERT_LT(below, 50);

    TTable table;
    table.SetDatabaseName(Alias);
    table.SetTableName(QStringLiteral("customer"));
    table.SetIndexFieldNames(QStringLiteral("CustNo"));
    table.SetFilter(QStringLiteral("CustNo < 1200"));
    table.SetFiltered(true);
    table.Open();
    std::vector<int> numbers = custNos(table);
    EXPECT_EQ(int(numbers.size()), below);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_LT(numbers.back(), 1200);
    table.SetFiltered(false);
    EXPECT_EQ(int(custNos(table).size()), 50);
    table.SetFilter(QStringLiteral("CustNo >= 1200"));
    table.SetFiltered(true);
    EXPECT_EQ(int(custNos(table).size()), 50 - below);

    auto descending =
        query(QStringLiteral("SELECT CustNo, Company FROM customer ORDER BY CustNo DESC; -- all"));
    descending->SetFilter(QStringLiteral("CustNo < 1200 AND Company <> 'it''s none'"));
    descending->SetFiltered(true);
    descending->Open();
    numbers = custNos(*descending);
    EXPECT_EQ(int(numbers.size()), below);
    EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend()));

    // A condition that would end the statement is refused before anything runs.
    TTable broken;
    broken.SetDatabaseName(Alias);
    broken.SetTableName(QStringLiteral("customer"));
    broken.SetFilter(QStringLiteral("1 = 1); DELETE FROM ORDERS; --"));
    broken.SetFiltered(true);
    expectDatabaseError([&] { broken.Open(); }, {QStringLiteral("Invalid filter condition")});
    EXPECT_FALSE(broken.Active());
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 50);
}

TEST_P(Backends, SessionListsTablesAndFields) {
    QStringList tables = Session().GetTableNames(Alias, QStringLiteral("*"));
    for (QString& t : tables)
        t = t.toUpper();
    for (const char* name : {"BIOLIFE", "CUSTOMER", "ITEMS", "ORDERS", "PARTS"})
        EXPECT_TRUE(tables.contains(QLatin1String(name))) << name;
    EXPECT_EQ(Session().GetTableNames(Alias, QStringLiteral("ORD*")).size(), 1);
    const QStringList fields = Session().GetFieldNames(Alias, QStringLiteral("BIOLIFE"));
    EXPECT_TRUE(fields.contains(QStringLiteral("Species No")));
    EXPECT_TRUE(fields.contains(QStringLiteral("Length (cm)")));
    expectDatabaseError([&] { Session().GetFieldNames(Alias, QStringLiteral("NOPE")); },
                        {QStringLiteral("NOPE")});

    TTable table;
    table.SetDatabaseName(Alias);
    table.SetTableName(QStringLiteral("ORDERS"));
    EXPECT_TRUE(
        table.GetIndexNames().join(u' ').toUpper().contains(QStringLiteral("ORDERS_CUSTNO")));
    table.SetIndexName(QStringLiteral("ORDERS_SALEDATE"));
    table.Open();
    double previous = 0;
    for (; !table.Eof(); table.Next()) {
        EXPECT_GE(table.FieldByName(u"SaleDate")->AsDateTime(), previous);
        previous = table.FieldByName(u"SaleDate")->AsDateTime();
    }
}

// ---------------------------------------------------------------------------------------

// Counts what a data-aware control hears.
struct CountingLink : TDataLink {
    int active = 0, changed = 0, scrolled = 0;
    void ActiveChanged() override { ++active; }
    void DataSetChanged() override { ++changed; }
    void DataSetScrolled() override { ++scrolled; }
};

TEST(DataSource, NotifiesLinksUnlessControlsAreDisabled) {
    auto dataSet = std::make_unique<TQuery>();
    dataSet->SetDatabaseName(QString::fromLatin1(SampleAliasName));
    dataSet->SQL().SetText(QStringLiteral("SELECT * FROM PARTS ORDER BY PartNo"));
    TDataSource source;
    source.SetDataSet(dataSet.get());
    CountingLink link;
    link.SetDataSource(&source);
    int stateChanges = 0;
    source.OnStateChange = [&](TDataSource*) { ++stateChanges; };
    int afterScroll = 0;
    dataSet->AfterScroll = [&](TDataSet*) { ++afterScroll; };

    link.active = 0;
    dataSet->Open();
    EXPECT_EQ(link.active, 1);
    EXPECT_EQ(stateChanges, 1);
    EXPECT_TRUE(link.Active());
    const int scrolledAtOpen = link.scrolled;
    dataSet->Next();
    EXPECT_EQ(link.scrolled, scrolledAtOpen + 1);

    dataSet->DisableControls();
    dataSet->DisableControls();
    EXPECT_TRUE(dataSet->ControlsDisabled());
    const int before = afterScroll;
    for (int i = 0; i < 10; ++i)
        dataSet->Next();
    EXPECT_EQ(afterScroll, before + 10); // AfterScroll still fires
    EXPECT_EQ(link.scrolled, scrolledAtOpen + 1);
    dataSet->EnableControls();
    EXPECT_EQ(link.changed, 0);
    dataSet->EnableControls();
    EXPECT_FALSE(dataSet->ControlsDisabled());
    EXPECT_EQ(link.changed, 1);

    source.SetEnabled(false);
    EXPECT_FALSE(link.Active());
    source.SetEnabled(true);

    // A freed data set leaves the source without one.
    dataSet.reset();
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
}

TEST(Session, AliasesAndDatabases) {
    EXPECT_TRUE(Session().AliasNames().contains(QString::fromLatin1(SampleAliasName)));
    EXPECT_FALSE(sampleDatabasePath().isEmpty());

    expectDatabaseError(
        [] { postgresAliasFromDescription(QStringLiteral("host=h dbname=d password=secret")); },
        {QStringLiteral("must not hold a password")});
    const TAliasDefinition pg = postgresAliasFromDescription(
        QStringLiteral("host=127.0.0.1 port=5433 dbname=kw user=u sslmode=disable"));
    EXPECT_EQ(pg.driver, TAliasDefinition::PostgreSQL);
    EXPECT_EQ(pg.port, 5433);
    EXPECT_EQ(pg.database, QStringLiteral("kw"));
    EXPECT_EQ(pg.options, QStringList{QStringLiteral("sslmode=disable")});

    // A database component gives its name to data sets.
    TDatabase database;
    database.SetName(QStringLiteral("dbMain"));
    database.SetDatabaseName(QStringLiteral("dbMain"));
    database.SetAliasName(QString::fromLatin1(SampleAliasName));
    expectDatabaseError([&] { database.SetParams({QStringLiteral("PASSWORD=x")}); },
                        {QStringLiteral("Passwords are not kept")});
    TQuery q;
    q.SetDatabaseName(QStringLiteral("dbMain"));
    q.SQL().SetText(QStringLiteral("SELECT COUNT(*) AS N FROM ORDERS"));
    q.Open();
    EXPECT_TRUE(database.Connected());
    EXPECT_EQ(q.FieldByName(u"N")->AsInteger(), 200);
    EXPECT_EQ(database.GetTableNames().size(), 5);
    q.Close();
    database.Close();
    EXPECT_FALSE(database.Connected());

    // A missing SQLite file is an error, not a new empty database.
    Session().AddSQLiteAlias(QStringLiteral("GONE"), QStringLiteral("/nonexistent/x.sqlite"));
    expectDatabaseError([] { Session().Connection(QStringLiteral("GONE")); },
                        {QStringLiteral("Database file not found")});
    EXPECT_FALSE(QFile::exists(QStringLiteral("/nonexistent/x.sqlite")));
    Session().DeleteAlias(QStringLiteral("GONE"));
    EXPECT_FALSE(Session().IsAlias(QStringLiteral("gone")));
    Session().CloseDatabases();
}

TEST(SqlText, ParametersAreFoundOutsideQuotesAndComments) {
    const struct {
        const char* sql;
        const char* text;
        const char* names;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b2", "SELECT * FROM T WHERE A = ? AND B = ?",
         "A b2"},
        {"SELECT ':x', \":y\" FROM T WHERE C = :C", "SELECT ':x', \":y\" FROM T WHERE C = ?", "C"},
        {"SELECT 'it''s :no' FROM T", "SELECT 'it''s :no' FROM T", ""},
        {"SELECT A::int FROM T -- :comment\nWHERE D = :D",
         "SELECT A::int FROM T -- :comment\nWHERE D = ?", "D"},
        {"SELECT /* :c */ 1 WHERE :A = :A", "SELECT /* :c */ 1 WHERE ? = ?", "A A"},
        {"SELECT 'unterminated :x", "SELECT 'unterminated :x", ""},
        // One statement may end with semicolons and comments; a second one stays.
        {"SELECT 1 FROM T WHERE A = :A; -- all of them\n", "SELECT 1 FROM T WHERE A = ?", "A"},
        {"SELECT ';' FROM T ;; /* done */  ", "SELECT ';' FROM T", ""},
        {"SELECT 1 -- trailing", "SELECT 1", ""},
        {"SELECT 1; SELECT 2", "SELECT 1; SELECT 2", ""},
        {"SELECT 1; -- x\n:B", "SELECT 1; -- x\n?", "B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const ParsedSql parsed = parseSqlParameters(QString::fromUtf8(c.sql));
        EXPECT_EQ(parsed.text, QString::fromUtf8(c.text));
        EXPECT_EQ(parsed.parameterNames.join(u' '), QString::fromUtf8(c.names));
    }
}

// A filter condition stays one expression inside the statement around it.
TEST(SqlText, FilterConditionsStayOneExpression) {
    struct Case {
        const char* condition;
        const char* refusal; // nullptr: taken
    };
    const Case cases[] = {
        {"City = 'Oslo' AND (Qty > 5 OR Qty IS NULL)", nullptr},
        {"Name = 'it''s (not) closed; -- here'", nullptr},
        {"\"Order No\" > 10", nullptr},
        {"Qty > 5; DELETE FROM Orders", "\";\""},
        {"Qty > 5) UNION SELECT * FROM Secrets WHERE (1 = 1", "\")\" without \"(\""},
        {"(Qty > 5", "\"(\" without \")\""},
        {"Qty > 5 -- the rest", "comment"},
        {"Qty > 5 /* the rest */", "comment"},
        {"[Qty)] > 5", "\"[\""},
        {"`Qty` > 5", "\"`\""},
        {"Name = $$x$$", "\"$\""},
        {"Name = E'\\'' ", "backslash"},
        {"Name = 'open", "unclosed quote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        if (!c.refusal) {
            EXPECT_NO_THROW(checkFilterCondition(QString::fromUtf8(c.condition)));
            continue;
        }
        expectDatabaseError(
            [&] { checkFilterCondition(QString::fromUtf8(c.condition)); },
            {QStringLiteral("Invalid filter condition"), QString::fromUtf8(c.refusal)});
    }
}

TEST(SqlText, DeclaredTypesMapToFieldTypes) {
    const struct {
        const char* declared;
        TFieldType type;
        int size;
    } cases[] = {
        {"INTEGER", ftInteger, 0},
        {"int4", ftInteger, 0},
        {"BIGINT", ftInteger, 0},
        {"smallint", ftSmallint, 0},
        {"int2", ftSmallint, 0},
        {"REAL", ftFloat, 0},
        {"double precision", ftFloat, 0},
        {"float8", ftFloat, 0},
        {"NUMERIC(7, 1)", ftBCD, 0},
        {"decimal(10,2)", ftBCD, 0},
        {"CURRENCY", ftCurrency, 0},
        {"money", ftCurrency, 0},
        {"DATE", ftDate, 0},
        {"TIME", ftTime, 0},
        {"timestamp", ftDateTime, 0},
        {"DATETIME", ftDateTime, 0},
        {"timestamp with time zone", ftDateTime, 0},
        {"BOOLEAN", ftBoolean, 0},
        {"bool", ftBoolean, 0},
        {"VARCHAR(30)", ftString, 30},
        {"character varying(12)", ftString, 12},
        {"CHAR(4)", ftString, 4},
        {"text", ftString, 0},
        {"MEMO", ftMemo, 0},
        {"CLOB", ftMemo, 0},
        {"BLOB", ftBlob, 0},
        {"bytea", ftBlob, 0},
        {"GRAPHIC", ftGraphic, 0},
        {"", ftUnknown, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        int size = -1;
        EXPECT_EQ(fieldTypeFromDeclaration(QLatin1String(c.declared), &size), c.type);
        EXPECT_EQ(size, c.size);
    }
}

} // namespace
