// The standard preview window: scale combo and zoom buttons, navigation by buttons, keys
// and number edits, the bar controls, the lens, the find bar, texts, the commands that
// replace the pages, and opening the window from a print component.
#include "PreviewFixture.h"

#include "preview/Preview.h"
#include "print/KwRPESet.h"
#include "print/PreviewHook.h"
#include "widgets/KwNumEd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kw::test {
namespace {

class PreviewWindow : public PreviewWindowTest {
public:
    static QStringList lines(int page, int bar) {
        QStringList result{
            QStringLiteral("Order list, page %1 of bar %2").arg(page + 1).arg(bar + 1)};
        if (page != 1)
            result << QStringLiteral("Delivery to Lindenweg %1").arg(page + 1);
        return result;
    }

protected:
    explicit PreviewWindow(int pages = 3, int bars = 1) : PreviewWindowTest(pages, bars, lines) {}

    void clickPage(QPoint at) {
        QWidget* canvas = window.KwRPreview->GetCanvas();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), canvas->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
    }
};

class PreviewWindowBars : public PreviewWindow {
protected:
    PreviewWindowBars() : PreviewWindow(3, 3) {}
};

TEST_F(PreviewWindow, OpensAtPageOneFittedToTheWidth) {
    open(QSize(700, 500));
    EXPECT_EQ(window.KwRPreview->Zoom(), 85);
    EXPECT_EQ(window.cbScale->currentIndex(), 9);
    EXPECT_TRUE(window.btnZoomToWidth->isChecked());
    EXPECT_FALSE(window.btnZoomTo100->isChecked());
    EXPECT_EQ(window.KwRPreview->PageNumber(), 1);
    EXPECT_EQ(window.edNumPage->AsInteger(), 1);
    EXPECT_EQ(window.edNumPage->MaxValue(), 3);
    EXPECT_EQ(window.lblNumPages->text(), QStringLiteral("of 3"));
    // A report without a title has none after the caption.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Report preview mode"));
    EXPECT_FALSE(window.btnPrevPage->isEnabled());
    EXPECT_TRUE(window.btnNextPage->isEnabled());
    EXPECT_TRUE(window.btnManyPages->isEnabled());
    EXPECT_TRUE(window.btnHelp->isEnabled());
}

TEST_F(PreviewWindow, AFitStaysAFitWhenTheWindowIsResized) {
    open(QSize(700, 500));
    ASSERT_EQ(window.cbScale->currentIndex(), 9);
    window.resize(window.size() + QSize(200, 0));
    QApplication::processEvents();
    EXPECT_EQ(window.KwRPreview->Zoom(), (900 - 20) * 100 / 794);
    EXPECT_EQ(window.cbScale->currentIndex(), 9);
    // A zoom of its own does not follow the size.
    window.ChooseScale(3);
    window.resize(window.size() - QSize(100, 0));
    QApplication::processEvents();
    EXPECT_EQ(window.KwRPreview->Zoom(), 150);
}

TEST_F(PreviewWindow, WidthZoomOfExactlyOneHundredShowsTheHundredPreset) {
    open(QSize(814, 500));
    EXPECT_EQ(window.KwRPreview->Zoom(), 100);
    EXPECT_EQ(window.cbScale->currentIndex(), 4);
    EXPECT_TRUE(window.btnZoomTo100->isChecked());
    EXPECT_FALSE(window.btnZoomToWidth->isChecked());
}

TEST_F(PreviewWindow, ScaleComboRemembersTheZoomCustomStandsFor) {
    open();
    struct Step {
        int item;
        int zoom; // -1: the fit zoom of the control
        int remembered;
    };
    // "custom" right after opening is 75; a preset or fit becomes the remembered zoom.
    const Step steps[] = {{11, 75, 75}, {3, 150, 150}, {11, 150, 150}, {0, 500, 500}, {9, -1, -1},
                          {11, -1, -1}, {10, -2, -2},  {7, 25, 25},    {11, 25, 25}};
    for (const Step& s : steps) {
        window.ChooseScale(s.item);
        const int fit = s.zoom == -1   ? window.KwRPreview->GetWidthZoom()
                        : s.zoom == -2 ? window.KwRPreview->GetPageZoom()
                                       : s.zoom;
        EXPECT_EQ(window.KwRPreview->Zoom(), fit) << "item " << s.item;
        EXPECT_EQ(window.RememberedZoom(), s.remembered < 0 ? fit : s.remembered)
            << "item " << s.item;
    }
    EXPECT_EQ(window.cbScale->toolTip(), QStringLiteral("Scale: 25%"));
}

