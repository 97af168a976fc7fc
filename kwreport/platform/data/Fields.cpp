#include "Fields.h"

#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/core/NumberFormat.h"

#include <QBuffer>

namespace kw {

std::unique_ptr<TField> createField(TDataSet* dataSet, const QString& fieldName,
                                    TFieldType dataType, TFieldKind fieldKind) {
    switch (dataType) {
    case ftSmallint:
        return std::make_unique<TSmallintField>(dataSet, fieldName, dataType, fieldKind);
    case ftInteger:
        return std::make_unique<TIntegerField>(dataSet, fieldName, dataType, fieldKind);
    case ftWord:
        return std::make_unique<TWordField>(dataSet, fieldName, dataType, fieldKind);
    case ftAutoInc:
        return std::make_unique<TAutoIncField>(dataSet, fieldName, dataType, fieldKind);
    case ftBoolean:
        return std::make_unique<TBooleanField>(dataSet, fieldName, dataType, fieldKind);
    case ftFloat:
        return std::make_unique<TFloatField>(dataSet, fieldName, dataType, fieldKind);
    case ftCurrency:
        return std::make_unique<TCurrencyField>(dataSet, fieldName, dataType, fieldKind);
    case ftBCD:
        return std::make_unique<TBCDField>(dataSet, fieldName, dataType, fieldKind);
    case ftDate:
        return std::make_unique<TDateField>(dataSet, fieldName, dataType, fieldKind);
    case ftTime:
        return std::make_unique<TTimeField>(dataSet, fieldName, dataType, fieldKind);
    case ftDateTime:
        return std::make_unique<TDateTimeField>(dataSet, fieldName, dataType, fieldKind);
    case ftBytes:
        return std::make_unique<TBytesField>(dataSet, fieldName, dataType, fieldKind);
    case ftVarBytes:
        return std::make_unique<TVarBytesField>(dataSet, fieldName, dataType, fieldKind);
    case ftMemo:
    case ftFmtMemo:
        return std::make_unique<TMemoField>(dataSet, fieldName, dataType, fieldKind);
    case ftGraphic:
        return std::make_unique<TGraphicField>(dataSet, fieldName, dataType, fieldKind);
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        return std::make_unique<TBlobField>(dataSet, fieldName, dataType, fieldKind);
    case ftString:
        return std::make_unique<TStringField>(dataSet, fieldName, dataType, fieldKind);
    default:
        return std::make_unique<TField>(dataSet, fieldName, dataType, fieldKind);
    }
}

namespace {

// A field value as a date-time: days since 30 December 1899.
double dateTimeOf(const Variant& value) {
    switch (value.kind()) {
    case Variant::Kind::Empty:
    case Variant::Kind::Null:
        return 0;
    case Variant::Kind::Date:
        return value.realValue();
    case Variant::Kind::Text:
        return StrToDateTime(value.textValue());
    default:
        return value.toNumber();
    }
}

} // namespace

double TField::AsDateTime() const {
    return dateTimeOf(Value());
}

bool TField::IsBlob() const {
    switch (m_dataType) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        return true;
    default:
        return false;
    }
}

QByteArray TField::AsBytes() const {
    if (!m_dataSet || !m_dataSet->Active() || m_dataSet->RecNo() <= 0)
        return {};
    return m_dataSet->GetFieldBytes(*this);
}

std::unique_ptr<QIODevice> TField::CreateBlobStream() const {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(AsBytes());
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

int TField::DisplayWidth() const {
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_dataType) {
    case ftString:
        return m_size > 0 ? m_size : 20;
    case ftSmallint:
        return 6;
    case ftWord:
        return 5;
    case ftInteger:
    case ftAutoInc:
        return 11;
    case ftBoolean:
        return 5;
    case ftDateTime:
        return 18;
    default:
        return 10;
    }
}

TAlignment TField::Alignment() const {
    if (m_alignment >= 0)
        return TAlignment(m_alignment);
    switch (m_dataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return taRightJustify;
    default:
        return taLeftJustify;
    }
}

QString TIntegerField::DisplayText() const {
    const Variant value = Value();
    if (value.isNull() || value.isEmpty())
        return QString();
    if (value.kind() == Variant::Kind::Integer)
        return QString::number(value.integerValue());
    return value.toText();
}

QString TBooleanField::DisplayText() const {
    const Variant value = Value();
    if (value.isNull() || value.isEmpty())
        return QString();
    return value.toBoolean() ? QStringLiteral("True") : QStringLiteral("False");
}

QString TFloatField::DisplayText() const {
    const Variant value = Value();
    if (value.isNull() || value.isEmpty())
        return QString();
    return FloatToStr(value.toNumber());
}

QString TCurrencyField::DisplayText() const {
    const Variant value = Value();
    if (value.isNull() || value.isEmpty())
        return QString();
    return FormatCurrency(value.toNumber());
}

QString TDateTimeField::DisplayText() const {
    const Variant value = Value();
    if (value.isNull() || value.isEmpty())
        return QString();
    const double days = dateTimeOf(value);
    switch (DataType()) {
    case ftDate:
        return FormatDateTime(QStringLiteral("ddddd"), days);
    case ftTime:
        return FormatDateTime(QStringLiteral("tt"), days);
    default:
        return FormatDateTime(QStringLiteral("c"), days);
    }
}

QString TBinaryField::DisplayText() const {
    QString name;
    switch (DataType()) {
    case ftMemo:
        name = QStringLiteral("Memo");
        break;
    case ftFmtMemo:
        name = QStringLiteral("FmtMemo");
        break;
    case ftGraphic:
        name = QStringLiteral("Graphic");
        break;
    case ftBytes:
        name = QStringLiteral("Bytes");
        break;
    case ftVarBytes:
        name = QStringLiteral("VarBytes");
        break;
    case ftParadoxOle:
    case ftDBaseOle:
        name = QStringLiteral("OLE");
        break;
    case ftTypedBinary:
        name = QStringLiteral("TypedBinary");
        break;
    default:
        name = QStringLiteral("Blob");
        break;
    }
    return u'(' + (IsNull() ? name.toLower() : name.toUpper()) + u')';
}

} // namespace kw
