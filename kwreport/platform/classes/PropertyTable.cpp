/*
 * Builds a table of published properties for each class from Qt's meta-object system, and gives
 * typed and text access to those properties. It also matches handler methods to event signatures
 * and keeps the identifier maps that turn integers such as colors into names. TPropertyTable::of
 * builds each class's table once under a mutex and keeps it for the program's life. Each entry
 * records the kind, type name, enumerator, writability, storage rule and parsed default, the last
 * three read from Q_CLASSINFO. The Get and Set functions go through QMetaProperty and QVariant
 * conversions, raising EPropertyError for a wrong kind, a read-only property or a value that does
 * not convert. Defaults and text values share parseOrdinal, so maps registered with
 * RegisterIntegerConsts apply to both.
 */
#include "PropertyTable.h"

#include "ClassErrors.h"
#include "Collection.h"
#include "StringsAccess_p.h"

#include "platform/core/Variant.h"

#include <QHash>
#include <QMetaClassInfo>
#include <QMutex>

#include <map>
#include <memory>

namespace kw {

// ---------------------------------------------------------------------------------------
// Handlers and events

namespace {

// A parameter's type name as the method declares it, without the reference.
QByteArray declaredType(const QMetaMethod& method, int index) {
    // parameterTypeName gives the normalized name: "int&" becomes "int", and a const reference
    // already reads as "int".
    QByteArray name = method.parameterTypeName(index);
    if (name.endsWith('&'))
        name.chop(1);
    return name;
}

// Whether parameter index of method has that type (a reference parameter: its referent).
bool parameterIs(const QMetaMethod& method, int index, QMetaType type) {
    // Tried in order: the method's own meta type, then the registry by the declared name, then a
    // name comparison, so an expected "kw::TColor" matches a declared "TColor".
    const QByteArray name = declaredType(method, index);
    QMetaType actual = method.parameterMetaType(index);
    if (!actual.isValid())
        actual = QMetaType::fromName(name);
    if (actual.isValid())
        return actual == type;
    // A type known to the method's class by name only: the same name, or the same name
    // within a namespace.
    const QByteArray expected = QMetaObject::normalizedType(type.name());
    return expected == name || expected.endsWith("::" + name);
}

bool declaresReference(const QMetaMethod& method, int index) {
    // Normalized signatures write a const reference as a value.
    return method.parameterTypeName(index).endsWith('&');
}

bool isHandlerNamed(const QMetaMethod& method, const QByteArray& name) {
    // Signals never count as handlers; names compare without case, so "beginpage" finds
    // "BeginPage".
    return method.methodType() != QMetaMethod::Signal &&
           method.name().compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

// Returns the first method of that name in meta-object order, whatever its parameters; Resolve
// uses it only to tell "not found" from "wrong parameters".
QMetaMethod TMethod::Method() const {
    if (!Data || Name.isEmpty())
        return {};
    const QMetaObject* meta = Data->metaObject();
    const QByteArray name = Name.toLatin1();
    for (int i = 0; i < meta->methodCount(); ++i)
        if (const QMetaMethod m = meta->method(i); isHandlerNamed(m, name))
            return m;
    return {};
}

// Needs the same parameter count and, by parameterIs, the same types; reference-ness is not
// compared, unlike Accepts. The absolute index is what QMetaObject::metacall takes.
int TMethod::methodIndex(const QMetaType* Types, int Count) const {
    if (!Data || Name.isEmpty())
        return -1;
    const QMetaObject* meta = Data->metaObject();
    const QByteArray name = Name.toLatin1();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (!isHandlerNamed(m, name) || m.parameterCount() != Count)
            continue;
        bool same = true;
        for (int p = 0; p < Count && same; ++p)
            same = parameterIs(m, p, Types[p]);
        if (same)
            return i;
    }
    return -1;
}

TEventSignature::TEventSignature(std::vector<Parameter> Parameters)
    : m_parameters(std::move(Parameters)) {
    // Registered, so that handlers naming these types find them by name.
    for (const Parameter& p : m_parameters)
        p.Type.id();
}

// Parameters QObject*, int and a non-const bool reference give "(QObject*, int, bool&)".
QString TEventSignature::Text() const {
    QStringList names;
    for (const Parameter& p : m_parameters)
        names << QString::fromLatin1(p.Type.name()) +
                     (p.Reference ? QStringLiteral("&") : QString());
    return QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Each parameter must match both in type and in being a non-const reference, so a method taking
// "int&" is refused for an event passing int by value, and the other way round.
bool TEventSignature::Accepts(const QMetaMethod& Method) const {
    if (Method.parameterCount() != int(m_parameters.size()))
        return false;
    for (int i = 0; i < int(m_parameters.size()); ++i)
        if (!parameterIs(Method, i, m_parameters[i].Type) ||
            declaresReference(Method, i) != m_parameters[i].Reference)
            return false;
    return true;
}

// Overloads of the same name with other parameters are skipped; the first accepted one wins.
int TEventSignature::Find(const TMethod& Handler) const {
    if (!Handler.IsAssigned())
        return -1;
    const QMetaObject* meta = Handler.Data->metaObject();
    const QByteArray name = Handler.Name.toLatin1();
    for (int i = 0; i < meta->methodCount(); ++i)
        if (const QMetaMethod m = meta->method(i); isHandlerNamed(m, name) && Accepts(m))
            return i;
    return -1;
}

// An unassigned handler quietly gives -1, which TEvent's assignment uses to clear the event; only
// an assigned one without a matching method raises.
int TEventSignature::Resolve(const TMethod& Handler) const {
    if (!Handler.IsAssigned())
        return -1;
    if (const int index = Find(Handler); index >= 0)
        return index;
    const QString className = classNameOf(Handler.Data->metaObject());
    // No method of that name at all gives "not found"; one with other parameters gives the message
    // listing the event's parameters.
    if (!Handler.Method().isValid())
        throw EPropertyError(
            QStringLiteral("Method %1 not found in %2").arg(Handler.Name, className));
    throw EPropertyError(QStringLiteral("Method %1 of %2 does not take the event's parameters %3")
                             .arg(Handler.Name, className, Text()));
}

// ---------------------------------------------------------------------------------------
// The table

namespace {

QString classInfoValue(const QMetaObject* meta, const QString& key) {
    // Keys read like "default:Width"; an absent entry gives an empty string, which callers take as
    // not declared.
    const QByteArray k = key.toLatin1();
    // The most derived declaration wins, so a descendant may change a default.
    const int index = meta->indexOfClassInfo(k.constData());
    return index < 0 ? QString() : QString::fromUtf8(meta->classInfo(index).value());
}

// The checks run in order: flags, enumerations, method references, Currency, string lists, object
// pointers, then plain types. TColor and TDateTime come from typeName, so a "type:" class info can
// turn an int into pkColor or a double into pkDate. objectClass is written only for object
// pointers, which become components, collections or other persistents by their meta-object.
TPropertyKind kindOf(const QMetaProperty& p, const QString& typeName,
                     const QMetaObject** objectClass) {
    const QMetaType type = p.metaType();
    if (p.isFlagType())
        return pkSet;
    if (p.isEnumType())
        return pkEnumeration;
    if (type == QMetaType::fromType<TMethod>())
        return pkMethod;
    if (type == QMetaType::fromType<Currency>())
        return pkCurrency;
    if (stringsTypeName(type))
        return pkStrings;
    if (const QMetaObject* mo = type.metaObject();
        mo && (type.flags() & QMetaType::PointerToQObject)) {
        *objectClass = mo;
        if (mo->inherits(&TComponent::staticMetaObject))
            return pkComponent;
        if (mo->inherits(&TCollection::staticMetaObject))
            return pkCollection;
        return pkPersistent;
    }
    switch (type.id()) {
    case QMetaType::Bool:
        return pkBoolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return typeName == QLatin1String("TColor") ? pkColor : pkInteger;
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return pkInt64;
    case QMetaType::Double:
        return typeName == QLatin1String("TDateTime") ? pkDate : pkFloat;
    case QMetaType::Float:
        return pkSingle;
    case QMetaType::QString:
        return pkString;
    default:
        return pkUnknown;
    }
}

// The kinds whose defaults and text values parseOrdinal reads and GetOrdProp/SetOrdProp handle.
bool isOrdinalKind(TPropertyKind kind) {
    return kind == pkInteger || kind == pkInt64 || kind == pkBoolean || kind == pkEnumeration ||
           kind == pkSet || kind == pkColor;
}

bool isFloatKind(TPropertyKind kind) {
    return kind == pkFloat || kind == pkSingle || kind == pkDate || kind == pkCurrency;
}

// A value in the notation of defaults, for ordinal kinds.
bool parseOrdinal(const TPropInfo& info, const QString& text, std::int64_t& value) {
    // Booleans take True/False in any case or 1/0; enumerations take a key name; sets take a name
    // list; other ordinals try the type's identifier map first. An unmatched enumeration name or
    // identifier falls through to numbers, where "0x1F" and "$1F" both give 31.
    const QString t = text.trimmed();
    switch (info.Kind) {
    case pkBoolean:
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            value = 1;
        else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
                 t == QLatin1String("0"))
            value = 0;
        else
            return false;
        return true;
    case pkEnumeration: {
        const int v = GetEnumValue(info.Enum, t);
        if (v >= 0) {
            value = v;
            return true;
        }
        break;
    }
    case pkSet: {
        QString inner = t;
        if (inner.startsWith(QLatin1Char('[')) && inner.endsWith(QLatin1Char(']')))
            inner = inner.mid(1, inner.size() - 2);
        QStringList names;
        for (const QString& part : inner.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty())
                names << part.trimmed();
        return NamesToSet(info.Enum, names, value);
    }
    default:
        if (IdentToInt(info.TypeName, t, value))
            return true;
        break;
    }
    bool ok = false;
    value = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16)
            : t.startsWith(QLatin1Char('$'))                       ? t.mid(1).toLongLong(&ok, 16)
                                                                   : t.toLongLong(&ok);
    return ok;
}

} // namespace

TPropertyTable::TPropertyTable(const QMetaObject* Meta) {
    // Starts after QObject's own properties, so only properties declared by descendants are
    // listed.
    const int first = QObject::staticMetaObject.propertyCount();
    for (int i = first; i < Meta->propertyCount(); ++i) {
        const QMetaProperty p = Meta->property(i);
        if (!p.isReadable())
            continue;
        TPropInfo info;
        info.Name = QString::fromLatin1(p.name());
        info.Meta = p;
        info.TypeName = classInfoValue(Meta, QStringLiteral("type:") + info.Name);
        // Without a "type:" entry the type name is the meta type's name, or the enumerator's name
        // for an enumeration, which identifier maps are looked up by.
        if (info.TypeName.isEmpty()) {
            info.TypeName = QString::fromLatin1(p.metaType().name());
            if (p.isEnumType())
                info.TypeName = QString::fromLatin1(p.enumerator().enumName());
        }
        info.Kind = kindOf(p, info.TypeName, &info.ObjectClass);
        // Properties of a kind the stream cannot handle are left out of the table altogether.
        if (info.Kind == pkUnknown)
            continue;
        if (p.isEnumType())
            info.Enum = p.enumerator();
        info.Writable = p.isWritable();
        // Nested objects with a setter copy (Assign); without one they are still streamed
        // through their getter, as long as they are not mere references.
        const QString stored = classInfoValue(Meta, QStringLiteral("stored:") + info.Name);
        // STORED false or "stored:X" = "false" means never stored; any value other than "true"
        // names a Q_INVOKABLE method that IsStoredProp calls.
        if (!p.isStored() || stored.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            info.NeverStored = true;
        else if (!stored.isEmpty() && stored.compare(QLatin1String("true"), Qt::CaseInsensitive))
            info.StoredMethod = stored.toLatin1();
        info.DefaultText = classInfoValue(Meta, QStringLiteral("default:") + info.Name);
        // A default that does not parse leaves HasDefault false but keeps DefaultText, so
        // IsDefaultPropertyValue tries again later; a string default is taken as written, and
        // defaults of other kinds are ignored.
        if (!info.DefaultText.isEmpty()) {
            if (isOrdinalKind(info.Kind)) {
                info.HasDefault = parseOrdinal(info, info.DefaultText, info.DefaultOrdinal);
            } else if (isFloatKind(info.Kind)) {
                bool ok = false;
                info.DefaultFloat = info.DefaultText.toDouble(&ok);
                info.HasDefault = ok;
            } else if (info.Kind == pkString) {
                info.HasDefault = true;
            }
        }
        m_props.push_back(std::move(info));
    }
}

// The map is guarded by the mutex; a unique_ptr keeps each table at a fixed address as the map
// grows, and a table is never changed after it is built, so the returned reference stays valid for
// the program's life.
const TPropertyTable& TPropertyTable::of(const QMetaObject* Meta) {
    static QMutex mutex;
    static std::map<const QMetaObject*, std::unique_ptr<TPropertyTable>> tables;
    QMutexLocker lock(&mutex);
    auto& slot = tables[Meta];
    if (!slot)
        slot.reset(new TPropertyTable(Meta));
    return *slot;
}

// A linear search; names compare without case.
const TPropInfo* TPropertyTable::Find(const QString& Name) const {
    for (const TPropInfo& info : m_props)
        if (info.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &info;
    return nullptr;
}

const TPropInfo& GetPropInfo(const QObject* Object, const QString& Name) {
    const TPropInfo* info = TPropertyTable::of(Object).Find(Name);
    if (!info)
        throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(Name));
    return *info;
}

// ---------------------------------------------------------------------------------------
// Typed access

namespace {

[[noreturn]] void invalidValue() {
    throw EPropertyError(QStringLiteral("Invalid property value"));
}

void writeVariant(QObject* object, const TPropInfo& info, const QVariant& value) {
    if (!info.Writable)
        throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(info.Name));
    // Raises "Invalid property value" when QMetaProperty::write returns false, as when the value
    // does not convert or the property refuses it.
    if (!info.Meta.write(object, value))
        invalidValue();
}

} // namespace

std::int64_t GetOrdProp(const QObject* Object, const TPropInfo& Info) {
    const QVariant v = Info.Meta.read(Object);
    // The variant may hold the enumeration or flag type itself; converting to qlonglong gives its
    // number, with toInt as the fallback.
    if (Info.Kind == pkEnumeration || Info.Kind == pkSet) {
        // Enumerations and flags hold their numeric value.
        QVariant copy = v;
        if (copy.convert(QMetaType::fromType<qlonglong>()))
            return copy.toLongLong();
        return v.toInt();
    }
    if (Info.Kind == pkBoolean)
        return v.toBool() ? 1 : 0;
    return v.toLongLong();
}

// Enumerations and sets are cut to int and then converted to the property's own type; floats,
// strings and objects are refused here.
void SetOrdProp(QObject* Object, const TPropInfo& Info, std::int64_t Value) {
    QVariant v;
    switch (Info.Kind) {
    case pkBoolean:
        v = QVariant(Value != 0);
        break;
    case pkEnumeration:
    case pkSet: {
        v = QVariant(int(Value));
        if (!v.convert(Info.Meta.metaType()))
            invalidValue();
        break;
    }
    case pkInteger:
    case pkColor:
    case pkInt64:
        v = QVariant(qlonglong(Value));
        if (!v.convert(Info.Meta.metaType()))
            invalidValue();
        break;
    default:
        invalidValue();
    }
    writeVariant(Object, Info, v);
}

double GetFloatProp(const QObject* Object, const TPropInfo& Info) {
    const QVariant v = Info.Meta.read(Object);
    if (Info.Kind == pkCurrency)
        return v.value<Currency>().toDouble();
    return v.toDouble();
}

// Currency is built from the double and Single narrowed to float; any other kind passes the double
// on for the write to convert.
void SetFloatProp(QObject* Object, const TPropInfo& Info, double Value) {
    if (Info.Kind == pkCurrency) {
        writeVariant(Object, Info, QVariant::fromValue(Currency::fromDouble(Value)));
        return;
    }
    if (Info.Kind == pkSingle) {
        writeVariant(Object, Info, QVariant(float(Value)));
        return;
    }
    writeVariant(Object, Info, QVariant(Value));
}

QString GetStrProp(const QObject* Object, const TPropInfo& Info) {
    return Info.Meta.read(Object).toString();
}

void SetStrProp(QObject* Object, const TPropInfo& Info, const QString& Value) {
    writeVariant(Object, Info, QVariant(Value));
}

QObject* GetObjectProp(const QObject* Object, const TPropInfo& Info) {
    const QVariant v = Info.Meta.read(Object);
    return v.value<QObject*>();
}

void SetObjectProp(QObject* Object, const TPropInfo& Info, QObject* Value) {
    // Null is allowed and clears the reference; a non-null object must inherit the class recorded
    // in the table.
    if (Value && Info.ObjectClass && !Value->metaObject()->inherits(Info.ObjectClass))
        invalidValue();
    QVariant v = QVariant::fromValue(Value);
    if (!v.convert(Info.Meta.metaType()))
        invalidValue();
    writeVariant(Object, Info, v);
}

TMethod GetMethodProp(const QObject* Object, const TPropInfo& Info) {
    return Info.Meta.read(Object).value<TMethod>();
}

void SetMethodProp(QObject* Object, const TPropInfo& Info, const TMethod& Value) {
    // Refused here rather than inside the property's write.
    if (const TEventSignature* signature = GetMethodProp(Object, Info).Signature)
        signature->Resolve(Value);
    writeVariant(Object, Info, QVariant::fromValue(Value));
}

// ---------------------------------------------------------------------------------------
// Enumerations and sets

QString GetEnumName(const QMetaEnum& Enum, int Ordinal) {
    // A value without a key is written as its number, so 7 gives "7".
    const char* key = Enum.valueToKey(Ordinal);
    return key ? QString::fromLatin1(key) : QString::number(Ordinal);
}

// -1 stands for an unknown name.
int GetEnumValue(const QMetaEnum& Enum, const QString& Name) {
    for (int i = 0; i < Enum.keyCount(); ++i)
        if (Name.compare(QLatin1String(Enum.key(i)), Qt::CaseInsensitive) == 0)
            return Enum.value(i);
    return -1;
}

QStringList SetToNames(const QMetaEnum& Enum, std::int64_t Bits) {
    QStringList names;
    for (int i = 0; i < Enum.keyCount(); ++i) {
        // The cast through uint32_t keeps a flag such as 0x80000000 positive in 64 bits; v & (v -
        // 1) is zero only for one bit, so 4 is listed and 6 (4 | 2) is not, and bits 5 name the
        // keys of 1 and 4.
        const std::int64_t v = std::uint32_t(Enum.value(i));
        // Only single elements: combinations a flag type may also name are not elements.
        if (v != 0 && (v & (v - 1)) == 0 && (Bits & v))
            names << QString::fromLatin1(Enum.key(i));
    }
    return names;
}

bool NamesToSet(const QMetaEnum& Enum, const QStringList& Names, std::int64_t& Bits) {
    // Starts from an empty set; any unknown name fails the whole list.
    Bits = 0;
    for (const QString& name : Names) {
        const int v = GetEnumValue(Enum, name.trimmed());
        if (v < 0)
            return false;
        Bits |= std::uint32_t(v);
    }
    return true;
}

QString GetEnumProp(const QObject* Object, const QString& Name) {
    const TPropInfo& info = GetPropInfo(Object, Name);
    // Booleans read as "True" or "False", so booleans and enumerations share this text access.
    if (info.Kind == pkBoolean)
        return GetOrdProp(Object, info) ? QStringLiteral("True") : QStringLiteral("False");
    if (info.Kind != pkEnumeration)
        invalidValue();
    return GetEnumName(info.Enum, int(GetOrdProp(Object, info)));
}

void SetEnumProp(QObject* Object, const QString& Name, const QString& Value) {
    const TPropInfo& info = GetPropInfo(Object, Name);
    if (info.Kind != pkEnumeration && info.Kind != pkBoolean)
        invalidValue();
    std::int64_t v = 0;
    if (!parseOrdinal(info, Value, v))
        invalidValue();
    SetOrdProp(Object, info, v);
}

QString GetSetProp(const QObject* Object, const QString& Name, bool Brackets) {
    const TPropInfo& info = GetPropInfo(Object, Name);
    if (info.Kind != pkSet)
        invalidValue();
    // Names are joined with a bare comma, unlike GetPropValue's ", ".
    const QString names = SetToNames(info.Enum, GetOrdProp(Object, info)).join(QLatin1Char(','));
    return Brackets ? QLatin1Char('[') + names + QLatin1Char(']') : names;
}

void SetSetProp(QObject* Object, const QString& Name, const QString& Value) {
    const TPropInfo& info = GetPropInfo(Object, Name);
    if (info.Kind != pkSet)
        invalidValue();
    std::int64_t v = 0;
    if (!parseOrdinal(info, Value, v))
        invalidValue();
    SetOrdProp(Object, info, v);
}

// ---------------------------------------------------------------------------------------
// Values as text

QString GetPropValue(const QObject* Object, const QString& Name) {
    const TPropInfo& info = GetPropInfo(Object, Name);
    switch (info.Kind) {
    case pkInteger:
    case pkInt64:
    case pkColor: {
        // An identifier map registered for the type name wins: a TColor value with a registered
        // name gives that name, any other value gives its number.
        const std::int64_t v = GetOrdProp(Object, info);
        QString ident;
        if (IntToIdent(info.TypeName, v, ident))
            return ident;
        return QString::number(v);
    }
    case pkBoolean:
    case pkEnumeration:
        return GetEnumProp(Object, Name);
    case pkSet:
        return QLatin1Char('[') +
               SetToNames(info.Enum, GetOrdProp(Object, info)).join(QLatin1String(", ")) +
               QLatin1Char(']');
    case pkFloat:
    case pkSingle:
    case pkDate:
    case pkCurrency:
        // Seventeen significant digits, so the text reads back to the same double.
        return QString::number(GetFloatProp(Object, info), 'g', 17);
    case pkString:
        return GetStrProp(Object, info);
    case pkComponent: {
        auto* c = qobject_cast<TComponent*>(GetObjectProp(Object, info));
        return c ? c->Name() : QString();
    }
    case pkMethod:
        return GetMethodProp(Object, info).Name;
    case pkStrings:
        return stringsText(info.Meta.read(Object));
    default: {
        // Other object kinds give the class name of the held object, or an empty string for null.
        QObject* o = GetObjectProp(Object, info);
        return o ? classNameOf(o->metaObject()) : QString();
    }
    }
}

void SetPropValue(QObject* Object, const QString& Name, const QString& Value) {
    const TPropInfo& info = GetPropInfo(Object, Name);
    // Ordinal text is read as defaults are read, so names, identifiers and numbers are all
    // accepted.
    if (isOrdinalKind(info.Kind)) {
        std::int64_t v = 0;
        if (!parseOrdinal(info, Value, v))
            invalidValue();
        SetOrdProp(Object, info, v);
        return;
    }
    if (isFloatKind(info.Kind)) {
        bool ok = false;
        const double d = Value.trimmed().toDouble(&ok);
        if (!ok)
            invalidValue();
        SetFloatProp(Object, info, d);
        return;
    }
    switch (info.Kind) {
    case pkString:
        SetStrProp(Object, info, Value);
        return;
    case pkStrings:
        setStringsText(info.Meta.read(Object), Value);
        return;
    case pkComponent: {
        TComponent* found = nullptr;
        if (!Value.isEmpty()) {
            auto* self = qobject_cast<const TComponent*>(Object);
            // Looks the name up among the owner's components, or among this component's own when
            // it has no owner; an empty value clears the reference, and an unknown name is
            // refused.
            const TComponent* lookup = self && self->Owner() ? self->Owner() : self;
            found = lookup ? lookup->FindComponent(Value) : nullptr;
            if (!found)
                invalidValue();
        }
        SetObjectProp(Object, info, found);
        return;
    }
    // Method references and nested objects cannot be set from text.
    default:
        invalidValue();
    }
}

// ---------------------------------------------------------------------------------------
// Storing rules

bool IsStoredProp(const QObject* Object, const TPropInfo& Info) {
    if (Info.NeverStored)
        return false;
    if (Info.StoredMethod.isEmpty())
        return true;
    bool result = true;
    const QMetaObject* meta = Object->metaObject();
    // Looked up as a method without parameters; a stored method that does not exist leaves the
    // property stored.
    const int index = meta->indexOfMethod((Info.StoredMethod + "()").constData());
    if (index < 0)
        return true;
    meta->method(index).invoke(const_cast<QObject*>(Object), Qt::DirectConnection,
                               Q_RETURN_ARG(bool, result));
    return result;
}

bool IsDefaultPropertyValue(const QObject* Object, const TPropInfo& Info) {
    if (isOrdinalKind(Info.Kind)) {
        std::int64_t def = Info.DefaultOrdinal;
        // An identifier default ("clWhite") may name a map registered after the table
        // was built.
        if (!Info.HasDefault &&
            (Info.DefaultText.isEmpty() || !parseOrdinal(Info, Info.DefaultText, def)))
            return false;
        return GetOrdProp(Object, Info) == def;
    }
    // A float without a declared default counts as default at 0.0.
    if (isFloatKind(Info.Kind))
        return GetFloatProp(Object, Info) == (Info.HasDefault ? Info.DefaultFloat : 0.0);
    switch (Info.Kind) {
    case pkString: {
        const QString v = GetStrProp(Object, Info);
        // An empty string always counts as default, beside the declared default.
        return v.isEmpty() || (Info.HasDefault && v == Info.DefaultText);
    }
    case pkComponent:
        return GetObjectProp(Object, Info) == nullptr;
    case pkMethod:
        return !GetMethodProp(Object, Info).IsAssigned();
    case pkStrings:
        return stringsCount(Info.Meta.read(Object)) == 0;
    case pkPersistent:
    case pkCollection:
        return GetObjectProp(Object, Info) == nullptr;
    // Any other kind never counts as default, so it is always written.
    default:
        return false;
    }
}

void AssignPublishedProperties(TPersistent* Dest, const TPersistent* Source) {
    // Properties are matched in the destination's table by name and kind; one missing there or of
    // another kind is skipped.
    if (!Dest || !Source)
        return;
    const TPropertyTable& table = TPropertyTable::of(Source);
    for (const TPropInfo& info : table.Properties()) {
        const TPropInfo* target = TPropertyTable::of(Dest).Find(info.Name);
        if (!target || target->Kind != info.Kind)
            continue;
        // Nested objects are copied into the destination's existing object with Assign rather than
        // having the pointer replaced.
        if (info.Kind == pkPersistent || info.Kind == pkCollection) {
            auto* from = qobject_cast<TPersistent*>(GetObjectProp(Source, info));
            auto* to = qobject_cast<TPersistent*>(GetObjectProp(Dest, *target));
            if (from && to)
                to->Assign(from);
            continue;
        }
        if (info.Kind == pkStrings) {
            assignStrings(target->Meta.read(Dest), info.Meta.read(Source));
            continue;
        }
        if (!target->Writable)
            continue;
        // The write's result is not checked, so a value the destination refuses is left out
        // without error.
        target->Meta.write(Dest, info.Meta.read(Source));
    }
}

// ---------------------------------------------------------------------------------------
// Identifier maps

namespace {

struct IdentMap {
    TIdentToInt toInt;
    TIntToIdent toIdent;
};

QHash<QString, IdentMap>& identMaps() {
    static QHash<QString, IdentMap> maps;
    return maps;
}

} // namespace

// Registering the same type name again replaces its earlier maps.
void RegisterIntegerConsts(const QString& TypeName, TIdentToInt IdentToInt,
                           TIntToIdent IntToIdent) {
    identMaps().insert(TypeName, IdentMap{std::move(IdentToInt), std::move(IntToIdent)});
}

void RegisterIntegerConsts(const QString& TypeName,
                           const std::vector<std::pair<std::int64_t, QString>>& Map) {
    // One copy of the pairs is shared by both lambdas. Names compare without case, and the first
    // pair with a value gives its name.
    auto shared = std::make_shared<std::vector<std::pair<std::int64_t, QString>>>(Map);
    RegisterIntegerConsts(
        TypeName,
        [shared](const QString& ident, std::int64_t& value) {
            for (const auto& [v, name] : *shared)
                if (name.compare(ident, Qt::CaseInsensitive) == 0) {
                    value = v;
                    return true;
                }
            return false;
        },
        [shared](std::int64_t value, QString& ident) {
            for (const auto& [v, name] : *shared)
                if (v == value) {
                    ident = name;
                    return true;
                }
            return false;
        });
}

void UnregisterIntegerConsts(const QString& TypeName) {
    identMaps().remove(TypeName);
}

// False when the type has no map or its map does not know the identifier.
bool IdentToInt(const QString& TypeName, const QString& Ident, std::int64_t& Value) {
    const auto it = identMaps().constFind(TypeName);
    return it != identMaps().constEnd() && it->toInt && it->toInt(Ident, Value);
}

bool IntToIdent(const QString& TypeName, std::int64_t Value, QString& Ident) {
    const auto it = identMaps().constFind(TypeName);
    return it != identMaps().constEnd() && it->toIdent && it->toIdent(Value, Ident);
}

} // namespace kw
