// The text-only PDF writer: the collected items at their own places in the standard Type 1
// fonts, on one page of the export frame.
#include "export/ExportSupport_p.h"
#include "export/KwRExprt.h"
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

class PdfWriter {
public:
    void line(const QByteArray& text) {
        out += text;
        out += "\r\n";
        const qsizetype n = text.size() + 2;
        filePos += n;
        streamLength += n;
    }
    void addXRef(int object) { xref[object] = filePos; }

    QByteArray out;
    long long filePos = 0;
    long long streamLength = 0;
    std::map<int, long long> xref;
};

} // namespace

QString TKwRExportToPDF::BaseFontName(const TFont& Font) {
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

void TKwRExportToPDF::SaveToFile(const QString& FileName) {
    PdfWriter w;
    int nextObject = 4;
    int pageCount = 0;
    QStringList fontNames;
    std::vector<int> fontObjects;
    struct PageNode {
        int object;
        std::vector<int> pages;
    };
    std::vector<PageNode> nodes;

    w.line("%PDF-1.2");
    w.addXRef(1);
    w.line("1 0 obj");
    w.line("<< /Type /Catalog ");
    w.line("/Pages 3 0 R >> ");
    w.line("endobj");

    if (pageCount % KidsPerNode == 0)
        nodes.push_back({nextObject++, {}});
    ++pageCount;
    const int page = nextObject++;
    nodes.back().pages.push_back(page);
    w.addXRef(page);
    w.line(number(page) + " 0 obj");
    w.line("<< /Type /Page ");
    w.line("/Parent " + number(nodes.back().object) + " 0 R ");
    const int contents = nextObject++;
    const int length = nextObject++;
    const int procSet = nextObject++;
    const int resources = nextObject++;
    w.line("/MediaBox [0 0 " + number(Width) + " " + number(Height) + "] ");
    w.line("/Resources " + number(resources) + " 0 R");
    w.line("/Contents " + number(contents) + " 0 R >> ");
    w.line("endobj");

    w.addXRef(resources);
    w.line(number(resources) + " 0 obj");
    w.line("<<");
    std::vector<int> itemFont;
    itemFont.reserve(Items.size());
    for (const auto& item : Items) {
        const QString base = BaseFontName(*item->Font());
        qsizetype index = fontNames.indexOf(base);
        if (index < 0) {
            index = fontNames.size();
            fontNames << base;
            fontObjects.push_back(nextObject++);
        }
        itemFont.push_back(int(index));
    }
    if (!fontNames.isEmpty()) {
        QByteArray fonts = "/Font << ";
        for (int i = 0; i < fontNames.size(); ++i)
            fonts += "/F" + number(i) + " " + number(fontObjects[std::size_t(i)]) + " 0 R ";
        w.line(fonts + ">>");
    }
    w.line("/ProcSet " + number(procSet) + " 0 R");
    w.line(">>");
    w.line("endobj");

    w.addXRef(contents);
    w.line(number(contents) + " 0 obj");
    w.line("<< /Length " + number(length) + " 0 R >> ");
    w.line("stream");
    w.streamLength = 0;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        const TKwRERecord& item = *Items[i];
        const int size = item.Font()->Size();
        w.line("BT");
        w.line("/F" + number(itemFont[i]) + " " + number(size) + " Tf");
        w.line(number(size + 2) + " TL");
        w.line(number(item.Left) + " " + number((long long)Height - item.Top) + " Td (" +
               pdfLiteral(winAnsi(item.Text)) + ") Tj ");
        w.line("ET");
    }
    const long long streamLength = Items.empty() ? 0 : w.streamLength - 2;
    w.line("endstream");
    w.line("endobj");
    w.addXRef(length);
    w.line(number(length) + " 0 obj");
    w.line(number(streamLength));
    w.line("endobj");
    w.addXRef(procSet);
    w.line(number(procSet) + " 0 obj");
    w.line("[ /PDF /Text ] ");
    w.line("endobj");

    for (int i = 0; i < fontNames.size(); ++i) {
        const int f = fontObjects[std::size_t(i)];
        w.addXRef(f);
        w.line(number(f) + " 0 obj");
        w.line("<< /Type /Font ");
        w.line("/Subtype /Type1 ");
        w.line("/Name /F" + number(i) + " ");
        w.line("/BaseFont /" + fontNames[i].toLatin1() + " ");
        w.line("/Encoding /WinAnsiEncoding >> ");
        w.line("endobj");
    }

    w.addXRef(2);
    w.line("2 0 obj");
    w.line("<< /Creator " + infoString(GetGeneratorText()));
    w.line("/CreationDate (D:" +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           ")");
    w.line("/Title " + infoString(Title));
    w.line("/Author " + infoString(Author));
    w.line("/Producer (KwReport)");
    w.line("/Keywords " + infoString(Keywords));
    w.line("/Subject " + infoString(Subject) + " >>");
    w.line("endobj");

    w.addXRef(3);
    w.line("3 0 obj");
    w.line("<< /Type /Pages ");
    QByteArray kids = "/Kids [ ";
    for (const PageNode& node : nodes)
        kids += number(node.object) + " 0 R ";
    w.line(kids + " ] ");
    w.line("/Count " + number(pageCount) + " >> ");
    w.line("endobj");

    for (const PageNode& node : nodes) {
        w.addXRef(node.object);
        w.line(number(node.object) + " 0 obj");
        w.line("<< /Type /Pages ");
        QByteArray nodeKids = "/Kids [ ";
        for (int p : node.pages)
            nodeKids += " " + number(p) + " 0 R";
        w.line(nodeKids + " ] ");
        w.line("/Count " + number(qsizetype(node.pages.size())) + " ");
        w.line("/Parent 3 0 R >> ");
        w.line("endobj");
    }

    const long long xrefAt = w.filePos;
    const int size = int(w.xref.size()) + 1;
    w.line("xref");
    w.line("0 " + number(size));
    w.line("0000000000 65535 f");
    for (const auto& [object, offset] : w.xref)
        w.line(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n");
    w.line("trailer");
    w.line("<< /Root 1 0 R ");
    w.line("/Info 2 0 R ");
    w.line("/Size " + number(size) + " >> ");
    w.line("startxref");
    w.line(number(xrefAt));
    w.line("%%EOF");
    ClearItems();
    writeFile(FileName, w.out);
}

} // namespace kw
