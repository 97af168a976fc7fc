// The vector PDF filter: the page pictures rebuilt record by record and written through the
// "PDF file" printer's path, so a PDF looks the same whether printed or exported.

#include "export/ExportVectorPdf.h"

#include "export/ExportSupport_p.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Metafile.h"
#include "print/PrintKw.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace kw {

// The document of one output file: made in a new file of its own next to the output, page by
// page, and copied over the output only once it is complete, so that a file that cannot be
// written is reported as such and an existing file stays as it was.
struct TKwRExportToVectorPDF::Document {
    Document(const QString& FileName, const TKwRExportToVectorPDF& Filter)
        : out(FileName, Filter.Language),
          made(QFileInfo(FileName).absolutePath() + QLatin1Char('/') +
               QFileInfo(FileName).fileName() + QStringLiteral(".XXXXXX.tmp")) {
        if (!made.open())
            throw EFCreateError(exportsupport::createErrorText(
                made.fileTemplate(), made.errorString(), Filter.Language));
        made.close();
        TKwProperty properties;
        properties.SetTitle(Filter.Title);
        properties.SetAuthor(Filter.Author);
        properties.SetSubject(Filter.Subject);
        properties.SetKeywords(Filter.Keywords);
        pages = std::make_unique<TPdfPageWriter>(made.fileName(), properties,
                                                 Filter.GetGeneratorText());
    }

    void Add(std::shared_ptr<TMetafile> Picture) {
        TPageInfo page(std::move(Picture));
        page.SetPageWidth(page.Metafile()->Width());
        page.SetPageHeight(page.Metafile()->Height());
        pages->AddPage(page);
    }

    void Commit(TKwRLangID Language) {
        pages->Finish();
        pages.reset();
        QFile document(made.fileName());
        if (!document.open(QIODevice::ReadOnly))
            throw EInOutError(
                exportsupport::writeErrorText(out.FileName(), document.errorString(), Language));
        for (;;) {
            const QByteArray chunk = document.read(1 << 16);
            if (chunk.isEmpty())
                break;
            out.Write(chunk);
        }
        out.Commit();
    }

    exportsupport::OutputFile out;
    QTemporaryFile made;
    std::unique_ptr<TPdfPageWriter> pages;
};

TKwRExportToVectorPDF::TKwRExportToVectorPDF() = default;
TKwRExportToVectorPDF::~TKwRExportToVectorPDF() = default;

void TKwRExportToVectorPDF::BeginPage(int, int) {
    m_page.clear();
}

void TKwRExportToVectorPDF::PrepareFile(const QString& FileName) {
    m_document.reset();
    m_pictures.clear();
    m_document = std::make_unique<Document>(FileName, *this);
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
    m_page.clear();
    // A file of many pages gets each page as it comes; a file of its own waits for its name.
    if (m_document)
        m_document->Add(std::move(picture));
    else
        m_pictures.push_back(std::move(picture));
}

void TKwRExportToVectorPDF::SaveToFile(const QString& FileName) {
    std::unique_ptr<Document> document;
    if (m_document && m_document->out.FileName() == FileName) {
        document = std::move(m_document);
    } else {
        m_document.reset();
        document = std::make_unique<Document>(FileName, *this);
        for (auto& picture : m_pictures)
            document->Add(std::move(picture));
    }
    m_pictures.clear();
    document->Commit(Language);
    FileWritten(FileName);
}

} // namespace kw
