#include "StreamText.h"

#include "ClassErrors.h"
#include "Stream.h"

#include <QBuffer>
#include <QRegularExpression>

#include <charconv>

namespace kw {

namespace {

QString formatDouble(double v) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString quoteString(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("''");
    QString out;
    bool quoted = false;
    for (QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127) {
            if (quoted) {
                out += QLatin1Char('\'');
                quoted = false;
            }
            out += QLatin1Char('#') + QString::number(c.unicode());
            continue;
        }
        if (!quoted) {
            out += QLatin1Char('\'');
            quoted = true;
        }
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
        out += c;
    }
    if (quoted)
        out += QLatin1Char('\'');
    return out;
}

class TextConverter {
public:
    explicit TextConverter(QIODevice* input) : m_reader(input) {}

    QString run() {
        m_reader.ReadSignature();
        convertObject(0);
        return m_out;
    }

private:
    void indent(int level) { m_out += QString(level * 2, QLatin1Char(' ')); }

    void convertObject(int level) {
        if (level > TReader::MaxDepth)
            throw EReadError(QStringLiteral("Invalid stream format"));
        std::uint8_t flags = 0;
        int position = 0;
        m_reader.ReadPrefix(flags, position);
        const QString className = m_reader.ReadStr();
        const QString name = m_reader.ReadStr();
        if (className.isEmpty())
            throw EReadError(QStringLiteral("Invalid stream format"));
        indent(level);
        m_out += (flags & ffInherited) ? QStringLiteral("inherited ")
                 : (flags & ffInline)  ? QStringLiteral("inline ")
                                       : QStringLiteral("object ");
        if (!name.isEmpty())
            m_out += name + QStringLiteral(": ");
        m_out += className;
        if (flags & ffChildPos)
            m_out += QStringLiteral(" [%1]").arg(position);
        m_out += QLatin1Char('\n');
        convertProperties(level + 1);
        while (!m_reader.EndOfList())
            convertObject(level + 1);
        m_reader.ReadListEnd();
        indent(level);
        m_out += QStringLiteral("end\n");
    }

    void convertProperties(int level) {
        while (!m_reader.EndOfList()) {
            indent(level);
            m_out += m_reader.ReadStr() + QStringLiteral(" = ");
            convertValue(level);
            m_out += QLatin1Char('\n');
        }
        m_reader.ReadListEnd();
    }

    void convertValue(int level) {
        if (level > TReader::MaxDepth)
            throw EReadError(QStringLiteral("Invalid stream format"));
        switch (m_reader.NextValue()) {
        case vaList:
            m_reader.ReadValue();
            m_out += QStringLiteral("(\n");
            while (!m_reader.EndOfList()) {
                indent(level + 1);
                convertValue(level + 1);
                m_out += QLatin1Char('\n');
            }
            m_reader.ReadListEnd();
            indent(level);
            m_out += QLatin1Char(')');
            return;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            m_out += QString::number(m_reader.ReadInteger());
            return;
        case vaExtended:
        case vaDouble:
            m_out += formatDouble(m_reader.ReadFloat());
            return;
        case vaSingle:
            m_out += formatDouble(double(m_reader.ReadSingle())) + QLatin1Char('s');
            return;
        case vaCurrency:
            m_out += formatDouble(m_reader.ReadCurrency().toDouble()) + QLatin1Char('c');
            return;
        case vaDate:
            m_out += formatDouble(m_reader.ReadFloat()) + QLatin1Char('d');
            return;
        case vaString:
        case vaLString:
        case vaWString:
        case vaUTF8String:
            m_out += quoteString(m_reader.ReadString());
            return;
        case vaIdent:
        case vaFalse:
        case vaTrue:
        case vaNil:
        case vaNull:
            m_out += m_reader.ReadIdent();
            return;
        case vaBinary: {
            const QByteArray data = m_reader.ReadBinary();
            m_out += QStringLiteral("{\n");
            for (qsizetype at = 0; at < data.size(); at += 32) {
                indent(level + 1);
                m_out +=
                    QString::fromLatin1(data.mid(at, 32).toHex().toUpper()) + QLatin1Char('\n');
            }
            indent(level);
            m_out += QLatin1Char('}');
            return;
        }
        case vaSet:
            m_out +=
                QLatin1Char('[') + m_reader.ReadSet().join(QStringLiteral(", ")) + QLatin1Char(']');
            return;
        case vaCollection:
            m_reader.ReadValue();
            m_out += QLatin1Char('<');
            if (!m_reader.EndOfList())
                m_out += QLatin1Char('\n');
            while (!m_reader.EndOfList()) {
                indent(level + 1);
                m_out += QStringLiteral("item");
                const TValueType t = m_reader.NextValue();
                if (t == vaInt8 || t == vaInt16 || t == vaInt32)
                    m_out += QStringLiteral(" [%1]").arg(m_reader.ReadInteger());
                m_out += QLatin1Char('\n');
                m_reader.ReadListBegin();
                convertProperties(level + 2);
                indent(level + 1);
                m_out += QStringLiteral("end");
                if (!m_reader.EndOfList())
                    m_out += QLatin1Char('\n');
            }
            m_reader.ReadListEnd();
            m_out += QLatin1Char('>');
            return;
        default:
            m_reader.ReadValue(); // raises for an unknown kind
            throw EReadError(QStringLiteral("Invalid property value"));
        }
    }

