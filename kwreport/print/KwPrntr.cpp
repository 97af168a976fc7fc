#include "print/KwPrntr.h"

#include "lang/TextIds.h"
#include "platform/graphics/Screen.h"
#include "platform/printers/Printers.h"

#include <QFileInfo>

#include <cmath>

namespace kw {

namespace {

constexpr TKwRPaperInfo kPapers[] = {
    {0, 0, 0},        {2159, 2794, 1},  {2159, 2794, 2},  {2794, 4318, 3},  {4318, 2794, 4},
    {2159, 3556, 5},  {1397, 2159, 6},  {1905, 2540, 7},  {4200, 5940, 66}, {2970, 4200, 8},
    {4200, 2970, 67}, {2100, 2970, 9},  {2100, 2970, 10}, {2970, 2100, 55}, {1480, 2100, 11},
    {2500, 3540, 12}, {1820, 2570, 13}, {2159, 3302, 14}, {2150, 2750, 15}, {2540, 3556, 16},
    {2794, 4318, 17}, {2159, 2790, 18}, {984, 2254, 19},  {1048, 2413, 20}, {1143, 2635, 21},
    {1016, 2794, 22}, {1270, 2921, 23}, {1000, 1000, 24}, {1000, 1000, 25}, {1000, 1000, 26},
    {0, 1, 256},
};

constexpr int kBinCodes[] = {0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15};

TPrinter* printerOf(TPrinter* printer) {
    return printer ? printer : Printer();
}

} // namespace

TKwRPaperInfo PaperSizeInfo(TKwRPaperSize Size) {
    return kPapers[Size];
}

int PaperBinCode(TKwRBin Bin) {
    return kBinCodes[Bin];
}

QString PaperSizeCaption(TKwRLangID Language, TKwRPaperSize Size) {
    // The captions follow the order of the sizes.
    return LoadLangString(Language, text::PaperDefaultSize + int(Size));
}

// --- TKwRPageMargins

TKwRPageMargins::TKwRPageMargins() = default;

void TKwRPageMargins::Assign(TPersistent* Source) {
    if (auto* m = qobject_cast<TKwRPageMargins*>(Source)) {
        m_byDefault = m->m_byDefault;
        m_left = m->m_left;
        m_top = m->m_top;
        m_right = m->m_right;
        m_bottom = m->m_bottom;
        return;
    }
    TPersistent::Assign(Source);
}

// --- TKwRPrinter

TKwRPrinter::TKwRPrinter() : m_margins(std::make_unique<TKwRPageMargins>()) {}

TKwRPrinter::~TKwRPrinter() = default;

void TKwRPrinter::SetPaperSize(TKwRPaperSize Value) {
    if (Value == m_paperSize)
        return;
    m_paperSize = Value;
    const TKwRPaperInfo& info = kPapers[Value];
    m_paperWidth = info.Width;
    m_paperHeight = info.Height;
}

void TKwRPrinter::Assign(TPersistent* Source) {
    if (auto* p = qobject_cast<TKwRPrinter*>(Source)) {
        m_printerIndex = p->m_printerIndex;
        m_margins->Assign(p->m_margins.get());
        m_paperSize = p->m_paperSize;
        m_paperWidth = p->m_paperWidth;
        m_paperHeight = p->m_paperHeight;
        m_orientation = p->m_orientation;
        m_outputBin = p->m_outputBin;
        m_duplex = p->m_duplex;
        return;
    }
    TPersistent::Assign(Source);
}

// Products are integers divided with truncation, as the page layout expects.
int TKwRPrinter::GetPageWidth(TPrinter* Printer) const {
    TPrinter* p = printerOf(Printer);
    const int px = std::max(1, p->GetDeviceCaps(LOGPIXELSX));
    return Screen()->PixelsPerInch() * p->GetDeviceCaps(PHYSICALWIDTH) / px;
}

int TKwRPrinter::GetPageHeight(TPrinter* Printer) const {
    TPrinter* p = printerOf(Printer);
    const int py = std::max(1, p->GetDeviceCaps(LOGPIXELSY));
    return Screen()->PixelsPerInch() * p->GetDeviceCaps(PHYSICALHEIGHT) / py;
}

// The default margin of one side in device pixels: the printer's unprintable border, or, on
// a printer that prints to the paper's edge (the "PDF file" printer), the border of a typical
// office printer, a sixth of an inch, so that reports laid out for paper keep off the edge.
static int defaultBorder(int unprintable, int devicePixelsPerInch) {
    return unprintable > 0 ? unprintable : devicePixelsPerInch / 6;
}

int TKwRPrinter::GetLeftMargin(TPrinter* Printer) const {
    TPrinter* p = printerOf(Printer);
    const int px = std::max(1, p->GetDeviceCaps(LOGPIXELSX));
    const int l = m_margins->ByDefault() ? defaultBorder(p->GetDeviceCaps(PHYSICALOFFSETX), px)
                                         : m_margins->Left();
    return std::max(0, l * Screen()->PixelsPerInch() / px);
}

int TKwRPrinter::GetTopMargin(TPrinter* Printer) const {
    TPrinter* p = printerOf(Printer);
    const int py = std::max(1, p->GetDeviceCaps(LOGPIXELSY));
    const int t = m_margins->ByDefault() ? defaultBorder(p->GetDeviceCaps(PHYSICALOFFSETY), py)
                                         : m_margins->Top();
    return std::max(0, t * Screen()->PixelsPerInch() / py);
}

int TKwRPrinter::GetRightMargin(TPrinter* Printer) const {
    TPrinter* p = printerOf(Printer);
    const int sd = Screen()->PixelsPerInch();
    const int px = std::max(1, p->GetDeviceCaps(LOGPIXELSX));
    const int offset = p->GetDeviceCaps(PHYSICALOFFSETX);
    const int left = m_margins->ByDefault() ? offset * sd / px : GetLeftMargin(p);
    int r = GetPageWidth(p) - left - sd * p->GetDeviceCaps(HORZRES) / px;
    if (!m_margins->ByDefault())
        r = std::max(r, m_margins->Right() * sd / px);
    else if (p->GetDeviceCaps(PHYSICALWIDTH) - offset - p->GetDeviceCaps(HORZRES) <= 0)
        r = defaultBorder(0, px) * sd / px;
    return std::max(0, r);
}

int TKwRPrinter::GetBottomMargin(TPrinter* Printer) const {
    TPrinter* p = printerOf(Printer);
    const int sd = Screen()->PixelsPerInch();
    const int py = std::max(1, p->GetDeviceCaps(LOGPIXELSY));
    const int offset = p->GetDeviceCaps(PHYSICALOFFSETY);
    const int top = m_margins->ByDefault() ? offset * sd / py : GetTopMargin(p);
    int b = GetPageHeight(p) - top - sd * p->GetDeviceCaps(VERTRES) / py;
    if (!m_margins->ByDefault())
        b = std::max(b, m_margins->Bottom() * sd / py);
    else if (p->GetDeviceCaps(PHYSICALHEIGHT) - offset - p->GetDeviceCaps(VERTRES) <= 0)
        b = defaultBorder(0, py) * sd / py;
    return std::max(0, b);
}

void TKwRPrinter::ApplyToPrinter(TPrinter* Printer) {
    if (!Printer)
        return;
    TDeviceMode* mode = nullptr;
    Printer->GetPrinter(&m_device, &m_driver, &m_port, &mode);
    m_devMode = mode;
    if (!mode)
        return;
    if (m_paperSize == psCustom) {
        mode->PaperWidth = std::int16_t(m_paperWidth);
        mode->PaperLength = std::int16_t(m_paperHeight);
        mode->Fields |= TDeviceMode::DM_PAPERWIDTH | TDeviceMode::DM_PAPERLENGTH;
    } else if (m_paperSize != psDefault && mode->offers(TDeviceMode::DM_PAPERSIZE)) {
        mode->PaperSize = std::int16_t(kPapers[m_paperSize].Code);
        mode->Fields |= TDeviceMode::DM_PAPERSIZE;
        // A paper from the table replaces a custom size set before.
        mode->Fields &= ~(TDeviceMode::DM_PAPERWIDTH | TDeviceMode::DM_PAPERLENGTH);
    }
    if (m_outputBin != sbDefault && mode->offers(TDeviceMode::DM_DEFAULTSOURCE)) {
        mode->DefaultSource = std::int16_t(kBinCodes[m_outputBin]);
        mode->Fields |= TDeviceMode::DM_DEFAULTSOURCE;
    }
    if (m_orientation != spoDefault && mode->offers(TDeviceMode::DM_ORIENTATION)) {
        mode->Orientation = m_orientation == spoPortrait ? TDeviceMode::DMORIENT_PORTRAIT
                                                         : TDeviceMode::DMORIENT_LANDSCAPE;
        mode->Fields |= TDeviceMode::DM_ORIENTATION;
    }
    if (m_duplex != sdDefault && mode->offers(TDeviceMode::DM_DUPLEX)) {
        mode->Duplex = std::int16_t(m_duplex);
        mode->Fields |= TDeviceMode::DM_DUPLEX;
    }
    Printer->SetPrinter(m_device, m_driver, m_port, mode);
}

void TKwRPrinter::ReadFromPrinter(TPrinter* Printer) {
    if (!Printer)
        return;
    TDeviceMode* mode = nullptr;
    Printer->GetPrinter(&m_device, &m_driver, &m_port, &mode);
    if (!mode)
        Printer->GetPrinter(&m_device, &m_driver, &m_port, &mode);
    m_devMode = mode;
    const QString driverPath = Printer->DriverPath();
    if (!driverPath.isEmpty())
        m_driver = QFileInfo(driverPath).fileName().left(63);
    if (!mode)
        return;

    m_paperSize = psDefault;
    if (mode->offers(TDeviceMode::DM_PAPERSIZE)) {
        for (int i = psDefault; i <= psCustom; ++i)
            if (kPapers[i].Code == mode->PaperSize) {
                m_paperSize = TKwRPaperSize(i);
                break;
            }
    }
    // The paper's physical size, in the tenths of a millimetre the property holds
    // everywhere else.
    const int px = std::max(1, Printer->GetDeviceCaps(LOGPIXELSX));
    const int py = std::max(1, Printer->GetDeviceCaps(LOGPIXELSY));
    m_paperWidth = int(std::lround(Printer->GetDeviceCaps(PHYSICALWIDTH) * 254.0 / px));
    m_paperHeight = int(std::lround(Printer->GetDeviceCaps(PHYSICALHEIGHT) * 254.0 / py));
    // Margins hold printer device pixels: the printer's unprintable left and top borders.
    m_margins->SetLeft(std::max(0, Printer->GetDeviceCaps(PHYSICALOFFSETX)));
    m_margins->SetTop(std::max(0, Printer->GetDeviceCaps(PHYSICALOFFSETY)));

    m_outputBin = sbFirst;
    if (mode->offers(TDeviceMode::DM_DEFAULTSOURCE)) {
        for (int i = sbFirst; i <= sbLast; ++i)
            if (kBinCodes[i] == mode->DefaultSource) {
                m_outputBin = TKwRBin(i);
                break;
            }
    }
    m_orientation = spoPortrait;
    if (mode->offers(TDeviceMode::DM_ORIENTATION) &&
        mode->Orientation == TDeviceMode::DMORIENT_LANDSCAPE)
        m_orientation = spoLandscape;
    if (mode->offers(TDeviceMode::DM_DUPLEX) && mode->Duplex >= sdDefault &&
        mode->Duplex <= sdVertical)
        m_duplex = TKwRDuplex(mode->Duplex);
}

} // namespace kw
