#include "widgets/KwNumEd.h"

#include "platform/classes/PropertyTable.h"
#include "platform/core/FormatSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kw;

namespace {

void typeKey(QWidget* target, int key, const QString& text,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

void typeText(QWidget* target, const QString& text) {
    for (QChar c : text) {
        const int key = c.isLetter()  ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                        : c.isDigit() ? Qt::Key_0 + (c.unicode() - '0')
                                      : int(c.unicode());
        typeKey(target, key, QString(c));
    }
}

// A shown window with two number edits and a plain edit after them; the first edit has the
// focus.
struct EditWindow {
    QWidget window;
    TKwNumberEdit* first = new TKwNumberEdit(&window);
    TKwNumberEdit* second = new TKwNumberEdit(&window);
    QLineEdit* last = new QLineEdit(&window);
    std::vector<QString> errors;

    EditWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(last);
        TKwNumberEdit::SetRangeErrorHandler(
            [this](TKwNumberEdit*, const Exception& error) { errors.push_back(error.Message()); });
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        first->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    ~EditWindow() { TKwNumberEdit::SetRangeErrorHandler(nullptr); }
};

} // namespace

// ---------------------------------------------------------------------------------------
// Typing

struct TypingCase {
    bool integerOnly;
    char separator;
    const char* before;
    const char* typed;
    const char* after;
};

void PrintTo(const TypingCase& c, std::ostream* os) {
    *os << (c.integerOnly ? "integer " : "") << "'" << c.before << "' + '" << c.typed << "'";
}

class NumberEditTyping : public testing::TestWithParam<TypingCase> {};

TEST_P(NumberEditTyping, FiltersCharacters) {
    const TypingCase& c = GetParam();
    FormatSettingsGuard keep;
    formatSettings().DecimalSeparator = QLatin1Char(c.separator);
    TKwNumberEdit edit;
    edit.SetIntegerOnly(c.integerOnly);
    edit.setText(QString::fromLatin1(c.before));
    edit.end(false);
    typeText(&edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit.text(), QString::fromLatin1(c.after))
        << "typed '" << c.typed << "' after '" << c.before << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberEditTyping,
    testing::Values(
        // Either separator key gives the user's decimal separator.
        TypingCase{false, '.', "", "1,5", "1.5"}, TypingCase{false, ',', "", "1.5", "1,5"},
        TypingCase{false, '.', "", "-2.5e+3", "-2.5e+3"}, TypingCase{false, '.', "", "3E2", "3E2"},
        // A second separator is refused, whichever key typed it.
        TypingCase{false, '.', "1.5", ".", "1.5"}, TypingCase{false, '.', "1.5", ",", "1.5"},
        TypingCase{false, ',', "2,5", "7,", "2,57"},
        // Anything else is dropped.
        TypingCase{false, '.', "", "1x2 a", "12"}, TypingCase{false, '.', "", "$%/", ""},
        // Whole numbers: signs and digits only.
        TypingCase{true, '.', "", "12.5", "125"}, TypingCase{true, '.', "", "-+3", "-+3"},
        TypingCase{true, '.', "", "1e5,", "15"}));

TEST(NumberEdit, BackspaceAndCursorKeysPass) {
    TKwNumberEdit edit;
    edit.setText(QStringLiteral("123"));
    edit.end(false);
    typeKey(&edit, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(edit.text(), QStringLiteral("12"));
    typeKey(&edit, Qt::Key_Home, QString());
    EXPECT_EQ(edit.cursorPosition(), 0);
    typeKey(&edit, Qt::Key_Delete, QString());
    EXPECT_EQ(edit.text(), QStringLiteral("2"));
}

// ---------------------------------------------------------------------------------------
// Value

struct ValueCase {
    bool integerOnly;
    const char* text;
    double value;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << (c.integerOnly ? "integer " : "") << "'" << c.text << "'";
}

class NumberEditValue : public testing::TestWithParam<ValueCase> {};

TEST_P(NumberEditValue, ReadsTheText) {
    FormatSettingsGuard keep;
    formatSettings().DecimalSeparator = QLatin1Char('.');
    TKwNumberEdit edit;
    edit.SetIntegerOnly(GetParam().integerOnly);
    edit.setText(QString::fromLatin1(GetParam().text));
    EXPECT_DOUBLE_EQ(edit.Value(), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberEditValue,
    testing::Values(ValueCase{false, "", 0}, ValueCase{true, "", 0}, ValueCase{false, "12.5", 12.5},
                    ValueCase{false, "-1e3", -1000}, ValueCase{false, "1.2.3", 0},
                    ValueCase{false, "-", 0}, ValueCase{true, "42", 42}, ValueCase{true, "-7", -7},
                    ValueCase{true, "12.5", 0}, ValueCase{true, "99999999999", 0}));

TEST(NumberEdit, SetValueWritesTheShortestFormOnlyWhenTheValueChanges) {
    FormatSettingsGuard keep;
    formatSettings().DecimalSeparator = QLatin1Char(',');
    TKwNumberEdit edit;
    edit.SetValue(0);
    EXPECT_EQ(edit.text(), QStringLiteral("0")); // an empty text is always written
    edit.SetValue(12.5);
    EXPECT_EQ(edit.text(), QStringLiteral("12,5"));
    edit.setText(QStringLiteral("12,50"));
    edit.SetValue(12.5);
    EXPECT_EQ(edit.text(), QStringLiteral("12,50")); // same value: the user's text stays
    edit.SetValue(3);
    EXPECT_EQ(edit.text(), QStringLiteral("3"));
}

TEST(NumberEdit, AsIntegerIsZeroForOtherText) {
    TKwNumberEdit edit;
    edit.setText(QStringLiteral("25"));
    EXPECT_EQ(edit.AsInteger(), 25);
    edit.setText(QStringLiteral("2.5"));
    EXPECT_EQ(edit.AsInteger(), 0);
    edit.setText(QString());
    EXPECT_EQ(edit.AsInteger(), 0);
}

TEST(NumberEdit, DefaultsAndPublishedProperties) {
    TKwNumberEdit edit;
    EXPECT_TRUE(edit.AutoSelect());
    EXPECT_FALSE(edit.IntegerOnly());
    EXPECT_EQ(edit.MinValue(), -999999999.0);
    EXPECT_EQ(edit.MaxValue(), 999999999.0);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    for (const char* name : {"AutoSelect", "IntegerOnly", "Value", "MinValue", "MaxValue"})
        EXPECT_GE(edit.metaObject()->indexOfProperty(name), 0) << name;
    int defaults = 0;
    for (const TPropInfo& info : TPropertyTable::of(&edit).Properties()) {
        if (info.HasDefault) {
            ++defaults;
            EXPECT_TRUE(IsDefaultPropertyValue(&edit, info)) << info.Name.toStdString();
        }
    }
    EXPECT_EQ(defaults, 4);
    EXPECT_TRUE(edit.setProperty("Value", 7.25));
    EXPECT_EQ(edit.property("Value").toDouble(), 7.25);
}

// ---------------------------------------------------------------------------------------
// Focus

TEST(NumberEdit, EnterMovesToTheNextControl) {
    EditWindow w;
    ASSERT_TRUE(w.first->hasFocus());
    typeKey(w.first, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(w.second->hasFocus());
    EXPECT_EQ(w.first->text(), QString());
}

TEST(NumberEdit, EnteringSelectsTheWholeTextWhenAutoSelect) {
    EditWindow w;
    w.second->setText(QStringLiteral("1234"));
    w.second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.second->selectedText(), QStringLiteral("1234"));
    w.first->setFocus(Qt::TabFocusReason);
    w.second->SetAutoSelect(false);
    w.second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.second->selectedText(), QString());
}

TEST(NumberEdit, LeavingOutOfRangeReportsAndKeepsTheFocus) {
    EditWindow w;
    w.first->SetMinValue(1);
    w.first->setText(QStringLiteral("0"));
    w.last->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(w.errors.size(), 1u);
    EXPECT_EQ(w.errors[0], QStringLiteral("Value 0.00 out of range 1.00..999,999,999.00"));
    EXPECT_TRUE(w.first->hasFocus());

    // In range: the focus moves on quietly.
    w.first->setText(QStringLiteral("5"));
    w.last->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.errors.size(), 1u);
    EXPECT_TRUE(w.last->hasFocus());
}

TEST(NumberEdit, TwoEditsOutOfRangeDoNotFightOverTheFocus) {
    EditWindow w;
    w.first->SetMinValue(1);
    w.second->SetMinValue(1);
    w.first->setText(QStringLiteral("0"));
    w.second->setText(QStringLiteral("0"));
    w.second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.errors.size(), 1u);
    EXPECT_TRUE(w.first->hasFocus());
}

TEST(NumberEdit, CheckRangeRaisesWithFormattedNumbers) {
    TKwNumberEdit edit;
    edit.SetMinValue(-10);
    edit.SetMaxValue(2500.5);
    edit.setText(QStringLiteral("12345.678"));
    try {
        edit.CheckRange();
        FAIL() << "no range error";
    } catch (const ENumberRangeError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Value 12,345.68 out of range -10.00..2,500.50"));
    }
    edit.setText(QStringLiteral("2500.5"));
    EXPECT_NO_THROW(edit.CheckRange());
}
