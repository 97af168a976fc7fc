// The vector PDF filter: the page pictures rebuilt record by record and written through the
// "PDF file" printer's path, so a PDF looks the same whether printed or exported.
#include "export/ExportSupport_p.h"
#include "export/KwRExprt.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Metafile.h"
#include "print/PrintKw.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace kw {

TKwRExportToVectorPDF::TKwRExportToVectorPDF() = default;
TKwRExportToVectorPDF::~TKwRExportToVectorPDF() = default;

void TKwRExportToVectorPDF::BeginPage(int, int) {
    m_page.clear();
}

void TKwRExportToVectorPDF::ProcessRecord(EmfHandleTable&, const EmfRecord& Record, int) {
    if (Record.Type == EMR_HEADER)
        m_page.clear();
    m_page.append(reinterpret_cast<const char*>(Record.Data), qsizetype(Record.Size));
    if (Record.Type != EMR_EOF)
        return;
    auto picture = std::make_shared<TMetafile>();
    try {
        picture->SetData(m_page);
    } catch (const Exception&) {
        // A picture that cannot be read is left out.
        m_page.clear();
        return;
    }
    m_pictures.push_back(std::move(picture));
    m_page.clear();
}

void TKwRExportToVectorPDF::SaveToFile(const QString& FileName) {
    std::vector<std::unique_ptr<TPageInfo>> pages;
    std::vector<const TPageInfo*> list;
    for (const auto& picture : m_pictures) {
        auto page = std::make_unique<TPageInfo>(picture);
        page->SetPageWidth(picture->Width());
        page->SetPageHeight(picture->Height());
        list.push_back(page.get());
        pages.push_back(std::move(page));
    }
    m_pictures.clear();
    TKwProperty properties;
    properties.SetTitle(Title);
    properties.SetAuthor(Author);
    properties.SetSubject(Subject);
    properties.SetKeywords(Keywords);
    // The document is made in a new file of its own next to the output and replaces the
    // output only once it is complete, so that a file that cannot be written is reported as
    // such and an existing file stays as it was.
    exportsupport::OutputFile out(FileName, Language);
    const QFileInfo info(FileName);
    QTemporaryFile made(info.absolutePath() + QLatin1Char('/') + info.fileName() +
                        QStringLiteral(".XXXXXX.tmp"));
    if (!made.open())
        throw EFCreateError(
            exportsupport::createErrorText(made.fileTemplate(), made.errorString(), Language));
    made.close();
    WritePagesToPdf(made.fileName(), list, properties, GetGeneratorText());
    QFile document(made.fileName());
    if (!document.open(QIODevice::ReadOnly))
        throw EInOutError(
            exportsupport::writeErrorText(FileName, document.errorString(), Language));
    for (;;) {
        const QByteArray chunk = document.read(1 << 16);
        if (chunk.isEmpty())
            break;
        out.Write(chunk);
    }
    out.Commit();
    FileWritten(FileName);
}

} // namespace kw
