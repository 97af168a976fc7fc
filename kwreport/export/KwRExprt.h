#pragma once

// Export filters: the export run that replays the page pictures of a print component into a
// filter object, the collection of text items into a cell grid, and the file writers.

#include "lang/KwLang.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Graphics.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <vector>

class QIODevice;
class QPainter;
class QPdfWriter;

namespace kw {

namespace exportsupport {
class OutputFile;
}

class TKwPrintBaseComponent;
class TMetafile;
class TMetafileCanvas;

// --- the base of all filters ---------------------------------------------------------------

class TKwRExport : public TPersistent {
    Q_OBJECT
public:
    TKwRExport();
    ~TKwRExport() override;

    // The place of the page being replayed inside the output and the output frame, in page
    // units (the logical units of the page pictures).
    int OffsetX = 0;
    int OffsetY = 0;
    int Width = 0;
    int Height = 0;
    // The document properties of the print component, copied before the run.
    QString Author;
    QString Title;
    QString Subject;
    QString Keywords;
    QStringList Comments;
    // The language of the generator text and of the error messages.
    TKwRLangID Language = lnEnglish;
    // The size of the page picture being replayed; the export run sets it with the offsets.
    int PageWidth = 0;
    int PageHeight = 0;

    // The product title: the name of the generating program in the files.
    QString GetGeneratorText() const;

    virtual void BeginExport() {}
    virtual void EndExport() {}
    // Before the records of one page picture; both indexes count from 0.
    virtual void BeginPage(int PageIndex, int BarIndex);
    // Every record of the page picture in recorded order, with the handle table as it
    // stands before the record and the number of its entries.
    virtual void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                               int ObjectCount);
    // Writes the output file from what was collected and forgets it.
    virtual void SaveToFile(const QString& FileName);

    // A filter that needs the layout of the whole output before it writes (the columns of a
    // cell grid) asks the export run to replay the pages once more before they are replayed
    // for writing; the first replay runs between BeginLayoutPass and EndLayoutPass.
    virtual bool WantsLayoutPass() const { return false; }
    virtual void BeginLayoutPass() {}
    virtual void EndLayoutPass() {}
    // Before the pages of a file that holds several pages are replayed for writing: a filter
    // that writes page by page opens FileName here and finishes it in SaveToFile.
    virtual void PrepareFile(const QString& FileName);

    // The files the last SaveToFile wrote: its file and the files that continue it when the
    // output exceeds what the format can hold. Empty when the filter does not tell.
    QStringList TakeFilesWritten();

protected:
    void FileWritten(const QString& FileName) { m_filesWritten << FileName; }

private:
    QStringList m_filesWritten;
};

// --- plain text ----------------------------------------------------------------------------

class TKwRExportToText : public TKwRExport {
    Q_OBJECT
public:
    TKwRExportToText();

    ~TKwRExportToText() override;

    double CharWidth = 6.5;
    double LineHeight = 16.0;
    // The lines not yet written; the first of them is line FirstLine of the file.
    QStringList Lines;
    qsizetype FirstLine = 0;

    void BeginExport() override;
    void EndExport() override;
    void BeginPage(int PageIndex, int BarIndex) override;
    void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                       int ObjectCount) override;
    void PrepareFile(const QString& FileName) override;
    void SaveToFile(const QString& FileName) override;

private:
    // Writes the lines held so far (blank ones wait for a line with text after them).
    void WriteLines(exportsupport::OutputFile& Out, bool KeepLast);
    std::unique_ptr<exportsupport::OutputFile> m_out;
    QByteArray m_blankLines;
};

// --- collected text items and the cell grid ------------------------------------------------

// One collected text item, a future cell.
class TKwRERecord : public TPersistent {
    Q_OBJECT
public:
    TKwRERecord();
    ~TKwRERecord() override;

    std::uint8_t Alignment = 0; // 0 left, 1 right, 2 centre
    TColor Color = clWhite;     // background colour
    TFont* Font() const { return m_font.get(); }
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    QString Text;

private:
    std::unique_ptr<TFont> m_font;
};

class TKwRExportAttributes : public TKwRExport {
    Q_OBJECT
public:
    TKwRExportAttributes();
    ~TKwRExportAttributes() override;

