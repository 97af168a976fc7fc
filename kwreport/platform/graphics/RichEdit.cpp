#include "platform/graphics/RichEdit.h"

#include "platform/core/ByteReader.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gdi.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace kw {

namespace {

// Page units are 96 per inch; rich text measures in twips (1440 per inch) and half points.
int twipsToPixels(int twips) {
    return int(std::lround(twips / 15.0));
}
int halfPointsToHeight(int halfPoints) {
    return -int(std::lround(halfPoints * 96.0 / 144.0));
}

// Properties of the character formats that the drawing needs besides the font.
constexpr int kCharsetProperty = QTextFormat::UserProperty + 1;
constexpr int kPitchProperty = QTextFormat::UserProperty + 2;
constexpr int kRaiseProperty = QTextFormat::UserProperty + 3; // pixels above the base line
// Pictures are kept in the document under this resource type, as their file bytes.
constexpr int kPictureResource = QTextDocument::UserResource + 1;

// Deeper nesting is no rich text a user wrote; such input is refused.
constexpr int kMaxDepth = 512;

struct FontEntry {
    QString name;
    int charset = -1; // -1: none given
    int codePage = 0; // 0: none given
    std::uint8_t pitchAndFamily = 0;
};

struct CharState {
    int font = -1; // the font number, -1 the default font
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    bool caps = false;
    int script = 0;     // 1 superscript, -1 subscript
    int shift = 0;      // half points the base line moves up (down when negative)
    int color = 0;      // colour table index, 0 automatic
    int background = 0; // colour table index, 0 none
    friend bool operator==(const CharState&, const CharState&) = default;
};

struct ParaState {
    int align = 0; // 0 left, 1 right, 2 centre, 3 justified
    int leftIndent = 0, rightIndent = 0, firstIndent = 0, spaceBefore = 0, spaceAfter = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    bool inTable = false;
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
};

// Alternative holds a text twice, in 8 bits and in Unicode; only the Unicode one is read.
enum class Destination { Text, Skip, FontTable, ColorTable, Picture, Alternative };

struct GroupState {
    CharState chars;
    ParaState para;
    Destination dest = Destination::Text;
    int unicodeSkip = 1;
};

enum class PictureKind { None, Png, Jpeg, Emf, Wmf, Dib };

struct PictureState {
    PictureKind kind = PictureKind::None;
    QByteArray data;
    int nibble = -1;
    int width = 0, height = 0, goalWidth = 0, goalHeight = 0, scaleX = 100, scaleY = 100;
};

// Control words that open a group whose content is not text of the document.
bool isSkippedDestination(QByteArrayView word) {
    static const QByteArrayView skipped[] = {
        "stylesheet", "info",
        "header",     "headerl",
        "headerr",    "headerf",
        "footer",     "footerl",
        "footerr",    "footerf",
        "footnote",   "fldinst",
        "listtable",  "listoverridetable",
        "revtbl",     "rsidtbl",
        "themedata",  "colorschememapping",
        "datastore",  "latentstyles",
        "xmlnstbl",   "generator",
        "nonshppict", "pgdsctbl",
        "filetbl",    "objdata",
        "objclass",   "objname",
        "annotation", "atnid",
        "atnauthor",  "author",
        "operator",   "title",
        "subject",    "keywords",
        "comment",    "doccomm",
        "ftnsep",     "ftnsepc",
        "ftncn",      "aftnsep",
        "aftnsepc",   "aftncn",
        "template",   "userprops",
        "docvar",     "shpinst",
        "bkmkstart",  "bkmkend",
        "pn",         "mmathPr",
        "txe",        "xe",
        "tc",         "private",
        "macpict",    "pmmetafile",
        "blipuid",    "picprop",
        "panose",     "falt",
        "fontemb",    "fontfile",
    };
    return std::find(std::begin(skipped), std::end(skipped), word) != std::end(skipped);
}

// Destinations that keep the text they hold even when marked as ignorable.
bool isKeptDestination(QByteArrayView word) {
    return word == "shppict" || word == "fldrslt" || word == "field" || word == "result" ||
           word == "shprslt" || word == "listtext" || word == "pntext" || word == "upr" ||
           word == "ud";
}

class RtfReader {
public:
    RtfReader(const QByteArray& rtf, QTextDocument& document)
        : m_in(rtf), m_doc(document), m_cursor(&document) {
        // Text in no font of the document's table is set in the document's own font when
        // its user gave it one.
        const QString family = document.defaultFont().family();
        m_fallbackFace = family.isEmpty() || family == QFont().family() ? QStringLiteral("Arial")
                                                                        : family.left(31);
    }

    bool read();

private:
    void controlWord(QByteArrayView word, bool hasParam, int param);
    bool startDestination(QByteArrayView word, bool starred);
    void fontTableWord(QByteArrayView word, int param);
    void colorTableWord(QByteArrayView word, int param);
    void pictureWord(QByteArrayView word, bool hasParam, int param);
    bool documentSetting(QByteArrayView word, int param);
    bool character(QByteArrayView word, bool hasParam, int param);
    void characterFormat(QByteArrayView word, bool hasParam, int param);
    void paragraphFormat(QByteArrayView word, bool hasParam, int param);
    void controlSymbol(char symbol);
    void openGroup();
    void closeGroup();
    void text(QChar ch);
    void byte(unsigned char value);
    void flushBytes();
    void flushText();
    void paragraph();
    void beginContent();
    void finishPicture();
    void finish();
    int codePage() const;
    QTextCharFormat charFormat() const;
    QTextCharFormat makeCharFormat(const CharState& chars) const;
    QTextBlockFormat blockFormat() const;
    LogFont logFont(const CharState& chars) const;
    void skipBinary(int count);

