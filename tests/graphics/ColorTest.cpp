#include "platform/graphics/Color.h"
#include "platform/classes/PropertyTable.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Gdi.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace kw;

TEST(Color, RedIsTheLowestByte) {
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
    EXPECT_EQ(ColorToRGB(RGB(1, 2, 3)), 0x030201u);
    EXPECT_EQ(toQColor(clBlue), QColor(0, 0, 255));
    EXPECT_EQ(fromQColor(QColor(10, 20, 30)), RGB(10, 20, 30));
}

TEST(Color, SystemColoursResolveToFixedValues) {
    EXPECT_EQ(clBtnFace, TColor(0xFF00000F));
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0u);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
    EXPECT_EQ(ColorToRGB(clWindowText), 0x000000u);
    EXPECT_EQ(ColorToRGB(clInfoBk), 0xE1FFFFu);
    // Every system colour has a value of its own three bytes.
    for (int i = 0; i <= 30; ++i)
        EXPECT_EQ(ColorToRGB(systemColor(i)) & 0xFF000000u, 0u);
}

TEST(Color, NamesRoundTrip) {
    struct Case {
        TColor color;
        const char* text;
    } cases[] = {{clRed, "clRed"},       {clBtnFace, "clBtnFace"},    {cl3DLight, "cl3DLight"},
                 {clSilver, "clSilver"}, {RGB(1, 2, 3), "$00030201"}, {clNone, "clNone"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToString(c.color), QLatin1String(c.text));
        EXPECT_EQ(StringToColor(QLatin1String(c.text)), c.color);
    }
    EXPECT_EQ(StringToColor(QStringLiteral("255")), clRed);
    EXPECT_THROW(StringToColor(QStringLiteral("clNoSuchColour")), EConvertError);
}

TEST(Color, StreamsAsIdentifiers) {
    QString ident;
    ASSERT_TRUE(IntToIdent(QStringLiteral("TColor"), clAppWorkSpace, ident));
    EXPECT_EQ(ident, QStringLiteral("clAppWorkSpace"));
    std::int64_t value = 0;
    ASSERT_TRUE(IdentToInt(QStringLiteral("TColor"), QStringLiteral("clHighlight"), value));
    EXPECT_EQ(TColor(value), clHighlight);
}

TEST(CodePage, AnsiCodePageFollowsTheLocaleLanguage) {
    const struct {
        const char* locale;
        int codePage;
    } cases[] = {{"ru_RU", 1251}, {"uk_UA", 1251}, {"en_US", 1252},
                 {"de_DE", 1252}, {"fr_FR", 1252}, {"es_ES", 1252}};
    for (const auto& c : cases)
        EXPECT_EQ(kw::defaultAnsiCodePage(QLocale(QString::fromLatin1(c.locale))), c.codePage)
            << c.locale;
    // Text in the Cyrillic code page survives the way 8-bit records carry it.
    const QString text = QStringLiteral("Счёт");
    EXPECT_EQ(kw::decodeCodePage(kw::encodeCodePage(text, 1251), 1251), text);
}
