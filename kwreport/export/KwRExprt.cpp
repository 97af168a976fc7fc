/*
 * Holds the machinery the export filters share and the export run that drives them. Text is
 * encoded into code pages with per-character fallbacks. Output files report why they cannot be
 * created or written. The plain-text filter lays text records onto fixed-width lines. For the
 * table filters, text items are sorted into rows and columns, then walked cell by cell with
 * fillers for gaps. ExportPages validates the page store, then calls a filter in this order:
 * BeginExport; optionally BeginLayoutPass, a replay and EndLayoutPass; PrepareFile for a single
 * file; the writing replay (BeginPage and ProcessRecord per chosen page and bar); SaveToFile;
 * EndExport.
 */
#include "export/KwRExprt.h"

#include "export/ExportSupport_p.h"
#include "lang/TextIds.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Gdi.h"
#include "print/ExportRegistry.h"
#include "print/KwProces.h"
#include "print/PrintKw.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kw {

// --- helpers shared by the writers ---------------------------------------------------------

namespace {

// Tries the whole string first and returns it when nothing was lost. Otherwise it rebuilds
// character by character, so one unrepresentable character costs only itself. With references, a
// character the code page lacks (say U+263A) becomes "&#9786;"; without them it becomes '?'.
QByteArray encodeText(const QString& Text, int codePage, bool references) {
    bool lossless = false;
    QByteArray bytes = encodeCodePage(Text, codePage, &lossless);
    if (lossless)
        return bytes;
    // Character by character, so that nothing the code page lacks turns into a control
    // character or shifts its neighbours.
    bytes.clear();
    // One byte per UTF-16 unit is only the starting guess; a numeric reference takes several
    // bytes.
    bytes.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        qsizetype n = 1;
        // A surrogate pair is encoded as one character, so it yields one '?' or one reference
        // carrying the full code point, never two halves.
        if (Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate())
            n = 2;
        const QStringView ch = QStringView(Text).mid(i, n);
        bool ok = false;
        const QByteArray one = encodeCodePage(ch, codePage, &ok);
        // A conversion that succeeds but yields no bytes is also treated as a loss.
        if (ok && !one.isEmpty())
            bytes.append(one);
        else if (references)
            bytes.append("&#" + QByteArray::number(QStringView(ch).toUcs4().value(0)) + ';');
        else
            bytes.append('?');
        // Skips the low surrogate already consumed as part of the pair.
        i += n - 1;
    }
    return bytes;
}

} // namespace

// The system ANSI code page, with '?' for what it cannot hold.
QByteArray ToAnsi(const QString& Text) {
    return encodeText(Text, ansiCodePage(), false);
}

namespace exportsupport {

// Same code page, but lost characters become numeric character references, so markup output keeps
// them.
QByteArray toAnsiWithReferences(const QString& Text) {
    return encodeText(Text, ansiCodePage(), true);
}

QByteArray toCodePage(const QString& Text, int CodePage) {
    return encodeText(Text, CodePage, false);
}

// The low byte of the RGB value is emitted first, giving "RRGGBB" in upper case: a value of
// 0x0000FF yields "FF0000". Pure black yields an empty string.
QString colorText(TColor Color) {
    const std::uint32_t rgb = ColorToRGB(Color);
    if ((rgb & 0xFFFFFF) == 0)
        return QString();
    return QStringLiteral("%1%2%3")
        .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

namespace {

// Why a file cannot be created, as far as the file system tells.
QString createCause(const QString& FileName, const QString& SystemText, TKwRLangID Language) {
    // The checks run from the folder down, so a missing folder is reported even though the file's
    // own state could also fail.
    const QFileInfo info(FileName);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists() || !folder.isDir())
        return FormatLangText(LoadLangString(Language, text::ExportFolderMissing),
                              {QDir::toNativeSeparators(folder.absoluteFilePath())});
    if (info.isDir())
        return LoadLangString(Language, text::ExportFolderExists);
    // A folder that cannot be written, or an existing file that cannot be overwritten, is reported
    // as denied access. Anything else falls back to the system's own text.
    if (!folder.isWritable() || (info.exists() && !info.isWritable()))
        return LoadLangString(Language, text::ExportAccessDenied);
    return SystemText;
}

} // namespace

// The message names the absolute path in native separators plus the cause chosen by createCause.
QString createErrorText(const QString& FileName, const QString& SystemText, TKwRLangID Language) {
    return FormatLangText(LoadLangString(Language, text::ExportCannotCreate),
                          {QDir::toNativeSeparators(QFileInfo(FileName).absoluteFilePath()),
                           createCause(FileName, SystemText, Language)});
}

// The cause always begins with the disk-full text; the system's text, when there is one, follows
// in parentheses.
QString writeErrorText(const QString& FileName, const QString& SystemText, TKwRLangID Language) {
    QString cause = LoadLangString(Language, text::ExportDiskFull);
    if (!SystemText.isEmpty())
        cause += QStringLiteral(" (") + SystemText + QLatin1Char(')');
    return FormatLangText(
        LoadLangString(Language, text::ExportCannotWrite),
        {QDir::toNativeSeparators(QFileInfo(FileName).absoluteFilePath()), cause});
}

// Opened at construction, so a file that cannot be created is refused before any content is built.
OutputFile::OutputFile(const QString& FileName, TKwRLangID Language)
    : m_name(FileName), m_language(Language), m_file(FileName) {
    // A folder of the file's name cannot be replaced by a file.
    if (QFileInfo(FileName).isDir() || !m_file.open(QIODevice::WriteOnly))
        throw EFCreateError(createErrorText(FileName, m_file.errorString(), Language));
}

// A zero or negative size writes nothing. A short write throws through WriteFailed.
void OutputFile::Write(const char* Data, qsizetype Size) {
    if (Size > 0 && m_file.write(Data, Size) != Size)
        WriteFailed();
}

// Writes at Position, then seeks back to the old end so later Write calls keep appending. A
// failure of any of the three steps throws.
void OutputFile::WriteAt(qint64 Position, const char* Data, qsizetype Size) {
    const qint64 end = m_file.pos();
    if (!m_file.seek(Position) || m_file.write(Data, Size) != Size || !m_file.seek(end))
        WriteFailed();
}

void OutputFile::Commit() {
    if (!m_file.commit())
        WriteFailed();
}

// The error text is read before the writing is cancelled, so the message carries the cause of the
// failing call.
void OutputFile::WriteFailed() {
    const QString text = m_file.errorString();
    m_file.cancelWriting();
    throw EInOutError(writeErrorText(m_name, text, m_language));
}

// Create, write and commit in one step, for content already complete in memory.
void writeFile(const QString& FileName, const QByteArray& Bytes, TKwRLangID Language) {
    OutputFile out(FileName, Language);
    out.Write(Bytes);
    out.Commit();
}

QByteArray number(long long Value) {
    return QByteArray::number(Value);
}

} // namespace exportsupport

