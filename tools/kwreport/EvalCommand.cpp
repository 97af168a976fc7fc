// "kwreport eval": evaluates a report expression once, or once per record of a CSV file,
// the way a report element printed on every record would.

#include "Command.h"

#include "expr/ExprEval.h"
#include "expr/TextUtils.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/data/MemoryDataSet.h"

#include <QDate>
#include <QFileInfo>

#include <optional>

namespace kw::cli {
namespace {

const char* const usageText =
    "Usage: kwreport eval EXPRESSION [--data FILE.csv] [--format FMT] [--calc KIND]\n"
    "                     [--var NAME=VALUE[:TYPE]]...\n"
    "\n"
    "Evaluates a report expression and prints its value. With --data, the expression is\n"
    "evaluated once per record of the CSV file (first line: field names; column types are\n"
    "inferred: integer, float, date as yyyy-mm-dd, boolean, else string), and one line is\n"
    "printed per record. The data set is named after the file's base name, so fields can be\n"
    "written as Name, [Order Date] or orders.Qty.\n"
    "\n"
    "Options:\n"
    "  --data FILE.csv   the records to evaluate the expression on\n"
    "  --format FMT      a display format applied to every result (for example\n"
    "                    \"@N @ND2 @NS. @NT, \" for 1,234.50)\n"
    "  --calc KIND       a running calculation over the records: count, sum, average,\n"
    "                    lowest or highest (each result counts as printed before the next)\n"
    "  --var NAME=VALUE[:TYPE]\n"
    "                    a variable the expression may use; TYPE is string (default),\n"
    "                    integer, float, date (yyyy-mm-dd) or boolean\n"
    "\n"
    "Examples:\n"
    "  kwreport eval \"UPPER('abc') + 'd'\"\n"
    "  kwreport eval \"[Qty]*[Price]\" --data orders.csv --calc sum --format \"@N @ND2 \"\n"
    "  kwreport eval \"IIF(Rate > 0.1, 'high', 'low')\" --var Rate=0.2:float\n"
    "\n"
    "A syntax error in the expression is printed and the exit status is 1.\n";

struct Variable {
    QString name;
    TFieldType type = ftString;
    Variant value;
};

std::optional<TCalcType> calcTypeByName(const QString& name) {
    static const struct {
        const char* name;
        TCalcType type;
    } names[] = {{"nothing", ctNothing}, {"count", ctCount},   {"sum", ctSum},
                 {"average", ctAverage}, {"lowest", ctLowest}, {"highest", ctHighest}};
    for (const auto& entry : names)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.type;
    return std::nullopt;
}

// "NAME=VALUE[:TYPE]"; the suffix counts as a type only when it names one, so values such
// as "10:30" stay whole. Raises EConvertError for a value that does not fit its type.
std::optional<Variable> parseVariable(const QString& spec, QString* error) {
    const qsizetype equals = spec.indexOf(u'=');
    if (equals <= 0) {
        *error = QStringLiteral("--var needs NAME=VALUE, not \"%1\"").arg(spec);
        return std::nullopt;
    }
    Variable variable;
    variable.name = spec.left(equals).trimmed();
    QString value = spec.mid(equals + 1);
    QString typeName = QStringLiteral("string");
    const qsizetype colon = value.lastIndexOf(u':');
    if (colon >= 0) {
        const QString suffix = value.mid(colon + 1).toLower();
        if (suffix == QLatin1String("string") || suffix == QLatin1String("integer") ||
            suffix == QLatin1String("float") || suffix == QLatin1String("date") ||
            suffix == QLatin1String("boolean")) {
            typeName = suffix;
            value = value.left(colon);
        }
    }
    bool ok = true;
    if (typeName == QLatin1String("integer")) {
        variable.type = ftInteger;
        const int number = value.trimmed().toInt(&ok);
        variable.value = Variant::fromInteger(number);
    } else if (typeName == QLatin1String("float")) {
        variable.type = ftFloat;
        const double number = value.trimmed().toDouble(&ok);
        variable.value = Variant::fromReal(number);
    } else if (typeName == QLatin1String("date")) {
        variable.type = ftDate;
        const QDate date = QDate::fromString(value.trimmed(), Qt::ISODate);
        ok = date.isValid();
        if (ok)
            variable.value = Variant::fromDate(EncodeDate(date.year(), date.month(), date.day()));
    } else if (typeName == QLatin1String("boolean")) {
        variable.type = ftBoolean;
        const QString text = value.trimmed().toLower();
        ok = text == QLatin1String("true") || text == QLatin1String("false");
        variable.value = Variant::fromBoolean(text == QLatin1String("true"));
    } else {
        variable.value = Variant::fromText(value);
    }
    if (!ok) {
        *error = QStringLiteral("--var %1: \"%2\" is not a valid %3 value")
                     .arg(variable.name, value, typeName);
        return std::nullopt;
    }
    return variable;
}

// A component name made of the file's base name: letters, digits and "_" only.
QString dataSetNameFor(const QString& fileName) {
    QString name = QFileInfo(fileName).completeBaseName();
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            c = u'_';
    if (name.isEmpty() || name.at(0).isDigit())
        name.prepend(u'_');
    return name;
}

QString printedText(const Variant& value, const QString& format) {
    QString text;
    try {
        text = value.toTextOrEmpty();
    } catch (const Exception&) {
    }
    return format.isEmpty() ? text : FormatByMacros(text, format);
}

int runEval(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString expression;
    QString dataFile;
    QString format;
    TCalcType calcType = ctNothing;
    std::vector<Variable> variables;
    bool haveExpression = false;

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        auto value = [&](QString* target) {
            if (i + 1 >= args.size()) {
                err << "kwreport eval: " << arg << " needs a value\n";
                return false;
            }
            *target = args.at(++i);
            return true;
        };
        if (arg == QLatin1String("--data")) {
            if (!value(&dataFile))
                return ExitUsage;
        } else if (arg == QLatin1String("--format")) {
            if (!value(&format))
                return ExitUsage;
        } else if (arg == QLatin1String("--calc")) {
            QString name;
            if (!value(&name))
                return ExitUsage;
            const auto type = calcTypeByName(name);
            if (!type) {
                err << "kwreport eval: unknown calculation \"" << name
                    << "\" (count, sum, average, lowest or highest)\n";
                return ExitUsage;
            }
            calcType = *type;
        } else if (arg == QLatin1String("--var")) {
            QString spec;
            if (!value(&spec))
                return ExitUsage;
            QString error;
            const auto variable = parseVariable(spec, &error);
            if (!variable) {
                err << "kwreport eval: " << error << "\n";
                return ExitUsage;
            }
            variables.push_back(*variable);
        } else if (arg.startsWith(QLatin1String("--")) && !haveExpression) {
            err << "kwreport eval: unknown option " << arg << "\n\n" << usageText;
            return ExitUsage;
        } else if (!haveExpression) {
            expression = arg;
            haveExpression = true;
        } else {
            err << "kwreport eval: more than one expression given (\"" << arg << "\")\n";
            return ExitUsage;
        }
    }
    if (!haveExpression) {
        err << usageText;
        return ExitUsage;
    }

