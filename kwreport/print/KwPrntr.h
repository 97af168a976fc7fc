#pragma once

// Paper and printer settings of a print component: paper size, orientation, source,
// duplex and margins, written into the printer before generating and printing and read
// back after the user changed the printer; the page geometry derived from them.

#include "lang/KwLang.h"
#include "platform/classes/Persistent.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace kw {

class TPrinter;
struct TDeviceMode;

// Margins in printer device pixels, used only when ByDefault is False (ByDefault: the
// printer's unprintable borders).
class TKwRPageMargins : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(bool ByDefault READ ByDefault WRITE SetByDefault)
    Q_CLASSINFO("default:ByDefault", "True")
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_CLASSINFO("default:Left", "0")
    Q_PROPERTY(int Top READ Top WRITE SetTop)
    Q_CLASSINFO("default:Top", "0")
    Q_PROPERTY(int Right READ Right WRITE SetRight)
    Q_CLASSINFO("default:Right", "0")
    Q_PROPERTY(int Bottom READ Bottom WRITE SetBottom)
    Q_CLASSINFO("default:Bottom", "0")
public:
    TKwRPageMargins();
    bool ByDefault() const { return m_byDefault; }
    void SetByDefault(bool Value) { m_byDefault = Value; }
    int Left() const { return m_left; }
    void SetLeft(int Value) { m_left = Value; }
    int Top() const { return m_top; }
    void SetTop(int Value) { m_top = Value; }
    int Right() const { return m_right; }
    void SetRight(int Value) { m_right = Value; }
    int Bottom() const { return m_bottom; }
    void SetBottom(int Value) { m_bottom = Value; }
    void Assign(TPersistent* Source) override;

private:
    bool m_byDefault = true;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
};

class TKwRPrinter : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int PrinterIndex READ PrinterIndex WRITE SetPrinterIndex)
    Q_CLASSINFO("default:PrinterIndex", "-1")
    Q_PROPERTY(kw::TKwRPageMargins* Margins READ Margins WRITE SetMargins)
    Q_PROPERTY(TKwRPaperSize PaperSize READ PaperSize WRITE SetPaperSize)
    Q_CLASSINFO("default:PaperSize", "psDefault")
    Q_PROPERTY(int PaperSizeWidth READ PaperSizeWidth WRITE SetPaperSizeWidth)
    Q_CLASSINFO("default:PaperSizeWidth", "0")
    Q_PROPERTY(int PaperSizeHeight READ PaperSizeHeight WRITE SetPaperSizeHeight)
    Q_CLASSINFO("default:PaperSizeHeight", "0")
    Q_PROPERTY(TKwRPrinterOrientation Orientation READ Orientation WRITE SetOrientation)
    Q_CLASSINFO("default:Orientation", "spoDefault")
    Q_PROPERTY(TKwRBin OutputBin READ OutputBin WRITE SetOutputBin)
    Q_CLASSINFO("default:OutputBin", "sbDefault")
    Q_PROPERTY(TKwRDuplex Duplex READ Duplex WRITE SetDuplex)
    Q_CLASSINFO("default:Duplex", "sdDefault")