using namespace exportsupport;

// --- TKwRExport ----------------------------------------------------------------------------

TKwRExport::TKwRExport() = default;
TKwRExport::~TKwRExport() = default;

// The product title in the filter's language; the vector PDF filter passes it to its page writer
// as the generator text.
QString TKwRExport::GetGeneratorText() const {
    return KwProductTitle(Language);
}

// The base steps do nothing, so a filter overrides only the steps it uses.
void TKwRExport::BeginPage(int, int) {}
void TKwRExport::ProcessRecord(EmfHandleTable&, const EmfRecord&, int) {}
void TKwRExport::SaveToFile(const QString&) {}
void TKwRExport::PrepareFile(const QString&) {}

// Swapping empties the list, so each call returns only the files written since the previous call.
QStringList TKwRExport::TakeFilesWritten() {
    QStringList files;
    files.swap(m_filesWritten);
    return files;
}

// --- TKwRExportToText ----------------------------------------------------------------------

TKwRExportToText::TKwRExportToText() = default;
TKwRExportToText::~TKwRExportToText() = default;

// Defaults in page units: a text item's left edge divided by 6.5 gives its column, its top divided
// by 16 gives its line.
void TKwRExportToText::BeginExport() {
    Lines.clear();
    FirstLine = 0;
    m_blankLines.clear();
    CharWidth = 6.5;
    LineHeight = 16.0;
}

// Drops any output file that was never saved, without committing it.
void TKwRExportToText::EndExport() {
    Lines.clear();
    m_out.reset();
}

// The form feed is added only when at least two lines exist in all, so the first page row gets
// none. It goes on the last held line, before that line is written.
void TKwRExportToText::BeginPage(int PageIndex, int BarIndex) {
    // Each new page row starts a new printed page.
    if (PageIndex > 0 && BarIndex == 0 && FirstLine + Lines.size() >= 2 && !Lines.isEmpty())
        Lines.last().append(QChar(12));
    // What the pages before have placed is complete: written page by page, the text of a
    // long report is never held as a whole. The last line stays, for the form feed of a page
    // that places nothing.
    if (PageIndex > 0 && BarIndex == 0 && m_out)
        WriteLines(*m_out, true);
}

namespace {

// Every character up to and including space counts, so a line holding only a form feed is blank
// too and waits with the other blank lines.
bool blankLine(const QString& line) {
    for (QChar ch : line)
        if (ch.unicode() > ' ')
            return false;
    return true;
}

} // namespace

// Blank lines are held in m_blankLines across calls and are written only when a line with text
// follows. With KeepLast, one line stays held for the next page's form feed.
void TKwRExportToText::WriteLines(OutputFile& Out, bool KeepLast) {
    QByteArray bytes;
    const qsizetype count = KeepLast ? Lines.size() - 1 : Lines.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& line = Lines[i];
        QByteArray text = ToAnsi(line) + "\r\n";
        // Blank lines wait: at the end of the file they are not written.
        if (blankLine(line)) {
            m_blankLines += text;
            continue;
        }
        bytes += m_blankLines;
        m_blankLines.clear();
        bytes += text;
        // The bytes go out in pieces of about 64 KiB, so a long run of lines is never built as one
        // buffer.
        if (bytes.size() > (1 << 16)) {
            Out.Write(bytes);
            bytes.clear();
        }
    }
    Out.Write(bytes);
    // With KeepLast and no lines held, count is -1; returning here keeps FirstLine and the list
    // unchanged.
    if (count <= 0)
        return;
    // Lines written are removed from the front, and FirstLine keeps the file line number of the
    // new first held line.
    FirstLine += count;
    Lines.erase(Lines.begin(), Lines.begin() + count);
}

