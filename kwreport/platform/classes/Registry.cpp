/*
 * Emulates a registry of keys and typed values on an INI file through QSettings. Each key path
 * becomes a settings group under its root's name, and each value is stored as text tagged "dword:"
 * or "sz:". OpenKey or OpenKeyReadOnly sets the current key. Value reads, writes and listings
 * resolve against that key and fail or return empty while no key is open. Relative key paths
 * extend the current key, and a leading backslash makes a path absolute. Every change is synced at
 * once, and the storage file is shared process-wide.
 */
#include "Registry.h"

#include "ClassErrors.h"

#include <QSettings>

namespace kw {

namespace {

// The constructor reads this path once, so SetStorageFile affects only registries constructed
// afterwards.
QString& storageFile() {
    static QString path;
    return path;
}

// Marks a key that exists without values.
const QString keyMarker = QStringLiteral(".key");

// HKEY_CURRENT_USER and any unlisted root fall through to the HKEY_CURRENT_USER group.
QString rootName(TRegistry::TRootKey root) {
    switch (root) {
    case TRegistry::HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case TRegistry::HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case TRegistry::HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    case TRegistry::HKEY_CURRENT_USER:
        break;
    }
    return QStringLiteral("HKEY_CURRENT_USER");
}

// "\A\\B\" -> "\A\B": one leading separator, no empty parts.
QString normalizeKey(const QString& key) {
    // "\" or an empty string gives an empty result, which callers treat as the root key.
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : QLatin1Char('\\') + parts.join(QLatin1Char('\\'));
}

} // namespace

// With no storage file set, the INI file is the per-user "KwReport/registry" location chosen by
// QSettings.
TRegistry::TRegistry() {
    if (storageFile().isEmpty())
        m_settings =
            std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                        QStringLiteral("KwReport"), QStringLiteral("registry"));
    else
        m_settings = std::make_unique<QSettings>(storageFile(), QSettings::IniFormat);
}

TRegistry::~TRegistry() {
    CloseKey();
}

void TRegistry::SetStorageFile(const QString& Path) {
    storageFile() = Path;
}

QString TRegistry::StorageFile() {
    if (!storageFile().isEmpty())
        return storageFile();
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KwReport"),
                     QStringLiteral("registry"))
        .fileName();
}

// The key is closed first because the current path belongs to the old root's tree.
void TRegistry::SetRootKey(TRootKey Value) {
    CloseKey();
    m_root = Value;
}

// With current key "\A", "B" gives "\A\B" and "\C" gives "\C".
QString TRegistry::absoluteKey(const QString& Key) const {
    if (Key.startsWith(QLatin1Char('\\')) || m_currentKey.isEmpty())
        return normalizeKey(Key);
    return normalizeKey(m_currentKey + QLatin1Char('\\') + Key);
}

// Under HKEY_CURRENT_USER, "\A\B" becomes the group "HKEY_CURRENT_USER/A/B".
QString TRegistry::group(const QString& AbsoluteKey) const {
    QString g = rootName(m_root);
    for (const QString& part : AbsoluteKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        g += QLatin1Char('/') + part;
    return g;
}

QString TRegistry::valueKey(const QString& Name) const {
    return group(m_currentKey) + QLatin1Char('/') + Name;
}

// The empty path is the root and always exists. Otherwise a key exists only if its group holds a
// value or subgroup; the ".key" marker gives empty keys one. The sync picks up changes that other
// instances made to the same file.
bool TRegistry::KeyExists(const QString& Key) const {
    const QString abs = absoluteKey(Key);
    if (abs.isEmpty())
        return true;
    m_settings->sync();
    m_settings->beginGroup(group(abs));
    const bool exists = !m_settings->childKeys().isEmpty() || !m_settings->childGroups().isEmpty();
    m_settings->endGroup();
    return exists;
}

bool TRegistry::OpenKey(const QString& Key, bool CanCreate) {
    const QString abs = absoluteKey(Key);
    // The root is passed as "\" because an empty string would be resolved again, relative to the
    // current key.
    if (!KeyExists(abs.isEmpty() ? QStringLiteral("\\") : abs)) {
        if (!CanCreate)
            return false;
        // Every key on the way exists afterwards, as on the platform.
        m_settings->setValue(group(abs) + QLatin1Char('/') + keyMarker, QString());
        m_settings->sync();
        // A failed write is detected only after the sync and raises ERegistryException instead of
        // returning false.
        if (m_settings->status() != QSettings::NoError)
            throw ERegistryException(QStringLiteral("Failed to create key %1").arg(Key));
    }
    m_currentKey = abs;
    // OpenKey always clears read-only mode, and OpenKeyReadOnly sets it again afterwards.
    m_readOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& Key) {
    if (!OpenKey(Key, false))
        return false;
    m_readOnly = true;
    return true;
}

bool TRegistry::DeleteKey(const QString& Key) {
    const QString abs = absoluteKey(Key);
    // The root key can never be deleted.
    if (abs.isEmpty() || !KeyExists(abs))
        return false;
    m_settings->remove(group(abs));
    m_settings->sync();
    // The open key is closed if it was the deleted key or lies beneath it.
    if (m_currentKey == abs || m_currentKey.startsWith(abs + QLatin1Char('\\')))
        CloseKey();
    return true;
}

void TRegistry::CloseKey() {
    if (m_settings)
        m_settings->sync();
    m_currentKey.clear();
    m_readOnly = false;
}

QString TRegistry::CurrentPath() const {
    return m_currentKey;
}

void TRegistry::requireOpenKey(const QString& Name) const {
    if (m_currentKey.isEmpty())
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(Name));
}