    int ColCount() const { return m_colCount; }
    int RowCount() const { return m_rowCount; }
    TFont* CurFont() const { return m_curFont.get(); }
    std::uint8_t CurAlignment = 0;
    TColor CurBkColor = clWhite;
    // The collected items; after Arrange the cells in row-major order.
    std::vector<std::unique_ptr<TKwRERecord>> Items;
    // Left edges of the grid columns, ascending.
    std::vector<int> Columns;

    void BeginPage(int PageIndex, int BarIndex) override;
    void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                       int ObjectCount) override;
    // Arranges what was collected into the grid and writes it through the grid writer
    // (BeginGrid, GridCell, EndGrid); with PrepareFile after a layout pass the cells of each
    // page row have been written as the pages were replayed.
    void SaveToFile(const QString& FileName) override;
    bool WantsLayoutPass() const override { return true; }
    void BeginLayoutPass() override;
    void EndLayoutPass() override;
    void PrepareFile(const QString& FileName) override;

    // Sorts the items into rows and columns and fills missing cells with empty ones.
    void Arrange();
    // True when a cell starts a new row after the cell before it.
    static bool NewRow(const TKwRERecord& Previous, const TKwRERecord& Cell);
    static bool NewRow(int PreviousTop, int Top);

protected:
    // Forgets what was collected for one file.
    void ClearItems();

    // The grid writer: the file is opened, then every cell in row-major order (filler cells
    // have an empty text and a width of 0), then the file is finished. A writer that fails
    // drops what it has not finished; DiscardGrid drops it after a failure elsewhere.
    virtual void BeginGrid(const QString& FileName);
    virtual void GridCell(const TKwRERecord& Cell);
    virtual void EndGrid() {}
    virtual void DiscardGrid() {}
    // The alignment and background colour in force at the end of the replay, which the
    // writers use for the whole file.
    std::uint8_t DocumentAlignment() const { return m_docAlignment; }
    TColor DocumentBkColor() const { return m_docBkColor; }

private:
    struct Place {
        int Left;
        int Top;
    };
    void StartLayout();
    void AddToLayout(int Left, int Top);
    void LayoutBand();
    void StartWalk();
    // Walks the items of a page row (after those still waiting) through the grid and hands the
    // cells to the writer; the last item waits for what follows unless Final.
    void WriteBand(bool Final);
    void ResetOutput();

    std::unique_ptr<TFont> m_curFont;
    int m_colCount = 0;
    int m_rowCount = 1;
    // Layout of the output being written.
    bool m_inLayoutPass = false;
    bool m_layoutKnown = false;
    bool m_anyPlaced = false;
    int m_lastTop = 0;
    std::vector<Place> m_bandPlaces;
    int m_bandPage = -1;
    std::uint8_t m_docAlignment = 0;
    TColor m_docBkColor = clWhite;
    // Writing page row by page row.
    bool m_writing = false;
    std::size_t m_waiting = 0; // items at the front of Items already sorted, still to place
    long long m_stepsLeft = 0;
    int m_walkColumn = 0;
    double m_walkRowTop = 0;
    std::unique_ptr<TKwRERecord> m_filler;
};

// --- CSV, HTML -----------------------------------------------------------------------------

class TKwRExportToCSV : public TKwRExportAttributes {
    Q_OBJECT
public:
    TKwRExportToCSV();
    ~TKwRExportToCSV() override;

protected:
    void BeginGrid(const QString& FileName) override;
    void GridCell(const TKwRERecord& Cell) override;
    void EndGrid() override;
    void DiscardGrid() override;

private:
    std::unique_ptr<exportsupport::OutputFile> m_out;
    QByteArray m_buffer;
    bool m_first = true;
    int m_previousTop = 0;
};

class TKwRExportToHTML : public TKwRExportAttributes {
    Q_OBJECT
public:
    TKwRExportToHTML();
    ~TKwRExportToHTML() override;

protected:
    void BeginGrid(const QString& FileName) override;
    void GridCell(const TKwRERecord& Cell) override;
    void EndGrid() override;
    void DiscardGrid() override;

private:
    std::unique_ptr<exportsupport::OutputFile> m_out;
    QByteArray m_buffer;
    bool m_first = true;
    int m_previousTop = 0;
};

// --- record-oriented writers ---------------------------------------------------------------

