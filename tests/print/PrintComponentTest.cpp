// The print component: document steps and their events, the page store and its queries,
// two-pass preparation, system values and variables, and the composite report.
#include "print/KwFrame.h"
#include "print/KwProces.h"
#include "print/KwRTypes.h"
#include "print/PrintKw.h"

#include "platform/classes/ClassErrors.h"
#include "platform/graphics/Metafile.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace kw {
namespace {

// Logs every event it receives as a short text.
class EventLog : public QObject {
    Q_OBJECT
public:
    QStringList entries;
    std::function<void()> onBeginPage;

    Q_INVOKABLE void BeginDoc(QObject* Sender) {
        auto* c = static_cast<TKwPrintBaseComponent*>(Sender);
        entries << QStringLiteral("BeginDoc state=%1 prepared=%2")
                       .arg(c->DocState())
                       .arg(c->Prepared());
    }
    Q_INVOKABLE void EndDoc(QObject* Sender) {
        auto* c = static_cast<TKwPrintBaseComponent*>(Sender);
        entries
            << QStringLiteral("EndDoc state=%1 prepared=%2").arg(c->DocState()).arg(c->Prepared());
    }
    Q_INVOKABLE void BeginPage(QObject*, int Page, int Bar) {
        entries << QStringLiteral("BeginPage %1/%2").arg(Page).arg(Bar);
        if (onBeginPage)
            onBeginPage();
    }
    Q_INVOKABLE void EndPage(QObject*, int Page, int Bar) {
        entries << QStringLiteral("EndPage %1/%2").arg(Page).arg(Bar);
    }
    Q_INVOKABLE void GetVariable(QObject*, const QString& VariableName, bool& Accept,
                                 kw::TFieldType& VariableType, kw::Variant& Value) {
        entries << QStringLiteral("GetVariable '%1' accept=%2").arg(VariableName).arg(Accept);
        if (VariableName == QLatin1String("Override")) {
            Accept = true;
            VariableType = ftInteger;
            Value = Variant::fromInteger(42);
        }
    }
};

// Generates a given number of pages per bar; page p of bar b shows "p/b".
class PagesComponent : public TKwPrintComponent {
public:
    std::vector<int> pagesPerBar{1};
    int pageNoStartAt = 0;
    int pageNoCountBy = 1;
    bool failAfterFirstPage = false;
    // The page count each page saw while it was generated.
    std::vector<int> seenPageCounts;

    int GetPageNoStartAt() const override { return pageNoStartAt; }
    int GetPageNoCountBy() const override { return pageNoCountBy; }

    void Generate() override {
        TKwPrintComponent::Generate();
        BeginDoc();
        seenPageCounts.clear();
        for (std::size_t bar = 0; bar < pagesPerBar.size(); ++bar) {
            for (int page = 0; page < pagesPerBar[bar]; ++page) {
                StartPage(bar > 0 && page == 0);
                seenPageCounts.push_back(GetSysData(sdPageCount).integerValue());
                Canvas()->TextOut(100, CurrentY, QStringLiteral("%1/%2").arg(page + 1).arg(bar));
                if (failAfterFirstPage)
                    throw EListError(QStringLiteral("generation failed"));
            }
        }
        EndDoc();
    }
};

TMethod handler(QObject* target, const char* name) {
    return TMethod{target, QString::fromLatin1(name)};
}

QString placesOf(const TKwPrintBaseComponent& c) {
    QStringList places;
    for (const auto& page : c.Pages())
        places << QStringLiteral("%1.%2").arg(page->PageIndex).arg(page->BarIndex);
    return places.join(QLatin1Char(' '));
}

class PrintComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        report.SetAnimatedStatus(false);
        report.OnBeginDoc = handler(&log, "BeginDoc");
        report.OnEndDoc = handler(&log, "EndDoc");
        report.OnBeginPage = handler(&log, "BeginPage");
        report.OnEndPage = handler(&log, "EndPage");
    }
    EventLog log;
    PagesComponent report;
};

