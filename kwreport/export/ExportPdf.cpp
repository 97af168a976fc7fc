// The text-only PDF writer: the collected items at their own places in the standard Type 1
// fonts, on one page of the export frame.

#include "export/ExportPdf.h"

#include "export/ExportSupport_p.h"
#include "platform/graphics/Gdi.h"

#include <QDateTime>

#include <map>

namespace kw {

using namespace exportsupport;

namespace {

// Bytes of a literal string with its delimiters escaped.
QByteArray pdfLiteral(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size() + 4);
    // Each backslash and parenthesis gets a backslash in front, so "a(b)" becomes "a\(b\)" and
    // cannot end the string early; other bytes pass unchanged.
    for (char ch : bytes) {
        if (ch == '\\' || ch == '(' || ch == ')')
            out += '\\';
        out += ch;
    }
    return out;
}

// Item texts in the fonts' WinAnsiEncoding: the standard fonts have no glyphs beyond it,
// so characters outside it are shown as "?".
QByteArray winAnsi(const QString& text) {
    // The whole text is encoded at once first; only when that loses characters is it encoded again
    // one UTF-16 unit at a time, so each unit the code page lacks becomes its own "?" while the
    // rest keep their bytes.
    bool lossless = false;
    QByteArray bytes = encodeCodePage(text, 1252, &lossless);
    if (lossless)
        return bytes;
    bytes.clear();
    for (QChar ch : text) {
        bool ok = false;
        const QByteArray one = encodeCodePage(QStringView(&ch, 1), 1252, &ok);
        bytes += ok && !one.isEmpty() ? one : QByteArray("?");
    }
    return bytes;
}

// A string of the information dictionary: literal for plain ASCII, else UTF-16 with its
// byte-order mark, so titles in any language read back as written.
QByteArray infoString(const QString& text) {
    bool ascii = true;
    // Control characters below 0x20 also force the hex form, not only non-ASCII ones.
    for (QChar ch : text)
        if (ch.unicode() >= 0x80 || ch.unicode() < 0x20) {
            ascii = false;
            break;
        }
    if (ascii)
        return '(' + pdfLiteral(text.toLatin1()) + ')';
    QByteArray hex = "<FEFF";
    for (QChar ch : text)
        hex += QByteArray::number(ch.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

} // namespace

QString TKwRExportToPDF::BaseFontName(const TFont& Font) {
    // The checks run in this order and a later match wins, so a name containing both ARIAL and
    // TIMES ends as Times. Names matching none fall back to Times-Roman even when bold, and
    // italics are never told apart; "Courier New" in bold gives Courier-Bold.
    const QString name = Font.Name().toUpper();
    const bool bold = Font.Style() & fsBold;
    QString base = QStringLiteral("Times-Roman");
    if (name.contains(QLatin1String("COURIER")))
        base = bold ? QStringLiteral("Courier-Bold") : QStringLiteral("Courier");
    if (name.contains(QLatin1String("ARIAL")))
        base = bold ? QStringLiteral("Helvetica-Bold") : QStringLiteral("Helvetica");
    if (name.contains(QLatin1String("TIMES")))
        base = bold ? QStringLiteral("Times-Bold") : QStringLiteral("Times-Roman");
    return base;
}

// The file being written: every line goes through Line, which counts the bytes for the
// cross-reference table and the stream length; the objects of a page are written when the
// page is complete.
struct TKwRExportToPDF::Writer {
    struct PageNode {
        int object;
        std::vector<int> pages;
    };

    std::unique_ptr<OutputFile> out;
    QByteArray buffer;
    long long filePos = 0;
    long long streamLength = 0;
    std::map<int, long long> xref;
    // Objects 1, 2 and 3 are the catalog, the information dictionary and the root page tree,
    // written by Begin and Finish, so numbers handed out here start at 4.
    int nextObject = 4;
    int pageCount = 0;
    QStringList fontNames;
    std::vector<int> fontObjects;
    std::vector<PageNode> nodes;

    void Line(const QByteArray& text) {
        buffer += text;
        buffer += "\r\n";
        // The two bytes of the line end count too; filePos is the byte offset of the next line,
        // which AddXRef records as an object's place.
        const qsizetype n = text.size() + 2;
        filePos += n;
        streamLength += n;
        if (buffer.size() > (1 << 16)) {
            out->Write(buffer);
            buffer.clear();
        }
    }
    // Must be called before the object's first line is written, since it takes the current end of
    // the output.
    void AddXRef(int object) { xref[object] = filePos; }

    void Begin() {
        Line("%PDF-1.2");
        AddXRef(1);
        Line("1 0 obj");
        Line("<< /Type /Catalog ");
        Line("/Pages 3 0 R >> ");
        Line("endobj");
    }

    // One page of the given size with the items, placed relative to the page's offsets.
    void Page(const std::vector<std::unique_ptr<TKwRERecord>>& items, long long width,
              long long height, long long offsetX, long long offsetY) {
        // A new intermediate page-tree node opens every KidsPerNode pages and is numbered before
        // its first page: with 10 per node, the 11th page (pageCount 10) starts the second node.
        if (pageCount % KidsPerNode == 0)
            nodes.push_back({nextObject++, {}});
        ++pageCount;
        const int page = nextObject++;
        nodes.back().pages.push_back(page);
        AddXRef(page);
        Line(number(page) + " 0 obj");
        Line("<< /Type /Page ");
        Line("/Parent " + number(nodes.back().object) + " 0 R ");
        // The contents, length, procedure-set and resources objects get their numbers now, so the
        // page dictionary can refer to them before they are written.
        const int contents = nextObject++;
        const int length = nextObject++;
        const int procSet = nextObject++;
        const int resources = nextObject++;
        Line("/MediaBox [0 0 " + number(width) + " " + number(height) + "] ");
        Line("/Resources " + number(resources) + " 0 R");
        Line("/Contents " + number(contents) + " 0 R >> ");
        Line("endobj");

        AddXRef(resources);
        Line(number(resources) + " 0 obj");
        Line("<<");
        std::vector<int> itemFont;
        itemFont.reserve(items.size());
        // Flags which known fonts this page uses; a font first met here joins the shared list and
        // gets its object number now, but its object is written only by Finish.
        std::vector<bool> used(std::size_t(fontNames.size()), false);
        for (const auto& item : items) {
            const QString base = BaseFontName(*item->Font());
            qsizetype index = fontNames.indexOf(base);
            if (index < 0) {
                index = fontNames.size();
                fontNames << base;
                fontObjects.push_back(nextObject++);
                used.push_back(false);
            }
            used[std::size_t(index)] = true;
            itemFont.push_back(int(index));
        }
        // A page without items writes no font entry.
        if (std::find(used.begin(), used.end(), true) != used.end()) {
            QByteArray fonts = "/Font << ";
            for (int i = 0; i < fontNames.size(); ++i)
                if (used[std::size_t(i)])
                    fonts += "/F" + number(i) + " " + number(fontObjects[std::size_t(i)]) + " 0 R ";
            Line(fonts + ">>");
        }
        Line("/ProcSet " + number(procSet) + " 0 R");
        Line(">>");
        Line("endobj");

        AddXRef(contents);
        Line(number(contents) + " 0 obj");
        Line("<< /Length " + number(length) + " 0 R >> ");
        Line("stream");
        // Reset so that it counts only the stream's own bytes from here on.
        streamLength = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const TKwRERecord& item = *items[i];
            const int size = item.Font()->Size();
            Line("BT");
            Line("/F" + number(itemFont[i]) + " " + number(size) + " Tf");
            Line(number(size + 2) + " TL");
            // PDF measures y upward from the bottom of the page, so the top is flipped: with
            // height 842, Top 100 and offsetY 0 the text is placed at y 742.
            Line(number(item.Left - offsetX) + " " + number(height - (item.Top - offsetY)) +
                 " Td (" + pdfLiteral(winAnsi(item.Text)) + ") Tj ");
            Line("ET");
        }
        // The CRLF after the last operator belongs to the line before endstream, not to the data,
        // so two bytes come off; with no items nothing was written and the length is 0.
        const long long contentLength = items.empty() ? 0 : streamLength - 2;
        Line("endstream");
        Line("endobj");
        AddXRef(length);
        // The length is a separate object because it is known only after the stream has been
        // written.
        Line(number(length) + " 0 obj");
        Line(number(contentLength));
        Line("endobj");
        AddXRef(procSet);
        Line(number(procSet) + " 0 obj");
        Line("[ /PDF /Text ] ");
        Line("endobj");
    }

    void Finish(const TKwRExportToPDF& filter) {
        // Fonts are written last because every page can add to the list until the whole document
        // is through.
        for (int i = 0; i < fontNames.size(); ++i) {
            const int f = fontObjects[std::size_t(i)];
            AddXRef(f);
            Line(number(f) + " 0 obj");
            Line("<< /Type /Font ");
            Line("/Subtype /Type1 ");
            Line("/Name /F" + number(i) + " ");
            Line("/BaseFont /" + fontNames[i].toLatin1() + " ");
            Line("/Encoding /WinAnsiEncoding >> ");
            Line("endobj");
        }

        AddXRef(2);
        Line("2 0 obj");
        Line("<< /Creator " + infoString(filter.GetGeneratorText()));
        Line("/CreationDate (D:" +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
             ")");
        Line("/Title " + infoString(filter.Title));
        Line("/Author " + infoString(filter.Author));
        Line("/Producer (KwReport)");
        Line("/Keywords " + infoString(filter.Keywords));
        Line("/Subject " + infoString(filter.Subject) + " >>");
        Line("endobj");

        AddXRef(3);
        Line("3 0 obj");
        Line("<< /Type /Pages ");
        QByteArray kids = "/Kids [ ";
        for (const PageNode& node : nodes)
            kids += number(node.object) + " 0 R ";
        Line(kids + " ] ");
        Line("/Count " + number(pageCount) + " >> ");
        Line("endobj");

        for (const PageNode& node : nodes) {
            AddXRef(node.object);
            Line(number(node.object) + " 0 obj");
            Line("<< /Type /Pages ");
            QByteArray nodeKids = "/Kids [ ";
            for (int p : node.pages)
                nodeKids += " " + number(p) + " 0 R";
            Line(nodeKids + " ] ");
            Line("/Count " + number(qsizetype(node.pages.size())) + " ");
            Line("/Parent 3 0 R >> ");
            Line("endobj");
        }

        const long long xrefAt = filePos;
        // One more than the recorded objects, for the free entry 0. The map is ordered by object
        // number and every number handed out got an entry, so the entries run from 1 without gaps.
        const int size = int(xref.size()) + 1;
        Line("xref");
        Line("0 " + number(size));
        Line("0000000000 65535 f");
        for (const auto& [object, offset] : xref)
            Line(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n");
        Line("trailer");
        Line("<< /Root 1 0 R ");
        Line("/Info 2 0 R ");
        Line("/Size " + number(size) + " >> ");
        Line("startxref");
        Line(number(xrefAt));
        Line("%%EOF");
        // The rest of the buffer goes out, and only then does Commit put the file in place.
        out->Write(buffer);
        buffer.clear();
        out->Commit();
    }
};

TKwRExportToPDF::TKwRExportToPDF() = default;
TKwRExportToPDF::~TKwRExportToPDF() = default;

void TKwRExportToPDF::PrepareFile(const QString& FileName) {
    // Starts a page-by-page document: the header goes out now, and no page is open until the first
    // BeginPage.
    m_writer = std::make_unique<Writer>();
    m_writer->out = std::make_unique<OutputFile>(FileName, Language);
    m_writer->Begin();
    ClearItems();
    m_pageOpen = false;
}

void TKwRExportToPDF::BeginPage(int, int) {
    // The page before is complete: it becomes one PDF page of its own size.
    if (m_writer && m_pageOpen) {
        // The first call only opens a page; each later call writes the items collected since,
        // sized by PageWidth and PageHeight when a page height is set, else by the frame.
        try {
            m_writer->Page(Items, PageHeight > 0 ? PageWidth : Width,
                           PageHeight > 0 ? PageHeight : Height, OffsetX, OffsetY);
        } catch (...) {
            // On failure the writer is dropped, so its output file is never committed, and the
            // error goes on to the caller.
            m_writer.reset();
            ClearItems();
            throw;
        }
        ClearItems();
    }
    m_pageOpen = true;
}

void TKwRExportToPDF::SaveToFile(const QString& FileName) {
    // Moved out so that m_writer is empty after this call, whether it succeeds or throws.
    std::unique_ptr<Writer> writer = std::move(m_writer);
    try {
        if (writer && writer->out->FileName() == FileName) {
            // The last page is written if one is open, or if no page was written at all, so a
            // finished document always has at least one page.
            if (m_pageOpen || writer->pageCount == 0)
                writer->Page(Items, PageHeight > 0 ? PageWidth : Width,
                             PageHeight > 0 ? PageHeight : Height, OffsetX, OffsetY);
        } else {
            // The collected items on one page of the export frame.
            writer = std::make_unique<Writer>();
            writer->out = std::make_unique<OutputFile>(FileName, Language);
            writer->Begin();
            writer->Page(Items, Width, Height, 0, 0);
        }
        writer->Finish(*this);
    } catch (...) {
        // Items and page state are reset before the error goes on, leaving the filter ready for a
        // new export.
        ClearItems();
        m_pageOpen = false;
        throw;
    }
    ClearItems();
    m_pageOpen = false;
    FileWritten(FileName);
}

} // namespace kw
