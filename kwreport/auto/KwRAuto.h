#pragma once

// Auto reports: print components that lay a table or a text out without a designed report.
// TKwAutoPrint holds what they share (header and footer lines with macros, row colours,
// highlights, the text-drawing hook); TKwPrintData prints a data set or a data grid,
// TKwPrintCustomGrid any grid-like control, TKwPrintText a text file.

#include "platform/controls/Controls.h"
#include "platform/controls/StringGrid.h"
#include "platform/core/Strings.h"
#include "platform/data/DataSet.h"
#include "print/PrintKw.h"

#include <QRect>

#include <memory>
#include <optional>
#include <vector>

namespace kw {

class TCanvas;
class TGraphic;

// Row colours and whether fixed rows and columns of the source are repeated.
class TKwRStyle : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(bool FixedCols READ FixedCols WRITE SetFixedCols)
    Q_CLASSINFO("default:FixedCols", "True")
    Q_PROPERTY(bool FixedRows READ FixedRows WRITE SetFixedRows)
    Q_CLASSINFO("default:FixedRows", "True")
    Q_PROPERTY(TKwRRowStyle RowStyle READ RowStyle WRITE SetRowStyle)
    Q_CLASSINFO("default:RowStyle", "rsNormal")
    Q_PROPERTY(int OddColor READ OddColor WRITE SetOddColor)
    Q_CLASSINFO("type:OddColor", "TColor")
    Q_CLASSINFO("default:OddColor", "clWhite")
    Q_PROPERTY(int EvenColor READ EvenColor WRITE SetEvenColor)
    Q_CLASSINFO("type:EvenColor", "TColor")
    Q_CLASSINFO("default:EvenColor", "clWhite")
public:
    enum TKwRRowStyle {
        rsNormal,
        rsPriceList,
        rsMSMoney,
        rsBrick,
        rsDesert,
        rsEggplant,
        rsLilac,
        rsMaple,
        rsMarine,
        rsRose,
        rsSpruce,
        rsWheat
    };
    Q_ENUM(TKwRRowStyle)

    explicit TKwRStyle(TPersistent* AOwner = nullptr);

    bool FixedCols() const { return m_fixedCols; }
    void SetFixedCols(bool Value) { m_fixedCols = Value; }
    bool FixedRows() const { return m_fixedRows; }
    void SetFixedRows(bool Value) { m_fixedRows = Value; }
    TKwRRowStyle RowStyle() const { return m_rowStyle; }
    // A named pair of colours: a new style other than rsNormal sets both colours.
    void SetRowStyle(TKwRRowStyle Value);
    TColor OddColor() const { return m_oddColor; }
    void SetOddColor(TColor Value) { m_oddColor = Value; }
    TColor EvenColor() const { return m_evenColor; }
    void SetEvenColor(TColor Value) { m_evenColor = Value; }

    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() const override { return m_owner; }

private:
    TPersistent* m_owner;
    bool m_fixedCols = true;
    bool m_fixedRows = true;
    TKwRRowStyle m_rowStyle = rsNormal;
    TColor m_oddColor = clWhite;
    TColor m_evenColor = clWhite;
};

using TKwRRowStyle = TKwRStyle::TKwRRowStyle;
using enum TKwRStyle::TKwRRowStyle;

// How a header or footer line is aligned and framed, and where a block's picture goes.
enum class TLineAlignment { Left, Right, Center };
enum class TFrameLine { None, Top, Bottom, Left, Right, HorzCenter, VertCenter, Full };
enum class TPicturePlace { Top, Bottom, Page };

// Which lines of a header or footer block: those marked for every page or the once-only ones.
enum class TBlockLines { OnceOnly, EveryPage };
// Whether the lines of a block are drawn or only measured.
enum class TLinesAction { Draw, Measure };

// What the macros of a line tell besides its text: its alignment and frame line, and the
// block's picture placement and file, which carry over from line to line.
struct TLineMacros {
    TLineAlignment Alignment = TLineAlignment::Left;
    TFrameLine FrameLine = TFrameLine::None;
    TPicturePlace PicturePlace = TPicturePlace::Page;
    QString PictureFile;
};

