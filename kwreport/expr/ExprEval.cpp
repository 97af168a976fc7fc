#include "ExprEval.h"

#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/core/NumberFormat.h"

#include <QRandomGenerator>

#include <charconv>
#include <cmath>
#include <limits>

namespace kw {

namespace {

// A floating-point result the value type cannot hold fails like the platform's FPU
// exceptions.
double checked(double value) {
    if (std::isnan(value))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    if (std::isinf(value))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return value;
}

[[noreturn]] void divisionByZero() {
    throw EDivByZero(QStringLiteral("Division by zero"));
}

Variant real(double value) {
    return Variant::fromReal(checked(value));
}

bool isBlankCode(QChar c) {
    return c.unicode() <= 32;
}

QString trimmed(const QString& text, bool left, bool right) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    if (left)
        while (begin < end && isBlankCode(text.at(begin)))
            ++begin;
    if (right)
        while (end > begin && isBlankCode(text.at(end - 1)))
            --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

// Only the letters a-z and A-Z change case; every other character stays as it is.
QString changeCase(QString text, bool upper) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (upper && u >= u'a' && u <= u'z')
            c = QChar(u - 32);
        else if (!upper && u >= u'A' && u <= u'Z')
            c = QChar(u + 32);
    }
    return text;
}

double integerPower(double base, std::int64_t exponent) {
    const bool negative = exponent < 0;
    std::uint64_t e = std::uint64_t(negative ? -exponent : exponent);
    double result = 1;
    while (e) {
        if (e & 1)
            result *= base;
        base *= base;
        e >>= 1;
    }
    if (negative) {
        if (result == 0)
            divisionByZero();
        result = 1 / result;
    }
    return result;
}

double power(double base, double exponent) {
    if (exponent == 0)
        return 1;
    if (base == 0 && exponent > 0)
        return 0;
    if (exponent == std::trunc(exponent) && std::fabs(exponent) <= 2147483647.0)
        return checked(integerPower(base, std::int64_t(exponent)));
    if (base == 0)
        divisionByZero(); // 0 raised to a negative fraction
    return checked(std::exp(exponent * std::log(base)));
}

// A number read from a text the way running calculations read it: blanks ignored, the
// user's decimal separator, 0 when the text is empty or no number.
double numberOrZero(const QString& text) {
    double value = 0;
    if (!TryStrToFloat(text, value))
        return 0;
    return value;
}

int currentRecordCount(const TDataSetList& dataSets) {
    if (dataSets.isEmpty() || !dataSets.first())
        return 0;
    const TDataSet* main = dataSets.first();
    return main->Active() ? main->RecNo() : 0;
}

class NodeEvaluator {
public:
    explicit NodeEvaluator(const TDataSetList& dataSets) : m_dataSets(dataSets) {}

    Variant evaluate(const TExprNode* node) const {
        switch (node->FKind) {
        case enField:
            return node->Field ? node->Field->Value() : fieldValue(node);
        case enConst:
            return node->FData;
        case enOperator:
            return operation(node);
        case enFunc:
            return function(node);
        }
        return Variant::null();
    }

private:
    Variant fieldValue(const TExprNode* node) const {
        TField* field = findExprField(m_dataSets, node->FData.textValue());
        if (!field)
            throw EDatabaseError(
                QStringLiteral("Field '%1' not found").arg(node->FData.textValue()));
        return field->Value();
    }

    Variant argument(const TExprNode* node, int index) const {
        return evaluate(node->Arguments.at(index));
    }

    double numberArgument(const TExprNode* node, int index = 0) const {
        return argument(node, index).toNumber();
    }

    QString textArgument(const TExprNode* node, int index = 0) const {
        return argument(node, index).toText();
    }

