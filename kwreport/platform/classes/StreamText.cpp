#include "StreamText.h"

#include "ClassErrors.h"
#include "Stream.h"

#include <QBuffer>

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