class TKwRExportToSpreadsheet : public TKwRExportAttributes {
    Q_OBJECT
public:
    TKwRExportToSpreadsheet();
    ~TKwRExportToSpreadsheet() override;

    // Cell kinds.
    static constexpr std::uint8_t ckBlank = 0;
    static constexpr std::uint8_t ckLabel = 3;

    // The largest grid one file of the format holds; a larger grid goes on in further files
    // (NAME_2.EXT, NAME_3.EXT, ...), each with its own header records.
    virtual int MaxRows() const { return std::numeric_limits<int>::max(); }
    virtual int MaxColumns() const { return std::numeric_limits<int>::max(); }

protected:
    void BeginGrid(const QString& FileName) override;
    void GridCell(const TKwRERecord& Cell) override;
    void EndGrid() override;
    void DiscardGrid() override;

    virtual void WriteRecordHeader(std::uint16_t Code, std::uint16_t Length);
    virtual void BeginFile() {}
    virtual void EndFile() {}
    virtual void WriteDimension(int RowCount, int ColCount);
    virtual void BeginRow() {}
    virtual void EndRow() {}
    virtual void WriteCell(std::uint8_t Kind, int Row, int Col, const QString& Value,
                           std::uint8_t Alignment);
    // Whether the walk ends the last row too (a text format closes its elements).
    virtual bool EndsLastRow() const { return false; }

    void WriteString(const QByteArray& Bytes);
    void WriteWord(std::uint16_t Value);
    void WriteByte(std::uint8_t Value);

    QByteArray Stream; // the bytes of the records being written, before they go to the file

private:
    struct Part {
        int RowBlock;
        int ColumnBlock;
        std::unique_ptr<exportsupport::OutputFile> Out;
    };
    Part& PartFor(int RowBlock, int ColumnBlock);
    void Flush(Part& P);
    void FinishParts();

    QString m_fileName;
    std::vector<Part> m_parts;
    int m_partsCreated = 0;
    int m_rowBlock = 0;
    int m_row = -1;
    int m_col = 0;
    int m_rowTop = 0;
};

class TKwRExportToXML : public TKwRExportToSpreadsheet {
    Q_OBJECT

protected:
    void BeginFile() override;
    void EndFile() override;
    void BeginRow() override;
    void EndRow() override;
    void WriteCell(std::uint8_t Kind, int Row, int Col, const QString& Value,
                   std::uint8_t Alignment) override;
    bool EndsLastRow() const override { return true; }
};

class TKwRExportToExcel : public TKwRExportToSpreadsheet {
    Q_OBJECT
public:
    int MaxRows() const override { return 16384; }
    int MaxColumns() const override { return 256; }

protected:
    void BeginFile() override;
    void EndFile() override;
    void WriteDimension(int RowCount, int ColCount) override;
    void WriteCell(std::uint8_t Kind, int Row, int Col, const QString& Value,
                   std::uint8_t Alignment) override;
};

// Lotus 1-2-3 and Quattro Pro share their records; the version word and the cell format
// bytes differ.
class TKwRExportToLotus : public TKwRExportToSpreadsheet {
    Q_OBJECT
public:
    int MaxRows() const override { return 8192; }
    int MaxColumns() const override { return 256; }

protected:
    void BeginFile() override;
    void EndFile() override;
    void WriteDimension(int RowCount, int ColCount) override;
    void WriteCell(std::uint8_t Kind, int Row, int Col, const QString& Value,
                   std::uint8_t Alignment) override;
    virtual std::uint16_t VersionWord() const { return 0x0404; }
    virtual void WriteCellPlace(bool Label, int Row, int Col);
    // Whether the label text is counted: its length as one byte in front of it.
    virtual bool LabelLengthByte() const { return false; }
};

class TKwRExportToQuattroPro : public TKwRExportToLotus {
    Q_OBJECT

protected:
    std::uint16_t VersionWord() const override { return 0x5120; }
    void WriteCellPlace(bool Label, int Row, int Col) override;
    // The worksheet readers of this format read the label after its prefix as a counted
    // string.
    bool LabelLengthByte() const override { return true; }
};

// --- RTF, PDF ------------------------------------------------------------------------------

