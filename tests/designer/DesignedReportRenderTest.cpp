// A report saved from the designer window and rendered by `kwreport render`: unchanged, it
// gives the pages it gave before it was opened; with an element moved, the printed column
// moves with it.

#include "TestSupport.h"

#include "designer/DesignSurface.h"
#include "designer/KwDesign.h"
#include "designer/ReportDesigner.h"
#include "platform/classes/Registry.h"
#include "platform/data/Database.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kw {
namespace {

const QString kCustomers =
    QStringLiteral("Customers=SELECT * FROM CUSTOMER WHERE Country = 'USA' ORDER BY Company");

// Renders Definition on the sample database to Output (a folder of PNG pages or a PDF).
void render(const QString& Definition, const QString& Output) {
    QByteArray output;
    ASSERT_EQ(test::runProgram(QStringLiteral(KW_TOOL_PATH),
                               {QStringLiteral("render"), Definition, QStringLiteral("--db"),
                                sampleDatabasePath(), QStringLiteral("--dataset"), kCustomers,
                                QStringLiteral("-o"), Output},
                               &output),
              0)
        << output.toStdString();
}

// The bytes of every page picture in Folder, in page order.
QList<QByteArray> pagePictures(const QString& Folder) {
    QList<QByteArray> pages;
    const QDir dir(Folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        pages.append(test::readFile(dir.filePath(name)));
    return pages;
}

// The left edge, in points, of the first word Word on the first page of Pdf (-1 if none).
double firstWordLeft(const QString& Pdf, const QString& Word) {
    QByteArray boxes;
    if (test::runProgram(QStringLiteral("pdftotext"),
                         {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                          QStringLiteral("-l"), QStringLiteral("1"), Pdf, QStringLiteral("-")},
                         &boxes) != 0)
        return -1;
    for (const QByteArray& line : boxes.split('\n')) {
        const int start = line.indexOf('>');
        if (!line.trimmed().startsWith("<word") || start < 0)
            continue;
        const QString text = QString::fromUtf8(line.mid(start + 1, line.indexOf("</") - start - 1));
        if (text != Word)
            continue;
        const int x = line.indexOf("xMin=\"");
        return line.mid(x + 6, line.indexOf('"', x + 6) - x - 6).toDouble();
    }
    return -1;
}

// Opens Definition in the designer window, lets Edit change the report there, and saves it
// with the window's Save button to Saved.
void designAndSave(const QString& Definition, const QString& Saved,
                   const std::function<void(TfrmReportDesigner&)>& Edit) {
    TKwReport report;
    report.LoadReportFromFile(Definition);
    TKwRDesigner designer;
    designer.SetReport(&report);
    TfrmReportDesigner window(&designer);
    window.show();
    Edit(window);
    SetDialogTestHook([&](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(Saved);
            dialog.accept();
        }
    });
    window.btnSaveToFile->click();
    SetDialogTestHook(nullptr);
    window.close();
}

TEST(DesignedReport, SavedUnchangedItRendersTheSamePagesAndMovedItMovesTheColumn) {
    const QString database = sampleDatabasePath();
    if (database.isEmpty())
        GTEST_SKIP() << "the sample database is not built";
    QTemporaryDir dir;
    TRegistry::SetStorageFile(dir.filePath(QStringLiteral("registry.ini")));
    RegisterReportClasses();
    const QString original = test::binaryPath(QStringLiteral("data/reports/SimpleLst.kwr"));

    const QString unchanged = dir.filePath(QStringLiteral("unchanged.kwr"));
    designAndSave(original, unchanged, [](TfrmReportDesigner&) {});
    ASSERT_TRUE(QFileInfo::exists(unchanged));
    render(original, dir.filePath(QStringLiteral("before")));
    render(unchanged, dir.filePath(QStringLiteral("after")));
    const QList<QByteArray> before = pagePictures(dir.filePath(QStringLiteral("before")));
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(pagePictures(dir.filePath(QStringLiteral("after"))), before);

    // The company column of the detail band moved 30 pixels to the right with the keyboard.
    const QString moved = dir.filePath(QStringLiteral("moved.kwr"));
    designAndSave(original, moved, [](TfrmReportDesigner& window) {
        TKwReport* report = window.Report();
        TKwRControl* company = report->Bands(report->FindBand(btDetail))->Control(1);
        ASSERT_EQ(company->property("Expression").toString(), QStringLiteral("Company"));
        window.Surface()->SetSelected(company, true);
        for (int i = 0; i < 30; ++i)
            window.Surface()->DialogKey(Qt::Key_Right, Qt::ShiftModifier);
    });
    render(moved, dir.filePath(QStringLiteral("moved")));
    const QList<QByteArray> movedPages = pagePictures(dir.filePath(QStringLiteral("moved")));
    EXPECT_EQ(movedPages.size(), before.size());
    EXPECT_NE(movedPages, before);

    if (test::haveProgram(QStringLiteral("pdftotext"))) {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("designed-report"));
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        QString word;
        {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral(
                "SELECT Company FROM CUSTOMER WHERE Country = 'USA' ORDER BY Company")));
            ASSERT_TRUE(query.next());
            word = query.value(0).toString().section(QLatin1Char(' '), 0, 0);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("designed-report"));
        render(original, dir.filePath(QStringLiteral("before.pdf")));
        render(moved, dir.filePath(QStringLiteral("moved.pdf")));
        const double left = firstWordLeft(dir.filePath(QStringLiteral("before.pdf")), word);
        const double movedLeft = firstWordLeft(dir.filePath(QStringLiteral("moved.pdf")), word);
        ASSERT_GT(left, 0) << word.toStdString();
        // 30 screen pixels are 22.5 points at 96 pixels per inch.
        EXPECT_NEAR(movedLeft - left, 22.5, 3.0);
    }
    TRegistry::SetStorageFile(QString());
}

