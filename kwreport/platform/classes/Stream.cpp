/*
 * Serializes component trees to a binary stream and reads them back. TWriter writes a signature
 * and then each component's record: its class name, its name, its published and custom-defined
 * properties, and its children. TReader parses the same layout, creating or reusing components,
 * assigning properties and finally calling Loaded on what it read. Each value is a one-byte tag
 * followed by little-endian data, names carry a one-byte length and UTF-8 text, and lists end at a
 * vaNull tag. Component references are queued while reading and resolved once the whole root
 * exists, so a property can name a component stored later in the stream. Resource helpers wrap a
 * stream in a small header with a back-patched size, and a process-wide list of lookup procedures
 * resolves names found nowhere in the tree.
 */
#include "Stream.h"

#include "ClassErrors.h"
#include "ClassRegistry.h"
#include "Collection.h"
#include "StringsAccess_p.h"

#include "platform/core/ScopeGuards.h"

#include <QBuffer>
#include <QScopedValueRollback>
#include <QStringDecoder>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace kw {

namespace {

// The four bytes every stream starts with; WriteSignature writes them and ReadSignature compares
// them byte for byte.
constexpr char Signature[4] = {'T', 'P', 'F', '0'};

const QString& invalidStreamFormat() {
    static const QString text = QStringLiteral("Invalid stream format");
    return text;
}

// True when no byte has its high bit set, so the bytes read the same as Latin-1 or UTF-8.
bool isAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (std::uint8_t(c) >= 0x80)
            return false;
    return true;
}

// True when every UTF-16 unit is below 0x80; WriteString uses it to choose between the one-byte
// forms and the UTF-8 form.
bool isPureAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Process-wide hook set by SetAnsiStringDecoder; while it is empty, decode8bit falls back to UTF-8
// and then Latin-1.
std::function<QString(const QByteArray&)>& ansiDecoder() {
    static std::function<QString(const QByteArray&)> decoder;
    return decoder;
}

