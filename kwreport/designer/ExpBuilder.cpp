#include "ExpBuilder.h"

#include "expr/ExprEval.h"
#include "expr/TextUtils.h"
#include "lang/TextIds.h"
#include "platform/core/Exceptions.h"
#include "print/KwRTypes.h"
#include "print/PrintKw.h"
#include "widgets/ExecDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace kw {

namespace {

// The names of the system values, as expressions know them whatever the language.
const char* const systemVariables[] = {
    "Date",   "Time",      "DateTime", "Author",   "ReportTitle", "Subject",    "Keywords",
    "PageNo", "PageCount", "BarNo",    "BarCount", "ColumnNo",    "ColumnCount"};

// The subtypes of the constants, operators and functions: the type and the text ident.
struct CodedSubtype {
    int type;
    int ident;
};
const CodedSubtype codedSubtypes[] = {{2, 1335}, {3, 1336}, {3, 1337}, {3, 1338}, {4, 1339},
                                      {4, 1340}, {4, 1341}, {4, 1342}, {4, 1343}, {4, 1344}};

// The values of the constants, operators and functions: five characters of key
// (type × 10000 + subtype) and the entry text, whose "%x" stand for a type word.
const char* const codedValues[] = {
    "20000''",
    "20000False",
    "20000NULL",
    "20000True",
    "30000-",
    "30000*",
    "30000/",
    "30000+",
    "30001<",
    "30001<=",
    "30001<>",
    "30001=",
    "30001>",
    "30001>=",
    "30002AND",
    "30002NOT",
    "30002OR",
    "40000CHR(%s)",
    "40000FLOATTOSTR(%n)",
    "40000INTTOSTR(%n)",
    "40000ORD(%n)",
    "40000STRTOFLOAT(%s)",
    "40000STRTOINT(%s)",
    "40001DATE(%d)",
    "40001DAY(%d)",
    "40001GETDATE",
    "40001HOUR(%d)",
    "40001MINUTE(%d)",
    "40001MONTH(%d)",
    "40001SECOND(%d)",
    "40001TIME(%d)",
    "40001YEAR(%d)",
    "40002ABS(%n)",
    "40002ARCCOS(%n)",
    "40002ARCSIN(%n)",
    "40002ARCTAN(%n)",
    "40002COS(%n)",
    "40002EXP(%n)",
    "40002FRAC(%n)",
    "40002INT(%n)",
    "40002LN(%n)",
    "40002LOG(%n)",
    "40002MOD",
    "40002POWER(%n, %n)",
    "40002RANDOM(%n)",
    "40002ROUND(%n)",
    "40002SIN(%n)",
    "40002SQR(%n)",
    "40002SQRT(%n)",
    "40002TAN(%n)",
    "40003IIF(%b, %a, %a)",
    "40003IS",
    "40004AVG(%n, ..., %n)",
    "40004COUNT(%n, ..., %n)",
    "40004MAX(%n, ..., %n)",
    "40004MIN(%n, ..., %n)",
    "40004SUM(%n, ..., %n)",
    "40005LOWER(%s)",
    "40005SUBSTRING(%s, %n, %n)",
    "40005TRIM(%s)",
    "40005TRIMLEFT(%s)",
    "40005TRIMRIGHT(%s)",
    "40005UPPER(%s)",
};

// A coded line as its key and text: the first five characters as a number (1 when they
// are none) and the rest with every "%x" replaced by its type word.
std::pair<QString, int> decode(const QString& Line, TKwRLangID Language) {
    bool ok = false;
    int key = Line.left(5).trimmed().toInt(&ok);
    if (!ok)
        key = 1;
    const QString text = Line.mid(5);
    QString decoded;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar letter = text[i + 1];
            const int ident = letter == QLatin1Char('n')   ? 1321
                              : letter == QLatin1Char('b') ? 1322
                              : letter == QLatin1Char('d') ? 1323
                                                           : 1320;
            decoded += LoadLangString(Language, ident);
            ++i;
        } else {
            decoded += text[i];
        }
    }
    return {decoded, key};
}

