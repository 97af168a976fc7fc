/*
 * Runs print jobs for the process. It lists the system printers Qt reports, followed by a final
 * "PDF file" printer, and keeps one device mode for the selected device. That mode is turned into
 * a QPrinter page layout, and the sizes read back from that layout answer GetDeviceCaps. A job
 * runs BeginDoc, then NewPage for each further sheet, then EndDoc or Abort, and Canvas gives the
 * current sheet's surface between them. System jobs draw through one QPainter on the QPrinter; PDF
 * jobs draw each sheet on a page of a TPdfWriter whose file appears only when EndDoc finishes it.
 * Printer() creates the shared instance on first use, and the setup dialog edits the QPrinter and
 * copies its result back into the device mode.
 */
#include "platform/printers/Printers.h"

#include "platform/core/FileErrors.h"
#include "platform/graphics/Screen.h"
#include "platform/printers/PdfWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <climits>
#include <cmath>
#include <optional>

namespace kw {

namespace {

// A sheet as it stands in the table; some entries are wider than tall, which is kept as given.
struct PaperCode {
    int code;
    int width, height; // tenths of a millimetre
};

// Keyed by the same numbers QPageSize::windowsId gives, since DevMode and ReadQtPrinter look those
// ids up here; a code not listed has no size.
constexpr PaperCode kPapers[] = {
    {1, 2159, 2794},   {2, 2159, 2794},  {3, 2794, 4318},  {4, 4318, 2794},  {5, 2159, 3556},
    {6, 1397, 2159},   {7, 1905, 2540},  {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970},
    {11, 1480, 2100},  {12, 2500, 3540}, {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750},
    {16, 2540, 3556},  {17, 2794, 4318}, {18, 2159, 2794}, {19, 984, 2254},  {20, 1048, 2413},
    {21, 1143, 2635},  {22, 1207, 2794}, {23, 1270, 2921}, {24, 4318, 5588}, {25, 5588, 8636},
    {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
    {31, 1140, 1620},  {34, 1760, 2500}, {55, 2970, 2100}, {66, 4200, 5940}, {67, 4200, 2970},
    {70, 1050, 1480},
};

// The "PDF file" printer: 600 dots per inch and no unprintable border, so a page lands on
// the sheet at exactly its size.
constexpr int kPdfDpi = 600;
// Also the fallback maximum for system printers whose CUPS limit cannot be read.
constexpr int kPdfMaxCopies = 9999;

// The largest copy count the CUPS destination of that name takes, Fallback when it does not
// say (or CUPS cannot be reached).
int systemMaxCopies(const QString& name, int fallback);

// Shared by every TPrinter in the process and built on first use; empty means PdfFileName falls
// back to its temporary-directory default.
QString& pdfFileName() {
    static QString name;
    return name;
}

// Every missing library, symbol or destination returns Fallback; once a destination or its info is
// obtained, it is freed before returning. The null connection arguments use the CUPS default
// server.
int systemMaxCopies(const QString& name, int fallback) {
    // libcups is loaded when asked: the print support of Qt brings it, and a machine
    // without it simply has no system printers. Its handles are opaque here.
    using GetNamedDest = void* (*)(void*, const char*, const char*);
    using CopyDestInfo = void* (*)(void*, void*);
    using FindDestSupported = void* (*)(void*, void*, void*, const char*);
    using GetRange = int (*)(void*, int, int*);
    using FreeDestInfo = void (*)(void*);
    using FreeDests = void (*)(int, void*);
    // Loaded at most once per process (version 2 of the library); a failed load is tried again on
    // the next call.
    static QLibrary cups(QStringLiteral("cups"), 2);
    if (!cups.isLoaded() && !cups.load())
        return fallback;
    const auto getNamedDest = GetNamedDest(cups.resolve("cupsGetNamedDest"));
    const auto copyDestInfo = CopyDestInfo(cups.resolve("cupsCopyDestInfo"));
    const auto findSupported = FindDestSupported(cups.resolve("cupsFindDestSupported"));
    const auto getRange = GetRange(cups.resolve("ippGetRange"));
    const auto freeDestInfo = FreeDestInfo(cups.resolve("cupsFreeDestInfo"));
    const auto freeDests = FreeDests(cups.resolve("cupsFreeDests"));
    if (!getNamedDest || !copyDestInfo || !findSupported || !getRange || !freeDestInfo ||
        !freeDests)
        return fallback;
    // The UTF-8 temporary lives until the end of this statement, which covers the call.
    void* dest = getNamedDest(nullptr, name.toUtf8().constData(), nullptr);
    if (!dest)
        return fallback;
    int result = fallback;
    if (void* info = copyDestInfo(nullptr, dest)) {
        // "copies-supported" is the range 1..maximum.
        if (void* range = findSupported(nullptr, dest, info, "copies")) {
            int upper = 0;
            // ippGetRange returns the lower bound and stores the upper one; for a range of 1..999
            // the result is 999, while an upper bound below 1 keeps Fallback.
            getRange(range, 0, &upper);
            if (upper >= 1)
                result = upper;
        }
        freeDestInfo(info);
    }
    // A count of 1 frees the single destination cupsGetNamedDest allocated.
    freeDests(1, dest);
    return result;
}

} // namespace

// Linear search; callers test the result with isValid, and code 9 gives 2100 x 2970 tenths.
QSize paperSizeOfCode(int code) {
    for (const PaperCode& p : kPapers)
        if (p.code == code)
            return QSize(p.width, p.height);
    return QSize();
}

// The painter and canvas exist only while a job runs; the canvas holds the painter's pointer, so
// it is always destroyed first. The QPrinter is created by the first applyDevMode and kept after
// that.
struct TPrinter::Impl {
    std::unique_ptr<QPrinter> printer;
    // The "PDF file" printer's job: our own writer, a page at a time.
    std::unique_ptr<TPdfWriter> pdf;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<TPainterCanvas> canvas;
    TDeviceMode devMode;
    QString devModeOwner; // device name the device mode belongs to
    QList<QPrinterInfo> systemPrinters;
    // What the Qt printer was last set up from, and the sizes read back from it: pages ask
    // for the device's sizes many times, and setting up the Qt printer is not cheap.
    struct Applied {
        TDeviceMode mode;
        bool pdf = false;
    };
    // Empty forces the next applyDevMode to push the mode into the Qt printer.
    std::optional<Applied> applied;
    struct Sizes {
        int dpi = 0;
        QRect paper, printable;
        QSize points; // the sheet in whole points, as PDF files give it
    };
    // Dropped whenever settings are pushed, and filled again by the next GetDeviceCaps.
    std::optional<Sizes> sizes;