// Only text-output records place anything; other records and unreadable text are skipped.
void TKwRExportToText::ProcessRecord(EmfHandleTable&, const EmfRecord& Record, int) {
    if (Record.Type != EMR_EXTTEXTOUTA && Record.Type != EMR_EXTTEXTOUTW)
        return;
    EmfText text;
    if (!readText(Record, &text))
        return;
    const double left = double(OffsetX) + double(text.Bounds.left) - 1;
    const double top = double(OffsetY) + double(text.Bounds.top) - 1;
    // Rounds to the nearest integer, halves to even.
    const double line = std::max(0.0, std::nearbyint(top / LineHeight));
    const double column = std::nearbyint(left / CharWidth);
    // A line is never wider than the widest frame allows; text beyond it is cut, and an item
    // far below any page cannot be placed.
    const double frameWidth = std::max({double(Width), double(OffsetX) + PageWidth, 0.0});
    const double maxColumns = frameWidth > 0
                                  ? std::min(kMaxTextColumns, std::ceil(frameWidth / CharWidth))
                                  : kMaxTextColumns;
    if (line > kMaxTextLines || column >= maxColumns)
        return;
    // Lines already written cannot change: text aimed at them goes to the first line held.
    const auto r = std::max(qsizetype(line) - FirstLine, qsizetype(0));
    while (Lines.size() <= r)
        Lines.append(QString());
    QString& s = Lines[r];
    const auto limit = qsizetype(maxColumns);
    // Text at column 0 or left of the page is put in front of the line, then the line is cut to
    // the limit.
    if (column <= 0) {
        s.prepend(text.Text);
        if (s.size() > limit)
            s.truncate(limit);
        return;
    }
    const auto c = qsizetype(column);
    // Pads with spaces so that column c starts at index c-1.
    if (s.size() < c)
        s.append(QString(c - s.size(), QLatin1Char(' ')));
    // Text at column c may take at most limit-(c-1) characters: with a limit of 100 and c = 98,
    // three characters remain.
    const QString placed = text.Text.left(limit - (c - 1));
    // Overwrites as many existing characters as the new text has, and appends the rest when it
    // runs past the line's end.
    s.replace(c - 1, std::min(placed.size(), s.size() - (c - 1)), placed);
}

// A single output file is opened before the replay, so BeginPage can write completed page rows as
// they come.
void TKwRExportToText::PrepareFile(const QString& FileName) {
    m_out = std::make_unique<OutputFile>(FileName, Language);
    Lines.clear();
    FirstLine = 0;
    m_blankLines.clear();
}

// The file opened by PrepareFile is reused only for the same name; a separate page file is opened
// here.
void TKwRExportToText::SaveToFile(const QString& FileName) {
    std::unique_ptr<OutputFile> out;
    if (m_out && m_out->FileName() == FileName)
        out = std::move(m_out);
    else
        out = std::make_unique<OutputFile>(FileName, Language);
    m_out.reset();
    // On a failed write the held text is dropped, so a later save does not repeat it; the
    // uncommitted file is destroyed with out.
    try {
        WriteLines(*out, false);
    } catch (...) {
        Lines.clear();
        FirstLine = 0;
        m_blankLines.clear();
        throw;
    }
    Lines.clear();
    FirstLine = 0;
    // Trailing blank lines are not written.
    m_blankLines.clear();
    out->Commit();
    FileWritten(FileName);
}

// --- TKwRERecord, TKwRExportAttributes -----------------------------------------------------

TKwRERecord::TKwRERecord() : m_font(std::make_unique<TFont>()) {}
TKwRERecord::~TKwRERecord() = default;

TKwRExportAttributes::TKwRExportAttributes() : m_curFont(std::make_unique<TFont>()) {}
TKwRExportAttributes::~TKwRExportAttributes() = default;

// The row count starts at 1: a grid has one row even before any item is placed.
void TKwRExportAttributes::ClearItems() {
    Items.clear();
    Columns.clear();
    m_colCount = 0;
    m_rowCount = 1;
    m_waiting = 0;
}

namespace {

// With the GDI flag values, masking with TA_CENTER keeps the right and centre bits and drops
// TA_UPDATECP. The results are 0 left, 1 right and 2 centre.
std::uint8_t alignmentOfTextAlign(std::uint32_t Mode) {
    // The horizontal part of the mode: right and centre; TA_UPDATECP does not count.
    const std::uint32_t horizontal = Mode & TA_CENTER;
    if (horizontal == TA_CENTER)
        return 2;
    if (horizontal == TA_RIGHT)
        return 1;
    return 0;
}

// Only the exact value 1 sets italic, underline or strike-out. A weight of FW_BOLD or more counts
// as bold.
void applyLogFont(TFont& Font, const LogFont& Log) {
    Font.SetHeight(Log.height);
    TFontStyles style;
    if (Log.weight >= int(FW_BOLD))
        style |= fsBold;
    if (Log.italic == 1)
        style |= fsItalic;
    if (Log.underline == 1)
        style |= fsUnderline;
    if (Log.strikeOut == 1)
        style |= fsStrikeOut;
    Font.SetStyle(style);
    Font.SetCharset(Log.charSet);
    Font.SetName(Log.faceName);
    Font.SetOrientation(Log.escapement);
    // The low nibble of the pitch-and-family byte: 1 is fixed, 2 is variable, anything else is the
    // default pitch.
    const int pitch = Log.pitchAndFamily & 0x0F;
    Font.SetPitch(pitch == 1 ? fpFixed : pitch == 2 ? fpVariable : fpDefault);
}

} // namespace