    GroupState& state() { return m_stack.back(); }
    const GroupState& state() const { return m_stack.back(); }

    const QByteArray& m_in;
    qsizetype m_pos = 0;
    QTextDocument& m_doc;
    QTextCursor m_cursor;
    std::vector<GroupState> m_stack;
    QHash<int, FontEntry> m_fonts;
    int m_fontNumber = 0;
    FontEntry m_font;
    QList<QColor> m_colors;
    // Formats made so far; the tables they depend on clear them.
    mutable std::vector<std::pair<CharState, QTextCharFormat>> m_formats;
    int m_red = -1, m_green = -1, m_blue = -1;
    int m_defaultFont = 0;
    // The right edges of the cells of the current table row and the space before a
    // cell's text, in twips: a row becomes a line with a tab stop where each cell starts.
    QList<int> m_cellEdges;
    int m_cellGap = 0;
    QString m_fallbackFace;
    int m_ansiCodePage = 1252;
    bool m_starred = false;
    bool m_done = false;
    int m_skipChars = 0;
    QByteArray m_bytes;
    QString m_text;
    CharState m_textChars;
    bool m_pendingParagraph = false;
    bool m_contentInBlock = false;
    bool m_firstBlock = true;
    PictureState m_picture;
    std::size_t m_pictureDepth = 0;
    int m_pictures = 0;
};

bool RtfReader::read() {
    // The signature, with blanks allowed before it.
    qsizetype start = 0;
    if (m_in.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < m_in.size() && std::isspace(static_cast<unsigned char>(m_in[start])))
        ++start;
    if (!QByteArrayView(m_in).sliced(start).startsWith("{\\rtf"))
        return false;
    m_pos = start;
    m_stack.push_back(GroupState());
    m_doc.setUndoRedoEnabled(false);
    m_cursor.beginEditBlock();
    while (m_pos < m_in.size() && !m_done) {
        const char c = m_in[m_pos++];
        if (c == '{') {
            openGroup();
            if (m_stack.size() > std::size_t(kMaxDepth)) {
                m_cursor.endEditBlock();
                return false;
            }
        } else if (c == '}') {
            closeGroup();
        } else if (c == '\\') {
            if (m_pos >= m_in.size())
                break;
            const char next = m_in[m_pos];
            if (std::isalpha(static_cast<unsigned char>(next))) {
                const qsizetype wordStart = m_pos;
                while (m_pos < m_in.size() && m_pos - wordStart < 32 &&
                       std::isalpha(static_cast<unsigned char>(m_in[m_pos])))
                    ++m_pos;
                const QByteArrayView word =
                    QByteArrayView(m_in).sliced(wordStart, m_pos - wordStart);
                bool negative = false;
                if (m_pos < m_in.size() && m_in[m_pos] == '-') {
                    negative = true;
                    ++m_pos;
                }
                bool hasParam = false;
                long long param = 0;
                while (m_pos < m_in.size() &&
                       std::isdigit(static_cast<unsigned char>(m_in[m_pos]))) {
                    if (param < 100000000)
                        param = param * 10 + (m_in[m_pos] - '0');
                    hasParam = true;
                    ++m_pos;
                }
                if (m_pos < m_in.size() && m_in[m_pos] == ' ')
                    ++m_pos;
                controlWord(word, hasParam, int(negative ? -param : param));
            } else {
                ++m_pos;
                controlSymbol(next);
            }
        } else if (c == '\r' || c == '\n') {
            continue;
        } else if (c == '\t') {
            controlWord("tab", false, 0);
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            byte(static_cast<unsigned char>(c));
        } else if (c != 0) {
            text(QChar(QLatin1Char(c)));
        }
    }
    finish();
    m_cursor.endEditBlock();
    return true;
}

void RtfReader::openGroup() {
    flushText();
    GroupState inner = state();
    // Nested groups of a picture are its properties, never picture data.
    if (inner.dest == Destination::Picture)
        inner.dest = Destination::Skip;
    m_stack.push_back(inner);
    m_starred = false;
    m_skipChars = 0;
}

void RtfReader::closeGroup() {
    flushText();
    const Destination dest = state().dest;
    if (dest == Destination::FontTable && m_stack.size() >= 2 &&
        m_stack[m_stack.size() - 2].dest == Destination::FontTable && !m_font.name.isEmpty()) {
        // A font entry in a group of its own that ended without a semicolon.
        m_fonts.insert(m_fontNumber, m_font);
        m_font = FontEntry();
        m_formats.clear();
    }
    if (dest == Destination::Picture && m_stack.size() == m_pictureDepth)
        finishPicture();
    // The outermost group ends the document; its state is the one the last paragraph takes.
    if (m_stack.size() <= 2) {
        m_done = true;
        return;
    }
    m_stack.pop_back();
    m_starred = false;
    m_skipChars = 0;
}

void RtfReader::controlSymbol(char symbol) {
    switch (symbol) {
    case '\'': {
        if (m_pos + 2 > m_in.size())
            return;
        bool ok = false;
        const int value = QByteArray(m_in.constData() + m_pos, 2).toInt(&ok, 16);
        m_pos += 2;
        if (ok)
            byte(static_cast<unsigned char>(value));
        return;
    }
    case '*':
        m_starred = true;
        return;
    case '\\':
    case '{':
    case '}':
        text(QChar(QLatin1Char(symbol)));
        return;
    case '~':
        text(QChar(0x00A0));
        return;
    case '_':
        text(QChar(0x2011));
        return;
    case '\r':
    case '\n':
        controlWord("par", false, 0);
        return;
    case '-': // optional hyphen: the layout breaks words by itself
    default:
        if (m_skipChars > 0)
            --m_skipChars;
        return;
    }
}

void RtfReader::controlWord(QByteArrayView word, bool hasParam, int param) {
    const bool starred = std::exchange(m_starred, false);
    GroupState& s = state();
    if (s.dest == Destination::Skip || s.dest == Destination::Alternative) {
        if (s.dest == Destination::Alternative && word == "ud")
            s.dest = Destination::Text;
        else if (word == "bin" && hasParam)
            skipBinary(param);
        return;
    }
    // The fallback characters after a Unicode character.
    if (m_skipChars > 0) {
        --m_skipChars;
        if (word == "bin" && hasParam)
            skipBinary(param);
        return;
    }
    if (startDestination(word, starred))
        return;
    switch (s.dest) {
    case Destination::FontTable:
        fontTableWord(word, param);
        return;
    case Destination::ColorTable:
        colorTableWord(word, param);
        return;
    case Destination::Picture:
        pictureWord(word, hasParam, param);
        return;
    default:
        break;
    }
    if (documentSetting(word, param) || character(word, hasParam, param))
        return;
    // Formatting; the text so far keeps the format it was written with.
    flushText();
    characterFormat(word, hasParam, param);
    paragraphFormat(word, hasParam, param);
}

// A word that starts a destination: the rest of the group goes there.
bool RtfReader::startDestination(QByteArrayView word, bool starred) {
    GroupState& s = state();
    if (word == "fonttbl") {
        flushText();
        s.dest = Destination::FontTable;
        return true;
    }
    if (word == "colortbl") {
        flushText();
        s.dest = Destination::ColorTable;
        return true;
    }
    if (word == "upr") {
        flushText();
        s.dest = Destination::Alternative;
        return true;
    }
    if (word == "pict") {
        flushText();
        s.dest = Destination::Picture;
        m_picture = PictureState();
        m_pictureDepth = m_stack.size();
        return true;
    }
    if (isSkippedDestination(word) || (starred && !isKeptDestination(word))) {
        flushText();
        s.dest = Destination::Skip;
        return true;
    }
    return false;
}

void RtfReader::fontTableWord(QByteArrayView word, int param) {
    if (word == "f") {
        m_fontNumber = param;
        m_font = FontEntry();
    } else if (word == "fcharset") {
        m_font.charset = param;
    } else if (word == "cpg") {
        m_font.codePage = param;
    } else if (word == "fprq") {
        m_font.pitchAndFamily = std::uint8_t((m_font.pitchAndFamily & 0xF0) | (param & 0x0F));
    } else if (word == "fmodern") {
        m_font.pitchAndFamily = std::uint8_t((m_font.pitchAndFamily & 0x0F) | 0x30);
    }
}

void RtfReader::colorTableWord(QByteArrayView word, int param) {
    if (word == "red")
        m_red = std::clamp(param, 0, 255);
    else if (word == "green")
        m_green = std::clamp(param, 0, 255);
    else if (word == "blue")
        m_blue = std::clamp(param, 0, 255);
}

void RtfReader::pictureWord(QByteArrayView word, bool hasParam, int param) {
    PictureState& pict = m_picture;
    if (word == "pngblip")
        pict.kind = PictureKind::Png;
    else if (word == "jpegblip")
        pict.kind = PictureKind::Jpeg;
    else if (word == "emfblip")
        pict.kind = PictureKind::Emf;
    else if (word == "wmetafile")
        pict.kind = PictureKind::Wmf;
    else if (word == "dibitmap")
        pict.kind = PictureKind::Dib;
    else if (word == "picw")
        pict.width = param;
    else if (word == "pich")
        pict.height = param;
    else if (word == "picwgoal")
        pict.goalWidth = param;
    else if (word == "pichgoal")
        pict.goalHeight = param;
    else if (word == "picscalex")
        pict.scaleX = param;
    else if (word == "picscaley")
        pict.scaleY = param;
    else if (word == "bin" && hasParam && param > 0) {
        const qsizetype count = std::min<qsizetype>(param, m_in.size() - m_pos);
        pict.data.append(m_in.constData() + m_pos, count);
        m_pos += count;
    }
}

// Code page, default font, Unicode fallback length and binary data of the document.
bool RtfReader::documentSetting(QByteArrayView word, int param) {
    if (word == "ansicpg") {
        if (param > 0)
            m_ansiCodePage = param;
    } else if (word == "pc") {
        m_ansiCodePage = 437;
    } else if (word == "pca") {
        m_ansiCodePage = 850;
    } else if (word == "deff") {
        m_defaultFont = param;
        m_formats.clear();
    } else if (word == "uc") {
        state().unicodeSkip = std::clamp(param, 0, 16);
    } else if (word == "bin") {
        skipBinary(param);
    } else {
        return false;
    }
    return true;
}

// Words that stand for a character or end a paragraph.
bool RtfReader::character(QByteArrayView word, bool hasParam, int param) {
    if (word == "u" && hasParam) {
        flushBytes();
        text(QChar(char16_t(param < 0 ? param + 65536 : param)));
        m_skipChars = state().unicodeSkip;
        return true;
    }
    struct Special {
        QByteArrayView word;
        char16_t ch;
    };
    static const Special specials[] = {
        {"tab", u'\t'},           {"cell", u'\t'},          {"nestcell", u'\t'},
        {"line", u'\x2028'},      {"emdash", u'\x2014'},    {"endash", u'\x2013'},
        {"bullet", u'\x2022'},    {"lquote", u'\x2018'},    {"rquote", u'\x2019'},
        {"ldblquote", u'\x201C'}, {"rdblquote", u'\x201D'}, {"emspace", u'\x2003'},
        {"enspace", u'\x2002'},   {"qmspace", u'\x2005'},   {"zwj", u'\x200D'},
        {"zwnj", u'\x200C'},
    };
    for (const Special& special : specials) {
        if (word == special.word) {
            text(QChar(special.ch));
            return true;
        }
    }
    if (word == "par" || word == "row" || word == "page" || word == "sect" || word == "nestrow") {
        paragraph();
        return true;
    }
    return false;
}

void RtfReader::characterFormat(QByteArrayView word, bool hasParam, int param) {
    const bool on = !hasParam || param != 0;
    CharState& ch = state().chars;
    if (word == "plain") {
        ch = CharState();
        ch.font = m_defaultFont;
    } else if (word == "f") {
        ch.font = param;
    } else if (word == "fs") {
        ch.halfPoints = std::clamp(hasParam ? param : 24, 2, 3276);
    } else if (word == "b") {
        ch.bold = on;
    } else if (word == "i") {
        ch.italic = on;
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" ||
               word == "uldash" || word == "ulth" || word == "ulwave" || word == "uldashd") {
        ch.underline = on;
    } else if (word == "ulnone") {
        ch.underline = false;
    } else if (word == "strike" || word == "striked") {
        ch.strike = on;
    } else if (word == "v") {
        ch.hidden = on;
    } else if (word == "caps") {
        ch.caps = on;
    } else if (word == "super") {
        ch.script = 1;
    } else if (word == "sub") {
        ch.script = -1;
    } else if (word == "nosupersub") {
        ch.script = 0;
    } else if (word == "up") {
        ch.shift = std::clamp(hasParam ? param : 6, -200, 200);
    } else if (word == "dn") {
        ch.shift = -std::clamp(hasParam ? param : 6, -200, 200);
    } else if (word == "cf") {
        ch.color = param;
    } else if (word == "highlight" || word == "cb" || word == "chcbpat") {
        ch.background = param;
    }
}

// Paragraph formatting, table rows and the document's tab distance.
void RtfReader::paragraphFormat(QByteArrayView word, bool hasParam, int param) {
    // Distances beyond 22 inches are no layout a page can show.
    const int twips = std::clamp(param, -31680, 31680);
    ParaState& para = state().para;
    if (word == "pard") {
        para = ParaState();
    } else if (word == "ql") {
        para.align = 0;
    } else if (word == "qr") {
        para.align = 1;
    } else if (word == "qc") {
        para.align = 2;
    } else if (word == "qj" || word == "qd") {
        para.align = 3;
    } else if (word == "li" || word == "lin") {
        para.leftIndent = twips;
    } else if (word == "ri" || word == "rin") {
        para.rightIndent = twips;
    } else if (word == "fi") {
        para.firstIndent = twips;
    } else if (word == "sb") {
        para.spaceBefore = std::max(0, twips);
    } else if (word == "sa") {
        para.spaceAfter = std::max(0, twips);
    } else if (word == "sl") {
        para.lineSpacing = twips;
    } else if (word == "slmult") {
        para.lineMultiple = !hasParam || param != 0;
    } else if (word == "tqr") {
        para.nextTabType = QTextOption::RightTab;
    } else if (word == "tqc") {
        para.nextTabType = QTextOption::CenterTab;
    } else if (word == "tqdec") {
        para.nextTabType = QTextOption::DelimiterTab;
    } else if (word == "tx" && para.tabs.size() < 64) {
        QTextOption::Tab tab(twipsToPixels(std::max(0, twips)), para.nextTabType);
        if (tab.type == QTextOption::DelimiterTab)
            tab.delimiter = QLatin1Char('.');
        para.tabs.append(tab);
        para.nextTabType = QTextOption::LeftTab;
    } else if (word == "intbl") {
        para.inTable = true;
    } else if (word == "trowd") {
        m_cellEdges.clear();
        m_cellGap = 0;
    } else if (word == "cellx" && m_cellEdges.size() < 64) {
        m_cellEdges.append(twips);
    } else if (word == "trgaph") {
        m_cellGap = std::clamp(twips, 0, 1440);
    } else if (word == "deftab" && param > 0) {
        QTextOption option = m_doc.defaultTextOption();
        option.setTabStopDistance(std::max(1, twipsToPixels(twips)));
        m_doc.setDefaultTextOption(option);
    }
}

void RtfReader::skipBinary(int count) {
    if (count > 0)
        m_pos += std::min<qsizetype>(count, m_in.size() - m_pos);
}

int RtfReader::codePage() const {
    const int number = state().chars.font >= 0 ? state().chars.font : m_defaultFont;
    const auto it = m_fonts.constFind(number);
    if (it != m_fonts.constEnd()) {
        if (it->codePage > 0)
            return it->codePage;
        if (it->charset > int(DEFAULT_CHARSET) && it->charset != int(SYMBOL_CHARSET))
            return codePageOfCharset(it->charset);
    }
    return m_ansiCodePage;
}

void RtfReader::byte(unsigned char value) {
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    // Picture data is hexadecimal: an 8-bit byte is no hex digit.
    const Destination dest = state().dest;
    if (dest == Destination::Skip || dest == Destination::Alternative ||
        dest == Destination::Picture)
        return;
    m_bytes.append(char(value));
}

void RtfReader::flushBytes() {
    if (m_bytes.isEmpty())
        return;
    const QString decoded = decodeCodePage(std::exchange(m_bytes, {}), codePage());
    const int skip = m_skipChars;
    m_skipChars = 0;
    for (const QChar ch : decoded)
        text(ch);
    m_skipChars = skip;
}

void RtfReader::text(QChar ch) {
    GroupState& s = state();
    if (s.dest == Destination::Skip || s.dest == Destination::Alternative)
        return;
    if (s.dest == Destination::Picture) {
        const char c = ch.toLatin1();
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return;
        if (m_picture.nibble < 0) {
            m_picture.nibble = digit;
        } else {
            m_picture.data.append(char(m_picture.nibble << 4 | digit));
            m_picture.nibble = -1;
        }
        return;
    }
    if (m_skipChars > 0) {
        --m_skipChars;
        return;
    }
    if (!m_bytes.isEmpty())
        flushBytes();
    if (s.dest == Destination::FontTable) {
        if (ch == QLatin1Char(';')) {
            m_font.name = m_font.name.trimmed();
            m_fonts.insert(m_fontNumber, m_font);
            m_formats.clear();
            m_font = FontEntry();
        } else {
            m_font.name += ch;
        }
        return;
    }
    if (s.dest == Destination::ColorTable) {
        if (ch == QLatin1Char(';')) {
            m_colors.append(
                m_red < 0 && m_green < 0 && m_blue < 0
                    ? QColor()
                    : QColor(std::max(0, m_red), std::max(0, m_green), std::max(0, m_blue)));
            m_red = m_green = m_blue = -1;
            m_formats.clear();
        }
        return;
    }
    if (s.chars.hidden)
        return;
    if (!m_text.isEmpty() && !(m_textChars == s.chars))
        flushText();
    if (m_text.isEmpty())
        m_textChars = s.chars;
    m_text += s.chars.caps ? ch.toUpper() : ch;
}

void RtfReader::flushText() {
    flushBytes();
    if (m_text.isEmpty())
        return;
    beginContent();
    const CharState current = state().chars;
    state().chars = m_textChars;
    m_cursor.insertText(m_text, charFormat());
    state().chars = current;
    m_text.clear();
}

// A paragraph mark ends the paragraph with the paragraph format in force; the next
// paragraph is only started when something follows, so a final mark adds no empty line.
void RtfReader::beginContent() {
    if (m_pendingParagraph) {
        m_cursor.insertBlock(m_cursor.blockFormat(), charFormat());
        m_pendingParagraph = false;
    }
    if (m_firstBlock) {
        m_cursor.setBlockCharFormat(charFormat());
        m_firstBlock = false;
    }
    m_contentInBlock = true;
}

void RtfReader::paragraph() {
    if (state().dest != Destination::Text)
        return;
    flushText();
    beginContent();
    m_cursor.setBlockFormat(blockFormat());
    m_pendingParagraph = true;
    m_contentInBlock = false;
}

void RtfReader::finish() {
    flushText();
    if (m_contentInBlock)
        m_cursor.setBlockFormat(blockFormat());
    // The space after a paragraph and the space before the next one add up; the layout
    // would take only the larger, so both go before the next paragraph.
    double after = 0;
    for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const double own = format.bottomMargin();
        if (after > 0)
            format.setTopMargin(format.topMargin() + after);
        if (block.next().isValid())
            format.setBottomMargin(0);
        after = own;
        if (format != block.blockFormat())
            QTextCursor(block).setBlockFormat(format);
    }
}

