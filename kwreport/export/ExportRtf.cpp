// The RTF writer: one bordered table; the body goes to a temporary file first, because the
// font and colour tables in front of it are known only once the body is written.

#include "export/ExportRtf.h"

#include "export/ExportSupport_p.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Gdi.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kw {

using namespace exportsupport;

namespace {

constexpr int kMaxTableLine = 254;

// Text in the ANSI code page with RTF's own characters escaped; characters the code page
// lacks are written as Unicode control words with "?" for readers without them.
QByteArray rtfText(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('{') || ch == QLatin1Char('}')) {
            out += '\\';
            out += char(ch.unicode());
            continue;
        }
        if (ch.unicode() < 0x80) {
            out += char(ch.unicode());
            continue;
        }
        bool ok = false;
        const QByteArray bytes = encodeCodePage(QStringView(text).mid(i, 1), ansiCodePage(), &ok);
        if (ok && !bytes.isEmpty())
            out += bytes;
        else
            out += "\\u" + QByteArray::number(int(std::int16_t(ch.unicode()))) + '?';
    }
    return out;
}

QString twips(int pageUnits) {
    return QString::number((long long)(double(pageUnits) * 14.4));
}

// The table lines: entries appended to the line until it would exceed the length.
QByteArray tableLines(const QByteArray& start, const std::vector<QByteArray>& entries) {
    QByteArray out;
    QByteArray line = start;
    for (const QByteArray& entry : entries) {
        if (line.size() + entry.size() > kMaxTableLine) {
            out += line + "\r\n";
            line = entry;
        } else {
            line += entry;
        }
    }
    out += line + "}\r\n";
    return out;
}

} // namespace

// The state of one document: the output, the body waiting in a temporary file next to it,
// and the font and colour lists the body has used.
struct TKwRExportToRTF::State {
    std::unique_ptr<OutputFile> output;
    QTemporaryFile body;
    QByteArray buffer; // body text not yet in the temporary file
    QByteArray row;    // the row being collected
    QStringList fonts;
    std::vector<TColor> colors;
    bool first = true;
    int previousTop = 0;

    void writeBody(TKwRLangID language) {
        if (body.write(buffer) != buffer.size())
            throw EInOutError(writeErrorText(body.fileName(), body.errorString(), language));
        buffer.clear();
    }
};

TKwRExportToRTF::TKwRExportToRTF() = default;
TKwRExportToRTF::~TKwRExportToRTF() = default;

void TKwRExportToRTF::BeginGrid(const QString& FileName) {
    m_state = std::make_unique<State>();
    State& st = *m_state;
    st.output = std::make_unique<OutputFile>(FileName, Language);
    // The body waits in a new file of a name of its own next to the output, removed in
    // every case; no other file is touched.
    const QFileInfo info(FileName);
    st.body.setFileTemplate(info.absolutePath() + QLatin1Char('/') + info.fileName() +
                            QStringLiteral(".XXXXXX.tmp"));
    if (!st.body.open())
        throw EFCreateError(
            createErrorText(st.body.fileTemplate(), st.body.errorString(), Language));

    st.output->Write("{\\rtf1\\ansi\\ansicpg" + number(ansiCodePage()) + "\\uc1\r\n");
    QByteArray& out = st.buffer;
    const QByteArray product = rtfText(GetGeneratorText());
    out += "{\\info{\\operator " + product + "}}\r\n";
    out += "{\\header \\pard\\plain {" + product + " \\par }}\r\n";
    out += "\\par\r\n\\trowd\\trql\\trgaph0\\trleft36\r\n";
    for (std::size_t col = 1; col < Columns.size(); ++col)
        out += "\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth "
               "\\cellx" +
               twips(Columns[col]).toLatin1() + "\r\n";
    // The right border of the last column: the frame's right edge, or as far right of the
    // column's edge as the column before it is wide.
    if (!Columns.empty()) {
        int right = Width;
        if (right <= Columns.back()) {
            // Worked out in 64 bits: edges far right must not wrap round.
            const std::int64_t last = Columns.back();
            const std::int64_t prior = Columns.size() > 1 ? Columns[Columns.size() - 2] : 0;
            right = int(std::min<std::int64_t>(last + std::max<std::int64_t>(72, last - prior),
                                               std::numeric_limits<int>::max()));
        }
        out += "\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth "
               "\\cellx" +
               twips(right).toLatin1() + "\r\n";
    }
}

void TKwRExportToRTF::GridCell(const TKwRERecord& cell) {
    State& st = *m_state;
    QByteArray& row = st.row;
    if (!st.first && NewRow(st.previousTop, cell.Top) && !row.isEmpty()) {
        st.buffer += row + "\\row\r\n";
        row.clear();
    }
    st.first = false;
    st.previousTop = cell.Top;
    row += "\\pard\\intbl\\li30\\ri30";
    if (!cell.Text.isEmpty()) {
        const TFont& font = *cell.Font();
        if (cell.Alignment == 1)
            row += "\\qr";
        else if (cell.Alignment == 2)
            row += "\\qc";
        qsizetype fontNo = st.fonts.indexOf(font.Name());
        if (fontNo < 0) {
            fontNo = st.fonts.size();
            st.fonts << font.Name();
        }
        row += "{\\f" + number(fontNo);
        row += "\\fs" + number(2 * font.Size());
        if (font.Style() & fsItalic)
            row += "\\i";
        if (font.Style() & fsBold)
            row += "\\b";
        if (font.Style() & fsUnderline)
            row += "\\ul";
        if (font.Color() != clWhite) {
            auto at = std::find(st.colors.begin(), st.colors.end(), font.Color());
            if (at == st.colors.end())
                at = st.colors.insert(st.colors.end(), font.Color());
            row += "\\cf" + number(at - st.colors.begin() + 1);
        }
        row += ' ' + rtfText(cell.Text) + '}';
    }
    row += " \\cell ";
    if (st.buffer.size() > 65536)
        st.writeBody(Language);
}

void TKwRExportToRTF::EndGrid() {
    State& st = *m_state;
    if (!st.row.isEmpty())
        st.buffer += st.row + "\\row\r\n";
    st.row.clear();
    st.buffer += "\\pard\\par}";
    st.writeBody(Language);
    if (!st.body.flush())
        throw EInOutError(writeErrorText(st.body.fileName(), st.body.errorString(), Language));
    // The tables, then the body.
    if (!st.fonts.isEmpty()) {
        std::vector<QByteArray> entries;
        for (int i = 0; i < st.fonts.size(); ++i)
            entries.push_back("{\\f" + number(i) + ' ' + rtfText(st.fonts[i]) + '}');
        st.output->Write(tableLines("{\\fonttbl", entries));
    }
    if (!st.colors.empty()) {
        std::vector<QByteArray> entries;
        for (TColor color : st.colors) {
            const std::uint32_t rgb = ColorToRGB(color);
            entries.push_back("\\red" + number(rgb & 0xFF) + "\\green" + number((rgb >> 8) & 0xFF) +
                              "\\blue" + number((rgb >> 16) & 0xFF) + ';');
        }
        st.output->Write(tableLines("{\\colortbl;", entries));
    }
    if (!st.body.seek(0))
        throw EInOutError(writeErrorText(st.body.fileName(), st.body.errorString(), Language));
    QByteArray chunk;
    for (;;) {
        chunk = st.body.read(1 << 16);
        if (chunk.isEmpty())
            break;
        st.output->Write(chunk);
    }
    st.output->Commit();
    FileWritten(st.output->FileName());
    m_state.reset();
}

void TKwRExportToRTF::DiscardGrid() {
    m_state.reset();
}

} // namespace kw