// The state records take their value at offset 8, right after the record's type and size words.
// The font record holds a handle and then a 92-byte logical font from offset 12, which is why 12 +
// 92 bytes must be present.
void TKwRExportAttributes::ProcessRecord(EmfHandleTable&, const EmfRecord& Record, int) {
    switch (Record.Type) {
    case EMR_SETTEXTALIGN:
        CurAlignment = alignmentOfTextAlign(Record.u32(8));
        break;
    case EMR_SETTEXTCOLOR:
        m_curFont->SetColor(TColor(Record.u32(8)));
        break;
    case EMR_SETBKCOLOR:
        CurBkColor = TColor(Record.u32(8));
        break;
    case EMR_EXTCREATEFONTINDIRECTW:
        if (Record.has(12, 92))
            applyLogFont(*m_curFont, readLogFont(Record, 12));
        break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
        EmfText text;
        if (!readText(Record, &text))
            break;
        const RectL& b = text.Bounds;
        // During the layout pass only positions are kept; they are sorted and placed band by band.
        if (m_inLayoutPass) {
            m_bandPlaces.push_back(Place{clampToInt(double(OffsetX) + b.left - 1),
                                         clampToInt(double(OffsetY) + b.top - 1)});
            break;
        }
        // Each item copies the colour, font and alignment current when its text arrives, so later
        // state records do not change it.
        auto item = std::make_unique<TKwRERecord>();
        item->Color = CurBkColor;
        item->Font()->Assign(m_curFont.get());
        item->Alignment = CurAlignment;
        item->Text = text.Text;
        item->Left = clampToInt(double(OffsetX) + b.left - 1);
        item->Top = clampToInt(double(OffsetY) + b.top - 1);
        // For example, bounds from 10 to 50 give a Left of OffsetX + 9 and a Width of 42, one unit
        // wider on each side.
        item->Width = clampToInt(double(b.right) - b.left + 2);
        item->Height = clampToInt(double(b.bottom) - b.top + 2);
        Items.push_back(std::move(item));
        break;
    }
    default:
        break;
    }
}

bool TKwRExportAttributes::NewRow(const TKwRERecord& Previous, const TKwRERecord& Cell) {
    return NewRow(Previous.Top, Cell.Top);
}

// Rows are separate only when their tops differ by more than kRowTolerance.
bool TKwRExportAttributes::NewRow(int PreviousTop, int Top) {
    return std::abs(double(Top) - PreviousTop) > kRowTolerance;
}

namespace {

// Items of one row (tops within the tolerance) are ordered by their left edges, rows by their
// tops; items within both tolerances are equal.
int compareItems(int aLeft, int aTop, int bLeft, int bTop) {
    // Items within both tolerances compare equal. The tolerances make this relation intransitive:
    // A may equal B and B equal C while A precedes C.
    const double dx = double(aLeft) - bLeft;
    const double dy = double(aTop) - bTop;
    if (std::abs(dy) <= kRowTolerance) {
        if (std::abs(dx) <= kColumnTolerance)
            return 0;
        return dx < 0 ? -1 : 1;
    }
    return dy < 0 ? -1 : 1;
}

// Overloads for owned items and for plain place values, so one sort serves both passes.
int leftOf(const std::unique_ptr<TKwRERecord>& item) {
    return item->Left;
}
int topOf(const std::unique_ptr<TKwRERecord>& item) {
    return item->Top;
}
template <class P>
int leftOf(const P& place) {
    return place.Left;
}
template <class P>
int topOf(const P& place) {
    return place.Top;
}

// A merge sort of the elements from First on: it stays within bounds and ends whatever the
// comparison says, which the tolerances make intransitive. The places of the layout pass and
// the items of the writing pass go through the same comparisons, so they end in the same
// order.
template <class T>
void sortFrom(std::vector<T>& items, std::size_t first) {
    // A bottom-up merge sort of the elements from first on. A tie takes the left element, so equal
    // items keep their arrival order. It always does a fixed number of passes, whatever the
    // comparison returns.
    const std::size_t n = items.size() - std::min(first, items.size());
    if (n < 2)
        return;
    std::vector<T> buffer(n);
    std::vector<T> work(std::make_move_iterator(items.begin() + std::ptrdiff_t(first)),
                        std::make_move_iterator(items.end()));
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                buffer[k++] = compareItems(leftOf(work[j]), topOf(work[j]), leftOf(work[i]),
                                           topOf(work[i])) < 0
                                  ? std::move(work[j++])
                                  : std::move(work[i++]);
            while (i < mid)
                buffer[k++] = std::move(work[i++]);
            while (j < hi)
                buffer[k++] = std::move(work[j++]);
        }
        work.swap(buffer);
    }
    // The sorted range is moved back in place; the elements before first are untouched.
    std::move(work.begin(), work.end(), items.begin() + std::ptrdiff_t(first));
}

} // namespace

void TKwRExportAttributes::StartLayout() {
    Columns.clear();
    m_rowCount = 1;
    m_colCount = 0;
    m_anyPlaced = false;
    m_lastTop = 0;
    m_bandPlaces.clear();
    m_bandPage = -1;
}

// Items arrive sorted, so a new row starts whenever the top jumps past the tolerance from the
// previous item. Columns stays ascending: with {10, 50}, a Left of 30 farther than the tolerance
// from both gives {10, 30, 50} and ColCount 3.
void TKwRExportAttributes::AddToLayout(int Left, int Top) {
    if (m_anyPlaced && NewRow(m_lastTop, Top))
        ++m_rowCount;
    m_anyPlaced = true;
    m_lastTop = Top;
    // The first edge to arrive stays the column's edge.
    auto at = Columns.begin();
    for (; at != Columns.end(); ++at) {
        if (std::abs(double(*at) - Left) <= kColumnTolerance)
            return;
        if (*at > Left)
            break;
    }
    Columns.insert(at, Left);
    m_colCount = int(Columns.size());
}

// Each page row is sorted on its own and appended to the layout, so rows and columns grow across
// bands in page order.
void TKwRExportAttributes::LayoutBand() {
    sortFrom(m_bandPlaces, 0);
    for (const Place& place : m_bandPlaces)
        AddToLayout(place.Left, place.Top);
    m_bandPlaces.clear();
}