QTextBlockFormat RtfReader::blockFormat() const {
    const ParaState& para = state().para;
    QTextBlockFormat format;
    static const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
                                               Qt::AlignJustify};
    format.setAlignment(alignments[para.align] | Qt::AlignAbsolute);
    format.setLeftMargin(twipsToPixels(para.leftIndent));
    format.setRightMargin(twipsToPixels(para.rightIndent));
    format.setTextIndent(twipsToPixels(para.firstIndent));
    format.setTopMargin(twipsToPixels(para.spaceBefore));
    format.setBottomMargin(twipsToPixels(para.spaceAfter));
    if (para.lineSpacing != 0) {
        if (para.lineMultiple && para.lineSpacing > 0)
            format.setLineHeight(std::clamp(para.lineSpacing * 100.0 / 240.0, 10.0, 1000.0),
                                 QTextBlockFormat::ProportionalHeight);
        else if (para.lineSpacing > 0)
            format.setLineHeight(twipsToPixels(para.lineSpacing), QTextBlockFormat::MinimumHeight);
        else
            format.setLineHeight(twipsToPixels(-para.lineSpacing), QTextBlockFormat::FixedHeight);
    }
    // Stops are measured from the margin; the layout measures them from where the first
    // line starts. A hanging first line has a stop at the paragraph's indent, where a
    // list's text starts.
    const int firstLine = twipsToPixels(para.leftIndent + para.firstIndent);
    QList<QTextOption::Tab> tabs;
    if (para.firstIndent < 0 && para.leftIndent > 0)
        tabs.append(QTextOption::Tab(-twipsToPixels(para.firstIndent), QTextOption::LeftTab));
    QList<QTextOption::Tab> stops = para.tabs;
    if (para.inTable) {
        for (qsizetype i = 0; i + 1 < m_cellEdges.size(); ++i)
            stops.append(
                QTextOption::Tab(twipsToPixels(m_cellEdges[i] + m_cellGap), QTextOption::LeftTab));
    }
    std::sort(stops.begin(), stops.end(), [](const QTextOption::Tab& a, const QTextOption::Tab& b) {
        return a.position < b.position;
    });
    for (QTextOption::Tab tab : stops) {
        tab.position -= firstLine;
        if (tab.position > (tabs.isEmpty() ? 0 : tabs.last().position))
            tabs.append(tab);
    }
    // The default stops too are measured from the margin: where the first line does not
    // start on one of them, they are given as stops of their own.
    const int every = int(m_doc.defaultTextOption().tabStopDistance());
    if (every > 0 && firstLine % every != 0) {
        const int limit = 4 * 96 * 11; // beyond any paper
        int next =
            ((std::max(0, firstLine) + (tabs.isEmpty() ? 0 : int(tabs.last().position))) / every +
             1) *
            every;
        for (; next < limit && tabs.size() < 256; next += every)
            tabs.append(QTextOption::Tab(next - firstLine, QTextOption::LeftTab));
    }
    if (!tabs.isEmpty())
        format.setTabPositions(tabs);
    return format;
}