    const TGetVariableEvent resolver = [&variables](QObject*, const QString& name, bool& accept,
                                                    TFieldType& type, Variant& result) {
        for (const Variable& variable : variables)
            if (name.compare(variable.name, Qt::CaseInsensitive) == 0) {
                accept = true;
                type = variable.type;
                result = variable.value;
                return;
            }
    };

    try {
        TMemoryDataSet dataSet;
        TDataSetList dataSets;
        if (!dataFile.isEmpty()) {
            dataSet.SetName(dataSetNameFor(dataFile));
            dataSet.LoadFromCsvFile(dataFile);
            dataSets.append(&dataSet);
        }
        Variant prevValue = Variant::null();
        Variant curValue = Variant::null();
        auto evaluateOnce = [&] {
            curValue = EvaluateExpression(dataSets, expression, format, calcType, prevValue,
                                          curValue, resolver);
            out << printedText(curValue, format) << "\n";
            // Printed: what was shown is the previous value of the next evaluation.
            prevValue = curValue;
        };
        if (dataSets.isEmpty()) {
            evaluateOnce();
        } else {
            for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
                evaluateOnce();
        }
    } catch (const Exception& e) {
        out.flush();
        err << e.Message() << "\n";
        return ExitFailure;
    }
    return ExitOk;
}

const CommandRegistration registration(Command{
    QStringLiteral("eval"), QStringLiteral("evaluate a report expression, once or per CSV record"),
    QString::fromLatin1(usageText), runEval});

} // namespace
} // namespace kw::cli
