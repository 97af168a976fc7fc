#include "AutoTestSupport.h"

#include "auto/KwRAuto.h"
#include "platform/core/DateTimeFormat.h"
#include "platform/data/MemoryDataSet.h"

#include <QDate>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kw;
using namespace kw::test;

namespace {

// A data report over `rows` numbered records, without the progress window.
struct NumberedReport {
    TMemoryDataSet data;
    TKwPrintData report;
    explicit NumberedReport(int rows) {
        data.AddField(QStringLiteral("No"), ftInteger);
        data.AddField(QStringLiteral("Name"), ftString);
        data.Open();
        for (int i = 1; i <= rows; ++i)
            data.AppendRecord(
                {Variant::fromInteger(i), Variant::fromText(QStringLiteral("Fish %1").arg(i))});
        report.SetAnimatedStatus(false);
        report.SetColumnSource(csDataSet);
        report.SetDataSet(&data);
    }
};

} // namespace

TEST(AutoPrint, DefaultsOfANewComponent) {
    TKwPrintText report;
    EXPECT_EQ(report.Header()->Text(), QStringLiteral("%A%L%DT%FB\r\n \r\n"));
    EXPECT_EQ(report.Footer()->Count(), 1);
    EXPECT_EQ(report.Footer()->Strings(0), QStringLiteral("%A%Rpage #%PN/bar #%BN"));
    EXPECT_EQ(report.MacroChar(), QLatin1Char('%'));
    EXPECT_FALSE(report.WordWrap());
    EXPECT_TRUE(report.Style()->FixedCols());
    EXPECT_TRUE(report.Style()->FixedRows());
    EXPECT_EQ(report.Style()->RowStyle(), rsNormal);
    EXPECT_EQ(report.Style()->OddColor(), clWhite);
    EXPECT_EQ(report.Style()->EvenColor(), clWhite);
    EXPECT_EQ(report.GridLine()->Color(), clBtnShadow);
    EXPECT_EQ(report.HighLights()->Count(), 0);
}

TEST(AutoPrint, FooterTextsComeFromTheLanguageAtCreation) {
    TKwPrintText report;
    report.Language()->SetLanguageID(lnGerman);
    // The stored footer keeps the language it was created in.
    EXPECT_EQ(report.Footer()->Strings(0), QStringLiteral("%A%Rpage #%PN/bar #%BN"));
}

TEST(AutoPrint, ExpandMacrosReplacesEveryMacro) {
    TKwPrintText report;
    report.SetCurPage(2);
    report.SetCurBar(0);
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"50%% done", "50% done"},
        {"50% done", "50 done"},
        {"Page %P", "Page 3"},
        {"%PN of %PC", "3 of 1"}, // an empty store counts one page
        {"bar %BN/%BC", "bar 1/0"},
        {"%L%C%Rtext", "text"},
        {"end%", "end"},
        {"%X%Y", "XY"},
        {"%FTtop", "top"},
    };
    for (const Case& c : cases) {
        QString line = QString::fromUtf8(c.line);
        TLineMacros macros;
        report.ExpandMacros(line, TBlockLines::EveryPage, macros);
        EXPECT_EQ(line, QString::fromUtf8(c.expected)) << c.line;
    }
}

