#pragma once

#include "Persistent.h"
#include "PropertyTable.h"

#include "platform/core/Variant.h"

#include <QByteArray>
#include <QIODevice>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The binary component stream ("TPF0"): the signature, then one object: optional flags,
// class name, component name, properties (name + typed value) up to a zero byte, children
// up to a zero byte. Values are tagged with a TValueType byte; all numbers little-endian.

namespace kw {

class TCollection;

enum TValueType : std::uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

// Object flags of the stream: inherited from an ancestor stream, with a child position,
// inline (a frame).
enum TFilerFlag : std::uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };

// The 10-byte extended float of the stream (64-bit mantissa with explicit integer bit,
// 15-bit exponent biased by 16383, sign), converted by hand so that no long double is
// assumed. Infinities and NaN are kept; values beyond double range become infinities.
void doubleToExtended(double Value, std::uint8_t Bytes[10]);
double extendedToDouble(const std::uint8_t Bytes[10]);

// Common part of reader and writer: the stream, the root, and the data that objects define
// beside their published properties (DefineProperties).
class TFiler {
public:
    explicit TFiler(QIODevice* Stream);
    virtual ~TFiler();
    TFiler(const TFiler&) = delete;
    TFiler& operator=(const TFiler&) = delete;

    QIODevice* Stream() const { return m_stream; }
    TComponent* Root() const { return m_root; }
    void SetRoot(TComponent* Value) { m_root = Value; }
    // The component whose owned components are referred to by their bare name.
    TComponent* LookupRoot() const { return m_lookupRoot; }

    // Data of an object that is not a published property: ReadData reads the value the
    // writer's WriteData wrote; HasData false leaves the property out of the stream.
    virtual void DefineProperty(const QString& Name, const std::function<void(TReader*)>& ReadData,
                                const std::function<void(TWriter*)>& WriteData, bool HasData) = 0;
    // Binary data (pictures) written as a vaBinary value.
    virtual void DefineBinaryProperty(const QString& Name,
                                      const std::function<void(const QByteArray&)>& ReadData,
                                      const std::function<QByteArray()>& WriteData,
                                      bool HasData) = 0;

protected:
    QIODevice* m_stream;
    TComponent* m_root = nullptr;
    TComponent* m_lookupRoot = nullptr;
};

// Writes components, their properties and children to a stream.
class TWriter : public TFiler {
public:
    explicit TWriter(QIODevice* Stream);
    ~TWriter() override;

    // The signature and the root component with its children.
    void WriteRootComponent(TComponent* Root);
    void WriteSignature();
    void WriteComponent(TComponent* Component);
    // The object itself: flags, class and name, properties, children (what
    // TComponent::WriteState writes).
    void WriteData(TComponent* Instance);
    // The stored published properties of an object, then what it defines itself.
    void WriteProperties(TPersistent* Instance);
    void WriteProperty(TPersistent* Instance, const TPropInfo& Info);

    // Single values, each with its type tag.
    void WriteValue(TValueType Value);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    // The shortest of vaInt8, vaInt16, vaInt32, vaInt64 that holds the value.
    void WriteInteger(std::int64_t Value);
    void WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
    void WriteFloat(double Value); // vaExtended
    void WriteDouble(double Value);
    void WriteSingle(float Value);
    void WriteCurrency(Currency Value);
    void WriteDate(double Value);
    // Pure ASCII as vaString (up to 255 characters) or vaLString, other text as
    // vaUTF8String, so any character survives.
    void WriteString(const QString& Value);
    void WriteUTF8String(const QString& Value);
    void WriteWideString(const QString& Value);
    void WriteIdent(const QString& Ident);
    void WriteBinary(const QByteArray& Data);
    void WriteSet(const QStringList& Names);
    void WriteCollection(TCollection* Value);
    // A length-prefixed name (property, class and component names), at most 255 bytes.
    void WriteStr(const QString& Value);
    void WritePrefix(std::uint8_t Flags, int ChildPos);

    void DefineProperty(const QString& Name, const std::function<void(TReader*)>& ReadData,
                        const std::function<void(TWriter*)>& WriteData, bool HasData) override;
    void DefineBinaryProperty(const QString& Name,
                              const std::function<void(const QByteArray&)>& ReadData,
                              const std::function<QByteArray()>& WriteData, bool HasData) override;

private:
    void writePropName(const QString& Name);
    void write(const void* Data, qint64 Size);
    template <class T>
    void writeLE(T Value);
    QString componentReference(TComponent* Component) const;

    QString m_propPath;
};

// Reads components from a stream into existing or new objects.
//
// Errors raise EReadError ("Invalid stream format", "Stream read error", "Property %s does
// not exist", "Invalid property value"), EClassNotFound ("Class %s not found") or the
// components' own errors; components created by the reader are freed again, and the
// components read before are left in a consistent state.
class TReader : public TFiler {
public:
    explicit TReader(QIODevice* Stream);
    ~TReader() override;

    // Resolves a method name of the stream that the root and its owner do not have.
    using TFindMethodEvent =
        std::function<bool(TReader* Reader, const QString& MethodName, TMethod& Method)>;
    // Resolves a component reference the root and its owner cannot (data sets of other
    // forms, "Form2.Table1").
    using TFindComponentEvent = std::function<TComponent*(const QString& Name)>;
    // Told about an error; returning true skips the property instead of raising.
    using TReaderError = std::function<bool(TReader* Reader, const QString& Message)>;
    TFindMethodEvent OnFindMethod;
    TFindComponentEvent OnFindComponent;
    TReaderError OnError;

