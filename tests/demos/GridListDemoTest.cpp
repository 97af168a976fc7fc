// The list-view demonstration: its data against the sample database, the description of the
// chosen report, the language and two-colour choices on all six reports, the text report
// asking for its file, the custom preview form, and the pages of every report's preview.
#include "DemoTestSupport.h"

#include "CustPrev.h"
#include "gridlistdemo/MainForm.h"

#include "platform/graphics/Color.h"
#include "preview/Preview.h"
#include "print/PageImage.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace kwdemo::test {
namespace {

using namespace kwdemo::gridlist;

const QString joinCount = QStringLiteral(
    "SELECT COUNT(*) FROM PARTS, ITEMS, ORDERS, CUSTOMER WHERE (ORDERS.CustNo = "
    "CUSTOMER.CustNo) AND (ITEMS.OrderNo = ORDERS.OrderNo) AND (PARTS.PartNo = ITEMS.PartNo)");

// Previews the chosen report and keeps what the preview window showed.
struct PreviewRun {
    kw::TKwPrintBaseComponent* report = nullptr;
    int pages = 0;
    std::vector<QString> seen;
};

PreviewRun previewChosen(TfrmMain& form, const QString& textFile = QString()) {
    PreviewRun run;
    DialogHook hook([&](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            if (textFile.isEmpty()) {
                dialog.reject();
                return;
            }
            files->selectFile(textFile);
            dialog.accept();
            return;
        }
        if (auto* window = qobject_cast<kw::TfrmKwPreview*>(&dialog)) {
            run.report = window->Report();
            run.pages = window->Report()->GetPageCount();
        } else if (auto* custom = qobject_cast<TfrmCustomPreview*>(&dialog)) {
            run.report = custom->Report();
            run.pages = custom->Report()->GetPageCount();
        }
        dialog.reject();
    });
    form.btnPreview->click();
    run.seen = hook.seen;
    return run;
}

TEST(GridListDemo, StartsWithTheJoinInTheGrid) {
    TfrmMain form;
    ASSERT_TRUE(form.qryExample->Active());
    EXPECT_EQ(form.qryExample->RecordCount(), sqlCount(joinCount));
    EXPECT_EQ(form.DBGrid->Columns()->Count(), form.qryExample->FieldCount());
    kw::TColumn* custNo = form.DBGrid->Columns()->Items(0);
    EXPECT_EQ(custNo->FieldName(), QStringLiteral("CustNo"));
    EXPECT_EQ(custNo->Color(), kw::clYellow);
    EXPECT_TRUE(custNo->Font()->Style().testFlag(kw::fsBold));
    EXPECT_EQ(form.size(), TfrmMain::ClientSize());
}

TEST(GridListDemo, ChoosingAReportShowsItsDescriptionAndData) {
    TfrmMain form;
    struct Case {
        TReportItem item;
        QWidget* dataPage;
        const char* mentions;
    };
    const Case cases[] = {{riDBGrid, form.tsDBGrid, "grid"},
                          {riDataSet, form.tsDBGrid, "csDataSet"},
                          {riDataSetGrouping, form.tsDBGrid, "group"},
                          {riStringGrid, form.tsStringGrid, "string grid"},
                          {riTextFile, nullptr, "text file"},
                          {riListView, form.tsListView, "list view"}};
    std::set<QString> texts;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.item));
        form.pcMode->setCurrentWidget(form.tsListView);
        form.SelectReport(c.item);
        const QString text = form.memoDescription->toPlainText();
        EXPECT_EQ(text, form.Component(c.item)->KwProperty()->Comments()->toStringList().join(
                            QLatin1Char('\n')));
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.mentions), Qt::CaseInsensitive));
        EXPECT_GE(text.count(QStringLiteral("\n\n")), 2); // several paragraphs
        texts.insert(text);
        EXPECT_EQ(form.pcMode->currentWidget(), form.tsDescription);
        for (QWidget* page : {form.tsDBGrid, form.tsStringGrid, form.tsListView})
            EXPECT_EQ(form.pcMode->isTabVisible(form.pcMode->indexOf(page)), page == c.dataPage);
    }
    EXPECT_EQ(texts.size(), std::size(cases));
}

