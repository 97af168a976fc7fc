// The picture filters: every record of the pages played again into one new recording.

#include "export/ExportMetafile.h"

#include "export/ExportSupport_p.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/WmfWriter.h"

#include <QtEndian>

#include <algorithm>

namespace kw {

// Where the recording of a file of many pages goes: into the output as it is made, the
// enhanced records as they are or converted to Windows records, with the header completed
// in place at the end. After a failed write, or once the export is abandoned, nothing more
// is written.
class TKwRExportToEMF::FileSink : public TMetafileSink {
public:
    FileSink(const QString& FileName, TKwRLangID Language, bool Enhanced, int Width, int Height)
        : m_out(FileName, Language) {
        if (!Enhanced)
            m_wmf = std::make_unique<WmfStreamWriter>(
                Width, Height, [this](const char* data, qsizetype size) { write(data, size); });
    }

    const QString& FileName() const { return m_out.FileName(); }
    void Close() { m_closed = true; }
    void Commit() {
        if (m_closed)
            return;
        m_closed = true;
        m_out.Commit();
    }

    void Write(const char* Data, qsizetype Size) override {
        if (m_closed)
            return;
        if (!m_wmf) {
            write(Data, Size);
            return;
        }
        // The recorder hands over whole records.
        qsizetype at = 0;
        while (Size - at >= 8) {
            EmfRecord record;
            record.Type = qFromLittleEndian<quint32>(Data + at);
            record.Size = qFromLittleEndian<quint32>(Data + at + 4);
            record.Data = reinterpret_cast<const unsigned char*>(Data + at);
            if (record.Size < 8 || record.Size > Size - at)
                break;
            m_wmf->Record(record);
            at += record.Size;
        }
    }

    void Finish(const char* Header, qsizetype Size) override {
        if (m_closed)
            return;
        if (!m_wmf) {
            writeAt(Header, Size);
            return;
        }
        const QByteArray headers = m_wmf->Finish();
        writeAt(headers.constData(), headers.size());
    }

private:
    void write(const char* Data, qsizetype Size) {
        try {
            m_out.Write(Data, Size);
        } catch (...) {
            m_closed = true;
            throw;
        }
    }
    void writeAt(const char* Data, qsizetype Size) {
        try {
            m_out.WriteAt(0, Data, Size);
        } catch (...) {
            m_closed = true;
            throw;
        }
    }

    exportsupport::OutputFile m_out;
    std::unique_ptr<WmfStreamWriter> m_wmf;
    bool m_closed = false;
};

TKwRExportToEMF::TKwRExportToEMF() = default;

TKwRExportToEMF::~TKwRExportToEMF() {
    // An export that did not finish writes nothing more while its recording is closed.
    if (m_sink)
        m_sink->Close();
    m_canvas.reset();
}

void TKwRExportToEMF::startRecording() {
    m_canvas.reset();
    m_picture = std::make_unique<TMetafile>();
    m_picture->SetWidth(Width);
    m_picture->SetHeight(Height);
    m_picture->SetEnhanced(EnhancedOutput());
    m_canvas =
        std::make_unique<TMetafileCanvas>(m_picture.get(), nullptr, GetGeneratorText(), Title);
    if (m_sink)
        m_canvas->SetSink(m_sink.get());
}

void TKwRExportToEMF::BeginExport() {
    startRecording();
}

void TKwRExportToEMF::EndExport() {
    if (m_sink)
        m_sink->Close();
    m_canvas.reset();
    m_picture.reset();
    m_sink.reset();
}

void TKwRExportToEMF::PrepareFile(const QString& FileName) {
    // A file of many pages is written as it is recorded. Without a frame size the picture
    // takes the size of its drawing, known only at its end: it is then recorded whole.
    if (m_sink)
        m_sink->Close();
    m_canvas.reset();
    m_sink.reset();
    if (Width > 0 && Height > 0)
        m_sink = std::make_unique<FileSink>(FileName, Language, EnhancedOutput(), Width, Height);
    startRecording();
}

void TKwRExportToEMF::BeginPage(int, int) {
    if (m_picture)
        m_picture->SetEnhanced(EnhancedOutput());
}

void TKwRExportToEMF::ProcessRecord(EmfHandleTable&, const EmfRecord& Record, int) {
    if (!m_canvas)
        return;
    // Each page in a saved state of its own, its drawing moved to its place in the frame.
    if (Record.Type == EMR_HEADER) {
        m_canvas->SaveDC();
        m_canvas->SetViewportOrg(QPoint(OffsetX, OffsetY));
        m_canvas->BeginPlay();
    } else if (Record.Type == EMR_EOF) {
        m_canvas->RestoreDC(-1);
    } else if (Record.Type == EMR_SETVIEWPORTORGEX) {
        // The page's own origin, moved with the page.
        const auto place = [](std::int64_t value, int offset) {
            return int(std::clamp<std::int64_t>(value + offset, -(1 << 26), 1 << 26));
        };
        m_canvas->SetViewportOrg(
            QPoint(place(Record.i32(8), OffsetX), place(Record.i32(12), OffsetY)));
    } else {
        m_canvas->PlayRecord(Record);
    }
}

void TKwRExportToEMF::SaveToFile(const QString& FileName) {
    if (!m_picture)
        return;
    if (m_sink && m_sink->FileName() == FileName) {
        m_canvas->Finish(); // completes the header in the file
        m_sink->Commit();
        m_canvas.reset();
        m_sink.reset();
    } else {
        m_canvas.reset(); // ends the recording
        m_picture->SetEnhanced(EnhancedOutput());
        exportsupport::writeFile(
            FileName, m_picture->Enhanced() ? m_picture->Data() : m_picture->ToWmf(), Language);
    }
    FileWritten(FileName);
    startRecording();
}

} // namespace kw