    Variant operation(const TExprNode* node) const {
        switch (node->FOperator) {
        case canISBLANK:
            return Variant::fromBoolean(evaluate(node->FLeft).isNull());
        case canNOTBLANK:
            return Variant::fromBoolean(!evaluate(node->FLeft).isNull());
        case canEQ:
        case canNE:
        case canGT:
        case canLT:
        case canGE:
        case canLE: {
            const Variant left = evaluate(node->FLeft);
            const Variant right = evaluate(node->FRight);
            const int order = compareValues(left, right);
            switch (node->FOperator) {
            case canEQ:
                return Variant::fromBoolean(order == 0);
            case canNE:
                return Variant::fromBoolean(order != 0);
            case canGT:
                return Variant::fromBoolean(order > 0);
            case canLT:
                return Variant::fromBoolean(order < 0);
            case canGE:
                return Variant::fromBoolean(order >= 0);
            default:
                return Variant::fromBoolean(order <= 0);
            }
        }
        case canNOT:
            return Variant::fromBoolean(!evaluate(node->FLeft).toBoolean());
        case canAND:
        case canOR: {
            // Both sides are always evaluated.
            const bool left = evaluate(node->FLeft).toBoolean();
            const bool right = evaluate(node->FRight).toBoolean();
            return Variant::fromBoolean(node->FOperator == canAND ? left && right : left || right);
        }
        case canADD:
            return addValues(evaluate(node->FLeft), evaluate(node->FRight));
        case canSUB:
            return subtractValues(evaluate(node->FLeft), evaluate(node->FRight));
        case canMUL:
            return multiplyValues(evaluate(node->FLeft), evaluate(node->FRight));
        case canDIV:
            return divideValues(evaluate(node->FLeft), evaluate(node->FRight));
        case canMOD:
            return remainderValues(evaluate(node->FLeft), evaluate(node->FRight));
        default:
            // LIKE and IN are parsed but have no value.
            return Variant::null();
        }
    }

    // The function families, each evaluated by its own member below.
    Variant function(const TExprNode* node) const {
        switch (node->Function) {
        case ExprFunction::Max:
        case ExprFunction::Min:
        case ExprFunction::Sum:
        case ExprFunction::Avg:
        case ExprFunction::Count:
        case ExprFunction::CountAll:
            return aggregate(node);
        case ExprFunction::Upper:
        case ExprFunction::Lower:
        case ExprFunction::Substring:
        case ExprFunction::Trim:
        case ExprFunction::TrimLeft:
        case ExprFunction::TrimRight:
        case ExprFunction::Ord:
        case ExprFunction::Chr:
            return textFunction(node);
        case ExprFunction::GetDate:
        case ExprFunction::StrToDate:
        case ExprFunction::Date:
        case ExprFunction::Time:
        case ExprFunction::Year:
        case ExprFunction::Month:
        case ExprFunction::Day:
        case ExprFunction::Hour:
        case ExprFunction::Minute:
        case ExprFunction::Second:
            return dateFunction(node);
        case ExprFunction::StrToInt:
        case ExprFunction::IntToStr:
        case ExprFunction::StrToFloat:
        case ExprFunction::FloatToStr:
            return conversion(node);
        case ExprFunction::Iif:
            return argument(node, argument(node, 0).toBoolean() ? 1 : 2);
        case ExprFunction::None:
            return Variant::null();
        default:
            return mathFunction(node);
        }
    }

    // MAX, MIN, SUM, AVG and COUNT of their arguments; COUNTALL of the main data set.
    Variant aggregate(const TExprNode* node) const {
        const TExprArguments& args = node->Arguments;
        switch (node->Function) {
        case ExprFunction::Max: {
            Variant result = Variant::null();
            for (const TExprNode* arg : args) {
                Variant value = evaluate(arg);
                if (compareValues(value, result) > 0)
                    result = std::move(value);
            }
            return result;
        }
        case ExprFunction::Min: {
            Variant result = Variant::null();
            for (const TExprNode* arg : args) {
                Variant value = evaluate(arg);
                if (result.isNull() || compareValues(value, result) < 0)
                    result = std::move(value);
            }
            return result;
        }
        case ExprFunction::Sum:
        case ExprFunction::Avg: {
            Variant sum = argument(node, 0);
            for (int i = 1; i < args.count(); ++i)
                sum = addValues(sum, evaluate(args.at(i)));
            if (node->Function == ExprFunction::Sum)
                return sum;
            return divideValues(sum, Variant::fromInteger(args.count()));
        }
        case ExprFunction::Count:
            return Variant::fromInteger(args.count());
        default: // COUNTALL
            return Variant::fromInteger(currentRecordCount(m_dataSets));
        }
    }