public:
    enum TKwRPaperSize {
        psDefault,
        psLetter,
        psLetterSmall,
        psTabloid,
        psLedger,
        psLegal,
        psStatement,
        psExecutive,
        psA2,
        psA3,
        psA3Transverse,
        psA4,
        psA4Small,
        psA4Transverse,
        psA5,
        psB4,
        psB5,
        psFolio,
        psQuarto,
        psQr10X14,
        psQr11X17,
        psNote,
        psEnv9,
        psEnv10,
        psEnv11,
        psEnv12,
        psEnv14,
        psCSheet,
        psDSheet,
        psESheet,
        psCustom
    };
    Q_ENUM(TKwRPaperSize)
    enum TKwRPrinterOrientation { spoDefault, spoPortrait, spoLandscape };
    Q_ENUM(TKwRPrinterOrientation)
    enum TKwRBin {
        sbDefault,
        sbFirst,
        sbUpper,
        sbLower,
        sbMiddle,
        sbManual,
        sbEnvelope,
        sbEnvManual,
        sbAuto,
        sbTractor,
        sbSmallFormat,
        sbLargeFormat,
        sbLargeCapacity,
        sbCassette,
        sbLast
    };
    Q_ENUM(TKwRBin)
    enum TKwRDuplex { sdDefault, sdNone, sdHorizontal, sdVertical };
    Q_ENUM(TKwRDuplex)

    TKwRPrinter();
    ~TKwRPrinter() override;

    int PrinterIndex() const { return m_printerIndex; }
    void SetPrinterIndex(int Value) { m_printerIndex = Value; }
    TKwRPageMargins* Margins() const { return m_margins.get(); }
    void SetMargins(TKwRPageMargins* Value) { m_margins->Assign(Value); }
    TKwRPaperSize PaperSize() const { return m_paperSize; }
    // A different value also sets PaperSizeWidth and PaperSizeHeight from the paper table.
    void SetPaperSize(TKwRPaperSize Value);
    int PaperSizeWidth() const { return m_paperWidth; }
    void SetPaperSizeWidth(int Value) { m_paperWidth = Value; }
    int PaperSizeHeight() const { return m_paperHeight; }
    void SetPaperSizeHeight(int Value) { m_paperHeight = Value; }
    TKwRPrinterOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TKwRPrinterOrientation Value) { m_orientation = Value; }
    TKwRBin OutputBin() const { return m_outputBin; }
    void SetOutputBin(TKwRBin Value) { m_outputBin = Value; }
    TKwRDuplex Duplex() const { return m_duplex; }
    void SetDuplex(TKwRDuplex Value) { m_duplex = Value; }

    void Assign(TPersistent* Source) override;

    // Page geometry in screen pixels for the current printer (Printer when given, else
    // the process's printer object).
    int GetPageWidth(TPrinter* Printer = nullptr) const;
    int GetPageHeight(TPrinter* Printer = nullptr) const;
    int GetLeftMargin(TPrinter* Printer = nullptr) const;
    int GetTopMargin(TPrinter* Printer = nullptr) const;
    int GetRightMargin(TPrinter* Printer = nullptr) const;
    int GetBottomMargin(TPrinter* Printer = nullptr) const;

    // Writes the settings into the printer's device mode.
    void ApplyToPrinter(TPrinter* Printer);
    // Reads the printer's current settings into these (nothing without a printer).
    void ReadFromPrinter(TPrinter* Printer);

    // What the printer object reported at the last ApplyToPrinter/ReadFromPrinter.
    QString DeviceName() const { return m_device; }
    QString DriverName() const { return m_driver; }
    QString PortName() const { return m_port; }

private:
    int m_printerIndex = -1;
    std::unique_ptr<TKwRPageMargins> m_margins;
    TKwRPaperSize m_paperSize = psDefault;
    int m_paperWidth = 0;
    int m_paperHeight = 0;
    TKwRPrinterOrientation m_orientation = spoDefault;
    TKwRBin m_outputBin = sbDefault;
    TKwRDuplex m_duplex = sdDefault;
    QString m_device, m_driver, m_port;
    TDeviceMode* m_devMode = nullptr;
};

using TKwRPaperSize = TKwRPrinter::TKwRPaperSize;
using TKwRPrinterOrientation = TKwRPrinter::TKwRPrinterOrientation;
using TKwRBin = TKwRPrinter::TKwRBin;
using TKwRDuplex = TKwRPrinter::TKwRDuplex;
using enum TKwRPrinter::TKwRPaperSize;
using enum TKwRPrinter::TKwRPrinterOrientation;
using enum TKwRPrinter::TKwRBin;
using enum TKwRPrinter::TKwRDuplex;

struct TKwRPaperInfo {
    int Width;  // tenths of a millimetre
    int Height; // tenths of a millimetre
    int Code;   // device-mode paper code
};
// The paper table.
TKwRPaperInfo PaperSizeInfo(TKwRPaperSize Size);
// The device-mode paper-source code of a bin (0 for sbDefault, which is not written).
int PaperBinCode(TKwRBin Bin);
// The caption of a paper size in a language (texts 1950 and following).
QString PaperSizeCaption(TKwRLangID Language, TKwRPaperSize Size);

} // namespace kw
