// What the preview window offers beyond its buttons: opening files that cannot be read, the
// caption, the page centred at every zoom, the grid, keyboard and wheel zoom, the view of
// many pages and the thumbnails, scrolling on from page to page, dragging the page, the
// keys of the tool bar, the page menu, settings kept between runs, full screen and help.
#include "PreviewFixture.h"
#include "TestSupport.h"

#include "preview/Preview.h"
#include "print/KwRPESet.h"
#include "print/PgxFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>

namespace kw::test {
namespace {

// Every test of this program keeps the registry to itself.
class RegistryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_sandbox = std::make_unique<RegistrySandbox>(); }
    void TearDown() override { m_sandbox.reset(); }

private:
    std::unique_ptr<RegistrySandbox> m_sandbox;
};
[[maybe_unused]] ::testing::Environment* const registryEnvironment =
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

QStringList invoiceLines(int page, int bar) {
    return {QStringLiteral("Invoice 40%1, sheet %2").arg(page + 1).arg(bar + 1),
            QStringLiteral("Brass hinges, 12 pieces"), QStringLiteral("Oak shelf, 80 cm")};
}

class PreviewView : public PreviewWindowTest {
protected:
    explicit PreviewView(int pages = 4) : PreviewWindowTest(pages, 1, invoiceLines) {}

    void wheel(int delta, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* view = window.KwRPreview->viewport();
        QWheelEvent event(QPointF(at), view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    }

    void mouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }

    // The page's margins in the view: left, right, top, bottom.
    std::array<int, 4> pageMargins() {
        QWidget* page = window.KwRPreview->GetCanvas();
        QWidget* view = window.KwRPreview->viewport();
        const QPoint at = page->mapTo(view, QPoint(0, 0));
        return {at.x(), view->width() - (at.x() + page->width()), at.y(),
                view->height() - (at.y() + page->height())};
    }
};

// ---------------------------------------------------------------------------------------
// Opening a file that cannot be read

TEST_F(PreviewView, AFileThatCannotBeReadLeavesTheWindowAsItWasAndSaysWhy) {
    QTemporaryDir dir;
    report.KwProperty()->SetTitle(QStringLiteral("Hardware orders"));
    QByteArray good;
    {
        LinesReport five(5, 1);
        five.Prepare();
        const QString name = dir.filePath(QStringLiteral("five.pgx"));
        five.SaveToFile(name);
        good = readFile(name);
    }
    // The first page picture: its header record starts 40 bytes before its " EMF" signature.
    const qsizetype firstPicture = good.indexOf(" EMF") - 40;
    QByteArray badPicture = good;
    badPicture[firstPicture] = 7; // a record type that is no picture header
    struct Case {
        const char* name;
        QByteArray bytes;
        std::string message; // %1: the file's path
    } cases[] = {
        {"a text file", "Dear customer,\r\nplease find the order attached.\r\n",
         "\"%1\" is not a prepared report."},
        {"an empty file", QByteArray(), "\"%1\" is empty."},
        {"cut in the header", good.left(300), "\"%1\" ends early, at byte 300."},
        {"cut in the third page", good.left(good.size() * 3 / 5),
         "\"%1\" ends early, at byte " + std::to_string(good.size() * 3 / 5) + "."},
        {"a damaged picture", badPicture,
         "\"%1\" is damaged: the picture of page 1, bar 1 is not a page picture (byte " +
             std::to_string(firstPicture) + ")."},
    };
    ASSERT_GT(firstPicture, 0);
    open();
    window.ChooseScale(3);
    window.KwRPreview->SetPageNumber(3);
    const QString title = window.windowTitle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_') + ".pgx");
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        QString message;
        SetDialogTestHook([&](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                message = box->text();
            dialog.reject();
        });
        TfrmKwPreview::SetOpenFileRunner([&](QWidget*, const QString&) { return name; });
        window.btnOpenFromFile->click();
        TfrmKwPreview::SetOpenFileRunner(nullptr);
        SetDialogTestHook(nullptr);
        EXPECT_EQ(message, QString::fromStdString(c.message).arg(QDir::toNativeSeparators(name)));
        // Nothing of the report on display changed.
        EXPECT_TRUE(report.Prepared());
        EXPECT_EQ(report.GetPageCount(), 4);
        EXPECT_EQ(report.KwProperty()->Title(), QStringLiteral("Hardware orders"));
        EXPECT_EQ(window.KwRPreview->PageNumber(), 3);
        EXPECT_EQ(window.KwRPreview->Zoom(), 150);
        EXPECT_EQ(window.lblNumPages->text(), QStringLiteral("of 4"));
        EXPECT_EQ(window.windowTitle(), title);
        ASSERT_NE(report.CurrentPageInfo(), nullptr);
        EXPECT_EQ(FindTextInPage(*report.CurrentPageInfo(), QStringLiteral("Invoice 403")).size(),
                  1u);
    }
}