    // Reads the signature and the root object into Root, or into a new object of the
    // stream's class when Root is nullptr (the caller owns the result).
    TComponent* ReadRootComponent(TComponent* Root);
    void ReadSignature();
    // Reads one object (a child of the current owner and parent) and returns it.
    TComponent* ReadComponent(TComponent* Component);
    // What TComponent::ReadState reads: properties, then children with the instance's
    // child owner and child parent.
    void ReadData(TComponent* Instance);
    void ReadProperty(TPersistent* Instance);

    // The owner and parent given to children being read (in ReadState overrides: the
    // parent is the object being read into).
    TComponent* Owner() const { return m_owner; }
    void SetOwner(TComponent* Value) { m_owner = Value; }
    TComponent* Parent() const { return m_parent; }
    void SetParent(TComponent* Value) { m_parent = Value; }

    // Single values; each checks the type tag and raises EReadError on another kind.
    TValueType ReadValue();
    // The next type tag without consuming it (unchecked: callers read it with ReadValue).
    TValueType NextValue();
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    std::int64_t ReadInteger(); // any integer kind
    bool ReadBoolean();
    double ReadFloat(); // any float or integer kind
    float ReadSingle();
    Currency ReadCurrency();
    double ReadDate();
    QString ReadString(); // any string kind
    QString ReadIdent();  // identifiers, False, True, nil, Null
    QByteArray ReadBinary();
    QStringList ReadSet();
    void ReadCollection(TCollection* Collection);
    QString ReadStr();
    void ReadPrefix(std::uint8_t& Flags, int& ChildPos);
    // Skips one value of any kind.
    void SkipValue();

    // Component references that could not be resolved after reading ("Name" as written).
    const QStringList& UnresolvedReferences() const { return m_unresolved; }

    void DefineProperty(const QString& Name, const std::function<void(TReader*)>& ReadData,
                        const std::function<void(TWriter*)>& WriteData, bool HasData) override;
    void DefineBinaryProperty(const QString& Name,
                              const std::function<void(const QByteArray&)>& ReadData,
                              const std::function<QByteArray()>& WriteData, bool HasData) override;

    // Maximum nesting of lists, collections and objects the reader accepts.
    static constexpr int MaxDepth = 256;

private:
    struct Fixup {
        QPointer<QObject> Instance;
        const TPropInfo* Info;
        QString Name;
    };

    void read(void* Data, qint64 Size);
    template <class T>
    T readLE();
    QByteArray readBytes(qint64 Size);
    void readPropValue(TPersistent* Instance, const TPropInfo& Info);
    void readStringsList(const QVariant& Value);
    bool handleError(const QString& Message);
    [[noreturn]] void propertyNotFound(const QString& Name);
    [[noreturn]] void invalidValue();
    TComponent* resolveReference(const QString& Name) const;
    void fixupReferences();
    // The root's (or its owner's) method of that name, preferring one that takes the event's
    // parameters; OnFindMethod when neither has one.
    TMethod findMethod(const QString& Name, const TEventSignature* Signature);

    TComponent* m_owner = nullptr;
    TComponent* m_parent = nullptr;
    std::vector<Fixup> m_fixups;
    std::vector<QPointer<TComponent>> m_loaded;
    QStringList m_unresolved;
    QString m_definedName; // the property DefineProperties is asked for
    bool m_definedFound = false;
    int m_depth = 0;
};

// Components as whole streams.
void WriteComponentToStream(QIODevice* Stream, TComponent* Instance);
QByteArray WriteComponentToBytes(TComponent* Instance);
// Reads into Instance (nullptr: a new component of the stream's class, owned by the caller).
TComponent* ReadComponentFromStream(QIODevice* Stream, TComponent* Instance);
TComponent* ReadComponentFromBytes(const QByteArray& Data, TComponent* Instance);

// The raw-data resource around a component stream in report definition files: 0xFF, the
// resource type 10, the upper-cased name (at most 63 characters) with a zero byte, flags
// 0x1030, the stream size, the stream.
void WriteComponentResource(QIODevice* Stream, const QString& ResName, TComponent* Instance);
// Checks the resource header at the current position (EInvalidImage "Invalid stream format"
// when it does not start with 0xFF and type 10) and moves past it; returns the stream size.
std::uint32_t ReadResourceHeader(QIODevice* Stream);
TComponent* ReadComponentResource(QIODevice* Stream, TComponent* Instance);

// How 8-bit strings (vaString, vaLString) of streams written by other programs are
// decoded: by default as UTF-8 when the bytes are valid UTF-8, otherwise as Latin-1. The
// owner of the process-wide ANSI code page installs its decoder here; an empty function
// restores the default. The writer never writes non-ASCII text as 8-bit strings.
void SetAnsiStringDecoder(const std::function<QString(const QByteArray& Bytes)>& Decoder);

// Global look-up of components that are roots of their own (forms, data modules), used for
// references of the form "Form2.Table1".
int RegisterFindGlobalComponentProc(const std::function<TComponent*(const QString& Name)>& Proc);
void UnregisterFindGlobalComponentProc(int Id);
TComponent* FindGlobalComponent(const QString& Name);

} // namespace kw
