#pragma once

// The banded report: its bands, its events, its generation and its definition files.

#include "report/KwRBand.h"

namespace kw {

// Events of the report: a column begins or ends; a band or an element is about to be printed
// or was printed (the handler may abort the report).
using TColumnEvent = TEvent<void(QObject* Sender, int Column)>;
using TGenerateBeforeEvent = TEvent<void(QObject* Sender, kw::TKwRControl* cntrl)>;
using TGenerateAfterEvent = TEvent<void(QObject* Sender, kw::TKwRControl* cntrl, bool& Abort)>;

// A banded report.
class TKwReport : public TKwPrintComponent {
    Q_OBJECT
    Q_PROPERTY(kw::TDataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(int BarNumber READ BarNumber WRITE SetBarNumber)
    Q_PROPERTY(int ColumnSpace READ ColumnSpace WRITE SetColumnSpace)
    Q_PROPERTY(int ColumnNumber READ ColumnNumber WRITE SetColumnNumber)
    Q_PROPERTY(int PageNoStartAt READ PageNoStartAt WRITE SetPageNoStartAt)
    Q_PROPERTY(int PageNoCountBy READ PageNoCountBy WRITE SetPageNoCountBy)
    Q_PROPERTY(kw::TKwRVariables* Variables READ Variables WRITE SetVariables)
    Q_PROPERTY(kw::TMethod OnBeginColumn MEMBER OnBeginColumn)
    Q_PROPERTY(kw::TMethod OnEndColumn MEMBER OnEndColumn)
    Q_PROPERTY(kw::TMethod BeforeControlPrint MEMBER BeforeControlPrint)
    Q_PROPERTY(kw::TMethod BeforeBandPrint MEMBER BeforeBandPrint)
    Q_PROPERTY(kw::TMethod AfterControlPrint MEMBER AfterControlPrint)
    Q_PROPERTY(kw::TMethod AfterBandPrint MEMBER AfterBandPrint)
    Q_PROPERTY(bool AnimatedStatus READ AnimatedStatus WRITE SetAnimatedStatus)
    Q_PROPERTY(kw::TKwRFrame* Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(kw::TKwRPrinter* PrinterSetting READ PrinterSetting WRITE SetPrinterSetting)
    Q_PROPERTY(kw::TMethod OnGetVariable MEMBER OnGetVariable)
public:
    // A new report has a page header, a detail and a page footer band.
    explicit TKwReport(TComponent* AOwner = nullptr);
    ~TKwReport() override;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* Value) { m_dataSet = Value; }
    int BarNumber() const { return m_barNumber; }
    void SetBarNumber(int Value) { m_barNumber = Value; }
    int ColumnSpace() const { return m_columnSpace; }
    void SetColumnSpace(int Value) { m_columnSpace = Value; }
    int ColumnNumber() const { return m_columnNumber; }
    void SetColumnNumber(int Value) { m_columnNumber = Value; }
    int PageNoStartAt() const { return m_pageNoStartAt; }
    void SetPageNoStartAt(int Value) { m_pageNoStartAt = Value; }
    int PageNoCountBy() const { return m_pageNoCountBy; }
    void SetPageNoCountBy(int Value) { m_pageNoCountBy = Value; }

    TColumnEvent OnBeginColumn;
    TColumnEvent OnEndColumn;
    TGenerateBeforeEvent BeforeControlPrint;
    TGenerateBeforeEvent BeforeBandPrint;
    TGenerateAfterEvent AfterControlPrint;
    TGenerateAfterEvent AfterBandPrint;

    // --- the band list ------------------------------------------------------------------
    const std::vector<TKwRBand*>& BandList() const { return m_bands; }
    int BandCount() const { return int(m_bands.size()); }
    // The band at Index, nullptr outside the list.
    TKwRBand* Bands(int Index) const;
    // Creates a band of that type placed by its sort key: before the first band of the
    // same key (after them with InOrder); a summary always last. Returns its index.
    int AddBand(TBandType BandType, bool InOrder);
    // A group header after the existing headers and a footer before the existing footers.
    void AddGroup(int& HeaderIndex, int& FooterIndex, const QString& Expression, double LessThan,
                  bool ReprintHeader, bool NewPage);
    void DeleteBand(int Index);
    void ClearBands();
    // Index of the first band of that type, -1 when there is none.
    int FindBand(TBandType BandType) const;
    // Re-sorts the list by sort key, keeping the order of equal keys.
    void SortBands();
    // Base, or Base followed by a number, so that no element of the report has it.
    QString UniqueDisplayName(const QString& Base) const;
    void GetGroupList(bool Clear, TStrings& Strings) const;
    void GetFieldNames(TStrings& Strings) const;
    // The data sets expressions may address, the main one first.
    void CollectDataSets();
    const TDataSetList& DataSets() const { return m_dataSets; }
    // A new report's three bands.
    void NewReport();

    // --- run-time state -----------------------------------------------------------------
    TKwRReportState ReportState() const { return m_reportState; }
    void SetReportState(TKwRReportState Value) { m_reportState = Value; }
    int ColumnIndex() const { return m_columnIndex; }
    int BarWidth() const { return m_barWidth; }
    int ColumnLeft() const { return m_columnLeft; }
    int ColumnTopY() const { return m_columnTopY; }
    int ColumnBottomY() const { return m_columnBottomY; }
    bool AtPageStart() const { return m_atPageStart; }

    // --- generation ---------------------------------------------------------------------
    void Generate() override;
    int GetPageNoCountBy() const override { return m_pageNoCountBy; }
    int GetPageNoStartAt() const override { return m_pageNoStartAt; }
    int GetColumnIndex() const override { return m_columnIndex; }
    int GetColumnNumber() const override { return m_columnNumber; }
    void StartPage(bool NewBar) override;

    // What CalculateBands calculates: the label-type elements of all bands, of all but the
    // group footers or of the group footers only, or else the report variables.
    enum class TBandCalculation { AllBands, AllButGroupFooters, GroupFooters, Variables };
    // Calculates the label-type elements of bands FirstBand..LastBand (-1: the first, the
    // last) of the kind asked for, or the variables.
    void CalculateBands(int FirstBand, int LastBand, TBandCalculation Mode);
    void CalculateBands(TBandCalculation Mode) { CalculateBands(-1, -1, Mode); }
    void ResetValues(TResetType ResetType, const QString& GroupName);
    int PrintBand(TKwRBand* Band, int Top, int Bottom, std::uint32_t Flags);
    void PrintBandAtTop(TKwRBand* Band);
    void PrintBandAtBottom(TKwRBand* Band);
    void PrintBandInFlow(TKwRBand* Band);

    // --- definition files ---------------------------------------------------------------
    // Writes the report through a temporary file that replaces FileName when complete.
    void SaveReportToFile(const QString& FileName);
    // Reads a definition; on any error the report is left as it was.
    void LoadReportFromFile(const QString& FileName);
    void SaveReportToStream(QIODevice& Stream);
    void LoadReportFromStream(QIODevice& Stream);

    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }
    TComponent* GetChildParent() override { return this; }
    void ReadState(TReader* Reader) override;

private:
    friend class TKwRBand;
    friend class TKwRControl;
    void insertBand(TKwRBand* Band, int Index);
    void removeBand(TKwRBand* Band);
    void fireBefore(const TGenerateBeforeEvent& Event, TKwRControl* Control);
    bool fireAfter(const TGenerateAfterEvent& Event, TKwRControl* Control);
    void dataLoop();
    bool groupBandPrints(int Index);
    void moveContentFrom(TKwReport& Source);
    void continueTexts(TKwRBand* Band, const std::vector<TKwRControl*>& Texts);

