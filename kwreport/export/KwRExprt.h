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

#include <memory>
#include <vector>

class QIODevice;
class QPainter;
class QPdfWriter;

namespace kw {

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
    // The language of the generator text.
    TKwRLangID Language = lnEnglish;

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
};

// --- plain text ----------------------------------------------------------------------------

class TKwRExportToText : public TKwRExport {
    Q_OBJECT
public:
    TKwRExportToText();

    double CharWidth = 6.5;
    double LineHeight = 16.0;
    QStringList Lines;

    void BeginExport() override;
    void EndExport() override;
    void BeginPage(int PageIndex, int BarIndex) override;
    void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                       int ObjectCount) override;
    void SaveToFile(const QString& FileName) override;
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

    void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                       int ObjectCount) override;
    // Sorts the items into rows and columns and fills missing cells with empty ones.
    void Arrange();
    // True when a cell starts a new row after the cell before it.
    static bool NewRow(const TKwRERecord& Previous, const TKwRERecord& Cell);

protected:
    // Forgets what was collected for one file.
    void ClearItems();

private:
    std::unique_ptr<TFont> m_curFont;
    int m_colCount = 0;
    int m_rowCount = 1;
};

// --- CSV, HTML -----------------------------------------------------------------------------

class TKwRExportToCSV : public TKwRExportAttributes {
    Q_OBJECT
public:
    void SaveToFile(const QString& FileName) override;
};

class TKwRExportToHTML : public TKwRExportAttributes {
    Q_OBJECT
public:
    void SaveToFile(const QString& FileName) override;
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

    void SaveToFile(const QString& FileName) override;

protected:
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

    QByteArray Stream; // the bytes of the file being written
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

protected:
    void BeginFile() override;
    void EndFile() override;
    void WriteDimension(int RowCount, int ColCount) override;
    void WriteCell(std::uint8_t Kind, int Row, int Col, const QString& Value,
                   std::uint8_t Alignment) override;
    virtual std::uint16_t VersionWord() const { return 0x0404; }
    virtual void WriteCellPlace(bool Label, int Row, int Col);
};

class TKwRExportToQuattroPro : public TKwRExportToLotus {
    Q_OBJECT

protected:
    std::uint16_t VersionWord() const override { return 0x5120; }
    void WriteCellPlace(bool Label, int Row, int Col) override;
};

// --- RTF, PDF ------------------------------------------------------------------------------

class TKwRExportToRTF : public TKwRExportAttributes {
    Q_OBJECT
public:
    void SaveToFile(const QString& FileName) override;
};

// Text only, in the standard Type 1 fonts, as one PDF page of the export frame.
class TKwRExportToPDF : public TKwRExportAttributes {
    Q_OBJECT
public:
    static constexpr int KidsPerNode = 10;
    void SaveToFile(const QString& FileName) override;
    // The standard font a font is shown in.
    static QString BaseFontName(const TFont& Font);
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
    void SaveToFile(const QString& FileName) override;

protected:
    virtual bool EnhancedOutput() const { return true; }

private:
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
    void SaveToFile(const QString& FileName) override;

private:
    QByteArray m_page; // the records of the page being replayed
    std::vector<std::shared_ptr<TMetafile>> m_pictures;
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
QStringList ExportPages(TKwPrintBaseComponent& Component, const QString& FileName,
                        bool SeparateFiles, const TPersistentClass& ExportClass,
                        const QStringList& Pages);

// The name of the file of one page: "REPORT.TXT" of page 3, bar 0 is "REPORT3_0.TXT".
QString ExportPageFileName(const QString& FileName, int PageIndex, int BarIndex);

// Text in the ANSI code page; characters it cannot hold become "?".
QByteArray ToAnsi(const QString& Text);

} // namespace kw
