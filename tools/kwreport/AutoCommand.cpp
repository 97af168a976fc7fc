// kwreport auto: prints a query, a text file or a pivot of a query as an auto report into a
// prepared report, a PDF (through the "PDF file" printer) or a folder of PNG pages.
#include "Command.h"
#include "PagePictures.h"

#include "auto/KwRADeci.h"
#include "auto/KwRAuto.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Database.h"
#include "platform/data/DecisionCube.h"
#include "platform/data/Query.h"
#include "platform/printers/PdfWriter.h"
#include "platform/printers/Printers.h"
#include "print/PageImage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>

#include <memory>

namespace kw::cli {
namespace {

struct Options {
    QString database, sql, textFile, output, title, font, language;
    QStringList params, headers, footers, calcs;
    QString recNo = QStringLiteral("none");
    QString rowStyle, codePage = QStringLiteral("ansi");
    bool autoFit = false, wordWrap = false, landscape = false, twoPass = false;
    bool archive = false; // a PDF/A-2b file
    bool pivot = false;
    QString rows, cols, sum;
};

class UsageError : public Exception {
public:
    using Exception::Exception;
};

// An enumeration value by its name, with or without its prefix ("brick", "rsBrick").
template <class Enum>
Enum enumByName(const QString& name, const char* prefix, const char* what) {
    const QMetaEnum meta = QMetaEnum::fromType<Enum>();
    for (int i = 0; i < meta.keyCount(); ++i) {
        const QString key = QString::fromLatin1(meta.key(i));
        if (key.compare(name, Qt::CaseInsensitive) == 0 ||
            key.compare(QLatin1String(prefix) + name, Qt::CaseInsensitive) == 0)
            return Enum(meta.value(i));
    }
    throw UsageError(QStringLiteral("unknown %1 \"%2\"").arg(QLatin1String(what), name));
}

TKwRLangID languageByCode(const QString& code) {
    const char* codes[] = {"en", "ru", "uk", "de", "fr", "es"};
    for (int i = 0; i < 6; ++i) {
        if (code.compare(QLatin1String(codes[i]), Qt::CaseInsensitive) == 0)
            return TKwRLangID(i);
    }
    throw UsageError(QStringLiteral("unknown language \"%1\" (en, ru, uk, de, fr, es)").arg(code));
}

// --font NAME,SIZE.
void applyFont(TFont* font, const QString& value) {
    const QStringList parts = value.split(QLatin1Char(','));
    bool ok = parts.size() == 2;
    const int size = ok ? parts[1].trimmed().toInt(&ok) : 0;
    if (!ok || size <= 0 || size > 400 || parts[0].trimmed().isEmpty())
        throw UsageError(QStringLiteral("--font needs NAME,SIZE"));
    font->SetName(parts[0].trimmed());
    font->SetSize(size);
}

// The settings every kind of auto report takes from the command line.
void applyCommon(TKwAutoPrint& report, const Options& o) {
    report.SetAnimatedStatus(false);
    report.SetTwoPass(o.twoPass);
    report.SetWordWrap(o.wordWrap);
    if (!o.language.isEmpty()) {
        report.Language()->SetLanguageID(languageByCode(o.language));
        if (o.footers.isEmpty()) {
            report.Footer()->Clear();
            report.Footer()->Add(TKwAutoPrint::DefaultFooterLine(report.CurrentLanguage()));
        }
    }
    if (o.landscape)
        report.PrinterSetting()->SetOrientation(spoLandscape);
    // Margins of 10 mm, whatever borders the printer has (the "PDF file" printer has none).
    TPrinter* printer = Printer();
    const int dpiX = printer->GetDeviceCaps(LOGPIXELSX), dpiY = printer->GetDeviceCaps(LOGPIXELSY);
    TKwRPageMargins* margins = report.PrinterSetting()->Margins();
    margins->SetByDefault(false);
    margins->SetLeft(dpiX * 10 * 10 / 254);
    margins->SetRight(dpiX * 10 * 10 / 254);
    margins->SetTop(dpiY * 10 * 10 / 254);
    margins->SetBottom(dpiY * 10 * 10 / 254);
    if (!o.headers.isEmpty()) {
        report.Header()->Clear();
        for (const QString& line : o.headers)
            report.Header()->Add(line);
    }
    if (!o.footers.isEmpty()) {
        report.Footer()->Clear();
        for (const QString& line : o.footers)
            report.Footer()->Add(line);
    }
    if (!o.title.isEmpty()) {
        report.KwProperty()->SetTitle(o.title);
        QString text = o.title;
        text.replace(report.MacroChar(), QString(2, report.MacroChar()));
        // A text report prints no once-only lines: its title heads every page.
        const QString kind =
            qobject_cast<TKwPrintText*>(&report) ? QStringLiteral("%A") : QStringLiteral("%O");
        report.Header()->Add(kind + QStringLiteral("%C") + text);
        report.Header()->Add(kind + QStringLiteral(" "));
    }
    if (!o.font.isEmpty())
        applyFont(report.Font(), o.font);
    if (!o.rowStyle.isEmpty())
        report.Style()->SetRowStyle(enumByName<TKwRRowStyle>(o.rowStyle, "rs", "row style"));
}

void addCalculation(TKwPrintData& report, const QString& spec) {
    const QStringList parts = spec.split(QLatin1Char('|'));
    if (parts.size() != 6)
        throw UsageError(QStringLiteral(
            "--calc needs CAPTION|FIELD|nothing,count,sum,average,lowest,highest|RESETGROUP|"
            "CAPTIONCOL|VALUECOL"));
    bool okCaption = false, okValue = false;
    const int captionCol = parts[4].toInt(&okCaption);
    const int valueCol = parts[5].toInt(&okValue);
    if (!okCaption || !okValue || captionCol < 0 || valueCol < 0)
        throw UsageError(QStringLiteral("--calc: the column numbers must be 0 or more"));
    TKwRACalculation* calc = report.Calculations()->Add();
    calc->SetCaption(parts[0]);
    calc->SetFieldName(parts[1]);
    calc->Calculation()->SetCalcType(
        TCalcType(enumByName<TKwRCalculation::TCalcTypeValue>(parts[2], "ct", "calculation")));
    calc->Calculation()->SetResetGroup(parts[3].trimmed());
    calc->Calculation()->SetResetType(parts[3].trimmed().isEmpty() ? rtEndReport : rtEndGroup);
    calc->SetCaptionColNum(captionCol);
    calc->SetFieldColNum(valueCol);
    calc->SetAlignment(taRightJustify);
    calc->Font()->Assign(report.Font());
    calc->Font()->SetStyle(TFontStyles(fsBold));
}

bool isPdf(const QString& output) {
    return QFileInfo(output).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

// Prepares the report; a PDF file is written as the pages are made (the pages that cannot
// be written yet wait in the page store, beyond its memory budget on disk).
void prepare(TKwPrintBaseComponent& report, const QString& output, bool archive) {
    if (!isPdf(output)) {
        report.Prepare();
        return;
    }
    TPdfWriterOptions options = PdfPrinterOptions();
    options.Archive = archive;
    SetPdfPrinterOptions(options);
    report.PrepareToPdf(output);
}

// Writes the prepared report to the output: .pgx or a folder of PNG pages (a PDF file is
// written while preparing).
void writeOutput(TKwPrintBaseComponent& report, const QString& output) {
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (suffix == QLatin1String("pgx")) {
        report.SaveToFile(output);
    } else if (!isPdf(output)) {
        writePagePictures(report, output, [](const TPageInfo& page) {
            return QStringLiteral("page_%1_%2.png")
                .arg(page.PageIndex + 1, 4, 10, QLatin1Char('0'))
                .arg(page.BarIndex + 1);
        });
    }
}

template <class Query = TQuery>
std::unique_ptr<Query> openQuery(const Options& o) {
    if (o.database.isEmpty() || o.sql.isEmpty())
        throw UsageError(QStringLiteral("a query needs --db and --sql"));
    // The report only reads: a statement that would write fails.
    openDatabaseReadOnly(o.database);
    auto query = std::make_unique<Query>();
    query->SetName(QStringLiteral("Query"));
    query->SetDatabaseName(o.database);
    query->SQL().SetText(o.sql);
    for (const QString& param : o.params) {
        const qsizetype eq = param.indexOf(QLatin1Char('='));
        if (eq <= 0)
            throw UsageError(QStringLiteral("--param needs NAME=VALUE"));
        query->ParamByName(param.left(eq))->SetAsString(param.mid(eq + 1));
    }
    query->Open();
    return query;
}

// The pivot of a query: one dimension down, one across (dates binned), a sum in the cells.
struct PivotParts {
    std::unique_ptr<TDecisionQuery> query;
    std::unique_ptr<TDecisionCube> cube;
    std::unique_ptr<TDecisionSource> source;
    std::unique_ptr<TDecisionGrid> grid;
};

PivotParts openPivot(const Options& o) {
    if (o.rows.isEmpty() || o.cols.isEmpty() || o.sum.isEmpty())
        throw UsageError(
            QStringLiteral("--pivot needs --rows FIELD, --cols FIELD[:BIN] and --sum FIELD"));
    PivotParts p;
    p.query = openQuery<TDecisionQuery>(o);
    p.cube = std::make_unique<TDecisionCube>();
    const QStringList cols = o.cols.split(QLatin1Char(':'));
    TCubeDim* rows = p.cube->DimensionMap()->Add();
    rows->SetBaseName(o.rows);
    rows->SetDimensionType(dimDimension);
    TCubeDim* across = p.cube->DimensionMap()->Add();
    across->SetBaseName(cols[0]);
    across->SetDimensionType(dimDimension);
    if (cols.size() > 1)
        across->SetBinType(enumByName<DecisionTypes::TBinType>(cols[1], "bin", "date grouping"));
    TCubeDim* sum = p.cube->DimensionMap()->Add();
    sum->SetBaseName(o.sum);
    sum->SetDimensionType(dimSum);
    p.cube->SetDataSet(p.query.get());
    p.cube->Open();
    p.source = std::make_unique<TDecisionSource>();
    p.source->SetDecisionCube(p.cube.get());
    p.grid = std::make_unique<TDecisionGrid>();
    p.grid->SetDecisionSource(p.source.get());
    p.grid->SetOptions(p.grid->Options() | cgGridLines);
    return p;
}

int runAuto(const QStringList& args, QTextStream& out, QTextStream& err) {
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        auto value = [&]() { return args[++i]; };
        if (arg == QLatin1String("--db") && hasValue)
            o.database = value();
        else if (arg == QLatin1String("--sql") && hasValue)
            o.sql = value();
        else if (arg == QLatin1String("--param") && hasValue)
            o.params << value();
        else if (arg == QLatin1String("--text") && hasValue)
            o.textFile = value();
        else if (arg == QLatin1String("--codepage") && hasValue)
            o.codePage = value();
        else if (arg == QLatin1String("--autofit"))
            o.autoFit = true;
        else if (arg == QLatin1String("--wordwrap"))
            o.wordWrap = true;
        else if (arg == QLatin1String("--recno") && hasValue)
            o.recNo = value();
        else if (arg == QLatin1String("--row-style") && hasValue)
            o.rowStyle = value();
        else if (arg == QLatin1String("--calc") && hasValue)
            o.calcs << value();
        else if (arg == QLatin1String("--language") && hasValue)
            o.language = value();
        else if (arg == QLatin1String("--landscape"))
            o.landscape = true;
        else if (arg == QLatin1String("--title") && hasValue)
            o.title = value();
        else if (arg == QLatin1String("--header") && hasValue)
            o.headers << value();
        else if (arg == QLatin1String("--footer") && hasValue)
            o.footers << value();
        else if (arg == QLatin1String("--font") && hasValue)
            o.font = value();
        else if (arg == QLatin1String("--pivot"))
            o.pivot = true;
        else if (arg == QLatin1String("--rows") && hasValue)
            o.rows = value();
        else if (arg == QLatin1String("--cols") && hasValue)
            o.cols = value();
        else if (arg == QLatin1String("--sum") && hasValue)
            o.sum = value();
        else if (arg == QLatin1String("--two-pass"))
            o.twoPass = true;
        else if (arg == QLatin1String("--pdfa"))
            o.archive = true;
        else if ((arg == QLatin1String("-o") || arg == QLatin1String("--output")) && hasValue)
            o.output = value();
        else {
            err << "kwreport auto: unexpected argument \"" << arg << "\" (kwreport auto --help)\n";
            return ExitUsage;
        }
    }
    if (o.output.isEmpty()) {
        err << "kwreport auto: where to? (-o FILE.pgx, FILE.pdf or a folder)\n";
        return ExitUsage;
    }
    if (o.textFile.isEmpty() == o.sql.isEmpty()) {
        err << "kwreport auto: give either --db and --sql, or --text (kwreport auto --help)\n";
        return ExitUsage;
    }

    QElapsedTimer timer;
    timer.start();
    try {
        std::unique_ptr<TKwAutoPrint> report;
        std::unique_ptr<TQuery> query;
        PivotParts pivot;
        if (o.pivot) {
            pivot = openPivot(o);
            auto grid = std::make_unique<TKwPrintDecisionGrid>();
            grid->SetDecisionGrid(pivot.grid.get());
            // The pivot prints in the grid's own fonts: labels and amounts.
            if (!o.font.isEmpty()) {
                applyFont(pivot.grid->LabelFont(), o.font);
                applyFont(pivot.grid->DataFont(), o.font);
            }
            grid->SetAutoFit(o.autoFit);
            report = std::move(grid);
        } else if (!o.textFile.isEmpty()) {
            auto text = std::make_unique<TKwPrintText>();
            text->SetFileName(o.textFile);
            text->SetCodePage(enumByName<TCodePage>(o.codePage, "cp", "code page"));
            text->Font()->SetName(QStringLiteral("Courier New"));
            text->Font()->SetSize(10);
            report = std::move(text);
        } else {
            query = openQuery(o);
            auto data = std::make_unique<TKwPrintData>();
            data->SetColumnSource(csDataSet);
            data->SetDataSet(query.get());
            data->SetAutoFit(o.autoFit);
            const QString recNo = o.recNo.toLower();
            if (recNo == QLatin1String("first"))
                data->SetPrintRecNo(rnFirstCol);
            else if (recNo == QLatin1String("each"))
                data->SetPrintRecNo(rnFirstColOnEachBar);
            else if (recNo != QLatin1String("none"))
                throw UsageError(QStringLiteral("--recno takes none, first or each"));
            report = std::move(data);
        }
        applyCommon(*report, o);
        if (auto* data = qobject_cast<TKwPrintData*>(report.get())) {
            for (const QString& calc : o.calcs)
                addCalculation(*data, calc);
        }
        prepare(*report, o.output, o.archive);
        if (report->Pages().Count() == 0) {
            if (isPdf(o.output))
                QFile::remove(o.output);
            err << "kwreport auto: nothing to print\n";
            return ExitFailure;
        }
        writeOutput(*report, o.output);
        const int pages = report->GetPageCount(), bars = report->GetBarCount();
        out << pages << (pages == 1 ? " page, " : " pages, ") << bars
            << (bars == 1 ? " bar, " : " bars, ")
            << QString::number(double(timer.elapsed()) / 1000.0, 'f', 2)
            << " s: " << QFileInfo(o.output).absoluteFilePath() << "\n";
    } catch (const UsageError& e) {
        err << "kwreport auto: " << e.Message() << "\n";
        return ExitUsage;
    } catch (const Exception& e) {
        err << "kwreport auto: " << e.Message() << "\n";
        return ExitFailure;
    }
    return ExitOk;
}

const CommandRegistration registration{Command{
    QStringLiteral("auto"),
    QStringLiteral("print a query, a pivot of it or a text file as an auto report"),
    QStringLiteral(
        "Usage: kwreport auto --db ALIAS|FILE.sqlite --sql \"SQL\" [--param NAME=VALUE]...\n"
        "                     [--autofit] [--wordwrap] [--recno none|first|each]\n"
        "                     [--row-style NAME] [--calc "
        "\"CAPTION|FIELD|TYPE|GROUP|CCOL|VCOL\"]...\n"
        "                     [--language en|ru|uk|de|fr|es] [--landscape] [--title TEXT]\n"
        "                     [--header LINE]... [--footer LINE]... [--font NAME,SIZE]\n"
        "                     [--two-pass] [--pdfa] -o OUT\n"
        "       kwreport auto --text FILE [--codepage ansi|ascii] [--wordwrap] -o OUT\n"
        "       kwreport auto --pivot --db ALIAS|FILE.sqlite --sql \"SQL\" --rows FIELD\n"
        "                     --cols FIELD[:year|:quarter|:month] --sum FIELD -o OUT\n\n"
        "Prints the rows of a query (the database is opened for reading only) or the lines\n"
        "of a text file as a table over as many pages and bars as it needs. OUT is a\n"
        "prepared report (.pgx), a PDF printed with the \"PDF file\" printer (.pdf), or a\n"
        "folder that receives one PNG picture per page. --pdfa writes the PDF as PDF/A-2b\n"
        "(for archiving: XMP metadata and an sRGB output intent).\n\n"
        "Header and footer lines take the macros %A (every page), %O (once), %L %C %R\n"
        "(alignment), %D %T %DT (date, time), %PN %PC (page, page count), %BN %BC (bar,\n"
        "bar count), %FB %FT %FF (frame lines), %ITfile %IBfile %IPfile (pictures) and %%;\n"
        "for example --footer \"%A%RPage %PN of %PC\" --two-pass. --calc adds a calculation\n"
        "row: TYPE is nothing, count, sum, average, lowest or highest; with a GROUP field it\n"
        "prints after each group of that field, and every calculation prints after the\n"
        "last row; CCOL and VCOL are the column numbers of the caption and the value.\n"
        "--pivot prints the sums of a query's field per value of one field (down) and of\n"
        "another (across, dates grouped by year, quarter or month), with totals.\n"
        "Row styles: normal, pricelist, msmoney, brick, desert, eggplant, lilac, maple,\n"
        "marine, rose, spruce, wheat.\n"),
    runAuto}};

} // namespace
} // namespace kw::cli