// The base of the auto reports: page header and footer lines with macros, row colours,
// highlights and the hook through which every piece of text is drawn.
//
// OnDrawText is called before every piece of text is drawn; it may change the text, the
// rectangle and the flags.
class TKwAutoPrint : public TKwPrintComponent {
    Q_OBJECT
    Q_PROPERTY(kw::TKwRStyle* Style READ Style WRITE SetStyle)
    Q_PROPERTY(QString MacroChar READ MacroCharText WRITE SetMacroCharText)
    Q_CLASSINFO("default:MacroChar", "%")
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_CLASSINFO("default:WordWrap", "False")
    Q_PROPERTY(kw::TStrings* Header READ Header WRITE SetHeader)
    Q_PROPERTY(kw::TFont* HeaderFont READ HeaderFont WRITE SetHeaderFont)
    Q_PROPERTY(kw::TStrings* Footer READ Footer WRITE SetFooter)
    Q_PROPERTY(kw::TFont* FooterFont READ FooterFont WRITE SetFooterFont)
    Q_PROPERTY(kw::TKwRHighLights* HighLights READ HighLights WRITE SetHighLights)
    Q_PROPERTY(kw::TMethod OnDrawText MEMBER OnDrawText)
    Q_PROPERTY(bool AnimatedStatus READ AnimatedStatus WRITE SetAnimatedStatus)
    Q_CLASSINFO("default:AnimatedStatus", "True")
    Q_PROPERTY(kw::TKwRFrame* Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(kw::TKwRPrinter* PrinterSetting READ PrinterSetting WRITE SetPrinterSetting)
    Q_PROPERTY(kw::TMethod OnGetVariable MEMBER OnGetVariable)
public:
    explicit TKwAutoPrint(TComponent* AOwner = nullptr);
    ~TKwAutoPrint() override;

    // The footer line a new component gets: "page #N/bar #M" in that language.
    static QString DefaultFooterLine(TKwRLangID Language);

    TKwRStyle* Style() const { return m_style.get(); }
    void SetStyle(TKwRStyle* Value) { m_style->Assign(Value); }
    QChar MacroChar() const { return m_macroChar; }
    // Replaces the old macro character by the new one in every header and footer line.
    void SetMacroChar(QChar Value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool Value) { m_wordWrap = Value; }
    TStrings* Header() const { return m_header.get(); }
    void SetHeader(TStrings* Value);
    TFont* HeaderFont() const { return m_headerFont.get(); }
    void SetHeaderFont(TFont* Value) { m_headerFont->Assign(Value); }
    TStrings* Footer() const { return m_footer.get(); }
    void SetFooter(TStrings* Value);
    TFont* FooterFont() const { return m_footerFont.get(); }
    void SetFooterFont(TFont* Value) { m_footerFont->Assign(Value); }
    TKwRHighLights* HighLights() const { return m_highLights.get(); }
    void SetHighLights(TKwRHighLights* Value) { m_highLights->Assign(Value); }
    // The pen of grid lines; published by the descendants that draw grids.
    TPen* GridLine() const { return m_gridLine.get(); }
    void SetGridLine(TPen* Value) { m_gridLine->Assign(Value); }

    using TDrawTextEvent =
        TEvent<void(kw::TCanvas* ACanvas, QString& Text, QRect& ARect, int& Flags)>;
    TDrawTextEvent OnDrawText;

    // Expands and prints (or only measures) the lines of a header or footer block at
    // CurrentY: the per-page lines or the once-only ones. Returns the height.
    int PrintLines(TStrings* Lines, TFont* Font, TBlockLines Kind, TLinesAction Action);
    // Replaces the macros of one line; true when the line is of the requested kind. The
    // alignment and frame line start anew, the picture placement and file are kept.
    bool ExpandMacros(QString& Line, TBlockLines Kind, TLineMacros& Macros);
    void DrawFrameLine(TFrameLine FrameLine, int Left, int Top, int Right, int Bottom);
    // Draws one piece of text through OnDrawText and the highlights; returns the height.
    int DrawAutoText(TCanvas* Canvas, const QString& Text, std::uint32_t Flags, QRect Rect);

    void StartPage(bool NewBar) override;

protected:
    // Set at every page start; the descendants clear it once they have reacted.
    bool PageStarted = false;

    // The once-only header lines after the first page's header, and the once-only footer
    // lines after the data (on a new page when they do not fit).
    void PrintOnceOnlyHeader();
    void PrintOnceOnlyFooter();
    // The printable width of the current page.
    int PrintableWidth() const;
    // Where highlight expressions find their data sets; MainDataSet (may be nullptr) is
    // the data the descendant prints.
    void SetHighlightDataSet(TDataSet* MainDataSet) { m_highlightDataSet = MainDataSet; }
    // Makes Font the canvas font, unless it already is (assigning a font for every cell
    // would cost a font look-up each time).
    void SelectFont(const TFont* Font);

    // Set while text is drawn into a rectangle that reaches down to the bottom of the free
    // area (header and footer lines, text-file lines): a highlight then fills only the
    // height of the text, not the rest of the page.
    bool FillToTextHeight = false;

private:
    QString MacroCharText() const { return QString(m_macroChar); }
    void SetMacroCharText(const QString& Value) {
        if (!Value.isEmpty())
            SetMacroChar(Value.at(0));
    }
    const TDataSetList& highlightDataSets();

    std::unique_ptr<TKwRStyle> m_style;
    QChar m_macroChar = QLatin1Char('%');
    bool m_wordWrap = false;
    std::unique_ptr<TStringList> m_header;
    std::unique_ptr<TFont> m_headerFont;
    std::unique_ptr<TStringList> m_footer;
    std::unique_ptr<TFont> m_footerFont;
    std::unique_ptr<TKwRHighLights> m_highLights;
    std::unique_ptr<TPen> m_gridLine;
    const TFont* m_selectedFont = nullptr;
    unsigned m_selectedFontChanges = 0;
    unsigned m_canvasFontChanges = 0;
    TDataSet* m_highlightDataSet = nullptr;
    TDataSetList m_highlightDataSets;
    bool m_highlightDataSetsBuilt = false;
};

// Text alignment of table cells, as published.
class TKwRAlignment {
    Q_GADGET
public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)
};