    Variant textFunction(const TExprNode* node) const {
        switch (node->Function) {
        case ExprFunction::Upper:
            return Variant::fromText(changeCase(textArgument(node), true));
        case ExprFunction::Lower:
            return Variant::fromText(changeCase(textArgument(node), false));
        case ExprFunction::Substring: {
            const QString text = textArgument(node);
            const int start = std::max(argument(node, 1).toIntegerOrZero(), 1);
            const int count = argument(node, 2).toIntegerOrZero();
            if (start > text.size() || count < 0)
                return Variant::fromText(QString());
            return Variant::fromText(text.mid(start - 1, count));
        }
        case ExprFunction::Trim:
            return Variant::fromText(trimmed(argument(node, 0).toTextOrEmpty(), true, true));
        case ExprFunction::TrimLeft:
            return Variant::fromText(trimmed(argument(node, 0).toTextOrEmpty(), true, false));
        case ExprFunction::TrimRight:
            return Variant::fromText(trimmed(argument(node, 0).toTextOrEmpty(), false, true));
        case ExprFunction::Ord: {
            const QString text = textArgument(node);
            if (text.isEmpty())
                throw EListError(QStringLiteral("List index out of bounds (0)"));
            return Variant::fromInteger(text.at(0).unicode());
        }
        case ExprFunction::Chr: {
            const std::int32_t code = argument(node, 0).toIntegerOrZero() % 256;
            return Variant::fromText(QString(QChar(char16_t(std::uint8_t(code)))));
        }
        default:
            return Variant::null();
        }
    }

    Variant dateFunction(const TExprNode* node) const {
        switch (node->Function) {
        case ExprFunction::GetDate:
            return Variant::fromDate(Now());
        case ExprFunction::StrToDate:
            return Variant::fromDate(StrToDate(textArgument(node)));
        case ExprFunction::Date:
            return real(std::trunc(numberArgument(node)));
        case ExprFunction::Time: {
            const double value = numberArgument(node);
            return real(value - std::trunc(value));
        }
        case ExprFunction::Year:
        case ExprFunction::Month:
        case ExprFunction::Day:
        case ExprFunction::Hour:
        case ExprFunction::Minute:
        case ExprFunction::Second: {
            const DateTimeParts parts = DecodeDateTime(numberArgument(node));
            switch (node->Function) {
            case ExprFunction::Year:
                return Variant::fromInteger(parts.year);
            case ExprFunction::Month:
                return Variant::fromInteger(parts.month);
            case ExprFunction::Day:
                return Variant::fromInteger(parts.day);
            case ExprFunction::Hour:
                return Variant::fromInteger(parts.hour);
            case ExprFunction::Minute:
                return Variant::fromInteger(parts.minute);
            default:
                return Variant::fromInteger(parts.second);
            }
        }
        default:
            return Variant::null();
        }
    }

    Variant mathFunction(const TExprNode* node) const {
        switch (node->Function) {
        case ExprFunction::Sin:
            return real(std::sin(numberArgument(node)));
        case ExprFunction::Cos:
            return real(std::cos(numberArgument(node)));
        case ExprFunction::Tan: {
            const double x = numberArgument(node);
            const double cosine = std::cos(x);
            if (cosine == 0)
                divisionByZero();
            return real(std::sin(x) / cosine);
        }
        case ExprFunction::ArcSin: {
            const double x = numberArgument(node);
            const double root = std::sqrt(checked(1 - x * x));
            if (root == 0)
                divisionByZero();
            return real(std::atan(x / checked(root)));
        }
        case ExprFunction::ArcCos: {
            const double x = numberArgument(node);
            if (x == 0)
                divisionByZero();
            return real(std::atan(checked(std::sqrt(1 - x * x)) / x));
        }
        case ExprFunction::ArcTan:
            return real(std::atan(numberArgument(node)));
        case ExprFunction::Exp:
            return real(std::exp(numberArgument(node)));
        case ExprFunction::Ln:
        case ExprFunction::Log: {
            const double x = numberArgument(node);
            if (x == 0)
                divisionByZero();
            if (x < 0)
                checked(std::numeric_limits<double>::quiet_NaN());
            const double ln = std::log(x);
            return real(node->Function == ExprFunction::Ln ? ln : ln / std::log(10.0));
        }
        case ExprFunction::Sqr: {
            const double x = numberArgument(node);
            return real(x * x);
        }
        case ExprFunction::Sqrt:
            return real(std::sqrt(numberArgument(node)));
        case ExprFunction::Abs:
            return real(std::fabs(numberArgument(node)));
        case ExprFunction::Frac: {
            const double x = numberArgument(node);
            return real(x - std::trunc(x));
        }
        case ExprFunction::Int:
            return real(std::trunc(numberArgument(node)));
        case ExprFunction::Round: {
            const double rounded = roundHalfEven(numberArgument(node));
            if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
                throw EOverflow(QStringLiteral("Floating point overflow"));
            return Variant::fromInteger(std::int32_t(rounded));
        }
        case ExprFunction::Div:
            return integerDivideValues(argument(node, 0), argument(node, 1));
        case ExprFunction::Power: {
            const double base = numberArgument(node, 0);
            return real(power(base, numberArgument(node, 1)));
        }
        case ExprFunction::Random: {
            const std::int32_t range = argument(node, 0).toIntegerOrZero();
            if (range == 0)
                return Variant::fromInteger(0);
            const std::int64_t magnitude = std::abs(std::int64_t(range));
            const std::int64_t r =
                std::int64_t(QRandomGenerator::global()->bounded(quint64(magnitude)));
            return Variant::fromInteger(std::int32_t(range > 0 ? r : -r));
        }
        default:
            return Variant::null();
        }
    }