LogFont RtfReader::logFont(const CharState& chars) const {
    LogFont font;
    const auto it = m_fonts.constFind(chars.font >= 0 ? chars.font : m_defaultFont);
    if (it != m_fonts.constEnd()) {
        font.faceName = it->name.left(31);
        font.charSet = std::uint8_t(it->charset >= 0 ? it->charset : int(DEFAULT_CHARSET));
        font.pitchAndFamily = it->pitchAndFamily;
    }
    if (font.faceName.isEmpty())
        font.faceName = m_fallbackFace;
    // Super- and subscripts are set smaller, as word processors do.
    font.height =
        halfPointsToHeight(chars.script ? std::max(2, chars.halfPoints * 2 / 3) : chars.halfPoints);
    font.weight = chars.bold ? FW_BOLD : FW_NORMAL;
    font.italic = chars.italic;
    font.underline = chars.underline;
    font.strikeOut = chars.strike;
    return font;
}

QTextCharFormat RtfReader::charFormat() const {
    const CharState& chars = state().chars;
    // A document uses a handful of formats over and over.
    for (const auto& [known, format] : m_formats)
        if (known == chars)
            return format;
    if (m_formats.size() > 64)
        m_formats.clear();
    m_formats.emplace_back(chars, makeCharFormat(chars));
    return m_formats.back().second;
}

