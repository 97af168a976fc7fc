#include "Exceptions.h"

#include "platform/core/FileErrors.h"

#include <QFileInfo>

namespace kw {

Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

EFOpenError CannotOpenFile(const QString& FileName, const QString& Reason) {
    return EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(QFileInfo(FileName).absoluteFilePath(), Reason));
}

EFCreateError CannotCreateFile(const QString& FileName, const QString& Reason) {
    return EFCreateError(QStringLiteral("Cannot create file \"%1\". %2")
                             .arg(QFileInfo(FileName).absoluteFilePath(), Reason));
}

} // namespace kw
