// kwreport render: generates a report definition over queries of a database, in batch, to
// a prepared report, a PDF file or one PNG picture per page.

#include "Command.h"
#include "PagePictures.h"

#include "platform/core/Exceptions.h"
#include "platform/data/DataSource.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"
#include "platform/printers/Printers.h"
#include "print/PageImage.h"
#include "report/KwRBase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <memory>
#include <utility>
#include <vector>

namespace kw::cli {
namespace {

const char* const usageText =
    "Usage: kwreport render REPORT.kwr --db ALIAS|FILE.sqlite --dataset NAME=\"SQL\"\n"
    "                [--dataset NAME=\"SQL\"]... [--master DETAIL=MASTER]...\n"
    "                [--param NAME=VALUE]... [--two-pass] -o OUT\n"
    "\n"
    "Generates the report definition REPORT.kwr without showing a window. Each --dataset\n"
    "creates a query of that component name on the database (opened for reading only); the\n"
    "report's DataSet and the bands' Dataset references are found by these names, and the\n"
    "first query is the main data set when the file names none.\n"
    "\n"
    "  --master DETAIL=MASTER  the detail query's parameters take the master's fields of\n"
    "                          the same names, and it runs again for each master record\n"
    "  --param NAME=VALUE      gives every query's parameter :NAME a text value\n"
    "  --two-pass              prepares twice, so that \"page N of M\" knows M\n"
    "  -o OUT                  OUT.pgx: a prepared report; OUT.pdf: printed with the \"PDF\n"
    "                          file\" printer; otherwise a folder that receives\n"
    "                          page_PAGE_BAR.png for every page\n"
    "\n"
    "Prints one line with the pages, bars and time taken.\n";

struct Options {
    QString report;
    QString database;
    std::vector<std::pair<QString, QString>> dataSets;
    std::vector<std::pair<QString, QString>> masters;
    std::vector<std::pair<QString, QString>> params;
    bool twoPass = false;
    QString output;
};

bool splitPair(const QString& text, std::pair<QString, QString>* pair) {
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0)
        return false;
    *pair = {text.left(eq).trimmed(), text.mid(eq + 1)};
    return true;
}

bool parse(const QStringList& args, Options* o, QTextStream& err) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&](QString* out) { return takeValue(args, i, out); };
        QString text;
        std::pair<QString, QString> pair;
        if (arg == QLatin1String("--db")) {
            if (!value(&o->database))
                return false;
        } else if (arg == QLatin1String("--dataset") || arg == QLatin1String("--master") ||
                   arg == QLatin1String("--param")) {
            if (!value(&text) || !splitPair(text, &pair)) {
                err << "kwreport render: " << arg << " needs NAME=VALUE\n";
                return false;
            }
            (arg == QLatin1String("--dataset")  ? o->dataSets
             : arg == QLatin1String("--master") ? o->masters
                                                : o->params)
                .push_back(pair);
        } else if (arg == QLatin1String("--two-pass")) {
            o->twoPass = true;
        } else if (arg == QLatin1String("-o")) {
            if (!value(&o->output))
                return false;
        } else if (arg.startsWith(QLatin1String("-"))) {
            err << "kwreport render: unknown option " << arg << "\n";
            return false;
        } else if (o->report.isEmpty()) {
            o->report = arg;
        } else {
            return false;
        }
    }
    return !o->report.isEmpty() && !o->database.isEmpty() && !o->dataSets.empty() &&
           !o->output.isEmpty();
}

int runRender(const QStringList& args, QTextStream& out, QTextStream& err) {
    Options o;
    if (!parse(args, &o, err)) {
        err << usageText;
        return ExitUsage;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        openDatabaseReadOnly(o.database);
        TComponent owner;
        std::vector<TQuery*> queries;
        for (const auto& [name, sql] : o.dataSets) {
            auto* query = new TQuery(&owner);
            query->SetName(name);
            query->SetDatabaseName(o.database);
            query->SQL().SetText(sql);
            queries.push_back(query);
        }
        for (const auto& [detailName, masterName] : o.masters) {
            auto* detail = qobject_cast<TQuery*>(owner.FindComponent(detailName));
            auto* master = qobject_cast<TDataSet*>(owner.FindComponent(masterName));
            if (!detail || !master)
                throw EDatabaseError(
                    QStringLiteral("--master %1=%2 names no query").arg(detailName, masterName));
            auto* source = new TDataSource(&owner);
            source->SetDataSet(master);
            detail->SetDataSource(source);
        }
        for (const auto& [name, value] : o.params)
            for (TQuery* query : queries)
                if (TParam* param = query->Params().FindParam(name))
                    param->SetAsString(value);
        // Masters first: a detail query reads its parameters from the master's record.
        for (TQuery* query : queries)
            if (!query->DataSource())
                query->Open();
        for (TQuery* query : queries)
            if (query->DataSource())
                query->Open();

        auto* report = new TKwReport(&owner);
        report->LoadReportFromFile(o.report);
        if (!report->DataSet())
            report->SetDataSet(queries.front());
        report->SetAnimatedStatus(false);
        if (o.twoPass)
            report->SetTwoPass(true);
        const QString suffix = QFileInfo(o.output).suffix().toLower();
        if (suffix == QLatin1String("pdf")) {
            // Written as the pages are made; those that cannot be written yet wait in the
            // page store (beyond its memory budget on disk).
            report->PrepareToPdf(QFileInfo(o.output).absoluteFilePath());
        } else {
            report->Prepare();
        }

        if (suffix == QLatin1String("pgx")) {
            report->SaveToFile(o.output);
        } else if (suffix != QLatin1String("pdf")) {
            writePagePictures(*report, o.output, [](const TPageInfo& page) {
                return QStringLiteral("page_%1_%2.png")
                    .arg(page.PageIndex + 1, 3, 10, QLatin1Char('0'))
                    .arg(page.BarIndex);
            });
        }
        const int pages = report->GetPageCount(), bars = report->GetBarCount();
        out << o.output << ": " << pages << (pages == 1 ? " page, " : " pages, ") << bars
            << (bars == 1 ? " bar, " : " bars, ") << timer.elapsed() << " ms\n";
        return ExitOk;
    } catch (const Exception& e) {
        err << "kwreport render: " << e.Message() << "\n";
        return ExitFailure;
    }
}

const CommandRegistration registration(Command{
    QStringLiteral("render"),
    QStringLiteral("generate a report definition (.kwr) over queries to .pgx, PDF or PNG"),
    QString::fromLatin1(usageText), runRender});

} // namespace
} // namespace kw::cli
