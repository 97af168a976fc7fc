#include "print/PrintKw.h"

#include "platform/classes/ClassErrors.h"
#include "platform/core/FileErrors.h"
#include "platform/core/ScopeGuards.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Screen.h"
#include "platform/printers/Printers.h"
#include "print/KwFrame.h"
#include "print/KwPrntr.h"
#include "print/KwProces.h"
#include "print/KwRPESet.h"
#include "print/KwRTypes.h"
#include "print/PageSpill.h"
#include "print/PgxFile.h"

#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kw {

namespace {

// The "%d" placeholders of a string-table text, filled in order.
QString formatNumbers(QString text, std::initializer_list<int> values) {
    return FormatLangNumbers(std::move(text), values);
}

// The current date-time as days since 30 December 1899 with the time as fraction.
double nowAsDays() {
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    return double(days) + double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

// A progress position from page and bar numbers, which a document of many pages in many
// bars takes beyond an int.
int progressPosition(std::int64_t position) {
    return int(std::clamp<std::int64_t>(position, 0, INT_MAX));
}

bool haveGuiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The English names of the system values, upper-cased, in enumeration order.
const char* const SysDataNames[] = {
    "DATE",   "TIME",      "DATETIME", "AUTHOR",   "REPORTTITLE", "SUBJECT",    "KEYWORDS",
    "PAGENO", "PAGECOUNT", "BARNO",    "BARCOUNT", "COLUMNNO",    "COLUMNCOUNT"};

} // namespace

QString KwProductTitle(TKwRLangID Language) {
    return LoadLangString(Language, 1080) + QLatin1Char(' ') + LoadLangString(Language, 1081);
}

QString KwProductTitleAndVersion(TKwRLangID Language) {
    return KwProductTitle(Language) + QLatin1Char(' ') + LoadLangString(Language, 1082);
}

namespace {

TPdfDocumentInfo pdfDocumentInfo(const TKwProperty& properties, const QString& creator) {
    TPdfDocumentInfo info;
    info.Title = properties.Title();
    info.Author = properties.Author();
    info.Subject = properties.Subject();
    info.Keywords = properties.Keywords();
    info.Creator = creator;
    return info;
}

// One page picture on the printer's current sheet: at its own size on a PDF file,
// stretched over the printable area of a real printer.
void printSheet(TPrinter& printer, const TPageInfo& page) {
    const std::shared_ptr<TMetafile> picture = page.Metafile();
    printer.Canvas()->StretchDraw(printer.SheetRect(page.PageWidth(), page.PageHeight()),
                                  picture.get());
}

// Ends the job when an exception leaves the printing: the printer is ready for the next one.
class PrinterJobGuard {
public:
    explicit PrinterJobGuard(TPrinter& printer) : m_printer(printer) {}
    PrinterJobGuard(const PrinterJobGuard&) = delete;
    PrinterJobGuard& operator=(const PrinterJobGuard&) = delete;
    ~PrinterJobGuard() {
        if (m_printer.Printing()) {
            try {
                m_printer.Abort();
            } catch (...) {
            }
        }
    }

private:
    TPrinter& m_printer;
};

} // namespace

void WritePagesToPdf(const QString& FileName, const std::vector<const TPageInfo*>& Pages,
                     const TKwProperty& Properties, const QString& Creator) {
    TPdfPageWriter writer(FileName, Properties, Creator);
    for (const TPageInfo* page : Pages)
        writer.AddPage(*page);
    writer.Finish();
}

TPdfPageWriter::TPdfPageWriter(const QString& FileName, const TKwProperty& Properties,
                               const QString& Creator)
    : m_printer(std::make_unique<TPrinter>()) {
    m_printer->SetPrinterIndex(m_printer->PdfPrinterIndex());
    m_printer->SetOutputFileName(FileName);
    m_printer->SetTitle(Properties.Title());
    m_printer->SetDocumentInfo(pdfDocumentInfo(Properties, Creator));
}

TPdfPageWriter::~TPdfPageWriter() {
    // Ends the job when the document was not finished: the printer is ready for the next one.
    PrinterJobGuard guard(*m_printer);
}

void TPdfPageWriter::AddPage(const TPageInfo& Page) {
    if (m_begun) {
        m_printer->NewPage();
    } else {
        // The sheet is the first page's paper, in tenths of a millimetre.
        const auto tenths = [](int pixels) {
            const std::int64_t value =
                (std::int64_t(pixels) * 254 + ScreenDeviceCaps(LOGPIXELSX) / 2) /
                ScreenDeviceCaps(LOGPIXELSX);
            return std::int16_t(std::clamp<std::int64_t>(value, 1, 32767));
        };
        TDeviceMode& mode = m_printer->DevMode();
        mode.PaperSize = 256;
        mode.PaperWidth = tenths(Page.PageWidth());
        mode.PaperLength = tenths(Page.PageHeight());
        mode.Orientation = TDeviceMode::DMORIENT_PORTRAIT;
        mode.Fields |= TDeviceMode::DM_PAPERWIDTH | TDeviceMode::DM_PAPERLENGTH;
        m_printer->BeginDoc();
        m_begun = true;
    }
    printSheet(*m_printer, Page);
}

void TPdfPageWriter::Finish() {
    if (!m_begun) {
        m_printer->BeginDoc();
        m_begun = true;
    }
    m_printer->EndDoc();
}

// ---------------------------------------------------------------------------------------
// TPageInfo

// A page picture, shared by the records of one page: in memory, or in a temporary file
// with the picture last read back while someone holds it.
struct TPagePicture {
    std::shared_ptr<TMetafile> resident;
    std::shared_ptr<TPageSpillFile> file;
    TSpilledPicture place;
    std::weak_ptr<TMetafile> loaded;
};

TPageInfo::TPageInfo() : m_picture(std::make_shared<TPagePicture>()) {
    m_picture->resident = std::make_shared<TMetafile>();
    m_picture->resident->SetEnhanced(true);
}

TPageInfo::TPageInfo(std::shared_ptr<TMetafile> picture) {
    if (picture) {
        m_picture = std::make_shared<TPagePicture>();
        m_picture->resident = std::move(picture);
    }
}

TPageInfo::~TPageInfo() = default;

std::shared_ptr<TMetafile> TPageInfo::Metafile() const {
    if (!m_picture) {
        auto blank = std::make_shared<TMetafile>();
        blank->SetWidth(m_pageWidth);
        blank->SetHeight(m_pageHeight);
        return blank;
    }
    if (m_picture->resident)
        return m_picture->resident;
    if (std::shared_ptr<TMetafile> held = m_picture->loaded.lock())
        return held;
    std::shared_ptr<TMetafile> read = m_picture->file->Read(m_picture->place);
    m_picture->loaded = read;
    return read;
}

QSize TPageInfo::PictureSize() const {
    if (!m_picture)
        return QSize(m_pageWidth, m_pageHeight);
    if (m_picture->resident)
        return QSize(m_picture->resident->Width(), m_picture->resident->Height());
    return QSize(m_picture->place.Width, m_picture->place.Height);
}

bool TPageInfo::Spilled() const {
    return m_picture && !m_picture->resident;
}

void TPageInfo::SetPageWidth(int Value) {
    m_pageWidth = Value;
    if (!m_picture)
        return;
    if (m_picture->resident) {
        m_picture->resident->SetWidth(Value);
    } else {
        m_picture->place.Width = Value;
        if (std::shared_ptr<TMetafile> held = m_picture->loaded.lock())
            held->SetWidth(Value);
    }
}

void TPageInfo::SetPageHeight(int Value) {
    m_pageHeight = Value;
    if (!m_picture)
        return;
    if (m_picture->resident) {
        m_picture->resident->SetHeight(Value);
    } else {
        m_picture->place.Height = Value;
        if (std::shared_ptr<TMetafile> held = m_picture->loaded.lock())
            held->SetHeight(Value);
    }
}

std::unique_ptr<TPageInfo> TPageInfo::CloneSharingPicture() const {
    auto copy = std::make_unique<TPageInfo>(nullptr);
    copy->m_picture = m_picture;
    copy->m_pageWidth = m_pageWidth;
    copy->m_pageHeight = m_pageHeight;
    copy->PageIndex = PageIndex;
    copy->BarIndex = BarIndex;
    copy->LeftMargin = LeftMargin;
    copy->RightMargin = RightMargin;
    copy->TopMargin = TopMargin;
    copy->BottomMargin = BottomMargin;
    return copy;
}

// ---------------------------------------------------------------------------------------
// TPageList

std::uint64_t TPageList::placeKey(int PageIndex, int BarIndex) {
    return (std::uint64_t(std::uint32_t(PageIndex)) << 32) | std::uint32_t(BarIndex);
}

void TPageList::Add(std::unique_ptr<TPageInfo> Page) {
    TPageInfo* page = Page.get();
    m_places.try_emplace(placeKey(page->PageIndex, page->BarIndex), page);
    notePlace(page);
    m_items.push_back(std::move(Page));
    // A picture being recorded is still empty; it counts when it is finished.
    PictureFinished(page);
}

void TPageList::PictureFinished(TPageInfo* Page) {
    const TPagePicture* picture = Page->m_picture.get();
    if (Page->m_counted > 0 || !picture || !picture->resident || picture->resident->Empty())
        return;
    // The bytes and what holds them.
    Page->m_counted = picture->resident->Data().size() + std::int64_t(sizeof(TMetafile)) +
                      std::int64_t(sizeof(TPagePicture));
    m_residentBytes += Page->m_counted;
    m_resident.push_back(Page);
    keepBudget();
}

void TPageList::DropPicture(TPageInfo* Page) {
    m_residentBytes -= Page->m_counted;
    Page->m_counted = 0;
    Page->m_picture.reset();
}

void TPageList::SetMemoryBudget(std::int64_t Bytes) {
    m_budget = Bytes < 0 ? -1 : Bytes;
    keepBudget();
}

void TPageList::keepBudget() {
    const std::int64_t budget = m_budget >= 0 ? m_budget : DefaultPageMemoryBudget();
    while (m_residentBytes > budget && !m_resident.empty()) {
        TPageInfo* page = m_resident.front();
        TPagePicture* picture = page->m_picture.get();
        // A picture another store shares may have gone to disk already, or been dropped.
        if (picture && picture->resident) {
            if (!m_spillError.isEmpty())
                return;
            try {
                if (!m_spill)
                    m_spill = TPageSpillFile::Create(PageSpillFolder());
                picture->place = m_spill->Write(*picture->resident);
            } catch (const Exception& e) {
                // No disk to spare: the pictures stay in memory, as they did before.
                m_spillError = e.Message();
                qWarning("KwReport: page pictures stay in memory: %s",
                         qUtf8Printable(m_spillError));
                return;
            }
            picture->file = m_spill;
            picture->loaded = picture->resident;
            picture->resident.reset();
            ++m_spilledCount;
        }
        m_resident.pop_front();
        m_residentBytes -= page->m_counted;
        page->m_counted = 0;
    }
}

void TPageList::Clear() {
    m_places.clear();
    m_resident.clear();
    m_residentBytes = 0;
    m_spilledCount = 0;
    m_items.clear();
    m_spill.reset();
    m_spillError.clear();
    m_highestPage = -1;
    m_highestBar = -1;
    m_highestPageRecord = nullptr;
    m_highestBarRecord = nullptr;
}

void TPageList::notePlace(const TPageInfo* Page) const {
    if (Page->PageIndex > m_highestPage) {
        m_highestPage = Page->PageIndex;
        m_highestPageRecord = Page;
    }
    if (Page->BarIndex > m_highestBar) {
        m_highestBar = Page->BarIndex;
        m_highestBarRecord = Page;
    }
}

void TPageList::rebuildPlaces() const {
    m_places.clear();
    m_highestPage = -1;
    m_highestBar = -1;
    m_highestPageRecord = nullptr;
    m_highestBarRecord = nullptr;
    for (const auto& page : m_items) {
        m_places.try_emplace(placeKey(page->PageIndex, page->BarIndex), page.get());
        notePlace(page.get());
    }
}

int TPageList::HighestPageIndex() const {
    if (m_highestPageRecord && m_highestPageRecord->PageIndex != m_highestPage)
        rebuildPlaces();
    return m_highestPage;
}

int TPageList::HighestBarIndex() const {
    if (m_highestBarRecord && m_highestBarRecord->BarIndex != m_highestBar)
        rebuildPlaces();
    return m_highestBar;
}

TPageInfo* TPageList::Find(int PageIndex, int BarIndex) const {
    auto found = m_places.find(placeKey(PageIndex, BarIndex));
    if (found != m_places.end() &&
        (found->second->PageIndex != PageIndex || found->second->BarIndex != BarIndex)) {
        // A record was moved after it was added: the places are read again.
        rebuildPlaces();
        found = m_places.find(placeKey(PageIndex, BarIndex));
    }
    return found == m_places.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------------------
// Guards of Prepare and Print: whatever leaves the operation, the printer gets its saved
// settings back, the progress window closes and the cursor returns.

namespace {

// The caption of the progress window: the document's title, else the product's.
QString progressCaption(const TKwPrintBaseComponent& component) {
    const QString title = component.KwProperty()->Title();
    return title.isEmpty() ? component.ProductTitle() : title;
}

class PrepareScope {
public:
    explicit PrepareScope(TKwPrintBaseComponent& component) : m_component(component) {}
    PrepareScope(const PrepareScope&) = delete;
    PrepareScope& operator=(const PrepareScope&) = delete;

    ~PrepareScope() {
        if (m_printerSaved) {
            try {
                m_component.SavedPrinterSetting()->ApplyToPrinter(Printer());
            } catch (...) {
                // Restoring is best effort; the original failure, if any, matters more.
            }
        }
        if (m_progressShown)
            CloseProgress();
        if (m_cursorSet)
            QGuiApplication::restoreOverrideCursor();
    }

    // The begin step, run before each pass.
    void begin(bool firstPass) {
        TKwPrintBaseComponent& c = m_component;
        if (!m_cursorSet && haveGuiApplication()) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_cursorSet = true;
        }
        if (c.AnimatedStatus()) {
            const TKwRLangID language = c.CurrentLanguage();
            // The second pass counts up to the pages of the first.
            const int max = c.PassNo() > 1 ? c.Pages().Count() : 0;
            ShowProgress(language, progressCaption(c), LoadLangString(language, 2054), 100, max, 0,
                         LoadLangString(language, 1104));
            m_progressShown = true;
        }
        if (firstPass) {
            c.SavedPrinterSetting()->ReadFromPrinter(Printer());
            m_printerSaved = true;
        }
        c.PrinterSetting()->ApplyToPrinter(Printer());
    }

private:
    TKwPrintBaseComponent& m_component;
    bool m_cursorSet = false;
    bool m_progressShown = false;
    bool m_printerSaved = false;
};

class PrintScope {
public:
    PrintScope(TKwPrintBaseComponent& component, TPrinter& printer)
        : m_component(component), m_printer(printer), m_savedCopies(printer.Copies()) {
        printer.SetCopies(1);
    }
    PrintScope(const PrintScope&) = delete;
    PrintScope& operator=(const PrintScope&) = delete;

    ~PrintScope() {
        try {
            if (!m_printer.Printing())
                m_printer.SetCopies(m_savedCopies);
            if (m_printerSaved)
                m_component.SavedPrinterSetting()->ApplyToPrinter(&m_printer);
        } catch (...) {
        }
        if (m_progressShown)
            CloseProgress();
    }

    void begin() {
        TKwPrintBaseComponent& c = m_component;
        if (c.AnimatedStatus()) {
            const TKwRLangID language = c.CurrentLanguage();
            ShowProgress(language, progressCaption(c), LoadLangString(language, 2053), 0,
                         c.Pages().Count(), 0, LoadLangString(language, 1104));
            m_progressShown = true;
        }
        c.SavedPrinterSetting()->ReadFromPrinter(&m_printer);
        m_printerSaved = true;
        c.PrinterSetting()->ApplyToPrinter(&m_printer);
    }

private:
    TKwPrintBaseComponent& m_component;
    TPrinter& m_printer;
    int m_savedCopies;
    bool m_progressShown = false;
    bool m_printerSaved = false;
};

} // namespace

// ---------------------------------------------------------------------------------------
// TKwPrintBaseComponent

TKwPrintBaseComponent::TKwPrintBaseComponent(TComponent* AOwner)
    : TComponent(AOwner), m_language(std::make_unique<TKwRLanguage>()),
      m_kwProperty(std::make_unique<TKwProperty>()), m_frame(std::make_unique<TKwRFrame>()),
      m_printerSetting(std::make_unique<TKwRPrinter>()),
      m_savedPrinterSetting(std::make_unique<TKwRPrinter>()),
      m_variables(std::make_unique<TKwRVariables>(this)) {}

TKwPrintBaseComponent::~TKwPrintBaseComponent() {
    ClearPages();
}

void TKwPrintBaseComponent::SetLanguage(TKwRLanguage* Value) {
    m_language->Assign(Value);
}

void TKwPrintBaseComponent::SetKwProperty(TKwProperty* Value) {
    m_kwProperty->Assign(Value);
}

void TKwPrintBaseComponent::SetFrame(TKwRFrame* Value) {
    m_frame->Assign(Value);
}

void TKwPrintBaseComponent::SetPrinterSetting(TKwRPrinter* Value) {
    m_printerSetting->Assign(Value);
}

void TKwPrintBaseComponent::SetVariables(TKwRVariables* Value) {
    m_variables->Assign(Value);
}

TKwRLangID TKwPrintBaseComponent::CurrentLanguage() const {
    return ComponentLanguage(m_language.get());
}

QString TKwPrintBaseComponent::ProductTitle() const {
    return KwProductTitle(CurrentLanguage());
}

// ---------------------------------------------------------------------------------------
// Pages written to a PDF file while they are made

namespace {

// Takes the recording of a page that is only counted.
class DiscardingSink : public TMetafileSink {
public:
    void Write(const char*, qsizetype) override {}
    void Finish(const char*, qsizetype) override {}
};

DiscardingSink discardingSink;

} // namespace

// The places of the print order (page by page, the bars of a page side by side) and the
// next one to write. While a single pass has shown only its first bar, the order is taken to
// be that bar's pages; a second bar ends that (the pages written are not in print order).
struct TKwPrintBaseComponent::PageStream {
    QString fileName;
    std::unique_ptr<TPdfPageWriter> writer;
    int planPages = -1; // -1: not known yet
    int planBars = -1;
    std::int64_t next = 0;
    bool reordered = false;
    std::vector<TPageInfo*> kept; // written, but still the store's last record

