#include "export/KwRExprt.h"

#include "export/ExportSupport_p.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Gdi.h"
#include "print/ExportRegistry.h"
#include "print/KwProces.h"
#include "print/PrintKw.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kw {

// --- helpers shared by the writers ---------------------------------------------------------

namespace {

QByteArray encodeText(const QString& Text, int codePage, bool references) {
    bool lossless = false;
    QByteArray bytes = encodeCodePage(Text, codePage, &lossless);
    if (lossless)
        return bytes;
    // Character by character, so that nothing the code page lacks turns into a control
    // character or shifts its neighbours.
    bytes.clear();
    bytes.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        qsizetype n = 1;
        if (Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate())
            n = 2;
        const QStringView ch = QStringView(Text).mid(i, n);
        bool ok = false;
        const QByteArray one = encodeCodePage(ch, codePage, &ok);
        if (ok && !one.isEmpty())
            bytes.append(one);
        else if (references)
            bytes.append("&#" + QByteArray::number(QStringView(ch).toUcs4().value(0)) + ';');
        else
            bytes.append('?');
        i += n - 1;
    }
    return bytes;
}

} // namespace

QByteArray ToAnsi(const QString& Text) {
    return encodeText(Text, ansiCodePage(), false);
}

namespace exportsupport {

QByteArray toAnsiWithReferences(const QString& Text) {
    return encodeText(Text, ansiCodePage(), true);
}

QByteArray toCodePage(const QString& Text, int CodePage) {
    return encodeText(Text, CodePage, false);
}

int oemCodePage() {
    return ansiCodePage() == 1251 ? 866 : 850;
}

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

QString formatNumbers(QString text, std::initializer_list<int> values) {
    for (int value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(value));
    }
    return text;
}

void writeFile(const QString& FileName, const QByteArray& Bytes) {
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                                .arg(QFileInfo(FileName).absoluteFilePath(), file.errorString()));
    if (file.write(Bytes) != Bytes.size() || !file.flush())
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2")
                              .arg(QFileInfo(FileName).absoluteFilePath(), file.errorString()));
}

QByteArray number(long long Value) {
    return QByteArray::number(Value);
}

} // namespace exportsupport

using namespace exportsupport;

// --- TKwRExport ----------------------------------------------------------------------------

TKwRExport::TKwRExport() = default;
TKwRExport::~TKwRExport() = default;

QString TKwRExport::GetGeneratorText() const {
    return KwProductTitle(Language);
}

void TKwRExport::BeginPage(int, int) {}
void TKwRExport::ProcessRecord(EmfHandleTable&, const EmfRecord&, int) {}
void TKwRExport::SaveToFile(const QString&) {}

// --- TKwRExportToText ----------------------------------------------------------------------

TKwRExportToText::TKwRExportToText() = default;

void TKwRExportToText::BeginExport() {
    Lines.clear();
    CharWidth = 6.5;
    LineHeight = 16.0;
}

void TKwRExportToText::EndExport() {
    Lines.clear();
}

void TKwRExportToText::BeginPage(int PageIndex, int BarIndex) {
    // Each new page row starts a new printed page.
    if (PageIndex > 0 && BarIndex == 0 && Lines.size() >= 2)
        Lines.last().append(QChar(12));
}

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
    // An item far outside any page cannot be placed; it is dropped.
    if (line > kMaxTextLines || column > kMaxTextColumns)
        return;
    const auto r = qsizetype(line);
    while (Lines.size() <= r)
        Lines.append(QString());
    QString& s = Lines[r];
    if (column <= 0) {
        s.prepend(text.Text);
        return;
    }
    const auto c = qsizetype(column);
    if (s.size() < c)
        s.append(QString(c - s.size(), QLatin1Char(' ')));
    s.replace(c - 1, std::min(text.Text.size(), s.size() - (c - 1)), text.Text);
}

void TKwRExportToText::SaveToFile(const QString& FileName) {
    const auto blank = [](const QString& line) {
        for (QChar ch : line)
            if (ch.unicode() > ' ')
                return false;
        return true;
    };
    while (!Lines.isEmpty() && blank(Lines.last()))
        Lines.removeLast();
    QByteArray bytes;
    for (const QString& line : Lines) {
        bytes += ToAnsi(line);
        bytes += "\r\n";
    }
    Lines.clear();
    writeFile(FileName, bytes);
}