    // A running calculation of the report and the records it takes: those of the main data
    // set (Source nullptr), or those of a sub-detail band's own data set.
    struct Running {
        TKwRExpression* Expression = nullptr;
        TKwRVariable* Variable = nullptr;
        TDataSet* Source = nullptr;
    };
    // A footer whose place at the bottom of a page or column is kept while the page fills;
    // it is drawn when the page or column is left, with the totals of what it holds.
    struct PendingFooter {
        TKwRBand* Band = nullptr;
        int Top = 0;
        int Bottom = 0;
        int Left = 0;
    };
    void collectRunning();
    TDataSet* sourceOf(const QString& Expression, const std::vector<TDataSet*>& SubSets);
    // Takes the current record of Source (nullptr: the main data set) into the running
    // calculations that total it.
    void takeRecord(TDataSet* Source);
    // The variables without a calculation type (those with one change in takeRecord).
    void calculateVariables();
    void printInFlow(TKwRBand* Band, bool Take, TDataSet* Source);
    void reserveAtBottom(TKwRBand* Band, PendingFooter& Pending);
    void finishFooters(bool Page);
    void checkLimits() const;

    QPointer<TDataSet> m_dataSet;
    int m_barNumber = 1;
    int m_columnSpace = 0;
    int m_columnNumber = 1;
    int m_pageNoStartAt = 0;
    int m_pageNoCountBy = 1;
    std::vector<TKwRBand*> m_bands;
    TDataSetList m_dataSets;
    TKwRReportState m_reportState = rstIdle;
    int m_columnIndex = 0;
    int m_barWidth = 0;
    int m_columnLeft = 0;
    int m_columnTopY = 0;
    int m_columnBottomY = 0;
    bool m_atPageStart = false;
    std::vector<Running> m_running;
    bool m_runningVariables = false;
    std::vector<TKwRBand*> m_headerlessFooters;
    PendingFooter m_pageFooter;
    PendingFooter m_columnFooter;
};

// The most bars, columns per page and bands a report may have: more would make a report no
// sheet or reader can hold, and are refused when a definition is read or generated.
inline constexpr int MaxReportBars = 100;
inline constexpr int MaxReportColumns = 100;
inline constexpr int MaxReportBands = 1000;

} // namespace kw