// A calculation row of the data auto report: a value accumulated over the records and
// printed after a group of records and after the last record.
class TKwRACalculation : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(kw::TKwRCalculation* Calculation READ Calculation WRITE SetCalculation)
    Q_PROPERTY(kw::TFont* Font READ Font WRITE SetFont)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int FieldColNum READ FieldColNum WRITE SetFieldColNum)
    Q_CLASSINFO("default:FieldColNum", "0")
    Q_PROPERTY(int CaptionColNum READ CaptionColNum WRITE SetCaptionColNum)
    Q_CLASSINFO("default:CaptionColNum", "0")
    Q_PROPERTY(kw::TKwRAlignment::TAlignment Alignment READ alignmentValue WRITE setAlignmentValue)
    Q_CLASSINFO("default:Alignment", "taLeftJustify")
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_CLASSINFO("default:WordWrap", "False")
public:
    explicit TKwRACalculation(TCollection* Collection = nullptr);
    ~TKwRACalculation() override;

    // An expression over the report's data set, typically a field name.
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& Value) { m_fieldName = Value; }
    TKwRCalculation* Calculation() const { return m_calculation.get(); }
    void SetCalculation(TKwRCalculation* Value) { m_calculation->Assign(Value); }
    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* Value) { m_font->Assign(Value); }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& Value) { m_caption = Value; }
    // Column indices (record-number column included) of the value and of the caption.
    int FieldColNum() const { return m_fieldColNum; }
    void SetFieldColNum(int Value) { m_fieldColNum = Value; }
    int CaptionColNum() const { return m_captionColNum; }
    void SetCaptionColNum(int Value) { m_captionColNum = Value; }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value) { m_alignment = Value; }
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool Value) { m_wordWrap = Value; }

    // The running values: unassigned until the first reset or evaluation.
    const std::optional<Variant>& CurValue() const { return m_curValue; }
    const std::optional<Variant>& PrevValue() const { return m_prevValue; }
    void SetCurValue(const Variant& Value) { m_curValue = Value; }
    void SetPrevValue(const Variant& Value) { m_prevValue = Value; }
    // Both values Null.
    void ResetValues();
    // Either value unassigned, or CurValue differs from PrevValue.
    bool Changed() const;

    QString DisplayName() const override;
    // Copies every setting (the running values stay).
    void Assign(TPersistent* Source) override;