// Names that are no fields: the report's own resolver when the variables belong to a
// report, else the system value names and the variables (with their current values).
TGetVariableEvent resolverFor(TKwRVariables* Variables) {
    if (Variables)
        if (auto* owner = qobject_cast<TKwPrintBaseComponent*>(Variables->GetOwner()))
            return owner->VariableResolver();
    return
        [Variables](QObject*, const QString& Name, bool& Accept, TFieldType& Type, Variant& Value) {
            for (const char* name : systemVariables)
                if (Name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                    Accept = true;
                    Type = ftString;
                    Value = Variant::fromText(QString());
                    return;
                }
            if (TKwRVariable* variable = Variables ? Variables->Find(Name) : nullptr) {
                Accept = true;
                Type = ftString;
                Value = variable->CurValue().isNull() || variable->CurValue().isEmpty()
                            ? Variant::fromText(QString())
                            : variable->CurValue();
            }
        };
}

} // namespace

TfrmExpBuilder::TfrmExpBuilder(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(393, 298);
    memoExpression = new QPlainTextEdit(this);
    QFont memoFont = memoExpression->font();
    memoFont.setPointSize(10);
    memoExpression->setFont(memoFont);
    memoExpression->setFixedHeight(89);
    lblCheck = new QLabel(this);
    lblCheck->setWordWrap(true);
    lblCheck->setTextFormat(Qt::PlainText);

    auto* operators = new QHBoxLayout;
    operators->setSpacing(2);
    const auto opButton = [&](const char* Caption) {
        auto* button = new QPushButton(QString::fromLatin1(Caption), this);
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
        const int width = button->fontMetrics().horizontalAdvance(button->text()) + 10;
        button->setFixedWidth(std::max(24, width));
        operators->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, button] { InsertText(button->text()); });
        return button;
    };
    btnPlus = opButton("+");
    btnMinus = opButton("-");
    btnMul = opButton("*");
    btnDiv = opButton("/");
    btnEQ = opButton("=");
    btnGT = opButton(">");
    btnLT = opButton("<");
    btnNE = opButton("<>");
    btnAND = opButton(" AND ");
    btnOR = opButton(" OR ");
    btnNOT = opButton(" NOT ");
    btnLParen = opButton("(");
    btnRParen = opButton(")");
    operators->addStretch(1);

    lbType = new QListWidget(this);
    lbSubType = new QListWidget(this);
    lbValue = new QListWidget(this);
    lbValue->setSortingEnabled(true);
    lbType->setMinimumWidth(110);
    lbSubType->setMinimumWidth(110);
    lbValue->setMinimumWidth(147);
    auto* lists = new QHBoxLayout;
    lists->addWidget(lbType, 3);
    lists->addWidget(lbSubType, 3);
    lists->addWidget(lbValue, 4);

    lblHint = new QLabel(this);
    lblHint->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    lblHint->setTextFormat(Qt::PlainText);
    btnOk = new QPushButton(this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblHint, 1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memoExpression);
    layout->addWidget(lblCheck);
    layout->addLayout(operators);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    connect(lbType, &QListWidget::currentRowChanged, this, [this](int Row) {
        if (Row >= 0)
            ChooseType(Row);
    });
    connect(lbSubType, &QListWidget::currentRowChanged, this, [this](int Row) {
        if (Row >= 0)
            ChooseSubtype(Row);
    });
    connect(lbValue, &QListWidget::currentRowChanged, this, [this](int Row) {
        lblHint->setText(Row >= 0 ? lbValue->item(Row)->text() : QString());
    });
    connect(lbValue, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* Item) {
        lbValue->setCurrentItem(Item);
        InsertChosenValue();
    });
    connect(memoExpression, &QPlainTextEdit::textChanged, this, [this] { checkExpression(); });
}

