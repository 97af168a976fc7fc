#pragma once

// The expression builder: composes a report expression from lists of data fields,
// variables, constants, operators and functions. The expression is checked by the parser as
// it is typed; the line under the edit shows "OK" or the parser's message with the place
// it stopped marked in the edit, and, while the first data set is open, the value for its
// current record. A faulty expression may still be taken with OK.

#include "lang/KwLang.h"
#include "platform/data/DataSet.h"

#include <QDialog>

#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kw {

class TKwRVariables;

class TfrmExpBuilder : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExpBuilder(QWidget* parent = nullptr);

    // Builds the catalogue from the data sets and variables (either may be nullptr) with
    // the texts of Language, shows Expression and chooses the first type.
    void Prepare(const QString& Expression, TKwRLangID Language, const TDataSetList* DataSets,
                 TKwRVariables* Variables);

    QString Expression() const;
    // Replaces the edit's selection with Text, or inserts it at the caret.
    void InsertText(const QString& Text);
    // Inserts the chosen value of lbValue as a double click does.
    void InsertChosenValue();

    // The catalogue: entry text with the type it belongs to (subtypes) or its key
    // type × 10000 + subtype (values).
    using TEntry = std::pair<QString, int>;
    const std::vector<TEntry>& SubtypeEntries() const { return m_subtypes; }
    const std::vector<TEntry>& ValueEntries() const { return m_values; }

    // Chooses an entry of lbType / lbSubType and runs the cascade.
    void ChooseType(int Index);
    void ChooseSubtype(int Index);

    // The outcome of the last check: the parser's message (empty when the expression
    // parses) and the character position it stopped at.
    QString CheckMessage() const { return m_checkMessage; }
    int CheckPosition() const { return m_checkPosition; }

    QPlainTextEdit* memoExpression;
    QPushButton *btnPlus, *btnMinus, *btnMul, *btnDiv, *btnEQ, *btnGT, *btnLT, *btnNE, *btnAND,
        *btnOR, *btnNOT, *btnLParen, *btnRParen;
    QListWidget *lbType, *lbSubType, *lbValue;
    QLabel* lblHint;
    // The outcome of checking the expression.
    QLabel* lblCheck;
    QPushButton *btnOk, *btnCancel;

private:
    void checkExpression();

    TKwRLangID m_language = lnEnglish;
    const TDataSetList* m_dataSets = nullptr;
    TKwRVariables* m_variables = nullptr;
    std::vector<TEntry> m_subtypes;
    std::vector<TEntry> m_values;
    // The subtypes shown in lbSubType, as indexes into m_subtypes.
    std::vector<int> m_shownSubtypes;
    QString m_checkMessage;
    int m_checkPosition = -1;
};

// Opens the expression builder on Expression. DataSets is the report's data set list and
// Variables its variables (either may be nullptr). On OK Expression becomes the edit's text
// and the result is true; otherwise Expression is left as it was.
bool ExecuteExpressionBuilder(QString& Expression, TKwRLangID Language,
                              const TDataSetList* DataSets, TKwRVariables* Variables,
                              QWidget* parent = nullptr);

} // namespace kw