    Variant conversion(const TExprNode* node) const {
        switch (node->Function) {
        case ExprFunction::StrToInt:
            return Variant::fromInteger(StrToInt(textArgument(node)));
        case ExprFunction::IntToStr:
            return Variant::fromText(QString::number(argument(node, 0).toIntegerOrZero()));
        case ExprFunction::StrToFloat:
            return real(StrToFloat(textArgument(node)));
        case ExprFunction::FloatToStr: {
            double value = 0;
            try {
                value = argument(node, 0).toNumber();
            } catch (const EConvertError&) {
            } catch (const EVariantError&) {
            }
            return Variant::fromText(formatGeneral(value));
        }
        default:
            return Variant::null();
        }
    }

    const TDataSetList& m_dataSets;
};

// The text of an evaluated value as EvaluateExpression hands it on.
QString resultText(const Variant& value, bool hasDisplayFormat) {
    if (value.isNull())
        return QString();
    if (hasDisplayFormat) {
        switch (value.kind()) {
        case Variant::Kind::Integer:
            if (value.width() == Variant::Width::Int32)
                return formatGeneral(value.integerValue());
            break;
        case Variant::Kind::Real:
        case Variant::Kind::Currency:
        case Variant::Kind::Date:
            return formatGeneral(value.toNumber());
        default:
            break;
        }
    }
    return value.toText();
}

// The number the result text of a value reads as, worked out from the value where its
// text is its plain number: whole numbers, and numbers written in the general format
// (15 significant digits). False where only reading the text tells (Text, Boolean, and
// dates or single-precision reals written without a display format).
bool resultNumber(const Variant& value, bool hasDisplayFormat, double& number) {
    const auto fifteenDigits = [&number](double v) {
        if (!std::isfinite(v)) {
            number = 0; // "INF" and "NAN" read as no number
            return true;
        }
        // A number whose shortest exact form has at most 15 digits reads back unchanged.
        char buffer[64];
        auto written =
            std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
        int digits = 0;
        for (const char* c = buffer; c < written.ptr && *c != 'e'; ++c)
            digits += *c >= '0' && *c <= '9';
        if (digits <= 15) {
            number = v;
            return true;
        }
        written =
            std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 14);
        std::from_chars(buffer, written.ptr, number);
        return true;
    };
    switch (value.kind()) {
    case Variant::Kind::Null:
        number = 0;
        return true;
    case Variant::Kind::Integer:
        number = value.integerValue();
        return true;
    case Variant::Kind::Real:
        if (hasDisplayFormat || value.width() != Variant::Width::Single)
            return fifteenDigits(value.realValue());
        return false;
    case Variant::Kind::Currency:
    case Variant::Kind::Date:
        if (hasDisplayFormat)
            return fifteenDigits(value.toNumber());
        return false;
    default:
        return false;
    }
}

// The result of an evaluated tree, as EvaluateExpression describes it.
Variant evaluateParsed(const TExprNode* root, const TDataSetList& DataSets,
                       const QString& DisplayFormat, TCalcType CalcType, const Variant& PrevValue,
                       const Variant& CurValue) {
    try {
        const Variant value = EvaluateNode(root, DataSets);
        const bool hasDisplayFormat = !DisplayFormat.isEmpty();
        if (CalcType == ctNothing)
            return Variant::fromText(resultText(value, hasDisplayFormat));

        const double a =
            CurValue.isNull() || CurValue.isEmpty() ? 0.0 : numberOrZero(CurValue.toText());
        double b = 0;
        if (!resultNumber(value, hasDisplayFormat, b))
            b = numberOrZero(resultText(value, hasDisplayFormat));
        const bool first = PrevValue.isNull() || PrevValue.isEmpty();
        double n = 0;
        switch (CalcType) {
        case ctCount:
            n = a + 1;
            break;
        case ctSum:
            n = a + b;
            break;
        case ctAverage:
            n = first ? b : (a + b) * 0.5;
            break;
        case ctLowest:
            n = first ? b : std::min(a, b);
            break;
        case ctHighest:
            n = std::max(a, b);
            break;
        case ctNothing:
            break;
        }
        return Variant::fromText(formatGeneral(checked(n)));
    } catch (const std::exception&) {
        return CurValue;
    }
}

} // namespace