void TfrmExpBuilder::Prepare(const QString& Expression, TKwRLangID Language,
                             const TDataSetList* DataSets, TKwRVariables* Variables) {
    m_language = Language;
    m_dataSets = DataSets;
    m_variables = Variables;
    m_subtypes.clear();
    m_values.clear();
    // The data sets and their fields.
    if (DataSets)
        for (int k = 0; k < DataSets->size(); ++k) {
            TDataSet* dataSet = DataSets->at(k);
            m_subtypes.emplace_back(dataSet->Name(), 0);
            for (const auto& field : dataSet->Fields())
                m_values.emplace_back(field->FieldName(), k);
        }
    // The variables: the system values by their English names, then the report's own.
    m_subtypes.emplace_back(LoadLangString(Language, 1754), 1);
    for (const char* name : systemVariables)
        m_values.emplace_back(QString::fromLatin1(name), 10000);
    m_subtypes.emplace_back(LoadLangString(Language, 1755), 1);
    if (Variables)
        for (int i = 0; i < Variables->Count(); ++i)
            m_values.emplace_back(Variables->Items(i)->Name(), 10001);
    setWindowTitle(LoadLangString(Language, 1300));
    btnOk->setText(LoadLangString(Language, 1103));
    btnCancel->setText(LoadLangString(Language, 1104));
    // Constants, operators and functions from their coded lines.
    for (const CodedSubtype& subtype : codedSubtypes) {
        const QString line =
            PadLeft(QString::number(subtype.type), 5) + LoadLangString(Language, subtype.ident);
        const auto [text, key] = decode(line, Language);
        m_subtypes.emplace_back(text, key);
    }
    for (const char* value : codedValues) {
        const auto [text, key] = decode(QString::fromLatin1(value), Language);
        m_values.emplace_back(text, key);
    }
    {
        const QSignalBlocker blockType(lbType), blockSub(lbSubType), blockValue(lbValue);
        lbType->clear();
        lbSubType->clear();
        lbValue->clear();
        for (int ident : {1752, 1753, 1330, 1331, 1332})
            lbType->addItem(LoadLangString(Language, ident));
        // The kinds and their groups are few and fixed: each list is as wide as its longest
        // name (a group list shows the groups of one kind at a time).
        lbType->setMinimumWidth(
            std::max(110, lbType->sizeHintForColumn(0) + 2 * lbType->frameWidth() + 4));
        int widest = 0;
        for (const TEntry& subtype : m_subtypes)
            widest = std::max(widest, lbSubType->fontMetrics().horizontalAdvance(subtype.first));
        lbSubType->setMinimumWidth(std::max(110, widest + 2 * lbSubType->frameWidth() + 12));
    }
    memoExpression->setPlainText(Expression);
    ChooseType(0);
    checkExpression();
}

QString TfrmExpBuilder::Expression() const {
    return memoExpression->toPlainText();
}

void TfrmExpBuilder::ChooseType(int Index) {
    {
        const QSignalBlocker block(lbType);
        lbType->setCurrentRow(Index);
    }
    const QSignalBlocker block(lbSubType);
    lbSubType->clear();
    m_shownSubtypes.clear();
    for (int i = 0; i < int(m_subtypes.size()); ++i)
        if (m_subtypes[std::size_t(i)].second == Index) {
            m_shownSubtypes.push_back(i);
            lbSubType->addItem(m_subtypes[std::size_t(i)].first);
        }
    ChooseSubtype(0);
}

