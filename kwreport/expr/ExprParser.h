#pragma once

// The parser of report expressions: an SQL-flavoured filter syntax (comparisons, AND, OR,
// NOT, LIKE, IN, IS NULL) with arithmetic and a function library. TExprParser reads the
// text into a tree of TExprNode records that TFilterExpr allocates, resolves names against
// an ordered list of data sets (and then a variable resolver), and checks the tree. A
// parser is made for one text and thrown away with all its nodes.
//
// COUNT(*) counts the records of the main (first) data set seen so far: it is the number
// of the current record (1 on the first record, the record count once the cursor has
// reached the last one) and 0 when there is no open data set with records. Printed on
// every record it numbers them; in a report summary it gives the total. Its static type
// is edtInteger. Like every expression, COUNT(*) with the running calculation ctCount
// counts evaluations (for example the records of a group), whatever its own value.

#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kw {

enum TExprNodeKind { enField, enConst, enOperator, enFunc };

// The operators of the node tree. The parser produces only canISBLANK, canNOTBLANK,
// canEQ..canLE, canNOT, canAND, canOR, canADD, canSUB, canMUL, canDIV, canLIKE and canIN;
// the other values are kept for the evaluator and the stored enumeration order.
enum KwCANOp {
    canNOTDEFINED,
    canISBLANK,
    canNOTBLANK,
    canEQ,
    canNE,
    canGT,
    canLT,
    canGE,
    canLE,
    canNOT,
    canAND,
    canOR,
    canFIELD2,
    canCONST2,
    canMINUS,
    canADD,
    canSUB,
    canMUL,
    canDIV,
    canMOD,
    canSUM,
    canCOUNT,
    canMIN,
    canMAX,
    canAVG,
    canLIKE,
    canIN,
    canFUNC2,
    canLISTELEM2,
    canASSIGN
};

// The static data types the parser checks operands with.
enum TExprDataType {
    edtUnknown,
    edtString,
    edtDate,
    edtBlob,
    edtBoolean,
    edtSmallInt,
    edtInteger,
    edtFloat,
    edtBCD,
    edtBytes,
    edtTime,
    edtDateTime,
    edtWord,
    edtVarBytes,
    edtCursor
};

TExprDataType exprDataTypeOf(TFieldType fieldType);
bool isNumericExprType(TExprDataType type);  // SmallInt, Integer, Float, BCD
bool isTemporalExprType(TExprDataType type); // Date, Time, DateTime

// The variable resolver: claims a name that is no field by setting Accept and filling
// VariableType and Value. The parser calls it with no sender, Accept false, VariableType
// ftString and Value unassigned.
using TGetVariableEvent =
    std::function<void(QObject* Sender, const QString& VariableName, bool& Accept,
                       TFieldType& VariableType, Variant& Value)>;

// The functions of the library, resolved from the name once while parsing.
enum class ExprFunction : std::uint8_t {
    None,
    Sum,
    Avg,
    Min,
    Max,
    Count,
    CountAll,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    Int,
    Round,
    Div,
    StrToInt,
    GetDate,
    StrToDate,
    Date,
    Time,
    Upper,
    Lower,
    Trim,
    TrimLeft,
    TrimRight,
    Substring,
    IntToStr,
    FloatToStr,
    Chr,
    Sin,
    Cos,
    Tan,
    ArcSin,
    ArcCos,
    ArcTan,
    Exp,
    Ln,
    Log,
    Sqr,
    Sqrt,
    Abs,
    Frac,
    Power,
    Random,
    StrToFloat,
    Ord,
    Iif
};

// The library function of this name (without regard to case), or ExprFunction::None.
ExprFunction exprFunctionByName(QStringView name);

struct TExprNode;

// The argument list of a function call or the value list of IN. Absent for a call written
// with empty parentheses. The node store owns the storage.
class TExprArguments {
public:
    bool isAbsent() const { return m_items == nullptr; }
    int count() const { return m_count; }
    // Raises EListError "List index out of bounds (%d)" outside 0..count-1.
    TExprNode* at(int index) const;
    TExprNode* const* begin() const { return m_items; }
    TExprNode* const* end() const { return m_items + m_count; }

private:
    friend class TFilterExpr;
    TExprNode** m_items = nullptr;
    int m_count = 0;
};

// One node of an expression tree.
struct TExprNode {
    TExprNode* NextNode = nullptr; // all nodes of one parse, newest first
    TExprNodeKind FKind = enConst;
    KwCANOp FOperator = canNOTDEFINED;
    // enField: the name; enConst: the value; enFunc: the function name as written or
    // "COUNT(*)"; enOperator: unassigned.
    Variant FData;
    TExprNode* FLeft = nullptr;
    TExprNode* FRight = nullptr;
    TExprDataType StaticType = edtUnknown;
    TExprArguments Arguments;
    // The field an enField node names, found when the node was made (the same lookup the
    // evaluator would repeat within the same call).
    TField* Field = nullptr;
    // An enConst node whose value a variable resolver gave: the variable's name.
    QString Variable;
    ExprFunction Function = ExprFunction::None; // enFunc
    // Levels of nodes below and including this one; bounded so that evaluating a tree
    // cannot exhaust the stack.
    int Depth = 1;
};

// The deepest tree and the deepest parenthesis nesting an expression may have;
// EDatabaseError "Expression too complex" beyond them.
constexpr int MaxExprDepth = 1000;
constexpr int MaxExprNesting = 200;