QTextCharFormat RtfReader::makeCharFormat(const CharState& chars) const {
    const LogFont font = logFont(chars);
    QTextCharFormat format;
    format.setFont(FontMetrics::of(font).qfont(), QTextCharFormat::FontPropertiesAll);
    format.setProperty(kCharsetProperty, int(font.charSet));
    format.setProperty(kPitchProperty, int(font.pitchAndFamily));
    const double size = chars.halfPoints * 96.0 / 144.0;
    const double raise = (chars.script > 0   ? size / 3
                          : chars.script < 0 ? -size / 6
                                             : 0.0) +
                         chars.shift * 96.0 / 144.0;
    if (raise != 0)
        format.setProperty(kRaiseProperty, int(std::lround(raise)));
    const QColor color = m_colors.value(chars.color);
    format.setForeground(color.isValid() ? color : QColor(Qt::black));
    const QColor background = chars.background > 0 ? m_colors.value(chars.background) : QColor();
    if (background.isValid())
        format.setBackground(background);
    return format;
}

// A device-independent bitmap (header, colours, pixels) as a bitmap file.
QByteArray bitmapFile(const QByteArray& dib) {
    const ByteReader header(dib);
    const quint32 headerSize = header.u32(0);
    if (headerSize < 40 || headerSize > quint32(dib.size()))
        return {};
    const quint32 bitCount = header.u16(14);
    const quint32 compression = header.u32(16);
    const quint32 used = header.u32(32);
    const quint32 colours = used            ? std::min<quint32>(used, 256)
                            : bitCount <= 8 ? 1u << bitCount
                                            : 0;
    const quint32 masks = compression == 3 && headerSize == 40 ? 12 : 0; // BI_BITFIELDS
    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2);
    qToLittleEndian<quint32>(14 + headerSize + masks + colours * 4, file.data() + 10);
    return file + dib;
}

