#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace kw {

// The per-user registry: keys as the platform writes them ("\SOFTWARE\Company\Product"),
// each holding named DWORD and string values. Stored with QSettings in an INI file of the
// user (by default KwReport/registry.ini in the user's configuration folder), one section per
// key, values written like a .reg file ("dword:0000000a", "sz:text") so their type survives.
//
// Key names compare exactly. Failures raise ERegistryException: "Invalid data type for '%s'"
// (reading a value of the other type), "Failed to get data for '%s'" (reading an integer
// that does not exist), "Failed to create key %s".
class TRegistry {
public:
    enum TRootKey { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS };
    enum TRegDataType { rdUnknown, rdString, rdInteger };

    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Where every TRegistry of the process keeps its data: an INI file path (tests and
    // portable installations), or empty for the default in the user's configuration folder.
    static void SetStorageFile(const QString& Path);
    static QString StorageFile();

    TRootKey RootKey() const { return m_root; }
    void SetRootKey(TRootKey Value);

    // Opens a key, absolute ("\SOFTWARE\...") or relative to the open one; with CanCreate a
    // missing key is created, otherwise false is returned.
    bool OpenKey(const QString& Key, bool CanCreate);
    bool OpenKeyReadOnly(const QString& Key);
    bool KeyExists(const QString& Key) const;
    bool DeleteKey(const QString& Key);
    void CloseKey();
    // The open key without the root ("\SOFTWARE\Company\Product"), empty when none is open.
    QString CurrentPath() const;

    bool ValueExists(const QString& Name) const;
    TRegDataType GetDataType(const QString& Name) const;
    QStringList GetValueNames() const;
    QStringList GetKeyNames() const;
    bool DeleteValue(const QString& Name);

    int ReadInteger(const QString& Name) const;
    void WriteInteger(const QString& Name, int Value);
    // A missing value reads as empty text.
    QString ReadString(const QString& Name) const;
    void WriteString(const QString& Name, const QString& Value);
    bool ReadBool(const QString& Name) const { return ReadInteger(Name) != 0; }
    void WriteBool(const QString& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

private:
    QString absoluteKey(const QString& Key) const;
    QString group(const QString& AbsoluteKey) const;
    QString valueKey(const QString& Name) const;
    void requireOpenKey(const QString& Name) const;

    std::unique_ptr<QSettings> m_settings;
    TRootKey m_root = HKEY_CURRENT_USER;
    QString m_currentKey; // absolute, with "\" separators, empty when closed
    bool m_readOnly = false;
};

} // namespace kw
