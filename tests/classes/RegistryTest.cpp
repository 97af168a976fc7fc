#include "platform/classes/Registry.h"
#include "platform/classes/ClassErrors.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw {
namespace {

// Every test keeps its registry in a file of its own, never in the user's settings.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        TRegistry::SetStorageFile(m_dir.filePath(QStringLiteral("registry.ini")));
    }
    void TearDown() override { TRegistry::SetStorageFile(QString()); }
    QTemporaryDir m_dir;
};

TEST_F(RegistryTest, ValuesSurviveInTheirKeyWithTheirType) {
    const QString key = QStringLiteral("\\SOFTWARE\\Veltrona\\KwReport\\Designer");
    {
        TRegistry reg;
        EXPECT_FALSE(reg.OpenKey(key, false));
        ASSERT_TRUE(reg.OpenKey(key, true));
        EXPECT_EQ(reg.CurrentPath(), key);
        reg.WriteInteger(QStringLiteral("GridStep"), 8);
        reg.WriteInteger(QStringLiteral("Negative"), -2);
        reg.WriteBool(QStringLiteral("ShowGrid"), true);
        reg.WriteString(QStringLiteral("LastFile"), QStringLiteral("/home/отчёт.kwr"));
        reg.WriteString(QStringLiteral("Empty"), QString());
        reg.CloseKey();
    }
    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\SOFTWARE\\Veltrona")));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Veltrona"), false));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("KwReport\\Designer"), false)); // relative
    EXPECT_EQ(reg.CurrentPath(), key);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("GridStep")), 8);
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Negative")), -2);
    EXPECT_TRUE(reg.ReadBool(QStringLiteral("ShowGrid")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("LastFile")), QStringLiteral("/home/отчёт.kwr"));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("Empty")));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Missing")), QString());
    EXPECT_EQ(reg.GetDataType(QStringLiteral("GridStep")), TRegistry::rdInteger);
    EXPECT_EQ(reg.GetDataType(QStringLiteral("LastFile")), TRegistry::rdString);
    QStringList names = reg.GetValueNames();
    names.sort();
    EXPECT_EQ(names, QStringList({"Empty", "GridStep", "LastFile", "Negative", "ShowGrid"}));

    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("GridStep")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("GridStep")));
    EXPECT_FALSE(reg.DeleteValue(QStringLiteral("GridStep")));

    // Other roots do not see the user's keys.
    reg.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.KeyExists(key));
}

TEST_F(RegistryTest, WrongTypesAndMissingValuesRaise) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Test"), true));
    reg.WriteString(QStringLiteral("Text"), QStringLiteral("12"));
    reg.WriteInteger(QStringLiteral("Number"), 12);
    struct Case {
        std::function<void()> action;
        const char* message;
    };
    const Case cases[] = {
        {[&] { reg.ReadInteger(QStringLiteral("Text")); }, "Invalid data type for 'Text'"},
        {[&] { reg.ReadString(QStringLiteral("Number")); }, "Invalid data type for 'Number'"},
        {[&] { reg.ReadInteger(QStringLiteral("Missing")); }, "Failed to get data for 'Missing'"},
    };
    for (const Case& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << c.message << ": no error";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
    reg.CloseKey();
    EXPECT_THROW(reg.WriteInteger(QStringLiteral("X"), 1), ERegistryException);
    ASSERT_TRUE(reg.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\Test")));
    EXPECT_THROW(reg.WriteString(QStringLiteral("Text"), QStringLiteral("x")), ERegistryException);
    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("\\SOFTWARE\\Test")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\SOFTWARE\\Test")));
}

} // namespace
} // namespace kw
