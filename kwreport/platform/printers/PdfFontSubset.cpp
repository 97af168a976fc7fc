/*
 * Turns a Qt raw font into an embedded PDF composite font that holds only the glyphs the pages
 * used. The constructor reads the header, metric, OS/2 and post tables once and decides whether
 * the font can be embedded at all. While pages are drawn, Use marks glyphs and returns their
 * advances. Write runs last: it rebuilds a font file from the font's tables, subsets it with
 * HarfBuzz while keeping glyph indexes, and emits the Type0 font, its CID descendant, descriptor,
 * font program and ToUnicode map through the supplied writer callbacks. The top font goes to the
 * number given with SetObject, so that must be set before Write.
 */
#include "platform/printers/PdfFontSubset_p.h"

#include "platform/printers/PdfWriter_p.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <map>
#include <memory>

namespace kw::pdf {

namespace {

// Big-endian fields of a font table; outside the table they read as 0.
std::uint16_t u16(const QByteArray& table, int at) {
    // The check covers both a short table and an empty one, such as a table the font lacks, so
    // missing fields read as zero rather than past the data.
    if (at < 0 || at + 2 > table.size())
        return 0;
    return qFromBigEndian<quint16>(table.constData() + at);
}
std::int16_t i16(const QByteArray& table, int at) {
    // The same 16 bits read as signed, so 0xFFFF gives -1; the bounding box, ascent and descent
    // fields need this.
    return std::int16_t(u16(table, at));
}
std::uint32_t u32(const QByteArray& table, int at) {
    if (at < 0 || at + 4 > table.size())
        return 0;
    return qFromBigEndian<quint32>(table.constData() + at);
}

// Only the low 16 bits of value are written, high byte first.
void putU16(QByteArray& out, std::uint32_t value) {
    out += char((value >> 8) & 0xFF);
    out += char(value & 0xFF);
}
void putU32(QByteArray& out, std::uint32_t value) {
    putU16(out, value >> 16);
    putU16(out, value & 0xFFFF);
}

// Sums the table as big-endian 32-bit words, padding the last word with zero bytes; the unsigned
// sum wraps modulo 2^32. Example: the bytes 00 01 02 form one word, 0x00010200.
std::uint32_t tableChecksum(const QByteArray& data) {
    std::uint32_t sum = 0;
    for (int i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? std::uint8_t(data[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// The tables a font program in a PDF file needs (TrueType or CFF outlines with their
// metrics, hinting and names); layout tables are left to the text's producer.
constexpr const char* EmbeddedTables[] = {"cmap", "head", "hhea", "hmtx", "maxp",
                                          "name", "OS/2", "post", "glyf", "loca",
                                          "cvt ", "fpgm", "prep", "gasp", "CFF "};

struct HbDeleter {
    void operator()(hb_blob_t* p) const { hb_blob_destroy(p); }
    void operator()(hb_face_t* p) const { hb_face_destroy(p); }
    void operator()(hb_font_t* p) const { hb_font_destroy(p); }
    void operator()(hb_subset_input_t* p) const { hb_subset_input_destroy(p); }
    void operator()(hb_set_t* p) const { hb_set_destroy(p); }
};
template <class T>
using HbPtr = std::unique_ptr<T, HbDeleter>;

QByteArray blobBytes(hb_blob_t* blob) {
    unsigned int length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    return QByteArray(data, qsizetype(length));
}

} // namespace

// The whole head table goes into the key as hex, so two fonts with the same family and style names
// but different head tables get different keys.
QByteArray EmbeddedFont::KeyOf(const QRawFont& Font) {
    return Font.familyName().toUtf8() + '|' + Font.styleName().toUtf8() + '|' +
           Font.fontTable("head").toHex();
}

EmbeddedFont::EmbeddedFont(const QRawFont& Font) : m_font(Font), m_key(KeyOf(Font)) {
    m_head = Font.fontTable("head");
    m_hhea = Font.fontTable("hhea");
    m_hmtx = Font.fontTable("hmtx");
    m_os2 = Font.fontTable("OS/2");
    m_post = Font.fontTable("post");
    const QByteArray maxp = Font.fontTable("maxp");
    m_cff = !Font.fontTable("CFF ").isEmpty();
    const bool outlines = m_cff || !Font.fontTable("glyf").isEmpty();
    // unitsPerEm sits at offset 18 of head. A missing head reads 0, which is raised to 16 so that
    // advance() and the descriptor scale never divide by zero.
    m_unitsPerEm = std::max<int>(16, u16(m_head, 18));
    // numGlyphs sits at offset 4 of maxp; m_used gets one flag for each glyph.
    m_glyphCount = u16(maxp, 4);
    // numberOfHMetrics sits at offset 34 of hhea, capped by the 4-byte records hmtx actually
    // holds.
    m_horizontalMetrics = std::min<int>(u16(m_hhea, 34), int(m_hmtx.size() / 4));
    // Embedding type: bit 1 alone is the restricted licence, which forbids embedding.
    const std::uint16_t embedding = u16(m_os2, 8);
    // fsType sits at offset 8 of OS/2, and only its low four bits are compared. So 0x0002 blocks
    // embedding, while 0x0000 or 0x0004 do not. A missing OS/2 table reads 0 and does not block
    // embedding.
    const bool restricted = (embedding & 0x000F) == 0x0002;
    // A head table shorter than 54 bytes cannot hold the bounding box fields read at offsets 36 to
    // 43.
    m_embeddable = outlines && !restricted && m_head.size() >= 54 && m_glyphCount > 0 &&
                   m_horizontalMetrics > 0;
    // All flags start false; Use sets them.
    m_used.assign(std::size_t(m_glyphCount), false);
}

double EmbeddedFont::advance(quint32 glyph) const {
    // Glyphs past the last long metric take that metric's advance. With no metrics the index is -1
    // and the read gives 0. Example: an advance of 1229 at 2048 units per em gives 600.1
    // thousandths.
    const int index = std::min<int>(int(glyph), m_horizontalMetrics - 1);
    return u16(m_hmtx, index * 4) * 1000.0 / m_unitsPerEm;
}

// Widths must have room for Count entries. A glyph number at or above the glyph count is not
// marked but still gets a width.
void EmbeddedFont::Use(const quint32* Glyphs, int Count, double* Widths) {
    for (int i = 0; i < Count; ++i) {
        const quint32 glyph = Glyphs[i];
        if (glyph < m_used.size())
            m_used[glyph] = true;
        Widths[i] = advance(glyph);
    }
}

// The font's tables as one font file, which the subsetter reads.
QByteArray EmbeddedFont::sfnt() const {
    // Only the tables the font actually has, paired with their tags.
    std::vector<std::pair<QByteArray, QByteArray>> tables;
    for (const char* tag : EmbeddedTables) {
        const QByteArray data = m_font.fontTable(tag);
        if (!data.isEmpty())
            tables.emplace_back(QByteArray(tag), data);
    }
    // The table directory must be ordered by tag. Pairs compare by tag first, and the tags are
    // distinct.
    std::sort(tables.begin(), tables.end());
    const int count = int(tables.size());
    // power is the largest power of two not above count, and selector is its log2. Example: 11
    // tables give power 8 and selector 3, so searchRange is 128 and rangeShift is 176 - 128 = 48.
    int power = 1, selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    // The 'OTTO' signature marks CFF outlines; 0x00010000 marks TrueType outlines.
    putU32(out, m_cff ? 0x4F54544F : 0x00010000);
    putU16(out, std::uint32_t(count));
    putU16(out, std::uint32_t(power * 16));
    putU16(out, std::uint32_t(selector));
    putU16(out, std::uint32_t(count * 16 - power * 16));
    // Table data begins after the 12-byte header and one 16-byte directory entry for each table.
    std::uint32_t at = std::uint32_t(12 + 16 * count);
    for (const auto& [tag, data] : tables) {
        out += tag;
        putU32(out, tableChecksum(data));
        putU32(out, at);
        putU32(out, std::uint32_t(data.size()));
        // Each table starts on a 4-byte boundary. The offset advances by the padded length while
        // the recorded length stays unpadded. Example: a 13-byte table moves the next offset on by
        // 16.
        at += std::uint32_t((data.size() + 3) & ~3);
    }
    for (const auto& [tag, data] : tables) {
        out += data;
        // Zero to three zero bytes, matching the padded offsets written above.
        out.append((4 - data.size() % 4) % 4, '\0');
    }
    return out;
}

// The PostScript name from the name table (Windows Unicode or Macintosh Roman), with only
// the characters a PDF name and a font name allow.
QByteArray EmbeddedFont::postScriptName() const {
    // The name table holds the record count at offset 2, the string storage offset at 4, and
    // 12-byte records from offset 6.
    const QByteArray names = m_font.fontTable("name");
    const int count = u16(names, 2);
    const int strings = u16(names, 4);
    QString found;
    for (int i = 0; i < count && found.isEmpty(); ++i) {
        const int record = 6 + i * 12;
        const int platform = u16(names, record);
        const int nameId = u16(names, record + 6);
        const int length = u16(names, record + 8);
        const int start = strings + u16(names, record + 10);
        // Only name ID 6 counts, and records whose string would run past the table are skipped.
        // The loop ends at the first one that yields text.
        if (nameId != 6 || start + length > names.size())
            continue;
        // Platforms 3 and 0 store UTF-16 big-endian, so the string is read two bytes per
        // character; an odd last byte is dropped.
        if (platform == 3 || platform == 0) {
            for (int k = 0; k + 1 < length; k += 2)
                found += QChar(u16(names, start + k));
        } else if (platform == 1) {
            found = QString::fromLatin1(names.mid(start, length));
        }
    }
    // The fallback is "family-style", which is filtered below like any other name.
    if (found.isEmpty())
        found = m_font.familyName() + QLatin1Char('-') + m_font.styleName();
    QByteArray name;
    // Only ASCII letters, digits and hyphens survive. Example: "Open Sans-Bold Italic" becomes
    // "OpenSans-BoldItalic".
    for (const QChar c : found)
        if (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-')))
            name += char(c.unicode());
    return name.isEmpty() ? QByteArray("Font") : name;
}

void EmbeddedFont::Write(const StreamWriter& Stream, const ObjectWriter& Object,
                         const std::function<int()>& NewObject, int CompressionLevel) const {
    const QByteArray file = sfnt();
    // The blob reads file's bytes in place, so file must outlive blob, face and font. It does,
    // because it is declared first and therefore destroyed last.
    HbPtr<hb_blob_t> blob(hb_blob_create(file.constData(), unsigned(file.size()),
                                         HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    HbPtr<hb_face_t> face(hb_face_create(blob.get(), 0));
    HbPtr<hb_font_t> font(hb_font_create(face.get()));

    // The characters of each used glyph, for the Unicode map: the first code point the
    // font's character map gives it.
    std::map<quint32, char32_t> characters;
    HbPtr<hb_set_t> unicodes(hb_set_create());
    // Every code point the font's character map covers, visited below in ascending order.
    hb_face_collect_unicodes(face.get(), unicodes.get());
    hb_codepoint_t code = HB_SET_VALUE_INVALID;
    // emplace keeps the first entry for a glyph, so a glyph reached from several code points maps
    // to the lowest one.
    while (hb_set_next(unicodes.get(), &code)) {
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(font.get(), code, &glyph) && glyph < m_used.size() &&
            m_used[glyph])
            characters.emplace(glyph, char32_t(code));
    }

    // If the input cannot be created, program stays empty and the whole font file is embedded
    // below.
    HbPtr<hb_subset_input_t> input(hb_subset_input_create_or_fail());
    QByteArray program;
    if (input) {
        hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
        for (std::size_t g = 0; g < m_used.size(); ++g)
            if (m_used[g])
                hb_set_add(glyphs, hb_codepoint_t(g));
        // The kept code points let the subset's character map keep its entries for the used
        // glyphs.
        hb_set_t* keep = hb_subset_input_unicode_set(input.get());
        for (const auto& [glyph, character] : characters)
            hb_set_add(keep, character);
        // Keeping glyph IDs leaves every used glyph at its original index. That index is the
        // character code in the content stream (Identity-H) and the CID (/CIDToGIDMap /Identity),
        // so it must not shift.
        hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
        HbPtr<hb_face_t> subset(hb_subset_or_fail(face.get(), input.get()));
        if (subset) {
            HbPtr<hb_blob_t> bytes(hb_face_reference_blob(subset.get()));
            program = blobBytes(bytes.get());
        }
    }
    if (program.isEmpty())
        program = file; // the whole font rather than none

    // The subset's tag: six capitals from the glyphs it holds.
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The tag depends only on the font key and the used glyph numbers, so the same glyph set of
    // the same font gets the same tag.
    hash.addData(m_key);
    for (std::size_t g = 0; g < m_used.size(); ++g)
        if (m_used[g])
            hash.addData(QByteArray::number(qulonglong(g)));
    const QByteArray digest = hash.result();
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += char('A' + std::uint8_t(digest[i]) % 26);
    const QByteArray baseName = tag + '+' + postScriptName();

    // Four fresh object numbers, taken in a fixed order before anything is written.
    const int descendant = NewObject();
    const int descriptor = NewObject();
    const int fontFile = NewObject();
    const int toUnicode = NewObject();

    const double scale = 1000.0 / m_unitsPerEm;
    // The qlonglong cast truncates toward zero. Example: 1638 units at 2048 per em gives 799.8,
    // written as 799.
    const auto scaled = [&](int value) { return QByteArray::number(qlonglong(value * scale)); };
    const int ascent = i16(m_hhea, 4);
    const int descent = i16(m_hhea, 6);
    // sCapHeight at offset 88 exists only from OS/2 version 2 on. Older or missing tables fall
    // back to the ascent.
    const int capHeight = u16(m_os2, 0) >= 2 ? i16(m_os2, 88) : ascent;
    // italicAngle is a 16.16 fixed-point value at offset 4 of post. Example: 0xFFF40000 gives
    // -12.0.
    const double italicAngle = std::int32_t(u32(m_post, 4)) / 65536.0;
    QByteArray angle;
    appendNumber(angle, italicAngle, 2);
    // isFixedPitch sits at offset 12 of post.
    const bool fixedPitch = u32(m_post, 12) != 0;
    const bool italic = italicAngle != 0;
    // Descriptor flag bits: 1 is fixed pitch, 4 is symbolic and 64 is italic.
    const int flags = 4 | (fixedPitch ? 1 : 0) | (italic ? 64 : 0);
    Object(descriptor,
           "<< /Type /FontDescriptor /FontName /" + baseName + " /Flags " +
               QByteArray::number(flags) + " /FontBBox [" + scaled(i16(m_head, 36)) + ' ' +
               scaled(i16(m_head, 38)) + ' ' + scaled(i16(m_head, 40)) + ' ' +
               scaled(i16(m_head, 42)) + "] /ItalicAngle " + angle + " /Ascent " + scaled(ascent) +
               " /Descent " + scaled(descent) + " /CapHeight " + scaled(capHeight) + " /StemV 80 " +
               (m_cff ? "/FontFile3 " : "/FontFile2 ") + QByteArray::number(fontFile) + " 0 R >>");
    // A TrueType program carries its uncompressed size as /Length1. A CFF program is embedded as
    // an OpenType file under /FontFile3.
    Stream(fontFile,
           (m_cff ? "/Subtype /OpenType" : "/Length1 " + QByteArray::number(program.size())),
           deflate(program, CompressionLevel), true);

    // Widths of the used glyphs, runs of neighbours sharing one array.
    QByteArray widths = "[";
    // Each run of consecutive used glyphs becomes "first [w w ...]". Example: used glyphs 3, 4 and
    // 7 give "[3 [w3 w4 ] 7 [w7 ] ]".
    for (std::size_t g = 0; g < m_used.size();) {
        if (!m_used[g]) {
            ++g;
            continue;
        }
        widths += QByteArray::number(qulonglong(g)) + " [";
        for (; g < m_used.size() && m_used[g]; ++g) {
            appendNumber(widths, advance(quint32(g)), 3);
            widths += ' ';
        }
        widths += "] ";
    }
    widths += "]";
    Object(descendant,
           "<< /Type /Font /Subtype " + QByteArray(m_cff ? "/CIDFontType0" : "/CIDFontType2") +
               " /BaseFont /" + baseName +
               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
               " /FontDescriptor " +
               QByteArray::number(descriptor) + " 0 R /DW 1000 /W " + widths +
               (m_cff ? QByteArray() : QByteArray(" /CIDToGIDMap /Identity")) + " >>");

    // A two-byte code space, matching the two-byte glyph codes of Identity-H.
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<quint32, char32_t>> entries(characters.begin(), characters.end());
    // The entries are written in bfchar blocks of at most 100, the most one block may hold.
    for (std::size_t start = 0; start < entries.size(); start += 100) {
        const std::size_t end = std::min(entries.size(), start + 100);
        map += QByteArray::number(qulonglong(end - start)) + " beginbfchar\n";
        for (std::size_t i = start; i < end; ++i) {
            // A code point above U+FFFF becomes a surrogate pair, written as two four-digit
            // groups. The glyph number is padded to at least four hex digits.
            const QString text = QString::fromUcs4(&entries[i].second, 1);
            map += '<' + QByteArray::number(entries[i].first, 16).rightJustified(4, '0') + "> <";
            for (const QChar c : text)
                map += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
            map += ">\n";
        }
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    Stream(toUnicode, QByteArray(), deflate(map, CompressionLevel), true);

    // The top font uses the number set earlier with SetObject, which the pages' resources refer
    // to.
    Object(m_object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + baseName +
                         " /Encoding /Identity-H /DescendantFonts [" +
                         QByteArray::number(descendant) + " 0 R] /ToUnicode " +
                         QByteArray::number(toUnicode) + " 0 R >>");
}

} // namespace kw::pdf
