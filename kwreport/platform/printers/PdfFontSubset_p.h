#pragma once

// A font of a PDF file: the glyphs its pages use, embedded as a subset made by HarfBuzz.

#include <QByteArray>
#include <QRawFont>

#include <functional>
#include <vector>

namespace kw::pdf {

class EmbeddedFont {
public:
    explicit EmbeddedFont(const QRawFont& Font);

    // What tells one font file from another: its names and its header table.
    static QByteArray KeyOf(const QRawFont& Font);
    const QByteArray& Key() const { return m_key; }
    // False for fonts without outlines we can embed or whose licence forbids embedding.
    bool Embeddable() const { return m_embeddable; }

    int Object() const { return m_object; }
    void SetObject(int Number) { m_object = Number; }

    // Marks glyphs as used and gives their advances in thousandths of an em.
    void Use(const quint32* Glyphs, int Count, double* Widths);

    using StreamWriter = std::function<void(int, const QByteArray&, const QByteArray&, bool)>;
    using ObjectWriter = std::function<void(int, const QByteArray&)>;
    // Writes the composite font (Identity-H, glyph indexes as character codes), its
    // descendant, descriptor, the subset font program and the Unicode map.
    void Write(const StreamWriter& Stream, const ObjectWriter& Object,
               const std::function<int()>& NewObject, int CompressionLevel) const;

private:
    double advance(quint32 glyph) const;
    QByteArray sfnt() const;
    QByteArray postScriptName() const;

    QRawFont m_font;
    QByteArray m_key;
    bool m_embeddable = false;
    bool m_cff = false;
    int m_object = 0;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    int m_horizontalMetrics = 0;
    QByteArray m_head, m_hhea, m_hmtx, m_os2, m_post;
    std::vector<bool> m_used;
};

} // namespace kw::pdf
