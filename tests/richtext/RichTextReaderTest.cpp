/*
 * Unit tests for ReadRichText on short RTF inputs. The expected text comes from plainText, with
 * one line per block, and the character formats come from formatAt. The tests cover decoding with
 * code pages and Unicode, skipped destinations, character and paragraph formats and their scoping
 * by groups, and inputs that must be rejected. Each case reads into a fresh QTextDocument.
 */
#include "RichTextPage.h"

#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace kw;
using kw::test::plainText;

namespace {

// One table-driven text case: a name for SCOPED_TRACE, the RTF bytes and the expected UTF-16 plain
// text.
struct TextCase {
    const char* name;
    const char* rtf;
    const char16_t* text;
};

// The format of the character at position (counted from the start of the document).
QTextCharFormat formatAt(const QTextDocument& document, int position) {
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // A cursor reports the format of the character before it, so it is placed one past position.
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

int positionOf(const QTextDocument& document, const QString& word) {
    // Gives -1 when the word is absent. Callers assert on this before using the result.
    return int(document.toPlainText().indexOf(word));
}

} // namespace

TEST(RichTextReader, TextOfTheDocument) {
    const TextCase cases[] = {
        {"plain", R"({\rtf1\ansi Hello world\par})", u"Hello world"},
        {"paragraphs", R"({\rtf1 One\par Two})", u"One\nTwo"},
        {"empty paragraph", R"({\rtf1 A\par\par B\par})", u"A\n\nB"},
        {"western code page", R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80})", u"café €"},
        {"document code page", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", u"Привет"},
        {"font character set",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial;}}\f1 \'e4\'e0 \f0 \'e4})",
         u"да ä"},
        {"font code page", R"({\rtf1{\fonttbl{\f0\cpg1253 Arial;}}\f0 \'e1\'e2})", u"αβ"},
        {"double-byte code page", R"({\rtf1\ansi\ansicpg932 \'93\'fa\'96\'7b})", u"日本"},
        {"unicode with fallback", R"({\rtf1 \u1044?\u1072?!})", u"Да!"},
        {"unicode skip count", R"({\rtf1\uc2\u8364 EU x})", u"€ x"},
        {"unicode fallback bytes", R"({\rtf1\uc1\u8364\'80 x})", u"€ x"},
        {"unicode without fallback", R"({\rtf1\uc0\u945\u946})", u"αβ"},
        {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", u"\U0001F600"},
        {"skip count is per group", R"({\rtf1{\uc0 a}\u946?b})", u"aβb"},
        {"skipped destinations",
         R"({\rtf1{\info{\title Secret}{\author Nobody}}{\stylesheet{\s0 Normal;}}{\*\generator Gen;})"
         R"({\*\unknown junk}{\header Head}{\footer Foot}Body})",
         u"Body"},
        {"field result", R"({\rtf1 see {\field{\*\fldinst HYPERLINK "x"}{\fldrslt here}}.})",
         u"see here."},
        {"hidden text", R"({\rtf1 A{\v hidden}B})", u"AB"},
        {"escaped characters", R"({\rtf1 a\{b\}c\\d\~e\endash f\emdash g\bullet})",
         u"a{b}c\\d\u00A0e\u2013f\u2014g\u2022"},
        {"quotes", R"({\rtf1 \ldblquote q\rdblquote  \lquote s\rquote})",
         u"\u201Cq\u201D \u2018s\u2019"},
        {"tab and line", R"({\rtf1 a\tab b\line c})", u"a\tb\u2028c"},
        {"binary data", "{\\rtf1 a\\bin2 {}b}", u"ab"},
        {"backslash before a line end", "{\\rtf1 a\\\nb}", u"a\nb"},
        {"line ends are no text", "{\\rtf1 a\r\nb}", u"ab"},
        {"list text is kept", R"({\rtf1{\listtext\'95\tab}Item})", u"\u2022\tItem"},
        {"truncated", R"({\rtf1 Half a sentence)", u"Half a sentence"},
        {"8-bit and Unicode alternatives", R"({\rtf1 a{\upr{x\'e4}{\*\ud{\u228?}}}b})",
         u"a\u00E4b"},
        {"capitals", R"({\rtf1 {\caps small} print})", u"SMALL print"},
        {"byte order mark", "\xEF\xBB\xBF{\\rtf1 marked}", u"marked"},
    };
    for (const TextCase& c : cases) {
        // The trace names the failing case, since all cases share one loop.
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(ReadRichText(QByteArray(c.rtf), document));
        EXPECT_EQ(plainText(document), QString::fromUtf16(c.text));
    }
}