TEST(AutoPrint, ExpandMacrosTellsKindAlignmentFrameAndPicture) {
    TKwPrintText report;
    struct Case {
        const char* line;
        TBlockLines kind;
        bool expected;
        TLineAlignment alignment;
        TFrameLine frame;
    };
    const Case cases[] = {
        {"%Aevery page", TBlockLines::EveryPage, true, TLineAlignment::Left, TFrameLine::None},
        {"%Aevery page", TBlockLines::OnceOnly, false, TLineAlignment::Left, TFrameLine::None},
        {"once", TBlockLines::EveryPage, false, TLineAlignment::Left, TFrameLine::None},
        {"once", TBlockLines::OnceOnly, true, TLineAlignment::Left, TFrameLine::None},
        {"%A%Oonce again", TBlockLines::EveryPage, false, TLineAlignment::Left, TFrameLine::None},
        {"%R%FBright", TBlockLines::OnceOnly, true, TLineAlignment::Right, TFrameLine::Bottom},
        {"%C%FFboxed", TBlockLines::OnceOnly, true, TLineAlignment::Center, TFrameLine::Full},
        {"%FSsplit", TBlockLines::OnceOnly, true, TLineAlignment::Left, TFrameLine::VertCenter},
        {"%FXnone", TBlockLines::OnceOnly, true, TLineAlignment::Left, TFrameLine::None},
    };
    for (const Case& c : cases) {
        QString line = QString::fromUtf8(c.line);
        TLineMacros macros;
        EXPECT_EQ(report.ExpandMacros(line, c.kind, macros), c.expected) << c.line;
        EXPECT_EQ(macros.Alignment, c.alignment) << c.line;
        EXPECT_EQ(macros.FrameLine, c.frame) << c.line;
    }

    QString line = QStringLiteral("%IB  pictures/logo.png  ");
    TLineMacros macros;
    report.ExpandMacros(line, TBlockLines::OnceOnly, macros);
    EXPECT_EQ(macros.PicturePlace, TPicturePlace::Bottom);
    EXPECT_EQ(macros.PictureFile, QStringLiteral("pictures/logo.png"));
    EXPECT_EQ(line, QStringLiteral("  pictures/logo.png  ")); // the rest is still copied
    line = QStringLiteral("%IXother.png");
    report.ExpandMacros(line, TBlockLines::OnceOnly, macros);
    EXPECT_EQ(macros.PicturePlace,
              TPicturePlace::Bottom); // an unknown placement keeps the last one
}

TEST(AutoPrint, ChangingTheMacroCharacterRewritesHeaderAndFooter) {
    TKwPrintText report;
    report.SetMacroChar(QLatin1Char('#'));
    EXPECT_EQ(report.Header()->Strings(0), QStringLiteral("#A#L#DT#FB"));
    EXPECT_EQ(report.Footer()->Strings(0), QStringLiteral("#A#Rpage ##PN/bar ##BN"));
    report.SetCurPage(0);
    QString line = QStringLiteral("100% sure, page #P");
    TLineMacros macros;
    report.ExpandMacros(line, TBlockLines::OnceOnly, macros);
    EXPECT_EQ(line, QStringLiteral("100% sure, page 1"));
}

TEST(AutoPrint, RowStylesSetColourPairs) {
    struct Case {
        TKwRRowStyle style;
        TColor odd, even;
    };
    const Case cases[] = {
        {rsPriceList, cl3DLight, 0xFFFFFF}, {rsMSMoney, 0xFFFBF0, clWindow},
        {rsBrick, 0xCFDFDF, 0xA0BFBF},      {rsDesert, 0xB8CCD8, 0x688CA0},
        {rsEggplant, 0xA8B090, 0x788058},   {rsLilac, 0xD8A8B0, 0xB05058},
        {rsMaple, 0xA8D8EB, 0x48A8C8},      {rsMarine, 0xB8C088, 0x889048},
        {rsRose, 0xB8B0D0, 0x7060A0},       {rsSpruce, 0xA8C8A0, 0x689858},
        {rsWheat, 0xA0E0E0, 0x40BCC0},
    };
    for (const Case& c : cases) {
        TKwRStyle style;
        style.SetRowStyle(c.style);
        EXPECT_EQ(style.OddColor(), c.odd) << int(c.style);
        EXPECT_EQ(style.EvenColor(), c.even) << int(c.style);
    }
    TKwRStyle style;
    style.SetRowStyle(rsBrick);
    style.SetRowStyle(rsNormal);
    EXPECT_EQ(style.OddColor(), 0xCFDFDF);
    EXPECT_EQ(style.EvenColor(), 0xA0BFBF);
    style.SetOddColor(0x123456);
    style.SetRowStyle(rsNormal); // the same style again changes nothing
    EXPECT_EQ(style.OddColor(), 0x123456);
}