void RtfReader::finishPicture() {
    PictureState pict = std::exchange(m_picture, PictureState());
    m_pictureDepth = 0;
    if (pict.kind == PictureKind::Dib)
        pict.data = bitmapFile(pict.data);
    if (pict.kind == PictureKind::None || pict.data.isEmpty())
        return;
    TPicture picture;
    try {
        picture.LoadFromData(pict.data);
    } catch (...) {
        return;
    }
    if (picture.Empty())
        return;
    double width = picture.Width(), height = picture.Height();
    if (pict.goalWidth > 0 && pict.goalHeight > 0) {
        width = pict.goalWidth / 15.0;
        height = pict.goalHeight / 15.0;
    } else if (pict.width > 0 && pict.height > 0) {
        const bool metafile = pict.kind == PictureKind::Emf || pict.kind == PictureKind::Wmf;
        // Metafiles give their size in hundredths of a millimetre, images in pixels.
        width = metafile ? pict.width * 96.0 / 2540.0 : pict.width;
        height = metafile ? pict.height * 96.0 / 2540.0 : pict.height;
    }
    width = width * std::clamp(pict.scaleX, 1, 1000) / 100.0;
    height = height * std::clamp(pict.scaleY, 1, 1000) / 100.0;
    if (width < 1 || height < 1 || width > 32767 || height > 32767)
        return;
    // The picture belongs to the group that holds it; its host group decides about hidden.
    if (m_stack.size() >= 2 && m_stack[m_stack.size() - 2].chars.hidden)
        return;
    const QString name = QStringLiteral("kwpicture:%1").arg(++m_pictures);
    m_doc.addResource(kPictureResource, QUrl(name), pict.data);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(std::round(width));
    format.setHeight(std::round(height));
    beginContent();
    m_cursor.insertImage(format);
}

