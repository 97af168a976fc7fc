#pragma once

#include "platform/core/Exceptions.h"
#include "platform/graphics/Canvas.h"
#include "platform/printers/PdfFile.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QPrinter;

namespace kw {

// Errors of the printer object ("Printing in progress", "Printer is not currently printing").
class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// The settings a printer driver keeps for a job: the paper, its orientation and source,
// duplex printing and the number of copies. Fields says which members the driver offers
// and which were set; sizes are tenths of a millimetre.
struct TDeviceMode {
    enum FieldFlag : std::uint32_t {
        DM_ORIENTATION = 0x1,
        DM_PAPERSIZE = 0x2,
        DM_PAPERLENGTH = 0x4,
        DM_PAPERWIDTH = 0x8,
        DM_COPIES = 0x100,
        DM_DEFAULTSOURCE = 0x200,
        DM_DUPLEX = 0x1000,
    };
    enum : std::int16_t { DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2 };
    enum : std::int16_t { DMDUP_SIMPLEX = 1, DMDUP_VERTICAL = 2, DMDUP_HORIZONTAL = 3 };

    QString DeviceName;
    std::uint32_t Fields = 0;
    std::int16_t Orientation = DMORIENT_PORTRAIT;
    std::int16_t PaperSize = 9; // paper code (9: A4)
    std::int16_t PaperLength = 0;
    std::int16_t PaperWidth = 0;
    std::int16_t Copies = 1;
    std::int16_t DefaultSource = 7; // automatic
    std::int16_t Duplex = DMDUP_SIMPLEX;

    // Fields the driver offers (what it was created with); a field outside it is ignored.
    std::uint32_t Offered = 0;
    bool offers(std::uint32_t field) const { return Offered & field; }
    bool operator==(const TDeviceMode&) const = default;
};

// Width and height in tenths of a millimetre of a paper code; an invalid size for codes
// without a known size.
QSize paperSizeOfCode(int code);

// The printer: the list of printers, the selected one with its device mode and device
// capabilities, and the print job (title, copies, pages, canvas). Besides the system's
// printers the list always ends with "PDF file", whose jobs are written to PdfFileName.
class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    QStringList Printers() const;
    // -1 selects the default printer.
    int PrinterIndex() const { return m_index; }
    void SetPrinterIndex(int Value);
    // The name of the "PDF file" printer and its index.
    static QString PdfPrinterName();
    int PdfPrinterIndex() const;

    // Device name, driver name and port of the selected printer, and its device mode.
    void GetPrinter(QString* Device, QString* Driver, QString* Port, TDeviceMode** DevMode);
    // Selects the printer of that device name and gives it the device mode.
    void SetPrinter(const QString& Device, const QString& Driver, const QString& Port,
                    const TDeviceMode* DevMode);
    TDeviceMode& DevMode();
    // The driver's path ("driver information"), of which callers keep the file name.
    QString DriverPath() const;

    // Device capabilities for the paper of the device mode: PHYSICALWIDTH/HEIGHT and
    // PHYSICALOFFSETX/Y in device pixels, HORZRES/VERTRES (the printable area),
    // LOGPIXELSX/Y, HORZSIZE/VERTSIZE (millimetres of the printable area).
    int GetDeviceCaps(int Index) const;

    QString Title() const { return m_title; }
    void SetTitle(const QString& Value) { m_title = Value; }
    int Copies() const;
    void SetCopies(int Value);
    // The largest number of copies the selected printer takes for one job: what CUPS
    // reports for a system printer, 9,999 for the "PDF file" printer.
    int MaxCopies() const;

    // The document properties of the next job; the "PDF file" printer writes them, with the
    // job's title, into the file's information dictionary.
    void SetDocumentInfo(const TPdfDocumentInfo& Info) { m_documentInfo = Info; }
    const TPdfDocumentInfo& DocumentInfo() const { return m_documentInfo; }

    // True when the selected printer is the "PDF file" printer.
    bool IsPdfFile() const { return isPdf(); }
    // Where a page picture of Width x Height screen pixels goes on the sheet, in device
    // pixels: a PDF file has no unprintable border and takes the page at its own size; a
    // real printer gets it stretched over its printable area.
    QRect SheetRect(int Width, int Height) const;

    // The file the "PDF file" printer writes (set by the application; a file in the
    // temporary folder until then).
    static QString PdfFileName();
    static void SetPdfFileName(const QString& FileName);
    // A file for this printer object's "PDF file" jobs alone; empty: PdfFileName().
    void SetOutputFileName(const QString& FileName) { m_outputFileName = FileName; }

    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    bool Printing() const { return m_printing; }
    bool Aborted() const { return m_aborted; }
    int PageNumber() const { return m_page; }
    // Canvas of the page being printed (device pixels, origin at the printable area).
    TCanvas* Canvas();
    int PageWidth() const { return GetDeviceCaps(HORZRES); }
    int PageHeight() const { return GetDeviceCaps(VERTRES); }

    // The Qt printer set up from the device mode (for the platform's dialogs).
    QPrinter* QtPrinter();
    // Reads paper, orientation, source, duplex and copies back from the Qt printer (after
    // a setup dialog changed it).
    void ReadQtPrinter();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    void applyDevMode() const;
    bool isPdf() const;
    int m_index = -1;
    QString outputFileName() const;
    QString m_title;
    QString m_outputFileName;
    TPdfDocumentInfo m_documentInfo;
    bool m_printing = false;
    bool m_aborted = false;
    int m_page = 0;
};

// The process's printer object.
TPrinter* Printer();
// Replaces the process's printer object (the old one is freed); returns the new one.
TPrinter* SetPrinter(TPrinter* NewPrinter);

// The platform's printer-setup dialog on the printer object: returns true when the user
// pressed OK (the device mode then holds the choices).
bool ExecutePrinterSetupDialog(TPrinter* Printer, QWidget* Parent = nullptr);

} // namespace kw