void TfrmExpBuilder::ChooseSubtype(int Index) {
    {
        const QSignalBlocker block(lbSubType);
        lbSubType->setCurrentRow(Index < lbSubType->count() ? Index : -1);
    }
    const QSignalBlocker block(lbValue);
    lbValue->clear();
    if (Index >= 0 && Index < lbSubType->count()) {
        const int key = lbType->currentRow() * 10000 + Index;
        for (const TEntry& value : m_values)
            if (value.second == key)
                lbValue->addItem(value.first);
    }
    lbValue->setCurrentRow(lbValue->count() > 0 ? 0 : -1);
    lblHint->setText(lbValue->currentItem() ? lbValue->currentItem()->text() : QString());
}

void TfrmExpBuilder::InsertText(const QString& Text) {
    memoExpression->textCursor().insertText(Text);
    memoExpression->setFocus();
}

void TfrmExpBuilder::InsertChosenValue() {
    QListWidgetItem* item = lbValue->currentItem();
    if (!item)
        return;
    if (lbType->currentRow() == 0) {
        const QListWidgetItem* dataSet = lbSubType->currentItem();
        InsertText(QLatin1Char('[') + (dataSet ? dataSet->text() : QString()) + QLatin1Char('.') +
                   item->text() + QLatin1Char(']'));
    } else {
        InsertText(QLatin1Char(' ') + item->text() + QLatin1Char(' '));
    }
}

void TfrmExpBuilder::checkExpression() {
    const QString expression = Expression();
    const TDataSetList none;
    const TDataSetList& dataSets = m_dataSets ? *m_dataSets : none;
    const TGetVariableEvent resolver = resolverFor(m_variables);
    m_checkMessage.clear();
    m_checkPosition = -1;
    QList<QTextEdit::ExtraSelection> marks;
    if (expression.trimmed().isEmpty()) {
        lblCheck->clear();
        memoExpression->setExtraSelections(marks);
        return;
    }
    qsizetype position = 0;
    try {
        TExprParser parser(dataSets, expression, resolver, &position);
    } catch (const Exception& e) {
        m_checkMessage = e.Message();
        m_checkPosition = int(position);
    }
    if (!m_checkMessage.isEmpty()) {
        lblCheck->setStyleSheet(QStringLiteral("color: maroon;"));
        lblCheck->setText(LoadLangString(m_language, text::ExpressionFault)
                              .replace(QLatin1String("%s"), m_checkMessage)
                              .replace(QLatin1String("%d"), QString::number(m_checkPosition + 1)));
        // The place the parser stopped at, underlined in the edit.
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(memoExpression->document());
        mark.cursor.setPosition(std::min<int>(m_checkPosition, int(expression.size())));
        mark.cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        if (!mark.cursor.hasSelection()) {
            mark.cursor.movePosition(QTextCursor::PreviousCharacter);
            mark.cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        }
        mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        mark.format.setUnderlineColor(Qt::red);
        mark.format.setBackground(QColor(255, 220, 220));
        marks << mark;
        memoExpression->setExtraSelections(marks);
        return;
    }
    memoExpression->setExtraSelections(marks);
    QString line = LoadLangString(m_language, text::ExpressionOk);
    if (!dataSets.isEmpty() && dataSets.first()->Active()) {
        QString value;
        try {
            value = EvaluateExpression(dataSets, expression, QString(), ctNothing, Variant(),
                                       Variant(), resolver)
                        .toTextOrEmpty();
        } catch (const Exception&) {
            // A value that cannot be worked out shows as empty.
        }
        line +=
            QStringLiteral("    ") +
            LoadLangString(m_language, text::ExpressionValue).replace(QLatin1String("%s"), value);
    }
    lblCheck->setStyleSheet(QStringLiteral("color: green;"));
    lblCheck->setText(line);
}

bool ExecuteExpressionBuilder(QString& Expression, TKwRLangID Language,
                              const TDataSetList* DataSets, TKwRVariables* Variables,
                              QWidget* parent) {
    TfrmExpBuilder form(parent);
    form.Prepare(Expression, Language, DataSets, Variables);
    if (ExecDialog(form) != QDialog::Accepted)
        return false;
    Expression = form.Expression();
    return true;
}

} // namespace kw