    void restart(int pages, int bars) {
        writer.reset();
        planPages = pages;
        planBars = bars;
        next = 0;
        reordered = false;
        kept.clear();
    }

    void write(TKwPrintBaseComponent& c, TPageInfo* page, bool pageFollows) {
        if (!writer)
            writer = std::make_unique<TPdfPageWriter>(
                fileName, *c.m_kwProperty, KwProductTitleAndVersion(c.CurrentLanguage()));
        writer->AddPage(*page);
        // The last record stands in for places never made, until the document ends.
        if (page == c.m_pages.Last() && !pageFollows)
            kept.push_back(page);
        else
            c.m_pages.DropPicture(page);
    }

    // Writes the places whose pages are finished, in order, up to the first that is not.
    // PageFollows: the store's last record is about to be followed by another.
    void advance(TKwPrintBaseComponent& c, bool pageFollows) {
        if (reordered)
            return;
        for (;;) {
            int page = int(next), bar = 0;
            if (planBars > 0) {
                if (next >= std::int64_t(planPages) * planBars)
                    return;
                page = int(next / planBars);
                bar = int(next % planBars);
            } else if (planBars == 0) {
                return;
            }
            TPageInfo* record = c.m_pages.Find(page, bar);
            if (!record || record == c.m_recording)
                return;
            write(c, record, pageFollows);
            ++next;
        }
    }