// `kwreport design --grab` draws the window with the elements named by --select chosen
// (their handles change the picture); a name that finds nothing, and the window without a
// display, are refused with what is wrong.
TEST(DesignCommand, SelectsNamedElementsAndRefusesWhatItCannotDo) {
    const QString definition = test::binaryPath(QStringLiteral("data/reports/SimpleLst.kwr"));
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QStringList select;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, 0, "Window picture"},
        {"by type and number", {QStringLiteral("--select"), QStringLiteral("Detail:1")}, 0, ""},
        {"all of a band by number",
         {QStringLiteral("--select"), QStringLiteral("2:*"), QStringLiteral("--select"),
          QStringLiteral("btPageFooter:1")},
         0,
         ""},
        {"unknown band",
         {QStringLiteral("--select"), QStringLiteral("Nope:1")},
         2,
         "no band \"Nope\""},
        {"unknown element",
         {QStringLiteral("--select"), QStringLiteral("Detail:99")},
         2,
         "no element \"99\""},
        {"no element part",
         {QStringLiteral("--select"), QStringLiteral("Detail")},
         2,
         "--select needs BAND:ELEMENT"},
    };
    QList<QByteArray> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString png = dir.filePath(QStringLiteral("%1.png").arg(pictures.size()));
        QByteArray output;
        EXPECT_EQ(test::runProgram(QStringLiteral(KW_TOOL_PATH),
                                   QStringList{QStringLiteral("design"), definition,
                                               QStringLiteral("--grab"), png} +
                                       c.select,
                                   &output),
                  c.status)
            << output.toStdString();
        EXPECT_TRUE(output.contains(c.message)) << output.toStdString();
        if (c.status == 0)
            pictures.append(test::readFile(png));
    }
    ASSERT_EQ(pictures.size(), 3);
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
    // Without --grab the window needs a display, which the offscreen platform is not.
    QByteArray output;
    EXPECT_EQ(test::runProgram(QStringLiteral(KW_TOOL_PATH), {QStringLiteral("design"), definition},
                               &output),
              1);
    EXPECT_TRUE(output.contains("needs a display")) << output.toStdString();
}

} // namespace
} // namespace kw