TEST(RichTextReader, CharacterFormats) {
    const QByteArray rtf =
        R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\froman Times New Roman;}})"
        R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;\red255\green255\blue0;})"
        R"(\f0\fs20 small {\b bold}{\i italic}{\ul under}{\strike struck} )"
        R"(\f1\fs24 serif \cf1 red\cf0  auto {\highlight3 marked} {\cb3 shaded} )"
        R"(\fs21 half \b\i both\plain  reset})";
    QTextDocument document;
    ASSERT_TRUE(ReadRichText(rtf, document));
    struct Expect {
        const char* word;
        const char* family;
        int pixels;
        bool bold, italic, underline, strike;
        QColor color;
        QColor background;
    };
    // A default-constructed QColor is invalid, which marks rows where no background brush may be
    // set.
    const QColor black(Qt::black), none;
    const Expect expects[] = {
        {"small", "Arial", 13, false, false, false, false, black, none},
        {"bold", "Arial", 13, true, false, false, false, black, none},
        {"italic", "Arial", 13, false, true, false, false, black, none},
        {"under", "Arial", 13, false, false, true, false, black, none},
        {"struck", "Arial", 13, false, false, false, true, black, none},
        {"serif", "Times New Roman", 16, false, false, false, false, black, none},
        {"red", "Times New Roman", 16, false, false, false, false, QColor(255, 0, 0), none},
        {"auto", "Times New Roman", 16, false, false, false, false, black, none},
        {"marked", "Times New Roman", 16, false, false, false, false, black, QColor(255, 255, 0)},
        {"shaded", "Times New Roman", 16, false, false, false, false, black, QColor(255, 255, 0)},
        {"half", "Times New Roman", 14, false, false, false, false, black, none},
        {"both", "Times New Roman", 14, true, true, false, false, black, none},
        // \plain returns to the default font at 12 points.
        {"reset", "Arial", 16, false, false, false, false, black, none},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.word);
        const int at = positionOf(document, QString::fromLatin1(e.word));
        ASSERT_GE(at, 0);
        const QTextCharFormat f = formatAt(document, at);
        EXPECT_EQ(f.font().family(), QString::fromLatin1(e.family));
        EXPECT_EQ(f.font().pixelSize(), e.pixels);
        EXPECT_EQ(f.font().bold(), e.bold);
        EXPECT_EQ(f.font().italic(), e.italic);
        EXPECT_EQ(f.font().underline(), e.underline);
        EXPECT_EQ(f.font().strikeOut(), e.strike);
        EXPECT_EQ(f.foreground().color(), e.color);
        if (e.background.isValid())
            EXPECT_EQ(f.background().color(), e.background);
        else
            EXPECT_EQ(f.background().style(), Qt::NoBrush);
    }
}