private:
    TKwRAlignment::TAlignment alignmentValue() const {
        return TKwRAlignment::TAlignment(m_alignment);
    }
    void setAlignmentValue(TKwRAlignment::TAlignment Value) { m_alignment = TAlignment(Value); }

    QString m_fieldName;
    std::unique_ptr<TKwRCalculation> m_calculation;
    std::unique_ptr<TFont> m_font;
    QString m_caption;
    int m_fieldColNum = 0;
    int m_captionColNum = 0;
    TAlignment m_alignment = taLeftJustify;
    bool m_wordWrap = false;
    std::optional<Variant> m_curValue;
    std::optional<Variant> m_prevValue;
};

class TKwRACalculations : public TOwnedCollection {
    Q_OBJECT
public:
    explicit TKwRACalculations(TPersistent* AOwner = nullptr);
    TKwRACalculation* Add() { return static_cast<TKwRACalculation*>(TCollection::Add()); }
    TKwRACalculation* Items(int Index) const { return ItemAs<TKwRACalculation>(Index); }
};

// One column of an auto report's table.
struct TColumnInfo {
    QString FieldName; // empty for the record-number column
    QString Title;
    TAlignment Alignment = taLeftJustify;
    TAlignment TitleAlignment = taLeftJustify;
    int Left = 0;  // of the text area, from the left margin, before bar shifting
    int Width = 0; // of the text area
    bool WordWrap = false;
    bool Fixed = false;
    bool RecNo = false;
    bool Ellipsis = false;       // text wider than the column is cut with "..."
    QObject* GridItem = nullptr; // the grid's column item, when the grid has one
};

class TKwPrintData : public TKwAutoPrint {
    Q_OBJECT
    Q_PROPERTY(TColumnSource ColumnSource READ ColumnSource WRITE SetColumnSource)
    Q_CLASSINFO("default:ColumnSource", "csDBGrid")
    Q_PROPERTY(kw::TCustomControl* DBGrid READ DBGrid WRITE SetDBGrid)
    Q_PROPERTY(kw::TDataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(int GapHorizontal READ GapHorizontal WRITE SetGapHorizontal)
    Q_CLASSINFO("default:GapHorizontal", "2")
    Q_PROPERTY(int GapVertical READ GapVertical WRITE SetGapVertical)
    Q_CLASSINFO("default:GapVertical", "2")
    Q_PROPERTY(kw::TPen* GridLine READ GridLine WRITE SetGridLine)
    Q_PROPERTY(bool AutoFit READ AutoFit WRITE SetAutoFit)
    Q_CLASSINFO("default:AutoFit", "False")
    Q_PROPERTY(bool WordWrapHeader READ WordWrapHeader WRITE SetWordWrapHeader)
    Q_CLASSINFO("default:WordWrapHeader", "True")
    Q_PROPERTY(bool BlankIfZero READ BlankIfZero WRITE SetBlankIfZero)
    Q_CLASSINFO("default:BlankIfZero", "False")
    Q_PROPERTY(bool SelectedRecord READ SelectedRecord WRITE SetSelectedRecord)
    Q_CLASSINFO("default:SelectedRecord", "False")
    Q_PROPERTY(TPrintRecNo PrintRecNo READ PrintRecNo WRITE SetPrintRecNo)
    Q_CLASSINFO("default:PrintRecNo", "rnNone")
    Q_PROPERTY(kw::TKwRACalculations* Calculations READ Calculations WRITE SetCalculations)
    Q_PROPERTY(kw::TMethod OnGetNextSelected MEMBER OnGetNextSelected)
    Q_PROPERTY(kw::TMethod OnGetSelectedCount MEMBER OnGetSelectedCount)
public:
    enum TColumnSource { csDBGrid, csDataSet };
    Q_ENUM(TColumnSource)
    enum TPrintRecNo { rnNone, rnFirstCol, rnFirstColOnEachBar };
    Q_ENUM(TPrintRecNo)

    // The bookmark of the Index-th selected record, and the number of selected records.
    using TGetNextSelectedEvent = TEvent<void(QObject* Sender, int Index, QByteArray& Selected)>;
    using TGetSelectedCountEvent = TEvent<void(QObject* Sender, int& Count)>;
    TGetNextSelectedEvent OnGetNextSelected;
    TGetSelectedCountEvent OnGetSelectedCount;

    explicit TKwPrintData(TComponent* AOwner = nullptr);
    ~TKwPrintData() override;

    TColumnSource ColumnSource() const { return m_columnSource; }
    void SetColumnSource(TColumnSource Value) { m_columnSource = Value; }
    // The grid whose columns are printed: a control with a DataSource and Columns, Selected
    // or Fields; any other control leaves the property as it was.
    TCustomControl* DBGrid() const { return m_dbGrid; }
    void SetDBGrid(TCustomControl* Value);
    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* Value);
    int GapHorizontal() const { return m_gapHorizontal; }
    void SetGapHorizontal(int Value) { m_gapHorizontal = Value; }
    int GapVertical() const { return m_gapVertical; }
    void SetGapVertical(int Value) { m_gapVertical = Value; }
    bool AutoFit() const { return m_autoFit; }
    void SetAutoFit(bool Value) { m_autoFit = Value; }
    bool WordWrapHeader() const { return m_wordWrapHeader; }
    void SetWordWrapHeader(bool Value) { m_wordWrapHeader = Value; }
    bool BlankIfZero() const { return m_blankIfZero; }
    void SetBlankIfZero(bool Value) { m_blankIfZero = Value; }
    bool SelectedRecord() const { return m_selectedRecord; }
    void SetSelectedRecord(bool Value) { m_selectedRecord = Value; }
    TPrintRecNo PrintRecNo() const { return m_printRecNo; }
    void SetPrintRecNo(TPrintRecNo Value) { m_printRecNo = Value; }
    TKwRACalculations* Calculations() const { return m_calculations.get(); }
    void SetCalculations(TKwRACalculations* Value) { m_calculations->Assign(Value); }