    TReader m_reader;
    QString m_out;
};

} // namespace

QString ObjectBinaryToText(QIODevice* Input) {
    return TextConverter(Input).run();
}

QString ObjectBinaryToText(const QByteArray& Stream) {
    QBuffer buffer;
    buffer.setData(Stream);
    buffer.open(QIODevice::ReadOnly);
    return ObjectBinaryToText(&buffer);
}

} // namespace kw

namespace kw {

namespace {

// Reads the text form token by token and writes the binary stream as it goes.
class BinaryConverter {
public:
    BinaryConverter(const QString& text, QIODevice* output) : m_text(text), m_writer(output) {}

    void run() {
        m_writer.WriteSignature();
        convertObject(0);
        skipSpace();
        if (m_pos < m_text.size())
            fail(QStringLiteral("text after the last end"));
    }

private:
    [[noreturn]] void fail(const QString& what) const {
        const int line = int(m_text.left(m_pos).count(QLatin1Char('\n'))) + 1;
        throw EReadError(QStringLiteral("Line %1: %2").arg(line).arg(what));
    }

    void skipSpace() {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    QChar peek() {
        skipSpace();
        return m_pos < m_text.size() ? m_text[m_pos] : QChar();
    }
    void expect(QChar c) {
        if (peek() != c)
            fail(QStringLiteral("'%1' expected").arg(c));
        ++m_pos;
    }
    // Names start with a letter or "_"; digits and dots (of nested names) may follow.
    static bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool identPart(QChar c) { return identStart(c) || c.isDigit() || c == QLatin1Char('.'); }
    QString ident() {
        skipSpace();
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() && identStart(m_text[m_pos])) {
            ++m_pos;
            while (m_pos < m_text.size() && identPart(m_text[m_pos]))
                ++m_pos;
        }
        if (m_pos == start)
            fail(QStringLiteral("identifier expected"));
        return m_text.mid(start, m_pos - start);
    }
    bool nextIsWord(const QString& word) {
        skipSpace();
        if (!m_text.mid(m_pos).startsWith(word, Qt::CaseInsensitive))
            return false;
        const qsizetype after = m_pos + word.size();
        return after >= m_text.size() || !identPart(m_text[after]);
    }
    int integerInBrackets() {
        expect(QLatin1Char('['));
        bool ok = false;
        const int value = number().toInt(&ok);
        if (!ok)
            fail(QStringLiteral("integer expected"));
        expect(QLatin1Char(']'));
        return value;
    }
    QString number() {
        skipSpace();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() &&
               (m_text[m_pos].isDigit() || QStringLiteral("+-.eE").contains(m_text[m_pos])))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    void convertObject(int level) {
        if (level > TReader::MaxDepth)
            fail(QStringLiteral("objects nested too deeply"));
        std::uint8_t flags = 0;
        const QString kind = ident();
        if (kind.compare(QLatin1String("inherited"), Qt::CaseInsensitive) == 0)
            flags = ffInherited;
        else if (kind.compare(QLatin1String("inline"), Qt::CaseInsensitive) == 0)
            flags = ffInline;
        else if (kind.compare(QLatin1String("object"), Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("object expected"));
        QString name;
        QString className = ident();
        if (peek() == QLatin1Char(':')) {
            ++m_pos;
            name = className;
            className = ident();
        }
        int position = 0;
        if (peek() == QLatin1Char('[')) {
            position = integerInBrackets();
            flags |= ffChildPos;
        }
        m_writer.WritePrefix(flags, position);
        m_writer.WriteStr(className);
        m_writer.WriteStr(name);
        while (!nextIsWord(QStringLiteral("end")) && !nextIsWord(QStringLiteral("object")) &&
               !nextIsWord(QStringLiteral("inherited")) && !nextIsWord(QStringLiteral("inline"))) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("end expected"));
            convertProperty(level);
        }
        m_writer.WriteListEnd();
        while (!nextIsWord(QStringLiteral("end")))
            convertObject(level + 1);
        ident(); // end
        m_writer.WriteListEnd();
    }

    void convertProperty(int level) {
        m_writer.WriteStr(ident());
        expect(QLatin1Char('='));
        convertValue(level);
    }

