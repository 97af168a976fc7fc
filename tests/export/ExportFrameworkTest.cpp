// The export run, the record interpretation, the cell grid and the registration.
#include "ExportTestSupport.h"

#include "print/ExportRegistry.h"
#include "print/KwProces.h"
#include "print/KwRPESet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace kw;
using namespace kw::exporttest;

namespace {

using Grid = std::vector<std::vector<QString>>;

// The arranged cells as rows of texts ("-" for a filler).
Grid gridOf(TKwRExportAttributes& filter) {
    Grid grid;
    for (std::size_t i = 0; i < filter.Items.size(); ++i) {
        if (i == 0 || TKwRExportAttributes::NewRow(*filter.Items[i - 1], *filter.Items[i]))
            grid.emplace_back();
        const TKwRERecord& cell = *filter.Items[i];
        grid.back().push_back(cell.Width == 0 && cell.Text.isEmpty() ? QStringLiteral("-")
                                                                     : cell.Text);
    }
    return grid;
}

struct Placed {
    int left, top;
    const char* text;
};

} // namespace

class ExportGrid : public ExportFixture {};

TEST_F(ExportGrid, TolerancesDecideColumnsAndRows) {
    struct Case {
        const char* name;
        std::vector<Placed> items;
        int cols, rows;
        Grid grid;
    } cases[] = {
        {"left edges 10 apart share a column",
         {{100, 0, "a"}, {110, 20, "b"}},
         1,
         2,
         {{"a"}, {"b"}}},
        {"left edges 11 apart make two columns",
         {{100, 0, "a"}, {111, 20, "b"}},
         2,
         2,
         {{"a", "-"}, {"-", "b"}}},
        {"tops 5 apart share a row", {{0, 100, "a"}, {50, 105, "b"}}, 2, 1, {{"a", "b"}}},
        // Within a row the left edges decide, whichever item sits a little higher.
        {"a higher item to the right stays right",
         {{50, 100, "b"}, {0, 105, "a"}, {100, 103, "c"}},
         3,
         1,
         {{"a", "b", "c"}}},
        {"tops 6 apart make two rows",
         {{0, 100, "a"}, {50, 106, "b"}},
         2,
         2,
         {{"a", "-"}, {"-", "b"}}},
        // Text at the right of the first row and at the left of the second: a filler in
        // front of the first item, none after the last, where the walk ends.
        {"walk ends on the last item",
         {{200, 0, "r1"}, {0, 50, "l2"}},
         2,
         2,
         {{"-", "r1"}, {"l2"}}},
        {"filler after a lone left cell",
         {{0, 0, "a"}, {0, 50, "c"}, {200, 50, "d"}},
         2,
         2,
         {{"a", "-"}, {"c", "d"}}},
        {"recorded order does not matter",
         {{200, 50, "d"}, {200, 0, "b"}, {0, 50, "c"}, {0, 0, "a"}},
         2,
         2,
         {{"a", "b"}, {"c", "d"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKwRExportAttributes filter;
        for (const Placed& p : c.items)
            addItem(filter, p.left, p.top, QString::fromLatin1(p.text));
        filter.Arrange();
        EXPECT_EQ(filter.ColCount(), c.cols);
        EXPECT_EQ(filter.RowCount(), c.rows);
        EXPECT_EQ(gridOf(filter), c.grid);
    }

    TKwRExportAttributes empty;
    empty.Arrange();
    EXPECT_EQ(empty.ColCount(), 0);
    EXPECT_EQ(empty.RowCount(), 1);
    EXPECT_TRUE(empty.Items.empty());
}

TEST_F(ExportGrid, FillerCellsTakeTheirColumnEdgeRowTopAndTheNextItemsLook) {
    TKwRExportAttributes filter;
    addItem(filter, 300, 40, QStringLiteral("x"), QStringLiteral("Courier New"), 14).Color =
        TColor(0x00FF00);
    filter.Items.back()->Alignment = 2;
    addItem(filter, 20, 80, QStringLiteral("y"));
    filter.Arrange();
    ASSERT_EQ(filter.Items.size(), 3u);
    const TKwRERecord& filler = *filter.Items[0];
    EXPECT_EQ(filler.Text, QString());
    EXPECT_EQ(filler.Left, 20);
    EXPECT_EQ(filler.Top, 40);
    EXPECT_EQ(filler.Width, 0);
    EXPECT_EQ(filler.Height, 0);
    EXPECT_EQ(filler.Font()->Name(), "Courier New");
    EXPECT_EQ(filler.Font()->Size(), 14);
    EXPECT_EQ(filler.Color, TColor(0x00FF00));
    EXPECT_EQ(filler.Alignment, 2);
}

// Many rows with drifting positions and gaps: every text is kept and every gap filled.
TEST_F(ExportGrid, LargeIrregularPageKeepsEveryText) {
    TKwRExportAttributes filter;
    QStringList texts;
    for (int row = 0; row < 200; ++row)
        for (int col = 0; col < 7; ++col) {
            if ((row * 7 + col) % 5 == 3)
                continue;
            const QString text = QStringLiteral("r%1c%2").arg(row).arg(col);
            addItem(filter, col * 90 + (row * 13 + col * 7) % 9, row * 18 + (col % 3), text);
            texts << text;
        }
    filter.Arrange();
    QStringList seen;
    for (const auto& item : filter.Items)
        if (!item->Text.isEmpty())
            seen << item->Text;
    std::sort(texts.begin(), texts.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, texts);
    EXPECT_EQ(filter.ColCount(), 7);
    EXPECT_EQ(filter.RowCount(), 200);
    EXPECT_EQ(int(filter.Items.size()), 200 * 7);
}

// --- record interpretation -----------------------------------------------------------------

TEST_F(ExportGrid, RecordsGiveItemsWithFontColoursAlignmentAndEnlargedBounds) {
    for (bool advances : {false, true}) {
        SCOPED_TRACE(advances ? "text records with advances" : "text records without");
        TMetafile page;
        page.SetWidth(400);
        page.SetHeight(300);
        {
            TMetafileCanvas canvas(&page, nullptr);
            canvas.SetAlwaysWriteAdvances(advances);
            canvas.Font()->SetName(QStringLiteral("Courier New"));
            canvas.Font()->SetSize(12);
            canvas.Font()->SetStyle(TFontStyles(fsBold) | fsUnderline);
            canvas.Font()->SetColor(clRed);
            canvas.Brush()->SetColor(TColor(0x00FFFF));
            canvas.TextOut(65, 32, QStringLiteral("Größe Ж"));
            canvas.SetTextAlign(TA_RIGHT);
            canvas.TextOut(300, 100, QStringLiteral("right"));
            canvas.SetTextAlign(TA_CENTER);
            canvas.TextOut(300, 150, QStringLiteral("centre"));
            canvas.SetTextAlign(TA_UPDATECP);
            canvas.TextOut(10, 200, QStringLiteral("current position"));
        }
        TKwRExportAttributes filter;
        filter.OffsetX = 1000;
        filter.OffsetY = 2000;
        EnumEnhMetaFile(page.Data(), [&](EmfHandleTable& table, const EmfRecord& r) {
            filter.ProcessRecord(table, r, table.Count());
            return true;
        });
        ASSERT_EQ(filter.Items.size(), 4u);
        const TKwRERecord& first = *filter.Items[0];
        EXPECT_EQ(first.Text, QStringLiteral("Größe Ж"));
        EXPECT_EQ(first.Left, 1000 + 65 - 1);
        EXPECT_EQ(first.Top, 2000 + 32 - 1);
        EXPECT_GT(first.Width, 40);
        EXPECT_EQ(first.Font()->Name(), "Courier New");
        EXPECT_EQ(first.Font()->Size(), 12);
        EXPECT_EQ(first.Font()->Style(), TFontStyles(fsBold) | fsUnderline);
        EXPECT_EQ(first.Font()->Color(), clRed);
        EXPECT_EQ(first.Color, TColor(0x00FFFF));
        EXPECT_EQ(first.Alignment, 0);
        EXPECT_EQ(filter.Items[1]->Alignment, 1);
        EXPECT_EQ(filter.Items[2]->Alignment, 2);
        // The update-current-position flag is no alignment.
        EXPECT_EQ(filter.Items[3]->Alignment, 0);
    }
}

// --- the export run ------------------------------------------------------------------------

namespace {

// Records what the run calls, to check the protocol without a format.
class TProtocolExport : public TKwRExport {
    Q_OBJECT
public:
    static inline QStringList calls;
    static inline QList<QPoint> offsets;
    static inline QSize frame;
    static inline QString author;
    void BeginExport() override {
        calls << QStringLiteral("begin");
        frame = QSize(Width, Height);
        author = Author;
    }
    void EndExport() override { calls << QStringLiteral("end"); }
    void BeginPage(int P, int B) override {
        calls << QStringLiteral("page %1.%2").arg(P).arg(B);
        const ProgressInfo progress = CurrentProgress();
        if (progress.Open)
            calls << progress.Caption + QLatin1String(": ") + progress.Status +
                         QStringLiteral(" %1/%2").arg(progress.Position).arg(progress.Max);
    }
    void ProcessRecord(EmfHandleTable&, const EmfRecord& r, int) override {
        if (r.Type == EMR_HEADER)
            offsets << QPoint(OffsetX, OffsetY);
    }
    void SaveToFile(const QString& FileName) override {
        calls << QStringLiteral("save ") + QFileInfo(FileName).fileName();
    }
};

std::vector<std::vector<Cell>> pagesOf(int n, const QString& prefix) {
    std::vector<std::vector<Cell>> pages;
    for (int i = 0; i < n; ++i)
        pages.push_back({Cell{96, 100, prefix + QString::number(i + 1)}});
    return pages;
}

} // namespace

TEST_F(ExportGrid, RunCallsTheFilterPageByPageWithFrameAndOffsets) {
    CellReport report;
    report.bars = {pagesOf(3, QStringLiteral("p")), pagesOf(3, QStringLiteral("q"))};
    report.KwProperty()->SetAuthor(QStringLiteral("Ann"));
    report.Prepare();
    report.SetCurPage(0);
    const int w = report.FindPage(0, 0)->PageWidth();
    const int h = report.FindPage(0, 0)->PageHeight();

    // Pages 2 and 3 into one file: a frame two page heights high, two bars wide, the pages
    // stacked in their order.
    TProtocolExport::calls.clear();
    TProtocolExport::offsets.clear();
    const QStringList written = ExportPages(report, path(QStringLiteral("REPORT.TXT")), false,
                                            classOf<TProtocolExport>(), {"2", "3"});
    EXPECT_EQ(TProtocolExport::frame, QSize(2 * w, 2 * h));
    EXPECT_EQ(TProtocolExport::author, "Ann");
    EXPECT_EQ(TProtocolExport::calls, QStringList({"begin", "page 1.0", "page 1.1", "page 2.0",
                                                   "page 2.1", "save REPORT.TXT", "end"}));
    EXPECT_EQ(TProtocolExport::offsets,
              QList<QPoint>({QPoint(0, 0), QPoint(w, 0), QPoint(0, h), QPoint(w, h)}));
    EXPECT_EQ(written, QStringList{path(QStringLiteral("REPORT.TXT"))});

    // One file per page: numbered names, the frame of one page, no offsets.
    TProtocolExport::calls.clear();
    TProtocolExport::offsets.clear();
    ExportPages(report, path(QStringLiteral("REPORT.CSV")), true, classOf<TProtocolExport>(),
                {"1", "3"});
    EXPECT_EQ(TProtocolExport::frame, QSize(w, h));
    EXPECT_EQ(
        TProtocolExport::calls,
        QStringList({"begin", "page 0.0", "save REPORT0_0.CSV", "page 0.1", "save REPORT0_1.CSV",
                     "page 2.0", "save REPORT2_0.CSV", "page 2.1", "save REPORT2_1.CSV", "end"}));
    EXPECT_EQ(TProtocolExport::offsets, QList<QPoint>(4, QPoint(0, 0)));
}

TEST_F(ExportGrid, RunShowsItsProgressWhenAnimated) {
    CellReport report;
    report.bars = {pagesOf(2, QStringLiteral("p")), pagesOf(2, QStringLiteral("q"))};
    report.KwProperty()->SetTitle(QStringLiteral("Stock"));
    report.Prepare();
    report.SetAnimatedStatus(true);
    TProtocolExport::calls.clear();
    ExportPages(report, path(QStringLiteral("p.txt")), false, classOf<TProtocolExport>(), {"2"});
    EXPECT_EQ(TProtocolExport::calls,
              QStringList({"begin", "page 1.0", "Stock: Exporting page 2 of bar 1… 2/4", "page 1.1",
                           "Stock: Exporting page 2 of bar 2… 3/4", "save p.txt", "end"}));
    EXPECT_FALSE(CurrentProgress().Open);
}

TEST_F(ExportGrid, NumberedFileNames) {
    struct Case {
        const char* name;
        int page, bar;
        const char* expected;
    } cases[] = {
        {"REPORT.TXT", 3, 0, "REPORT3_0.TXT"},
        {"REPORT.CSV", 2, 1, "REPORT2_1.CSV"},
        {"/tmp/out/report", 0, 0, "/tmp/out/report0_0"},
        {"/tmp/v1.2/report", 1, 0, "/tmp/v1.2/report1_0"},
        {"a.b.pdf", 10, 2, "a.b10_2.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportPageFileName(QString::fromLatin1(c.name), c.page, c.bar),
                  QString::fromLatin1(c.expected));
}

TEST_F(ExportGrid, FilesThatCannotBeCreatedRaiseAndFilesWrittenBeforeStay) {
    CellReport report;
    report.bars = {pagesOf(2, QStringLiteral("p"))};
    report.Prepare();
    EXPECT_THROW(ExportPages(report, path(QStringLiteral("missing/dir/out.csv")), false,
                             classOf<TKwRExportToCSV>(), {"1", "2"}),
                 EFCreateError);
    // The second page's file cannot be created: the first one stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out1_0.txt")));
    EXPECT_THROW(ExportPages(report, path(QStringLiteral("out.txt")), true,
                             classOf<TKwRExportToText>(), {"1", "2"}),
                 EFCreateError);
    EXPECT_EQ(test::readFile(path(QStringLiteral("out0_0.txt"))).trimmed(), "p1");
}

// --- registration and the setup dialog -----------------------------------------------------

TEST_F(ExportGrid, FiltersAreRegisteredInOrderAndListedByTheSetupDialog) {
    QStringList classes;
    for (const TKwRRegisterExport& entry : ExportFilters())
        classes << entry.ClassName + QLatin1Char(':') + entry.Extension;
    EXPECT_EQ(
        classes,
        QStringList({"TKwRExportToText:TXT", "TKwRExportToCSV:CSV", "TKwRExportToEMF:EMF",
                     "TKwRExportToWMF:WMF", "TKwRExportToHTML:HTML", "TKwRExportToXML:XML",
                     "TKwRExportToExcel:XLS", "TKwRExportToLotus:WK1", "TKwRExportToQuattroPro:WQ1",
                     "TKwRExportToRTF:RTF", "TKwRExportToPDF:PDF", "TKwRExportToVectorPDF:PDF"}));

    TfrmPrintSetup dialog(TPrintSetupMode::Export, lnEnglish);
    dialog.FillExportTypes();
    QStringList texts;
    for (int i = 1; i < dialog.cbExportType->count(); ++i)
        texts << dialog.cbExportType->itemText(i);
    // The dialog names each of the library's filters by the type of file it writes.
    EXPECT_EQ(texts, QStringList({"Plain text", "CSV (comma-separated values)", "EMF picture",
                                  "WMF picture", "HTML web page", "XML document", "Excel worksheet",
                                  "Lotus 1-2-3 worksheet", "Quattro Pro worksheet", "RTF document",
                                  "PDF (text only)", "PDF (vector, embedded fonts)"}));
    // Registering again keeps one entry per filter.
    RegisterExportFilters();
    EXPECT_EQ(ExportFilters().size(), std::size_t(classes.size()));
}

TEST_F(ExportGrid, SaveThroughTheSetupDialogRunsTheChosenFilter) {
    CellReport report;
    report.bars = {pagesOf(3, QStringLiteral("page "))};
    report.Prepare();
    const QString file = path(QStringLiteral("chosen.csv"));
    SetDialogTestHook([&](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmPrintSetup&>(d);
        const int csv =
            dialog.cbExportType->findText(QStringLiteral("CSV (comma-separated values)"));
        ASSERT_GT(csv, 0);
        dialog.cbExportType->setCurrentIndex(csv);
        dialog.edFileName->setText(file);
        dialog.cbSeparateFile->setChecked(true);
        dialog.rbOdd->setChecked(true);
        dialog.accept();
    });
    report.Save();
    SetDialogTestHook(nullptr);
    EXPECT_EQ(test::readFile(path(QStringLiteral("chosen0_0.csv"))), "page 1");
    EXPECT_EQ(test::readFile(path(QStringLiteral("chosen2_0.csv"))), "page 3");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("chosen1_0.csv"))));
}

#include "ExportFrameworkTest.moc"