TEST(AutoPrint, PerPageAndOnceOnlyLinesOnTheirPages) {
    NumberedReport r(200);
    r.report.Header()->Add(QStringLiteral("Fish of the month"));
    r.report.Footer()->Add(QStringLiteral("%CThat is all."));
    r.report.Footer()->Add(QStringLiteral("%A%LPage %PN of %PC"));
    r.report.SetTwoPass(true);
    r.report.Prepare();
    const int pages = r.report.GetPageCount();
    ASSERT_GE(pages, 3);
    ASSERT_EQ(r.report.GetBarCount(), 1);
    const double now = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
    const QString today = FormatDateTime(QStringLiteral("ddddd"), now);
    for (int p = 0; p < pages; ++p) {
        const TPageInfo& page = *r.report.FindPage(p, 0);
        const auto texts = pageTexts(page);
        ASSERT_FALSE(texts.empty());
        // Every page starts with the date and time line.
        EXPECT_TRUE(texts.front().text.startsWith(today)) << texts.front().text.toStdString();
        const PageText* number = findText(texts, QStringLiteral("page #%1/bar #1").arg(p + 1));
        ASSERT_NE(number, nullptr) << p;
        const PageText* ofCount =
            findText(texts, QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
        ASSERT_NE(ofCount, nullptr) << p;
        EXPECT_GT(number->at.y(), page.PageHeight() - page.BottomMargin - 60);
        EXPECT_GT(number->at.x(), page.PageWidth() / 2); // right-aligned
        EXPECT_LT(ofCount->at.x(), page.LeftMargin + 10);
        const bool first = p == 0, last = p == pages - 1;
        EXPECT_EQ(findText(texts, QStringLiteral("Fish of the month")) != nullptr, first) << p;
        EXPECT_EQ(findText(texts, QStringLiteral("That is all.")) != nullptr, last) << p;
    }
    // The once-only header sits between the date line and the titles; the once-only
    // footer follows the last row.
    const QStringList firstPage = textsOf(r.report, 0, 0);
    const qsizetype once = firstPage.indexOf(QStringLiteral("Fish of the month"));
    EXPECT_GT(once, 0);
    EXPECT_EQ(firstPage.indexOf(QStringLiteral("No")), once + 1);
    const QStringList lastPage = textsOf(r.report, pages - 1, 0);
    EXPECT_GT(lastPage.indexOf(QStringLiteral("That is all.")),
              lastPage.indexOf(QStringLiteral("Fish 200")));
}

TEST(AutoPrint, BottomFrameLineUnderTheDefaultHeader) {
    NumberedReport r(3);
    r.report.Prepare();
    const TPageInfo& page = *r.report.FindPage(0, 0);
    const auto texts = pageTexts(page);
    ASSERT_FALSE(texts.empty());
    // Below the date line, across the printable width, a line in the pen colour (black).
    const QImage image = RenderPageImage(page);
    int lineY = -1;
    for (int y = page.TopMargin; y < page.TopMargin + 40 && lineY < 0; ++y) {
        if (image.pixelColor(page.PageWidth() / 2, y) == QColor(Qt::black) &&
            image.pixelColor(page.PageWidth() - page.RightMargin - 3, y) == QColor(Qt::black))
            lineY = y;
    }
    EXPECT_GT(lineY, page.TopMargin + 8);
}

namespace {

class TextHook : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    Q_INVOKABLE void DrawText(kw::TCanvas* ACanvas, QString& Text, QRect& ARect, int& Flags) {
        Q_UNUSED(ARect);
        Q_UNUSED(Flags);
        ++calls;
        if (ACanvas && Text.contains(QLatin1String("Fish 2")))
            Text = QStringLiteral("(hidden)");
    }
};

} // namespace

