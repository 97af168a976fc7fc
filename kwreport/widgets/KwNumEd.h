#pragma once

#include "platform/core/Exceptions.h"

#include <QLineEdit>

#include <functional>

namespace kw {

// A number edit left with a value outside its range ("Value 0.00 out of range
// 1.00..10.00").
class ENumberRangeError : public Exception {
public:
    using Exception::Exception;
};

// An edit box for numbers: filters what is typed, reads and writes its text as a number and
// checks the range when the focus leaves it. The text is right-aligned.
class TKwNumberEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
    Q_PROPERTY(bool IntegerOnly READ IntegerOnly WRITE SetIntegerOnly)
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
    Q_CLASSINFO("default:AutoSelect", "True")
    Q_CLASSINFO("default:IntegerOnly", "False")
    Q_CLASSINFO("default:MinValue", "-999999999")
    Q_CLASSINFO("default:MaxValue", "999999999")
public:
    explicit TKwNumberEdit(QWidget* parent = nullptr);

    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool Value) { m_autoSelect = Value; }
    bool IntegerOnly() const { return m_integerOnly; }
    void SetIntegerOnly(bool Value) { m_integerOnly = Value; }
    double MinValue() const { return m_minValue; }
    void SetMinValue(double Value) { m_minValue = Value; }
    double MaxValue() const { return m_maxValue; }
    void SetMaxValue(double Value) { m_maxValue = Value; }

    // The text as a number: 0 when it is empty or no number (a whole number only with
    // IntegerOnly).
    double Value() const;
    // Writes Value in its shortest decimal form, unless the text already has that value.
    void SetValue(double Value);
    // The text as a whole number, 0 when it is not one.
    int AsInteger() const;

    // Raises ENumberRangeError when Value lies outside MinValue..MaxValue.
    void CheckRange() const;

    // Shows the error of an edit left with an out-of-range value. The standard handler opens
    // an error message box; nullptr restores it.
    using RangeErrorHandler = std::function<void(TKwNumberEdit* Edit, const Exception& Error)>;
    static void SetRangeErrorHandler(RangeErrorHandler Handler);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_autoSelect = true;
    bool m_integerOnly = false;
    double m_minValue = -999999999;
    double m_maxValue = 999999999;
};

} // namespace kw