    QString stringValue() {
        QString out;
        for (;;) {
            const QChar c = peek();
            if (c == QLatin1Char('\'')) {
                ++m_pos;
                for (;;) {
                    if (m_pos >= m_text.size())
                        fail(QStringLiteral("unterminated string"));
                    if (m_text[m_pos] == QLatin1Char('\'')) {
                        if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('\'')) {
                            out += QLatin1Char('\'');
                            m_pos += 2;
                            continue;
                        }
                        ++m_pos;
                        break;
                    }
                    out += m_text[m_pos++];
                }
            } else if (c == QLatin1Char('#')) {
                ++m_pos;
                bool ok = false;
                const uint code = number().toUInt(&ok);
                if (!ok || code > 0xFFFF)
                    fail(QStringLiteral("character code expected"));
                out += QChar(char16_t(code));
            } else if (c == QLatin1Char('+')) {
                ++m_pos;
            } else {
                return out;
            }
            // A quoted part or a character code right after the last part (no blank between)
            // belongs to the string; a '+' continues it, also on the next line. Parts that
            // stand apart are separate values (the items of a list, one a line).
            if (m_pos < m_text.size() &&
                (m_text[m_pos] == QLatin1Char('\'') || m_text[m_pos] == QLatin1Char('#')))
                continue;
            const qsizetype save = m_pos;
            if (peek() == QLatin1Char('+')) {
                ++m_pos;
                const QChar next = peek();
                if (next != QLatin1Char('\'') && next != QLatin1Char('#')) {
                    m_pos = save;
                    return out;
                }
            } else {
                m_pos = save;
                return out;
            }
        }
    }

    void convertValue(int level) {
        if (level > TReader::MaxDepth)
            fail(QStringLiteral("values nested too deeply"));
        const QChar c = peek();
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            m_writer.WriteString(stringValue());
        } else if (c == QLatin1Char('(')) {
            ++m_pos;
            m_writer.WriteListBegin();
            while (peek() != QLatin1Char(')')) {
                if (m_pos >= m_text.size())
                    fail(QStringLiteral("')' expected"));
                convertValue(level + 1);
            }
            ++m_pos;
            m_writer.WriteListEnd();
        } else if (c == QLatin1Char('{')) {
            ++m_pos;
            const qsizetype end = m_text.indexOf(QLatin1Char('}'), m_pos);
            if (end < 0)
                fail(QStringLiteral("'}' expected"));
            QString hex = m_text.mid(m_pos, end - m_pos);
            hex.remove(QRegularExpression(QStringLiteral("\\s")));
            m_pos = end + 1;
            if (hex.size() % 2 || hex.contains(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]"))))
                fail(QStringLiteral("hexadecimal data expected"));
            m_writer.WriteBinary(QByteArray::fromHex(hex.toLatin1()));
        } else if (c == QLatin1Char('[')) {
            ++m_pos;
            QStringList names;
            while (peek() != QLatin1Char(']')) {
                names << ident();
                if (peek() == QLatin1Char(','))
                    ++m_pos;
                else if (peek() != QLatin1Char(']'))
                    fail(QStringLiteral("']' expected"));
            }
            ++m_pos;
            m_writer.WriteSet(names);
        } else if (c == QLatin1Char('<')) {
            ++m_pos;
            m_writer.WriteValue(vaCollection);
            while (peek() != QLatin1Char('>')) {
                if (!nextIsWord(QStringLiteral("item")))
                    fail(QStringLiteral("item expected"));
                ident();
                if (peek() == QLatin1Char('['))
                    m_writer.WriteInteger(integerInBrackets());
                m_writer.WriteListBegin();
                while (!nextIsWord(QStringLiteral("end"))) {
                    if (m_pos >= m_text.size())
                        fail(QStringLiteral("end expected"));
                    convertProperty(level + 1);
                }
                ident();
                m_writer.WriteListEnd();
            }
            ++m_pos;
            m_writer.WriteListEnd();
        } else if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+')) {
            const QString text = number();
            QChar suffix;
            if (m_pos < m_text.size() && QStringLiteral("scd").contains(m_text[m_pos]))
                suffix = m_text[m_pos++];
            bool ok = false;
            const bool isFloat = !suffix.isNull() || text.contains(QLatin1Char('.')) ||
                                 text.contains(QLatin1Char('e'), Qt::CaseInsensitive);
            if (!isFloat) {
                const qlonglong value = text.toLongLong(&ok);
                if (!ok)
                    fail(QStringLiteral("number expected"));
                m_writer.WriteInteger(value);
                return;
            }
            const double value = text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("number expected"));
            if (suffix == QLatin1Char('s'))
                m_writer.WriteSingle(float(value));
            else if (suffix == QLatin1Char('c'))
                m_writer.WriteCurrency(Currency::fromDouble(value));
            else if (suffix == QLatin1Char('d'))
                m_writer.WriteDate(value);
            else
                m_writer.WriteFloat(value);
        } else if (identStart(c)) {
            m_writer.WriteIdent(ident());
        } else {
            fail(QStringLiteral("value expected"));
        }
    }

    const QString m_text;
    qsizetype m_pos = 0;
    TWriter m_writer;
};

} // namespace

QByteArray ObjectTextToBinary(const QString& Text) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        BinaryConverter converter(Text, &buffer);
        converter.run();
    }
    buffer.close();
    return bytes;
}

} // namespace kw