TEST_F(PreviewView, LoadErrorsComeInTheReportsLanguage) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("notes.pgx"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Lieferschein Nr. 17");
    file.close();
    const QString shown = QLatin1Char('"') + QDir::toNativeSeparators(name) + QLatin1Char('"');
    struct Case {
        TKwRLangID language;
        QString message;
    } cases[] = {
        {lnEnglish, shown + QStringLiteral(" is not a prepared report.")},
        {lnGerman, shown + QStringLiteral(" ist kein vorbereiteter Bericht.")},
        {lnRussian, shown + QStringLiteral(": это не подготовленный отчёт.")},
        {lnFrench, shown + QStringLiteral(" n'est pas un rapport préparé.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        LinesReport target(1, 1);
        target.Language()->SetLanguageID(c.language);
        // Both ways of loading say the same: the component's own and the preview's.
        try {
            target.LoadFromFile(name);
            ADD_FAILURE() << "loaded";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        try {
            LoadPreparedReport(target, name);
            ADD_FAILURE() << "loaded";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST_F(PreviewView, AGoodFileStillReplacesThePages) {
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("two.pgx"));
    {
        LinesReport two(2, 1);
        two.KwProperty()->SetTitle(QStringLiteral("Two sheets"));
        two.Prepare();
        two.SaveToFile(name);
    }
    open();
    TfrmKwPreview::SetOpenFileRunner([&](QWidget*, const QString&) { return name; });
    window.btnOpenFromFile->click();
    TfrmKwPreview::SetOpenFileRunner(nullptr);
    EXPECT_EQ(report.GetPageCount(), 2);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Report preview mode / Two sheets"));
    EXPECT_EQ(FindTextInPage(*report.FindPage(1, 0), QStringLiteral("Page 2 bar 1")).size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Caption, layout and grid

TEST_F(PreviewView, TheCaptionNamesTheTitleOnlyWhenThereIsOne) {
    const struct {
        const char* title;
        const char* caption;
    } cases[] = {{"", "Report preview mode"},
                 {"   ", "Report preview mode"},
                 {"Stock list", "Report preview mode / Stock list"}};
    for (const auto& c : cases) {
        report.KwProperty()->SetTitle(QString::fromUtf8(c.title));
        window.SetReport(&report);
        window.ApplyTexts();
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.caption)) << c.title;
    }
}

TEST_F(PreviewView, ThePageIsCentredWithEqualMarginsAtEveryWidthAndZoom) {
    for (int width : {1000, 1024, 1366, 1920}) {
        open(QSize(width - window.KwRPreview->verticalScrollBar()->sizeHint().width(), 700));
        for (int item : {9, 10, 6}) { // the page width, the whole page, 50 %
            SCOPED_TRACE(testing::Message() << width << " px, item " << item);
            window.ChooseScale(item);
            QApplication::processEvents();
            const auto [left, right, top, bottom] = pageMargins();
            EXPECT_GE(left, 9);
            EXPECT_LE(std::abs(left - right), 1);
            if (item == 10) {
                EXPECT_LE(std::abs(top - bottom), 1);
            }
            EXPECT_FALSE(window.KwRPreview->horizontalScrollBar()->isVisible());
        }
    }
}

TEST_F(PreviewView, TheGridLiesLightlyUnderThePagesContents) {
    open(QSize(900, 700));
    window.ChooseScale(4); // 100 %: the page in page units
    QWidget* page = window.KwRPreview->GetCanvas();
    const QImage plain = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    window.btnGrid->click();
    const QImage grid = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(plain.size(), grid.size());
    // The first line of text crosses the grid line one inch from the left edge: every
    // pixel the text inks fully is the same with the grid (only the soft edges of the
    // letters show the grid through them), and the grid is light.
    const QRgb line = PreviewGridColor().rgb();
    EXPECT_GT(qGray(line), 200);
    int inked = 0, changedInk = 0, gridPixels = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 1; x < plain.width() - 1; ++x) {
            const bool ink = qGray(plain.pixel(x, y)) < 128;
            inked += ink ? 1 : 0;
            if (ink && std::abs(qGray(plain.pixel(x, y)) - qGray(grid.pixel(x, y))) > 40)
                ++changedInk;
            gridPixels += grid.pixel(x, y) == line ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 200);
    EXPECT_EQ(changedInk, 0);
    EXPECT_GT(gridPixels, 5000);
    // The text of the first line is where the grid line at x = 96 passes.
    int textOnLine = 0;
    for (int y = 55; y < 80; ++y)
        textOnLine += qGray(grid.pixel(95, y)) < 128 || qGray(grid.pixel(96, y)) < 128 ? 1 : 0;
    EXPECT_GT(textOnLine, 0);
}

// ---------------------------------------------------------------------------------------
// Zoom from the keyboard, the wheel and the buttons

TEST_F(PreviewView, KeysAndButtonsStepThroughTheZooms) {
    open();
    window.ChooseScale(4);
    const struct {
        const char* name;
        std::function<void()> act;
        int zoom;
    } steps[] = {
        {"Ctrl++", [&] { key(Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier); }, 150},
        {"Ctrl+=", [&] { key(Qt::Key_Equal, Qt::ControlModifier); }, 200},
        {"Ctrl+-", [&] { key(Qt::Key_Minus, Qt::ControlModifier); }, 150},
        {"zoom out button", [&] { window.btnZoomOut->click(); }, 100},
        {"zoom out button", [&] { window.btnZoomOut->click(); }, 75},
        {"zoom in button", [&] { window.btnZoomIn->click(); }, 100},
        {"Ctrl+1", [&] { key(Qt::Key_1, Qt::ControlModifier); }, -1},
        {"Ctrl+0", [&] { key(Qt::Key_0, Qt::ControlModifier); }, 100},
        {"Ctrl+2", [&] { key(Qt::Key_2, Qt::ControlModifier); }, -2},
    };
    for (const auto& s : steps) {
        s.act();
        const int expected = s.zoom == -1   ? window.KwRPreview->GetPageZoom()
                             : s.zoom == -2 ? window.KwRPreview->GetWidthZoom()
                                            : s.zoom;
        EXPECT_EQ(window.KwRPreview->Zoom(), expected) << s.name;
    }
    // The buttons zoom at once: clicking does not switch zoom by click on.
    EXPECT_EQ(window.KwRPreview->ZoomByClick(), zcNone);
}

TEST_F(PreviewView, CtrlAndTheWheelZoomAboutThePointer) {
    open();
    window.ChooseScale(4);
    QWidget* page = window.KwRPreview->GetCanvas();
    QWidget* view = window.KwRPreview->viewport();
    const QPoint pointer(300, 200);
    // The place of the page under the pointer, as a fraction of the page.
    auto under = [&] {
        const QPoint at = page->mapFrom(view, pointer);
        return QPointF(double(at.x()) / page->width(), double(at.y()) / page->height());
    };
    const QPointF before = under();
    wheel(120, pointer, Qt::ControlModifier);
    EXPECT_EQ(window.KwRPreview->Zoom(), 110);
    wheel(240, pointer, Qt::ControlModifier);
    EXPECT_EQ(window.KwRPreview->Zoom(), 133);
    const QPointF after = under();
    EXPECT_NEAR(after.x() * page->width(), before.x() * page->width(), 2.0);
    EXPECT_NEAR(after.y() * page->height(), before.y() * page->height(), 2.0);
    wheel(-120, pointer, Qt::ControlModifier);
    EXPECT_EQ(window.KwRPreview->Zoom(), 121);
    EXPECT_EQ(window.cbScale->currentIndex(), 11); // "custom"
}

// ---------------------------------------------------------------------------------------
// Many pages and thumbnails

TEST_F(PreviewView, ManyPagesShowsThePagesSideBySideAtTheChosenZoom) {
    open(QSize(900, 600));
    window.ChooseScale(7); // 25 %
    window.btnManyPages->click();
    TKwRPreview* preview = window.KwRPreview;
    EXPECT_TRUE(preview->ManyPages());
    EXPECT_TRUE(window.btnManyPages->isChecked());
    EXPECT_FALSE(window.btnOnePage->isChecked());
    EXPECT_EQ(preview->Zoom(), 25);
    EXPECT_TRUE(preview->Sheet()->isVisible());
    EXPECT_FALSE(preview->PagePanel()->isVisible());
    // Four pages of 198 × 280 fit in one row of a 900-pixel view, with equal gaps.
    std::vector<QRect> pages;
    for (int i = 0; i < 4; ++i)
        pages.push_back(preview->SheetPageRect(i));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages[std::size_t(i)].size(), QSize(198, 280));
        EXPECT_EQ(pages[std::size_t(i)].top(), pages[0].top());
        if (i > 0) {
            EXPECT_EQ(pages[std::size_t(i)].left() - pages[std::size_t(i - 1)].right(),
                      pages[1].left() - pages[0].right());
        }
    }
    // Each page is drawn: its text is on the sheet.
    const QImage sheet = preview->Sheet()->grab().toImage();
    for (const QRect& r : pages) {
        int ink = 0;
        for (int y = r.top(); y < r.top() + r.height() / 3; ++y)
            for (int x = r.left(); x < r.left() + r.width() / 2; ++x)
                ink += qGray(sheet.pixel(x, y)) < 160 ? 1 : 0;
        EXPECT_GT(ink, 40);
    }
    // A click chooses a page, a double click shows it alone.
    mouse(preview->Sheet(), QEvent::MouseButtonPress, pages[2].center());
    mouse(preview->Sheet(), QEvent::MouseButtonRelease, pages[2].center());
    EXPECT_EQ(preview->PageNumber(), 3);
    mouse(preview->Sheet(), QEvent::MouseButtonDblClick, pages[1].center());
    EXPECT_FALSE(preview->ManyPages());
    EXPECT_FALSE(window.btnManyPages->isChecked());
    EXPECT_EQ(preview->PageNumber(), 2);
    // The narrower the view, the fewer pages in a row.
    window.btnManyPages->click();
    window.ChooseScale(6); // 50 %: two of 397 pixels
    EXPECT_EQ(preview->SheetPageRect(1).top(), preview->SheetPageRect(0).top());
    EXPECT_GT(preview->SheetPageRect(2).top(), preview->SheetPageRect(0).bottom());
    // A zoom button of one page returns to one page.
    window.btnOnePage->click();
    EXPECT_FALSE(preview->ManyPages());
}

TEST_F(PreviewView, TheThumbnailStripShowsEveryPageAndGoesToTheOneClicked) {
    open();
    EXPECT_FALSE(window.lvThumbnails->isVisible());
    window.btnThumbnails->click();
    ASSERT_TRUE(window.lvThumbnails->isVisible());
    QAbstractItemModel* model = window.lvThumbnails->model();
    ASSERT_EQ(model->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const QPixmap picture =
            model->data(model->index(row, 0), Qt::DecorationRole).value<QPixmap>();
        ASSERT_FALSE(picture.isNull()) << row;
        EXPECT_LE(picture.width(), TKwRThumbnailModel::ThumbnailSize.width());
        EXPECT_EQ(picture.height(), TKwRThumbnailModel::ThumbnailSize.height());
        EXPECT_EQ(model->data(model->index(row, 0), Qt::DisplayRole).toString(),
                  QString::number(row + 1));
    }
    // The strip stands beside the page, which keeps its width zoom in what is left.
    EXPECT_LT(window.lvThumbnails->geometry().right(), window.KwRPreview->geometry().left());
    window.lvThumbnails->setCurrentIndex(model->index(2, 0));
    EXPECT_EQ(window.KwRPreview->PageNumber(), 3);
    key(Qt::Key_End);
    EXPECT_EQ(window.lvThumbnails->currentIndex().row(), 3);
    key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(window.lvThumbnails->isVisible());
}

// ---------------------------------------------------------------------------------------
// Scrolling and dragging

TEST_F(PreviewView, TheWheelAndPageKeysGoOnIntoTheNextPage) {
    open();
    window.ChooseScale(4); // 100 %: the page is taller than the view
    TKwRPreview* preview = window.KwRPreview;
    QScrollBar* bar = preview->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Page Down scrolls within the page first.
    key(Qt::Key_PageDown);
    EXPECT_EQ(preview->PageNumber(), 1);
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), bar->pageStep()));
    while (bar->value() < bar->maximum())
        key(Qt::Key_PageDown);
    EXPECT_EQ(preview->PageNumber(), 1);
    key(Qt::Key_PageDown);
    EXPECT_EQ(preview->PageNumber(), 2);
    EXPECT_EQ(bar->value(), 0);
    // Page Up at the top of a page goes to the end of the one before.
    key(Qt::Key_PageUp);
    EXPECT_EQ(preview->PageNumber(), 1);
    EXPECT_EQ(bar->value(), bar->maximum());

    // The wheel at the end of a page turns it; within the page it scrolls.
    const QPoint middle = preview->viewport()->rect().center();
    wheel(-120, middle);
    EXPECT_EQ(preview->PageNumber(), 2);
    EXPECT_EQ(bar->value(), 0);
    wheel(-120, middle);
    EXPECT_EQ(preview->PageNumber(), 2);
    EXPECT_GT(bar->value(), 0);
    bar->setValue(0);
    wheel(120, middle);
    EXPECT_EQ(preview->PageNumber(), 1);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Ctrl+Page Down turns the page at once.
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(preview->PageNumber(), 2);
    // At the last page the wheel stays.
    key(Qt::Key_End);
    bar->setValue(bar->maximum());
    wheel(-120, middle);
    EXPECT_EQ(preview->PageNumber(), 4);
}