void TRunningTotal::Take(double Number, bool IsNull, bool IsWhole, std::int64_t WholeNumber) {
    ++Count;
    if (IsNull)
        return;
    if (Values == 0) {
        Lowest = Number;
        Highest = Number;
    } else {
        Lowest = std::min(Lowest, Number);
        Highest = std::max(Highest, Number);
    }
    ++Values;
    // The error of each addition is kept apart and added at the end, so that it does not
    // pile up over many records (Neumaier's variant of Kahan's summation).
    const double added = Sum + Number;
    if (std::isfinite(added))
        SumError +=
            std::abs(Sum) >= std::abs(Number) ? (Sum - added) + Number : (Number - added) + Sum;
    Sum = added;
    if (Whole && (!IsWhole || __builtin_add_overflow(WholeSum, WholeNumber, &WholeSum)))
        Whole = false;
}

Variant RunningValue(TCalcType CalcType, const TRunningTotal& Total) {
    switch (CalcType) {
    case ctCount:
        return Variant::fromText(QString::number(Total.Count));
    case ctSum:
        if (Total.Whole)
            return Variant::fromText(QString::number(Total.WholeSum));
        return Variant::fromText(formatGeneral(checked(Total.Total())));
    case ctAverage:
        if (Total.Values == 0)
            return Variant::null();
        return Variant::fromText(formatGeneral(checked(Total.Total() / double(Total.Values))));
    case ctLowest:
        return Total.Values == 0 ? Variant::null() : Variant::fromText(formatGeneral(Total.Lowest));
    case ctHighest:
        return Total.Values == 0 ? Variant::null()
                                 : Variant::fromText(formatGeneral(Total.Highest));
    case ctNothing:
        break;
    }
    return Variant::null();
}

namespace {

Variant takeParsed(const TExprNode* root, const TDataSetList& DataSets,
                   const QString& DisplayFormat, TCalcType CalcType, TRunningTotal& Total) {
    if (CalcType == ctNothing)
        return evaluateParsed(root, DataSets, DisplayFormat, ctNothing, Variant::null(),
                              Variant::null());
    try {
        const Variant value = EvaluateNode(root, DataSets);
        const bool hasDisplayFormat = !DisplayFormat.isEmpty();
        double number = 0;
        if (!resultNumber(value, hasDisplayFormat, number))
            number = numberOrZero(resultText(value, hasDisplayFormat));
        const bool whole = value.kind() == Variant::Kind::Integer;
        TRunningTotal taken = Total;
        taken.Take(number, value.isNull(), whole, whole ? value.integerValue() : 0);
        const Variant result = RunningValue(CalcType, taken);
        Total = taken;
        return result;
    } catch (const std::exception&) {
        return RunningValue(CalcType, Total);
    }
}

} // namespace

Variant EvaluateExpression(ExpressionCache& Cache, const TDataSetList& DataSets,
                           const QString& Expression, const QString& DisplayFormat,
                           TCalcType CalcType, TRunningTotal& Total,
                           const TGetVariableEvent& VariableResolver) {
    const TExprNode* root = Cache.Parse(DataSets, Expression, VariableResolver);
    return takeParsed(root, DataSets, DisplayFormat, CalcType, Total);
}

Variant EvaluateExpression(const TDataSetList& DataSets, const QString& Expression,
                           const QString& DisplayFormat, TCalcType CalcType, TRunningTotal& Total,
                           const TGetVariableEvent& VariableResolver) {
    TExprParser parser(DataSets, Expression, VariableResolver);
    return takeParsed(parser.Root(), DataSets, DisplayFormat, CalcType, Total);
}

Variant EvaluateNode(const TExprNode* node, const TDataSetList& dataSets) {
    if (!node)
        return Variant::null();
    return NodeEvaluator(dataSets).evaluate(node);
}