// The layout is marked unknown until EndLayoutPass, so PrepareFile does nothing if the pass is
// interrupted.
void TKwRExportAttributes::BeginLayoutPass() {
    ClearItems();
    StartLayout();
    m_inLayoutPass = true;
    m_layoutKnown = false;
}

// The last band is placed here, since no further BeginPage arrives to trigger it.
void TKwRExportAttributes::EndLayoutPass() {
    LayoutBand();
    m_inLayoutPass = false;
    m_layoutKnown = true;
    m_docAlignment = CurAlignment;
    m_docBkColor = CurBkColor;
    // The pages are replayed again from the state a new filter starts with.
    CurAlignment = 0;
    CurBkColor = clWhite;
    m_curFont = std::make_unique<TFont>();
}

// Several bars of one page index call this in turn; only a change of page index ends the band.
void TKwRExportAttributes::BeginPage(int PageIndex, int) {
    // The bars of one page index form a page row: it is sorted and placed as a whole.
    if (PageIndex == m_bandPage)
        return;
    if (m_inLayoutPass)
        LayoutBand();
    else if (m_writing)
        WriteBand(false);
    m_bandPage = PageIndex;
}

// The product is taken as long long, so a grid such as 256 columns by 10,000,000 rows cannot
// overflow int.
void TKwRExportAttributes::StartWalk() {
    m_stepsLeft = (long long)m_colCount * m_rowCount;
    m_walkColumn = 0;
    m_walkRowTop = 0;
    m_waiting = 0;
    if (!m_filler)
        m_filler = std::make_unique<TKwRERecord>();
}

// Without a layout pass nothing is opened here; SaveToFile arranges and writes everything at once.
void TKwRExportAttributes::PrepareFile(const QString& FileName) {
    if (!m_layoutKnown)
        return; // no layout pass: everything is arranged when the file is saved
    Items.clear();
    m_bandPage = -1;
    StartWalk();
    try {
        BeginGrid(FileName);
    } catch (...) {
        DiscardGrid();
        ResetOutput();
        throw;
    }
    m_writing = true;
}

// Only the new band is sorted; the items held from earlier bands stay in front. The walk visits
// columns in turn and takes each row's top from the item it has reached. That item is written when
// it sits at the current column and row; otherwise a filler takes the cell. For example, with
// columns {0, 100} and items A(0,0), B(100,0), C(100,30), and tolerances below these gaps, the
// output is A, B, a filler at (0,30), then C after the walk.
void TKwRExportAttributes::WriteBand(bool Final) {
    sortFrom(Items, m_waiting);
    std::size_t next = 0;
    if (Items.empty()) {
        m_waiting = 0;
        return;
    }
    const std::size_t last = Items.size() - 1;
    const TKwRERecord* fillerLike = nullptr;
    // Fillers for the missing cells: the walk steps through ColCount x RowCount cells, stays
    // on the last item once it reaches it and leaves the items beyond its steps for the end.
    while (m_stepsLeft > 0) {
        // The last item is held until the next band or the final call, because items still to come
        // may sort before it or fill its row.
        if (!Final && next == last)
            break; // the last item waits: what follows decides
        const TKwRERecord& it = *Items[next];
        const double x = Columns[std::size_t(m_walkColumn)];
        if (m_walkColumn == 0)
            m_walkRowTop = it.Top;
        const bool missing = double(it.Left) - x > kColumnTolerance ||
                             std::abs(double(it.Top) - m_walkRowTop) > kRowTolerance;
        if (missing) {
            TKwRERecord& filler = *m_filler;
            filler.Left = int(x);
            filler.Top = int(m_walkRowTop);
            // The filler's font is copied only when the item it imitates changes, so a run of gaps
            // before one item costs one Assign.
            if (fillerLike != &it) {
                filler.Font()->Assign(it.Font());
                fillerLike = &it;
            }
            filler.Color = it.Color;
            filler.Alignment = it.Alignment;
            GridCell(filler);
        } else if (next < last) {
            GridCell(it);
            ++next;
        }
        m_walkColumn = m_walkColumn + 1 == m_colCount ? 0 : m_walkColumn + 1;
        --m_stepsLeft;
    }
    // After the last step no further fillers are due, so the held items are all written.
    if (Final || m_stepsLeft == 0) {
        for (; next < Items.size(); ++next)
            GridCell(*Items[next]);
    }
    // m_waiting counts the items still held, which the next sortFrom skips.
    Items.erase(Items.begin(), Items.begin() + std::ptrdiff_t(next));
    m_waiting = Items.size();
}

void TKwRExportAttributes::BeginGrid(const QString&) {}
void TKwRExportAttributes::GridCell(const TKwRERecord&) {}

// Returns the filter to the state before any pass, so the next export starts afresh whether the
// last save succeeded or failed.
void TKwRExportAttributes::ResetOutput() {
    m_writing = false;
    m_layoutKnown = false;
    m_inLayoutPass = false;
    m_bandPage = -1;
    ClearItems();
}

// Without a layout pass, the items collected over all pages are sorted and laid out here, then
// walked in one final band.
void TKwRExportAttributes::SaveToFile(const QString& FileName) {
    try {
        if (!m_writing) {
            // Everything was collected: arranged and written at once.
            sortFrom(Items, 0);
            StartLayout();
            for (const auto& item : Items)
                AddToLayout(item->Left, item->Top);
            m_docAlignment = CurAlignment;
            m_docBkColor = CurBkColor;
            StartWalk();
            BeginGrid(FileName);
            m_writing = true;
        }
        WriteBand(true);
        EndGrid();
    } catch (...) {
        DiscardGrid();
        ResetOutput();
        throw;
    }
    ResetOutput();
}

