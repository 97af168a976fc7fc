// The banded report: its band list, generation, definition files and the element registry.

#include "report/KwRBase.h"

#include "expr/DataSetUtils.h"
#include "lang/KwLang.h"
#include "platform/classes/ClassErrors.h"
#include "platform/classes/Stream.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileErrors.h"
#include "platform/core/ScopeGuards.h"
#include "print/KwProces.h"

#include <QFile>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QtEndian>

#include <algorithm>
#include <set>

namespace kw {

namespace {

bool isGroupFooter(const TKwRBand* band) {
    return band->BandType() == btGroupFooter;
}

// Group expressions match case-insensitively, so a header on "Cust" pairs with a footer on "CUST".
bool sameGroup(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TKwReport::TKwReport(TComponent* AOwner) : TKwPrintComponent(AOwner) {
    // Registration runs only once per process, so every report may call it; NewReport then gives a
    // fresh report a page header, a detail band and a page footer.
    RegisterReportClasses();
    NewReport();
}

TKwReport::~TKwReport() {
    // ClearBands deletes bands until the list is empty, so deleting a band has to take it out of
    // m_bands, otherwise that loop never ends.
    ClearBands();
}

void TKwReport::NewReport() {
    // Each AddBand call uses InOrder, so the three bands land in sort-key order whatever the key
    // values are.
    ClearBands();
    AddBand(btPageHeader, true);
    AddBand(btDetail, true);
    AddBand(btPageFooter, true);
    m_reportState = rstIdle;
}

// ---------------------------------------------------------------------------------------
// The band list

TKwRBand* TKwReport::Bands(int Index) const {
    // An index outside the list gives null rather than throwing; DeleteBand relies on this, since
    // deleting null does nothing.
    if (Index < 0 || Index >= BandCount())
        return nullptr;
    return m_bands[std::size_t(Index)];
}

void TKwReport::insertBand(TKwRBand* Band, int Index) {
    // A position past either end is pulled in, for example index 10 with 3 bands inserts at 3.
    // Only the back pointer is set here; the band's owner is whoever created it.
    Index = std::clamp(Index, 0, BandCount());
    m_bands.insert(m_bands.begin() + Index, Band);
    Band->m_ownerReport = this;
}

void TKwReport::removeBand(TKwRBand* Band) {
    // From the back: bands are usually freed last first.
    const auto it = std::find(m_bands.rbegin(), m_bands.rend(), Band);
    if (it != m_bands.rend())
        m_bands.erase(std::next(it).base());
    Band->m_ownerReport = nullptr;
}

int TKwReport::AddBand(TBandType BandType, bool InOrder) {
    auto* band = new TKwRBand(this);
    band->SetBandType(BandType);
    // StartPage prints a page header, and reserves a page footer, on the first page only when
    // NewPage is set, so new page bands appear from page one.
    if (BandType == btPageHeader || BandType == btPageFooter)
        band->SetNewPage(true);
    int index = BandCount();
    // A summary is always appended. Any other band goes before the first band whose key is greater
    // (InOrder) or greater-or-equal (not InOrder). With keys 1, 5, 9 and a new key of 5, InOrder
    // gives index 2 and otherwise index 1.
    if (BandType != btReportSummary) {
        const int key = BandSortKey(BandType);
        for (int i = 0; i < BandCount(); ++i) {
            const int other = BandSortKey(m_bands[std::size_t(i)]->BandType());
            if (InOrder ? other > key : other >= key) {
                index = i;
                break;
            }
        }
    }
    insertBand(band, index);
    return index;
}

void TKwReport::AddGroup(int& HeaderIndex, int& FooterIndex, const QString& Expression,
                         double LessThan, bool ReprintHeader, bool NewPage) {
    // The header goes after existing headers of its key and the footer before existing footers of
    // its key, so the new group becomes the innermost.
    HeaderIndex = AddBand(KwR::btGroupHeader, true);
    TKwRBand* header = Bands(HeaderIndex);
    FooterIndex = AddBand(btGroupFooter, false);
    TKwRBand* footer = Bands(FooterIndex);
    // Inserting the footer can shift the header one place if the footer lands before it, so the
    // header's index is looked up again.
    HeaderIndex = int(std::find(m_bands.begin(), m_bands.end(), header) - m_bands.begin());
    for (TKwRBand* band : {header, footer}) {
        band->SetExpression(Expression);
        band->SetLessThan(LessThan);
        band->SetReprintHeader(ReprintHeader);
        band->SetNewPage(NewPage);
    }
}

void TKwReport::DeleteBand(int Index) {
    delete Bands(Index);
}

void TKwReport::ClearBands() {
    while (!m_bands.empty())
        delete m_bands.back();
}

int TKwReport::FindBand(TBandType BandType) const {
    // Returns the first band of that type in list order, or -1 when there is none.
    for (int i = 0; i < BandCount(); ++i)
        if (m_bands[std::size_t(i)]->BandType() == BandType)
            return i;
    return -1;
}

void TKwReport::SortBands() {
    // The stable sort keeps bands with equal keys in their present order, so nested group headers
    // and footers keep their nesting.
    std::stable_sort(m_bands.begin(), m_bands.end(), [](TKwRBand* a, TKwRBand* b) {
        // A summary stays last whatever else is there.
        const int ka = a->BandType() == btReportSummary ? 100 : BandSortKey(a->BandType());
        const int kb = b->BandType() == btReportSummary ? 100 : BandSortKey(b->BandType());
        return ka < kb;
    });
}

QString TKwReport::UniqueDisplayName(const QString& Base) const {
    // One pass over every element: each time the current candidate is met, the counter moves on.
    // With "Label" then "Label1" met in that order, the base "Label" becomes "Label1" and then
    // "Label2".
    QString name = Base;
    int counter = 0;
    for (TKwRBand* band : m_bands)
        for (TKwRControl* control : band->Controls())
            if (control->DisplayName() == name)
                name = Base + QString::number(++counter);
    return name;
}

void TKwReport::GetGroupList(bool Clear, TStrings& Strings) const {
    if (Clear)
        Strings.Clear();
    // Only group headers are listed, one expression per header in band order; footers are not
    // listed. Strings is left as it is unless Clear is set.
    for (TKwRBand* band : m_bands)
        if (band->BandType() == KwR::btGroupHeader)
            Strings.Add(band->Expression());
}

void TKwReport::GetFieldNames(TStrings& Strings) const {
    // Uses the list CollectDataSets built and falls back to the main data set when that list is
    // empty. Each entry reads "DataSetName.FieldName", and Strings is not cleared first.
    TDataSetList sets = m_dataSets;
    if (sets.isEmpty() && m_dataSet)
        sets << m_dataSet;
    for (TDataSet* dataSet : sets)
        for (const auto& field : dataSet->Fields())
            Strings.Add(dataSet->Name() + QLatin1Char('.') + field->FieldName());
}

void TKwReport::CollectDataSets() {
    // Rebuilt from scratch each time; Generate calls this before anything is evaluated, so
    // expressions see the data sets as they are at that moment.
    m_dataSets.clear();
    // The data sets beside the report on its owner, and those the report owns itself (made
    // in the designer's explorer).
    kw::CollectDataSets(m_dataSets, Owner() ? Owner() : this, m_dataSet);
    if (m_dataSets.isEmpty() && m_dataSet)
        m_dataSets << m_dataSet;
    // Own data sets of sub-detail bands are addressable even when another component owns them.
    for (TKwRBand* band : m_bands)
        if (TDataSet* own = band->OwnDataset(); own && !m_dataSets.contains(own))
            m_dataSets << own;
}

// ---------------------------------------------------------------------------------------
// Generation

void TKwReport::fireBefore(const TGenerateBeforeEvent& Event, TKwRControl* Control) {
    // Without a handler there is nothing to do.
    Event.Invoke(this, Control);
}

bool TKwReport::fireAfter(const TGenerateAfterEvent& Event, TKwRControl* Control) {
    // Without a handler the report goes on.
    bool abort = false;
    // The handler sets abort to true to stop. PrintBand stops placing the band's remaining
    // elements on it, but ignores it for the band itself.
    Event.Invoke(this, Control, abort);
    return abort;
}

void TKwReport::CalculateBands(int FirstBand, int LastBand, TBandCalculation Mode) {
    // Variables mode recomputes only the variables without a running calculation; running ones
    // change only when a record is taken.
    if (Mode == TBandCalculation::Variables) {
        calculateVariables();
        return;
    }
    // A negative bound means the start or the end of the list, and LastBand is cut to the last
    // band; only elements that cast to TKwRLabel are recomputed.
    const int first = FirstBand < 0 ? 0 : FirstBand;
    const int last = LastBand < 0 ? BandCount() - 1 : std::min(LastBand, BandCount() - 1);
    for (int i = first; i <= last; ++i) {
        TKwRBand* band = m_bands[std::size_t(i)];
        const bool footer = isGroupFooter(band);
        if ((Mode == TBandCalculation::AllButGroupFooters && footer) ||
            (Mode == TBandCalculation::GroupFooters && !footer))
            continue;
        for (TKwRControl* control : band->Controls())
            if (qobject_cast<TKwRLabel*>(control))
                control->CalculateValue();
    }
}

void TKwReport::ResetValues(TResetType ResetType, const QString& GroupName) {
    // rtEndReport matches every calculation. Otherwise both the reset type and the group name have
    // to match, the name exactly and case-sensitively, unlike the band matching below.
    auto matches = [&](const TKwRCalculation* calculation) {
        if (ResetType == rtEndReport)
            return true;
        return calculation->ResetType() == ResetType && calculation->ResetGroup() == GroupName;
    };
    for (TKwRBand* band : m_bands) {
        // Only group headers are cleared at a page start: clearing a footer would make it
        // print after the first record of the new page as if its group had ended.
        const bool clearBand =
            ResetType == rtEndReport ||
            (ResetType == rtEndPage && band->BandType() == KwR::btGroupHeader &&
             band->ReprintHeader()) ||
            (ResetType == rtEndGroup && sameGroup(band->Expression(), GroupName));
        if (clearBand) {
            band->CurValue = Variant::null();
            band->PrevValue = Variant::null();
        }
        for (TKwRControl* control : band->Controls()) {
            auto* expression = qobject_cast<TKwRExpression*>(control);
            if (expression && matches(expression->Calculation()))
                expression->RestartValue();
        }
    }
    // Variables are reset by the same rule as the band elements, so a variable reset at the end of
    // group "Cust" restarts together with the expressions of that group.
    for (int i = 0; i < Variables()->Count(); ++i) {
        TKwRVariable* variable = Variables()->Items(i);
        if (matches(variable->Calculation()))
            variable->ResetValues();
    }
}

int TKwReport::PrintBand(TKwRBand* Band, int Top, int Bottom, std::uint32_t Flags) {
    fireBefore(BeforeBandPrint, Band);
    int result = 0;
    // With DT_CALCRECT nothing is placed: every visible element of every bar is measured and the
    // height the band needs is returned. Without it, the elements are drawn and the height used is
    // returned.
    const bool measuring = Flags & DT_CALCRECT;
    if (Band->Visible()) {
        Top = std::max(Top, 0);
        const std::vector<TKwRControl*> controls = Band->Controls();
        for (TKwRControl* control : controls) {
            fireBefore(BeforeControlPrint, control);
            bool takesPart = control->Visible();
            // With bars, an element belongs to the bar whose slice of width m_barWidth holds its
            // Left. With a width of 500, Left 1230 belongs to bar 2 and is drawn at x 230 plus
            // m_columnLeft.
            if (takesPart && !measuring && m_barWidth > 0)
                takesPart = CurBar() * m_barWidth <= control->Left() &&
                            control->Left() < (CurBar() + 1) * m_barWidth;
            if (takesPart) {
                // An element of a fixed-height band, and any image, keeps its designed height; in
                // a stretching band the others get the space down to Bottom.
                const bool fixedHeight = !Band->Stretch() || qobject_cast<TKwRImage*>(control);
                const int x = (m_barWidth > 0 ? control->Left() % m_barWidth : control->Left()) +
                              m_columnLeft;
                QRect rect(x, Top, control->Width(),
                           fixedHeight ? control->Height() : Bottom - Top);
                const TKwRObjectPosition position = control->ObjectPosition();
                if (!measuring) {
                    int f = 0;
                    // The element is measured first only when its height matters for where it
                    // goes. Otherwise f stays 0, which only the bottom and centre positions would
                    // read.
                    if (Band->Stretch() || position == opBottomBand || position == opCenterBand) {
                        QRect measured = rect;
                        f = control->Draw(Canvas(), measured, Flags | DT_CALCRECT);
                    }
                    int y = Top + control->Top();
                    // A centred element 40 high in a band from 100 to 200 is placed at 100 + (100
                    // - 40) / 2 = 130.
                    if (position == opTopBand)
                        y = Top;
                    else if (position == opBottomBand)
                        y = Bottom - f;
                    else if (position == opCenterBand)
                        y = Top + (Bottom - Top - f) / 2;
                    rect.moveTop(y);
                    // A stretched element of a stretching band ends at the band's bottom.
                    if (!fixedHeight && position == opDesigned)
                        rect.setHeight(std::max(0, Bottom - y));
                    auto* shape = qobject_cast<TKwRShape*>(control);
                    if (shape && shape->Stretch() == ssHeight)
                        rect.setBottom(Bottom - 1);
                }
                const int y0 = rect.top();
                int f = control->Draw(Canvas(), rect, Flags);
                // When measuring, the rectangle starts at Top, so the designed offset is added for
                // the band to reach the element's bottom. When drawing, y0 already holds that
                // offset.
                if (measuring && position == opDesigned)
                    f += control->Top();
                result = std::max(result, f + y0 - Top);
            }
            if (fireAfter(AfterControlPrint, control))
                break;
        }
        // A band that does not stretch always takes its designed height, whatever its elements
        // measured.
        if (!Band->Stretch())
            result = Band->Height();
        else if (!measuring)
            // Drawn, the band keeps the height measured over all bars, so that the rows of
            // every bar line up even where this bar has nothing as tall.
            result = std::max(result, Bottom - Top);
    }
    fireAfter(AfterBandPrint, Band);
    return result;
}

void TKwReport::PrintBandAtTop(TKwRBand* Band) {
    // Measured against the space left on the page, then drawn in exactly the measured height,
    // which also moves CurrentY down.
    int h = PrintBand(Band, CurrentY, BottomY, DT_CALCRECT);
    h = PrintBand(Band, CurrentY, CurrentY + h, 0);
    LastHeight = h;
    CurrentY += h;
}

void TKwReport::continueTexts(TKwRBand* Band, const std::vector<TKwRControl*>& Texts) {
    // Only the texts with a part left are printed again; the band's other elements are
    // left out while they are.
    std::vector<TKwRControl*> hidden;
    // Only elements now visible are hidden, so that the restore below makes visible only what was
    // visible before.
    for (TKwRControl* control : Band->Controls())
        if (control->Visible() && std::find(Texts.begin(), Texts.end(), control) == Texts.end())
            hidden.push_back(control);
    for (TKwRControl* control : hidden)
        control->SetVisible(false);
    auto pending = [&] {
        return std::any_of(Texts.begin(), Texts.end(),
                           [](const TKwRControl* t) { return t->PendingFrom >= 0; });
    };
    // However the loop is left, every element is shown again and no text goes on.
    const ScopeExit restore([&] {
        for (TKwRControl* control : hidden)
            control->SetVisible(true);
        for (TKwRControl* text : Texts) {
            text->SetVisible(true);
            text->ContinueFrom = 0;
            text->PendingFrom = -1;
            text->Breaking = false;
        }
    });
    // Every round draws at least one line of each text, so the loop ends.
    while (pending() && !ProgressCancelled()) {
        StartPage(false);
        for (TKwRControl* text : Texts) {
            // A text whose part is finished stays hidden on the later pages, and the others go on
            // from the position their last draw left in PendingFrom.
            text->SetVisible(text->PendingFrom >= 0);
            text->ContinueFrom = std::max(0, text->PendingFrom);
            text->PendingFrom = -1;
        }
        const int h = PrintBand(Band, CurrentY, BottomY, DT_CALCRECT);
        // The band is cut at the page bottom, so a text that still does not fit is drawn in part
        // and stays pending for the next round.
        const int bottom = std::min(BottomY, CurrentY + h);
        PrintBand(Band, CurrentY, bottom, 0);
        LastHeight = bottom - CurrentY;
        CurrentY = bottom;
    }
}

void TKwReport::PrintBandAtBottom(TKwRBand* Band) {
    // Measured against the space left, drawn so that it ends at BottomY, and BottomY is raised by
    // its height, leaving less space for the bands in flow.
    int h = PrintBand(Band, CurrentY, BottomY, DT_CALCRECT);
    h = PrintBand(Band, BottomY - h, BottomY, 0);
    LastHeight = h;
    BottomY -= h;
}

void TKwReport::PrintBandInFlow(TKwRBand* Band) {
    printInFlow(Band, false, nullptr);
}

void TKwReport::printInFlow(TKwRBand* Band, bool Take, TDataSet* Source) {
    // Measured once, and once more only when a new page was started for it. A band that
    // does not fit goes to the next page or column, unless nothing is above it there.
    int h = PrintBand(Band, CurrentY, BottomY, DT_CALCRECT);
    // The CurrentY > m_columnTopY test places a band taller than an empty column there anyway,
    // rather than starting page after page for it.
    if (BottomY < CurrentY + h && CurrentY > m_columnTopY) {
        StartPage(false);
        h = PrintBand(Band, CurrentY, BottomY, DT_CALCRECT);
    }
    // The record counts on the page where its band is placed.
    if (Take) {
        takeRecord(Source);
        bool totals = m_runningVariables;
        for (TKwRControl* control : Band->Controls())
            if (auto* e = qobject_cast<TKwRExpression*>(control))
                totals = totals || e->Calculation()->CalcType() != ctNothing;
        // Totals, and variables shown anywhere, can change what the band prints and so its height;
        // the band is then measured once more.
        if (totals)
            h = PrintBand(Band, CurrentY, BottomY, DT_CALCRECT);
    }
    // A stretching band taller than the page: rich text and stretching text go on on the
    // following pages.
    std::vector<TKwRControl*> texts;
    if (Band->Stretch() && CurrentY + h > BottomY)
        for (TKwRControl* control : Band->Controls()) {
            if (!control->Visible())
                continue;
            // Only rich text and stretching, unrotated labels can go on to the next page; every
            // other element of the band prints only on the first page.
            auto* label = qobject_cast<TKwRLabel*>(control);
            if (qobject_cast<TKwRichText*>(control) ||
                (label && label->Stretch() && label->Angle() == 0))
                texts.push_back(control);
        }
    if (texts.empty()) {
        h = PrintBand(Band, CurrentY, CurrentY + h, 0);
        LastHeight = h;
        CurrentY += h;
        return;
    }
    // continueTexts reads a PendingFrom of zero or more, left by this draw, as the place to go on
    // from; -1 means the text was finished.
    for (TKwRControl* text : texts) {
        text->PendingFrom = -1;
        text->Breaking = true;
    }
    const ScopeExit stopBreaking([&] {
        for (TKwRControl* text : texts)
            text->Breaking = false;
    });
    // The band takes the rest of the page, which is then full, and continueTexts starts the next
    // page for what is left.
    PrintBand(Band, CurrentY, BottomY, 0);
    LastHeight = BottomY - CurrentY;
    CurrentY = BottomY;
    continueTexts(Band, texts);
}

void TKwReport::reserveAtBottom(TKwRBand* Band, PendingFooter& Pending) {
    // Only measured here. The footer is drawn by finishFooters when the page or column is left, so
    // page totals and page numbers show what was printed on it.
    const int h = PrintBand(Band, CurrentY, BottomY, DT_CALCRECT);
    LastHeight = h;
    BottomY -= h;
    Pending = PendingFooter{Band, BottomY, BottomY + h, m_columnLeft};
}

void TKwReport::finishFooters(bool Page) {
    const int left = m_columnLeft;
    auto draw = [this](PendingFooter& Pending) {
        // The slot is emptied before drawing, so each reserved footer is drawn at most once even
        // if drawing leads back here.
        const PendingFooter footer = Pending;
        Pending = PendingFooter();
        if (!footer.Band)
            return;
        // The footer is drawn in the column where it was reserved, and the current column's left
        // edge is put back afterwards.
        m_columnLeft = footer.Left;
        PrintBand(footer.Band, footer.Top, footer.Bottom, 0);
    };
    draw(m_columnFooter);
    if (Page)
        draw(m_pageFooter);
    m_columnLeft = left;
}

void TKwReport::StartPage(bool NewBar) {
    // Generate sets m_columnIndex to m_columnNumber + 1, so the first call fires no OnEndColumn
    // and always starts a new sheet.
    if (m_columnIndex >= 0 && m_columnIndex < m_columnNumber)
        OnEndColumn.Invoke(this, m_columnIndex);
    // With m_columnNumber 0 or 1 this is true on every call, so each page break starts a new
    // sheet.
    const bool newSheet = NewBar || m_columnIndex >= m_columnNumber - 1;
    // The footers of the column and the page being left show what was printed on them.
    finishFooters(newSheet);
    if (newSheet) {
        m_columnIndex = 0;
        m_columnTopY = 0;
        m_columnBottomY = 0;
        TKwPrintComponent::StartPage(NewBar);
    } else {
        ++m_columnIndex;
    }
    const TPageInfo* page = CurrentPageInfo();
    const int columns = std::max(1, m_columnNumber);
    m_barWidth = page->PageWidth() - page->LeftMargin - page->RightMargin;
    // With a printable width of 1000, 3 columns and a spacing of 50, each column steps (1000 -
    // 100) / 3 + 50 = 350, so column 2 starts at 700 plus the left margin.
    m_columnLeft =
        ((m_barWidth - (columns - 1) * m_columnSpace) / columns + m_columnSpace) * m_columnIndex +
        page->LeftMargin;
    BottomY = page->PageHeight() - page->BottomMargin;
    CurrentY = page->TopMargin;
    LastHeight = 0;

    for (TKwRBand* band : m_bands) {
        // The bands printed by the page start show the page they are on: expressions
        // that name PageNo and the like are computed again (running calculations are
        // left alone, they would count twice).
        const TBandType type = band->BandType();
        const bool pageBand = type == btReportTitle || type == btPageHeader ||
                              type == btPageFooter || type == btColumnHeader ||
                              type == btColumnFooter;
        for (TKwRControl* control : band->Controls()) {
            if (auto* sysData = qobject_cast<TKwRSysData*>(control)) {
                if (sysData->SysData() == sdPageNo || sysData->SysData() == sdBarNo ||
                    sysData->SysData() == sdColumnNo)
                    sysData->CalculateValue();
            } else if (auto* expression = qobject_cast<TKwRExpression*>(control)) {
                if (pageBand && expression->Calculation()->CalcType() == ctNothing)
                    expression->CalculateValue();
            }
        }
    }

    TKwRBand* title = nullptr;
    if (m_columnIndex == 0) {
        // The title prints only at the top of the first page. Header and footer appear on page one
        // only when their NewPage is set, and on every later page.
        if (CurPage() == 0) {
            const int index = FindBand(btReportTitle);
            if (index >= 0) {
                title = Bands(index);
                PrintBandAtTop(title);
            }
        }
        const int header = FindBand(btPageHeader);
        if (header >= 0 && (CurPage() > 0 || Bands(header)->NewPage()))
            PrintBandAtTop(Bands(header));
        // Column bands in a multi-column page sit between the page header and the page footer, so
        // those limits are kept for each new column.
        m_columnTopY = CurrentY;
        const int footer = FindBand(btPageFooter);
        if (footer >= 0 && (CurPage() > 0 || Bands(footer)->NewPage()))
            reserveAtBottom(Bands(footer), m_pageFooter);
        m_columnBottomY = BottomY;
    }
    if (m_columnNumber > 1) {
        CurrentY = m_columnTopY;
        BottomY = m_columnBottomY;
        const int header = FindBand(btColumnHeader);
        if (header >= 0)
            PrintBandAtTop(Bands(header));
        const int footer = FindBand(btColumnFooter);
        if (footer >= 0)
            reserveAtBottom(Bands(footer), m_columnFooter);
    }
    // m_atPageStart keeps a group header that asks for a new page from starting an empty one; the
    // first detail band printed clears it.
    m_atPageStart = true;
    ResetValues(rtEndPage, QString());
    // A title with NewPage stands alone on page one; the nested StartPage then runs with CurPage
    // above 0, so the title is not printed again.
    if (title && title->NewPage())
        StartPage(false);
    OnBeginColumn.Invoke(this, m_columnIndex);
}

bool TKwReport::groupBandPrints(int Index) {
    TKwRBand* band = m_bands[std::size_t(Index)];
    // A band whose value changed prints; otherwise only a group footer can still print, either at
    // the end of the data or when an outer group ends.
    if (band->ValueChanged())
        return true;
    if (band->BandType() != btGroupFooter)
        return false;
    if (m_dataSet->Eof())
        return true;
    // An outer group that ends closes the inner groups too.
    for (int k = Index + 1; k < BandCount(); ++k) {
        TKwRBand* outer = m_bands[std::size_t(k)];
        if (!isGroupFooter(outer))
            continue;
        const Variant value =
            EvaluateExpression(outer->m_parsed, m_dataSets, outer->Expression(), QString(),
                               ctNothing, outer->PrevValue, outer->CurValue, VariableResolver());
        // Any group footer later in the list counts as an outer group. An empty value on either
        // side counts as a change, so the footer prints.
        if (value.isEmpty() || outer->PrevValue.isEmpty() || !value.sameAs(outer->PrevValue))
            return true;
    }
    return false;
}

void TKwReport::collectRunning() {
    // Only calculations that run over records are collected, together with the data set whose
    // records feed them; a null source means the main data set.
    m_running.clear();
    m_runningVariables = false;
    m_headerlessFooters.clear();
    std::vector<TDataSet*> subSets;
    for (TKwRBand* band : m_bands)
        if (TDataSet* own = band->OwnDataset();
            band->BandType() == btSubDetail && own && own != m_dataSet)
            subSets.push_back(own);
    for (TKwRBand* band : m_bands) {
        TDataSet* own = band->OwnDataset();
        const bool subDetail = band->BandType() == btSubDetail && own && own != m_dataSet;
        for (TKwRControl* control : band->Controls()) {
            auto* expression = qobject_cast<TKwRExpression*>(control);
            if (!expression || expression->Calculation()->CalcType() == ctNothing)
                continue;
            // An element of a sub-detail band totals its records; another one those of the
            // data set its expression names.
            m_running.push_back(
                Running{expression, nullptr,
                        subDetail ? own : sourceOf(expression->Expression(), subSets)});
        }
        // Matched to headers by case-insensitive expression. dataLoop gives these footers their
        // previous value itself, since no header does it.
        if (band->BandType() == btGroupFooter &&
            std::none_of(m_bands.begin(), m_bands.end(), [band](const TKwRBand* other) {
                return other->BandType() == KwR::btGroupHeader &&
                       sameGroup(other->Expression(), band->Expression());
            }))
            m_headerlessFooters.push_back(band);
    }
    for (int i = 0; i < Variables()->Count(); ++i) {
        TKwRVariable* variable = Variables()->Items(i);
        if (variable->Calculation()->CalcType() == ctNothing)
            continue;
        m_running.push_back(Running{nullptr, variable, sourceOf(variable->Expression(), subSets)});
        // Also tells printInFlow that taking a record can change what any band shows.
        m_runningVariables = true;
    }
}

TDataSet* TKwReport::sourceOf(const QString& Expression, const std::vector<TDataSet*>& SubSets) {
    // With no sub-detail data sets every calculation runs on the main data set, so the expression
    // is not parsed.
    if (SubSets.empty())
        return nullptr;
    try {
        TExprParser parser(m_dataSets, Expression, VariableResolver());
        // The first field that belongs to a sub-detail data set decides the source; fields of
        // other data sets do not count.
        for (const TExprNode* node = parser.FilterExpr().Nodes(); node; node = node->NextNode)
            if (node->FKind == enField && node->Field &&
                std::find(SubSets.begin(), SubSets.end(), node->Field->DataSet()) != SubSets.end())
                return node->Field->DataSet();
    } catch (const std::exception&) {
        // The expression fails again, and says why, when it is evaluated.
    }
    return nullptr;
}

void TKwReport::takeRecord(TDataSet* Source) {
    bool variables = false;
    // Each calculation takes the record only when the record comes from its own source: null for
    // the main data set, or the sub-detail data set being walked.
    for (const Running& running : m_running)
        if (running.Variable && running.Source == Source) {
            running.Variable->Calculate(m_dataSets, VariableResolver());
            variables = true;
        }
    for (const Running& running : m_running)
        if (running.Expression && running.Source == Source)
            running.Expression->TakeValue();
    // Elements that show a variable show its new value.
    if (variables)
        CalculateBands(TBandCalculation::AllBands);
}

void TKwReport::calculateVariables() {
    for (int i = 0; i < Variables()->Count(); ++i) {
        TKwRVariable* variable = Variables()->Items(i);
        // Running variables are left alone here; they change only in takeRecord.
        if (variable->Calculation()->CalcType() == ctNothing)
            variable->Calculate(m_dataSets, VariableResolver());
    }
}

void TKwReport::dataLoop() {
    // The main data set moves on after the last detail or sub-detail band of the list, so
    // that every one of them prints once for each record.
    int lastRecordBand = -1;
    // lastRecordBand stays -1 when there is no detail or sub-detail band, and advance then runs
    // after the band loop instead.
    for (int i = 0; i < BandCount(); ++i) {
        const TBandType type = m_bands[std::size_t(i)]->BandType();
        if (type == btDetail || type == btSubDetail)
            lastRecordBand = i;
    }
    bool advanced = false;
    bool taken = false;
    // Moves the main data set on exactly once per pass: the record is taken if no detail band took
    // it, and the band values are brought up to date for the next record.
    auto advance = [this, &advanced, &taken] {
        advanced = true;
        // A report without a detail band still totals its records.
        if (!taken)
            takeRecord(nullptr);
        m_dataSet->Next();
        // After the last record the values stay those of the last record.
        if (!m_dataSet->Eof()) {
            calculateVariables();
            CalculateBands(TBandCalculation::AllButGroupFooters);
        }
    };

    while (!m_dataSet->Eof() && !ProgressCancelled()) {
        bool outerHeaderPrinted = false;
        advanced = false;
        taken = false;
        // A group footer without a header compares the next record's value with this one's.
        for (TKwRBand* footer : m_headerlessFooters)
            footer->PrevValue = EvaluateExpression(
                footer->m_parsed, m_dataSets, footer->Expression(), QString(), ctNothing,
                footer->PrevValue, footer->CurValue, VariableResolver());
        for (int j = 0; j < BandCount(); ++j) {
            if (ProgressCancelled())
                break;
            TKwRBand* band = m_bands[std::size_t(j)];
            const TBandType type = band->BandType();
            bool prints = false;
            if (band->IsGroup()) {
                // The value is computed for the record now current; groupBandPrints compares it
                // with PrevValue.
                band->CurValue = EvaluateExpression(band->m_parsed, m_dataSets, band->Expression(),
                                                    QString(), ctNothing, band->PrevValue,
                                                    band->CurValue, VariableResolver());
                if (type == KwR::btGroupHeader) {
                    // Footers of the same group get the header's current value as their previous
                    // value, so a footer prints only when the header's value changes too.
                    for (int k = j + 1; k < BandCount(); ++k) {
                        TKwRBand* footer = m_bands[std::size_t(k)];
                        if (isGroupFooter(footer) &&
                            sameGroup(footer->Expression(), band->Expression()))
                            footer->PrevValue = band->CurValue;
                    }
                    // A new outer group starts every inner group again.
                    prints = groupBandPrints(j) || outerHeaderPrinted;
                } else {
                    prints = groupBandPrints(j);
                }
            } else if (type == btDetail || type == btSubDetail) {
                prints = true;
            }

            // A page started for the header, or while it is placed, clears the group
            // values; the header keeps the value it prints, so that it is not printed again.
            const Variant value = band->CurValue;
            // A header also goes to a new page when less than LessThan is left: with CurrentY 900,
            // LessThan 150 and BottomY 1000, it starts a new page.
            if (prints && type == KwR::btGroupHeader &&
                ((band->NewPage() && !m_atPageStart) || BottomY < CurrentY + band->LessThan()))
                StartPage(false);

            TDataSet* own = band->OwnDataset();
            // A sub-detail band with a data set of its own prints once for each of that data set's
            // records, from the first. Each print takes the record for the calculations fed by
            // that data set.
            if (prints && type == btSubDetail && own && own != m_dataSet) {
                if (own->Active()) {
                    own->First();
                    while (!own->Eof() && !ProgressCancelled()) {
                        CalculateBands(j, j, TBandCalculation::AllButGroupFooters);
                        printInFlow(band, true, own);
                        own->Next();
                    }
                }
            } else if (prints) {
                // Only the first detail band of a pass takes the main record, so several detail
                // bands do not total it twice.
                const bool takes = type == btDetail && !taken;
                printInFlow(band, takes, nullptr);
                taken = taken || takes;
                if (type == btGroupFooter) {
                    // A printed footer closes its group: the calculations and values reset at the
                    // end of that group start again.
                    ResetValues(rtEndGroup, band->Expression());
                } else if (type == KwR::btGroupHeader) {
                    band->CurValue = value;
                    band->PrevValue = value;
                    outerHeaderPrinted = true;
                }
            }

            // Any detail band clears the page-start flag, printed or not, since a detail band
            // always prints.
            if (type == btDetail)
                m_atPageStart = false;
            if (j == lastRecordBand)
                advance();
        }
        // A report without a detail band still moves through its data once.
        if (!advanced && !ProgressCancelled())
            advance();
        // Group footers are recomputed only now, after advance, so a footer that prints shows the
        // values of the group's last record.
        if (!m_dataSet->Eof())
            CalculateBands(TBandCalculation::GroupFooters);
    }
}

void TKwReport::checkLimits() const {
    auto refuse = [](const QString& what, int value, int most) {
        throw EComponentError(QStringLiteral("The report has %1 %2; a report takes at most %3")
                                  .arg(value)
                                  .arg(what)
                                  .arg(most));
    };
    // Each limit is checked in turn, and the first one exceeded throws an EComponentError that
    // names the property, its value and the limit.
    if (m_barNumber > MaxReportBars)
        refuse(QStringLiteral("bars (BarNumber)"), m_barNumber, MaxReportBars);
    if (m_columnNumber > MaxReportColumns)
        refuse(QStringLiteral("columns (ColumnNumber)"), m_columnNumber, MaxReportColumns);
    if (BandCount() > MaxReportBands)
        refuse(QStringLiteral("bands"), BandCount(), MaxReportBands);
}

void TKwReport::Generate() {
    if (!m_dataSet)
        throw Exception(LoadLangString(CurrentLanguage(), 2076)
                            .replace(QLatin1String("%s"), QLatin1String("DataSet")));
    if (!m_dataSet->Active())
        throw Exception(LoadLangString(CurrentLanguage(), 2077));
    checkLimits();
    TKwPrintComponent::Generate();
    // The report leaves its generating state however generation ends.
    const QScopedValueRollback<TKwRReportState> state(m_reportState, rstGenerating);
    CollectDataSets();
    collectRunning();
    m_pageFooter = PendingFooter();
    m_columnFooter = PendingFooter();
    // Starts past the last column so that the first StartPage starts a new sheet; see StartPage.
    m_columnIndex = m_columnNumber + 1;
    // Controls stay enabled: detail queries linked to the main data set follow its moves.
    TBookmark bookmark = m_dataSet->GetBookmark();

    BeginDoc();
    const int bars = std::max(1, m_barNumber);
    // Each bar goes through the data again from the first record with every value reset. Bars
    // after the first start on a new sheet.
    for (int bar = 1; bar <= bars; ++bar) {
        ResetValues(rtEndReport, QString());
        m_dataSet->First();
        calculateVariables();
        CalculateBands(TBandCalculation::AllBands);
        StartPage(bar > 1);
        // Cleared so that a group header on the first record can ask for a new page even with
        // nothing printed above it.
        m_atPageStart = false;
        dataLoop();
        const int summary = FindBand(btReportSummary);
        if (summary >= 0) {
            TKwRBand* band = Bands(summary);
            if (band->NewPage())
                StartPage(false);
            // A summary that does not fit below the data goes to a new page.
            PrintBandInFlow(band);
        }
        // The column and page footers still reserved on the last page are drawn now.
        finishFooters(true);
    }
    EndDoc();
    // Values are reset once more after the document, so running totals do not remain from the last
    // bar.
    ResetValues(rtEndReport, QString());
    if (!bookmark.isEmpty() && m_dataSet->BookmarkValid(bookmark))
        m_dataSet->GotoBookmark(bookmark);
    m_dataSet->FreeBookmark(bookmark);
    SetCurPage(0);
    SetCurBar(0);
}

// ---------------------------------------------------------------------------------------
// Definition files

void TKwReport::GetChildren(const TGetChildProc& Proc, TComponent*) {
    // Proc runs over a copy, so it may add or remove bands without disturbing the loop.
    const std::vector<TKwRBand*> bands = m_bands;
    for (TKwRBand* band : bands)
        Proc(band);
}

void TKwReport::ReadState(TReader* Reader) {
    // Cleared first, so the bands read from the stream replace the present ones instead of being
    // added to them.
    ClearBands();
    TKwPrintComponent::ReadState(Reader);
}

void TKwReport::SaveReportToStream(QIODevice& Stream) {
    // The product title and version; readers skip it. English, so that it stays 8-bit.
    const QByteArray header = KwProductTitleAndVersion(lnEnglish).toLatin1();
    // The stream starts with a 4-byte little-endian length followed by that many header bytes;
    // LoadReportFromStream skips both before reading the component.
    char length[4];
    qToLittleEndian<qint32>(qint32(header.size()), length);
    if (Stream.write(length, 4) != 4 || Stream.write(header) != header.size())
        throw EWriteError(QStringLiteral("Stream write error"));
    WriteComponentResource(&Stream, ClassName(), this);
}

void TKwReport::SaveReportToFile(const QString& FileName) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file unchanged.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw CannotCreateFile(FileName, file.errorString());
    SaveReportToStream(file);
    if (!file.commit())
        throw CannotCreateFile(FileName, file.errorString());
}

void TKwReport::LoadReportFromFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CannotOpenFile(FileName, file.errorString());
    LoadReportFromStream(file);
}

void TKwReport::LoadReportFromStream(QIODevice& Stream) {
    const QByteArray length = Stream.read(4);
    if (length.size() != 4)
        throw EInvalidImage(QStringLiteral("Invalid stream format"));
    const qint32 n = qFromLittleEndian<qint32>(length.constData());
    // A negative length, or on a random-access stream one longer than what is left, is refused
    // before reading; sequential streams are checked only by the size actually read.
    if (n < 0 || (!Stream.isSequential() && n > Stream.size() - Stream.pos()))
        throw EInvalidImage(QStringLiteral("Invalid stream format"));
    if (Stream.read(n).size() != n)
        throw EInvalidImage(QStringLiteral("Invalid stream format"));
    ReadResourceHeader(&Stream);
    // The definition is read into a report of its own, so that a damaged file leaves this
    // one as it was; the same owner resolves the data-set references alike.
    TKwReport loaded(Owner());
    loaded.ClearBands();
    // The name comes from the object's address, so it cannot clash with another report being
    // loaded at the same time.
    loaded.SetName(QStringLiteral("KwRLoading%1").arg(quintptr(&loaded), 0, 16));
    TReader reader(&Stream);
    // References to the data sets the report owns itself.
    reader.OnFindComponent = [this](const QString& Name) { return FindComponent(Name); };
    reader.ReadRootComponent(&loaded);
    loaded.checkLimits();
    moveContentFrom(loaded);
}

void TKwReport::moveContentFrom(TKwReport& Source) {
    ClearBands();
    // Every property is copied except Name, string lists and read-only ones; owned objects and
    // collections are copied through Assign.
    for (const TPropInfo& info : TPropertyTable::of(this).Properties()) {
        if (info.Name == QLatin1String("Name"))
            continue;
        if (info.Kind == pkPersistent || info.Kind == pkCollection) {
            auto* from = qobject_cast<TPersistent*>(GetObjectProp(&Source, info));
            auto* to = qobject_cast<TPersistent*>(GetObjectProp(this, info));
            if (from && to)
                to->Assign(from);
            continue;
        }
        if (info.Kind == pkStrings || !info.Writable)
            continue;
        info.Meta.write(this, info.Meta.read(&Source));
    }
    const std::vector<TKwRBand*> bands = Source.m_bands;
    // Source's list is emptied first, so that when Source is destroyed its ClearBands deletes none
    // of the moved bands.
    Source.m_bands.clear();
    // Taken from the back of the owner's list, each in constant time.
    for (auto it = bands.rbegin(); it != bands.rend(); ++it)
        Source.RemoveComponent(*it);
    // The bands keep their order and, with their elements, now point to this report, which becomes
    // their owner.
    for (TKwRBand* band : bands) {
        InsertComponent(band);
        band->m_ownerReport = this;
        band->SetReport(this);
        for (TKwRControl* control : band->Controls())
            control->SetReport(this);
        m_bands.push_back(band);
    }
}

// ---------------------------------------------------------------------------------------
// The element class registry

namespace {

std::vector<TKwRRegisterControl>& registry() {
    // A function-local static is built on first use, so registration from another static
    // initialiser finds the list ready.
    static std::vector<TKwRRegisterControl> list;
    return list;
}

// The drag-cursor slots in use (slot 0 is the default cursor).
std::set<int>& cursorSlots() {
    static std::set<int> slots;
    return slots;
}

} // namespace

const std::vector<TKwRRegisterControl>& RegisteredControls() {
    return registry();
}

void RegisterKwRControl(const TPersistentClass& ControlClass, int HintIdent, const QString& Hint,
                        const QString& Module) {
    const QString name = ControlClass.ClassName();
    if (name.isEmpty())
        return;
    // Registering a class again replaces its earlier entry and frees its cursor slot.
    UnregisterKwRControl(ControlClass);
    // Takes the smallest free slot from 1; with slots 1, 2 and 4 in use, the new class gets 3.
    int cursor = 1;
    while (cursor < 32767 && cursorSlots().count(cursor))
        ++cursor;
    cursorSlots().insert(cursor);
    RegisterClass(ControlClass);
    registry().push_back(TKwRRegisterControl{name, HintIdent, Hint, Module, cursor, ControlClass});
}

void UnregisterKwRControl(const TPersistentClass& ControlClass) {
    const QString name = ControlClass.ClassName();
    auto& list = registry();
    // Walks backwards, so erasing an entry does not skip the next one. Entries match
    // case-insensitively, and each removed entry frees its cursor slot and unregisters its class.
    for (int i = int(list.size()) - 1; i >= 0; --i) {
        if (list[std::size_t(i)].ClassName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        cursorSlots().erase(list[std::size_t(i)].CursorIndex);
        UnregisterClass(list[std::size_t(i)].ControlClass);
        list.erase(list.begin() + i);
    }
}

void RegisterReportClasses() {
    // The static's initialiser runs once per process, even with several threads, so the classes
    // are registered only once.
    static const bool registered = [] {
        RegisterClass<TKwReport>();
        RegisterClass<TKwRBand>();
        RegisterKwRControl(classOf<TKwRLabel>(), 1911, QStringLiteral("Add text label"));
        RegisterKwRControl(classOf<TKwRExpression>(), 1912, QStringLiteral("Add expression"));
        RegisterKwRControl(classOf<TKwRSysData>(), 1913,
                           QStringLiteral("Add system data/variable"));
        RegisterKwRControl(classOf<TKwRImage>(), 1914, QStringLiteral("Add image"));
        RegisterKwRControl(classOf<TKwRLine>(), 1915, QStringLiteral("Add line"));
        RegisterKwRControl(classOf<TKwRRectangle>(), 1916, QStringLiteral("Add rectangle"));
        RegisterKwRControl(classOf<TKwREllipse>(), 1917, QStringLiteral("Add ellipse"));
        RegisterKwRControl(classOf<TKwRichText>(), 1919, QStringLiteral("Add a richtext"));
        return true;
    }();
    (void)registered;
}

} // namespace kw