TEST(AutoPrint, OnDrawTextMayChangeTheText) {
    NumberedReport r(3);
    TextHook hook;
    r.report.OnDrawText = TMethod{&hook, QStringLiteral("DrawText")};
    r.report.Prepare();
    const QStringList texts = textsOf(r.report, 0, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("(hidden)")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Fish 2")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Fish 3")));
    EXPECT_GT(hook.calls, 6);
}

TEST(AutoPrint, FirstHoldingHighlightWins) {
    NumberedReport r(4);
    r.data.SetName(QStringLiteral("Fishes"));
    TKwRHighLight* broken = r.report.HighLights()->Add();
    broken->SetExpression(QStringLiteral("No = "));
    broken->SetColor(0x00FF00);
    TKwRHighLight* first = r.report.HighLights()->Add();
    first->SetExpression(QStringLiteral("No = 2"));
    first->SetColor(0x0000FF); // red
    TKwRHighLight* second = r.report.HighLights()->Add();
    second->SetExpression(QStringLiteral("No >= 2"));
    second->SetColor(0xFF0000); // blue
    r.report.SetGapVertical(3);
    r.report.Prepare();
    const TPageInfo& page = *r.report.FindPage(0, 0);
    const auto texts = pageTexts(page);
    auto backgroundOf = [&](const QString& text) {
        const PageText* t = findText(texts, text);
        EXPECT_NE(t, nullptr) << text.toStdString();
        // Right of the short text, inside the cell.
        return t ? pixelAt(page, t->at.x() + 100, t->at.y() + 4) : QColor();
    };
    EXPECT_EQ(backgroundOf(QStringLiteral("Fish 1")), QColor(Qt::white));
    EXPECT_EQ(backgroundOf(QStringLiteral("Fish 2")), QColor(Qt::red));
    EXPECT_EQ(backgroundOf(QStringLiteral("Fish 3")), QColor(Qt::blue));
}

TEST(AutoPrint, PagePictureBehindTheData) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("back.png"));
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(QColor(0, 128, 0));
    ASSERT_TRUE(picture.save(file));
    NumberedReport r(2);
    r.report.Header()->Clear();
    r.report.Header()->Add(QStringLiteral("%A%IP") + file);
    r.report.Header()->Add(QStringLiteral("%Anot printed"));
    r.report.Prepare();
    const TPageInfo& page = *r.report.FindPage(0, 0);
    const QStringList texts = textsOf(page);
    EXPECT_FALSE(texts.contains(QStringLiteral("not printed")));
    EXPECT_FALSE(texts.join(QLatin1Char(' ')).contains(QLatin1String("back.png")));
    EXPECT_EQ(pixelAt(page, page.PageWidth() / 2, page.PageHeight() / 2), QColor(0, 128, 0));
    // The data is drawn over it, from the top margin on.
    ASSERT_TRUE(texts.contains(QStringLiteral("Fish 1")));
    const auto all = pageTexts(page);
    const PageText* title = findText(all, QStringLiteral("No"));
    ASSERT_NE(title, nullptr);
    EXPECT_LT(title->at.y(), page.TopMargin + 30);
}

TEST(AutoPrint, MissingPictureKeepsTheTextHeight) {
    NumberedReport r(1);
    r.report.Header()->Clear();
    r.report.Header()->Add(QStringLiteral("%A%ITno-such-picture.png"));
    r.report.Prepare();
    const TPageInfo& page = *r.report.FindPage(0, 0);
    const auto all = pageTexts(page);
    const PageText* title = findText(all, QStringLiteral("No"));
    ASSERT_NE(title, nullptr);
    EXPECT_LT(title->at.y(), page.TopMargin + 30);
}

#include "AutoPrintTest.moc"