TEST_F(PreviewView, DraggingMovesThePageWithAHand) {
    open();
    window.ChooseScale(2); // 200 %
    TKwRPreview* preview = window.KwRPreview;
    QWidget* page = preview->GetCanvas();
    EXPECT_EQ(page->cursor().shape(), Qt::OpenHandCursor);
    preview->horizontalScrollBar()->setValue(300);
    preview->verticalScrollBar()->setValue(400);
    mouse(page, QEvent::MouseButtonPress, QPoint(600, 700));
    EXPECT_EQ(page->cursor().shape(), Qt::ClosedHandCursor);
    // The page follows the pointer: 50 pixels left and 80 up shows what lay right and below.
    QMouseEvent move(QEvent::MouseMove, QPointF(550, 620), page->mapToGlobal(QPointF(550, 620)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &move);
    EXPECT_EQ(preview->horizontalScrollBar()->value(), 350);
    EXPECT_EQ(preview->verticalScrollBar()->value(), 480);
    mouse(page, QEvent::MouseButtonRelease, QPoint(550, 620));
    EXPECT_EQ(page->cursor().shape(), Qt::OpenHandCursor);
    // With zoom by click on, a click zooms and does not drag.
    window.actZoomInByClick->trigger();
    EXPECT_NE(page->cursor().shape(), Qt::OpenHandCursor);
}

// ---------------------------------------------------------------------------------------
// Keys of the tool bar, the page menu, full screen, help

TEST_F(PreviewView, EveryToolBarButtonIsReachedWithTabAndNamesItsKeys) {
    open();
    const QList<QToolButton*> buttons = window.pnlToolBar->findChildren<QToolButton*>();
    ASSERT_GE(buttons.size(), 18);
    for (QToolButton* b : buttons) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus);
        // The hint ends with its keys in brackets.
        static const QRegularExpression keys(QStringLiteral("\\(([^()]+)\\)$"));
        EXPECT_TRUE(keys.match(b->toolTip()).hasMatch()) << b->toolTip().toStdString();
    }
    // Tab goes round the tool bar's buttons.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    window.KwRPreview->setFocus();
    std::set<QWidget*> reached;
    for (int i = 0; i < 60; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
        reached.insert(QApplication::focusWidget());
    }
    for (QToolButton* b : buttons) {
        if (b->isVisibleTo(&window) && b->isEnabled()) {
            EXPECT_TRUE(reached.count(b)) << b->objectName().toStdString();
        }
    }
    // A button with the focus is pressed with the space bar.
    window.btnGrid->setFocus();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(window.btnGrid, &space);
    QApplication::sendEvent(window.btnGrid, &spaceUp);
    EXPECT_TRUE(window.KwRPreview->ShowGrid());
}