// Looks up a field by an expression name in the data-set list: a plain name in the first
// data set; "DataSet.Field" (or "Form.DataSet.Field") in the data set of that component
// name. Names and data-set names compare without regard to case; brackets around the
// data-set or field part are ignored. nullptr when nothing matches.
TField* findExprField(const TDataSetList& dataSets, QStringView name);

// The node store: allocates every node of a parse from an arena, resolves names as field
// nodes are made, and runs the check pass over a finished tree.
class TFilterExpr {
public:
    TFilterExpr(const TDataSetList& dataSets, const TGetVariableEvent* variableResolver);
    ~TFilterExpr();
    TFilterExpr(const TFilterExpr&) = delete;
    TFilterExpr& operator=(const TFilterExpr&) = delete;

    // Makes a node and links it into the chain. An enField node (data = the name) is
    // resolved at once: to its field, or to a constant of a claimed variable; otherwise
    // EDatabaseError "Field '%s' not found".
    TExprNode* NewNode(TExprNodeKind kind, KwCANOp op, Variant data, TExprNode* left,
                       TExprNode* right);
    TExprArguments NewArguments(TExprNode* const* items, int count);
    // Gives a function call or IN node its argument list (and the depth that follows).
    void SetArguments(TExprNode* node, const TExprArguments& arguments);
    TField* FieldFromNode(QStringView name) const { return findExprField(m_dataSets, name); }
    // Raises on calculated or lookup fields, NULL with LIKE, and constants that do not fit
    // their static type.
    void CheckExpression(const TExprNode* root) const;
    const TDataSetList& DataSets() const { return m_dataSets; }
    // The resolver asked for names that are no fields; nullptr for none.
    void SetVariableResolver(const TGetVariableEvent* resolver) { m_variableResolver = resolver; }
    // Every node made so far, newest first, linked by NextNode.
    const TExprNode* Nodes() const { return m_nodes; }
    TExprNode* Nodes() { return m_nodes; }

private:
    void* allocate(std::size_t size);
    void checkNode(const TExprNode* node) const;
    void checkConstant(const TExprNode* node) const;

    TDataSetList m_dataSets;
    const TGetVariableEvent* m_variableResolver;
    TExprNode* m_nodes = nullptr;

    // Arena: a block inside the object covers the usual expression; larger ones add blocks.
    static constexpr std::size_t InlineBytes = 3072;
    alignas(std::max_align_t) std::byte m_inline[InlineBytes];
    std::byte* m_cursor;
    std::byte* m_limit;
    std::vector<std::unique_ptr<std::max_align_t[]>> m_blocks;
};

// The tokenizer and recursive-descent grammar. Creating a parser parses the whole text;
// errors are raised as EDatabaseError (or EConvertError for a literal that is no number),
// and nothing stays allocated.
class TExprParser {
public:
    // The token kinds, in the order the grammar numbers them.
    enum TExprToken {
        etEnd,
        etSymbol,
        etName,
        etLiteral,
        etLParen,
        etRParen,
        etEQ,
        etNE,
        etGE,
        etLE,
        etGT,
        etLT,
        etADD,
        etSUB,
        etMUL,
        etDIV,
        etComma,
        etLIKE,
        etISNULL,
        etISNOTNULL,
        etIN
    };

    TExprParser(const TDataSetList& dataSets, const QString& text,
                const TGetVariableEvent& variableResolver = {});
    // As above; when the parse raises, *errorPosition is set first to where the token the
    // parser stopped at starts (0-based).
    TExprParser(const TDataSetList& dataSets, const QString& text,
                const TGetVariableEvent& variableResolver, qsizetype* errorPosition);
    ~TExprParser();
    TExprParser(const TExprParser&) = delete;
    TExprParser& operator=(const TExprParser&) = delete;

    TExprNode* Root() const { return m_root; }
    const TFilterExpr& FilterExpr() const { return m_filter; }
    TFilterExpr& FilterExpr() { return m_filter; }

private:
    void NextToken();
    QString TokenName() const;
    [[noreturn]] void raiseExpected(const char* what) const;
    bool tokenIsSymbol(QLatin1StringView word) const;
    bool nextCharIsOpenParen() const;
    QChar charAt(qsizetype index) const {
        return index < m_text.size() ? m_text.at(index) : QChar(0);
    }

    TExprNode* ParseOr();
    TExprNode* ParseAnd();
    TExprNode* ParseNot();
    TExprNode* ParseComparison();
    TExprNode* ParseAdditive();
    TExprNode* ParseMultiplicative();
    TExprNode* ParsePrimary();
    TExprNode* ParseFunction(ExprFunction function);
    // Reads "elem, elem, ... )" after the opening parenthesis; the current token is the
    // first one of the list.
    TExprArguments ParseList();
    void TypeCheckComparison(KwCANOp op, TExprNode* left, TExprNode* right) const;
    void TypeCheckArithOp(TExprNode* node) const;
    TExprDataType FunctionType(const TExprNode* node) const;

    QString m_text;
    TFilterExpr m_filter;
    TExprNode* m_root = nullptr;

    // Tokenizer state.
    TExprToken m_token = etEnd;
    TExprToken m_prevToken = etEnd;
    QStringView m_tokenText; // a view into m_text or m_literal
    QString m_literal;       // the text of a string literal (quotes undoubled)
    bool m_numericLiteral = false;
    qsizetype m_tokenStart = 0; // where the current token starts
    qsizetype m_position = 0;   // after the current token
    int m_nesting = 0;          // or-expressions being parsed inside each other
};

} // namespace kw