    void pageStarted(TKwPrintBaseComponent& c, const TPageInfo& page) {
        if (planBars < 0 && page.BarIndex > 0 && !reordered) {
            // Not in print order: the file is given up and this pass only counts.
            reordered = true;
            writer.reset();
            kept.clear();
            for (const auto& record : c.m_pages)
                c.m_pages.DropPicture(record.get());
            c.m_countOnly = true;
            return;
        }
        std::erase_if(kept, [&](TPageInfo* record) {
            if (record == c.m_pages.Last())
                return false;
            c.m_pages.DropPicture(record);
            return true;
        });
    }

    // The rest of the print order once the document is complete: a place never made
    // repeats the store's last page, as printing does.
    void finish(TKwPrintBaseComponent& c) {
        const int pages = c.GetPageCount(), bars = c.GetBarCount();
        for (; next < std::int64_t(pages) * bars; ++next) {
            TPageInfo* record = c.FindPage(int(next / bars), int(next % bars));
            if (!writer)
                writer = std::make_unique<TPdfPageWriter>(
                    fileName, *c.m_kwProperty, KwProductTitleAndVersion(c.CurrentLanguage()));
            writer->AddPage(*record);
        }
        if (!writer)
            writer = std::make_unique<TPdfPageWriter>(
                fileName, *c.m_kwProperty, KwProductTitleAndVersion(c.CurrentLanguage()));
        writer->Finish();
        writer.reset();
    }
};

void TKwPrintBaseComponent::endRecording(bool PageFollows) {
    m_canvas.reset();
    TPageInfo* page = std::exchange(m_recording, nullptr);
    if (!page)
        return;
    // Written first: a page that goes to the file at once never waits in the store.
    if (m_stream)
        m_stream->advance(*this, PageFollows);
    m_pages.PictureFinished(page);
}

void TKwPrintBaseComponent::ClearPages() {
    // The canvas records into the last page; end it before that page goes.
    endRecording();
    m_pages.Clear();
}

int TKwPrintBaseComponent::storeBarCount() const {
    return m_pages.HighestBarIndex() + 1;
}

int TKwPrintBaseComponent::storePageCount() const {
    if (storeBarCount() == 0)
        return m_pages.Count() + 1;
    return m_pages.HighestPageIndex() + 1;
}

int TKwPrintBaseComponent::GetBarCount() const {
    if (m_twoPass && m_passNo > 1)
        return m_firstPassBarCount;
    return storeBarCount();
}

int TKwPrintBaseComponent::GetPageCount() const {
    if (m_twoPass && m_passNo > 1)
        return m_firstPassPageCount;
    return storePageCount();
}

TPageInfo* TKwPrintBaseComponent::FindPage(int PageIndex, int BarIndex) const {
    if (TPageInfo* page = m_pages.Find(PageIndex, BarIndex))
        return page;
    return m_pages.Last();
}

Variant TKwPrintBaseComponent::GetSysData(TKwRSysDataType SysData) const {
    switch (SysData) {
    case sdDate:
        return Variant::fromInteger(std::int32_t(std::floor(nowAsDays())));
    case sdTime: {
        const double now = nowAsDays();
        return Variant::fromReal(now - std::floor(now));
    }
    case sdDateTime:
        return Variant::fromDate(nowAsDays());
    case sdAuthor:
        return Variant::fromText(m_kwProperty->Author());
    case sdReportTitle:
        return Variant::fromText(m_kwProperty->Title());
    case sdSubject:
        return Variant::fromText(m_kwProperty->Subject());
    case sdKeywords:
        return Variant::fromText(m_kwProperty->Keywords());
    case sdPageNo:
        return Variant::fromInteger(std::int32_t(std::clamp<std::int64_t>(
            std::int64_t(GetPageNoCountBy()) * (m_curPage + 1) + GetPageNoStartAt(), INT_MIN,
            INT_MAX)));
    case sdPageCount:
        return Variant::fromInteger(GetPageCount());
    case sdBarNo:
        return Variant::fromInteger(m_curBar + 1);
    case sdBarCount:
        return Variant::fromInteger(GetBarCount());
    case sdColumnNo:
        return Variant::fromInteger(GetColumnIndex() + 1);
    case sdColumnCount:
        return Variant::fromInteger(GetColumnNumber());
    }
    return Variant();
}

void TKwPrintBaseComponent::GetVariable(const QString& VariableName, bool& Accept,
                                        TFieldType& VariableType, Variant& Value) {
    const QString name = VariableName.trimmed().toUpper();
    bool matched = false;
    for (int i = 0; i <= int(sdColumnCount); ++i) {
        if (name != QLatin1String(SysDataNames[i]))
            continue;
        Accept = true;
        VariableType = i == sdDate       ? ftDate
                       : i == sdTime     ? ftTime
                       : i == sdDateTime ? ftDateTime
                       : i <= sdKeywords ? ftString
                                         : ftInteger;
        Value = GetSysData(TKwRSysDataType(i));
        matched = true;
        break;
    }
    if (!matched) {
        for (int i = 0; i < m_variables->Count(); ++i) {
            TKwRVariable* variable = m_variables->Items(i);
            if (variable->Name().toUpper() != name)
                continue;
            Accept = true;
            VariableType = ftString;
            Value =
                variable->CurValue().isNull() ? Variant::fromText(QString()) : variable->CurValue();
            break;
        }
    }
    // Without a handler the variables' answer stands.
    OnGetVariable.Invoke(this, VariableName, Accept, VariableType, Value);
}

TGetVariableEvent TKwPrintBaseComponent::VariableResolver() {
    return [this](QObject*, const QString& VariableName, bool& Accept, TFieldType& VariableType,
                  Variant& Value) { GetVariable(VariableName, Accept, VariableType, Value); };
}

// --- document steps ----------------------------------------------------------------------

void TKwPrintBaseComponent::Generate() {
    m_curPage = -1;
    m_curBar = 0;
}

void TKwPrintBaseComponent::BeginDoc() {
    m_prepared = false;
    OnBeginDoc.Invoke(this);
    m_docState = 1;
    ClearPages();
}

void TKwPrintBaseComponent::EndDoc() {
    endRecording();
    m_docState = 2;
    OnEndDoc.Invoke(this);
    m_prepared = true;
}

void TKwPrintBaseComponent::StartPage(bool NewBar) {
    if (m_curPage >= 0 && OnEndPage)
        OnEndPage.Invoke(this, m_curPage + 1, m_curBar);
    if (NewBar) {
        ++m_curBar;
        m_curPage = 0;
    } else {
        ++m_curPage;
    }
    if (m_animatedStatus) {
        const TKwRLangID language = CurrentLanguage();
        QString prefix;
        if (m_twoPass)
            prefix = LoadLangString(language, m_passNo == 1 ? 2066 : 2067);
        const QString status =
            prefix + formatNumbers(LoadLangString(language, 2051), {m_curPage + 1, m_curBar + 1});
        const int position =
            m_passNo == 2 ? progressPosition(std::int64_t(GetPageCount()) * m_curBar + m_curPage)
                          : 0;
        UpdateProgress(status, position);
    }

    // A page only counted gets a record without a picture; its drawing is measured and let go.
    auto page = m_countOnly ? std::make_unique<TPageInfo>(nullptr) : std::make_unique<TPageInfo>();
    page->PageIndex = m_curPage;
    page->BarIndex = m_curBar;
    page->SetPageWidth(m_printerSetting->GetPageWidth());
    page->SetPageHeight(m_printerSetting->GetPageHeight());
    page->LeftMargin = m_printerSetting->GetLeftMargin();
    page->RightMargin = m_printerSetting->GetRightMargin();
    page->TopMargin = m_printerSetting->GetTopMargin();
    page->BottomMargin = m_printerSetting->GetBottomMargin();
    // The page before is finished before this one joins the store.
    endRecording(true);
    TPageInfo* current = page.get();
    m_pages.Add(std::move(page));

    CurrentY = current->TopMargin;
    BottomY = current->PageHeight() - current->BottomMargin;

    if (m_stream)
        m_stream->pageStarted(*this, *current);
    TMetafile* picture = nullptr;
    if (current->HasPicture()) {
        picture = current->Metafile().get(); // in memory while it is being recorded
    } else {
        if (!m_countedPicture)
            m_countedPicture = std::make_unique<TMetafile>();
        m_countedPicture->SetWidth(current->PageWidth());
        m_countedPicture->SetHeight(current->PageHeight());
        picture = m_countedPicture.get();
    }
    m_canvas = std::make_unique<TMetafileCanvas>(
        picture, nullptr, ProductTitle(),
        QStringLiteral("Page %1, bar %2").arg(m_curPage + 1).arg(m_curBar + 1));
    if (!current->HasPicture())
        m_canvas->SetSink(&discardingSink);
    m_recording = current;
    m_frame->Draw(m_canvas.get(), QRect(QPoint(current->LeftMargin, current->TopMargin),
                                        QPoint(current->PageWidth() - current->RightMargin - 1,
                                               current->PageHeight() - current->BottomMargin - 1)));
    if (OnBeginPage)
        OnBeginPage.Invoke(this, m_curPage + 1, m_curBar);
}

void TKwPrintBaseComponent::Prepare() {
    runPasses(nullptr);
}

void TKwPrintBaseComponent::runPasses(PageStream* Stream) {
    const ScopeExit reset([this] {
        m_stream = nullptr;
        m_countOnly = false;
    });
    m_passNo = 1;
    PrepareScope scope(*this);
    scope.begin(true);
    // The first of two passes only counts when its pages are not what is written.
    m_countOnly = Stream && m_twoPass;
    m_stream = m_countOnly ? nullptr : Stream;
    Generate();
    m_countOnly = false;
    // A cancelled pass leaves a complete, shorter document: no second pass after a
    // cancelled first one, and after a cancelled second pass the counts are the pages
    // it made, not the first pass's totals.
    if (m_twoPass && !ProgressCancelled()) {
        m_firstPassBarCount = GetBarCount();
        m_firstPassPageCount = GetPageCount();
        m_passNo = 2;
        scope.begin(false);
        if (Stream) {
            Stream->restart(m_firstPassPageCount, m_firstPassBarCount);
            m_stream = Stream;
        }
        Generate();
        if (ProgressCancelled()) {
            m_firstPassBarCount = storeBarCount();
            m_firstPassPageCount = storePageCount();
        }
    } else if (Stream && Stream->reordered && !ProgressCancelled()) {
        // The counted pass gave the print order; the same single pass is made again.
        Stream->restart(storePageCount(), storeBarCount());
        scope.begin(false);
        Generate();
    }
}

bool TKwPrintBaseComponent::PrepareToPdf(const QString& FileName) {
    PageStream stream;
    stream.fileName = FileName;
    runPasses(&stream);
    if (ProgressCancelled())
        return false; // the writer goes without finishing: no file
    stream.finish(*this);
    // The pictures went to the file: printing or saving prepares again.
    m_prepared = false;
    return true;
}

// --- printing ----------------------------------------------------------------------------

PrintSetupSource TKwPrintBaseComponent::setupSource() const {
    PrintSetupSource source;
    source.Language = CurrentLanguage();
    source.PageCount = GetPageCount();
    source.CurPage = m_curPage;
    return source;
}

void TKwPrintBaseComponent::Print() {
    if (!m_prepared)
        Generate();
    if (!m_prepared)
        return;
    OnBeforePrint.Invoke(this);
    if (const std::optional<PrintSetupChoice> choice = ExecutePrintSetup(setupSource()))
        printPages(choice->Pages, choice->Copies, choice->Collate);
    OnAfterPrint.Invoke(this);
}

void TKwPrintBaseComponent::PrintWith(const TPrintSetupChoice& Choice) {
    if (!m_prepared)
        Generate();
    if (!m_prepared)
        return;
    OnBeforePrint.Invoke(this);
    TPrinter& printer = *Printer();
    if (!Choice.PrinterName.isEmpty()) {
        const int index = printer.Printers().indexOf(Choice.PrinterName);
        if (index < 0)
            throw EPrinter(QStringLiteral("Printer selected is not valid"));
        printer.SetPrinterIndex(index);
    }
    printPages(BuildPageList(Choice.Range, GetPageCount(), m_curPage, Choice.Pages), Choice.Copies,
               Choice.Collate);
    OnAfterPrint.Invoke(this);
}

void TKwPrintBaseComponent::Save() {
    ExecuteSave(*this, setupSource(), [this](const QString& FileName) { SaveToFile(FileName); });
}

void TKwPrintBaseComponent::printPages(const QStringList& PageList, int Copies, bool Collate) {
    TPrinter& printer = *Printer();
    // Refused before anything is changed or started.
    const int maxCopies = printer.MaxCopies();
    if (Copies > maxCopies)
        throw EPrinter(
            QStringLiteral("The printer \"%1\" prints at most %2 copies; %3 were asked for")
                .arg(printer.DevMode().DeviceName)
                .arg(maxCopies)
                .arg(Copies));
    PrintScope scope(*this, printer);
    PrinterJobGuard job(printer);
    try {
        scope.begin();
        printer.SetTitle(m_kwProperty->Title());
        printer.SetDocumentInfo(
            pdfDocumentInfo(*m_kwProperty, KwProductTitleAndVersion(CurrentLanguage())));
        printer.BeginDoc();
        const int barCount = GetBarCount();
        const TKwRLangID language = CurrentLanguage();
        PrintSheetPlan plan(GetPageCount(), barCount, std::max(1, Copies), Collate, PageList);
        PrintSheet sheet;
        while (plan.Next(&sheet)) {
            if (m_animatedStatus)
                UpdateProgress(formatNumbers(LoadLangString(language, 2052),
                                             {sheet.PageNo, sheet.Bar + 1, sheet.Copy}),
                               progressPosition(std::int64_t(barCount) * sheet.PageNo + sheet.Bar));
            if (!sheet.Printed)
                continue;
            if (TPageInfo* page = FindPage(sheet.PageNo - 1, sheet.Bar))
                printSheet(printer, *page);
            if (sheet.NewPageAfter)
                printer.NewPage();
        }
        printer.EndDoc();
    } catch (const EPrinter&) {
        // A printer failure ends the job quietly.
        if (printer.Printing()) {
            try {
                printer.Abort();
            } catch (const EPrinter&) {
            }
        }
    }
}

// --- prepared-report files ---------------------------------------------------------------

void TKwPrintBaseComponent::SaveToFile(const QString& FileName) {
    if (!m_prepared)
        Generate();
    if (!m_prepared)
        return;
    // Written beside the target and renamed over it at the end: a failed save leaves an
    // existing file as it was.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw CannotCreateFile(FileName, file.errorString());
    SaveToStream(file);
    if (!file.commit())
        throw CannotCreateFile(FileName, file.errorString());
}

void TKwPrintBaseComponent::SaveToStream(QIODevice& Stream) {
    PgxWriter writer(Stream);
    PgxHeader header;
    header.Signature = pgxSignature();
    header.Author = m_kwProperty->Author();
    header.Keywords = m_kwProperty->Keywords();
    header.Subject = m_kwProperty->Subject();
    header.Title = m_kwProperty->Title();
    header.PageCount = GetPageCount();
    header.BarCount = GetBarCount();
    writer.writeHeader(header);
    for (int pageIndex = 0; pageIndex < header.PageCount; ++pageIndex) {
        for (int barIndex = 0; barIndex < header.BarCount; ++barIndex) {
            // A place never generated repeats the store's last page, with its own indices.
            const TPageInfo* page = FindPage(pageIndex, barIndex);
            PgxPageRecord record;
            record.PageIndex = page->PageIndex;
            record.BarIndex = page->BarIndex;
            record.PageWidth = page->PageWidth();
            record.PageHeight = page->PageHeight();
            record.LeftMargin = page->LeftMargin;
            record.RightMargin = page->RightMargin;
            record.TopMargin = page->TopMargin;
            record.BottomMargin = page->BottomMargin;
            record.Picture = page->Metafile()->Data();
            writer.writePage(record);
        }
    }
}

void TKwPrintBaseComponent::LoadFromFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CannotOpenFile(FileName, file.errorString());
    LoadFromStream(file);
}