TEST_F(PreviewWindow, ZoomButtonsAndTheComboFollowEveryZoomChange) {
    open();
    window.btnOnePage->click();
    EXPECT_EQ(window.KwRPreview->Zoom(), window.KwRPreview->GetPageZoom());
    EXPECT_EQ(window.cbScale->currentIndex(), 10);
    EXPECT_TRUE(window.btnOnePage->isChecked());
    window.btnZoomTo100->click();
    EXPECT_EQ(window.KwRPreview->Zoom(), 100);
    EXPECT_TRUE(window.btnZoomTo100->isChecked());
    EXPECT_FALSE(window.btnOnePage->isChecked());
    // Clicking the button that is down keeps it down: the zoom is what it stands for.
    window.btnZoomTo100->click();
    EXPECT_TRUE(window.btnZoomTo100->isChecked());

    // Zoom in by click, from the zoom button's menu: 100 → 150 (a preset) → 225 (nothing)
    // selects "custom".
    window.actZoomInByClick->trigger();
    EXPECT_EQ(window.KwRPreview->ZoomByClick(), zcInc);
    clickPage(QPoint(50, 50));
    EXPECT_EQ(window.cbScale->currentIndex(), 3);
    clickPage(QPoint(50, 50));
    EXPECT_EQ(window.KwRPreview->Zoom(), 225);
    EXPECT_EQ(window.cbScale->currentIndex(), 11);
    EXPECT_FALSE(window.btnZoomTo100->isChecked());
    EXPECT_FALSE(window.btnZoomToWidth->isChecked());
    EXPECT_FALSE(window.btnOnePage->isChecked());

    // The click modes: one at a time, or none.
    window.actZoomOutByClick->trigger();
    EXPECT_FALSE(window.actZoomInByClick->isChecked());
    EXPECT_EQ(window.KwRPreview->ZoomByClick(), zcDec);
    window.actZoomOutByClick->trigger();
    EXPECT_EQ(window.KwRPreview->ZoomByClick(), zcNone);

    window.btnRuler->click();
    window.btnGrid->click();
    EXPECT_TRUE(window.KwRPreview->ShowMargins());
    EXPECT_TRUE(window.KwRPreview->ShowGrid());
    window.btnRuler->click();
    EXPECT_FALSE(window.KwRPreview->ShowMargins());
}

TEST_F(PreviewWindow, KeysMovePagesAndStopAtTheFirstAndLast) {
    open();
    // The whole page in view: Page Up and Page Down have nothing to scroll and turn pages.
    window.ChooseScale(10);
    struct Step {
        int key;
        int page;
    };
    const Step steps[] = {{Qt::Key_PageUp, 1},   {Qt::Key_Home, 1},     {Qt::Key_PageDown, 2},
                          {Qt::Key_PageDown, 3}, {Qt::Key_PageDown, 3}, {Qt::Key_PageUp, 2},
                          {Qt::Key_Home, 1},     {Qt::Key_End, 3},      {Qt::Key_End, 3}};
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(window.KwRPreview->PageNumber(), s.page) << s.key;
        EXPECT_EQ(report.CurPage(), s.page - 1) << s.key;
    }
    EXPECT_TRUE(window.btnPrevPage->isEnabled());
    EXPECT_FALSE(window.btnNextPage->isEnabled());
    EXPECT_EQ(window.edNumPage->AsInteger(), 3);
    // The scroll box does not act on these keys as well: the view stays at the top.
    window.ChooseScale(0);
    key(Qt::Key_End);
    EXPECT_EQ(window.KwRPreview->verticalScrollBar()->value(), 0);
    // Up and Down still scroll.
    key(Qt::Key_Down);
    EXPECT_GT(window.KwRPreview->verticalScrollBar()->value(), 0);
}