    // The data set the report prints: DataSet, or the data set of the grid's data source.
    // Raises when it is missing or not active.
    TDataSet* ReportedDataSet() const;
    // The columns of the last generation.
    const std::vector<TColumnInfo>& Columns() const;

    void Generate() override;
    void StartPage(bool NewBar) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    class Generation;
    enum class GridKind { None, Columns, Selected, Fields };

    TColumnSource m_columnSource = csDBGrid;
    TCustomControl* m_dbGrid = nullptr;
    GridKind m_gridKind = GridKind::None;
    TDataSet* m_dataSet = nullptr;
    int m_gapHorizontal = 2;
    int m_gapVertical = 2;
    bool m_autoFit = false;
    bool m_wordWrapHeader = true;
    bool m_blankIfZero = false;
    bool m_selectedRecord = false;
    TPrintRecNo m_printRecNo = rnNone;
    std::unique_ptr<TKwRACalculations> m_calculations;
    std::unique_ptr<Generation> m_generation;
};

using TColumnSource = TKwPrintData::TColumnSource;
using TPrintRecNo = TKwPrintData::TPrintRecNo;
using enum TKwPrintData::TColumnSource;
using enum TKwPrintData::TPrintRecNo;

// Prints a grid-like control: the descendants tell the row and column counts, the fixed
// rows and columns, the widths, texts and fonts.
class TKwPrintCustomGrid : public TKwAutoPrint {
    Q_OBJECT
    Q_PROPERTY(int GapHorizontal READ GapHorizontal WRITE SetGapHorizontal)
    Q_CLASSINFO("default:GapHorizontal", "2")
    Q_PROPERTY(int GapVertical READ GapVertical WRITE SetGapVertical)
    Q_CLASSINFO("default:GapVertical", "2")
    Q_PROPERTY(kw::TPen* GridLine READ GridLine WRITE SetGridLine)
    Q_PROPERTY(bool AutoFit READ AutoFit WRITE SetAutoFit)
    Q_CLASSINFO("default:AutoFit", "False")
public:
    explicit TKwPrintCustomGrid(TComponent* AOwner = nullptr);
    ~TKwPrintCustomGrid() override;