TEST_F(PreviewView, TheKeysInTheHintsDoWhatTheButtonsDo) {
    open();
    const struct {
        const char* keys;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> done;
    } cases[] = {
        {"Ctrl+M", Qt::Key_M, Qt::ControlModifier,
         [&] { return window.KwRPreview->ShowMargins(); }},
        {"Ctrl+G", Qt::Key_G, Qt::ControlModifier, [&] { return window.KwRPreview->ShowGrid(); }},
        {"Ctrl+T", Qt::Key_T, Qt::ControlModifier, [&] { return window.ThumbnailsVisible(); }},
        {"Ctrl+3", Qt::Key_3, Qt::ControlModifier, [&] { return window.KwRPreview->ManyPages(); }},
        {"Ctrl+L", Qt::Key_L, Qt::ControlModifier,
         [&] { return window.LensForm() && window.LensForm()->isVisible(); }},
        {"F11", Qt::Key_F11, Qt::NoModifier,
         [&] { return bool(window.windowState() & Qt::WindowFullScreen); }},
    };
    const QList<QToolButton*> buttons = window.pnlToolBar->findChildren<QToolButton*>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // The hint of a button names these keys.
        EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(), [&](QToolButton* b) {
            return b->toolTip().endsWith(QStringLiteral("(%1)").arg(QLatin1String(c.keys)));
        }));
        EXPECT_FALSE(c.done());
        key(c.key, c.modifiers);
        EXPECT_TRUE(c.done());
    }
    // Esc leaves full screen first, and only then closes the window.
    key(Qt::Key_Escape);
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.btnFullScreen->isChecked());
}

