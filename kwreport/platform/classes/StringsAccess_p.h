#pragma once

#include <QMetaType>
#include <QStringList>
#include <QVariant>

// Access to string-list properties (kw::TStrings* and kw::TStringList*) held in a QVariant,
// for the property table and the stream.

namespace kw {

class TStrings;

bool stringsTypeName(const QMetaType& Type);
// The list a property value points to (nullptr for another type or a nil pointer).
TStrings* stringsOf(const QVariant& Value);
int stringsCount(const QVariant& Value);
QStringList stringsLines(const QVariant& Value);
void setStringsLines(const QVariant& Value, const QStringList& Lines);
// The lines joined with line breaks, as the designer shows them.
QString stringsText(const QVariant& Value);
void setStringsText(const QVariant& Value, const QString& Text);
void assignStrings(const QVariant& Dest, const QVariant& Source);

} // namespace kw