TEST(GridListDemo, AutodetectLeavesTheLanguageNumbers) {
    TfrmMain form;
    struct Step {
        int item;
        bool autoDetect;
        kw::TKwRLangID language;
    };
    const Step steps[] = {{4, false, kw::lnGerman},
                          {0, true, kw::lnGerman},
                          {6, false, kw::lnSpanish},
                          {0, true, kw::lnSpanish},
                          {1, false, kw::lnEnglish}};
    for (const Step& step : steps) {
        form.SelectLanguage(step.item);
        for (int i = 0; i < riCount; ++i) {
            SCOPED_TRACE(QStringLiteral("item %1, report %2").arg(step.item).arg(i).toStdString());
            EXPECT_EQ(form.Component(i)->Language()->AutoDetect(), step.autoDetect);
            EXPECT_EQ(form.Component(i)->Language()->LanguageID(), step.language);
        }
    }
}

TEST(GridListDemo, TwoColourModeOnEveryReportAndBack) {
    TfrmMain form;
    form.SetTwoColoring(true);
    for (int i = 0; i < riCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(form.Component(i)->Style()->RowStyle(), kw::rsPriceList);
        EXPECT_EQ(form.Component(i)->Style()->OddColor(), kw::cl3DLight);
        EXPECT_EQ(form.Component(i)->Style()->EvenColor(), kw::TColor(0xFFFFFF));
    }
    form.SetTwoColoring(false);
    for (int i = 0; i < riCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(form.Component(i)->Style()->RowStyle(), kw::rsNormal);
        // Each report's own colours again: shaded odd rows only for the grid report.
        EXPECT_EQ(form.Component(i)->Style()->OddColor(),
                  i == riDBGrid ? kw::cl3DLight : kw::clWhite);
        EXPECT_EQ(form.Component(i)->Style()->EvenColor(), kw::clWhite);
    }
}

// Pixels of the first page in the colour of the price-list style's shaded rows.
int shadedPixels(const kw::TKwPrintBaseComponent& report) {
    const QImage page = kw::RenderPageImage(*report.FindPage(0, 0));
    const QRgb shade = kw::toQColor(kw::cl3DLight).rgb();
    int count = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            count += page.pixel(x, y) == shade ? 1 : 0;
    }
    return count;
}

TEST(GridListDemo, TwoColourModeShadesThePrintedRows) {
    TfrmMain form;
    form.SetRandomSeed(3);
    for (TReportItem item : {riStringGrid, riListView}) {
        SCOPED_TRACE(int(item));
        form.SelectReport(item);
        // The same contents printed plain and in two colours: the shaded rows add area in
        // the shading colour (grid lines and fixed cells may share it).
        PreviewRun run = previewChosen(form);
        ASSERT_TRUE(run.report);
        const int plain = shadedPixels(*run.report);
        form.SetTwoColoring(true);
        run = previewChosen(form);
        ASSERT_TRUE(run.report);
        EXPECT_GT(shadedPixels(*run.report), plain + 20000);
        form.SetTwoColoring(false);
        run = previewChosen(form);
        // Back to plain rows: the shaded area is gone. The edges of smoothed glyphs can hit
        // the shading colour by chance, so a few stray pixels either way are allowed.
        EXPECT_NEAR(shadedPixels(*run.report), plain, 200);
    }
}

TEST(GridListDemo, TextReportAsksForItsFileOnEveryPreview) {
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const int lines = 150;
    for (int i = 1; i <= lines; ++i)
        file.write(QStringLiteral("Line %1 of the shipping notes\r\n")
                       .arg(i, 3, 10, QLatin1Char('0'))
                       .toLatin1());
    file.close();

    TfrmMain form;
    form.SelectReport(riTextFile);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const PreviewRun run = previewChosen(form, fileName);
        ASSERT_EQ(run.seen, (std::vector<QString>{QStringLiteral("QFileDialog"),
                                                  QStringLiteral("kw::TfrmKwPreview")}));
        const std::vector<int> rows = rowsPerPage(*run.report, [](const QString& text) {
            return text.startsWith(QStringLiteral("Line "));
        });
        EXPECT_EQ(sum(rows), lines);
        EXPECT_EQ(int(rows.size()), run.pages);
        EXPECT_GE(run.pages, 2);
        for (int count : rows)
            EXPECT_GT(count, 0);
    }
    // Cancelled: no preview.
    const PreviewRun cancelled = previewChosen(form);
    EXPECT_EQ(cancelled.seen, std::vector<QString>{QStringLiteral("QFileDialog")});
    // A file that is not text: the error is shown in a warning box, and the program goes on.
    const QString binary = dir.filePath(QStringLiteral("picture.bin"));
    QFile data(binary);
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    data.close();
    const PreviewRun refused = previewChosen(form, binary);
    EXPECT_EQ(refused.seen,
              (std::vector<QString>{QStringLiteral("QFileDialog"), QStringLiteral("QMessageBox")}));
    EXPECT_EQ(previewChosen(form, fileName).seen.back(), QStringLiteral("kw::TfrmKwPreview"));
}

