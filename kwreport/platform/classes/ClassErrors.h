#pragma once

#include "platform/core/Exceptions.h"

namespace kw {

// Errors of component streams: invalid stream format, unknown properties, bad values.
class EFilerError : public Exception {
public:
    using Exception::Exception;
};

class EReadError : public EFilerError {
public:
    using EFilerError::EFilerError;
};

class EWriteError : public EFilerError {
public:
    using EFilerError::EFilerError;
};

// A stream or resource header that is not what the reader expects ("Invalid stream format").
class EInvalidImage : public EFilerError {
public:
    using EFilerError::EFilerError;
};

// A class name that is not registered ("Class %s not found").
class EClassNotFound : public EFilerError {
public:
    using EFilerError::EFilerError;
};

// Invalid or duplicate component names.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// A property name or value that the object does not accept.
class EPropertyError : public Exception {
public:
    using Exception::Exception;
};

// Registry keys and values that cannot be opened, read or written.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

} // namespace kw
