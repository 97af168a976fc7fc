#include "ExprParser.h"

#include "platform/core/DateTimeFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/core/NumberFormat.h"
#include "platform/core/ScopeGuards.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

namespace kw {

namespace {

// Messages of the parser.
constexpr const char* SExprInvalidChar = "Invalid expression character: '%1'";
constexpr const char* SExprNoRParen = "')' expected but %1 found";
constexpr const char* SExprNoLParen = "'(' expected but %1 found";
constexpr const char* SExprNoRParenOrComma = "')' or ',' expected but %1 found";
constexpr const char* SExprExpected = "Expression expected but %1 found";
constexpr const char* SExprTermination = "Expression incorrectly terminated";
constexpr const char* SExprStringError = "Unterminated string constant";
constexpr const char* SExprNameError = "Unterminated field name";
constexpr const char* SExprEmptyInList = "IN predicate list may not be empty";
constexpr const char* SExprTypeMis = "Type mismatch in expression";
constexpr const char* SFieldNotFound = "Field '%1' not found";
constexpr const char* SExprBadField = "Field '%1' cannot be used in an expression";
constexpr const char* SExprBadNullTest = "NULL only allowed with '=' and '<>'";
constexpr const char* SExprRangeError = "Constant out of range";
constexpr const char* SExprBadConst = "Constant is not correct type %1";
constexpr const char* SExprTooComplex = "Expression too complex";

[[noreturn]] void raise(const char* message) {
    throw EDatabaseError(QString::fromLatin1(message));
}

[[noreturn]] void raise(const char* message, const QString& argument) {
    throw EDatabaseError(QString::fromLatin1(message).arg(argument));
}

// The longest string literal kept; further characters are dropped.
constexpr qsizetype MaxLiteralLength = 256;
// The longest field part of a qualified name.
constexpr qsizetype MaxFieldPartLength = 255;

bool isBlankCode(char16_t c) {
    return c >= 1 && c <= 32;
}

bool isAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool startsSymbol(char16_t c) {
    // Beside letters and "_", the upper half of the character set starts a name (national
    // letters); above 255 every letter does.
    return isAsciiLetter(c) || c == u'_' || (c >= 129 && c <= 254) ||
           (c > 255 && QChar::isLetter(c));
}

bool continuesSymbol(char16_t c) {
    // Blanks belong to a name, so "Order Date" is one name. National letters continue a
    // name too, so that names such as "Größe" stay whole.
    return isAsciiLetter(c) || isDigit(c) || c == u' ' || c == u'.' || c == u'[' || c == u']' ||
           c == u'_' || (c >= 128 && QChar::isLetter(c));
}

bool isNumberChar(char16_t c) {
    return isDigit(c) || c == u'+' || c == u'-' || c == u'.' || c == u'E' || c == u'e';
}

// A keyword or function name (ASCII upper case) against a text, without regard to case.
bool equalsWord(QStringView text, QLatin1StringView word) {
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'a' && c <= u'z')
            c -= 32;
        if (c != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

// Names compare without regard to case; most are ASCII, which is compared directly.
char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

inline bool sameName(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    // Most names differ in their first character.
    if (!a.isEmpty() && a[0] != b[0] && a[0].unicode() < 128 && b[0].unicode() < 128 &&
        asciiLower(a[0].unicode()) != asciiLower(b[0].unicode()))
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x < 128 && y < 128) {
            if (x >= u'A' && x <= u'Z')
                x += 32;
            if (y >= u'A' && y <= u'Z')
                y += 32;
            if (x != y)
                return false;
        } else if (QChar::toCaseFolded(x) != QChar::toCaseFolded(y)) {
            return false;
        }
    }
    return true;
}

TField* findField(const TDataSet* dataSet, QStringView name) {
    for (const auto& field : dataSet->Fields())
        if (sameName(name, field->FieldName()))
            return field.get();
    return nullptr;
}

qsizetype findDot(QStringView text) {
    const QChar* data = text.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        if (data[i] == u'.')
            return i;
    return -1;
}

QStringView stripBrackets(QStringView part) {
    if (part.size() >= 2 && part.front() == u'[' && part.back() == u']')
        return part.mid(1, part.size() - 2);
    return part;
}

// A constant's text for messages.
QString constantText(const Variant& value) {
    try {
        return value.toTextOrEmpty();
    } catch (const Exception&) {
        return QString();
    }
}

struct FunctionEntry {
    QLatin1StringView name;
    ExprFunction function;
};

constexpr FunctionEntry functionTable[] = {
    {QLatin1StringView("SUM"), ExprFunction::Sum},
    {QLatin1StringView("AVG"), ExprFunction::Avg},
    {QLatin1StringView("MIN"), ExprFunction::Min},
    {QLatin1StringView("MAX"), ExprFunction::Max},
    {QLatin1StringView("COUNT"), ExprFunction::Count},
    {QLatin1StringView("YEAR"), ExprFunction::Year},
    {QLatin1StringView("MONTH"), ExprFunction::Month},
    {QLatin1StringView("DAY"), ExprFunction::Day},
    {QLatin1StringView("HOUR"), ExprFunction::Hour},
    {QLatin1StringView("MINUTE"), ExprFunction::Minute},
    {QLatin1StringView("SECOND"), ExprFunction::Second},
    {QLatin1StringView("INT"), ExprFunction::Int},
    {QLatin1StringView("ROUND"), ExprFunction::Round},
    {QLatin1StringView("DIV"), ExprFunction::Div},
    {QLatin1StringView("STRTOINT"), ExprFunction::StrToInt},
    {QLatin1StringView("GETDATE"), ExprFunction::GetDate},
    {QLatin1StringView("STRTODATE"), ExprFunction::StrToDate},
    {QLatin1StringView("DATE"), ExprFunction::Date},
    {QLatin1StringView("TIME"), ExprFunction::Time},
    {QLatin1StringView("UPPER"), ExprFunction::Upper},
    {QLatin1StringView("LOWER"), ExprFunction::Lower},
    {QLatin1StringView("TRIM"), ExprFunction::Trim},
    {QLatin1StringView("TRIMLEFT"), ExprFunction::TrimLeft},
    {QLatin1StringView("TRIMRIGHT"), ExprFunction::TrimRight},
    {QLatin1StringView("SUBSTRING"), ExprFunction::Substring},
    {QLatin1StringView("INTTOSTR"), ExprFunction::IntToStr},
    {QLatin1StringView("FLOATTOSTR"), ExprFunction::FloatToStr},
    {QLatin1StringView("CHR"), ExprFunction::Chr},
    {QLatin1StringView("SIN"), ExprFunction::Sin},
    {QLatin1StringView("COS"), ExprFunction::Cos},
    {QLatin1StringView("TAN"), ExprFunction::Tan},
    {QLatin1StringView("ARCSIN"), ExprFunction::ArcSin},
    {QLatin1StringView("ARCCOS"), ExprFunction::ArcCos},
    {QLatin1StringView("ARCTAN"), ExprFunction::ArcTan},
    {QLatin1StringView("EXP"), ExprFunction::Exp},
    {QLatin1StringView("LN"), ExprFunction::Ln},
    {QLatin1StringView("LOG"), ExprFunction::Log},
    {QLatin1StringView("SQR"), ExprFunction::Sqr},
    {QLatin1StringView("SQRT"), ExprFunction::Sqrt},
    {QLatin1StringView("ABS"), ExprFunction::Abs},
    {QLatin1StringView("FRAC"), ExprFunction::Frac},
    {QLatin1StringView("POWER"), ExprFunction::Power},
    {QLatin1StringView("RANDOM"), ExprFunction::Random},
    {QLatin1StringView("STRTOFLOAT"), ExprFunction::StrToFloat},
    {QLatin1StringView("ORD"), ExprFunction::Ord},
    {QLatin1StringView("IIF"), ExprFunction::Iif},
};

// A number literal: its characters are all out of "+-.0123456789Ee", read with "." as
// decimal separator; the whole text must be the number.
bool readLiteralNumber(QStringView text, double& value) {
    char buffer[64];
    if (text.size() >= qsizetype(sizeof buffer))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        buffer[i] = char(text[i].unicode());
    const char* end = buffer + text.size();
    const auto result = std::from_chars(buffer, end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// A text constant read as a number with "." as decimal separator.
double readConstantFloat(const Variant& value) {
    if (value.kind() != Variant::Kind::Text)
        return value.toNumber();
    double result = 0;
    if (!TryStrToFloat(value.textValue(), result, QLatin1Char('.')))
        throw EConvertError(
            QStringLiteral("'%1' is not a valid floating point value").arg(value.textValue()));
    return result;
}

std::int64_t readConstantInteger(const Variant& value) {
    if (value.kind() == Variant::Kind::Text)
        return StrToInt(value.textValue());
    if (value.kind() == Variant::Kind::Integer)
        return value.integerValue();
    const double number = value.toNumber();
    const double rounded = roundHalfEven(number);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        throw EConvertError(
            QStringLiteral("'%1' is not a valid integer value").arg(constantText(value)));
    return std::int64_t(rounded);
}

} // namespace

// ---------------------------------------------------------------------------------------

TExprDataType exprDataTypeOf(TFieldType fieldType) {
    switch (fieldType) {
    case ftUnknown:
        return edtUnknown;
    case ftString:
        return edtString;
    case ftSmallint:
        return edtSmallInt;
    case ftInteger:
    case ftAutoInc:
        return edtInteger;
    case ftWord:
        return edtWord;
    case ftBoolean:
        return edtBoolean;
    case ftFloat:
    case ftCurrency:
        return edtFloat;
    case ftBCD:
        return edtBCD;
    case ftDate:
        return edtDate;
    case ftTime:
        return edtTime;
    case ftDateTime:
        return edtDateTime;
    case ftBytes:
        return edtBytes;
    case ftVarBytes:
        return edtVarBytes;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        return edtBlob;
    case ftCursor:
        return edtCursor;
    }
    return edtUnknown;
}

bool isNumericExprType(TExprDataType type) {
    return type == edtSmallInt || type == edtInteger || type == edtFloat || type == edtBCD;
}

bool isTemporalExprType(TExprDataType type) {
    return type == edtDate || type == edtTime || type == edtDateTime;
}

ExprFunction exprFunctionByName(QStringView name) {
    if (name.size() < 2 || name.size() > 10)
        return ExprFunction::None;
    char16_t first = name.front().unicode();
    if (first >= u'a' && first <= u'z')
        first -= 32;
    for (const FunctionEntry& entry : functionTable)
        if (char16_t(entry.name.front().unicode()) == first && equalsWord(name, entry.name))
            return entry.function;
    return ExprFunction::None;
}

TExprNode* TExprArguments::at(int index) const {
    if (index < 0 || index >= m_count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[index];
}

TField* findExprField(const TDataSetList& dataSets, QStringView name) {
    if (dataSets.isEmpty())
        return nullptr;
    qsizetype dot = findDot(name);
    if (dot < 0) {
        TDataSet* first = dataSets.first();
        return first ? findField(first, stripBrackets(name)) : nullptr;
    }
    QStringView dataSetName = name.left(dot);
    QStringView fieldName = name.mid(dot + 1).left(MaxFieldPartLength);
    dot = findDot(fieldName);
    if (dot >= 0) {
        // "Form.DataSet.Field": the owner's name is dropped.
        dataSetName = fieldName.left(dot);
        fieldName = fieldName.mid(dot + 1).left(MaxFieldPartLength);
    }
    dataSetName = stripBrackets(dataSetName);
    for (TDataSet* dataSet : dataSets)
        if (dataSet && sameName(dataSetName, dataSet->Name()))
            return findField(dataSet, stripBrackets(fieldName));
    return nullptr;
}

// ---------------------------------------------------------------------------------------

TFilterExpr::TFilterExpr(const TDataSetList& dataSets, const TGetVariableEvent* variableResolver)
    : m_dataSets(dataSets), m_variableResolver(variableResolver), m_cursor(m_inline),
      m_limit(m_inline + InlineBytes) {}

TFilterExpr::~TFilterExpr() {
    TExprNode* node = m_nodes;
    while (node) {
        TExprNode* next = node->NextNode;
        node->~TExprNode();
        node = next;
    }
}

void* TFilterExpr::allocate(std::size_t size) {
    constexpr std::size_t align = alignof(std::max_align_t);
    size = (size + align - 1) / align * align;
    if (std::size_t(m_limit - m_cursor) < size) {
        constexpr std::size_t BlockBytes = 4096;
        const std::size_t bytes = std::max(size, BlockBytes);
        const std::size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        m_blocks.push_back(std::make_unique<std::max_align_t[]>(units));
        m_cursor = reinterpret_cast<std::byte*>(m_blocks.back().get());
        m_limit = m_cursor + units * sizeof(std::max_align_t);
    }
    void* result = m_cursor;
    m_cursor += size;
    return result;
}

TExprNode* TFilterExpr::NewNode(TExprNodeKind kind, KwCANOp op, Variant data, TExprNode* left,
                                TExprNode* right) {
    TExprNode* node = new (allocate(sizeof(TExprNode))) TExprNode;
    node->NextNode = m_nodes;
    m_nodes = node;
    node->FKind = kind;
    node->FOperator = op;
    node->FData = std::move(data);
    node->FLeft = left;
    node->FRight = right;
    node->Depth = 1 + std::max(left ? left->Depth : 0, right ? right->Depth : 0);
    if (node->Depth > MaxExprDepth)
        raise(SExprTooComplex);
    if (kind != enField)
        return node;

    const QString& name = node->FData.textValue();
    if (TField* field = FieldFromNode(name)) {
        node->Field = field;
        node->StaticType = exprDataTypeOf(field->DataType());
        return node;
    }
    if (m_variableResolver && *m_variableResolver) {
        bool accept = false;
        TFieldType variableType = ftString;
        Variant value;
        (*m_variableResolver)(nullptr, name, accept, variableType, value);
        if (accept) {
            node->FKind = enConst;
            node->Variable = name;
            node->FData = std::move(value);
            node->StaticType = exprDataTypeOf(variableType);
            return node;
        }
    }
    raise(SFieldNotFound, name);
}

TExprArguments TFilterExpr::NewArguments(TExprNode* const* items, int count) {
    TExprArguments arguments;
    arguments.m_items =
        static_cast<TExprNode**>(allocate(sizeof(TExprNode*) * size_t(std::max(count, 1))));
    for (int i = 0; i < count; ++i)
        arguments.m_items[i] = items[i];
    arguments.m_count = count;
    return arguments;
}

void TFilterExpr::SetArguments(TExprNode* node, const TExprArguments& arguments) {
    node->Arguments = arguments;
    for (const TExprNode* argument : arguments)
        node->Depth = std::max(node->Depth, argument->Depth + 1);
    if (node->Depth > MaxExprDepth)
        raise(SExprTooComplex);
}

void TFilterExpr::CheckExpression(const TExprNode* root) const {
    checkNode(root);
}

void TFilterExpr::checkNode(const TExprNode* node) const {
    if (!node)
        return;
    switch (node->FKind) {
    case enField:
        if (node->Field && node->Field->FieldKind() != fkData &&
            node->Field->FieldKind() != fkInternalCalc)
            raise(SExprBadField, node->Field->FieldName());
        return;
    case enConst:
        checkConstant(node);
        return;
    case enOperator: {
        const TExprNode* left = node->FLeft;
        const TExprNode* right = node->FRight;
        const KwCANOp op = node->FOperator;
        if ((op == canEQ || op == canNE || op == canLIKE) && left && right) {
            // A constant on the left is looked at as if it stood on the right.
            if (left->FKind == enConst && right->FKind != enConst)
                std::swap(left, right);
            if (left->FKind == enField && right->FKind == enConst && right->FData.isNull()) {
                if (op == canLIKE)
                    raise(SExprBadNullTest);
                checkNode(left); // "= NULL" and "<> NULL" test for blank
                return;
            }
        }
        if (op == canLIKE) {
            // A LIKE pattern is text whatever the field it is matched against.
            for (const TExprNode* operand : {node->FLeft, node->FRight})
                if (operand && operand->FKind != enConst)
                    checkNode(operand);
            return;
        }
        checkNode(node->FLeft);
        checkNode(node->FRight);
        for (const TExprNode* element : node->Arguments)
            checkNode(element);
        return;
    }
    case enFunc:
        for (const TExprNode* argument : node->Arguments)
            checkNode(argument);
        return;
    }
}

void TFilterExpr::checkConstant(const TExprNode* node) const {
    const Variant& value = node->FData;
    // Null (and an unassigned variable value) fits every type.
    if (value.isNull() || value.isEmpty())
        return;
    const bool isText = value.kind() == Variant::Kind::Text;
    switch (node->StaticType) {
    case edtString:
        return;
    case edtDate:
        if (isText)
            StrToDate(value.textValue());
        else
            value.toNumber();
        return;
    case edtTime:
        if (isText)
            StrToTime(value.textValue());
        else
            value.toNumber();
        return;
    case edtDateTime:
        if (isText)
            StrToDateTime(value.textValue());
        else
            value.toNumber();
        return;
    case edtBoolean:
        value.toBoolean();
        return;
    case edtSmallInt: {
        const std::int64_t number = readConstantInteger(value);
        if (number < -32768 || number > 32767)
            raise(SExprRangeError);
        return;
    }
    case edtInteger:
        readConstantInteger(value);
        return;
    case edtFloat:
        readConstantFloat(value);
        return;
    case edtBCD:
        Currency::fromDouble(readConstantFloat(value));
        return;
    default:
        raise(SExprBadConst, constantText(value));
    }
}

// ---------------------------------------------------------------------------------------

TExprParser::TExprParser(const TDataSetList& dataSets, const QString& text,
                         const TGetVariableEvent& variableResolver)
    : TExprParser(dataSets, text, variableResolver, nullptr) {}

TExprParser::TExprParser(const TDataSetList& dataSets, const QString& text,
                         const TGetVariableEvent& variableResolver, qsizetype* errorPosition)
    : m_text(text), m_filter(dataSets, &variableResolver) {
    try {
        NextToken();
        m_root = ParseOr();
        if (m_token != etEnd)
            raise(SExprTermination);
    } catch (...) {
        if (errorPosition)
            *errorPosition = std::min(m_tokenStart, m_text.size());
        throw;
    }
    if (errorPosition)
        *errorPosition = 0;
    m_filter.CheckExpression(m_root);
    // The resolver is the caller's and is asked only while parsing.
    m_filter.SetVariableResolver(nullptr);
}

TExprParser::~TExprParser() = default;

void TExprParser::NextToken() {
    m_prevToken = m_token;
    m_tokenText = QStringView();
    m_numericLiteral = false;
    qsizetype p = m_position;

    auto skipBlanks = [&] {
        while (isBlankCode(charAt(p).unicode()))
            ++p;
    };
    skipBlanks();
    if (charAt(p) == u'/' && charAt(p + 1) == u'*') {
        p += 2;
        while (charAt(p) != u'*' && charAt(p).unicode() != 0)
            ++p;
        if (charAt(p) == u'*' && charAt(p + 1) == u'/')
            p += 2;
        else
            raise(SExprInvalidChar, charAt(p).unicode() == 0 ? QString() : QString(charAt(p)));
        skipBlanks();
    }

    m_tokenStart = p;
    const char16_t c = charAt(p).unicode();
    switch (c) {
    case 0:
        m_token = etEnd;
        break;
    case u'\'': {
        ++p;
        m_literal.resize(0);
        for (;;) {
            const char16_t ch = charAt(p).unicode();
            if (ch == 0)
                raise(SExprStringError);
            if (ch == u'\'') {
                if (charAt(p + 1) != u'\'')
                    break;
                ++p;
            }
            if (m_literal.size() < MaxLiteralLength)
                m_literal.append(QChar(ch));
            ++p;
        }
        ++p; // the closing quote
        m_tokenText = m_literal;
        m_token = etLiteral;
        break;
    }
    case u'(':
        m_token = etLParen;
        ++p;
        break;
    case u')':
        m_token = etRParen;
        ++p;
        break;
    case u'*':
        m_token = etMUL;
        ++p;
        break;
    case u'+':
        m_token = etADD;
        ++p;
        break;
    case u',':
        m_token = etComma;
        ++p;
        break;
    case u'/':
        m_token = etDIV;
        ++p;
        break;
    case u'=':
        m_token = etEQ;
        ++p;
        break;
    case u'<':
        ++p;
        if (charAt(p) == u'=') {
            m_token = etLE;
            ++p;
        } else if (charAt(p) == u'>') {
            m_token = etNE;
            ++p;
        } else {
            m_token = etLT;
        }
        break;
    case u'>':
        ++p;
        if (charAt(p) == u'=') {
            m_token = etGE;
            ++p;
        } else {
            m_token = etGT;
        }
        break;
    case u'[': {
        ++p;
        const qsizetype start = p;
        while (charAt(p) != u']' && charAt(p).unicode() != 0)
            ++p;
        if (charAt(p) != u']')
            raise(SExprNameError);
        m_tokenText = QStringView(m_text).mid(start, p - start);
        ++p;
        m_token = etName;
        break;
    }
    default:
        if (c == u'-' || isDigit(c)) {
            if (m_prevToken == etSymbol || m_prevToken == etName || m_prevToken == etLiteral ||
                m_prevToken == etRParen) {
                m_token = etSUB;
                ++p;
                break;
            }
            const qsizetype start = p;
            ++p;
            while (isNumberChar(charAt(p).unicode()))
                ++p;
            m_tokenText = QStringView(m_text).mid(start, p - start);
            m_numericLiteral = true;
            m_token = etLiteral;
            break;
        }
        if (startsSymbol(c)) {
            const qsizetype start = p;
            ++p;
            while (continuesSymbol(charAt(p).unicode()))
                ++p;
            m_tokenText = QStringView(m_text).mid(start, p - start).trimmed();
            if (equalsWord(m_tokenText, QLatin1StringView("LIKE")))
                m_token = etLIKE;
            else if (equalsWord(m_tokenText, QLatin1StringView("IN")))
                m_token = etIN;
            else if (equalsWord(m_tokenText, QLatin1StringView("IS NULL")))
                m_token = etISNULL;
            else if (equalsWord(m_tokenText, QLatin1StringView("IS NOT NULL")))
                m_token = etISNOTNULL;
            else
                m_token = etSymbol;
            break;
        }
        raise(SExprInvalidChar, QString(QChar(c)));
    }
    m_position = p;
}

QString TExprParser::TokenName() const {
    if (m_position == m_tokenStart)
        return QStringLiteral("nothing");
    return u'\'' + m_text.mid(m_tokenStart, m_position - m_tokenStart) + u'\'';
}

void TExprParser::raiseExpected(const char* what) const {
    raise(what, TokenName());
}

bool TExprParser::tokenIsSymbol(QLatin1StringView word) const {
    return m_token == etSymbol && equalsWord(m_tokenText, word);
}

bool TExprParser::nextCharIsOpenParen() const {
    qsizetype p = m_position;
    while (isBlankCode(charAt(p).unicode()))
        ++p;
    return charAt(p) == u'(';
}

TExprNode* TExprParser::ParseOr() {
    const NestingGuard nesting(m_nesting, MaxExprNesting, [] { raise(SExprTooComplex); });
    TExprNode* left = ParseAnd();
    while (tokenIsSymbol(QLatin1StringView("OR"))) {
        NextToken();
        TExprNode* right = ParseAnd();
        left = m_filter.NewNode(enOperator, canOR, Variant(), left, right);
        left->StaticType = edtBoolean;
    }
    return left;
}

TExprNode* TExprParser::ParseAnd() {
    TExprNode* left = ParseNot();
    while (tokenIsSymbol(QLatin1StringView("AND"))) {
        NextToken();
        TExprNode* right = ParseNot();
        left = m_filter.NewNode(enOperator, canAND, Variant(), left, right);
        left->StaticType = edtBoolean;
    }
    return left;
}

TExprNode* TExprParser::ParseNot() {
    if (tokenIsSymbol(QLatin1StringView("NOT"))) {
        NextToken();
        TExprNode* operand = ParseComparison();
        TExprNode* node = m_filter.NewNode(enOperator, canNOT, Variant(), operand, nullptr);
        node->StaticType = edtBoolean;
        return node;
    }
    return ParseComparison();
}

TExprNode* TExprParser::ParseComparison() {
    TExprNode* left = ParseAdditive();
    KwCANOp op = canNOTDEFINED;
    switch (m_token) {
    case etEQ:
        op = canEQ;
        break;
    case etNE:
        op = canNE;
        break;
    case etGE:
        op = canGE;
        break;
    case etLE:
        op = canLE;
        break;
    case etGT:
        op = canGT;
        break;
    case etLT:
        op = canLT;
        break;
    case etLIKE:
        op = canLIKE;
        break;
    case etISNULL:
        op = canISBLANK;
        break;
    case etISNOTNULL:
        op = canNOTBLANK;
        break;
    case etIN: {
        NextToken();
        if (m_token != etLParen)
            raiseExpected(SExprNoLParen);
        NextToken();
        if (m_token == etRParen)
            raise(SExprEmptyInList);
        const TExprArguments elements = ParseList();
        NextToken(); // past ")"
        if (isTemporalExprType(left->StaticType))
            for (TExprNode* element : elements)
                element->StaticType = left->StaticType;
        TExprNode* node = m_filter.NewNode(enOperator, canIN, Variant(), left, nullptr);
        m_filter.SetArguments(node, elements);
        node->StaticType = edtBoolean;
        return node;
    }
    default:
        return left;
    }
    NextToken();
    TExprNode* right = nullptr;
    if (op != canISBLANK && op != canNOTBLANK)
        right = ParseAdditive();
    TypeCheckComparison(op, left, right);
    TExprNode* node = m_filter.NewNode(enOperator, op, Variant(), left, right);
    node->StaticType = edtBoolean;
    return node;
}

void TExprParser::TypeCheckComparison(KwCANOp op, TExprNode* left, TExprNode* right) const {
    if (right) {
        if (left->FKind == enField && right->FKind == enConst)
            right->StaticType = left->StaticType;
        else if (left->FKind == enConst && right->FKind == enField)
            left->StaticType = right->StaticType;
    }
    const auto binary = [](TExprDataType type) { return type == edtBlob || type == edtBytes; };
    if (op == canLIKE && left->StaticType == edtBlob) {
        if (right && right->FKind == enConst)
            right->StaticType = edtString;
    } else if (op != canISBLANK && op != canNOTBLANK &&
               (binary(left->StaticType) || (right && binary(right->StaticType)))) {
        raise(SExprTypeMis);
    }
    if (right) {
        if (left->StaticType == edtString && isTemporalExprType(right->StaticType))
            left->StaticType = right->StaticType;
        else if (right->StaticType == edtString && isTemporalExprType(left->StaticType))
            right->StaticType = left->StaticType;
    }
}

TExprNode* TExprParser::ParseAdditive() {
    TExprNode* left = ParseMultiplicative();
    while (m_token == etADD || m_token == etSUB) {
        const KwCANOp op = m_token == etADD ? canADD : canSUB;
        NextToken();
        TExprNode* right = ParseMultiplicative();
        left = m_filter.NewNode(enOperator, op, Variant(), left, right);
        TypeCheckArithOp(left);
    }
    return left;
}

TExprNode* TExprParser::ParseMultiplicative() {
    TExprNode* left = ParsePrimary();
    while (m_token == etMUL || m_token == etDIV) {
        const KwCANOp op = m_token == etMUL ? canMUL : canDIV;
        NextToken();
        TExprNode* right = ParsePrimary();
        left = m_filter.NewNode(enOperator, op, Variant(), left, right);
        TypeCheckArithOp(left);
    }
    return left;
}

void TExprParser::TypeCheckArithOp(TExprNode* node) const {
    TExprNode* left = node->FLeft;
    const TExprDataType l = left->StaticType;
    const TExprDataType r = node->FRight->StaticType;
    const KwCANOp op = node->FOperator;
    if (isNumericExprType(l) && isNumericExprType(r))
        node->StaticType = edtFloat;
    else if (l == edtString && r == edtString && op == canADD)
        node->StaticType = edtString;
    else if (isTemporalExprType(l) && isNumericExprType(r) && op == canADD)
        node->StaticType = edtDateTime;
    else if (isTemporalExprType(l) && isNumericExprType(r) && op == canSUB)
        node->StaticType = l;
    else if (isTemporalExprType(l) && isTemporalExprType(r) && op == canSUB)
        node->StaticType = edtFloat;
    else if (l == edtString && isTemporalExprType(r) && op == canSUB) {
        left->StaticType = r;
        node->StaticType = edtFloat;
    } else if (l == edtString && isNumericExprType(r) && left->FKind == enConst)
        left->StaticType = edtDateTime;
    else
        raise(SExprTypeMis);
}

TExprNode* TExprParser::ParsePrimary() {
    TExprNode* node = nullptr;
    switch (m_token) {
    case etSymbol:
        if (const ExprFunction function =
                nextCharIsOpenParen() ? exprFunctionByName(m_tokenText) : ExprFunction::None;
            function != ExprFunction::None) {
            node = ParseFunction(function);
        } else if (equalsWord(m_tokenText, QLatin1StringView("NULL"))) {
            node = m_filter.NewNode(enConst, canNOTDEFINED, Variant::null(), nullptr, nullptr);
        } else if (equalsWord(m_tokenText, QLatin1StringView("TRUE")) ||
                   equalsWord(m_tokenText, QLatin1StringView("FALSE"))) {
            const bool value = equalsWord(m_tokenText, QLatin1StringView("TRUE"));
            node = m_filter.NewNode(enConst, canNOTDEFINED, Variant::fromBoolean(value), nullptr,
                                    nullptr);
            node->StaticType = edtBoolean;
        } else {
            node = m_filter.NewNode(enField, canNOTDEFINED,
                                    Variant::fromText(m_tokenText.toString()), nullptr, nullptr);
        }
        break;
    case etName:
        node = m_filter.NewNode(enField, canNOTDEFINED, Variant::fromText(m_tokenText.toString()),
                                nullptr, nullptr);
        break;
    case etLiteral:
        if (m_numericLiteral) {
            // Numbers in expressions are written with "." whatever the user's locale.
            double value = 0;
            if (!readLiteralNumber(m_tokenText, value))
                throw EConvertError(
                    QStringLiteral("'%1' is not a valid floating point value").arg(m_tokenText));
            node = m_filter.NewNode(enConst, canNOTDEFINED, Variant::fromReal(value), nullptr,
                                    nullptr);
            node->StaticType = edtFloat;
        } else {
            node = m_filter.NewNode(enConst, canNOTDEFINED, Variant::fromText(m_literal), nullptr,
                                    nullptr);
            node->StaticType = edtString;
        }
        break;
    case etLParen:
        NextToken();
        node = ParseOr();
        if (m_token != etRParen)
            raiseExpected(SExprNoRParen);
        break;
    default:
        raiseExpected(SExprExpected);
    }
    NextToken();
    return node;
}

TExprNode* TExprParser::ParseFunction(ExprFunction function) {
    QString name = m_tokenText.toString();
    NextToken();
    if (m_token != etLParen)
        raiseExpected(SExprNoLParen);
    NextToken();
    if (function == ExprFunction::Count && m_token == etMUL) {
        NextToken();
        name = QStringLiteral("COUNT(*)");
        function = ExprFunction::CountAll;
    }
    TExprArguments arguments;
    if (m_token != etRParen)
        arguments = ParseList();
    TExprNode* node = m_filter.NewNode(enFunc, canNOTDEFINED, Variant::fromText(std::move(name)),
                                       nullptr, nullptr);
    node->Function = function;
    m_filter.SetArguments(node, arguments);
    if (arguments.count() == 0 && function != ExprFunction::CountAll &&
        function != ExprFunction::GetDate)
        raise(SExprTypeMis);
    node->StaticType = FunctionType(node);
    // The current token is the closing parenthesis; ParsePrimary reads past it.
    return node;
}

TExprArguments TExprParser::ParseList() {
    TExprNode* inlineItems[16];
    std::vector<TExprNode*> moreItems;
    int count = 0;
    while (m_token != etRParen && m_token != etEnd) {
        TExprNode* item = ParseOr();
        if (count < 16)
            inlineItems[count] = item;
        else {
            if (moreItems.empty())
                moreItems.assign(inlineItems, inlineItems + 16);
            moreItems.push_back(item);
        }
        ++count;
        if (m_token == etComma)
            NextToken();
        else if (m_token != etRParen && m_token != etEnd)
            raiseExpected(SExprNoRParenOrComma);
    }
    if (m_token == etEnd)
        raiseExpected(SExprNoRParen);
    return m_filter.NewArguments(count <= 16 ? inlineItems : moreItems.data(), count);
}

TExprDataType TExprParser::FunctionType(const TExprNode* node) const {
    switch (node->Function) {
    case ExprFunction::Sum:
    case ExprFunction::Avg:
        return edtFloat;
    case ExprFunction::Min:
    case ExprFunction::Max:
        return node->Arguments.at(0)->StaticType;
    case ExprFunction::Count:
    case ExprFunction::CountAll:
    case ExprFunction::Year:
    case ExprFunction::Month:
    case ExprFunction::Day:
    case ExprFunction::Hour:
    case ExprFunction::Minute:
    case ExprFunction::Second:
    case ExprFunction::Int:
    case ExprFunction::Round:
    case ExprFunction::Div:
    case ExprFunction::StrToInt:
        return edtInteger;
    case ExprFunction::GetDate:
        return edtDateTime;
    case ExprFunction::StrToDate:
    case ExprFunction::Date:
        return edtDate;
    case ExprFunction::Time:
        return edtTime;
    case ExprFunction::Upper:
    case ExprFunction::Lower:
    case ExprFunction::Trim:
    case ExprFunction::TrimLeft:
    case ExprFunction::TrimRight:
    case ExprFunction::Substring:
    case ExprFunction::IntToStr:
    case ExprFunction::FloatToStr:
    case ExprFunction::Chr:
        return edtString;
    case ExprFunction::Sin:
    case ExprFunction::Cos:
    case ExprFunction::Tan:
    case ExprFunction::ArcSin:
    case ExprFunction::ArcCos:
    case ExprFunction::ArcTan:
    case ExprFunction::Exp:
    case ExprFunction::Ln:
    case ExprFunction::Log:
    case ExprFunction::Sqr:
    case ExprFunction::Sqrt:
    case ExprFunction::Abs:
    case ExprFunction::Frac:
    case ExprFunction::Power:
    case ExprFunction::Random:
    case ExprFunction::StrToFloat:
    case ExprFunction::Ord:
        return edtFloat;
    case ExprFunction::Iif:
        return node->Arguments.at(1)->StaticType;
    case ExprFunction::None:
        break;
    }
    return edtUnknown;
}

} // namespace kw