TEST_F(PreviewWindow, NumberEditsMoveOnlyWithinThePages) {
    open();
    struct Step {
        const char* text;
        int page;
    };
    const Step steps[] = {{"2", 2}, {"0", 2}, {"4", 2}, {"-1", 2}, {"3", 3}, {"1", 1}};
    for (const Step& s : steps) {
        window.edNumPage->setFocus();
        window.edNumPage->setText(QLatin1String(s.text));
        key(Qt::Key_Return, Qt::NoModifier, window.edNumPage);
        EXPECT_EQ(window.KwRPreview->PageNumber(), s.page) << s.text;
        // A number that was ignored gives way to the page on display.
        EXPECT_EQ(window.edNumPage->AsInteger(), s.page) << s.text;
    }
    // Leaving the edit with a number beyond the pages raises no range error.
    int rangeErrors = 0;
    TKwNumberEdit::SetRangeErrorHandler([&](TKwNumberEdit*, const Exception&) { ++rangeErrors; });
    window.edNumPage->setFocus();
    window.edNumPage->setText(QStringLiteral("9"));
    window.edNumPage->setModified(true);
    window.KwRPreview->setFocus();
    TKwNumberEdit::SetRangeErrorHandler(nullptr);
    EXPECT_EQ(rangeErrors, 0);
    EXPECT_EQ(window.KwRPreview->PageNumber(), 1);
}

