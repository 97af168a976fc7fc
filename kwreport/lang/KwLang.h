#pragma once

#include "platform/classes/Persistent.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <initializer_list>
#include <optional>

namespace kw {

// The language setting every print component owns and publishes as Language: a fixed
// language, or the one of the user's locale.
class TKwRLanguage : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(bool AutoDetect READ AutoDetect WRITE SetAutoDetect)
    Q_PROPERTY(TKwRLangID LanguageID READ LanguageID WRITE SetLanguageID)
    Q_CLASSINFO("default:AutoDetect", "False")
    Q_CLASSINFO("default:LanguageID", "lnEnglish")
public:
    // A fixed underlying type: any ordinal read from a stream or a caller stays a valid
    // value, and unknown ones fall back to English when texts are looked up.
    enum TKwRLangID : int { lnEnglish, lnRussian, lnUkrainian, lnGerman, lnFrench, lnSpanish };
    Q_ENUM(TKwRLangID)

    // Owner: the component that publishes this object (for its name path).
    explicit TKwRLanguage(TPersistent* AOwner = nullptr);

    bool AutoDetect() const { return m_autoDetect; }
    void SetAutoDetect(bool Value) { m_autoDetect = Value; }
    TKwRLangID LanguageID() const { return m_languageID; }
    void SetLanguageID(TKwRLangID Value) { m_languageID = Value; }

    // LanguageID, or with AutoDetect the language of the user's locale (German, French,
    // Russian and Ukrainian are recognised, anything else gives English). Detected anew at
    // every call.
    TKwRLangID GetLanguage() const;

    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() const override { return m_owner; }

private:
    TPersistent* m_owner;
    bool m_autoDetect = false;
    TKwRLangID m_languageID = lnEnglish;
};

using TKwRLangID = TKwRLanguage::TKwRLangID;
inline constexpr TKwRLangID lnEnglish = TKwRLanguage::lnEnglish;
inline constexpr TKwRLangID lnRussian = TKwRLanguage::lnRussian;
inline constexpr TKwRLangID lnUkrainian = TKwRLanguage::lnUkrainian;
inline constexpr TKwRLangID lnGerman = TKwRLanguage::lnGerman;
inline constexpr TKwRLangID lnFrench = TKwRLanguage::lnFrench;
inline constexpr TKwRLangID lnSpanish = TKwRLanguage::lnSpanish;
inline constexpr int LanguageCount = 6;

// Idents of the string table run from FirstLangIdent to LastLangIdent.
inline constexpr int FirstLangIdent = 1001;
inline constexpr int LastLangIdent = 2199;
// Texts the library added beyond that table take idents from FirstOwnIdent to LastOwnIdent.
// Their ids lie in blocks of their own, above every id of the table, so that none of them
// can meet an id of another language.
inline constexpr int FirstOwnIdent = 3000;
inline constexpr int LastOwnIdent = 9999;

// Whether Ident names a text: one of the table or one of the library's own.
constexpr bool IsLangIdent(int Ident) {
    return (Ident >= FirstLangIdent && Ident <= LastLangIdent) ||
           (Ident >= FirstOwnIdent && Ident <= LastOwnIdent);
}

// The table id of a text: 10000 + 2000 × language ordinal + ident; for the library's own
// idents 100000 + 10000 × language ordinal + ident.
constexpr int LangStringId(TKwRLangID Language, int Ident) {
    if (Ident >= FirstOwnIdent)
        return 100000 + 10000 * int(Language) + Ident;
    return 10000 + 2000 * int(Language) + Ident;
}

// The text of Ident in Language; the English text when Language has none; empty text when
// English has none either, or for an ident outside the table's range (which would otherwise
// reach into the block of another language).
QString LoadLangString(TKwRLangID Language, int Ident);

// Text with its placeholders filled: each "%s" or "%d", from the left, takes the next of
// Values; placeholders beyond them stay as they are.
QString FormatLangText(QString Text, const QStringList& Values);

// Text with its "%d" placeholders filled, from the left, by Values; placeholders beyond them
// stay as they are, other placeholders are left alone.
QString FormatLangNumbers(QString Text, std::initializer_list<int> Values);

// The caption of a value of an enumeration listed from the first system data name on
// (text::SysDataDate, lang/TextIds.h): LoadLangString(Language, text::SysDataDate + Ordinal).
QString LoadEnumCaption(TKwRLangID Language, int Ordinal);

// The entry stored under a table id, without fallback; empty when there is none.
QString LoadTableString(int Id);

// The idents that Language's own block holds, in ascending order.
QList<int> LangStringIdents(TKwRLangID Language);

// The language the table uses for a locale: German, French, Russian and Ukrainian have their
// own, every other locale gets English.
TKwRLangID LanguageOfLocale(const QLocale& Locale);

// The locale that AutoDetect reads: QLocale::system() unless an override is set (tests, or an
// application that lets its user choose). std::nullopt removes the override.
void SetDetectionLocale(std::optional<QLocale> Locale);
QLocale DetectionLocale();

// The language a print component uses for its texts: GetLanguage of its Language setting,
// English when there is none, when the ordinal lies outside 0..127 or when detection fails.
TKwRLangID ComponentLanguage(const TKwRLanguage* Language);

} // namespace kw