void TKwPrintBaseComponent::LoadFromStream(QIODevice& Stream) {
    ClearPages();
    m_prepared = false;
    // Page counts come from the loaded pages, not from an earlier two-pass generation.
    m_passNo = 1;
    PgxReader reader(Stream, CurrentLanguage());
    const PgxHeader header = reader.readHeader();
    m_kwProperty->SetAuthor(header.Author);
    m_kwProperty->SetKeywords(header.Keywords);
    m_kwProperty->SetSubject(header.Subject);
    m_kwProperty->SetTitle(header.Title);
    for (std::int64_t i = 0; i < header.pageRecordCount(); ++i) {
        PgxPageRecord record = reader.readPage();
        auto picture = std::make_shared<TMetafile>();
        picture->SetData(record.Picture);
        auto page = std::make_unique<TPageInfo>(std::move(picture));
        page->m_pageWidth = record.PageWidth;
        page->m_pageHeight = record.PageHeight;
        page->PageIndex = record.PageIndex;
        page->BarIndex = record.BarIndex;
        page->LeftMargin = record.LeftMargin;
        page->RightMargin = record.RightMargin;
        page->TopMargin = record.TopMargin;
        page->BottomMargin = record.BottomMargin;
        m_pages.Add(std::move(page));
    }
    m_prepared = true;
}