// Runs the same walk as WriteBand over all items in one band, but collects the cells into Items
// instead of writing them. Fillers are new records copying the colour, font and alignment of the
// item they stand before.
void TKwRExportAttributes::Arrange() {
    sortFrom(Items, 0);
    StartLayout();
    for (const auto& item : Items)
        AddToLayout(item->Left, item->Top);
    if (Items.empty())
        return;

    // The cells in order: the walk of WriteBand, collecting them.
    std::vector<std::unique_ptr<TKwRERecord>> cells;
    // Room for every item plus one row of fillers; more fillers only grow the vector.
    cells.reserve(Items.size() + std::size_t(m_colCount));
    std::size_t next = 0;
    const std::size_t last = Items.size() - 1;
    double rowTop = 0;
    const long long steps = (long long)m_colCount * m_rowCount;
    int c = 0;
    // The last item is never moved inside the walk; it and any items beyond the walk's steps are
    // appended after it.
    for (long long step = 0; step < steps; ++step) {
        const TKwRERecord& it = *Items[next];
        const double x = Columns[std::size_t(c)];
        if (c == 0)
            rowTop = it.Top;
        const bool missing = double(it.Left) - x > kColumnTolerance ||
                             std::abs(double(it.Top) - rowTop) > kRowTolerance;
        if (missing) {
            auto filler = std::make_unique<TKwRERecord>();
            filler->Left = int(x);
            filler->Top = int(rowTop);
            filler->Font()->Assign(it.Font());
            filler->Color = it.Color;
            filler->Alignment = it.Alignment;
            cells.push_back(std::move(filler));
        } else if (next < last) {
            cells.push_back(std::move(Items[next]));
            ++next;
        }
        c = c + 1 == m_colCount ? 0 : c + 1;
    }
    for (std::size_t k = next; k < Items.size(); ++k)
        cells.push_back(std::move(Items[k]));
    Items.swap(cells);
}

// --- registry and export run ---------------------------------------------------------------

namespace {

// A filter class with its extension and the idents of its description and dialog filter texts.
// Entries whose idents are 0 carry their own texts instead.
struct FilterEntry {
    TPersistentClass (*cls)();
    const char* extension;
    int descriptionIdent;
    int filterIdent;
    const char* description; // own texts of filters beyond the string table
    const char* filter;
};

// A function, not a value, so the class is looked up only when the filters are registered.
template <class T>
TPersistentClass ref() {
    return classOf<T>();
}

// Two entries share the PDF extension and are told apart by their classes.
const FilterEntry kFilters[] = {
    {ref<TKwRExportToText>, "TXT", 2170, 2171, "", ""},
    {ref<TKwRExportToCSV>, "CSV", 2172, 2173, "", ""},
    {ref<TKwRExportToEMF>, "EMF", 2174, 2175, "", ""},
    {ref<TKwRExportToWMF>, "WMF", 2176, 2177, "", ""},
    {ref<TKwRExportToHTML>, "HTML", 2178, 2179, "", ""},
    {ref<TKwRExportToXML>, "XML", 2180, 2181, "", ""},
    {ref<TKwRExportToExcel>, "XLS", 2182, 2183, "", ""},
    {ref<TKwRExportToLotus>, "WK1", 2184, 2185, "", ""},
    {ref<TKwRExportToQuattroPro>, "WQ1", 2186, 2187, "", ""},
    {ref<TKwRExportToRTF>, "RTF", 2188, 2189, "", ""},
    {ref<TKwRExportToPDF>, "PDF", 2190, 2191, "", ""},
    {ref<TKwRExportToVectorPDF>, "PDF", 0, 0, "PDF (vector)", "PDF document (*.pdf)"},
};

// Only components with a page store can be exported; any other component is refused by its class
// name.
void runExport(TComponent& Component, const QString& FileName, bool SeparateFiles,
               const TPersistentClass& ExportClass, const QStringList& Pages) {
    auto* component = qobject_cast<TKwPrintBaseComponent*>(&Component);
    if (!component)
        throw EExportError(QStringLiteral("%1 has no page store to export")
                               .arg(Component.metaObject()->className()));
    ExportPages(*component, FileName, SeparateFiles, ExportClass, Pages);
}

} // namespace

// The filter base class is set before the filters are registered, and the runner after them.
void RegisterExportFilters() {
    SetExportFilterBase(&TKwRExport::staticMetaObject);
    for (const FilterEntry& f : kFilters)
        RegisterExportFilter(f.cls(), QString::fromLatin1(f.extension), f.descriptionIdent,
                             QString::fromUtf8(f.description), f.filterIdent,
                             QString::fromUtf8(f.filter));
    SetExportRunner(runExport);
}

// Undoes RegisterExportFilters in reverse order.
void UnregisterExportFilters() {
    for (const FilterEntry& f : kFilters)
        UnregisterExportFilter(f.cls());
    SetExportRunner(nullptr);
    SetExportFilterBase(nullptr);
}

namespace {

// The text inserted in front of the extension of the last path element.
QString insertBeforeExtension(const QString& FileName, const QString& Text) {
    // Both separators count. "out/report.csv" with "_2" gives "out/report_2.csv", while
    // "dir.v1/report" has its last dot before the slash and gives "dir.v1/report_2".
    const qsizetype slash =
        std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return FileName + Text;
    return FileName.left(dot) + Text + FileName.mid(dot);
}

} // namespace