TEST_F(PrintComponentTest, EventsComeInDocumentOrder) {
    report.pagesPerBar = {2, 1};
    report.Prepare();
    EXPECT_EQ(log.entries, (QStringList{"BeginDoc state=0 prepared=0", "BeginPage 1/0",
                                        "EndPage 1/0", "BeginPage 2/0", "EndPage 2/0",
                                        "BeginPage 1/1", "EndDoc state=2 prepared=0"}));
    EXPECT_TRUE(report.Prepared());
    EXPECT_EQ(report.DocState(), 2);
    EXPECT_EQ(report.Canvas(), nullptr);
}

TEST_F(PrintComponentTest, PageStoreQueries) {
    EXPECT_EQ(report.GetBarCount(), 0);
    EXPECT_EQ(report.GetPageCount(), 1);
    EXPECT_EQ(report.FindPage(0, 0), nullptr);

    report.pagesPerBar = {3, 2};
    report.Prepare();
    EXPECT_EQ(placesOf(report), QStringLiteral("0.0 1.0 2.0 0.1 1.1"));
    EXPECT_EQ(report.GetPageCount(), 3);
    EXPECT_EQ(report.GetBarCount(), 2);
    EXPECT_EQ(report.FindPage(1, 1), report.Pages()[4]);
    // The short bar has no third page: the last page of the store stands in.
    EXPECT_EQ(report.FindPage(2, 1), report.Pages().Last());
    EXPECT_EQ(report.CurPage(), 1);
    EXPECT_EQ(report.CurBar(), 1);
    EXPECT_EQ(report.CurrentPageInfo(), report.Pages()[4]);

    const TPageInfo* page = report.Pages()[0];
    EXPECT_EQ(page->Metafile()->Width(), page->PageWidth());
    EXPECT_EQ(page->Metafile()->Height(), page->PageHeight());
    EXPECT_GT(page->PageWidth(), page->LeftMargin + page->RightMargin);

    report.ClearPages();
    EXPECT_EQ(report.Pages().Count(), 0);
    EXPECT_EQ(report.GetPageCount(), 1);
}

TEST_F(PrintComponentTest, PageNumbersFollowStartAndStep) {
    struct Case {
        int startAt, countBy;
        std::vector<int> expected;
    } cases[] = {{10, 1, {11, 12}},
                 {0, 2, {2, 4, 6}},
                 {0, 1, {1, 2, 3}},
                 // Numbers beyond an integer stop at its largest value.
                 {INT_MAX - 1, 1, {INT_MAX, INT_MAX}},
                 {0, INT_MAX, {INT_MAX, INT_MAX}}};
    for (const Case& c : cases) {
        report.pageNoStartAt = c.startAt;
        report.pageNoCountBy = c.countBy;
        report.pagesPerBar = {int(c.expected.size())};
        std::vector<int> numbers;
        log.onBeginPage = [&] { numbers.push_back(report.GetSysData(sdPageNo).integerValue()); };
        report.Prepare();
        EXPECT_EQ(numbers, c.expected);
    }
}

TEST_F(PrintComponentTest, TwoPassesKnowThePageCountFromTheFirstPage) {
    report.pagesPerBar = {4, 3};
    report.Prepare();
    EXPECT_EQ(report.seenPageCounts, (std::vector<int>{1, 2, 3, 4, 4, 4, 4}));
    EXPECT_EQ(report.PassNo(), 1);

    report.SetTwoPass(true);
    log.entries.clear();
    report.Prepare();
    EXPECT_EQ(report.PassNo(), 2);
    EXPECT_EQ(report.FirstPassPageCount(), 4);
    EXPECT_EQ(report.FirstPassBarCount(), 2);
    EXPECT_EQ(report.seenPageCounts, std::vector<int>(7, 4));
    EXPECT_EQ(log.entries.count(QStringLiteral("BeginDoc state=2 prepared=0")), 2);
    EXPECT_EQ(report.Pages().Count(), 7);
}