// ---------------------------------------------------------------------------------------
// TKwPrintComponent

TKwPrintComponent::TKwPrintComponent(TComponent* AOwner)
    : TKwPrintBaseComponent(AOwner), m_font(std::make_unique<TFont>()) {
    m_font->SetName(QStringLiteral("Arial"));
}

TKwPrintComponent::~TKwPrintComponent() = default;

void TKwPrintComponent::SetFont(TFont* Value) {
    m_font->Assign(Value);
}

// ---------------------------------------------------------------------------------------
// TKwRCompositeReport

TKwRCompositeReport::TKwRCompositeReport(TComponent* AOwner) : TKwPrintBaseComponent(AOwner) {
    SetAnimatedStatus(false);
}

TKwRCompositeReport::~TKwRCompositeReport() {
    ClearReports();
}

bool TKwRCompositeReport::Includes(const TKwPrintBaseComponent* Component) const {
    // Depth first over the chained composites; a report chained twice is searched once.
    std::vector<const TKwRCompositeReport*> pending{this};
    std::vector<const TKwRCompositeReport*> searched;
    while (!pending.empty()) {
        const TKwRCompositeReport* composite = pending.back();
        pending.pop_back();
        if (std::find(searched.begin(), searched.end(), composite) != searched.end())
            continue;
        searched.push_back(composite);
        for (const TKwPrintBaseComponent* report : composite->m_reports) {
            if (report == Component)
                return true;
            if (const auto* chained = qobject_cast<const TKwRCompositeReport*>(report))
                pending.push_back(chained);
        }
    }
    return false;
}