TEST(GridListDemo, DataReportsPrintEveryRecordOfTheJoin) {
    TfrmMain form;
    const int records = sqlCount(joinCount);
    const QStringList custNos = sqlColumn(QStringLiteral("SELECT DISTINCT CustNo FROM ORDERS"));
    const std::set<QString> known(custNos.begin(), custNos.end());
    for (TReportItem item : {riDBGrid, riDataSet, riDataSetGrouping}) {
        SCOPED_TRACE(int(item));
        form.SelectReport(item);
        const PreviewRun run = previewChosen(form);
        ASSERT_EQ(run.report, form.Component(item));
        const std::vector<int> rows =
            rowsPerPage(*run.report, [&](const QString& text) { return known.count(text) > 0; });
        EXPECT_EQ(sum(rows), records);
        EXPECT_EQ(int(rows.size()), run.pages);
        for (int count : rows)
            EXPECT_GT(count, 0);
        EXPECT_GT(run.report->GetBarCount(), 1);
    }
    // The grouping report adds its totals: one customer total per customer with orders.
    const kw::TKwPrintBaseComponent& grouped = *form.kwrAutoDSCalc;
    int totals = 0;
    for (int page = 0; page < grouped.GetPageCount(); ++page) {
        for (const PageText& t : shownTexts(*grouped.FindPage(page, 0)))
            totals += t.text == QStringLiteral("Total by customer:") ? 1 : 0;
    }
    EXPECT_EQ(totals,
              sqlCount(QStringLiteral("SELECT COUNT(DISTINCT ORDERS.CustNo) FROM ORDERS, ITEMS "
                                      "WHERE ITEMS.OrderNo = ORDERS.OrderNo")));
}

TEST(GridListDemo, RandomGridAndListPrintEveryRow) {
    TfrmMain form;
    form.SetRandomSeed(7);
    form.SelectReport(riStringGrid);
    const int gridRows = form.StringGrid->RowCount();
    const int fixedRows = form.StringGrid->FixedRows();
    ASSERT_GT(gridRows, 1);
    PreviewRun run = previewChosen(form);
    ASSERT_EQ(run.report, form.kwrAutoStringGrid.get());
    const QRegularExpression random(QStringLiteral("^Random\\d+$"));
    std::vector<int> rows = rowsPerPage(
        *run.report, [&](const QString& text) { return random.match(text).hasMatch(); });
    // The fixed row heads every page.
    EXPECT_EQ(sum(rows), gridRows - fixedRows + run.pages * fixedRows);
    EXPECT_EQ(int(rows.size()), run.pages);

    form.SelectReport(riListView);
    const int items = form.ListView->Items().Count();
    EXPECT_GE(items, 101);
    EXPECT_LE(items, 200);
    EXPECT_GE(form.ListView->Columns()->Count(), 6);
    run = previewChosen(form);
    ASSERT_EQ(run.report, form.kwrAutoListView.get());
    const QRegularExpression item(QStringLiteral("^Item\\d+$"));
    rows =
        rowsPerPage(*run.report, [&](const QString& text) { return item.match(text).hasMatch(); });
    EXPECT_EQ(sum(rows), items);
    EXPECT_EQ(int(rows.size()), run.pages);
    for (int count : rows)
        EXPECT_GT(count, 0);

    // Coming back to the window gives the list new contents.
    const QString before = form.ListView->Items().Item(0)->SubItems().Text() +
                           QString::number(form.ListView->Columns()->Items(0)->Width()) +
                           QString::number(items);
    form.ReportChanged();
    const QString after = form.ListView->Items().Item(0)->SubItems().Text() +
                          QString::number(form.ListView->Columns()->Items(0)->Width()) +
                          QString::number(form.ListView->Items().Count());
    EXPECT_NE(before, after);
}

TEST(GridListDemo, CustomPreviewFormTakesOverForEveryReport) {
    TfrmMain form;
    form.cbCustomPreview->setChecked(true);
    for (TReportItem item : {riDataSetGrouping, riStringGrid, riListView}) {
        SCOPED_TRACE(int(item));
        form.SelectReport(item);
        const PreviewRun run = previewChosen(form);
        EXPECT_EQ(run.seen, std::vector<QString>{QStringLiteral("kwdemo::TfrmCustomPreview")});
        EXPECT_EQ(run.report, form.Component(item));
    }
    form.cbCustomPreview->setChecked(false);
    form.SelectReport(riListView);
    EXPECT_EQ(previewChosen(form).seen, std::vector<QString>{QStringLiteral("kw::TfrmKwPreview")});
}

} // namespace
} // namespace kwdemo::test
