#include "auto/KwRAuto.h"

#include "platform/core/Exceptions.h"
#include "platform/graphics/Canvas.h"
#include "print/KwProces.h"
#include "print/KwRPESet.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringDecoder>

namespace kw {

int oemCodePageFor(int AnsiCodePage) {
    return AnsiCodePage == 1251 ? 866 : 437;
}

// ---------------------------------------------------------------------------------------
// TKwPrintText

TKwPrintText::TKwPrintText(TComponent* AOwner) : TKwAutoPrint(AOwner) {}

TKwPrintText::~TKwPrintText() = default;

QString TKwPrintText::DecodeLine(const QByteArray& Bytes) const {
    if (m_codePage == cpASCII)
        return decodeCodePage(Bytes, oemCodePageFor(ansiCodePage()));
    // Text written on this system is UTF-8; anything else is taken in the ANSI
    // code page.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(Bytes);
    if (!utf8.hasError())
        return text;
    return decodeCodePage(Bytes, ansiCodePage());
}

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

void TKwPrintText::Generate() {
    TKwAutoPrint::Generate();
    if (m_fileName.isEmpty() && !chooseFile())
        return;
    SetCurPage(-1);
    SetCurBar(0);
    BeginDoc();
    StartPage(false);

    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(QFileInfo(m_fileName).absoluteFilePath(), file.errorString()));
    // The lines are read once; every bar prints them again from the start.
    std::vector<QString> lines;
    while (!file.atEnd()) {
        QByteArray bytes = file.readLine();
        if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
            throw EInOutError(file.errorString());
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        lines.push_back(DecodeLine(bytes));
    }
    file.close();

    TCanvas* canvas = Canvas();
    while (true) {
        const int printable = PrintableWidth();
        bool anotherBar = false;
        int widest = 0;
        for (const QString& source : lines) {
            if (ProgressCancelled())
                break;
            canvas = Canvas();
            if (PageStarted) {
                PageStarted = false;
                canvas->SetFont(Font());
            }
            QString line = source;
            if (!WordWrap() && CurBar() > 0) {
                // Drop what the earlier bars showed: the shortest start that is as wide
                // as the bars before this one.
                const long long shown = (long long)printable * CurBar();
                const FontMetrics& metrics = canvas->Metrics();
                double x = 0;
                qsizetype k = 0;
                while (k < line.size() && x < shown)
                    x += metrics.advance(line[k++].unicode());
                line = x >= shown ? line.mid(k) : QString();
            }
            const int width = canvas->TextWidth(line);
            if (width > widest) {
                widest = width;
                if (width > printable && !WordWrap())
                    anotherBar = true;
            }
            const TPageInfo* page = CurrentPageInfo();
            const int left = page->LeftMargin;
            const int right = page->PageWidth() - page->RightMargin;
            FillToTextHeight = true;
            const int height =
                DrawAutoText(canvas, line.isEmpty() ? QStringLiteral(" ") : line,
                             DT_LEFT | (WordWrap() ? DT_WORDBREAK : 0u),
                             QRect(left, CurrentY, right - left, BottomY - CurrentY));
            FillToTextHeight = false;
            CurrentY += height;
            if (CurrentY + height >= BottomY)
                StartPage(false);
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
