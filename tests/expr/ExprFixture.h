#pragma once

#include "expr/ExprEval.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FormatSettings.h"
#include "platform/data/MemoryDataSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in assertion messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kw::test {

// Two data sets as a report would list them: the main one (Orders) first.
//   Orders:   Qty 3, Price 2.5, Name "Widget", NullName Null, Zero 0, SaleDate 2020-01-15,
//             Paid true, Notes (memo), Calc (calculated), W (word), Small (small integer),
//             Order Date 2020-01-15, Raw (bytes)
//   Customer: Company Name "Acme", City "Berlin"
// The locale is the English (United States) one while a test runs.
class ExprFixture : public ::testing::Test {
public:
    void SetUp() override {
        setFormatSettings(FormatSettings());

        orders = std::make_unique<TMemoryDataSet>();
        orders->SetName(QStringLiteral("Orders"));
        orders->AddField(QStringLiteral("Qty"), ftInteger);
        orders->AddField(QStringLiteral("Price"), ftFloat);
        orders->AddField(QStringLiteral("Name"), ftString);
        orders->AddField(QStringLiteral("NullName"), ftString);
        orders->AddField(QStringLiteral("Zero"), ftInteger);
        orders->AddField(QStringLiteral("SaleDate"), ftDate);
        orders->AddField(QStringLiteral("Paid"), ftBoolean);
        orders->AddField(QStringLiteral("Notes"), ftMemo);
        orders->AddField(QStringLiteral("Calc"), ftInteger, fkCalculated);
        orders->AddField(QStringLiteral("W"), ftWord);
        orders->AddField(QStringLiteral("Small"), ftSmallint);
        orders->AddField(QStringLiteral("Order Date"), ftDate);
        orders->AddField(QStringLiteral("Raw"), ftBytes);
        orders->AddField(QStringLiteral("Internal"), ftInteger, fkInternalCalc);
        orders->AddField(QStringLiteral("Lookup"), ftString, fkLookup);
        const double saleDate = EncodeDate(2020, 1, 15);
        orders->AppendRecord({Variant::fromInteger(3), Variant::fromReal(2.5),
                              Variant::fromText(QStringLiteral("Widget")), Variant::null(),
                              Variant::fromInteger(0), Variant::fromDate(saleDate),
                              Variant::fromBoolean(true), Variant::fromText(QStringLiteral("memo")),
                              Variant::fromInteger(7), Variant::fromInteger(1),
                              Variant::fromInteger(2, Variant::Width::Small),
                              Variant::fromDate(saleDate), Variant::null(), Variant::fromInteger(5),
                              Variant::fromText(QStringLiteral("L"))});
        orders->Open();

        customer = std::make_unique<TMemoryDataSet>();
        customer->SetName(QStringLiteral("Customer"));
        customer->AddField(QStringLiteral("Company Name"), ftString);
        customer->AddField(QStringLiteral("City"), ftString);
        customer->AppendRecord({Variant::fromText(QStringLiteral("Acme")),
                                Variant::fromText(QStringLiteral("Berlin"))});
        customer->Open();

        dataSets = {orders.get(), customer.get()};
    }

    void TearDown() override { setFormatSettings(saved.saved()); }

    // The message a parse raises, "<none>" when it parses; conversion and list errors
    // are marked with their class.
    QString parseError(const QString& expression, const TGetVariableEvent& resolver = {}) {
        try {
            TExprParser parser(dataSets, expression, resolver);
            return QStringLiteral("<none>");
        } catch (const EDatabaseError& e) {
            return e.Message();
        } catch (const EConvertError& e) {
            return QStringLiteral("EConvertError: ") + e.Message();
        } catch (const EListError& e) {
            return QStringLiteral("EListError: ") + e.Message();
        }
    }

    // The result text of a plain evaluation; "<kept>" when evaluation failed and the
    // previous value came back.
    QString evaluate(const QString& expression, const QString& displayFormat = QString(),
                     const TGetVariableEvent& resolver = {}) {
        const Variant kept = Variant::fromText(QStringLiteral("<kept>"));
        const Variant result = EvaluateExpression(dataSets, expression, displayFormat, ctNothing,
                                                  Variant::null(), kept, resolver);
        EXPECT_EQ(result.kind(), Variant::Kind::Text);
        return result.textValue();
    }

    FormatSettingsGuard saved;
    std::unique_ptr<TMemoryDataSet> orders;
    std::unique_ptr<TMemoryDataSet> customer;
    TDataSetList dataSets;
};

} // namespace kw::test