// Uses zero-based indices with no separator before the page: page 0, bar 1 of "report.txt" gives
// "report0_1.txt".
QString ExportPageFileName(const QString& FileName, int PageIndex, int BarIndex) {
    return insertBeforeExtension(FileName, QStringLiteral("%1_%2").arg(PageIndex).arg(BarIndex));
}

// Part 1 keeps the name as given; part 3 of "report.xls" gives "report_3.xls".
QString ExportPartFileName(const QString& FileName, int Part) {
    if (Part <= 1)
        return FileName;
    return insertBeforeExtension(FileName, QStringLiteral("_%1").arg(Part));
}

namespace {

// The largest page side and export frame the filters accept, in page units.
constexpr long long kMaxPageSide = 1 << 24;
// The frame's coordinates must fit an int.
constexpr long long kMaxFrameSide = std::numeric_limits<int>::max();

[[noreturn]] void refuse(TKwRLangID language, int ident, const QStringList& values) {
    throw EExportError(FormatLangText(LoadLangString(language, ident), values));
}

// A damaged page picture: the page, the bar and the record that stops its replay.
[[noreturn]] void damagedPage(TKwRLangID language, int page, int bar, const EmfFault& fault,
                              const QString& detail) {
    // Page, bar and record numbers are reported one-based.
    const QString p = QString::number(page + 1);
    const QString b = QString::number(bar + 1);
    if (fault.What == EmfFault::BadSize)
        refuse(language, text::ExportBadRecordSize,
               {p, b, QString::number(fault.Record + 1), EmfRecordReader::TypeName(fault.Type),
                QString::number(fault.Offset), QString::number(fault.Size)});
    refuse(language, text::ExportDamagedPicture, {p, b, detail});
}

// The smallest size of the records whose fields the filters read at fixed places.
std::uint32_t minimumRecordSize(std::uint32_t type) {
    // The font record's fields are read at fixed offsets, so a shorter record is refused before a
    // filter sees it. Every other record needs only its type and size words.
    switch (type) {
    case EMR_EXTCREATEFONTINDIRECTW:
        return 12 + 92; // the handle and the logical font
    default:
        return 8;
    }
}

} // namespace