// --- TKwRERecord, TKwRExportAttributes -----------------------------------------------------

TKwRERecord::TKwRERecord() : m_font(std::make_unique<TFont>()) {}
TKwRERecord::~TKwRERecord() = default;

TKwRExportAttributes::TKwRExportAttributes() : m_curFont(std::make_unique<TFont>()) {}
TKwRExportAttributes::~TKwRExportAttributes() = default;

void TKwRExportAttributes::ClearItems() {
    Items.clear();
    Columns.clear();
    m_colCount = 0;
    m_rowCount = 1;
}

namespace {

std::uint8_t alignmentOfTextAlign(std::uint32_t Mode) {
    // The horizontal part of the mode: right and centre; TA_UPDATECP does not count.
    const std::uint32_t horizontal = Mode & TA_CENTER;
    if (horizontal == TA_CENTER)
        return 2;
    if (horizontal == TA_RIGHT)
        return 1;
    return 0;
}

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
    const int pitch = Log.pitchAndFamily & 0x0F;
    Font.SetPitch(pitch == 1 ? fpFixed : pitch == 2 ? fpVariable : fpDefault);
}

} // namespace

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
        auto item = std::make_unique<TKwRERecord>();
        item->Color = CurBkColor;
        item->Font()->Assign(m_curFont.get());
        item->Alignment = CurAlignment;
        item->Text = text.Text;
        const RectL& b = text.Bounds;
        item->Left = clampToInt(double(OffsetX) + b.left - 1);
        item->Top = clampToInt(double(OffsetY) + b.top - 1);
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
    return std::abs(double(Cell.Top) - Previous.Top) > kRowTolerance;
}

namespace {

// Items of one row (tops within the tolerance) are ordered by their left edges, rows by their
// tops; items within both tolerances are equal.
int compareItems(const TKwRERecord& a, const TKwRERecord& b) {
    const double dx = double(a.Left) - b.Left;
    const double dy = double(a.Top) - b.Top;
    if (std::abs(dy) <= kRowTolerance) {
        if (std::abs(dx) <= kColumnTolerance)
            return 0;
        return dx < 0 ? -1 : 1;
    }
    return dy < 0 ? -1 : 1;
}

// A merge sort: it stays within bounds and ends whatever the comparison says, which the
// tolerances make intransitive.
void sortItems(std::vector<std::unique_ptr<TKwRERecord>>& items) {
    const std::size_t n = items.size();
    if (n < 2)
        return;
    std::vector<std::unique_ptr<TKwRERecord>> buffer(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                buffer[k++] = compareItems(*items[j], *items[i]) < 0 ? std::move(items[j++])
                                                                     : std::move(items[i++]);
            while (i < mid)
                buffer[k++] = std::move(items[i++]);
            while (j < hi)
                buffer[k++] = std::move(items[j++]);
        }
        items.swap(buffer);
    }
}

} // namespace

void TKwRExportAttributes::Arrange() {
    sortItems(Items);
    Columns.clear();
    m_rowCount = 1;
    for (std::size_t k = 0; k < Items.size(); ++k) {
        const TKwRERecord& item = *Items[k];
        if (k > 0 && NewRow(*Items[k - 1], item))
            ++m_rowCount;
        const int left = item.Left;
        auto at = Columns.begin();
        bool absorbed = false;
        for (; at != Columns.end(); ++at) {
            if (std::abs(double(*at) - left) <= kColumnTolerance) {
                absorbed = true;
                break;
            }
            if (*at > left)
                break;
        }
        if (!absorbed)
            Columns.insert(at, left);
    }
    m_colCount = int(Columns.size());
    if (Items.empty())
        return;

    // Fillers for the missing cells. The list is the cells placed so far followed by the
    // items still to place; the walk stays on the last item once it reaches it.
    std::vector<std::unique_ptr<TKwRERecord>> cells;
    cells.reserve(Items.size() + std::size_t(m_colCount));
    std::size_t next = 0; // the item the walk is on
    const std::size_t last = Items.size() - 1;
    double rowTop = 0;
    const long long steps = (long long)m_colCount * m_rowCount;
    int c = 0;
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

struct FilterEntry {
    TPersistentClass (*cls)();
    const char* extension;
    int descriptionIdent;
    int filterIdent;
    const char* description; // own texts of filters beyond the string table
    const char* filter;
};

template <class T>
TPersistentClass ref() {
    return classOf<T>();
}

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

void runExport(TComponent& Component, const QString& FileName, bool SeparateFiles,
               const TPersistentClass& ExportClass, const QStringList& Pages) {
    auto* component = qobject_cast<TKwPrintBaseComponent*>(&Component);
    if (!component)
        throw EExportError(QStringLiteral("%1 has no page store to export")
                               .arg(Component.metaObject()->className()));
    ExportPages(*component, FileName, SeparateFiles, ExportClass, Pages);
}

} // namespace

