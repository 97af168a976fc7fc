#pragma once

// The cell-grid filters of tables: CSV, HTML, and the record-oriented spreadsheet files (XML,
// Excel, Lotus 1-2-3, Quattro Pro).

#include "export/ExportGrid.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace kw {

namespace exportsupport {
class OutputFile;
}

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

} // namespace kw
