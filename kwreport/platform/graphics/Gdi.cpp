#include "platform/graphics/Gdi.h"

#include "platform/graphics/OemCodePage.h"
#include "platform/graphics/Rounding_p.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QRawFont>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>

#include <cmath>
#include <memory>
#include <optional>

namespace kw {

namespace {

constexpr std::size_t kLowRange = 0x500; // Latin, Greek and Cyrillic advances kept in a table

QString cacheKey(const LogFont& f) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(f.faceName.toLower())
        .arg(f.height)
        .arg(f.width)
        .arg(f.weight)
        .arg(int(f.italic))
        .arg(int(f.underline))
        .arg(int(f.strikeOut))
        .arg(int(f.pitchAndFamily & 0x0F))
        .arg(f.charSet);
}

QFont baseFont(const LogFont& f) {
    QFont font(f.faceName.isEmpty() ? QStringLiteral("Arial") : f.faceName);
    font.setKerning(false);
    const int weight = f.weight <= 0 ? int(FW_NORMAL) : std::clamp(int(f.weight), 1, 1000);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(f.italic != 0);
    font.setUnderline(f.underline != 0);
    font.setStrikeOut(f.strikeOut != 0);
    if ((f.pitchAndFamily & 0x0F) == FIXED_PITCH) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    return font;
}

} // namespace

struct FontMetrics::Impl {
    QFontMetricsF metrics;
    QHash<char16_t, float> high;
    std::optional<QRawFont> raw;
    explicit Impl(const QFont& font) : metrics(font) {}
};

struct FontCache {
    QHash<QString, FontMetrics*> fonts;
    ~FontCache() {
        for (FontMetrics* m : std::as_const(fonts)) {
            delete m->m_impl;
            delete m;
        }
    }
};

const FontMetrics& FontMetrics::of(const LogFont& font) {
    static FontCache cache;
    // Pages draw run after run in a few fonts (titles, cells, header and footer): the fonts
    // asked for lately are answered without building their key. Entries live as long as
    // the cache, so the pointers stay valid.
    struct Recent {
        LogFont font;
        const FontMetrics* metrics = nullptr;
    };
    static std::array<Recent, 8> recent;
    static std::size_t nextRecent = 0;
    for (const Recent& r : recent)
        if (r.metrics && r.font == font)
            return *r.metrics;
    const QString key = cacheKey(font);
    auto it = cache.fonts.constFind(key);
    const FontMetrics* metrics = nullptr;
    if (it != cache.fonts.constEnd()) {
        metrics = *it;
    } else {
        auto* made = new FontMetrics(font);
        cache.fonts.insert(key, made);
        metrics = made;
    }
    recent[nextRecent] = Recent{font, metrics};
    nextRecent = (nextRecent + 1) % recent.size();
    return *metrics;
}

FontMetrics::FontMetrics(const LogFont& f) : m_font(baseFont(f)), m_low(kLowRange, NAN) {
    int pixels = 0;
    if (f.height < 0) {
        pixels = -f.height;
    } else {
        // A cell height: the character height is the cell less the font's internal leading.
        QFont probe = m_font;
        probe.setPixelSize(1000);
        const QFontMetricsF pm(probe);
        const double cell = f.height == 0 ? 16.0 : double(f.height);
        pixels = std::max(1, int(std::lround(cell * 1000.0 / (pm.ascent() + pm.descent()))));
    }
    m_font.setPixelSize(std::max(1, pixels));
    if (f.width > 0) {
        const QFontMetricsF natural(m_font);
        const double average = natural.averageCharWidth();
        if (average > 0)
            m_font.setStretch(std::clamp(int(std::lround(f.width * 100.0 / average)), 1, 4000));
    }
    const QFontMetrics fm(m_font);
    m_ascent = fm.ascent();
    m_descent = fm.descent();
    m_internalLeading = std::max(0, m_ascent + m_descent - m_font.pixelSize());
    m_externalLeading = std::max(0, fm.leading());
    m_impl = new Impl(m_font);
}

double FontMetrics::advance(char16_t ch) const {
    if (ch < kLowRange) {
        float& slot = m_low[ch];
        if (std::isnan(slot))
            slot = float(m_impl->metrics.horizontalAdvance(QChar(ch)));
        return slot;
    }
    auto it = m_impl->high.constFind(ch);
    if (it != m_impl->high.constEnd())
        return *it;
    const float value =
        QChar::isSurrogate(ch) ? 0.0f : float(m_impl->metrics.horizontalAdvance(QChar(ch)));
    m_impl->high.insert(ch, value);
    return value;
}

int FontMetrics::textWidth(QStringView text) const {
    double sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            sum += m_impl->metrics.horizontalAdvance(text.mid(i, 2).toString());
            ++i;
            continue;
        }
        sum += advance(ch);
    }
    return int(roundHalfAway(sum));
}