QStringList ExportPages(TKwPrintBaseComponent& Component, const QString& FileName,
                        bool SeparateFiles, const TPersistentClass& ExportClass,
                        const QStringList& Pages, QStringList* FilesWritten) {
    // The class must derive from TKwRExport and create an object that casts to it; either check
    // failing throws with the class name.
    if (!ExportClass.InheritsFrom(TKwRExport::staticMetaObject))
        throw EExportError(QStringLiteral("%1 is no export filter").arg(ExportClass.ClassName()));
    std::unique_ptr<TPersistent> object(ExportClass.Create());
    auto* filter = qobject_cast<TKwRExport*>(object.get());
    if (!filter)
        throw EExportError(QStringLiteral("%1 is no export filter").arg(ExportClass.ClassName()));

    // The document properties and the language are copied into the filter before any page is
    // replayed.
    const TKwProperty* properties = Component.KwProperty();
    filter->Author = properties->Author();
    filter->Title = properties->Title();
    filter->Subject = properties->Subject();
    filter->Keywords = properties->Keywords();
    filter->Comments = properties->Comments()->toStringList();
    const TKwRLangID language = Component.CurrentLanguage();
    filter->Language = language;

    const int pageCount = Component.GetPageCount();
    const int barCount = Component.GetBarCount();
    // Page stores that no file can show are refused before anything is written.
    if (pageCount <= 0 || Component.Pages().Count() == 0)
        refuse(language, text::ExportNoPages, {});
    if (barCount <= 0)
        refuse(language, text::ExportImpossibleBarCount, {QString::number(barCount)});
    struct Chosen {
        int page, bar;
        const TPageInfo* info;
    };
    std::vector<Chosen> chosen;
    int chosenPages = 0;
    long long widest = 0, tallest = 0;
    // Pages lists chosen pages as one-based numbers. A bar is kept only if the store returns the
    // page with matching indices, and chosen stays in page-then-bar order for the replay.
    for (int p = 0; p < pageCount; ++p) {
        if (!Pages.contains(QString::number(p + 1)))
            continue;
        ++chosenPages;
        for (int b = 0; b < barCount; ++b) {
            const TPageInfo* page = Component.FindPage(p, b);
            if (!page || page->PageIndex != p || page->BarIndex != b)
                continue;
            const QSize picture = page->PictureSize();
            // The declared page size and the picture size must both be positive and at most 1 <<
            // 24 units.
            for (const auto& [w, h] : {std::pair{page->PageWidth(), page->PageHeight()},
                                       std::pair{picture.width(), picture.height()}})
                if (w <= 0 || h <= 0 || w > kMaxPageSide || h > kMaxPageSide)
                    refuse(language, text::ExportImpossiblePageSize,
                           {QString::number(p + 1), QString::number(b + 1), QString::number(w),
                            QString::number(h)});
            widest = std::max<long long>(widest, picture.width());
            tallest = std::max<long long>(tallest, picture.height());
            chosen.push_back({p, b, page});
        }
    }
    if (chosen.empty())
        refuse(language, text::ExportNoPages, {});
    // Stacked in one frame, bars lie side by side and chosen pages one below another. For example,
    // 2 bars with a page width of 5000 and a widest picture of 5100 give a frame width of 10200.
    const TPageInfo* current = Component.CurrentPageInfo();
    if (current && !SeparateFiles) {
        // The frame and every page's place in it fit the coordinates of the formats.
        const long long frameWidth =
            std::max<long long>(barCount * (long long)current->PageWidth(), barCount * widest);
        const long long frameHeight = std::max<long long>(
            chosenPages * (long long)current->PageHeight(), chosenPages * tallest);
        if (frameWidth > kMaxFrameSide || frameHeight > kMaxFrameSide)
            refuse(language, text::ExportFrameTooLarge,
                   {QString::number(frameWidth), QString::number(frameHeight)});
    }
    // The current page sets the filter's frame below, so its size is checked even when it is not
    // among the chosen pages.
    if (current) {
        const int w = current->PageWidth();
        const int h = current->PageHeight();
        if (w <= 0 || h <= 0 || w > kMaxPageSide || h > kMaxPageSide)
            refuse(language, text::ExportImpossiblePageSize,
                   {QString::number(current->PageIndex + 1), QString::number(current->BarIndex + 1),
                    QString::number(w), QString::number(h)});
    }

    std::unique_ptr<ProgressWindowGuard> progress;
    if (Component.AnimatedStatus()) {
        const QString title =
            properties->Title().isEmpty() ? Component.ProductTitle() : properties->Title();
        // The progress range covers every page and bar, chosen or not, matching the step count of
        // replay.
        progress = std::make_unique<ProgressWindowGuard>(
            language, title, LoadLangString(language, text::Exporting), 0, pageCount * barCount, 0,
            LoadLangString(language, text::CancelButton));
    }

    // A separate file is one page wide and tall; a single file holds all bars across and all
    // chosen pages down.
    if (current) {
        if (SeparateFiles) {
            filter->Width = current->PageWidth();
            filter->Height = current->PageHeight();
        } else {
            filter->Width = barCount * current->PageWidth();
            filter->Height = chosenPages * current->PageHeight();
        }
    }

    QStringList written;
    // A filter that reports no file names is taken to have written the name it was given.
    const auto record = [&](const QString& name) {
        QStringList files = filter->TakeFilesWritten();
        if (files.isEmpty())
            files << name;
        written += files;
        if (FilesWritten)
            *FilesWritten += files;
    };
    // One replay of the chosen pages; the progress shows while the pages are written.
    const auto replay = [&](bool writing) {
        // Counts distinct chosen pages, so skipped pages leave no gap in the stacked frame.
        int exported = -1; // the place of the page among the exported pages
        int lastPage = -1;
        std::size_t k = 0;
        for (int p = 0; p < pageCount; ++p) {
            for (int b = 0; b < barCount; ++b) {
                if (progress && writing)
                    UpdateProgress(
                        FormatLangNumbers(LoadLangString(language, text::ExportingPageOnBar),
                                          {p + 1, b + 1}),
                        p * barCount + b);
                // chosen is in loop order, so k advances only on a match and every unchosen bar is
                // skipped.
                if (k >= chosen.size() || chosen[k].page != p || chosen[k].bar != b)
                    continue;
                const TPageInfo* page = chosen[k++].info;
                if (p != lastPage) {
                    ++exported;
                    lastPage = p;
                }
                filter->BeginPage(p, b);
                const std::shared_ptr<TMetafile> picture = page->Metafile();
                filter->PageWidth = page->PageWidth();
                filter->PageHeight = page->PageHeight();
                if (!SeparateFiles) {
                    // The exported pages are stacked in the frame in their order.
                    filter->OffsetX = b * picture->Width();
                    filter->OffsetY = exported * picture->Height();
                }
                EmfFault fault;
                EmfFault shortRecord; // a record too short for the fields it must have
                int index = -1;
                QString error;
                const auto* base =
                    reinterpret_cast<const unsigned char*>(picture->Data().constData());
                const bool read = EnumEnhMetaFile(
                    picture->Data(),
                    [&](EmfHandleTable& table, const EmfRecord& r) {
                        ++index;
                        // Stops the enumeration at the first record too short for its fields; the
                        // record's byte offset in the picture is kept for the message.
                        if (r.Size < minimumRecordSize(r.Type)) {
                            shortRecord = EmfFault{EmfFault::Truncated, index,
                                                   std::uint32_t(r.Data - base), r.Type, r.Size};
                            return false;
                        }
                        filter->ProcessRecord(table, r, table.Count());
                        return true;
                    },
                    &error, &fault);
                // A short record is reported before a general read failure, since it also ends the
                // enumeration early.
                if (shortRecord.What != EmfFault::None)
                    refuse(language, text::ExportShortRecord,
                           {QString::number(p + 1), QString::number(b + 1),
                            QString::number(shortRecord.Record + 1),
                            EmfRecordReader::TypeName(shortRecord.Type),
                            QString::number(shortRecord.Offset),
                            QString::number(shortRecord.Size)});
                if (!read)
                    damagedPage(language, p, b, fault, error);
                // Each page and bar gets its own file, named from its indices, as soon as its
                // records are replayed.
                if (writing && SeparateFiles) {
                    const QString name = ExportPageFileName(FileName, p, b);
                    filter->SaveToFile(name);
                    record(name);
                }
            }
        }
    };

    // The single file is opened only after the layout pass, so the grid filters know their columns
    // and rows when BeginGrid runs.
    filter->BeginExport();
    if (!SeparateFiles && filter->WantsLayoutPass()) {
        filter->BeginLayoutPass();
        replay(false);
        filter->EndLayoutPass();
    }
    if (!SeparateFiles)
        filter->PrepareFile(FileName);
    replay(true);
    if (!SeparateFiles) {
        filter->SaveToFile(FileName);
        record(FileName);
    }
    filter->EndExport();
    return written;
}

} // namespace kw