Variant EvaluateExpression(const TDataSetList& DataSets, const QString& Expression,
                           const QString& DisplayFormat, TCalcType CalcType,
                           const Variant& PrevValue, const Variant& CurValue,
                           const TGetVariableEvent& VariableResolver) {
    TExprParser parser(DataSets, Expression, VariableResolver);
    return evaluateParsed(parser.Root(), DataSets, DisplayFormat, CalcType, PrevValue, CurValue);
}

Variant EvaluateExpression(ExpressionCache& Cache, const TDataSetList& DataSets,
                           const QString& Expression, const QString& DisplayFormat,
                           TCalcType CalcType, const Variant& PrevValue, const Variant& CurValue,
                           const TGetVariableEvent& VariableResolver) {
    const TExprNode* root = Cache.Parse(DataSets, Expression, VariableResolver);
    return evaluateParsed(root, DataSets, DisplayFormat, CalcType, PrevValue, CurValue);
}

// ---------------------------------------------------------------------------------------
// ExpressionCache

ExpressionCache::ExpressionCache() = default;
ExpressionCache::~ExpressionCache() = default;

void ExpressionCache::Clear() {
    m_parser.reset();
    m_reusable = false;
    m_recheck = false;
    m_text.clear();
    m_dataSets.clear();
    m_fields.clear();
    m_variables.clear();
}

bool ExpressionCache::sameNames(const TDataSetList& DataSets, const QString& Text) const {
    if (!m_reusable || m_text != Text || m_dataSets != DataSets)
        return false;
    // Fields may have been made anew (a data set closed and given other fields): each name
    // must find a field the parse would have bound the same way.
    for (const FieldName& use : m_fields) {
        const TField* field = findExprField(DataSets, use.node->FData.textValue());
        if (field != use.node->Field || field->DataType() != use.type ||
            field->FieldKind() != use.kind)
            return false;
    }
    return true;
}

bool ExpressionCache::refreshVariables(const TDataSetList& DataSets,
                                       const TGetVariableEvent& VariableResolver) {
    for (VariableName& variable : m_variables) {
        // A field of the name would now be found before the variable.
        if (!VariableResolver || findExprField(DataSets, variable.node->Variable))
            return false;
        bool accept = false;
        TFieldType type = ftString;
        Variant value;
        VariableResolver(nullptr, variable.node->Variable, accept, type, value);
        if (!accept || type != variable.type)
            return false;
        variable.node->FData = std::move(value);
    }
    if (m_recheck) {
        try {
            m_parser->FilterExpr().CheckExpression(m_parser->Root());
        } catch (...) {
            Clear();
            throw;
        }
    }
    return true;
}

const TExprNode* ExpressionCache::Parse(const TDataSetList& DataSets, const QString& Text,
                                        const TGetVariableEvent& VariableResolver) {
    if (sameNames(DataSets, Text) && refreshVariables(DataSets, VariableResolver))
        return m_parser->Root();
    Clear();
    std::vector<TFieldType> variableTypes;
    TGetVariableEvent watched;
    if (VariableResolver)
        watched = [&](QObject* Sender, const QString& VariableName, bool& Accept,
                      TFieldType& VariableType, Variant& Value) {
            VariableResolver(Sender, VariableName, Accept, VariableType, Value);
            if (Accept)
                variableTypes.push_back(VariableType);
        };
    auto parser = std::make_unique<TExprParser>(DataSets, Text, watched);
    bool recheck = false;
    std::vector<FieldName> fields;
    std::vector<TExprNode*> variables; // newest first
    for (TExprNode* node = parser->FilterExpr().Nodes(); node; node = node->NextNode) {
        if (node->FKind == enField && node->Field)
            fields.push_back({node, node->Field->DataType(), node->Field->FieldKind()});
        if (node->FKind == enConst && !node->Variable.isEmpty())
            variables.push_back(node);
        if (node->FKind == enConst && isTemporalExprType(node->StaticType))
            recheck = true;
    }
    // The tree lives here until the next call, whether it may be used again or not.
    m_parser = std::move(parser);
    // Each claimed name made one node, in the order of the claims.
    if (variables.size() != variableTypes.size())
        return m_parser->Root();
    for (std::size_t i = 0; i < variables.size(); ++i)
        m_variables.push_back({variables[variables.size() - 1 - i], variableTypes[i]});
    m_reusable = true;
    m_recheck = recheck || !m_variables.empty();
    m_text = Text;
    m_dataSets = DataSets;
    m_fields = std::move(fields);
    return m_parser->Root();
}

} // namespace kw