TEST(RichTextReader, ParagraphFormats) {
    // Paragraph settings last until \pard; each paragraph takes those in force at its end.
    // The space after a paragraph is kept as space before the next one, where the layout
    // adds it to the next one's own.
    const QByteArray rtf = R"({\rtf1 \qc Centre\par \pard Left\par \qr\li1440\ri720 Right\par )"
                           R"(\qj\sb240\sa120\fi-360 Justified\par \pard\li720\fi360 Indented\par )"
                           R"(\pard\tx1440\tqr\tx4320 Tabs})";
    QTextDocument document;
    ASSERT_TRUE(ReadRichText(rtf, document));
    ASSERT_EQ(document.blockCount(), 6);
    struct Expect {
        Qt::Alignment align;
        int left, right, indent, before, after;
    };
    // Twips convert at 1440 per inch, or 96 pixels: \li1440 gives 96, \ri720 48, \fi-360 -24,
    // \sb240 16. Justified has no \pard, so it keeps Right's margins. Indented's 8 is Justified's
    // \sa120 carried over as space before.
    const Expect expects[] = {
        {Qt::AlignHCenter, 0, 0, 0, 0, 0}, {Qt::AlignLeft, 0, 0, 0, 0, 0},
        {Qt::AlignRight, 96, 48, 0, 0, 0}, {Qt::AlignJustify, 96, 48, -24, 16, 0},
        {Qt::AlignLeft, 48, 0, 24, 8, 0},  {Qt::AlignLeft, 0, 0, 0, 0, 0},
    };
    int i = 0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next(), ++i) {
        SCOPED_TRACE(b.text().toStdString());
        const QTextBlockFormat f = b.blockFormat();
        // Only the horizontal alignment counts, and the absolute flag is masked out, so AlignLeft
        // compares equal whichever direction form the reader stores.
        EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute, expects[i].align);
        EXPECT_EQ(f.leftMargin(), expects[i].left);
        EXPECT_EQ(f.rightMargin(), expects[i].right);
        EXPECT_EQ(f.textIndent(), expects[i].indent);
        EXPECT_EQ(f.topMargin(), expects[i].before);
        EXPECT_EQ(f.bottomMargin(), expects[i].after);
    }
    const QList<QTextOption::Tab> tabs = document.lastBlock().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    // \tx1440 sets a left tab at 96. \tqr gives the next stop, \tx4320 at 288, right alignment.
    EXPECT_EQ(tabs[0].position, 96);
    EXPECT_EQ(tabs[0].type, QTextOption::LeftTab);
    EXPECT_EQ(tabs[1].position, 288);
    EXPECT_EQ(tabs[1].type, QTextOption::RightTab);
}

TEST(RichTextReader, TextInNoFontOfTheTableTakesTheDocumentsFont) {
    QTextDocument document;
    // The table has no \f0, so text before \f1 falls back to this font's family. Its size still
    // comes from RTF's default of 12 points, 16 pixels, rather than from the 10 given here.
    document.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
    ASSERT_TRUE(ReadRichText(R"({\rtf1{\fonttbl{\f1 Georgia;}}plain \f1 table})", document));
    EXPECT_EQ(formatAt(document, 0).font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(formatAt(document, 0).font().pixelSize(), 16); // the default 12 points
    EXPECT_EQ(formatAt(document, positionOf(document, QStringLiteral("table"))).font().family(),
              QStringLiteral("Georgia"));
}

TEST(RichTextReader, GroupsKeepTheirFormatToThemselves) {
    QTextDocument document;
    ASSERT_TRUE(ReadRichText(R"({\rtf1 a{\b b{\i c}d}e})", document));
    EXPECT_EQ(plainText(document), QStringLiteral("abcde"));
    const bool bold[] = {false, true, true, true, false};
    const bool italic[] = {false, false, true, false, false};
    // Positions 0 to 4 are a to e. Each closing brace restores the format in force before its
    // group opened.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(formatAt(document, i).font().bold(), bold[i]) << i;
        EXPECT_EQ(formatAt(document, i).font().italic(), italic[i]) << i;
    }
}

TEST(RichTextReader, InputThatIsNoRichTextLeavesTheDocumentEmpty) {
    const QByteArray inputs[] = {
        QByteArray(),
        QByteArray("plain text, no rich text"),
        QByteArray("{\\rt"),
        QByteArray("\x00\x01\x02{\\rtf1 a}", 12),
        QByteArray(100000, '{'),
        QByteArray("{\\rtf1 ") + QByteArray(5000, '{') + "deep" + QByteArray(5000, '}') + "}",
    };
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(input.left(20).toStdString());
        QTextDocument document;
        // Filling the document first checks that a rejected input still leaves it empty, not
        // holding stale content.
        document.setPlainText(QStringLiteral("previous content"));
        EXPECT_FALSE(ReadRichText(input, document));
        EXPECT_TRUE(document.isEmpty());
        // An empty document must measure to zero height.
        EXPECT_EQ(MeasureRichText(document, 300), 0);
    }
}
