// libFuzzer target: report expressions of arbitrary text, parsed and evaluated against one
// record with a variable resolver. Every input must evaluate or raise one of the library's
// exceptions, without crashes, leaks or undefined behaviour.

#include "expr/ExprEval.h"
#include "platform/core/Exceptions.h"
#include "platform/data/MemoryDataSet.h"

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct Fixture {
    kw::TMemoryDataSet orders;
    kw::TDataSetList dataSets;
    kw::TGetVariableEvent resolver;

    Fixture() {
        orders.SetName(QStringLiteral("Orders"));
        orders.AddField(QStringLiteral("Qty"), kw::ftInteger);
        orders.AddField(QStringLiteral("Price"), kw::ftFloat);
        orders.AddField(QStringLiteral("Name"), kw::ftString);
        orders.AddField(QStringLiteral("SaleDate"), kw::ftDateTime);
        orders.Open();
        orders.AppendRecord({kw::Variant::fromInteger(3), kw::Variant::fromReal(2.5),
                             kw::Variant::fromText(QStringLiteral("Ånd Цена")),
                             kw::Variant::fromDate(45000.25)});
        orders.AppendRecord({kw::Variant::fromInteger(0), kw::Variant::null(), kw::Variant::null(),
                             kw::Variant::null()});
        dataSets.append(&orders);
        resolver = [](QObject*, const QString& name, bool& accept, kw::TFieldType& type,
                      kw::Variant& value) {
            if (name.compare(QLatin1String("Limit"), Qt::CaseInsensitive) == 0) {
                accept = true;
                type = kw::ftString;
                value = kw::Variant::fromText(QStringLiteral("10"));
            }
        };
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    if (size > 4096)
        return 0;
    // The first byte picks the record and the running calculation; the rest is the text.
    const std::uint8_t control = size > 0 ? data[0] : 0;
    const QString expression =
        QString::fromUtf8(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                          qsizetype(size > 0 ? size - 1 : 0));
    if (control & 1)
        fixture.orders.Last();
    else
        fixture.orders.First();
    const auto calc = static_cast<kw::TCalcType>((control >> 1) % 6);
    const QString format = (control & 0x80) ? QStringLiteral("@N @ND2 ") : QString();
    try {
        kw::Variant current = kw::Variant::null();
        for (int pass = 0; pass < 2; ++pass)
            current = kw::EvaluateExpression(fixture.dataSets, expression, format, calc,
                                             kw::Variant::null(), current, fixture.resolver);
    } catch (const kw::Exception&) {
    }
    return 0;
}