TEST_F(PreviewView, ThePageMenuCopiesTheTextAndThePictureZoomsAndExports) {
    open();
    window.KwRPreview->SetPageNumber(2);
    QMenu* menu = window.PageMenu();
    QStringList texts;
    QMenu* zoom = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text();
        if (action->menu())
            zoom = action->menu();
    }
    EXPECT_EQ(texts, (QStringList{"Copy page text", "Copy page as picture", "Zoom", "Export..."}));
    ASSERT_NE(zoom, nullptr);

    QApplication::clipboard()->clear();
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Invoice 402, sheet 1\nBrass hinges, 12 pieces\nOak shelf, 80 cm"));
    menu->actions()[1]->trigger();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(794, 1123));

    for (QAction* action : zoom->actions())
        if (action->text() == QStringLiteral("150%"))
            action->trigger();
    EXPECT_EQ(window.KwRPreview->Zoom(), 150);

    QString caption;
    SetDialogTestHook([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        dialog.reject();
    });
    menu->actions().last()->trigger();
    SetDialogTestHook(nullptr);
    EXPECT_EQ(caption, QStringLiteral("Export setup dialog"));
    delete menu;

    // In German.
    report.Language()->SetLanguageID(lnGerman);
    QMenu* german = window.PageMenu();
    EXPECT_EQ(german->actions().first()->text(), QStringLiteral("Seitentext kopieren"));
    delete german;
}

