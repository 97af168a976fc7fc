#include "StringsAccess_p.h"

#include "platform/core/Strings.h"

namespace kw {

bool stringsTypeName(const QMetaType& Type) {
    return Type == QMetaType::fromType<TStrings*>() || Type == QMetaType::fromType<TStringList*>();
}

TStrings* stringsOf(const QVariant& Value) {
    if (Value.metaType() == QMetaType::fromType<TStrings*>())
        return Value.value<TStrings*>();
    if (Value.metaType() == QMetaType::fromType<TStringList*>())
        return Value.value<TStringList*>();
    return nullptr;
}

int stringsCount(const QVariant& Value) {
    const TStrings* list = stringsOf(Value);
    return list ? list->Count() : 0;
}

QStringList stringsLines(const QVariant& Value) {
    const TStrings* list = stringsOf(Value);
    return list ? list->toStringList() : QStringList();
}

void setStringsLines(const QVariant& Value, const QStringList& Lines) {
    if (TStrings* list = stringsOf(Value))
        list->setStringList(Lines);
}

QString stringsText(const QVariant& Value) {
    const TStrings* list = stringsOf(Value);
    return list ? list->Text() : QString();
}

void setStringsText(const QVariant& Value, const QString& Text) {
    if (TStrings* list = stringsOf(Value))
        list->SetText(Text);
}

void assignStrings(const QVariant& Dest, const QVariant& Source) {
    TStrings* to = stringsOf(Dest);
    const TStrings* from = stringsOf(Source);
    if (to && from && to != from)
        to->Assign(*from);
}

} // namespace kw