class TKwRExportToRTF : public TKwRExportAttributes {
    Q_OBJECT
public:
    TKwRExportToRTF();
    ~TKwRExportToRTF() override;

protected:
    void BeginGrid(const QString& FileName) override;
    void GridCell(const TKwRERecord& Cell) override;
    void EndGrid() override;
    void DiscardGrid() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Text only, in the standard Type 1 fonts: one PDF page per exported page picture, or the
// collected items on one page of the export frame when the filter is given them directly.
class TKwRExportToPDF : public TKwRExportAttributes {
    Q_OBJECT
public:
    TKwRExportToPDF();
    ~TKwRExportToPDF() override;

    static constexpr int KidsPerNode = 10;
    bool WantsLayoutPass() const override { return false; }
    void BeginPage(int PageIndex, int BarIndex) override;
    void PrepareFile(const QString& FileName) override;
    void SaveToFile(const QString& FileName) override;
    // The standard font a font is shown in.
    static QString BaseFontName(const TFont& Font);

private:
    struct Writer;
    std::unique_ptr<Writer> m_writer;
    bool m_pageOpen = false;
};

// --- pictures ------------------------------------------------------------------------------

class TKwRExportToEMF : public TKwRExport {
    Q_OBJECT
public:
    TKwRExportToEMF();
    ~TKwRExportToEMF() override;

    TMetafile* Picture() const { return m_picture.get(); }

    void BeginExport() override;
    void EndExport() override;
    void BeginPage(int PageIndex, int BarIndex) override;
    void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                       int ObjectCount) override;
    void PrepareFile(const QString& FileName) override;
    void SaveToFile(const QString& FileName) override;

protected:
    virtual bool EnhancedOutput() const { return true; }

private:
    class FileSink;
    void startRecording();
    std::unique_ptr<FileSink> m_sink;
    std::unique_ptr<TMetafile> m_picture;
    std::unique_ptr<TMetafileCanvas> m_canvas;
};

class TKwRExportToWMF : public TKwRExportToEMF {
    Q_OBJECT

protected:
    bool EnhancedOutput() const override { return false; }
};

// What the pages look like: every record of the page pictures written into a PDF the way
// the "PDF file" printer prints them (one PDF page per exported page picture, fonts embedded
// as subsets, the document properties in the information dictionary).
class TKwRExportToVectorPDF : public TKwRExport {
    Q_OBJECT
public:
    TKwRExportToVectorPDF();
    ~TKwRExportToVectorPDF() override;

    void BeginPage(int PageIndex, int BarIndex) override;
    void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                       int ObjectCount) override;
    void PrepareFile(const QString& FileName) override;
    void SaveToFile(const QString& FileName) override;

private:
    struct Document;
    QByteArray m_page; // the records of the page being replayed
    // The pictures of a file of its own, until its name is known.
    std::vector<std::shared_ptr<TMetafile>> m_pictures;
    // The file of many pages being written.
    std::unique_ptr<Document> m_document;
};

// --- registry and export run ---------------------------------------------------------------

// Registers the filters of this unit with the export registry, installs the export run and
// sets the filter base class. Safe to call more than once; programs call it at start-up.
void RegisterExportFilters();
// Takes the filters out of the registry again and removes the export run.
void UnregisterExportFilters();

// The export run: replays the chosen pages (1-based page numbers as decimal texts) of the
// component's page store into a new filter object of ExportClass and writes FileName, or
// one numbered file per page with SeparateFiles. Returns the names of the files written.
// FilesWritten, when given, gets every file as soon as it is complete, so that it also tells
// which files were written when the run fails part-way.
QStringList ExportPages(TKwPrintBaseComponent& Component, const QString& FileName,
                        bool SeparateFiles, const TPersistentClass& ExportClass,
                        const QStringList& Pages, QStringList* FilesWritten = nullptr);

// The name of the file of one page: "REPORT.TXT" of page 3, bar 0 is "REPORT3_0.TXT".
QString ExportPageFileName(const QString& FileName, int PageIndex, int BarIndex);
// The name of a file that continues FileName: "REPORT.XLS", 2 is "REPORT_2.XLS".
QString ExportPartFileName(const QString& FileName, int Part);

// Text in the ANSI code page; characters it cannot hold become "?".
QByteArray ToAnsi(const QString& Text);

} // namespace kw