void TKwRCompositeReport::AddReport(TKwPrintBaseComponent* Component) {
    if (!Component)
        return;
    // A composite that includes this one, directly or through others, would prepare
    // without end.
    const auto* composite = qobject_cast<const TKwRCompositeReport*>(Component);
    if (Component == this || (composite && composite->Includes(this)))
        throw EComponentError(QStringLiteral("Report \"%1\" cannot be added: it includes \"%2\"")
                                  .arg(Component->Name(), Name()));
    m_reports.push_back(Component);
    Component->FreeNotification(this);
}

void TKwRCompositeReport::ClearReports() {
    std::vector<TKwPrintBaseComponent*> reports;
    reports.swap(m_reports);
    std::sort(reports.begin(), reports.end());
    reports.erase(std::unique(reports.begin(), reports.end()), reports.end());
    for (TKwPrintBaseComponent* report : reports)
        report->RemoveFreeNotification(this);
}

void TKwRCompositeReport::Notification(TComponent* AComponent, TOperation Operation) {
    TKwPrintBaseComponent::Notification(AComponent, Operation);
    if (Operation == opRemove)
        std::erase(m_reports, AComponent);
}

void TKwRCompositeReport::Generate() {
    TKwPrintBaseComponent::Generate();
    BeginDoc();
    if (m_reports.empty()) {
        StartPage(false);
    } else {
        SetCurPage(0);
        int pageOffset = 0;
        // A copy: a chained component's handlers may change the list while it prepares.
        const std::vector<TKwPrintBaseComponent*> reports = m_reports;
        for (TKwPrintBaseComponent* report : reports) {
            report->Prepare();
            const int pageCount = report->GetPageCount();
            for (const auto& page : report->Pages()) {
                auto record = page->CloneSharingPicture();
                record->PageIndex += pageOffset;
                AddPage(std::move(record));
            }
            pageOffset += pageCount;
        }
    }
    EndDoc();
}

} // namespace kw
