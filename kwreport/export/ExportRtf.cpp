// The RTF writer: one bordered table; the body goes to a temporary file first, because the
// font and colour tables in front of it are known only once the body is written.
#include "export/ExportSupport_p.h"
#include "export/KwRExprt.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Gdi.h"

#include <QFile>
#include <QFileInfo>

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

class FileCloser {
public:
    explicit FileCloser(QFile& file) : m_file(file) {}
    ~FileCloser() { m_file.close(); }

private:
    QFile& m_file;
};

void openForWriting(QFile& file) {
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2")
                .arg(QFileInfo(file.fileName()).absoluteFilePath(), file.errorString()));
}

void writeOrFail(QFile& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(
            QStringLiteral("Cannot write file \"%1\". %2")
                .arg(QFileInfo(file.fileName()).absoluteFilePath(), file.errorString()));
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

void TKwRExportToRTF::SaveToFile(const QString& FileName) {
    Arrange();
    QStringList fonts;
    std::vector<TColor> colors;
    QFile output(FileName);
    openForWriting(output);
    FileCloser closeOutput(output);
    QFileInfo info(FileName);
    const QString bodyName =
        info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".$$$");
    QFile body(bodyName);
    openForWriting(body);

    writeOrFail(output, "{\\rtf1\\ansi\\ansicpg" + number(ansiCodePage()) + "\\uc1\r\n");

    // Step 8 runs whatever happens in the walk: the tables, then the body, then the
    // temporary file goes.
    const auto finish = [&]() {
        if (!fonts.isEmpty()) {
            std::vector<QByteArray> entries;
            for (int i = 0; i < fonts.size(); ++i)
                entries.push_back("{\\f" + number(i) + ' ' + rtfText(fonts[i]) + '}');
            writeOrFail(output, tableLines("{\\fonttbl", entries));
        }
        if (!colors.empty()) {
            std::vector<QByteArray> entries;
            for (TColor color : colors) {
                const std::uint32_t rgb = ColorToRGB(color);
                entries.push_back("\\red" + number(rgb & 0xFF) + "\\green" +
                                  number((rgb >> 8) & 0xFF) + "\\blue" +
                                  number((rgb >> 16) & 0xFF) + ';');
            }
            writeOrFail(output, tableLines("{\\colortbl;", entries));
        }
        body.flush();
        body.seek(0);
        writeOrFail(output, body.readAll());
        body.close();
        body.remove();
        ClearItems();
    };

    try {
        QByteArray out;
        const QByteArray product = rtfText(GetGeneratorText());
        out += "{\\info{\\operator " + product + "}}\r\n";
        out += "{\\header \\pard\\plain {" + product + " \\par }}\r\n";
        out += "\\par\r\n\\trowd\\trql\\trgaph0\\trleft36\r\n";
        for (std::size_t col = 1; col < Columns.size(); ++col)
            out += "\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth "
                   "\\cellx" +
                   twips(Columns[col]).toLatin1() + "\r\n";
        // The right border of the last column: the frame's right edge, or as far right of
        // the column's edge as the column before it is wide.
        if (!Columns.empty()) {
            int right = Width;
            if (right <= Columns.back()) {
                const int prior = Columns.size() > 1 ? Columns[Columns.size() - 2] : 0;
                right = Columns.back() + std::max(72, Columns.back() - prior);
            }
            out += "\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth "
                   "\\cellx" +
                   twips(right).toLatin1() + "\r\n";
        }
        QByteArray row;
        for (std::size_t i = 0; i < Items.size(); ++i) {
            const TKwRERecord& cell = *Items[i];
            if (i > 0 && NewRow(*Items[i - 1], cell) && !row.isEmpty()) {
                out += row + "\\row\r\n";
                row.clear();
            }
            row += "\\pard\\intbl\\li30\\ri30";
            if (!cell.Text.isEmpty()) {
                const TFont& font = *cell.Font();
                if (cell.Alignment == 1)
                    row += "\\qr";
                else if (cell.Alignment == 2)
                    row += "\\qc";
                qsizetype fontNo = fonts.indexOf(font.Name());
                if (fontNo < 0) {
                    fontNo = fonts.size();
                    fonts << font.Name();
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
                    auto at = std::find(colors.begin(), colors.end(), font.Color());
                    if (at == colors.end())
                        at = colors.insert(colors.end(), font.Color());
                    row += "\\cf" + number(at - colors.begin() + 1);
                }
                row += ' ' + rtfText(cell.Text) + '}';
            }
            row += " \\cell ";
            if (out.size() > 65536) {
                writeOrFail(body, out);
                out.clear();
            }
        }
        if (!row.isEmpty())
            out += row + "\\row\r\n";
        out += "\\pard\\par}";
        writeOrFail(body, out);
    } catch (...) {
        try {
            finish();
        } catch (...) {
        }
        body.remove();
        throw;
    }
    finish();
}

} // namespace kw
