#pragma once

#include "Event.h"
#include "Persistent.h"

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Published properties by name.
//
// A class publishes a property with Q_PROPERTY; the order of declaration is the order of
// the stream (inherited properties first). What Q_PROPERTY cannot say is declared beside it
// with Q_CLASSINFO, in the class itself, so the stream writer, the designer and the tests
// read one table:
//
//   Q_PROPERTY(kw::TPenStyle Style READ Style WRITE SetStyle)
//   Q_CLASSINFO("default:Style", "psSolid")        // declared default: not written when equal
//   Q_PROPERTY(int Width READ Width WRITE SetWidth)
//   Q_CLASSINFO("default:Width", "1")
//   Q_PROPERTY(int Color READ Color WRITE SetColor)
//   Q_CLASSINFO("type:Color", "TColor")            // kind colour, written as clRed, ...
//   Q_PROPERTY(kw::TFont* Font READ Font WRITE SetFont)
//   Q_CLASSINFO("stored:Font", "IsFontStored")     // Q_INVOKABLE bool IsFontStored() const
//   Q_PROPERTY(double Started READ Started WRITE SetStarted)
//   Q_CLASSINFO("type:Started", "TDateTime")       // a double written as a date
//
// Defaults are written as in source: an integer, an identifier of the property's map
// ("clWhite"), an enumeration name, "True"/"False", a set "[fsBold, fsItalic]".
// "stored:X" may also be "false" (the same as STORED false in Q_PROPERTY).
// Without a declared default every value is written, except the platform's rules: empty
// strings, empty string lists, floats of 0, nil references and unassigned events are not
// written, nor read-only properties.

namespace kw {

class TCollection;
class TStrings;

enum TPropertyKind {
    pkInteger,  // 8-, 16-, 32-bit integers
    pkInt64,    // 64-bit integers
    pkFloat,    // double, written as extended
    pkSingle,   // float
    pkCurrency, // kw::Currency
    pkDate,     // double declared with type TDateTime
    pkBoolean,
    pkString,
    pkEnumeration, // Q_ENUM
    pkSet,         // Q_FLAG
    pkColor,       // integer declared with type TColor
    pkPersistent,  // nested persistent object, written as dotted names
    pkCollection,
    pkStrings,   // string list (kw::TStrings*)
    pkComponent, // reference to a component, written by name
    pkMethod,    // event handler, written by method name
    pkUnknown,
};

// One published property of a class.
struct TPropInfo {
    QString Name;
    TPropertyKind Kind = pkUnknown;
    QMetaProperty Meta;
    // "TColor", "TDateTime" or another identifier-map name from "type:"; the meta type's
    // name otherwise.
    QString TypeName;
    bool Writable = false;
    bool HasDefault = false;
    QString DefaultText;
    // Ordinal kinds: the default as number (enumeration ordinal, set bits, 0/1).
    std::int64_t DefaultOrdinal = 0;
    double DefaultFloat = 0;
    bool NeverStored = false;
    QByteArray StoredMethod;                  // Q_INVOKABLE bool method deciding whether to store
    const QMetaObject* ObjectClass = nullptr; // class kinds: the declared class
    QMetaEnum Enum;                           // enumerations and sets
};

// The published properties of a class, built once per class from its meta-object.
class TPropertyTable {
public:
    static const TPropertyTable& of(const QMetaObject* Meta);
    static const TPropertyTable& of(const QObject* Object) { return of(Object->metaObject()); }

    const std::vector<TPropInfo>& Properties() const { return m_props; }
    // Case-insensitive look-up; nullptr when the class has no such property.
    const TPropInfo* Find(const QString& Name) const;

private:
    explicit TPropertyTable(const QMetaObject* Meta);
    std::vector<TPropInfo> m_props;
};

// TPropInfo of Object's property; EPropertyError "Property %s does not exist" otherwise.
const TPropInfo& GetPropInfo(const QObject* Object, const QString& Name);

// Typed access. Ordinals are integers, enumeration ordinals, set bits and 0/1 for Booleans.
std::int64_t GetOrdProp(const QObject* Object, const TPropInfo& Info);
void SetOrdProp(QObject* Object, const TPropInfo& Info, std::int64_t Value);
double GetFloatProp(const QObject* Object, const TPropInfo& Info);
void SetFloatProp(QObject* Object, const TPropInfo& Info, double Value);
QString GetStrProp(const QObject* Object, const TPropInfo& Info);
void SetStrProp(QObject* Object, const TPropInfo& Info, const QString& Value);
QObject* GetObjectProp(const QObject* Object, const TPropInfo& Info);
void SetObjectProp(QObject* Object, const TPropInfo& Info, QObject* Value);
// An event property's handler carries the event's signature; an event refuses a handler that
// does not declare its parameters (EPropertyError, the property left as it was).
TMethod GetMethodProp(const QObject* Object, const TPropInfo& Info);
void SetMethodProp(QObject* Object, const TPropInfo& Info, const TMethod& Value);

// Enumerations by name ("psSolid"), sets as names ("fsBold,fsItalic", with Brackets
// "[fsBold,fsItalic]"). Unknown names raise EPropertyError "Invalid property value".
QString GetEnumProp(const QObject* Object, const QString& Name);
void SetEnumProp(QObject* Object, const QString& Name, const QString& Value);
QString GetSetProp(const QObject* Object, const QString& Name, bool Brackets = false);
void SetSetProp(QObject* Object, const QString& Name, const QString& Value);
QString GetEnumName(const QMetaEnum& Enum, int Ordinal);
int GetEnumValue(const QMetaEnum& Enum, const QString& Name); // -1 when unknown
// Set bits (bit n = element n) from names and back.
QStringList SetToNames(const QMetaEnum& Enum, std::int64_t Bits);
bool NamesToSet(const QMetaEnum& Enum, const QStringList& Names, std::int64_t& Bits);

// Any property as text and back, in the notation of defaults (the designer's inspector and
// the tests use it): numbers, identifiers, "True"/"False", "[a, b]", component names,
// method names; nested objects give their class name and cannot be set this way.
QString GetPropValue(const QObject* Object, const QString& Name);
void SetPropValue(QObject* Object, const QString& Name, const QString& Value);

// The storing rules of the stream: the stored rule holds, and the value differs from the
// declared default (or the platform's default for the kind).
bool IsStoredProp(const QObject* Object, const TPropInfo& Info);
bool IsDefaultPropertyValue(const QObject* Object, const TPropInfo& Info);

// Copies every writable published property of Source into Dest (same class or a
// descendant); nested objects are assigned with Assign. A helper for Assign overrides.
void AssignPublishedProperties(TPersistent* Dest, const TPersistent* Source);

// Identifier maps for integer types ("TColor": clRed = 0x0000FF, ...). The stream writes a
// value as identifier when the map knows it and reads identifiers back through it.
using TIdentToInt = std::function<bool(const QString& Ident, std::int64_t& Value)>;
using TIntToIdent = std::function<bool(std::int64_t Value, QString& Ident)>;
void RegisterIntegerConsts(const QString& TypeName, TIdentToInt IdentToInt, TIntToIdent IntToIdent);
// The simple form: a table of names and values.
void RegisterIntegerConsts(const QString& TypeName,
                           const std::vector<std::pair<std::int64_t, QString>>& Map);
void UnregisterIntegerConsts(const QString& TypeName);
bool IdentToInt(const QString& TypeName, const QString& Ident, std::int64_t& Value);
bool IntToIdent(const QString& TypeName, std::int64_t Value, QString& Ident);

} // namespace kw