TEST_F(PreviewView, TheWindowRemembersZoomSizeMarginsGridAndThumbnails) {
    {
        TfrmKwPreview first;
        first.SetReport(&report);
        first.resize(900, 650);
        first.show();
        QApplication::processEvents();
        first.ChooseScale(3); // 150 %
        first.btnRuler->click();
        first.btnGrid->click();
        first.SetThumbnailsVisible(true);
        first.close();
    }
    TfrmKwPreview second;
    second.SetReport(&report);
    second.LoadSettings();
    EXPECT_EQ(second.size(), QSize(900, 650));
    second.show();
    QApplication::processEvents();
    EXPECT_EQ(second.KwRPreview->Zoom(), 150);
    EXPECT_TRUE(second.KwRPreview->ShowMargins());
    EXPECT_TRUE(second.KwRPreview->ShowGrid());
    EXPECT_TRUE(second.ThumbnailsVisible());
    // A fit is remembered as the fit, whatever zoom it was.
    second.resize(700, 560);
    QApplication::processEvents();
    second.ChooseScale(10);
    second.close();
    TfrmKwPreview third;
    third.SetReport(&report);
    third.LoadSettings();
    third.show();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(third.KwRPreview->Zoom(), third.KwRPreview->GetPageZoom());
    // A window that never showed changes nothing.
    third.btnGrid->click();
    third.close();
    TfrmKwPreview hidden;
    hidden.SetReport(&report);
    hidden.LoadSettings();
    EXPECT_FALSE(hidden.btnGrid->isChecked());
    hidden.btnGrid->click();
    hidden.done(QDialog::Rejected);
    TfrmKwPreview last;
    last.LoadSettings();
    EXPECT_FALSE(last.btnGrid->isChecked());
}

TEST_F(PreviewView, HelpOpensTheInstalledHelpPage) {
    open();
    EXPECT_TRUE(window.btnHelp->isEnabled());
    const QString file = TfrmKwPreview::HelpFile();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(readFile(file).contains("<title>"));
    QUrl opened;
    TfrmKwPreview::SetHelpOpener([&](const QUrl& page) {
        opened = page;
        return true;
    });
    window.btnHelp->click();
    EXPECT_EQ(opened, QUrl::fromLocalFile(file));
    opened.clear();
    key(Qt::Key_F1);
    TfrmKwPreview::SetHelpOpener(nullptr);
    EXPECT_EQ(opened.fileName(), QStringLiteral("preview.html"));
}

} // namespace
} // namespace kw::test