// Decodes vaString and vaLString bytes: ASCII directly, then through the installed decoder if any,
// then as UTF-8 if the bytes are valid UTF-8, else as Latin-1, which accepts any byte. With no
// decoder, C3 A9 becomes "é" through UTF-8, and a lone E9 fails UTF-8 and becomes "é" through
// Latin-1.
QString decode8bit(const QByteArray& bytes) {
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (ansiDecoder())
        return ansiDecoder()(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

// Raises the component state flag for the duration of a scope.
class StateGuard {
public:
    // Sets the flag on construction and clears it on destruction, so the flag is cleared even when
    // WriteState or ReadState throws.
    StateGuard(TComponent* c, TComponent::ComponentStateFlag flag) : m_c(c), m_flag(flag) {
        m_c->SetComponentStateFlag(flag, true);
    }
    ~StateGuard() { m_c->SetComponentStateFlag(m_flag, false); }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;

private:
    TComponent* m_c;
    TComponent::ComponentStateFlag m_flag;
};

// One more level of nested values or components than a reader takes: the stream is damaged
// or hostile.
[[noreturn]] void nestedTooDeep() {
    // Given to NestingGuard as its overflow handler by SkipValue, ReadCollection and
    // ReadComponent; it throws the same message as a bad signature.
    throw EReadError(invalidStreamFormat());
}

} // namespace

// ---------------------------------------------------------------------------------------
// Extended floats

void doubleToExtended(double Value, std::uint8_t Bytes[10]) {
    // Converts a double to the 10-byte extended layout: the 64-bit mantissa with an explicit
    // integer bit in bytes 0-7, then the sign and a 15-bit exponent (bias 16383) in bytes 8-9, all
    // little-endian. For 1.0 the double exponent 1023 becomes 16383 (0x3FFF) and the mantissa
    // becomes 1<<63, giving 00 00 00 00 00 00 00 80 FF 3F.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(Value);
    const std::uint16_t sign = std::uint16_t((bits >> 63) << 15);
    const int exponent = int((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    std::uint64_t mantissa = 0;
    int biased = 0;
    // An all-ones exponent stays all ones and keeps the fraction, so infinity stays infinity and a
    // NaN keeps a nonzero fraction.
    if (exponent == 0x7FF) { // infinity or NaN
        biased = 0x7FFF;
        mantissa = (std::uint64_t(1) << 63) | (fraction << 11);
    } else if (exponent == 0) {
        // The shifted fraction moves up until bit 63 is set, lowering the exponent once per shift.
        // The smallest subnormal (fraction 1) starts at 1<<11, needs 52 shifts and ends with e =
        // -1074, which is exactly 2^-1074. Zero skips this and stays all zeros.
        if (fraction != 0) { // subnormal double: normal in the wider exponent range
            mantissa = fraction << 11;
            int e = 1 - 1023;
            while (!(mantissa & (std::uint64_t(1) << 63))) {
                mantissa <<= 1;
                --e;
            }
            biased = e + 16383;
        }
    } else {
        // Rebiases the exponent from 1023 to 16383 and makes the implicit leading one explicit at
        // bit 63.
        biased = exponent - 1023 + 16383;
        mantissa = (std::uint64_t(1) << 63) | (fraction << 11);
    }
    for (int i = 0; i < 8; ++i)
        Bytes[i] = std::uint8_t(mantissa >> (8 * i));
    const std::uint16_t se = std::uint16_t(sign | std::uint16_t(biased));
    Bytes[8] = std::uint8_t(se & 0xFF);
    Bytes[9] = std::uint8_t(se >> 8);
}

// Inverse of doubleToExtended. Extended values outside double's range are scaled by ldexp, so they
// become infinity or go toward zero. 1.0 gives ldexp(2^63, 16383 - 16383 - 63) = 1.
double extendedToDouble(const std::uint8_t Bytes[10]) {
    std::uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa |= std::uint64_t(Bytes[i]) << (8 * i);
    const std::uint16_t se = std::uint16_t(Bytes[8] | (Bytes[9] << 8));
    const bool negative = se & 0x8000;
    const int exponent = se & 0x7FFF;
    double value;
    if (exponent == 0x7FFF) {
        // Once the integer bit is shifted out, a zero remainder means infinity and anything else
        // means NaN, which matches how doubleToExtended encodes them.
        value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::quiet_NaN();
    } else if (mantissa == 0) {
        value = 0.0;
    } else {
        // Rounds the 64-bit mantissa to double precision, then scales exactly.
        value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    }
    return negative ? -value : value;
}

// ---------------------------------------------------------------------------------------
// TFiler

TFiler::TFiler(QIODevice* Stream) : m_stream(Stream) {}
TFiler::~TFiler() = default;

// ---------------------------------------------------------------------------------------
// TWriter

TWriter::TWriter(QIODevice* Stream) : TFiler(Stream) {}
TWriter::~TWriter() = default;

// A size of zero or less writes nothing; a short write throws EWriteError instead of leaving a
// partial value unreported.
void TWriter::write(const void* Data, qint64 Size) {
    if (Size > 0 && m_stream->write(static_cast<const char*>(Data), Size) != Size)
        throw EWriteError(QStringLiteral("Stream write error"));
}

// Emits the value least significant byte first through its unsigned type, so shifting a negative
// value is well defined; int16 -2 becomes FE FF.
template <class T>
void TWriter::writeLE(T Value) {
    std::uint8_t bytes[sizeof(T)];
    using U = std::make_unsigned_t<T>;
    const U u = U(Value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = std::uint8_t(u >> (8 * i));
    write(bytes, sizeof(T));
}

void TWriter::WriteSignature() {
    write(Signature, 4);
}

// m_root is passed to GetChildren, and m_lookupRoot decides which references componentReference
// writes as bare names.
void TWriter::WriteRootComponent(TComponent* Root) {
    m_root = Root;
    m_lookupRoot = Root;
    WriteSignature();
    WriteComponent(Root);
}

// csWriting is raised only around WriteState and is dropped again even if that call throws.
void TWriter::WriteComponent(TComponent* Component) {
    StateGuard writing(Component, TComponent::csWriting);
    Component->WriteState(this);
}

// Lays out a component record: the prefix (none here, since the flags are 0), the class name, the
// name, the property pairs, an end marker, the child records and a second end marker.
// readComponentHeader and ReadData expect this order.
void TWriter::WriteData(TComponent* Instance) {
    WritePrefix(0, 0);
    WriteStr(Instance->ClassName());
    WriteStr(Instance->Name());
    WriteProperties(Instance);
    WriteListEnd();
    Instance->GetChildren([this](TComponent* child) { WriteComponent(child); }, m_root);
    WriteListEnd();
}

// Flags of 0 write nothing, so an ordinary record starts with the length of its class name.
// Otherwise one byte with the high nibble set carries the flags, which is how ReadPrefix tells a
// prefix apart; ffChildPos adds the position as a tagged integer.
void TWriter::WritePrefix(std::uint8_t Flags, int ChildPos) {
    if (Flags == 0)
        return;
    const std::uint8_t prefix = std::uint8_t(0xF0 | (Flags & 0x0F));
    write(&prefix, 1);
    if (Flags & ffChildPos)
        WriteInteger(ChildPos);
}

// Writes the published properties first, skipping read-only, unstored and default-valued ones. It
// then calls the instance's DefineProperties, which calls back DefineProperty or
// DefineBinaryProperty for custom data.
void TWriter::WriteProperties(TPersistent* Instance) {
    for (const TPropInfo& info : TPropertyTable::of(Instance).Properties()) {
        if (!info.Writable || !IsStoredProp(Instance, info) ||
            IsDefaultPropertyValue(Instance, info))
            continue;
        WriteProperty(Instance, info);
    }
    Instance->DefineProperties(this);
}

// m_propPath holds the dotted prefix of enclosing persistent objects, so Size inside Font is
// written as "Font.Size".
void TWriter::writePropName(const QString& Name) {
    WriteStr(m_propPath + Name);
}

// Chooses the name stored for a component-valued property, which resolveReference later looks up.
// The root, components it owns and components sharing the root's owner are written as bare names.
// Any other named component is written as Owner.Name when its owner has a name. With root Report1
// owned by Form1, a query owned by Form1 is written "Query1", and one owned by DataModule1 is
// written "DataModule1.Query1".
QString TWriter::componentReference(TComponent* Component) const {
    if (!Component)
        return {};
    TComponent* lookup = m_lookupRoot;
    if (Component == lookup || Component->Owner() == lookup)
        return Component->Name();
    // A sibling of the root (a data set on the root's form) is found through the root's
    // owner when read back.
    if (lookup && lookup->Owner() && Component->Owner() == lookup->Owner())
        return Component->Name();
    if (Component->Name().isEmpty())
        return {};
    if (Component->Owner() && !Component->Owner()->Name().isEmpty())
        return Component->Owner()->Name() + QLatin1Char('.') + Component->Name();
    return Component->Name();
}

// Each kind writes its name and then one tagged value. The cases that store nothing (a nil object,
// an empty reference, an empty string list) skip the name too, so no name is left without a value.
void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo& Info) {
    switch (Info.Kind) {
    case pkInteger:
    case pkInt64:
    case pkColor: {
        const std::int64_t v = GetOrdProp(Instance, Info);
        QString ident;
        writePropName(Info.Name);
        // When the type has an identifier mapping the value is written as an identifier, which
        // readPropValue turns back through IdentToInt.
        if (IntToIdent(Info.TypeName, v, ident))
            WriteIdent(ident);
        else
            WriteInteger(v);
        return;
    }
    case pkBoolean:
        writePropName(Info.Name);
        WriteBoolean(GetOrdProp(Instance, Info) != 0);
        return;
    case pkEnumeration:
        writePropName(Info.Name);
        WriteIdent(GetEnumName(Info.Enum, int(GetOrdProp(Instance, Info))));
        return;
    case pkSet:
        writePropName(Info.Name);
        WriteSet(SetToNames(Info.Enum, GetOrdProp(Instance, Info)));
        return;
    case pkFloat:
        writePropName(Info.Name);
        WriteFloat(GetFloatProp(Instance, Info));
        return;
    case pkSingle:
        writePropName(Info.Name);
        WriteSingle(float(GetFloatProp(Instance, Info)));
        return;
    case pkCurrency:
        writePropName(Info.Name);
        WriteCurrency(Info.Meta.read(Instance).value<Currency>());
        return;
    case pkDate:
        writePropName(Info.Name);
        WriteDate(GetFloatProp(Instance, Info));
        return;
    case pkString:
        writePropName(Info.Name);
        WriteString(GetStrProp(Instance, Info));
        return;
    case pkComponent: {
        const QString ref =
            componentReference(qobject_cast<TComponent*>(GetObjectProp(Instance, Info)));
        // An empty reference (nil, or a component that cannot be named) omits the property
        // entirely, so reading leaves its current value.
        if (ref.isEmpty())
            return;
        writePropName(Info.Name);
        WriteIdent(ref);
        return;
    }
    case pkMethod:
        writePropName(Info.Name);
        WriteIdent(GetMethodProp(Instance, Info).Name);
        return;
    case pkPersistent: {
        auto* nested = qobject_cast<TPersistent*>(GetObjectProp(Instance, Info));
        if (!nested)
            return;
        // A nested object gets no entry of its own; its properties carry "Name." in front of their
        // names, and the old path returns when the scope ends.
        const QScopedValueRollback path(m_propPath, m_propPath + Info.Name + QLatin1Char('.'));
        WriteProperties(nested);
        return;
    }
    case pkCollection: {
        auto* collection = qobject_cast<TCollection*>(GetObjectProp(Instance, Info));
        if (!collection)
            return;
        writePropName(Info.Name);
        WriteCollection(collection);
        return;
    }
    case pkStrings: {
        const QStringList lines = stringsLines(Info.Meta.read(Instance));
        if (lines.isEmpty())
            return;
        // Written as "Name.Strings" followed by a list of strings; ReadProperty recognizes that
        // suffix on a string-list property.
        writePropName(Info.Name + QStringLiteral(".Strings"));
        WriteListBegin();
        for (const QString& line : lines)
            WriteString(line);
        WriteListEnd();
        return;
    }
    case pkUnknown:
        return;
    }
}

void TWriter::WriteValue(TValueType Value) {
    const std::uint8_t b = Value;
    write(&b, 1);
}

// Picks the narrowest signed width: 100 gives vaInt8 64, 200 gives vaInt16 C8 00, 70000 gives
// vaInt32, and anything beyond 32 bits gives vaInt64.
void TWriter::WriteInteger(std::int64_t Value) {
    if (Value >= -128 && Value <= 127) {
        WriteValue(vaInt8);
        writeLE(std::int8_t(Value));
    } else if (Value >= -32768 && Value <= 32767) {
        WriteValue(vaInt16);
        writeLE(std::int16_t(Value));
    } else if (Value >= std::numeric_limits<std::int32_t>::min() &&
               Value <= std::numeric_limits<std::int32_t>::max()) {
        WriteValue(vaInt32);
        writeLE(std::int32_t(Value));
    } else {
        WriteValue(vaInt64);
        writeLE(Value);
    }
}

// Written as 10-byte extended; ReadFloat converts it back, so finite values and infinities
// round-trip exactly.
void TWriter::WriteFloat(double Value) {
    std::uint8_t bytes[10];
    doubleToExtended(Value, bytes);
    WriteValue(vaExtended);
    write(bytes, 10);
}

void TWriter::WriteDouble(double Value) {
    WriteValue(vaDouble);
    writeLE(std::bit_cast<std::uint64_t>(Value));
}

void TWriter::WriteSingle(float Value) {
    WriteValue(vaSingle);
    writeLE(std::bit_cast<std::uint32_t>(Value));
}

// Stored as the 64-bit scaled integer, which ReadCurrency reads back without going through a
// double.
void TWriter::WriteCurrency(Currency Value) {
    WriteValue(vaCurrency);
    writeLE(Value.scaled);
}

// A date is stored as the raw double bits under its own tag, and ReadFloat reads it back as a
// double.
void TWriter::WriteDate(double Value) {
    WriteValue(vaDate);
    writeLE(std::bit_cast<std::uint64_t>(Value));
}

// Non-ASCII text goes to the UTF-8 form. ASCII text uses vaString with a one-byte length up to 255
// bytes, or vaLString with a 32-bit length beyond that; 300 ASCII characters become vaLString, 2C
// 01 00 00, then the bytes.
void TWriter::WriteString(const QString& Value) {
    if (!isPureAscii(Value)) {
        WriteUTF8String(Value);
        return;
    }
    const QByteArray bytes = Value.toLatin1();
    if (bytes.size() <= 255) {
        WriteValue(vaString);
        writeLE(std::uint8_t(bytes.size()));
    } else {
        WriteValue(vaLString);
        writeLE(std::int32_t(bytes.size()));
    }
    write(bytes.constData(), bytes.size());
}

void TWriter::WriteUTF8String(const QString& Value) {
    const QByteArray bytes = Value.toUtf8();
    WriteValue(vaUTF8String);
    writeLE(std::int32_t(bytes.size()));
    write(bytes.constData(), bytes.size());
}

// The length counts UTF-16 units, and each unit takes two little-endian bytes; ReadString and
// SkipValue both handle this form.
void TWriter::WriteWideString(const QString& Value) {
    WriteValue(vaWString);
    writeLE(std::int32_t(Value.size()));
    for (QChar c : Value)
        writeLE(std::uint16_t(c.unicode()));
}

// These four words, in any letter case, get their own one-byte tags. ReadIdent returns them as
// False, True, nil and Null, so "true" comes back as "True".
void TWriter::WriteIdent(const QString& Ident) {
    if (Ident.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        WriteValue(vaFalse);
    else if (Ident.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        WriteValue(vaTrue);
    else if (Ident.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
        WriteValue(vaNil);
    else if (Ident.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteStr(Ident);
    }
}

// A 32-bit length and then the raw bytes; DefineBinaryProperty writes its data this way.
void TWriter::WriteBinary(const QByteArray& Data) {
    WriteValue(vaBinary);
    writeLE(std::int32_t(Data.size()));
    write(Data.constData(), Data.size());
}

// Writes the element names one after another and ends with an empty name, a single zero length
// byte, which is where ReadSet stops.
void TWriter::WriteSet(const QStringList& Names) {
    WriteValue(vaSet);
    for (const QString& name : Names)
        WriteStr(name);
    WriteStr(QString());
}

// Each item is its own list of property pairs, and an end marker closes the collection. No order
// value is written, although ReadCollection and SkipValue accept one before an item.
void TWriter::WriteCollection(TCollection* Value) {
    WriteValue(vaCollection);
    {
        // Item properties are named from the item, not from the collection's owner.
        const QScopedValueRollback path(m_propPath, QString());
        for (int i = 0; i < Value->Count(); ++i) {
            WriteListBegin();
            WriteProperties(Value->Items(i));
            WriteListEnd();
        }
    }
    WriteListEnd();
}

// Used for names, class names, identifiers and set elements: UTF-8 after a one-byte length, so
// more than 255 encoded bytes throws rather than wrapping the length.
void TWriter::WriteStr(const QString& Value) {
    const QByteArray bytes = Value.toUtf8();
    if (bytes.size() > 255)
        throw EWriteError(QStringLiteral("Name too long for the stream: %1").arg(Value));
    writeLE(std::uint8_t(bytes.size()));
    write(bytes.constData(), bytes.size());
}

// The read callback is not used when writing; nothing at all is written unless HasData is set and
// a write callback exists.
void TWriter::DefineProperty(const QString& Name, const std::function<void(TReader*)>&,
                             const std::function<void(TWriter*)>& WriteData, bool HasData) {
    if (!HasData || !WriteData)
        return;
    writePropName(Name);
    WriteData(this);
}

void TWriter::DefineBinaryProperty(const QString& Name,
                                   const std::function<void(const QByteArray&)>&,
                                   const std::function<QByteArray()>& WriteData, bool HasData) {
    if (!HasData || !WriteData)
        return;
    writePropName(Name);
    WriteBinary(WriteData());
}

// ---------------------------------------------------------------------------------------
// TReader

TReader::TReader(QIODevice* Stream) : TFiler(Stream) {}
TReader::~TReader() = default;

// A size of zero or less reads nothing, and fewer bytes than asked throws, so a truncated stream
// fails at the first value it cuts.
void TReader::read(void* Data, qint64 Size) {
    if (Size <= 0)
        return;
    if (m_stream->read(static_cast<char*>(Data), Size) != Size)
        throw EReadError(QStringLiteral("Stream read error"));
}

// Reassembles the bytes through the unsigned type and converts back, so FE FF read as int16 gives
// -2.
template <class T>
T TReader::readLE() {
    std::uint8_t bytes[sizeof(T)];
    read(bytes, sizeof(T));
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u |= U(U(bytes[i]) << (8 * i));
    return T(u);
}

// A negative length is an invalid value. On a seekable device, a length beyond the remaining data
// throws before anything is allocated. Sequential devices rely on read's check for a short read.
QByteArray TReader::readBytes(qint64 Size) {
    if (Size < 0)
        invalidValue();
    // A length beyond the end of the data is a damaged stream, not a reason to allocate.
    if (!m_stream->isSequential() && Size > m_stream->size() - m_stream->pos())
        throw EReadError(QStringLiteral("Stream read error"));
    QByteArray bytes(Size, Qt::Uninitialized);
    read(bytes.data(), Size);
    return bytes;
}

// Reads the device directly, so a stream shorter than four bytes reports an invalid format rather
// than a read error.
void TReader::ReadSignature() {
    char sig[4];
    if (m_stream->read(sig, 4) != 4 || std::memcmp(sig, Signature, 4) != 0)
        throw EReadError(invalidStreamFormat());
}

// Consumes one tag byte; a byte above vaDouble is not a tag and rejects the stream.
TValueType TReader::ReadValue() {
    const std::uint8_t b = readLE<std::uint8_t>();
    if (b > vaDouble)
        throw EReadError(invalidStreamFormat());
    return TValueType(b);
}

// Looks at the next byte without consuming it, so callers can branch on the tag and leave the
// consuming to the reader for that kind.
TValueType TReader::NextValue() {
    char c;
    if (m_stream->peek(&c, 1) != 1)
        throw EReadError(QStringLiteral("Stream read error"));
    // Not checked here: before a property name this is the name's length.
    return TValueType(std::uint8_t(c));
}

// Every list, property list and child list ends at a vaNull byte, which the caller then consumes
// with ReadListEnd.
bool TReader::EndOfList() {
    return NextValue() == vaNull;
}

void TReader::ReadListBegin() {
    if (ReadValue() != vaList)
        invalidValue();
}

void TReader::ReadListEnd() {
    if (ReadValue() != vaNull)
        invalidValue();
}

// Accepts any of the four widths, whatever the value, and sign-extends the result to 64 bits.
std::int64_t TReader::ReadInteger() {
    switch (ReadValue()) {
    case vaInt8:
        return readLE<std::int8_t>();
    case vaInt16:
        return readLE<std::int16_t>();
    case vaInt32:
        return readLE<std::int32_t>();
    case vaInt64:
        return readLE<std::int64_t>();
    default:
        invalidValue();
    }
}

// Accepts only the two boolean tags; an identifier spelled True is rejected here.
bool TReader::ReadBoolean() {
    const TValueType t = ReadValue();
    if (t == vaTrue)
        return true;
    if (t == vaFalse)
        return false;
    invalidValue();
}

// Accepts every numeric tag. It peeks instead of reading because ReadCurrency and ReadInteger
// consume their own tags.
double TReader::ReadFloat() {
    switch (NextValue()) {
    case vaExtended: {
        ReadValue();
        std::uint8_t bytes[10];
        read(bytes, 10);
        return extendedToDouble(bytes);
    }
    case vaDouble:
    case vaDate:
        ReadValue();
        return std::bit_cast<double>(readLE<std::uint64_t>());
    case vaSingle:
        ReadValue();
        return std::bit_cast<float>(readLE<std::uint32_t>());
    case vaCurrency:
        return ReadCurrency().toDouble();
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
        return double(ReadInteger());
    default:
        invalidValue();
    }
}

float TReader::ReadSingle() {
    return float(ReadFloat());
}

// Gives the exact scaled value when the stream holds vaCurrency. Any other numeric value goes
// through Currency::fromDouble, and an exception from that call becomes "Invalid property value".
Currency TReader::ReadCurrency() {
    if (NextValue() == vaCurrency) {
        ReadValue();
        return Currency::fromScaled(readLE<std::int64_t>());
    }
    const double v = ReadFloat();
    try {
        return Currency::fromDouble(v);
    } catch (const Exception&) {
        invalidValue();
    }
}

double TReader::ReadDate() {
    return ReadFloat();
}

// vaString and vaLString hold 8-bit text decoded by decode8bit, vaUTF8String holds UTF-8, and
// vaWString holds UTF-16 units.
QString TReader::ReadString() {
    switch (ReadValue()) {
    case vaString:
        return decode8bit(readBytes(readLE<std::uint8_t>()));
    case vaLString:
        return decode8bit(readBytes(readLE<std::int32_t>()));
    case vaUTF8String:
        return QString::fromUtf8(readBytes(readLE<std::int32_t>()));
    case vaWString: {
        const std::int32_t count = readLE<std::int32_t>();
        // Caps the unit count so the byte count still fits a 32-bit length; a count of 3 reads 6
        // bytes.
        if (count < 0 || count > std::numeric_limits<std::int32_t>::max() / 2)
            invalidValue();
        const QByteArray bytes = readBytes(qint64(count) * 2);
        QString text(count, Qt::Uninitialized);
        for (std::int32_t i = 0; i < count; ++i)
            text[i] = QChar(
                std::uint16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8)));
        return text;
    }
    default:
        invalidValue();
    }
}

QString TReader::ReadIdent() {
    switch (ReadValue()) {
    case vaIdent:
        return ReadStr();
    case vaFalse:
        return QStringLiteral("False");
    case vaTrue:
        return QStringLiteral("True");
    case vaNil:
        return QStringLiteral("nil");
    case vaNull:
        return QStringLiteral("Null");
    default:
        invalidValue();
    }
}

QByteArray TReader::ReadBinary() {
    if (ReadValue() != vaBinary)
        invalidValue();
    return readBytes(readLE<std::int32_t>());
}

// Collects names in stream order up to the empty name that WriteSet writes last; readPropValue
// checks them with NamesToSet.
QStringList TReader::ReadSet() {
    if (ReadValue() != vaSet)
        invalidValue();
    QStringList names;
    for (;;) {
        const QString name = ReadStr();
        if (name.isEmpty())
            return names;
        names << name;
    }
}

// A one-byte length and then UTF-8; a zero length gives an empty string, which ReadSet treats as
// its end and ReadProperty as an error.
QString TReader::ReadStr() {
    const std::uint8_t length = readLE<std::uint8_t>();
    return QString::fromUtf8(readBytes(length));
}

// Leaves flags and position at zero unless the next byte has its high nibble set, since a plain
// record starts with a class-name length. The child position must be an 8-, 16- or 32-bit integer,
// so it fits in an int.
void TReader::ReadPrefix(std::uint8_t& Flags, int& ChildPos) {
    Flags = 0;
    ChildPos = 0;
    char c;
    if (m_stream->peek(&c, 1) != 1)
        throw EReadError(QStringLiteral("Stream read error"));
    if ((std::uint8_t(c) & 0xF0) != 0xF0)
        return;
    readLE<std::uint8_t>();
    Flags = std::uint8_t(c) & 0x0F;
    if (Flags & ffChildPos) {
        const TValueType t = NextValue();
        if (t != vaInt8 && t != vaInt16 && t != vaInt32)
            throw EReadError(invalidStreamFormat());
        ChildPos = int(ReadInteger());
    }
}

// Consumes one value of any kind without interpreting it, so a refused or unknown property can be
// passed over and reading goes on at the next name. Lists and collections recurse, and the depth
// guard stops nesting beyond MaxDepth.
void TReader::SkipValue() {
    const NestingGuard depth(m_depth, MaxDepth, nestedTooDeep);
    switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        return;
    case vaList:
        while (!EndOfList())
            SkipValue();
        ReadListEnd();
        return;
    case vaInt8:
        readBytes(1);
        return;
    case vaInt16:
        readBytes(2);
        return;
    case vaInt32:
    case vaSingle:
        readBytes(4);
        return;
    case vaInt64:
    case vaCurrency:
    case vaDate:
    case vaDouble:
        readBytes(8);
        return;
    case vaExtended:
        readBytes(10);
        return;
    case vaString:
    case vaIdent:
        readBytes(readLE<std::uint8_t>());
        return;
    case vaLString:
    case vaUTF8String:
    case vaBinary:
        readBytes(readLE<std::int32_t>());
        return;
    case vaWString: {
        const std::int32_t count = readLE<std::int32_t>();
        if (count < 0)
            invalidValue();
        readBytes(qint64(count) * 2);
        return;
    }
    case vaSet:
        while (!ReadStr().isEmpty()) {
        }
        return;
    // Each item may start with an order integer and then holds name/value pairs up to its own end
    // marker; a further end marker closes the collection.
    case vaCollection:
        while (!EndOfList()) {
            const TValueType t = NextValue();
            if (t == vaInt8 || t == vaInt16 || t == vaInt32)
                ReadInteger();
            ReadListBegin();
            while (!EndOfList()) {
                ReadStr();
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        return;
    }
}

void TReader::invalidValue() {
    throw EReadError(QStringLiteral("Invalid property value"));
}

// True only when an OnError handler is installed and returns true, which tells the caller to skip
// the value instead of throwing.
bool TReader::handleError(const QString& Message) {
    return OnError && OnError(this, Message);
}

void TReader::propertyNotFound(const QString& Name) {
    throw EReadError(QStringLiteral("Property %1 does not exist").arg(Name));
}

// Clears the collection first, so the stream's items replace the existing ones. Items are added in
// stream order, and any order integer before an item is read and discarded.
void TReader::ReadCollection(TCollection* Collection) {
    const NestingGuard depth(m_depth, MaxDepth, nestedTooDeep);
    const UpdateGuard update(*Collection);
    Collection->Clear();
    while (!EndOfList()) {
        const TValueType t = NextValue();
        if (t == vaInt8 || t == vaInt16 || t == vaInt32)
            ReadInteger(); // order value: items are read in stream order
        TCollectionItem* item = Collection->Add();
        ReadListBegin();
        while (!EndOfList())
            ReadProperty(item);
        ReadListEnd();
    }
    ReadListEnd();
}

// Collects all lines before setStringsLines is called, so the property receives the whole list in
// one call.
void TReader::readStringsList(const QVariant& Value) {
    ReadListBegin();
    QStringList lines;
    while (!EndOfList())
        lines << ReadString();
    ReadListEnd();
    setStringsLines(Value, lines);
}

// Reads one name/value pair. A dotted name walks nested persistent or collection properties,
// starting from AInstance. The last part is a published property of the object reached, or else a
// name handled through DefineProperties. "Font.Size" finds Font on a label and then reads Size on
// that font object.
void TReader::ReadProperty(TPersistent* AInstance) {
    const QString fullName = ReadStr();
    if (fullName.isEmpty())
        throw EReadError(invalidStreamFormat());
    const QStringList parts = fullName.split(QLatin1Char('.'));
    TPersistent* instance = AInstance;
    // If the error handler accepts the message, the value is skipped so the stream stays aligned
    // on the next name; otherwise propertyNotFound throws.
    auto notFound = [&]() {
        if (!handleError(QStringLiteral("Property %1 does not exist").arg(fullName)))
            propertyNotFound(fullName);
        SkipValue();
    };
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const TPropInfo* info = TPropertyTable::of(instance).Find(parts[i]);
        // "Lines.Strings" is the writer's form for a string list, so the list is read into the
        // property's object and the walk ends.
        if (info && info->Kind == pkStrings && i + 2 == parts.size() &&
            parts.last().compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0) {
            readStringsList(info->Meta.read(instance));
            return;
        }
        TPersistent* nested = nullptr;
        if (info && (info->Kind == pkPersistent || info->Kind == pkCollection))
            nested = qobject_cast<TPersistent*>(GetObjectProp(instance, *info));
        if (!nested) {
            notFound();
            return;
        }
        instance = nested;
    }
    const QString& last = parts.last();
    if (const TPropInfo* info = TPropertyTable::of(instance).Find(last)) {
        try {
            readPropValue(instance, *info);
        } catch (const EReadError& e) {
            // Said with the property it was read for and the component that has it (its name,
            // or its class when it has none).
            if (e.Message() == QLatin1String("Invalid property value")) {
                // Only the generic invalid-value message is rewritten, for example to "Invalid
                // property value for Font.Size of Label1"; other read errors pass through
                // unchanged.
                const auto* component = qobject_cast<const TComponent*>(AInstance);
                const QString owner = component && !component->Name().isEmpty()
                                          ? component->Name()
                                          : AInstance->ClassName();
                throw EReadError(
                    QStringLiteral("Invalid property value for %1 of %2").arg(fullName, owner));
            }
            throw;
        }
        return;
    }
    // For a name that is not a published property, DefineProperties calls back DefineProperty or
    // DefineBinaryProperty. Those read the value when the name matches m_definedName and then set
    // m_definedFound. Both fields are reset afterwards so that no later call matches an old name.
    m_definedName = last;
    m_definedFound = false;
    instance->DefineProperties(this);
    const bool found = m_definedFound;
    m_definedName.clear();
    m_definedFound = false;
    if (!found)
        notFound();
}

// A read-only property is refused, or skipped when the error handler accepts. Object kinds are
// exempt because their contents are filled into the existing object.
void TReader::readPropValue(TPersistent* Instance, const TPropInfo& Info) {
    const bool objectKind =
        Info.Kind == pkPersistent || Info.Kind == pkCollection || Info.Kind == pkStrings;
    if (!Info.Writable && !objectKind) {
        if (!handleError(QStringLiteral("Property %1 is read-only").arg(Info.Name)))
            throw EReadError(QStringLiteral("Property %1 is read-only").arg(Info.Name));
        SkipValue();
        return;
    }
    // An EPropertyError thrown by a setter goes to the error handler; if the handler accepts,
    // reading continues after the value already consumed, otherwise the error becomes an
    // EReadError.
    try {
        switch (Info.Kind) {
        case pkInteger:
        case pkInt64:
        case pkColor: {
            std::int64_t v = 0;
            // An identifier goes through the type's identifier table; any other tag must be an
            // integer.
            if (NextValue() == vaIdent) {
                if (!IdentToInt(Info.TypeName, ReadIdent(), v))
                    invalidValue();
            } else {
                v = ReadInteger();
            }
            SetOrdProp(Instance, Info, v);
            return;
        }
        case pkBoolean: {
            const QString ident = ReadIdent();
            // An exact comparison is enough here, because ReadIdent returns fixed spellings for
            // the vaTrue and vaFalse tags.
            if (ident == QLatin1String("True"))
                SetOrdProp(Instance, Info, 1);
            else if (ident == QLatin1String("False"))
                SetOrdProp(Instance, Info, 0);
            else
                invalidValue();
            return;
        }
        case pkEnumeration: {
            const int v = GetEnumValue(Info.Enum, ReadIdent());
            if (v < 0)
                invalidValue();
            SetOrdProp(Instance, Info, v);
            return;
        }
        case pkSet: {
            std::int64_t bits = 0;
            if (!NamesToSet(Info.Enum, ReadSet(), bits))
                invalidValue();
            SetOrdProp(Instance, Info, bits);
            return;
        }
        case pkFloat:
        case pkDate:
            SetFloatProp(Instance, Info, ReadFloat());
            return;
        case pkSingle:
            SetFloatProp(Instance, Info, ReadSingle());
            return;
        case pkCurrency:
            Info.Meta.write(Instance, QVariant::fromValue(ReadCurrency()));
            return;
        case pkString:
            SetStrProp(Instance, Info, ReadString());
            return;
        // A reference is not resolved here, because its target may be read later; it is queued in
        // m_fixups for fixupReferences, while nil and Null clear the property at once.
        case pkComponent: {
            const QString name = ReadIdent();
            if (name == QLatin1String("nil") || name == QLatin1String("Null"))
                SetObjectProp(Instance, Info, nullptr);
            else
                m_fixups.push_back(Fixup{Instance, &Info, name});
            return;
        }
        // Methods are resolved immediately through findMethod, which uses the property's current
        // signature to prefer a matching handler.
        case pkMethod: {
            const QString name = ReadIdent();
            if (name == QLatin1String("nil") || name == QLatin1String("Null"))
                SetMethodProp(Instance, Info, TMethod{});
            else
                SetMethodProp(Instance, Info,
                              findMethod(name, GetMethodProp(Instance, Info).Signature));
            return;
        }
        case pkCollection: {
            if (ReadValue() != vaCollection)
                invalidValue();
            auto* collection = qobject_cast<TCollection*>(GetObjectProp(Instance, Info));
            if (!collection)
                invalidValue();
            ReadCollection(collection);
            return;
        }
        // These kinds only arrive through dotted names such as Font.Size or Lines.Strings, so a
        // bare value for them is invalid.
        case pkPersistent:
        case pkStrings:
        case pkUnknown:
            invalidValue();
        }
    } catch (const EPropertyError& e) {
        // A value the property refused (an out-of-range enumeration, a wrong class).
        if (!handleError(e.Message()))
            throw EReadError(e.Message());
    }
}

// Looks up the name on the root and then on the root's owner. The first method whose signature
// fits the event wins; failing that, the first method found by that name is returned. OnFindMethod
// is tried next, and after that "Method X not found" is thrown.
TMethod TReader::findMethod(const QString& Name, const TEventSignature* Signature) {
    TMethod named;
    for (TComponent* c : {m_root, m_root ? m_root->Owner() : nullptr}) {
        if (!c)
            continue;
        TMethod m{c, Name};
        if (!m.Method().isValid())
            continue;
        if (!Signature || Signature->Find(m) >= 0)
            return m;
        if (!named)
            named = m;
    }
    // A method of that name that does not take the event's parameters is refused when set.
    if (named)
        return named;
    TMethod method;
    if (OnFindMethod && OnFindMethod(this, Name, method))
        return method;
    throw EReadError(QStringLiteral("Method %1 not found").arg(Name));
}

// Only the first definition with a matching name, compared ignoring case, reads the value;
// m_definedFound keeps a second definition with the same name from reading again.
void TReader::DefineProperty(const QString& Name, const std::function<void(TReader*)>& ReadData,
                             const std::function<void(TWriter*)>&, bool) {
    if (m_definedFound || m_definedName.compare(Name, Qt::CaseInsensitive) != 0 || !ReadData)
        return;
    m_definedFound = true;
    ReadData(this);
}

void TReader::DefineBinaryProperty(const QString& Name,
                                   const std::function<void(const QByteArray&)>& ReadData,
                                   const std::function<QByteArray()>&, bool) {
    if (m_definedFound || m_definedName.compare(Name, Qt::CaseInsensitive) != 0 || !ReadData)
        return;
    m_definedFound = true;
    ReadData(ReadBinary());
}

// Reads property pairs up to the first end marker and child records up to the second. The
// rollbacks restore m_owner and m_parent on exit, even when a child throws, so the outer values
// apply again after this instance.
void TReader::ReadData(TComponent* Instance) {
    while (!EndOfList())
        ReadProperty(Instance);
    ReadListEnd();
    // Children are read with the instance as their parent and its child owner as theirs.
    TComponent* childOwner = Instance->GetChildOwner();
    const QScopedValueRollback owner(m_owner, childOwner ? childOwner : m_root);
    const QScopedValueRollback parent(m_parent, Instance->GetChildParent());
    while (!EndOfList())
        ReadComponent(nullptr);
    ReadListEnd();
}

// A new instance of the registered component class of that name, owned by Owner.
static TComponent* createComponent(const QString& className, TComponent* Owner) {
    // Throws a read error when the registered class is not a component, so the cast below only
    // ever sees component classes.
    const TPersistentClass cls = GetClass(className);
    if (!cls.InheritsFrom(TComponent::staticMetaObject))
        throw EReadError(QStringLiteral("Class %1 is not a component").arg(className));
    return static_cast<TComponent*>(cls.Create(Owner));
}

namespace {

// What a stream says of a component before its properties: the filer flags with the
// child position, its class name (never empty) and its name.
struct ComponentHeader {
    std::uint8_t flags = 0;
    int childPos = 0;
    QString className;
    QString name;
};

// Reads the prefix, class name and name; an empty class name means the stream is out of step,
// while an empty name is allowed.
ComponentHeader readComponentHeader(TReader& reader) {
    ComponentHeader header;
    reader.ReadPrefix(header.flags, header.childPos);
    header.className = reader.ReadStr();
    header.name = reader.ReadStr();
    if (header.className.isEmpty())
        throw EReadError(invalidStreamFormat());
    return header;
}

} // namespace

// Reads one child record. When Component is null and the inherited or inline flag is set, an
// existing component of that name owned by m_owner is reused; otherwise a new one owned by m_owner
// is created. Only a component created here is deleted when reading throws, and the error is then
// rethrown.
TComponent* TReader::ReadComponent(TComponent* Component) {
    const NestingGuard depth(m_depth, MaxDepth, nestedTooDeep);
    const ComponentHeader header = readComponentHeader(*this);
    TComponent* result = Component;
    if (!result && (header.flags & (ffInherited | ffInline)) && m_owner)
        result = m_owner->FindComponent(header.name);
    bool created = false;
    if (!result) {
        result = createComponent(header.className, m_owner);
        created = true;
    }
    try {
        // csLoading is not cleared here. m_loaded records the component so ReadRootComponent can
        // call Loaded on it, or clear the flag if reading fails.
        result->SetComponentStateFlag(TComponent::csLoading, true);
        StateGuard reading(result, TComponent::csReading);
        // Name and parent are set only on a new component; a reused one keeps its own.
        if (created && !header.name.isEmpty())
            result->SetName(header.name);
        if (created && m_parent)
            result->SetParentComponent(m_parent);
        m_loaded.emplace_back(result);
        result->ReadState(this);
        // The child order is applied after the component's data, on the parent the enclosing
        // ReadData set.
        if ((header.flags & ffChildPos) && m_parent)
            m_parent->SetChildOrder(result, header.childPos);
    } catch (...) {
        if (created)
            delete result;
        throw;
    }
    return result;
}

// Reads a whole stream: signature, root header, root data and children, then fixes references and
// calls Loaded on each recorded component that still exists, in reading order. Without Root, a
// component of the stream's class is created with no owner. All per-read state is reset first, so
// one reader can read several roots in turn.
TComponent* TReader::ReadRootComponent(TComponent* Root) {
    ReadSignature();
    const ComponentHeader header = readComponentHeader(*this);
    TComponent* result = Root;
    bool created = false;
    if (!result) {
        result = createComponent(header.className, nullptr);
        created = true;
    }
    m_root = result;
    m_lookupRoot = result;
    m_owner = result;
    m_parent = nullptr;
    m_fixups.clear();
    m_unresolved.clear();
    m_loaded.clear();
    try {
        // An existing root keeps the name the application gave it.
        if (!header.name.isEmpty() && result->Name().isEmpty())
            result->SetName(header.name);
        result->SetComponentStateFlag(TComponent::csLoading, true);
        m_loaded.emplace_back(result);
        {
            StateGuard reading(result, TComponent::csReading);
            result->ReadState(this);
        }
        // References are resolved only now, when every component in the stream exists; unresolved
        // names are collected in m_unresolved rather than failing the read.
        fixupReferences();
        // The list is taken out before Loaded is called, so if a Loaded call throws, the error
        // path below finds it empty.
        const auto loaded = m_loaded;
        m_loaded.clear();
        for (const QPointer<TComponent>& c : loaded)
            if (c)
                c->Loaded();
    } catch (...) {
        // Clears csLoading on every component read so far. Only a root created here is deleted,
        // and m_root and m_lookupRoot are cleared before the error is rethrown.
        for (const QPointer<TComponent>& c : m_loaded)
            if (c)
                c->SetComponentStateFlag(TComponent::csLoading, false);
        m_loaded.clear();
        m_fixups.clear();
        if (created)
            delete result;
        m_root = m_lookupRoot = nullptr;
        throw;
    }
    return result;
}

// Resolves a dotted name. The first part is tried in this order: as the root, among the root's
// components, as the root's owner (only when more parts follow), among the owner's components, and
// through the global lookup procedures. Each further part is then looked up inside the previous
// match, and OnFindComponent gets the whole name last. With the root owned by Form1,
// "Form1.Query1" matches the owner and then finds Query1 inside it.
TComponent* TReader::resolveReference(const QString& Name) const {
    auto same = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    TComponent* root = m_root;
    TComponent* rootOwner = root ? root->Owner() : nullptr;
    const QStringList parts = Name.split(QLatin1Char('.'));
    TComponent* found = nullptr;
    const QString& first = parts.first();
    if (root && same(root->Name(), first))
        found = root;
    if (!found && root)
        found = root->FindComponent(first);
    if (!found && rootOwner && same(rootOwner->Name(), first) && parts.size() > 1)
        found = rootOwner;
    if (!found && rootOwner)
        found = rootOwner->FindComponent(first);
    if (!found)
        found = FindGlobalComponent(first);
    for (qsizetype i = 1; found && i < parts.size(); ++i)
        found = found->FindComponent(parts[i]);
    if (!found && OnFindComponent)
        found = OnFindComponent(Name);
    return found;
}

// The queue is moved out first, so it is empty even if a setter throws. Entries with a null
// instance are skipped, and names that resolve to nothing are appended to m_unresolved.
void TReader::fixupReferences() {
    const std::vector<Fixup> fixups = std::move(m_fixups);
    m_fixups.clear();
    for (const Fixup& f : fixups) {
        if (!f.Instance)
            continue;
        if (TComponent* target = resolveReference(f.Name))
            SetObjectProp(f.Instance, *f.Info, target);
        else
            m_unresolved << f.Name;
    }
}

// ---------------------------------------------------------------------------------------
// TComponent streaming hooks

void TComponent::ReadState(TReader* Reader) {
    Reader->ReadData(this);
}
void TComponent::WriteState(TWriter* Writer) {
    Writer->WriteData(this);
}

// ---------------------------------------------------------------------------------------
// Whole streams and resources

void WriteComponentToStream(QIODevice* Stream, TComponent* Instance) {
    TWriter writer(Stream);
    writer.WriteRootComponent(Instance);
}

// Serializes into an in-memory buffer; the result starts with the signature.
QByteArray WriteComponentToBytes(TComponent* Instance) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteComponentToStream(&buffer, Instance);
    buffer.close();
    return bytes;
}

TComponent* ReadComponentFromStream(QIODevice* Stream, TComponent* Instance) {
    TReader reader(Stream);
    return reader.ReadRootComponent(Instance);
}

// Reads from an in-memory buffer; with Instance null, a new root of the stream's class is created.
TComponent* ReadComponentFromBytes(const QByteArray& Data, TComponent* Instance) {
    QBuffer buffer;
    buffer.setData(Data);
    buffer.open(QIODevice::ReadOnly);
    return ReadComponentFromStream(&buffer, Instance);
}

// Writes a header and then the component stream, and finally patches the size into the header. The
// header holds three fixed bytes, the upper-cased name cut to 63 characters in Latin-1, a zero
// byte, two fixed bytes and a four-byte size. The device must be seekable. For "Report1" the
// header is 17 bytes and the size field occupies bytes 13 to 16.
void WriteComponentResource(QIODevice* Stream, const QString& ResName, TComponent* Instance) {
    QByteArray header;
    header.append(char(0xFF));
    header.append(char(10));
    header.append(char(0));
    header.append(ResName.toUpper().left(63).toLatin1());
    header.append(char(0));
    header.append(char(0x30));
    header.append(char(0x10));
    header.append(4, char(0));
    if (Stream->write(header) != header.size())
        throw EWriteError(QStringLiteral("Stream write error"));
    // Records the placeholder's position before the component is written; the size counts only the
    // component stream, not the header.
    const qint64 sizePos = Stream->pos() - 4;
    const qint64 start = Stream->pos();
    WriteComponentToStream(Stream, Instance);
    const qint64 end = Stream->pos();
    const auto size = std::uint32_t(end - start);
    const char sizeBytes[4] = {char(size & 0xFF), char((size >> 8) & 0xFF),
                               char((size >> 16) & 0xFF), char((size >> 24) & 0xFF)};
    // Seeks back to the end afterwards, so later writes follow the component data.
    if (!Stream->seek(sizePos) || Stream->write(sizeBytes, 4) != 4 || !Stream->seek(end))
        throw EWriteError(QStringLiteral("Stream write error"));
}

// Checks the three leading bytes, finds the zero byte that ends the name and reads the
// little-endian size after the two bytes that follow it. It leaves the device at the start of the
// component stream. Peeking 79 bytes covers the longest header WriteComponentResource writes: 3 +
// 63 + 1 + 2 + 4 = 73. For "REPORT1" the zero is at offset 10, the size at 13, and the stream
// starts at 17.
std::uint32_t ReadResourceHeader(QIODevice* Stream) {
    const qint64 start = Stream->pos();
    const QByteArray head = Stream->peek(79);
    if (head.size() < 3 || std::uint8_t(head[0]) != 0xFF || head[1] != char(10) ||
        head[2] != char(0))
        throw EInvalidImage(invalidStreamFormat());
    const qsizetype zero = head.indexOf(char(0), 3);
    // Requires the two bytes and the four size bytes after the zero, which means zero + 7 bytes
    // must have been peeked.
    if (zero < 0 || zero + 7 > head.size())
        throw EInvalidImage(invalidStreamFormat());
    const qsizetype sizeAt = zero + 3; // after the zero byte and the flags word
    const std::uint32_t size = std::uint32_t(std::uint8_t(head[sizeAt])) |
                               (std::uint32_t(std::uint8_t(head[sizeAt + 1])) << 8) |
                               (std::uint32_t(std::uint8_t(head[sizeAt + 2])) << 16) |
                               (std::uint32_t(std::uint8_t(head[sizeAt + 3])) << 24);
    if (!Stream->seek(start + sizeAt + 4))
        throw EInvalidImage(invalidStreamFormat());
    return size;
}

// The size from the header is not used; the component stream's own end markers decide where
// reading stops.
TComponent* ReadComponentResource(QIODevice* Stream, TComponent* Instance) {
    ReadResourceHeader(Stream);
    return ReadComponentFromStream(Stream, Instance);
}

// Applies to every later read in the process; an empty function brings back the UTF-8 and Latin-1
// fallback.
void SetAnsiStringDecoder(const std::function<QString(const QByteArray& Bytes)>& Decoder) {
    ansiDecoder() = Decoder;
}

// ---------------------------------------------------------------------------------------
// Global components

namespace {

struct GlobalProc {
    int id;
    std::function<TComponent*(const QString&)> proc;
};

std::vector<GlobalProc>& globalProcs() {
    static std::vector<GlobalProc> procs;
    return procs;
}

} // namespace

// Ids start at 1 and go up with each registration, so 0 never names a procedure.
int RegisterFindGlobalComponentProc(const std::function<TComponent*(const QString& Name)>& Proc) {
    static int nextId = 1;
    globalProcs().push_back(GlobalProc{nextId, Proc});
    return nextId++;
}

// Removes every procedure with that id; an unknown id changes nothing.
void UnregisterFindGlobalComponentProc(int Id) {
    auto& procs = globalProcs();
    procs.erase(std::remove_if(procs.begin(), procs.end(),
                               [Id](const GlobalProc& p) { return p.id == Id; }),
                procs.end());
}

// Asks the procedures in registration order and returns the first non-null answer, or null when
// none of them knows the name.
TComponent* FindGlobalComponent(const QString& Name) {
    for (const GlobalProc& p : globalProcs())
        if (TComponent* c = p.proc(Name))
            return c;
    return nullptr;
}

} // namespace kw
