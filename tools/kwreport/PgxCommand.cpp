// kwreport pgx FILE [--png DIR [--zoom PERCENT]]: what a prepared report holds, and its
// pages as pictures.
#include "Command.h"

#include "platform/core/Exceptions.h"
#include "print/PageImage.h"
#include "print/PgxFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kw::cli {
namespace {

int runPgx(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString fileName;
    QString pngDir;
    int zoom = 100;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--png") && i + 1 < args.size()) {
            pngDir = args[++i];
        } else if (arg == QLatin1String("--zoom") && i + 1 < args.size()) {
            bool ok = false;
            zoom = args[++i].toInt(&ok);
            if (!ok || zoom < 1 || zoom > 1000) {
                err << "kwreport pgx: the zoom must be a percentage from 1 to 1000\n";
                return ExitUsage;
            }
        } else if (fileName.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            fileName = arg;
        } else {
            err << "kwreport pgx: unexpected argument \"" << arg << "\"\n";
            return ExitUsage;
        }
    }
    if (fileName.isEmpty()) {
        err << "kwreport pgx: which file? (kwreport pgx --help)\n";
        return ExitUsage;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "kwreport pgx: cannot open \"" << fileName << "\": " << file.errorString() << "\n";
        return ExitFailure;
    }
    if (!pngDir.isEmpty() && !QDir().mkpath(pngDir)) {
        err << "kwreport pgx: cannot create the folder \"" << pngDir << "\"\n";
        return ExitFailure;
    }

    PgxReader reader(file);
    std::int64_t pagesRead = 0;
    try {
        const PgxHeader header = reader.readHeader();
        out << "File:      " << QFileInfo(fileName).fileName() << "\n";
        out << "Signature: " << header.Signature << "\n";
        out << "Title:     " << header.Title << "\n";
        out << "Author:    " << header.Author << "\n";
        out << "Subject:   " << header.Subject << "\n";
        out << "Keywords:  " << header.Keywords << "\n";
        out << "Pages:     " << header.PageCount << "\n";
        out << "Bars:      " << header.BarCount << "\n";
        out << "Records:   " << header.pageRecordCount() << "\n";
        const QString baseName = QFileInfo(fileName).completeBaseName();
        for (std::int64_t i = 0; i < header.pageRecordCount(); ++i) {
            const PgxPageRecord page = reader.readPage();
            ++pagesRead;
            out << QStringLiteral("Record %1: page %2, bar %3, size %4 x %5, margins %6 %7 %8 "
                                  "%9, picture %10 bytes in %11 records")
                       .arg(i)
                       .arg(page.PageIndex)
                       .arg(page.BarIndex)
                       .arg(page.PageWidth)
                       .arg(page.PageHeight)
                       .arg(page.LeftMargin)
                       .arg(page.RightMargin)
                       .arg(page.TopMargin)
                       .arg(page.BottomMargin)
                       .arg(page.Picture.size())
                       .arg(EmfRecordCount(page.Picture))
                << "\n";
            if (pngDir.isEmpty())
                continue;
            const QString pngName =
                QDir(pngDir).filePath(QStringLiteral("%1_%2_%3.png")
                                          .arg(baseName)
                                          .arg(i / header.BarCount + 1, 3, 10, QLatin1Char('0'))
                                          .arg(i % header.BarCount));
            const QImage image =
                RenderEmfImage(page.Picture, page.PageWidth, page.PageHeight, zoom);
            if (!image.save(pngName, "PNG")) {
                err << "kwreport pgx: cannot write \"" << pngName << "\"\n";
                return ExitFailure;
            }
            out << "  -> " << pngName << "\n";
        }
    } catch (const Exception& e) {
        out.flush();
        err << "kwreport pgx: \"" << fileName << "\" is damaged after " << pagesRead
            << " page records: " << e.Message() << "\n";
        return ExitFailure;
    }
    return ExitOk;
}

const CommandRegistration registration{Command{
    QStringLiteral("pgx"),
    QStringLiteral("show a prepared report (.pgx) and render its pages to PNG"),
    QStringLiteral("Usage: kwreport pgx FILE [--png DIR [--zoom PERCENT]]\n\n"
                   "Prints the document properties, the page and bar counts and every page\n"
                   "record (place, size, margins, picture bytes and EMF record count) of a\n"
                   "prepared report. With --png every page record is also drawn into\n"
                   "DIR/NAME_PAGE_BAR.png (page from 001, bar from 0) at PERCENT of its size (100 "
                   "by default).\n"),
    runPgx}};

} // namespace
} // namespace kw::cli