    int GapHorizontal() const { return m_gapHorizontal; }
    void SetGapHorizontal(int Value) { m_gapHorizontal = Value; }
    int GapVertical() const { return m_gapVertical; }
    void SetGapVertical(int Value) { m_gapVertical = Value; }
    bool AutoFit() const { return m_autoFit; }
    void SetAutoFit(bool Value) { m_autoFit = Value; }

    // The columns of the last generation.
    const std::vector<TColumnInfo>& Columns() const;

    void Generate() override;

    // What the control tells; the base reports nothing.
    // The height of a row with its gaps; the width of columns FirstColumn..LastColumn.
    virtual int MeasureRow(int Row);
    virtual int MeasureWidth(int FirstColumn, int LastColumn);
    virtual int BarLastColumn(int FirstColumn, int Available);
    virtual int PrintTitles(int BarWidth);
    virtual void PrintRow(int Row, int BarWidth, int Height);
    virtual bool HorzLines() const { return true; }
    virtual bool VertLines() const { return true; }
    virtual void CheckSource() const {}
    virtual int ColCount() const { return -1; }
    virtual int RowCount() const { return -1; }
    virtual int FixedColCount() const { return -1; }
    virtual int FixedRowCount() const { return -1; }
    virtual QString GetCellText(int Column, int Row) const;
    virtual const TFont* GetCellFont(int Column, int Row) const;
    // Fills the column list (widths and fixed flags); the base then places the columns.
    virtual void BuildColumns();
    // True for a cell that holds a number: one too wide for its column prints as "#".
    virtual bool IsNumberCell(int Column, int Row) const;

protected:
    // Raises text 2076 with the property name.
    [[noreturn]] void RaiseMissing(const char* PropertyName) const;
    // A column of the list with this width.
    void AddColumn(int Width, bool Fixed);

private:
    struct Generation;
    // The text of a cell as printed, with the canvas font already the cell's.
    QString printedCellText(int Column, int Row);
    // A row taller than a page: the lines that fit print on this page, the rest on the next.
    void printTallRow(int Row, int BarWidth);

    int m_gapHorizontal = 2;
    int m_gapVertical = 2;
    bool m_autoFit = false;
    std::unique_ptr<Generation> m_generation;
};

// Prints a string grid: its cells, fixed rows as titles, its column widths and grid lines.
class TKwPrintStringGrid : public TKwPrintCustomGrid {
    Q_OBJECT
    Q_PROPERTY(kw::TStringGrid* StringGrid READ StringGrid WRITE SetStringGrid)
public:
    explicit TKwPrintStringGrid(TComponent* AOwner = nullptr);
    ~TKwPrintStringGrid() override;

    TStringGrid* StringGrid() const { return m_grid; }
    void SetStringGrid(TStringGrid* Value);

    bool HorzLines() const override;
    bool VertLines() const override;
    void CheckSource() const override;
    int ColCount() const override;
    int RowCount() const override;
    int FixedColCount() const override;
    int FixedRowCount() const override;
    QString GetCellText(int Column, int Row) const override;
    const TFont* GetCellFont(int Column, int Row) const override;
    void BuildColumns() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TStringGrid* m_grid = nullptr;
};

// Prints a plain text file line by line, in bars for lines wider than the paper.
class TKwPrintText : public TKwAutoPrint {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(TCodePage CodePage READ CodePage WRITE SetCodePage)
    Q_CLASSINFO("default:CodePage", "cpANSI")
public:
    enum TCodePage { cpANSI, cpASCII };
    Q_ENUM(TCodePage)

    explicit TKwPrintText(TComponent* AOwner = nullptr);
    ~TKwPrintText() override;

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& Value) { m_fileName = Value; }
    TCodePage CodePage() const { return m_codePage; }
    void SetCodePage(TCodePage Value) { m_codePage = Value; }

    void Generate() override;

private:
    bool chooseFile();
    // The decoded lines of the file; raises when it cannot be read or is no text file.
    std::vector<QString> readLines() const;

    QString m_fileName;
    TCodePage m_codePage = cpANSI;
};

using TCodePage = TKwPrintText::TCodePage;
using enum TKwPrintText::TCodePage;

} // namespace kw
