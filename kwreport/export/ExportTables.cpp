// The writers of the cell grid: CSV, HTML, and the row-and-cell walk with its XML, Excel,
// Lotus 1-2-3 and Quattro Pro records.

#include "export/ExportTables.h"

#include "export/ExportSupport_p.h"
#include "export/KwRExprt.h" // ExportPartFileName
#include "platform/graphics/Gdi.h"
#include "platform/graphics/OemCodePage.h"

namespace kw {

using namespace exportsupport;

namespace {

constexpr char kCrLf[] = "\r\n";
// Written bytes are handed to the file in pieces of about this size.
constexpr qsizetype kFlushSize = 1 << 16;

// A field is quoted only when it holds the ';' separator, a quote or a line break, and quotes
// inside are doubled, so a"b becomes "a""b". Commas pass unquoted.
QByteArray csvField(const QString& text) {
    // Only cells that would break the columns are quoted.
    bool quote = false;
    for (QChar ch : text)
        if (ch == QLatin1Char(';') || ch == QLatin1Char('"') || ch == QLatin1Char('\r') ||
            ch == QLatin1Char('\n')) {
            quote = true;
            break;
        }
    if (!quote)
        return ToAnsi(text);
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return '"' + ToAnsi(quoted) + '"';
}

} // namespace

// --- CSV -----------------------------------------------------------------------------------

TKwRExportToCSV::TKwRExportToCSV() = default;
TKwRExportToCSV::~TKwRExportToCSV() = default;

void TKwRExportToCSV::BeginGrid(const QString& FileName) {
    m_out = std::make_unique<OutputFile>(FileName, Language);
    m_buffer.clear();
    m_first = true;
}

void TKwRExportToCSV::GridCell(const TKwRERecord& Cell) {
    // The separator goes before every cell but the first. It is a line break when the cell's top
    // starts a new row against the cell before it, else ';'. No line break follows the last row.
    if (!m_first)
        m_buffer += NewRow(m_previousTop, Cell.Top) ? kCrLf : ";";
    m_first = false;
    m_previousTop = Cell.Top;
    m_buffer += csvField(Cell.Text);
    // Written out in pieces once the buffer passes 64 KiB, so memory stays bounded on large grids.
    if (m_buffer.size() > kFlushSize) {
        m_out->Write(m_buffer);
        m_buffer.clear();
    }
}

void TKwRExportToCSV::EndGrid() {
    m_out->Write(m_buffer);
    m_buffer.clear();
    m_out->Commit();
    FileWritten(m_out->FileName());
    m_out.reset();
}

void TKwRExportToCSV::DiscardGrid() {
    // The output is dropped without Commit, so the target file stays as it was.
    m_out.reset();
    m_buffer.clear();
}

// --- HTML ----------------------------------------------------------------------------------

namespace {

// The characters that both HTML and XML text write as entities; the apostrophe has a name
// in XML only, so HTML writes its number.
const char* markupEntity(char16_t ch, bool html) {
    switch (ch) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '\'':
        return html ? "&#39;" : "&apos;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

QString htmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar ch : text) {
        // The five markup characters come first, and the apostrophe gets a number here, so "it's"
        // becomes "it&#39;s".
        if (const char* entity = markupEntity(ch.unicode(), true)) {
            out += QLatin1String(entity);
            continue;
        }
        switch (ch.unicode()) {
        case 0x2122:
            out += QLatin1String("&trade;");
            break;
        case 0x00A9:
            out += QLatin1String("&copy;");
            break;
        case 0x00B0:
            out += QLatin1String("&deg;");
            break;
        case 0x00B1:
            out += QLatin1String("&plusmn;");
            break;
        case 0x00B6:
            out += QLatin1String("&para;");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// The font size attribute digit of a size in points; 0 for none.
int htmlFontSize(int points) {
    // Sizes of 10 to 13 points, and those outside 6 to 35, give 0, which writes no size attribute;
    // 20 points gives 5.
    if (points >= 6 && points <= 7)
        return 1;
    if (points >= 8 && points <= 9)
        return 2;
    if (points >= 14 && points <= 17)
        return 4;
    if (points >= 18 && points <= 23)
        return 5;
    if (points >= 24 && points <= 35)
        return 6;
    return 0;
}

QString htmlFontWrap(const TFont& font, QString s) {
    // Tags nest with underline innermost and bold outermost: bold italic "x" becomes
    // <b><i>x</i></b> inside the font tag.
    const TFontStyles style = font.Style();
    if (style & fsUnderline)
        s = QLatin1String("<u>") + s + QLatin1String("</u>");
    if (style & fsItalic)
        s = QLatin1String("<i>") + s + QLatin1String("</i>");
    if (style & fsBold)
        s = QLatin1String("<b>") + s + QLatin1String("</b>");
    QString tag = QStringLiteral("<font ");
    // Font names are escaped because they sit inside a quoted attribute; MS Sans Serif gets no
    // face attribute.
    if (font.Name() != QLatin1String("MS Sans Serif"))
        tag += QLatin1String("face=\"") + htmlEscape(font.Name()) + QLatin1String("\" ");
    if (const int size = htmlFontSize(font.Size()))
        tag += QLatin1String("size=") + QString::number(size);
    const QString color = colorText(font.Color());
    // colorText is empty for black, so black text carries no color attribute and the tag simply
    // closes.
    if (!color.isEmpty())
        tag += QLatin1String(" color=\"#") + color + QLatin1String("\">");
    else
        tag += QLatin1Char('>');
    return tag + s + QLatin1String("</font>");
}

} // namespace

TKwRExportToHTML::TKwRExportToHTML() = default;
TKwRExportToHTML::~TKwRExportToHTML() = default;

void TKwRExportToHTML::BeginGrid(const QString& FileName) {
    m_out = std::make_unique<OutputFile>(FileName, Language);
    m_first = true;
    const QByteArray acp = number(ansiCodePage());
    QByteArray& out = m_buffer;
    out.clear();
    out += "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\"\r\n";
    out += "content=\"text/html; charset=windows-" + acp + "\">\r\n";
    out += "<meta name=\"GENERATOR\" content=\"" +
           toAnsiWithReferences(htmlEscape(GetGeneratorText())) + "\">\r\n";
    out += "<title>" + toAnsiWithReferences(htmlEscape(Title)) + "</title>\r\n";
    out += "</head>\r\n\r\n";
    const QString body = colorText(DocumentBkColor());
    out += "<body ";
    if (!body.isEmpty())
        out += "bgcolor=\"#" + body.toLatin1() + '"';
    out += ">\r\n<table border=1>\r\n";
}

void TKwRExportToHTML::GridCell(const TKwRERecord& cell) {
    QByteArray& out = m_buffer;
    // Rows are detected against the previous cell's top, and a row change closes the open row
    // before opening the next.
    if (m_first || NewRow(m_previousTop, cell.Top)) {
        if (!m_first)
            out += "  </tr>\r\n";
        out += "  <tr>\r\n";
    }
    m_first = false;
    m_previousTop = cell.Top;
    out += "    <td ";
    const QString color = colorText(cell.Color);
    if (cell.Color != clWhite && !color.isEmpty())
        out += "bgcolor=\"#" + color.toLatin1() + '"';
    // The alignment comes from the document, not the cell, so every cell of the table is aligned
    // alike.
    const std::uint8_t alignment = DocumentAlignment();
    if (alignment == 1)
        out += " align=\"right\"";
    else if (alignment == 2)
        out += " align=\"center\"";
    out += '>';
    // Cells that are empty or hold only spaces get &nbsp;, so the cell still has content.
    const QString content =
        cell.Text.trimmed().isEmpty() ? QStringLiteral("&nbsp;") : htmlEscape(cell.Text);
    // The text is escaped before the code-page step, so the &#...; references written there for
    // missing characters are not escaped a second time.
    out += toAnsiWithReferences(htmlFontWrap(*cell.Font(), content));
    out += "</td>\r\n";
    if (out.size() > kFlushSize) {
        m_out->Write(out);
        out.clear();
    }
}

void TKwRExportToHTML::EndGrid() {
    m_buffer += "</table>\r\n</body>\r\n</html>\r\n";
    m_out->Write(m_buffer);
    m_buffer.clear();
    m_out->Commit();
    FileWritten(m_out->FileName());
    m_out.reset();
}

void TKwRExportToHTML::DiscardGrid() {
    m_out.reset();
    m_buffer.clear();
}

// --- the row-and-cell walk -----------------------------------------------------------------

TKwRExportToSpreadsheet::TKwRExportToSpreadsheet() = default;
TKwRExportToSpreadsheet::~TKwRExportToSpreadsheet() = default;

void TKwRExportToSpreadsheet::WriteRecordHeader(std::uint16_t Code, std::uint16_t Length) {
    WriteWord(Code);
    WriteWord(Length);
}

void TKwRExportToSpreadsheet::WriteDimension(int, int) {}
void TKwRExportToSpreadsheet::WriteCell(std::uint8_t, int, int, const QString&, std::uint8_t) {}

void TKwRExportToSpreadsheet::WriteString(const QByteArray& Bytes) {
    Stream += Bytes;
}

void TKwRExportToSpreadsheet::WriteWord(std::uint16_t Value) {
    Stream += char(Value & 0xFF);
    Stream += char(Value >> 8);
}

void TKwRExportToSpreadsheet::WriteByte(std::uint8_t Value) {
    Stream += char(Value);
}

// Each pair of row block and column block has one file, found by a linear search of the open
// parts.
TKwRExportToSpreadsheet::Part& TKwRExportToSpreadsheet::PartFor(int RowBlock, int ColumnBlock) {
    for (Part& part : m_parts)
        if (part.RowBlock == RowBlock && part.ColumnBlock == ColumnBlock)
            return part;
    // A new file with its own header records and the size of its part of the grid.
    ++m_partsCreated;
    // The counter rises before the name is made, so the first file is part 1. It keeps rising
    // across row blocks, so names are not reused.
    const QString name = ExportPartFileName(m_fileName, m_partsCreated);
    m_parts.push_back(Part{RowBlock, ColumnBlock, std::make_unique<OutputFile>(name, Language)});
    Part& part = m_parts.back();
    // The dimension covers what this block holds: with 100 rows per block and 250 rows in all,
    // block 2 has 50 rows left. Rows are clamped to at least 1 and columns to at least 0.
    const long long rowsLeft = (long long)RowCount() - (long long)RowBlock * MaxRows();
    const long long colsLeft = (long long)ColCount() - (long long)ColumnBlock * MaxColumns();
    // Stream is shared by every part, so it is cleared here and flushed at once to keep the header
    // records in this file only. Callers must flush their own bytes before calling.
    Stream.clear();
    BeginFile();
    WriteDimension(int(std::clamp<long long>(rowsLeft, 1, MaxRows())),
                   int(std::clamp<long long>(colsLeft, 0, MaxColumns())));
    Flush(part);
    return part;
}

void TKwRExportToSpreadsheet::Flush(Part& P) {
    P.Out->Write(Stream);
    Stream.clear();
}

void TKwRExportToSpreadsheet::FinishParts() {
    // Each part gets its closing records and is then committed and reported; the list is cleared
    // afterwards so the next row block creates new files.
    for (Part& part : m_parts) {
        Stream.clear();
        EndFile();
        Flush(part);
        part.Out->Commit();
        FileWritten(part.Out->FileName());
    }
    m_parts.clear();
}

void TKwRExportToSpreadsheet::BeginGrid(const QString& FileName) {
    m_fileName = FileName;
    m_parts.clear();
    m_partsCreated = 0;
    m_rowBlock = 0;
    // An m_row of -1 means no row has started yet; the first file is created even if no cell ever
    // arrives.
    m_row = -1;
    m_col = 0;
    Stream.clear();
    PartFor(0, 0);
}

void TKwRExportToSpreadsheet::GridCell(const TKwRERecord& cell) {
    // A new row begins when the cell's top is off the top of the row's first cell.
    if (m_row < 0 || NewRow(m_rowTop, cell.Top)) {
        ++m_row;
        m_col = 0;
        // The row's first top is kept, and later cells are compared with it, not with the cell
        // before, so a row cannot drift downward cell by cell.
        m_rowTop = cell.Top;
        // With 100 rows per block, row 100 falls in block 1: every file of block 0 is finished
        // first, then the new block's files are opened.
        if (m_row / MaxRows() != m_rowBlock) {
            // The rows so far fill their files: those are finished, the next rows go on in
            // new files.
            FinishParts();
            m_rowBlock = m_row / MaxRows();
        }
        Part& first = PartFor(m_rowBlock, 0);
        // The previous row is closed only inside the same block, since the first row of a block
        // has no open row in its new file. The end and start of a row go to the first column
        // block's file.
        if (m_row % MaxRows() > 0)
            EndRow();
        BeginRow();
        Flush(first);
    } else {
        ++m_col;
    }
    // Cells past the column limit go to another file with their column made relative: with 100
    // columns per file, column 230 lands in block 2 as column 30.
    const int columnBlock = m_col / MaxColumns();
    Part& part = PartFor(m_rowBlock, columnBlock);
    const int row = m_row - m_rowBlock * MaxRows();
    const int col = m_col - columnBlock * MaxColumns();
    // Labels are cut to 255 characters, and empty text writes a blank cell with no alignment.
    if (!cell.Text.isEmpty())
        WriteCell(ckLabel, row, col, cell.Text.left(255), DocumentAlignment());
    else
        WriteCell(ckBlank, row, col, QString(), 0);
    Flush(part);
}

void TKwRExportToSpreadsheet::EndGrid() {
    // The last row is closed only for formats whose EndsLastRow answers true, and only if a row
    // was ever started.
    if (m_row >= 0 && EndsLastRow()) {
        EndRow();
        Flush(PartFor(m_rowBlock, 0));
    }
    FinishParts();
}

void TKwRExportToSpreadsheet::DiscardGrid() {
    // The parts are dropped without Commit, so no target file changes.
    m_parts.clear();
    Stream.clear();
}

// --- XML -----------------------------------------------------------------------------------

namespace {

QString xmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar ch : text) {
        if (const char* entity = markupEntity(ch.unicode(), false)) {
            out += QLatin1String(entity);
            continue;
        }
        // Tab and line breaks are written as character references so that attribute values keep
        // them instead of reading them back as spaces.
        switch (ch.unicode()) {
        case '\t':
            out += QLatin1String("&#9;");
            break;
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        default:
            // Other control characters cannot appear in an XML document at all.
            out += ch.unicode() < 0x20 || ch.unicode() == 0xFFFE || ch.unicode() == 0xFFFF
                       ? QChar(u'?')
                       : ch;
        }
    }
    return out;
}

} // namespace

void TKwRExportToXML::BeginFile() {
    // Comment text must not contain "--", so the generator text has it broken up before the
    // code-page step.
    WriteString(
        "<?xml version=\"1.0\" encoding=\"windows-" + number(ansiCodePage()) +
        "\" standalone=\"yes\"?><!-- Generated by " +
        toAnsiWithReferences(
            QString(GetGeneratorText()).replace(QLatin1String("--"), QLatin1String("- -"))) +
        "-->  \r\n<RECORDS>\r\n");
}

void TKwRExportToXML::EndFile() {
    WriteString("</RECORDS>");
}

void TKwRExportToXML::BeginRow() {
    WriteString("  <RECORD>\r\n    <ROW");
}

void TKwRExportToXML::EndRow() {
    WriteString("\r\n    />\r\n  </RECORD>\r\n");
}

void TKwRExportToXML::WriteCell(std::uint8_t, int, int Col, const QString& Value, std::uint8_t) {
    // Empty cells write no attribute. Columns are numbered from 1, so column 0 is COL1, and the
    // row number goes unused because each row is its own element.
    if (Value.isEmpty())
        return;
    // Each cell is an attribute named after its column.
    WriteString("\r\n     COL" + number(Col + 1) + "=\"" + toAnsiWithReferences(xmlEscape(Value)) +
                '"');
}

// --- Excel ---------------------------------------------------------------------------------

namespace {

std::uint8_t excelAlignment(std::uint8_t alignment) {
    return alignment == 1 ? 3 : alignment == 2 ? 2 : 1;
}

char labelPrefix(std::uint8_t alignment) {
    // The label's prefix character carries the alignment: '"' for right, '^' for centre and '''
    // otherwise.
    return alignment == 1 ? '"' : alignment == 2 ? '^' : '\'';
}

} // namespace

void TKwRExportToExcel::BeginFile() {
    // Each record is a code word, then a length word counting the bytes that follow, then those
    // bytes; here that is three words, so the length is 6.
    WriteRecordHeader(0x0809, 6);
    WriteWord(0x0000);
    WriteWord(0x0010);
    WriteWord(0x0000);
    // Without the code page readers take 8-bit text for ASCII or their own code page.
    WriteRecordHeader(0x0042, 2);
    WriteWord(std::uint16_t(ansiCodePage()));
}

void TKwRExportToExcel::EndFile() {
    WriteRecordHeader(0x000A, 0);
}

void TKwRExportToExcel::WriteDimension(int RowCount, int ColCount) {
    WriteRecordHeader(0x0200, 10);
    WriteWord(0);
    WriteWord(std::uint16_t(RowCount));
    WriteWord(0);
    WriteWord(std::uint16_t(ColCount));
    WriteWord(0);
}

void TKwRExportToExcel::WriteCell(std::uint8_t Kind, int Row, int Col, const QString& Value,
                                  std::uint8_t Alignment) {
    const std::uint8_t a = excelAlignment(Alignment);
    if (Kind == ckLabel) {
        const QByteArray text = ToAnsi(Value).left(255);
        // Eight fixed bytes precede the text: the row and column words, three attribute bytes and
        // a count byte, so "Total" makes a length of 13.
        WriteRecordHeader(0x0004, std::uint16_t(8 + text.size()));
        WriteWord(std::uint16_t(Row));
        WriteWord(std::uint16_t(Col));
        WriteByte(0);
        WriteByte(0);
        WriteByte(a);
        WriteByte(std::uint8_t(text.size()));
        WriteString(text);
    } else {
        WriteRecordHeader(0x0001, 7);
        WriteWord(std::uint16_t(Row));
        WriteWord(std::uint16_t(Col));
        WriteByte(0);
        WriteByte(0);
        WriteByte(a);
    }
}

// --- Lotus 1-2-3 and Quattro Pro -----------------------------------------------------------

void TKwRExportToLotus::BeginFile() {
    WriteRecordHeader(0x0000, 2);
    WriteWord(VersionWord());
}

void TKwRExportToLotus::EndFile() {
    WriteRecordHeader(0x0001, 0);
}

void TKwRExportToLotus::WriteDimension(int RowCount, int ColCount) {
    WriteRecordHeader(0x0006, 8);
    WriteWord(0);
    WriteWord(0);
    // The last column and row are given as indices, one below the counts, so 10 rows are written
    // as 9.
    WriteWord(std::uint16_t(ColCount - 1));
    WriteWord(std::uint16_t(RowCount - 1));
}

void TKwRExportToLotus::WriteCellPlace(bool Label, int Row, int Col) {
    // Five bytes in all: a format byte, then the column word and the row word.
    WriteByte(Label ? 0xF1 : 0x22);
    WriteWord(std::uint16_t(Col));
    WriteWord(std::uint16_t(Row));
}

void TKwRExportToQuattroPro::WriteCellPlace(bool, int Row, int Col) {
    // Also five bytes, with the column in one byte followed by a zero, so the record lengths in
    // WriteCell hold for both formats.
    WriteByte(0x00);
    WriteByte(std::uint8_t(Col & 0xFF));
    WriteByte(0);
    WriteWord(std::uint16_t(Row));
}

void TKwRExportToLotus::WriteCell(std::uint8_t Kind, int Row, int Col, const QString& Value,
                                  std::uint8_t Alignment) {
    if (Kind == ckLabel) {
        // Worksheets of this family keep their text in the DOS code page.
        const QByteArray text = toCodePage(Value, oemCodePage()).left(255);
        // A label record holds five place bytes, one prefix byte, the text and a closing zero,
        // plus a count byte when LabelLengthByte asks for one: "Total" gives 12, or 13 with the
        // count byte.
        const bool counted = LabelLengthByte();
        WriteRecordHeader(0x000F, std::uint16_t(text.size() + 7 + (counted ? 1 : 0)));
        WriteCellPlace(true, Row, Col);
        WriteByte(std::uint8_t(labelPrefix(Alignment)));
        if (counted)
            WriteByte(std::uint8_t(text.size()));
        WriteString(text);
        WriteByte(0);
    } else {
        WriteRecordHeader(0x000C, 5);
        // A blank cell is the five place bytes alone.
        WriteCellPlace(false, Row, Col);
    }
}

} // namespace kw
