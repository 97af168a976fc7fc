#include "auto/KwRAuto.h"

#include "auto/KwRAuto_p.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileErrors.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/OemCodePage.h"
#include "print/KwProces.h"
#include "print/KwRPESet.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>

namespace kw {

QString autoreport::decodeTextLine(const QByteArray& bytes, TCodePage codePage) {
    // The OEM code page is the one the worksheet exports write in too.
    if (codePage == cpASCII)
        return decodeCodePage(bytes, oemCodePage());
    // Text written on this system is UTF-8; anything else is taken in the ANSI code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeCodePage(bytes, ansiCodePage());
}

// ---------------------------------------------------------------------------------------
// TKwPrintText

TKwPrintText::TKwPrintText(TComponent* AOwner) : TKwAutoPrint(AOwner) {}

TKwPrintText::~TKwPrintText() = default;

bool TKwPrintText::chooseFile() {
    const TKwRLangID language = CurrentLanguage();
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(LoadLangString(language, 2058));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // "Caption|pattern" pairs; "*.*" names every file here.
    const QStringList parts = LoadLangString(language, 2056).split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
        filters << parts[i] + QLatin1String(" (") +
                       pattern.replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    }
    dialog.setNameFilters(filters);
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        m_fileName.clear();
        return false;
    }
    m_fileName = dialog.selectedFiles().constFirst();
    return !m_fileName.isEmpty();
}

namespace {

// A file with a NUL byte among its first bytes is no text file.
constexpr qint64 kTextProbeBytes = 64 * 1024;

// The end of the part of Line from Start that fits in Width: whole characters only, and at
// least one, so that every bar moves on.
qsizetype sliceEnd(const FontMetrics& Metrics, QStringView Line, qsizetype Start, int Width) {
    double x = 0;
    qsizetype end = Start;
    while (end < Line.size()) {
        const qsizetype units =
            Line[end].isHighSurrogate() && end + 1 < Line.size() && Line[end + 1].isLowSurrogate()
                ? 2
                : 1;
        x += characterAdvance(Metrics, Line, end);
        if (std::lround(x) > Width && end > Start)
            break;
        end += units;
    }
    return end;
}

} // namespace

std::vector<QString> TKwPrintText::readLines() const {
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CannotOpenFile(m_fileName, file.errorString());
    if (file.peek(kTextProbeBytes).contains('\0'))
        throw EInOutError(QStringLiteral("\"%1\" is not a text file: it holds NUL bytes.")
                              .arg(QFileInfo(m_fileName).absoluteFilePath()));
    std::vector<QString> lines;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
            throw EInOutError(file.errorString());
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        lines.push_back(autoreport::decodeTextLine(bytes, m_codePage));
    }
    return lines;
}

void TKwPrintText::Generate() {
    TKwAutoPrint::Generate();
    if (m_fileName.isEmpty() && !chooseFile())
        return;
    SetCurPage(-1);
    SetCurBar(0);
    BeginDoc();
    StartPage(false);

    // The lines are read once; every bar prints them again from the start.
    const std::vector<QString> lines = readLines();
    // Without word wrap each bar shows the part of every line that fits its width, and the
    // next bar goes on from there.
    std::vector<qsizetype> shown(WordWrap() ? 0 : lines.size(), 0);
    while (true) {
        const int printable = PrintableWidth();
        bool anotherBar = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (ProgressCancelled())
                break;
            TCanvas* canvas = Canvas();
            if (PageStarted) {
                PageStarted = false;
                canvas->SetFont(Font());
            }
            const TPageInfo* page = CurrentPageInfo();
            const int left = page->LeftMargin;
            const int right = page->PageWidth() - page->RightMargin;
            // The text is data: an "&" is printed as it stands. A wrapped line is printed
            // line by line, so that one taller than the page goes on on the next page.
            const std::uint32_t flags = DT_LEFT | DT_NOPREFIX;
            QStringList pieces;
            if (WordWrap()) {
                pieces =
                    canvas->TextLines(lines[i], right - left, flags | autoreport::wrapFlags(true));
            } else {
                const qsizetype start = shown[i];
                const qsizetype end = sliceEnd(canvas->Metrics(), lines[i], start, printable);
                pieces << lines[i].mid(start, end - start);
                shown[i] = end;
                if (end < lines[i].size())
                    anotherBar = true;
            }
            for (const QString& piece : std::as_const(pieces)) {
                canvas = Canvas();
                if (PageStarted) {
                    PageStarted = false;
                    canvas->SetFont(Font());
                }
                FillToTextHeight = true;
                const int height =
                    DrawAutoText(canvas, piece.isEmpty() ? QStringLiteral(" ") : piece, flags,
                                 QRect(left, CurrentY, right - left, BottomY - CurrentY));
                FillToTextHeight = false;
                CurrentY += height;
                if (CurrentY + height >= BottomY)
                    StartPage(false);
            }
        }
        if (!anotherBar || ProgressCancelled())
            break;
        StartPage(true);
    }
    EndDoc();
    SetCurPage(0);
    SetCurBar(0);
}

} // namespace kw