// Pages of two bars that stop when Cancel is pressed, as every Generate does; pressCancelAt
// presses Cancel of the progress window when that page of that pass has been started.
class CancellableComponent : public TKwPrintComponent {
    Q_OBJECT
public:
    int pagesPerBar = 14;
    int cancelPass = 0;
    int cancelPage = 0; // 1-based, counted over both bars
    int generated = 0;

    void Generate() override {
        TKwPrintComponent::Generate();
        BeginDoc();
        ++generated;
        int started = 0;
        for (int bar = 0; bar < 2; ++bar) {
            for (int page = 0; page < pagesPerBar && !ProgressCancelled(); ++page) {
                StartPage(bar > 0 && page == 0);
                Canvas()->TextOut(100, CurrentY,
                                  QStringLiteral("Page %1 of %2")
                                      .arg(GetSysData(sdPageNo).integerValue())
                                      .arg(GetSysData(sdPageCount).integerValue()));
                if (PassNo() == cancelPass && ++started == cancelPage && ProgressWindow())
                    ProgressWindow()->reject();
            }
        }
        EndDoc();
    }
};

TEST(PrintComponentCancel, ACancelledPassLeavesACompleteShorterDocument) {
    struct Case {
        int cancelPass;
        int cancelPage;
        int generated; // passes run
        int pages;     // page count reported afterwards
        int bars;      // bar count reported afterwards
        int records;   // page records of the store
    };
    const Case cases[] = {
        {0, 0, 2, 14, 2, 28},  // not cancelled
        {1, 2, 1, 2, 1, 2},    // in the first pass: no second pass
        {2, 3, 2, 3, 1, 3},    // early in the second pass
        {2, 16, 2, 14, 2, 16}, // in the second bar of the second pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "cancel in pass " << c.cancelPass << " at page " << c.cancelPage);
        CancellableComponent report;
        report.SetTwoPass(true);
        report.cancelPass = c.cancelPass;
        report.cancelPage = c.cancelPage;
        report.Prepare();
        EXPECT_TRUE(report.Prepared());
        EXPECT_EQ(report.generated, c.generated);
        EXPECT_EQ(report.GetPageCount(), c.pages);
        EXPECT_EQ(report.GetBarCount(), c.bars);
        EXPECT_EQ(report.GetSysData(sdPageCount).integerValue(), c.pages);
        EXPECT_EQ(report.Pages().Count(), c.records);

        // A saved file holds the pages that were made, not the last one again for each page
        // the first pass had.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        report.SaveToStream(buffer);
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        TKwPrintBaseComponent loaded;
        loaded.LoadFromStream(buffer);
        EXPECT_EQ(loaded.Pages().Count(), c.pages * c.bars);
        EXPECT_EQ(loaded.GetPageCount(), c.pages);
    }
}

TEST_F(PrintComponentTest, ProgressShowsPassPageAndBar) {
    report.SetAnimatedStatus(true);
    report.KwProperty()->SetTitle(QStringLiteral("Orders"));
    report.pagesPerBar = {2, 2};
    QStringList seen;
    log.onBeginPage = [&] {
        const ProgressInfo p = CurrentProgress();
        seen << QStringLiteral("%1|%2|%3|%4").arg(p.Caption, p.Status).arg(p.Position).arg(p.Max);
    };
    report.Prepare();
    EXPECT_EQ(seen.value(0), QStringLiteral("Orders|Preparing page 1 of bar 1…|0|0"));
    EXPECT_FALSE(CurrentProgress().Open);

    seen.clear();
    report.SetTwoPass(true);
    report.KwProperty()->SetTitle(QString());
    report.Prepare();
    ASSERT_EQ(seen.size(), 8);
    const QString title = report.ProductTitle();
    EXPECT_EQ(seen[1], title + QStringLiteral("|First pass: Preparing page 2 of bar 1…|0|0"));
    // In the second pass the bar is a maximum of the first pass's page records.
    EXPECT_EQ(seen[6], title + QStringLiteral("|Second pass: Preparing page 1 of bar 2…|2|4"));
    EXPECT_FALSE(CurrentProgress().Open);
}

