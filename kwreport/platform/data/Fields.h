#pragma once

#include "DataSet.h"

namespace kw {

// The field classes by data type. createField (DataSet.h) picks the class; they differ in
// the text they display and in their width and alignment defaults.

class TStringField : public TField {
public:
    using TField::TField;
};

// Whole numbers: ftSmallint, ftInteger, ftWord, ftAutoInc.
class TIntegerField : public TField {
public:
    using TField::TField;
    QString DisplayText() const override;
};
class TSmallintField : public TIntegerField {
public:
    using TIntegerField::TIntegerField;
};
class TWordField : public TIntegerField {
public:
    using TIntegerField::TIntegerField;
};
class TAutoIncField : public TIntegerField {
public:
    using TIntegerField::TIntegerField;
};

// "True" or "False".
class TBooleanField : public TField {
public:
    using TField::TField;
    QString DisplayText() const override;
};

// Real numbers in the general format; currency fields in the user's currency format.
class TFloatField : public TField {
public:
    using TField::TField;
    QString DisplayText() const override;
};
class TCurrencyField : public TFloatField {
public:
    using TFloatField::TFloatField;
    QString DisplayText() const override;
};
class TBCDField : public TFloatField {
public:
    using TFloatField::TFloatField;
};

// Dates in the short date format, times in the long time format, date-times as both.
class TDateTimeField : public TField {
public:
    using TField::TField;
    QString DisplayText() const override;
};
class TDateField : public TDateTimeField {
public:
    using TDateTimeField::TDateTimeField;
};
class TTimeField : public TDateTimeField {
public:
    using TDateTimeField::TDateTimeField;
};

// Binary contents: the display text names the kind of contents, in capitals when there
// are any ("(MEMO)", "(GRAPHIC)", "(BLOB)") and in small letters when the field is null.
class TBinaryField : public TField {
public:
    using TField::TField;
    QString DisplayText() const override;
};
class TBytesField : public TBinaryField {
public:
    using TBinaryField::TBinaryField;
};
class TVarBytesField : public TBytesField {
public:
    using TBytesField::TBytesField;
};
class TBlobField : public TBinaryField {
public:
    using TBinaryField::TBinaryField;
};
class TMemoField : public TBlobField {
public:
    using TBlobField::TBlobField;
    // The text of the memo.
    QString AsText() const { return AsString(); }
};
class TGraphicField : public TBlobField {
public:
    using TBlobField::TBlobField;
};

} // namespace kw