TRegistry::TRegDataType TRegistry::GetDataType(const QString& Name) const {
    // The type comes only from the stored prefix, and text without a known prefix is rdUnknown.
    if (m_currentKey.isEmpty() || Name == keyMarker)
        return rdUnknown;
    const QVariant v = m_settings->value(valueKey(Name));
    if (!v.isValid())
        return rdUnknown;
    const QString text = v.toString();
    if (text.startsWith(QLatin1String("dword:")))
        return rdInteger;
    if (text.startsWith(QLatin1String("sz:")))
        return rdString;
    return rdUnknown;
}

bool TRegistry::ValueExists(const QString& Name) const {
    return !m_currentKey.isEmpty() && Name != keyMarker && m_settings->contains(valueKey(Name));
}

QStringList TRegistry::GetValueNames() const {
    if (m_currentKey.isEmpty())
        return {};
    m_settings->beginGroup(group(m_currentKey));
    QStringList names = m_settings->childKeys();
    m_settings->endGroup();
    // The marker is internal and never reported as a value.
    names.removeAll(keyMarker);
    return names;
}

QStringList TRegistry::GetKeyNames() const {
    if (m_currentKey.isEmpty())
        return {};
    m_settings->beginGroup(group(m_currentKey));
    const QStringList names = m_settings->childGroups();
    m_settings->endGroup();
    return names;
}

bool TRegistry::DeleteValue(const QString& Name) {
    // In read-only mode DeleteValue returns false, whereas the write methods throw.
    if (!ValueExists(Name) || m_readOnly)
        return false;
    m_settings->remove(valueKey(Name));
    m_settings->sync();
    return true;
}

int TRegistry::ReadInteger(const QString& Name) const {
    requireOpenKey(Name);
    if (!ValueExists(Name))
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(Name));
    if (GetDataType(Name) != rdInteger)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(Name));
    bool ok = false;
    // mid(6) strips "dword:" and parses the rest as hex. "dword:ffffffff" becomes 0xFFFFFFFF,
    // which is returned as -1.
    const quint32 v = m_settings->value(valueKey(Name)).toString().mid(6).toUInt(&ok, 16);
    if (!ok)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(Name));
    return int(v);
}

void TRegistry::WriteInteger(const QString& Name, int Value) {
    if (m_currentKey.isEmpty() || m_readOnly)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(Name));
    m_settings->setValue(valueKey(Name),
                         QStringLiteral("dword:%1").arg(quint32(Value), 8, 16, QLatin1Char('0')));
    m_settings->sync();
}

QString TRegistry::ReadString(const QString& Name) const {
    requireOpenKey(Name);
    // A missing string gives an empty result, whereas a missing integer raises ERegistryException.
    if (!ValueExists(Name))
        return {};
    if (GetDataType(Name) != rdString)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(Name));
    // mid(3) strips the "sz:" tag.
    return m_settings->value(valueKey(Name)).toString().mid(3);
}

void TRegistry::WriteString(const QString& Name, const QString& Value) {
    if (m_currentKey.isEmpty() || m_readOnly)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(Name));
    m_settings->setValue(valueKey(Name), QStringLiteral("sz:") + Value);
    m_settings->sync();
}

} // namespace kw
