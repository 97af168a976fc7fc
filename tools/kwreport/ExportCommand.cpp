// kwreport export FILE.pgx --type TYPE [--pages LIST] [--separate] -o OUT: a prepared report
// exported without a window.
#include "Command.h"

#include "export/KwRExprt.h"
#include "lang/KwLang.h"
#include "lang/TextIds.h"
#include "platform/core/Exceptions.h"
#include "print/PrintKw.h"
#include "print/PrintPlan.h"

#include <QDir>
#include <QFileInfo>

namespace kw::cli {
namespace {

struct ExportType {
    const char* name;
    TPersistentClass (*cls)();
};

template <class T>
TPersistentClass ref() {
    return classOf<T>();
}

const ExportType kTypes[] = {
    {"txt", ref<TKwRExportToText>},       {"csv", ref<TKwRExportToCSV>},
    {"html", ref<TKwRExportToHTML>},      {"xml", ref<TKwRExportToXML>},
    {"xls", ref<TKwRExportToExcel>},      {"wk1", ref<TKwRExportToLotus>},
    {"wq1", ref<TKwRExportToQuattroPro>}, {"rtf", ref<TKwRExportToRTF>},
    {"pdf", ref<TKwRExportToPDF>},        {"vpdf", ref<TKwRExportToVectorPDF>},
    {"emf", ref<TKwRExportToEMF>},        {"wmf", ref<TKwRExportToWMF>},
};

QString typeNames() {
    QStringList names;
    for (const ExportType& type : kTypes)
        names << QString::fromLatin1(type.name);
    return names.join(QLatin1Char('|'));
}

int runExport(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString fileName;
    QString typeName;
    QString pagesText;
    QString outName;
    bool separate = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--type") && i + 1 < args.size()) {
            typeName = args[++i].toLower();
        } else if (arg == QLatin1String("--pages") && i + 1 < args.size()) {
            pagesText = args[++i];
        } else if (arg == QLatin1String("--separate")) {
            separate = true;
        } else if ((arg == QLatin1String("-o") || arg == QLatin1String("--output")) &&
                   i + 1 < args.size()) {
            outName = args[++i];
        } else if (fileName.isEmpty() && !arg.startsWith(QLatin1Char('-'))) {
            fileName = arg;
        } else {
            err << "kwreport export: unexpected argument \"" << arg << "\"\n";
            return ExitUsage;
        }
    }
    if (fileName.isEmpty() || typeName.isEmpty() || outName.isEmpty()) {
        err << "kwreport export: a prepared report, --type and -o are needed (kwreport export "
               "--help)\n";
        return ExitUsage;
    }
    const ExportType* type = nullptr;
    for (const ExportType& t : kTypes)
        if (typeName == QLatin1String(t.name))
            type = &t;
    if (!type) {
        err << "kwreport export: unknown type \"" << typeName << "\"; one of " << typeNames()
            << "\n";
        return ExitUsage;
    }

    RegisterExportFilters();
    QStringList written;
    TKwPrintBaseComponent report;
    report.SetAnimatedStatus(false);
    try {
        try {
            report.LoadFromFile(fileName);
        } catch (const Exception& e) {
            // Which file could not be read, and why.
            const QString text = FormatLangText(
                LoadLangString(report.CurrentLanguage(), text::ExportCannotReadReport),
                {QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()), e.Message()});
            err << "kwreport export: " << text << "\n";
            return ExitFailure;
        }
        const int pageCount = report.GetPageCount();
        QStringList pages;
        for (const QString& page :
             pagesText.isEmpty() ? BuildPageList(TPageRangeChoice::All, pageCount, 0)
                                 : BuildPageList(TPageRangeChoice::Range, pageCount, 0, pagesText))
            if (page.toInt() >= 1 && page.toInt() <= pageCount)
                pages << page;
        if (pages.isEmpty()) {
            err << "kwreport export: no page of the " << pageCount << " pages is chosen by \""
                << pagesText << "\"\n";
            return ExitUsage;
        }
        report.SetCurPage(pages.first().toInt() - 1);
        report.SetCurBar(0);
        ExportPages(report, outName, separate, type->cls(), pages, &written);
        for (const QString& name : written)
            out << QFileInfo(name).absoluteFilePath() << "\n";
    } catch (const Exception& e) {
        err << "kwreport export: " << e.Message() << "\n";
        // The files that are complete stay, and are named.
        if (!written.isEmpty()) {
            err << LoadLangString(report.CurrentLanguage(), text::ExportFilesWrittenBefore) << "\n";
            for (const QString& name : written)
                err << "  " << QFileInfo(name).absoluteFilePath() << "\n";
        }
        return ExitFailure;
    }
    return ExitOk;
}

const CommandRegistration registration{Command{
    QStringLiteral("export"), QStringLiteral("export a prepared report (.pgx) to another format"),
    QStringLiteral(
        "Usage: kwreport export FILE.pgx --type TYPE [--pages LIST] [--separate] -o OUT\n\n"
        "Replays the pages of a prepared report into an export filter and writes OUT.\n\n"
        "  --type TYPE   txt, csv, html, xml, xls, wk1, wq1, rtf, pdf (text only),\n"
        "                vpdf (the page drawing), emf or wmf\n"
        "  --pages LIST  the pages to export, as in the setup dialog: \"1,3,5-12\"\n"
        "                (default: all pages, with all their bars)\n"
        "  --separate    one file per page and bar: OUT with the page and bar index\n"
        "                before the extension (report.csv -> report0_0.csv, ...)\n"
        "  -o OUT        the file to write\n\n"
        "Prints the names of the files written; a worksheet larger than its format holds\n"
        "goes on in further files (OUT_2, OUT_3, ...).\n"),
    runExport}};

} // namespace
} // namespace kw::cli