TEST_F(PreviewWindow, OneBarHidesTheBarControls) {
    open();
    for (QWidget* w : std::initializer_list<QWidget*>{
             window.lblBars, window.edNumBar, window.lblNumBars, window.btnFirstBar,
             window.btnPrevBar, window.btnNextBar, window.btnLastBar})
        EXPECT_FALSE(w->isVisible() || w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(window.lblPages->isVisible());
    // Left and Right are then without effect.
    key(Qt::Key_Right);
    EXPECT_EQ(window.KwRPreview->BarNumber(), 1);
}

TEST_F(PreviewWindowBars, ThreeBarsShowTheBarControlsAndTheirCount) {
    open();
    EXPECT_TRUE(window.edNumBar->isVisible());
    EXPECT_EQ(window.lblBars->text(), QStringLiteral("bar #"));
    EXPECT_EQ(window.lblNumBars->text(), QStringLiteral("of 3"));
    const struct {
        int key;
        int bar;
    } steps[] = {{Qt::Key_Left, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 3}};
    for (const auto& s : steps) {
        key(s.key);
        EXPECT_EQ(window.KwRPreview->BarNumber(), s.bar);
    }
    EXPECT_EQ(report.CurBar(), 2);
    window.btnFirstBar->click();
    EXPECT_EQ(window.KwRPreview->BarNumber(), 1);
    window.btnLastBar->click();
    EXPECT_EQ(window.edNumBar->AsInteger(), 3);
    window.edNumBar->setFocus();
    window.edNumBar->setText(QStringLiteral("2"));
    key(Qt::Key_Return, Qt::NoModifier, window.edNumBar);
    EXPECT_EQ(window.KwRPreview->BarNumber(), 2);
}

TEST(PreviewLens, FactorAndSourceFollowTheMagnificationAndTheZoom) {
    struct Case {
        int magnification, zoom, factor;
    };
    const Case cases[] = {{2, 100, 2}, {2, 200, 1}, {10, 25, 40}, {1, 500, 1}, {3, 150, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(TKwRLensForm::LensFactor(c.magnification, c.zoom), c.factor)
            << c.magnification << " at " << c.zoom;

    const QSize box(240, 120), canvas(800, 1000);
    // Centred on the pointer, moved inside the page at its edges.
    EXPECT_EQ(TKwRLensForm::LensSource(QPoint(400, 500), box, 2, canvas), QRect(340, 470, 120, 60));
    EXPECT_EQ(TKwRLensForm::LensSource(QPoint(10, 5), box, 2, canvas), QRect(0, 0, 120, 60));
    EXPECT_EQ(TKwRLensForm::LensSource(QPoint(799, 999), box, 2, canvas), QRect(680, 940, 120, 60));
    EXPECT_EQ(TKwRLensForm::LensSource(QPoint(400, 500), box, 40, canvas).size(), QSize(6, 3));
}

TEST_F(PreviewWindow, TheLensShowsThePageUnderThePointerMagnified) {
    open();
    window.ChooseScale(4); // 100 %
    window.btnLens->click();
    TKwRLensForm* lens = window.LensForm();
    ASSERT_NE(lens, nullptr);
    EXPECT_TRUE(lens->isVisible());
    EXPECT_TRUE(window.btnLens->isChecked());
    EXPECT_EQ(lens->windowTitle(), QStringLiteral("Lens form"));
    EXPECT_EQ(lens->Magnification(), 2);
    EXPECT_EQ(lens->ScaleLabel()->text(), QStringLiteral("Scale:  200%"));
    EXPECT_EQ(lens->Factor(), 2);
    // Over the first line of text the lens is not blank.
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 62), QPointF(120, 62), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.KwRPreview->GetCanvas(), &move);
    int ink = 0;
    const QImage& image = lens->LensImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(ink, 50);
    lens->TrackBar()->setValue(5);
    EXPECT_EQ(lens->ScaleLabel()->text(), QStringLiteral("Scale:  500%"));
    EXPECT_EQ(lens->Factor(), 5);
    window.btnLens->click();
    EXPECT_FALSE(lens->isVisible());
    EXPECT_FALSE(window.btnLens->isChecked());
}

TEST_F(PreviewWindow, FindBarSearchesAllPagesAndCountsTheHits) {
    open();
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(window.pnlFind->isVisible());
    EXPECT_TRUE(window.btnFind->isChecked());
    window.edFind->setText(QStringLiteral("lindenweg"));
    key(Qt::Key_Return, Qt::NoModifier, window.edFind);
    // Pages 1 and 3 have the word.
    EXPECT_EQ(window.FindStatus(), QStringLiteral("1 of 2"));
    EXPECT_EQ(window.KwRPreview->PageNumber(), 1);
    key(Qt::Key_F3);
    EXPECT_EQ(window.FindStatus(), QStringLiteral("2 of 2"));
    EXPECT_EQ(window.KwRPreview->PageNumber(), 3);
    key(Qt::Key_F3);
    EXPECT_EQ(window.FindStatus(), QStringLiteral("1 of 2"));
    key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(window.KwRPreview->PageNumber(), 3);
    // A new search starts at the page on display.
    window.KwRPreview->SetPageNumber(2);
    window.edFind->setText(QStringLiteral("order list"));
    window.FindNext();
    EXPECT_EQ(window.FindStatus(), QStringLiteral("2 of 3"));
    EXPECT_EQ(window.KwRPreview->PageNumber(), 2);
    window.cbWholeWords->setChecked(true);
    window.edFind->setText(QStringLiteral("orde"));
    window.FindNext();
    EXPECT_EQ(window.FindStatus(), QStringLiteral("No matches"));
    // Escape in the find bar closes the bar, not the window.
    window.edFind->setFocus();
    key(Qt::Key_Escape, Qt::NoModifier, window.edFind);
    EXPECT_FALSE(window.pnlFind->isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.KwRPreview->FindHits().empty());
}

TEST_F(PreviewWindow, TextsComeInTheComponentsLanguage) {
    report.Language()->SetLanguageID(lnRussian);
    report.KwProperty()->SetTitle(QStringLiteral("Заказы"));
    open();
    EXPECT_EQ(window.windowTitle(), LoadLangString(lnRussian, 1800) + QStringLiteral(" / Заказы"));
    EXPECT_EQ(window.lblPages->text(), LoadLangString(lnRussian, 1828));
    EXPECT_EQ(window.cbScale->itemText(9), LoadLangString(lnRussian, 1807));
    // The hint, followed by its keys.
    EXPECT_EQ(window.btnOnePage->toolTip(), LoadLangString(lnRussian, 1808) + " (Ctrl+1)");
    EXPECT_NE(window.lblPages->text(), LoadLangString(lnEnglish, 1828));
    // The find bar's texts exist in every language, translated where the language has
    // its own table.
    for (int language = 0; language < LanguageCount; ++language)
        for (int ident = 1840; ident <= 1847; ++ident) {
            const QString text = LoadLangString(TKwRLangID(language), ident);
            EXPECT_FALSE(text.isEmpty()) << language << " " << ident;
            if (language != lnEnglish) {
                EXPECT_NE(text, LoadLangString(lnEnglish, ident)) << language << " " << ident;
            }
        }
    window.edFind->setText(QStringLiteral("нет такого"));
    window.FindNext();
    EXPECT_EQ(window.FindStatus(), LoadLangString(lnRussian, 1846));
}

TEST_F(PreviewWindow, AboutWindowShowsTheProductTitleAndVersion) {
    open();
    QString title, version, caption;
    SetDialogTestHook([&](QDialog& dialog) {
        auto* about = qobject_cast<TfrmKwAbout*>(&dialog);
        ASSERT_NE(about, nullptr);
        title = about->lblTitle->text();
        version = about->lblVersion->text();
        caption = about->windowTitle();
        dialog.accept();
    });
    key(Qt::Key_A, Qt::ControlModifier);
    SetDialogTestHook(nullptr);
    EXPECT_EQ(title, QStringLiteral("KwReport Report Generator"));
    EXPECT_EQ(version, LoadLangString(lnEnglish, 1082));
    EXPECT_EQ(caption, QStringLiteral("About"));
}

TEST_F(PreviewWindow, PrintAndSaveGoThroughTheSetupDialogAndKeepTheView) {
    open();
    window.ChooseScale(3);
    window.KwRPreview->SetPageNumber(2);
    QStringList captions;
    SetDialogTestHook([&](QDialog& dialog) {
        captions << dialog.windowTitle();
        dialog.reject();
    });
    key(Qt::Key_P, Qt::ControlModifier);
    window.btnSaveToFile->click();
    window.btnPrint->click();
    key(Qt::Key_S, Qt::ControlModifier);
    SetDialogTestHook(nullptr);
    EXPECT_EQ(
        captions,
        (QStringList{QStringLiteral("Print setup dialog"), QStringLiteral("Export setup dialog"),
                     QStringLiteral("Print setup dialog"), QStringLiteral("Export setup dialog")}));
    EXPECT_EQ(window.KwRPreview->Zoom(), 150);
    EXPECT_EQ(window.cbScale->currentIndex(), 3);
    EXPECT_EQ(window.KwRPreview->PageNumber(), 2);
}

TEST_F(PreviewWindow, PrinterSetupPreparesThePagesAgainAndStartsOver) {
    open();
    window.KwRPreview->SetPageNumber(3);
    const int generated = report.Generated;
    TfrmKwPreview::SetPrinterSetupRunner([](QWidget*) { return false; });
    window.btnPrinterSetup->click();
    EXPECT_EQ(report.Generated, generated);
    EXPECT_EQ(window.KwRPreview->PageNumber(), 3);
    TfrmKwPreview::SetPrinterSetupRunner([](QWidget*) { return true; });
    window.btnPrinterSetup->click();
    TfrmKwPreview::SetPrinterSetupRunner(nullptr);
    EXPECT_EQ(report.Generated, generated + 1);
    EXPECT_EQ(window.KwRPreview->PageNumber(), 1);
}

TEST_F(PreviewWindow, OpeningAPreparedReportShowsItFromItsFirstPage) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("five.pgx"));
    {
        LinesReport five(5, 2);
        five.Prepare();
        five.SaveToFile(name);
    }
    open();
    window.KwRPreview->SetPageNumber(2);
    QString offered;
    TfrmKwPreview::SetOpenFileRunner([&](QWidget*, const QString& filter) {
        offered = filter;
        return name;
    });
    key(Qt::Key_O, Qt::ControlModifier);
    TfrmKwPreview::SetOpenFileRunner(nullptr);
    EXPECT_EQ(offered, QStringLiteral("KwReport generated (*.pgx)|*.pgx|All files (*.*)|*.*"));
    EXPECT_EQ(report.GetPageCount(), 5);
    EXPECT_EQ(window.KwRPreview->PageNumber(), 1);
    EXPECT_EQ(window.lblNumPages->text(), QStringLiteral("of 5"));
    EXPECT_TRUE(window.edNumBar->isVisible());

    // A damaged file leaves the pages and the window as they were, with a message.
    const QString broken = dir.filePath(QStringLiteral("broken.pgx"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("KWRP and then nothing useful");
    file.close();
    QString message;
    SetDialogTestHook([&](QDialog& dialog) {
        message = dialog.windowTitle();
        dialog.reject();
    });
    TfrmKwPreview::SetOpenFileRunner([&](QWidget*, const QString&) { return broken; });
    window.btnOpenFromFile->click();
    TfrmKwPreview::SetOpenFileRunner(nullptr);
    SetDialogTestHook(nullptr);
    EXPECT_FALSE(message.isNull());
    EXPECT_TRUE(window.isVisible());
}

// Records the preview events of a component.
class PreviewEvents : public QObject {
    Q_OBJECT
public:
    QStringList calls;
public Q_SLOTS:
    void Before(QObject*) { calls << QStringLiteral("before"); }
    void Own(QObject*) { calls << QStringLiteral("own"); }
    void After(QObject*) { calls << QStringLiteral("after"); }
};

TEST(ShowPreview, OpensTheStandardWindowOrTheApplicationsOwn) {
    ASSERT_TRUE(HasPreviewWindowRunner());
    LinesReport report(3, 1, PreviewWindow::lines);
    PreviewEvents events;
    report.OnBeforePreview = TMethod{&events, QStringLiteral("Before")};
    report.OnAfterPreview = TMethod{&events, QStringLiteral("After")};

    // The standard window: it shows the component, and the page on display stays the
    // component's current page.
    int windows = 0;
    SetDialogTestHook([&](QDialog& dialog) {
        auto* window = qobject_cast<TfrmKwPreview*>(&dialog);
        ASSERT_NE(window, nullptr);
        ++windows;
        EXPECT_EQ(window->Report(), &report);
        EXPECT_EQ(window->KwRPreview->Report(), &report);
        events.calls << QStringLiteral("window");
        window->KwRPreview->SetPageNumber(2);
        dialog.reject();
    });
    report.Preview();
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(report.Generated, 1);
    EXPECT_EQ(report.CurPage(), 1);
    EXPECT_EQ(events.calls, (QStringList{"before", "window", "after"}));

    // The application's own preview instead of the window; ShowPreview(false) does not
    // prepare again.
    events.calls.clear();
    report.OnPreview = TMethod{&events, QStringLiteral("Own")};
    report.ShowPreview(false);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(report.Generated, 1);
    EXPECT_EQ(events.calls, (QStringList{"before", "own", "after"}));

    // An own preview whose object is gone: the standard window again.
    events.calls.clear();
    {
        PreviewEvents gone;
        report.OnPreview = TMethod{&gone, QStringLiteral("Own")};
    }
    report.ShowPreview(false);
    EXPECT_EQ(windows, 2);
    EXPECT_EQ(events.calls, (QStringList{"before", "window", "after"}));
    SetDialogTestHook(nullptr);
}

TEST(ShowPreview, WithoutAnInstalledWindowSaysSo) {
    LinesReport report(1, 1);
    SetPreviewWindowRunner(nullptr);
    EXPECT_THROW(report.Preview(), EPreviewError);
    InstallPreviewWindow();
    EXPECT_TRUE(HasPreviewWindowRunner());
}

TEST(ShowPreview, AnUnpreparedStoreShowsNothing) {
    class Empty : public TKwPrintComponent {
    public:
        void Generate() override {} // never finishes a document
    } empty;
    empty.SetAnimatedStatus(false);
    int dialogs = 0;
    SetDialogTestHook([&](QDialog& dialog) {
        ++dialogs;
        dialog.reject();
    });
    empty.ShowPreview(false);
    empty.Preview();
    SetDialogTestHook(nullptr);
    EXPECT_EQ(dialogs, 0);
}

} // namespace
} // namespace kw::test

#include "PreviewWindowTest.moc"