TEST_F(PrintComponentTest, FailedPreparationRestoresCursorAndProgress) {
    report.SetAnimatedStatus(true);
    report.failAfterFirstPage = true;
    EXPECT_THROW(report.Prepare(), EListError);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(CurrentProgress().Open);
    EXPECT_FALSE(report.Prepared());
    // The next document starts cleanly on the half-recorded store.
    report.failAfterFirstPage = false;
    report.Prepare();
    EXPECT_EQ(report.Pages().Count(), 1);
    EXPECT_FALSE(CurrentProgress().Open);
}

TEST_F(PrintComponentTest, VariablesResolveSystemValuesThenVariablesThenTheHandler) {
    report.KwProperty()->SetAuthor(QStringLiteral("Ann"));
    TKwRVariable* total = report.Variables()->Add();
    total->SetName(QStringLiteral("Total"));
    total->SetCurValue(Variant::fromText(QStringLiteral("12.5")));
    TKwRVariable* empty = report.Variables()->Add();
    empty->SetName(QStringLiteral("Empty"));
    TKwRVariable* shadowed = report.Variables()->Add();
    shadowed->SetName(QStringLiteral("PageNo"));
    shadowed->SetCurValue(Variant::fromText(QStringLiteral("never")));
    report.OnGetVariable = handler(&log, "GetVariable");

    struct Case {
        const char* name;
        bool accept;
        TFieldType type;
        QString value;
    } cases[] = {
        {" author ", true, ftString, "Ann"},
        {"pageno", true, ftInteger, "0"}, // no page started yet
        {"PAGECOUNT", true, ftInteger, "1"},
        {"BarNo", true, ftInteger, "1"},
        {"total", true, ftString, "12.5"},
        {"Empty", true, ftString, ""},
        {"Override", true, ftInteger, "42"},
        {"Unknown", false, ftString, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.entries.clear();
        bool accept = false;
        TFieldType type = ftString;
        Variant value;
        report.GetVariable(QString::fromLatin1(c.name), accept, type, value);
        EXPECT_EQ(accept, c.accept);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(value.toTextOrEmpty(), c.value);
        // The handler always sees the untrimmed name.
        EXPECT_EQ(log.entries.value(0),
                  QStringLiteral("GetVariable '%1' accept=%2")
                      .arg(QString::fromLatin1(c.name))
                      .arg(c.accept && QLatin1String(c.name) != QLatin1String("Override")));
    }

    bool accept = false;
    TFieldType type = ftString;
    Variant value;
    report.GetVariable(QStringLiteral("Date"), accept, type, value);
    EXPECT_EQ(type, ftDate);
    EXPECT_EQ(value.kind(), Variant::Kind::Integer);
    report.GetVariable(QStringLiteral("DateTime"), accept, type, value);
    EXPECT_EQ(type, ftDateTime);
    EXPECT_EQ(value.kind(), Variant::Kind::Date);
    report.GetVariable(QStringLiteral("Time"), accept, type, value);
    EXPECT_EQ(type, ftTime);
    EXPECT_LT(value.realValue(), 1.0);
}

TEST(PrintComponentProperties, PublishedInOrderWithTheirDefaults) {
    TKwPrintComponent report;
    QStringList names;
    for (const TPropInfo& info : TPropertyTable::of(&report).Properties())
        names << info.Name;
    EXPECT_EQ(names,
              (QStringList{"Name", "Tag", "Language", "KwProperty", "OnBeginDoc", "OnEndDoc",
                           "OnBeginPage", "OnEndPage", "OnBeforePreview", "OnPreview",
                           "OnAfterPreview", "OnBeforePrint", "OnAfterPrint", "TwoPass", "Font"}));
    EXPECT_EQ(GetPropValue(&report, QStringLiteral("TwoPass")), QStringLiteral("False"));
    EXPECT_EQ(report.Font()->Name(), QStringLiteral("Arial"));
    EXPECT_TRUE(report.AnimatedStatus());
    EXPECT_EQ(report.CurPage(), -1);
    EXPECT_EQ(report.CurBar(), 0);
    EXPECT_FALSE(report.Prepared());
    EXPECT_EQ(report.Language()->LanguageID(), lnEnglish);

    // Setting a settings object copies it.
    TKwProperty properties;
    properties.SetTitle(QStringLiteral("Copied"));
    report.SetKwProperty(&properties);
    EXPECT_NE(report.KwProperty(), &properties);
    EXPECT_EQ(report.KwProperty()->Title(), QStringLiteral("Copied"));
}

// --- composite ----------------------------------------------------------------------------

QList<QByteArray> picturesOf(const TKwPrintBaseComponent& c) {
    QList<QByteArray> pictures;
    for (const auto& page : c.Pages())
        pictures << page->Metafile()->Data();
    return pictures;
}

TEST(CompositeReport, WithoutReportsMakesOneBlankPage) {
    TKwRCompositeReport composite;
    EXPECT_FALSE(composite.AnimatedStatus());
    composite.Prepare();
    composite.Prepare();
    EXPECT_EQ(placesOf(composite), QStringLiteral("0.0"));
}

TEST(CompositeReport, ChainsPagesAndKeepsThemWhenAChainedReportChangesOrDies) {
    auto first = std::make_unique<PagesComponent>();
    PagesComponent second;
    first->pagesPerBar = {2};
    second.pagesPerBar = {3, 1};
    TKwRCompositeReport composite;
    composite.AddReport(first.get());
    composite.AddReport(&second);

    composite.Prepare();
    composite.Prepare(); // no stale pages from the first run
    EXPECT_EQ(placesOf(composite), QStringLiteral("0.0 1.0 2.0 3.0 4.0 2.1"));
    EXPECT_EQ(composite.GetPageCount(), 5);
    EXPECT_EQ(composite.GetBarCount(), 2);
    // The chained components keep their own page places.
    EXPECT_EQ(placesOf(second), QStringLiteral("0.0 1.0 2.0 0.1"));
    const QList<QByteArray> pictures = picturesOf(composite);
    EXPECT_EQ(pictures.mid(2), picturesOf(second));

    // Preparing a chained report again or freeing it leaves the composite's pages whole.
    second.pagesPerBar = {1};
    second.Prepare();
    first.reset();
    EXPECT_EQ(picturesOf(composite), pictures);
    EXPECT_EQ(composite.Reports().size(), 1u);

    composite.Prepare();
    EXPECT_EQ(placesOf(composite), QStringLiteral("0.0"));
}

TEST(CompositeReport, RefusesReportsThatWouldIncludeEachOther) {
    PagesComponent pages;
    TKwRCompositeReport a, b, c;
    a.SetName(QStringLiteral("A"));
    b.SetName(QStringLiteral("B"));
    c.SetName(QStringLiteral("C"));
    a.AddReport(&b);
    b.AddReport(&c);
    c.AddReport(&pages);
    a.AddReport(&pages); // the same report twice in one chain is no cycle

    for (auto [into, added] :
         {std::pair{&a, &a}, std::pair{&b, &a}, std::pair{&c, &a}, std::pair{&c, &b}}) {
        SCOPED_TRACE(into->Name().toStdString() + " <- " + added->Name().toStdString());
        const std::size_t before = into->Reports().size();
        EXPECT_THROW(into->AddReport(added), EComponentError);
        EXPECT_EQ(into->Reports().size(), before);
    }
    a.Prepare();
    EXPECT_EQ(placesOf(a), QStringLiteral("0.0 1.0"));
}

} // namespace
} // namespace kw

#include "PrintComponentTest.moc"