void prepareLayout(QTextDocument& document, int width) {
    if (document.documentMargin() != 0)
        document.setDocumentMargin(0);
    if (document.textWidth() != width)
        document.setTextWidth(std::max(1, width));
}

LogFont logFontOf(const QTextCharFormat& format) {
    const QFont font = format.font();
    LogFont log;
    log.faceName = font.family().left(31);
    log.height = -std::max(1, font.pixelSize());
    log.weight = font.weight() >= QFont::DemiBold ? FW_BOLD : FW_NORMAL;
    log.italic = font.italic();
    log.underline = font.underline();
    log.strikeOut = font.strikeOut();
    log.charSet =
        std::uint8_t(format.hasProperty(kCharsetProperty) ? format.intProperty(kCharsetProperty)
                                                          : int(DEFAULT_CHARSET));
    log.pitchAndFamily = std::uint8_t(format.intProperty(kPitchProperty));
    return log;
}

TColor colorOf(const QColor& color) {
    return TColor(color.red() | color.green() << 8 | color.blue() << 16);
}

bool breaksRun(QChar ch) {
    return ch == QLatin1Char('\t') || ch == QChar::LineSeparator ||
           ch == QChar::ParagraphSeparator || ch == QChar::ObjectReplacementCharacter;
}

// Draws one line of a block: a text record for each piece of one format between tabs,
// a filled box under text with a background, the pictures as pictures.
void drawLine(TCanvas& canvas, const QTextBlock& block, const QTextLine& line, bool lastLine,
              QPointF origin, int top, int bottom) {
    const QString blockText = block.text();
    const int lineStart = line.textStart();
    const int lineEnd = lineStart + line.textLength();
    const double baseline = origin.y() + line.y() + line.ascent();
    // A justified line that the layout left short (it stretches blanks only so far) gets
    // the rest spread over its blanks too; the last line of a paragraph stays as it is.
    int trimmedEnd = lineEnd;
    while (trimmedEnd > lineStart && (blockText[trimmedEnd - 1].isSpace() ||
                                      blockText[trimmedEnd - 1] == QChar::LineSeparator))
        --trimmedEnd;
    double perBlank = 0;
    const bool justified = (block.blockFormat().alignment() & Qt::AlignJustify) == Qt::AlignJustify;
    if (justified && !lastLine && lineEnd > lineStart &&
        blockText[lineEnd - 1] != QChar::LineSeparator) {
        const int blanks = int(std::count(blockText.begin() + lineStart,
                                          blockText.begin() + trimmedEnd, QLatin1Char(' ')));
        const double extra = line.x() + line.width() - line.cursorToX(trimmedEnd);
        if (blanks > 0 && extra > 0.5)
            perBlank = extra / blanks;
    }
    // Blanks before each position of the line, for the share of the extra space.
    std::vector<int> blanksBefore;
    if (perBlank > 0) {
        blanksBefore.resize(std::size_t(lineEnd - lineStart + 1));
        for (int at = lineStart; at < lineEnd; ++at)
            blanksBefore[std::size_t(at - lineStart + 1)] =
                blanksBefore[std::size_t(at - lineStart)] +
                (at < trimmedEnd && blockText[at] == QLatin1Char(' '));
    }
    const auto xAt = [&](int at) {
        double x = origin.x() + line.cursorToX(at);
        if (perBlank > 0)
            x += perBlank * blanksBefore[std::size_t(at - lineStart)];
        return x;
    };
    std::vector<std::int32_t> dx;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int fragStart = fragment.position() - block.position();
        const int start = std::max(lineStart, fragStart);
        const int end = std::min(lineEnd, fragStart + fragment.length());
        if (start >= end)
            continue;
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            const QTextImageFormat image = format.toImageFormat();
            const QVariant data = block.document()->resource(kPictureResource, QUrl(image.name()));
            for (int at = start; at < end; ++at) {
                if (blockText[at] != QChar::ObjectReplacementCharacter)
                    continue;
                TPicture picture;
                try {
                    picture.LoadFromData(data.toByteArray());
                } catch (...) {
                    continue;
                }
                const int width = int(std::lround(image.width()));
                const int height = int(std::lround(image.height()));
                const int x = int(std::lround(xAt(at)));
                const int y = int(std::lround(baseline)) - height;
                if (!picture.Empty())
                    canvas.StretchDraw(QRect(x, y, width, height), picture.Graphic());
            }
            continue;
        }
        const LogFont font = logFontOf(format);
        const FontMetrics& metrics = FontMetrics::of(font);
        const bool filled = format.background().style() != Qt::NoBrush;
        int pieceStart = start;
        while (pieceStart < end) {
            int pieceEnd = pieceStart;
            while (pieceEnd < end && !breaksRun(blockText[pieceEnd]))
                ++pieceEnd;
            // A record holds the words; the blanks around them are only distance.
            int textStart = pieceStart, textEnd = pieceEnd;
            while (textStart < textEnd && blockText[textStart].isSpace())
                ++textStart;
            while (textEnd > textStart && blockText[textEnd - 1].isSpace())
                --textEnd;
            if (textEnd > textStart) {
                std::vector<double> xs;
                xs.reserve(std::size_t(textEnd - textStart + 1));
                // The layout places the words; inside a word the font's advances follow.
                for (int at = textStart; at <= textEnd; ++at) {
                    const QChar previous = at > textStart ? blockText[at - 1] : QChar();
                    const bool wordStep = at > textStart && at < textEnd && !previous.isSpace() &&
                                          !previous.isSurrogate() && !blockText[at].isSpace();
                    xs.push_back(wordStep ? xs.back() + metrics.advance(previous.unicode())
                                          : xAt(at));
                }
                const int x = int(std::lround(xs.front()));
                if (filled) {
                    canvas.Brush()->SetColor(colorOf(format.background().color()));
                    canvas.FillRect(QRect(x, top, int(std::lround(xs.back())) - x, bottom - top));
                }
                dx.resize(xs.size() - 1);
                for (std::size_t i = 0; i + 1 < xs.size(); ++i)
                    dx[i] = std::int32_t(std::lround(xs[i + 1]) - std::lround(xs[i]));
                canvas.Font()->SetLogFont(font);
                canvas.Font()->SetColor(colorOf(format.foreground().color()));
                canvas.Brush()->SetStyle(bsClear);
                const QString piece = blockText.mid(textStart, textEnd - textStart);
                canvas.ExtTextOut(x,
                                  int(std::lround(baseline)) - metrics.ascent() -
                                      format.intProperty(kRaiseProperty),
                                  0, nullptr, piece, dx.data());
            }
            pieceStart = pieceEnd < end ? pieceEnd + 1 : pieceEnd;
        }
    }
}

} // namespace

