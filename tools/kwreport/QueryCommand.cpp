// kwreport query: runs a statement on a database of the session and prints the rows as a
// table, the way a report's data set would read them.

#include "Command.h"

#include "platform/core/Exceptions.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"

#include <algorithm>
#include <vector>

namespace kw::cli {
namespace {

const int MaxColumnWidth = 40;

QString fit(const QString& text, int width) {
    QString single = text;
    single.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    if (single.size() > width)
        single = single.left(width - 1) + QChar(0x2026);
    return single;
}

int runQuery(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList positional;
    QStringList params;
    long long limit = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--param") && i + 1 < args.size()) {
            params << args[++i];
        } else if (arg == QLatin1String("--limit") && i + 1 < args.size()) {
            bool ok = false;
            limit = args[++i].toLongLong(&ok);
            if (!ok || limit < 0) {
                err << "kwreport query: --limit needs a number of rows\n";
                return ExitUsage;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            err << "kwreport query: unknown option " << arg << "\n";
            return ExitUsage;
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 2) {
        err << "Usage: kwreport query ALIAS|FILE.sqlite \"SQL\" [--param NAME=VALUE]... "
               "[--limit ROWS]\n";
        return ExitUsage;
    }

    try {
        // Reading must never change the data: a statement that writes fails.
        openDatabaseReadOnly(positional[0]);
        TQuery query;
        query.SetDatabaseName(positional[0]);
        query.SQL().SetText(positional[1]);
        for (const QString& param : params) {
            const qsizetype eq = param.indexOf(u'=');
            if (eq <= 0) {
                err << "kwreport query: --param needs NAME=VALUE\n";
                return ExitUsage;
            }
            query.ParamByName(param.left(eq))->SetAsString(param.mid(eq + 1));
        }
        query.Open();

        const int columns = query.FieldCount();
        std::vector<int> widths(static_cast<size_t>(columns));
        std::vector<bool> right(static_cast<size_t>(columns));
        QStringList header;
        for (int c = 0; c < columns; ++c) {
            const TField* field = query.Field(c);
            header << fit(field->DisplayLabel(), MaxColumnWidth);
            widths[size_t(c)] = int(header.back().size());
            right[size_t(c)] = field->Alignment() == taRightJustify;
        }
        std::vector<QStringList> rows;
        for (; !query.Eof() && (limit < 0 || (long long)(rows.size()) < limit); query.Next()) {
            QStringList row;
            for (int c = 0; c < columns; ++c) {
                row << fit(query.Field(c)->DisplayText(), MaxColumnWidth);
                widths[size_t(c)] = std::max(widths[size_t(c)], int(row.back().size()));
            }
            rows.push_back(std::move(row));
        }
        const bool more = !query.Eof();

        auto line = [&](const QStringList& cells) {
            QString text;
            for (int c = 0; c < columns; ++c) {
                if (c)
                    text += QLatin1String(" | ");
                text += right[size_t(c)] ? cells[c].rightJustified(widths[size_t(c)])
                                         : cells[c].leftJustified(widths[size_t(c)]);
            }
            while (text.endsWith(u' '))
                text.chop(1);
            out << text << "\n";
        };
        line(header);
        QString rule;
        for (int c = 0; c < columns; ++c) {
            if (c)
                rule += QLatin1String("-+-");
            rule += QString(widths[size_t(c)], u'-');
        }
        out << rule << "\n";
        for (const QStringList& row : rows)
            line(row);
        out << "(" << rows.size() << (rows.size() == 1 ? " row" : " rows")
            << (more ? ", more not shown" : "") << ")\n";
        return ExitOk;
    } catch (const Exception& e) {
        err << "kwreport query: " << e.Message() << "\n";
        return ExitFailure;
    }
}

const CommandRegistration registration(Command{
    QStringLiteral("query"), QStringLiteral("run an SQL statement and print its rows"),
    QStringLiteral(
        "Usage: kwreport query ALIAS|FILE.sqlite \"SQL\" [--param NAME=VALUE]... [--limit ROWS]\n"
        "\n"
        "Runs the statement on a database and prints the rows as a table, each value as a\n"
        "report shows it. The database is an alias of the session or an SQLite file. The alias\n"
        "KWDEMOS is the sample database of the demonstration programs (kwdemos.sqlite, built\n"
        "with the project; KWREPORT_DATA may name the folder that holds it). The database is\n"
        "opened for reading only: a statement that would change it fails.\n"
        "\n"
        "  --param NAME=VALUE  gives the statement's parameter :NAME a text value; values are\n"
        "                      bound to the statement, never written into it\n"
        "  --limit ROWS        prints at most ROWS rows\n"
        "\n"
        "Example:\n"
        "  kwreport query KWDEMOS \"SELECT COUNT(*) FROM ORDERS\"\n"
        "  kwreport query KWDEMOS \"SELECT * FROM CUSTOMER WHERE Country = :C\" --param "
        "C=France\n"),
    runQuery});

} // namespace
} // namespace kw::cli