void RegisterExportFilters() {
    SetExportFilterBase(&TKwRExport::staticMetaObject);
    for (const FilterEntry& f : kFilters)
        RegisterExportFilter(f.cls(), QString::fromLatin1(f.extension), f.descriptionIdent,
                             QString::fromUtf8(f.description), f.filterIdent,
                             QString::fromUtf8(f.filter));
    SetExportRunner(runExport);
}

void UnregisterExportFilters() {
    for (const FilterEntry& f : kFilters)
        UnregisterExportFilter(f.cls());
    SetExportRunner(nullptr);
    SetExportFilterBase(nullptr);
}

QString ExportPageFileName(const QString& FileName, int PageIndex, int BarIndex) {
    const QString number = QStringLiteral("%1_%2").arg(PageIndex).arg(BarIndex);
    // The extension of the last path element only.
    const qsizetype slash =
        std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return FileName + number;
    return FileName.left(dot) + number + FileName.mid(dot);
}

QStringList ExportPages(TKwPrintBaseComponent& Component, const QString& FileName,
                        bool SeparateFiles, const TPersistentClass& ExportClass,
                        const QStringList& Pages) {
    if (!ExportClass.InheritsFrom(TKwRExport::staticMetaObject))
        throw EExportError(QStringLiteral("%1 is no export filter").arg(ExportClass.ClassName()));
    std::unique_ptr<TPersistent> object(ExportClass.Create());
    auto* filter = qobject_cast<TKwRExport*>(object.get());
    if (!filter)
        throw EExportError(QStringLiteral("%1 is no export filter").arg(ExportClass.ClassName()));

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
    std::unique_ptr<ProgressWindowGuard> progress;
    if (Component.AnimatedStatus()) {
        const QString title =
            properties->Title().isEmpty() ? Component.ProductTitle() : properties->Title();
        progress = std::make_unique<ProgressWindowGuard>(
            language, title, LoadLangString(language, 2074), 0, pageCount * barCount, 0,
            LoadLangString(language, 1104));
    }

    if (const TPageInfo* current = Component.CurrentPageInfo()) {
        if (SeparateFiles) {
            filter->Width = current->PageWidth();
            filter->Height = current->PageHeight();
        } else {
            filter->Width = barCount * current->PageWidth();
            filter->Height = int(Pages.size()) * current->PageHeight();
        }
    }

    QStringList written;
    filter->BeginExport();
    int exported = 0; // pages placed in the combined frame so far
    for (int p = 0; p < pageCount; ++p) {
        const bool chosen = Pages.contains(QString::number(p + 1));
        for (int b = 0; b < barCount; ++b) {
            if (progress)
                UpdateProgress(formatNumbers(LoadLangString(language, 2075), {p + 1, b + 1}),
                               p * barCount + b);
            if (!chosen)
                continue;
            const TPageInfo* page = Component.FindPage(p, b);
            if (!page || page->PageIndex != p || page->BarIndex != b)
                continue;
            filter->BeginPage(p, b);
            const TMetafile* picture = page->Metafile();
            if (!SeparateFiles) {
                // The exported pages are stacked in the frame in their order.
                filter->OffsetX = b * picture->Width();
                filter->OffsetY = exported * picture->Height();
            }
            EnumEnhMetaFile(picture->Data(), [filter](EmfHandleTable& table, const EmfRecord& r) {
                filter->ProcessRecord(table, r, table.Count());
                return true;
            });
            if (SeparateFiles) {
                const QString name = ExportPageFileName(FileName, p, b);
                filter->SaveToFile(name);
                written << name;
            }
        }
        if (chosen)
            ++exported;
    }
    if (!SeparateFiles) {
        filter->SaveToFile(FileName);
        written << FileName;
    }
    filter->EndExport();
    return written;
}

} // namespace kw