bool ReadRichText(const QByteArray& rtf, QTextDocument& document) {
    document.clear();
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(48); // half an inch
    document.setDefaultTextOption(option);
    bool ok = false;
    try {
        RtfReader reader(rtf, document);
        ok = reader.read();
    } catch (...) {
        ok = false;
    }
    if (!ok)
        document.clear();
    return ok;
}

int MeasureRichText(QTextDocument& document, int width) {
    if (document.isEmpty())
        return 0;
    prepareLayout(document, width);
    return int(std::ceil(document.size().height() - 0.01));
}

int DrawRichText(TCanvas& canvas, QTextDocument& document, const QRect& rect, int startY,
                 bool atLeastOneLine) {
    const int height = MeasureRichText(document, rect.width());
    if (height == 0)
        return 0;
    QAbstractTextDocumentLayout* layout = document.documentLayout();

    // The caller's canvas state is kept.
    TFont font;
    font.Assign(canvas.Font());
    TBrush brush;
    brush.Assign(canvas.Brush());
    const std::uint32_t align = canvas.TextAlign();
    canvas.SetTextAlign(TA_LEFT | TA_TOP);
    const int saved = canvas.SaveDC();
    canvas.IntersectClipRect(rect);

    int reached = height;
    bool drawn = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* textLayout = block.layout();
        if (!textLayout)
            continue;
        const QRectF bounds = layout->blockBoundingRect(block);
        if (bounds.bottom() <= startY)
            continue; // drawn on an earlier page
        const QPointF position = bounds.topLeft();
        bool stop = false;
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const int top = int(std::lround(position.y() + line.y()));
            const int bottom = int(std::lround(position.y() + line.y() + line.height()));
            if (top < startY)
                continue;
            if (bottom - startY > rect.height() && !(atLeastOneLine && !drawn)) {
                reached = top;
                stop = true;
                break;
            }
            const QPointF origin(rect.left() + position.x(), rect.top() + position.y() - startY);
            drawLine(canvas, block, line, i + 1 == textLayout->lineCount(), origin,
                     rect.top() + top - startY, rect.top() + bottom - startY);
            drawn = true;
        }
        if (stop)
            break;
    }

    canvas.RestoreDC(saved);
    canvas.SetTextAlign(align);
    canvas.SetFont(&font);
    canvas.SetBrush(&brush);
    return reached;
}

} // namespace kw
