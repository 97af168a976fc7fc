#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace kw {

// The root of every error the library raises: an exception carrying a message.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Data-access errors; expression syntax errors are raised with this class too.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A value that cannot be converted to the requested kind ("'abc' is not a valid integer value").
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list ("List index out of bounds (%d)").
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A string list that refuses an operation: duplicates, or inserting into a sorted list.
class EStringListError : public EListError {
public:
    using EListError::EListError;
};

// Division by zero, of integers and of reals alike ("Division by zero").
class EDivByZero : public Exception {
public:
    using Exception::Exception;
};

// Floating-point failures other than division by zero.
class EMathError : public Exception {
public:
    using Exception::Exception;
};

// A result too large for a real or a currency ("Floating point overflow").
class EOverflow : public EMathError {
public:
    using EMathError::EMathError;
};

// An operation without a defined result ("Invalid floating point operation").
class EInvalidOp : public EMathError {
public:
    using EMathError::EMathError;
};

// Invalid operands of an arithmetic or comparison on values.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// Files that cannot be created or opened, and read or write failures on them.
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

class EFCreateError : public EInOutError {
public:
    using EInOutError::EInOutError;
};

class EFOpenError : public EInOutError {
public:
    using EInOutError::EInOutError;
};

} // namespace kw
