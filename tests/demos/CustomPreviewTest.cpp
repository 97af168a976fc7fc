// The custom preview form of the demonstration programs: page and bar navigation with its
// enabled items and count label, the zoom items and buttons, hints in the report's language,
// and the options that reach the preview control.
#include "CustPrev.h"

#include "auto/KwRAuto.h"
#include "lang/KwLang.h"
#include "lang/TextIds.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace kwdemo::test {
namespace {

using namespace kw;

// A string grid report of Rows rows and Cols columns of Width pixels.
struct GridReport {
    TStringGrid grid;
    TKwPrintStringGrid report;
    GridReport(int Rows, int Cols, int Width) {
        grid.SetColCount(Cols);
        grid.SetRowCount(Rows);
        for (int c = 0; c < Cols; ++c) {
            grid.SetColWidths(c, Width);
            for (int r = 0; r < Rows; ++r)
                grid.SetCells(c, r, QStringLiteral("r%1c%2").arg(r).arg(c));
        }
        report.SetAnimatedStatus(false);
        report.SetStringGrid(&grid);
        report.Prepare();
    }
};

TEST(CustomPreviewForm, PageNavigationEnablesItemsAndCountsPages) {
    GridReport source(200, 3, 80);
    const int pages = source.report.GetPageCount();
    ASSERT_GE(pages, 3);
    TfrmCustomPreview form;
    form.SetReport(&source.report);
    form.FormActivate();

    struct Step {
        const char* name;
        std::function<void()> act;
        int page;
        bool prior, next;
    };
    const Step steps[] = {
        {"start", [] {}, 1, false, true},
        {"next button", [&] { form.btnNextPage->click(); }, 2, true, true},
        {"last item", [&] { form.miLastPage->trigger(); }, pages, true, false},
        {"prior item", [&] { form.miPriorPage->trigger(); }, pages - 1, true, true},
        {"first button", [&] { form.btnFirstPage->click(); }, 1, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(form.KwRPreview->PageNumber(), step.page);
        EXPECT_EQ(form.miPriorPage->isEnabled(), step.prior);
        EXPECT_EQ(form.btnPrevPage->isEnabled(), step.prior);
        EXPECT_EQ(form.miNextPage->isEnabled(), step.next);
        EXPECT_EQ(form.btnNextPage->isEnabled(), step.next);
        EXPECT_TRUE(form.miLastPage->isEnabled());
        EXPECT_TRUE(form.miFirstPage->isEnabled());
        EXPECT_EQ(form.lblNumPages->text(),
                  QStringLiteral("page # %1 of %2").arg(step.page).arg(pages));
    }
}

TEST(CustomPreviewForm, BarItemsNeedTwoBars) {
    GridReport narrow(10, 2, 60);
    TfrmCustomPreview form;
    form.SetReport(&narrow.report);
    form.FormActivate();
    ASSERT_EQ(narrow.report.GetBarCount(), 1);
    for (QAction* item : {form.miFirstBar, form.miPriorBar, form.miNextBar, form.miLastBar})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();

    GridReport wide(10, 12, 200);
    ASSERT_GE(wide.report.GetBarCount(), 2);
    form.SetReport(&wide.report);
    form.FormActivate();
    EXPECT_FALSE(form.miPriorBar->isEnabled());
    EXPECT_TRUE(form.miNextBar->isEnabled());
    form.miLastBar->trigger();
    EXPECT_EQ(form.KwRPreview->BarNumber(), wide.report.GetBarCount());
    EXPECT_TRUE(form.miPriorBar->isEnabled());
    EXPECT_FALSE(form.miNextBar->isEnabled());
}

TEST(CustomPreviewForm, ZoomChecksItsItemAndButton) {
    GridReport source(30, 3, 80);
    TfrmCustomPreview form;
    form.resize(900, 700);
    form.SetReport(&source.report);
    form.show();
    struct Case {
        const char* name;
        std::function<int()> zoom;
        QAction* item;
        QToolButton* button; // nullptr: all three up
    };
    const Case cases[] = {
        {"width", [&] { return form.KwRPreview->GetWidthZoom(); }, form.miZoomToWidth,
         form.btnZoomToWidth},
        {"page", [&] { return form.KwRPreview->GetPageZoom(); }, form.miZoomToFit,
         form.btnZoomToFit},
        {"100", [] { return 100; }, form.miZoomTo100, form.btnZoomTo100},
        {"custom", [] { return 37; }, form.miCustomZoom, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.KwRPreview->SetZoom(c.zoom());
        EXPECT_TRUE(c.item->isChecked());
        for (QToolButton* button : {form.btnZoomToFit, form.btnZoomTo100, form.btnZoomToWidth})
            EXPECT_EQ(button->isChecked(), button == c.button);
    }
    form.btnZoomToWidth->click();
    EXPECT_EQ(form.KwRPreview->Zoom(), form.KwRPreview->GetWidthZoom());
    form.miZoomTo100->trigger();
    EXPECT_EQ(form.KwRPreview->Zoom(), 100);
}

TEST(CustomPreviewForm, HintsInTheReportsLanguageAndOptions) {
    GridReport source(30, 3, 80);
    source.report.Language()->SetLanguageID(lnGerman);
    TfrmCustomPreview form;
    form.SetReport(&source.report);
    form.FormActivate();
    EXPECT_EQ(form.btnPrint->toolTip(), LoadLangString(lnGerman, kw::text::PrintOnPrinter));
    EXPECT_EQ(form.btnZoomTo100->toolTip(),
              LoadLangString(lnGerman, kw::text::ScaleLabel) + QStringLiteral(" 100%"));
    EXPECT_EQ(form.btnLastPage->toolTip(), LoadLangString(lnGerman, kw::text::LastPage));
    EXPECT_EQ(form.btnClose->toolTip(), LoadLangString(lnGerman, kw::text::ClosePreview));

    // The checked zoom-by-click item and the control agree from the start.
    EXPECT_TRUE(form.miZoomInc->isChecked());
    EXPECT_EQ(form.KwRPreview->ZoomByClick(), zcInc);
    form.miZoomDec->trigger();
    EXPECT_EQ(form.KwRPreview->ZoomByClick(), zcDec);
    EXPECT_FALSE(form.miZoomInc->isChecked());
    form.miShowMargins->trigger();
    form.miShowGrid->trigger();
    EXPECT_TRUE(form.KwRPreview->ShowMargins());
    EXPECT_TRUE(form.KwRPreview->ShowGrid());
    form.miShowGrid->trigger();
    EXPECT_FALSE(form.KwRPreview->ShowGrid());
}

} // namespace
} // namespace kwdemo::test