    // The next sheet of a "PDF file" job: a page of the paper's size at the printer's
    // resolution, the previous page ended.
    void beginPdfSheet() {
        // The painter must end before BeginPage, because starting a page ends the previous page's
        // device.
        canvas.reset();
        painter.reset();
        const int dpi = sizes->dpi;
        // d->sizes must already be filled (BeginDoc does this). BeginPage may throw when writing
        // finished pages fails; NewPage turns that into a printer error.
        painter = std::make_unique<QPainter>(pdf->BeginPage(sizes->points, dpi));
        canvas = std::make_unique<TPainterCanvas>(painter.get(), dpi);
    }
};

TPrinter::TPrinter() : d(std::make_unique<Impl>()) {
    // Read once, so indexes stay stable for this object; printers added later are not listed.
    d->systemPrinters = QPrinterInfo::availablePrinters();
}

TPrinter::~TPrinter() {
    // An unfinished PDF job leaves no file; a system job is cancelled.
    if (m_printing)
        Abort();
}

QString TPrinter::PdfPrinterName() {
    return QStringLiteral("PDF file");
}

QStringList TPrinter::Printers() const {
    QStringList names;
    for (const QPrinterInfo& info : d->systemPrinters)
        names << info.printerName();
    // Last, so the PDF printer's index equals the number of system printers.
    names << PdfPrinterName();
    return names;
}

int TPrinter::PdfPrinterIndex() const {
    return int(d->systemPrinters.size());
}

// -1 follows the default printer; the upper bound counts the PDF printer too.
void TPrinter::SetPrinterIndex(int Value) {
    if (m_printing)
        throw EPrinter(QStringLiteral("Cannot change the printer while printing"));
    if (Value < -1 || Value >= int(Printers().size()))
        throw EPrinter(QStringLiteral("Printer selected is not valid"));
    m_index = Value;
}

bool TPrinter::isPdf() const {
    // For -1, no system printers means PDF; otherwise the index of the default printer's name, or
    // 0 when the default is not listed.
    const int index = m_index < 0 ? (d->systemPrinters.isEmpty() ? PdfPrinterIndex() : [&] {
        const QString def = QPrinterInfo::defaultPrinterName();
        for (int i = 0; i < int(d->systemPrinters.size()); ++i)
            if (d->systemPrinters[i].printerName() == def)
                return i;
        return 0;
    }())
                                  : m_index;
    return index >= PdfPrinterIndex();
}

TDeviceMode& TPrinter::DevMode() {
    // The device name follows the same choice as isPdf, but uses the default printer's name
    // directly when one exists.
    QString device;
    if (isPdf()) {
        device = PdfPrinterName();
    } else {
        const int index = m_index < 0 ? 0 : m_index;
        device = d->systemPrinters.value(index).printerName();
        if (m_index < 0)
            device = QPrinterInfo::defaultPrinterName().isEmpty()
                         ? device
                         : QPrinterInfo::defaultPrinterName();
    }
    // Only one mode is kept, so selecting another device and coming back starts from a fresh mode.
    if (d->devModeOwner != device) {
        // A fresh device mode with what the driver offers.
        TDeviceMode mode;
        mode.DeviceName = device;
        mode.Offered = TDeviceMode::DM_ORIENTATION | TDeviceMode::DM_PAPERSIZE |
                       TDeviceMode::DM_PAPERLENGTH | TDeviceMode::DM_PAPERWIDTH |
                       TDeviceMode::DM_COPIES | TDeviceMode::DM_DEFAULTSOURCE;
        if (device != PdfPrinterName()) {
            const QPrinterInfo info = QPrinterInfo::printerInfo(device);
            if (info.supportedDuplexModes().size() > 1)
                mode.Offered |= TDeviceMode::DM_DUPLEX;
            // The driver's default paper is taken only when its id has a size in the table;
            // otherwise PaperSize keeps a fresh TDeviceMode's value.
            const QPageSize size = info.defaultPageSize();
            if (size.isValid()) {
                const int id = size.windowsId();
                if (paperSizeOfCode(id).isValid())
                    mode.PaperSize = std::int16_t(id);
            }
        }
        // Paper width and length are offered but not marked, so applyDevMode uses the code's size
        // until they are set.
        mode.Fields = mode.Offered & (TDeviceMode::DM_ORIENTATION | TDeviceMode::DM_PAPERSIZE |
                                      TDeviceMode::DM_COPIES | TDeviceMode::DM_DEFAULTSOURCE |
                                      TDeviceMode::DM_DUPLEX);
        d->devMode = mode;
        d->devModeOwner = device;
    }
    return d->devMode;
}

void TPrinter::GetPrinter(QString* Device, QString* Driver, QString* Port, TDeviceMode** Mode) {
    TDeviceMode& mode = DevMode();
    if (Device)
        *Device = mode.DeviceName;
    if (Driver)
        *Driver = isPdf() ? QStringLiteral("PDF") : QStringLiteral("CUPS");
    if (Port)
        *Port = isPdf() ? PdfFileName() : mode.DeviceName;
    if (Mode)
        *Mode = &mode;
}

void TPrinter::SetPrinter(const QString& Device, const QString&, const QString&,
                          const TDeviceMode* Mode) {
    const QStringList names = Printers();
    const int index = int(names.indexOf(Device));
    // Unknown names are ignored. While following the default printer (-1), naming the current
    // default keeps -1, so the selection keeps following it.
    if (index >= 0 && index != m_index && !(m_index < 0 && DevMode().DeviceName == Device))
        SetPrinterIndex(index);
    if (Mode) {
        TDeviceMode& mode = DevMode();
        const std::uint32_t offered = mode.Offered;
        const QString name = mode.DeviceName;
        // Everything is taken from the caller except Offered and DeviceName, which describe the
        // device now selected, possibly just switched above.
        mode = *Mode;
        mode.Offered = offered;
        mode.DeviceName = name;
    }
}

QString TPrinter::DriverPath() const {
    if (isPdf())
        return QStringLiteral("/usr/lib/kwreport/drivers/kwpdf");
    const int index = m_index < 0 ? 0 : m_index;
    const QPrinterInfo info =
        m_index < 0 ? QPrinterInfo::defaultPrinter() : d->systemPrinters.value(index);
    return QStringLiteral("/usr/share/ppd/") + info.makeAndModel();
}

int TPrinter::Copies() const {
    // const_cast because DevMode may build a fresh mode for a newly selected device.
    return const_cast<TPrinter*>(this)->DevMode().Copies;
}

void TPrinter::SetCopies(int Value) {
    TDeviceMode& mode = DevMode();
    // Clamped whatever MaxCopies says: 0 becomes 1, and 20000 becomes 9999, which fits the 16-bit
    // field.
    mode.Copies = std::int16_t(std::clamp(Value, 1, 9999));
    mode.Fields |= TDeviceMode::DM_COPIES;
}

int TPrinter::MaxCopies() const {
    if (isPdf())
        return kPdfMaxCopies;
    // CUPS is asked again on each call; nothing is cached.
    return systemMaxCopies(const_cast<TPrinter*>(this)->DevMode().DeviceName, kPdfMaxCopies);
}

// System printers ignore the arguments and give the printable area. For PDF, screen pixels are
// scaled to printer dots in 64 bits before clamping: 794 at 96 and 600 per inch gives 476400 / 96
// = 4962.
QRect TPrinter::SheetRect(int Width, int Height) const {
    if (!isPdf())
        return QRect(0, 0, PageWidth(), PageHeight());
    const std::int64_t dpi = GetDeviceCaps(LOGPIXELSX);
    const std::int64_t screen = ScreenDeviceCaps(LOGPIXELSX);
    return QRect(0, 0, int(std::clamp<std::int64_t>(Width * dpi / screen, 0, INT_MAX)),
                 int(std::clamp<std::int64_t>(Height * dpi / screen, 0, INT_MAX)));
}

QString TPrinter::outputFileName() const {
    // An output name set on this object wins over the process-wide one.
    return m_outputFileName.isEmpty() ? PdfFileName() : m_outputFileName;
}

QString TPrinter::PdfFileName() {
    if (pdfFileName().isEmpty())
        return QDir::temp().filePath(QStringLiteral("kwreport-print.pdf"));
    return pdfFileName();
}

void TPrinter::SetPdfFileName(const QString& FileName) {
    pdfFileName() = FileName;
}

void TPrinter::applyDevMode() const {
    // const so that size queries can apply the mode lazily; the caches live behind d, and DevMode
    // needs a non-const object.
    auto* self = const_cast<TPrinter*>(this);
    const TDeviceMode& mode = self->DevMode();
    // Created before the printing check, so d->printer exists after every call; GetDeviceCaps
    // dereferences it.
    if (!d->printer) {
        d->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    QPrinter& p = *d->printer;
    // Mode changes made during a job wait for its end, so the job's cached sizes stay valid.
    if (m_printing)
        return; // a running job keeps its settings
    if (d->applied && d->applied->mode == mode && d->applied->pdf == isPdf())
        return;
    d->applied = Impl::Applied{mode, isPdf()};
    // The next GetDeviceCaps reads the new layout.
    d->sizes.reset();
    if (isPdf()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setResolution(kPdfDpi);
    } else {
        p.setOutputFormat(QPrinter::NativeFormat);
        p.setPrinterName(mode.DeviceName);
    }
    // Paper: the code's size, the explicit width and length where they are set.
    QSize tenths = paperSizeOfCode(mode.offers(TDeviceMode::DM_PAPERSIZE) ? mode.PaperSize : 9);
    if (!tenths.isValid())
        tenths = QSize(2100, 2970);
    if ((mode.Fields & TDeviceMode::DM_PAPERWIDTH) && mode.PaperWidth > 0)
        tenths.setWidth(mode.PaperWidth);
    if ((mode.Fields & TDeviceMode::DM_PAPERLENGTH) && mode.PaperLength > 0)
        tenths.setHeight(mode.PaperLength);
    const bool landscape = mode.offers(TDeviceMode::DM_ORIENTATION) &&
                           mode.Orientation == TDeviceMode::DMORIENT_LANDSCAPE;
    // ExactMatch keeps the size as given instead of snapping it to a nearby standard size.
    const QPageSize pageSize(QSizeF(tenths.width() / 10.0, tenths.height() / 10.0),
                             QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    QPageLayout layout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // PDF keeps zero margins so the printable area is the whole sheet; system printers get the
    // driver's minimum margins as the printable area's offsets.
    if (!isPdf()) {
        const QMarginsF minimum = layout.minimumMargins();
        layout.setMargins(minimum);
    }
    p.setPageLayout(layout);
    p.setFullPage(false);
    if (mode.offers(TDeviceMode::DM_COPIES))
        p.setCopyCount(std::max<int>(1, mode.Copies));
    if (mode.offers(TDeviceMode::DM_DUPLEX))
        p.setDuplex(mode.Duplex == TDeviceMode::DMDUP_VERTICAL     ? QPrinter::DuplexLongSide
                    : mode.Duplex == TDeviceMode::DMDUP_HORIZONTAL ? QPrinter::DuplexShortSide
                                                                   : QPrinter::DuplexNone);
    if (mode.offers(TDeviceMode::DM_DEFAULTSOURCE)) {
        // Indexed by the DefaultSource code; codes outside 0..15 give QPrinter::Auto.
        static const QPrinter::PaperSource sources[] = {
            QPrinter::Auto,           QPrinter::OnlyOne,     QPrinter::Lower,
            QPrinter::Middle,         QPrinter::Manual,      QPrinter::Envelope,
            QPrinter::EnvelopeManual, QPrinter::Auto,        QPrinter::Tractor,
            QPrinter::SmallFormat,    QPrinter::LargeFormat, QPrinter::LargeCapacity,
            QPrinter::Auto,           QPrinter::Auto,        QPrinter::Cassette,
            QPrinter::FormSource};
        const int code = mode.DefaultSource;
        p.setPaperSource(code >= 0 && code < 16 ? sources[code] : QPrinter::Auto);
    }
}

// The reverse of applyDevMode, after something such as the setup dialog has edited the Qt printer.
// An id whose table size lies within 2 tenths of the layout on both sides is stored as a code, and
// explicit sizes are cleared; any other size is stored as code 256 with explicit width and length
// in tenths.
void TPrinter::ReadQtPrinter() {
    if (!d->printer)
        return;
    TDeviceMode& mode = DevMode();
    const QPageLayout layout = d->printer->pageLayout();
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    const int id = layout.pageSize().windowsId();
    mode.Orientation = layout.orientation() == QPageLayout::Landscape
                           ? TDeviceMode::DMORIENT_LANDSCAPE
                           : TDeviceMode::DMORIENT_PORTRAIT;
    const QSize known = paperSizeOfCode(id);
    const QSize tenths(int(std::lround(mm.width() * 10)), int(std::lround(mm.height() * 10)));
    if (known.isValid() && std::abs(known.width() - tenths.width()) <= 2 &&
        std::abs(known.height() - tenths.height()) <= 2) {
        mode.PaperSize = std::int16_t(id);
        mode.Fields &= ~(TDeviceMode::DM_PAPERWIDTH | TDeviceMode::DM_PAPERLENGTH);
    } else {
        mode.PaperSize = 256;
        mode.PaperWidth = std::int16_t(tenths.width());
        mode.PaperLength = std::int16_t(tenths.height());
        mode.Fields |= TDeviceMode::DM_PAPERWIDTH | TDeviceMode::DM_PAPERLENGTH;
    }
    mode.Copies = std::int16_t(d->printer->copyCount());
    if (mode.offers(TDeviceMode::DM_DUPLEX)) {
        const QPrinter::DuplexMode duplex = d->printer->duplex();
        mode.Duplex = duplex == QPrinter::DuplexLongSide    ? TDeviceMode::DMDUP_VERTICAL
                      : duplex == QPrinter::DuplexShortSide ? TDeviceMode::DMDUP_HORIZONTAL
                                                            : TDeviceMode::DMDUP_SIMPLEX;
    }
}

QPrinter* TPrinter::QtPrinter() {
    // The caller may change the Qt printer behind the device mode's back.
    d->applied.reset();
    applyDevMode();
    // Reset again so the next applyDevMode overwrites the caller's changes unless ReadQtPrinter
    // has copied them into the mode first.
    d->applied.reset();
    return d->printer.get();
}

int TPrinter::GetDeviceCaps(int Index) const {
    applyDevMode();
    // Computed once per applied mode; every later query reads the cache.
    if (!d->sizes) {
        QPrinter& p = *d->printer;
        const int dpi = p.resolution();
        // Millimetres to dots without the detour through points that Qt's own pixel
        // rectangles take, so that A4 is 4961 x 7016 dots at 600 per inch.
        const QPageLayout layout = p.pageLayout();
        const QRectF full = layout.fullRect(QPageLayout::Millimeter);
        const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
        // Each edge is rounded on its own, so a 5 mm margin at 600 per inch is 118 dots. The
        // printable width is the paper minus both rounded margins, so left, width and right always
        // add up to the paper.
        const auto dots = [dpi](double mm) { return int(std::lround(mm * dpi / 25.4)); };
        const QRect paper(0, 0, dots(full.width()), dots(full.height()));
        const QRect printable(dots(margins.left()), dots(margins.top()),
                              paper.width() - dots(margins.left()) - dots(margins.right()),
                              paper.height() - dots(margins.top()) - dots(margins.bottom()));
        // The whole-point sheet becomes the PDF page size in beginPdfSheet.
        d->sizes = Impl::Sizes{dpi, paper, printable, layout.fullRectPoints().size()};
    }
    const int dpi = d->sizes->dpi;
    const QRect& paper = d->sizes->paper;
    const QRect& printable = d->sizes->printable;
    switch (Index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return dpi;
    case PHYSICALWIDTH:
        return paper.width();
    case PHYSICALHEIGHT:
        return paper.height();
    case PHYSICALOFFSETX:
        return printable.left();
    case PHYSICALOFFSETY:
        return printable.top();
    case HORZRES:
        return printable.width();
    case VERTRES:
        return printable.height();
    case HORZSIZE:
        // Millimetres of the printable area: 4961 dots at 600 per inch give 210.
        return int(std::lround(printable.width() * 25.4 / dpi));
    case VERTSIZE:
        return int(std::lround(printable.height() * 25.4 / dpi));
    case BITSPIXEL:
        return 24;
    case PLANES:
        return 1;
    // Indexes not handled here report 0.
    default:
        return 0;
    }
}

void TPrinter::BeginDoc() {
    if (m_printing)
        throw EPrinter(QStringLiteral("Printing in progress"));
    applyDevMode();
    if (isPdf()) {
        // A file that cannot be written is a file error for the caller to report (the
        // writer names it), not a printer failure that ends the job quietly.
        TPdfDocumentInfo info = m_documentInfo;
        info.Title = m_title;
        // beginPdfSheet dereferences d->sizes, so this call must come first.
        GetDeviceCaps(LOGPIXELSX); // the sheet's sizes, read once for the job
        d->pdf = std::make_unique<TPdfWriter>(outputFileName(), info, PdfPrinterOptions());
        d->beginPdfSheet();
        // Set only after the writer and first page exist, so a throw above leaves the printer not
        // printing.
        m_printing = true;
        m_aborted = false;
        m_page = 1;
        return;
    }
    QPrinter& p = *d->printer;
    p.setDocName(m_title);
    d->painter = std::make_unique<QPainter>();
    // Beginning a painter on the QPrinter starts the system job; on failure no job is running.
    if (!d->painter->begin(&p)) {
        d->painter.reset();
        throw EPrinter(
            QStringLiteral("Printer \"%1\" cannot start the job").arg(DevMode().DeviceName));
    }
    d->canvas = std::make_unique<TPainterCanvas>(d->painter.get(), p.resolution());
    m_printing = true;
    m_aborted = false;
    m_page = 1;
}

void TPrinter::NewPage() {
    if (!m_printing)
        throw EPrinter(QStringLiteral("Printer is not currently printing"));
    if (d->pdf) {
        // Ending a page may write the pages before it: a file that fails then is a printer
        // error naming the file, as for the end of the job.
        try {
            // Printer errors pass unchanged; other library exceptions become printer errors
            // carrying their message.
            d->beginPdfSheet();
        } catch (const EPrinter&) {
            throw;
        } catch (const Exception& e) {
            throw EPrinter(e.Message());
        }
    } else {
        // The painter stays active across system pages; only the canvas around it is rebuilt.
        d->canvas.reset();
        d->printer->newPage();
        d->canvas = std::make_unique<TPainterCanvas>(d->painter.get(), d->printer->resolution());
    }
    ++m_page;
}

void TPrinter::EndDoc() {
    if (!m_printing)
        throw EPrinter(QStringLiteral("Printer is not currently printing"));
    d->canvas.reset();
    // The painter must end before Finish, which ends the last page and its device.
    d->painter->end();
    d->painter.reset();
    // Cleared before Finish, so a failing file still leaves the printer not printing.
    m_printing = false;
    if (d->pdf) {
        // The writer is freed also when finishing fails: no file is left then.
        const std::unique_ptr<TPdfWriter> pdf = std::move(d->pdf);
        try {
            pdf->Finish();
        } catch (const Exception& e) {
            throw EPrinter(e.Message());
        }
    }
}

void TPrinter::Abort() {
    if (!m_printing)
        return;
    d->canvas.reset();
    if (d->pdf) {
        // The painter goes before the writer, whose destruction drops the current page's device.
        d->painter.reset();
        // The writer drops the file it was writing; a file that stood at the target before
        // the job is left as it was.
        d->pdf.reset();
        m_printing = false;
        m_aborted = true;
        return;
    }
    // Cancels the system job; the painter is ended only if it is still active.
    d->printer->abort();
    if (d->painter->isActive())
        d->painter->end();
    d->painter.reset();
    m_printing = false;
    m_aborted = true;
}

TCanvas* TPrinter::Canvas() {
    if (!m_printing)
        throw EPrinter(QStringLiteral("Printer is not currently printing"));
    return d->canvas.get();
}

namespace {
// Owns the shared printer; replacing it destroys the old one, which aborts any job it was running.
std::unique_ptr<TPrinter>& printerObject() {
    static std::unique_ptr<TPrinter> printer;
    return printer;
}
} // namespace

TPrinter* Printer() {
    auto& p = printerObject();
    if (!p)
        p = std::make_unique<TPrinter>();
    return p.get();
}

// Takes ownership of NewPrinter. Passing nullptr makes the next Printer() call, here right away,
// build a fresh default printer.
TPrinter* SetPrinter(TPrinter* NewPrinter) {
    printerObject().reset(NewPrinter);
    return Printer();
}

bool ExecutePrinterSetupDialog(TPrinter* Printer, QWidget* Parent) {
    QPrinter* printer = Printer->QtPrinter();
    QPageSetupDialog dialog(printer, Parent);
    // On cancel the mode is unchanged, and the next applyDevMode overwrites the dialog's edits
    // because QtPrinter cleared the applied state.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Printer->ReadQtPrinter();
    return true;
}

} // namespace kw
