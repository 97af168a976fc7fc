#include "KwNumEd.h"

#include "platform/core/FormatSettings.h"
#include "platform/core/NumberFormat.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>

namespace kw {

namespace {

TKwNumberEdit::RangeErrorHandler rangeErrorHandler;
// Set while an edit reports its range error and takes the focus back, so that the edit the
// focus passes through meanwhile does not report (and take the focus) in turn.
bool reportingRange = false;

QString formatRangeNumber(double value) {
    return FormatFloat(QStringLiteral("#,##0.00"), value);
}

} // namespace

TKwNumberEdit::TKwNumberEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

double TKwNumberEdit::Value() const {
    const QString content = text();
    if (content.isEmpty())
        return 0;
    if (m_integerOnly) {
        std::int32_t value = 0;
        return TryStrToInt(content, value) ? value : 0;
    }
    double value = 0;
    return TryStrToFloat(content, value) ? value : 0;
}

void TKwNumberEdit::SetValue(double Value) {
    if (!text().isEmpty() && this->Value() == Value)
        return;
    setText(FloatToStr(Value));
}

int TKwNumberEdit::AsInteger() const {
    std::int32_t value = 0;
    return TryStrToInt(text(), value) ? value : 0;
}

void TKwNumberEdit::CheckRange() const {
    const double value = Value();
    if (value < m_minValue || value > m_maxValue)
        throw ENumberRangeError(QStringLiteral("Value %1 out of range %2..%3")
                                    .arg(formatRangeNumber(value), formatRangeNumber(m_minValue),
                                         formatRangeNumber(m_maxValue)));
}

void TKwNumberEdit::SetRangeErrorHandler(RangeErrorHandler Handler) {
    rangeErrorHandler = std::move(Handler);
}

void TKwNumberEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Keys without a character (cursor keys, Delete), backspace and the editing shortcuts
    // pass unchanged.
    const bool shortcut = event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) ||
                          event->matches(QKeySequence::Paste) ||
                          event->matches(QKeySequence::SelectAll) ||
                          event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo);
    if (typed.isEmpty() || event->key() == Qt::Key_Backspace || shortcut || typed == QChar(0)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (typed.size() != 1) {
        QApplication::beep();
        event->accept();
        return;
    }
    QChar c = typed[0];
    const bool signOrDigit = c == QLatin1Char('+') || c == QLatin1Char('-') ||
                             (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    if (m_integerOnly) {
        if (signOrDigit) {
            QLineEdit::keyPressEvent(event);
        } else {
            QApplication::beep();
            event->accept();
        }
        return;
    }
    const QChar separator = formatSettings().DecimalSeparator;
    if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        c = separator;
    if (c == separator) {
        if (text().contains(separator)) {
            QApplication::beep();
        } else {
            insert(QString(separator));
        }
        event->accept();
        return;
    }
    if (signOrDigit || c == QLatin1Char('E') || c == QLatin1Char('e')) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QApplication::beep();
    event->accept();
}

void TKwNumberEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A click places the cursor where it lands; other ways in select the whole text, or
    // nothing without AutoSelect (the line edit itself selects on Tab).
    if (event->reason() == Qt::MouseFocusReason)
        return;
    if (m_autoSelect)
        selectAll();
    else
        deselect();
}

void TKwNumberEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Switching to another window or opening a menu does not leave the edit.
    if (reportingRange || event->reason() == Qt::ActiveWindowFocusReason ||
        event->reason() == Qt::PopupFocusReason)
        return;
    try {
        CheckRange();
    } catch (const Exception& error) {
        reportingRange = true;
        struct Reset {
            ~Reset() { reportingRange = false; }
        } reset;
        if (rangeErrorHandler)
            rangeErrorHandler(this, error);
        else
            QMessageBox::critical(window(), QString(), error.Message(), QMessageBox::Ok);
        setFocus(Qt::OtherFocusReason);
    }
}

} // namespace kw