void FontMetrics::advances(QStringView text, std::vector<std::int32_t>* out) const {
    out->resize(std::size_t(text.size()));
    double sum = 0;
    long previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            sum += m_impl->metrics.horizontalAdvance(text.mid(i, 2).toString());
            const long rounded = roundHalfAway(sum);
            (*out)[std::size_t(i)] = std::int32_t(rounded - previous);
            (*out)[std::size_t(i + 1)] = 0;
            previous = rounded;
            ++i;
            continue;
        }
        sum += advance(ch);
        const long rounded = roundHalfAway(sum);
        (*out)[std::size_t(i)] = std::int32_t(rounded - previous);
        previous = rounded;
    }
}

const QRawFont& FontMetrics::rawFont() const {
    if (!m_impl->raw)
        m_impl->raw = QRawFont::fromFont(m_font);
    return *m_impl->raw;
}

namespace {
// 0 until first asked: then taken from the user's locale.
int g_ansiCodePage = 0;

QByteArray codecName(int codePage) {
    if (codePage == 866 || codePage == 437 || codePage == 850 || codePage == 852)
        return "IBM" + QByteArray::number(codePage);
    if (codePage == 932)
        return "Shift_JIS";
    if (codePage == 936)
        return "GBK";
    if (codePage == 949)
        return "EUC-KR";
    if (codePage == 950)
        return "Big5";
    if (codePage == 65001)
        return "UTF-8";
    return "windows-" + QByteArray::number(codePage);
}
} // namespace

int ansiCodePage() {
    if (g_ansiCodePage == 0)
        g_ansiCodePage = defaultAnsiCodePage(QLocale::system());
    return g_ansiCodePage;
}

int defaultAnsiCodePage(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
        return 1251;
    default:
        return 1252;
    }
}
void setAnsiCodePage(int codePage) {
    g_ansiCodePage = codePage;
}

int codePageOfCharset(int charSet) {
    switch (charSet) {
    case ANSI_CHARSET:
        return 1252;
    case RUSSIAN_CHARSET:
        return 1251;
    case EASTEUROPE_CHARSET:
        return 1250;
    case GREEK_CHARSET:
        return 1253;
    case TURKISH_CHARSET:
        return 1254;
    case 177: // Hebrew
        return 1255;
    case 178: // Arabic
        return 1256;
    case BALTIC_CHARSET:
        return 1257;
    case 163: // Vietnamese
        return 1258;
    case 222: // Thai
        return 874;
    case 128: // Shift-JIS
        return 932;
    case 134: // GB2312
        return 936;
    case 129: // Hangul
        return 949;
    case 136: // Big5
        return 950;
    case OEM_CHARSET:
        return oemCodePage();
    default:
        return ansiCodePage();
    }
}

int charsetOfCodePage(int codePage) {
    for (const int charSet :
         {int(ANSI_CHARSET), int(RUSSIAN_CHARSET), int(EASTEUROPE_CHARSET), int(GREEK_CHARSET),
          int(TURKISH_CHARSET), 177, 178, int(BALTIC_CHARSET), 163, 222, 128, 134, 129, 136})
        if (codePageOfCharset(charSet) == codePage)
            return charSet;
    return DEFAULT_CHARSET;
}

QByteArray encodeCodePage(QStringView text, int codePage, bool* lossless) {
    QStringEncoder encoder(codecName(codePage).constData());
    if (!encoder.isValid()) {
        // No converter: ASCII stays, everything else is unknown.
        QByteArray bytes;
        bytes.reserve(text.size());
        bool all = true;
        for (const char32_t c : text.toUcs4()) {
            all = all && c < 0x80;
            bytes.append(c < 0x80 ? char(c) : '?');
        }
        if (lossless)
            *lossless = all;
        return bytes;
    }
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError() && decodeCodePage(bytes, codePage) == text) {
        if (lossless)
            *lossless = true;
        return bytes;
    }
    // Character by character: what the code page cannot hold (or would only approximate)
    // becomes "?", never the converter's substitute control character.
    if (lossless)
        *lossless = false;
    QStringDecoder decoder(codecName(codePage).constData());
    bytes.clear();
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QStringView one = text.mid(i, n);
        QStringEncoder single(codecName(codePage).constData());
        const QByteArray b = single.encode(one);
        if (!single.hasError() && !b.isEmpty() && QString(decoder.decode(b)) == one)
            bytes.append(b);
        else
            bytes.append('?');
        i += n;
    }
    return bytes;
}

bool codePageHolds(int codePage, QStringView text) {
    bool lossless = false;
    encodeCodePage(text, codePage, &lossless);
    return lossless;
}

QString decodeCodePage(const QByteArray& bytes, int codePage) {
    QStringDecoder decoder(codecName(codePage).constData());
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

} // namespace kw
