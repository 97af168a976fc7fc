// The Free Pascal RTL's ObjectBinaryToText as an independent reader of our streams.

#include "StreamSamples.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace kw {
namespace {

class FpcReader : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!test::haveProgram(QStringLiteral("fpc")))
            return;
        s_dir = new QTemporaryDir;
        const QString source = test::sourcePath(QStringLiteral("tests/classes/fpc/bintotext.pas"));
        QByteArray output;
        const int rc = test::runProgram(
            QStringLiteral("fpc"),
            {QStringLiteral("-FU") + s_dir->path(),
             QStringLiteral("-o") + s_dir->filePath(QStringLiteral("bintotext")), source},
            &output);
        if (rc == 0)
            s_program = s_dir->filePath(QStringLiteral("bintotext"));
        else
            s_buildLog = output;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        if (!test::haveProgram(QStringLiteral("fpc")))
            GTEST_SKIP() << "fpc (Free Pascal) is not installed; the independent reader is skipped";
        ASSERT_FALSE(s_program.isEmpty()) << "fpc could not build the reader:\n"
                                          << s_buildLog.toStdString();
    }

    // The text the Free Pascal reader makes of our stream.
    static QString readWithFpc(const QByteArray& stream) {
        const QString path = s_dir->filePath(QStringLiteral("stream.bin"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stream);
        file.close();
        QByteArray output;
        const int rc = test::runProgram(s_program, {path}, &output);
        EXPECT_EQ(rc, 0) << output.toStdString();
        return QString::fromUtf8(output).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }

    static QTemporaryDir* s_dir;
    static QString s_program;
    static QByteArray s_buildLog;
};

QTemporaryDir* FpcReader::s_dir = nullptr;
QString FpcReader::s_program;
QByteArray FpcReader::s_buildLog;

TEST_F(FpcReader, ReadsTheWholeSampleTree) {
    SampleTree tree;
    // The Free Pascal 3.2 converter has no text for single, currency and date values
    // ("Invalid property type from streamed property"); those kinds are left at 0 here and
    // covered by the round trips and byte tests.
    tree.root->SetScale(0);
    tree.root->SetPrice(Currency{});
    tree.root->SetStarted(0);
    const QString text = readWithFpc(WriteComponentToBytes(tree.root));
    // Every value kind, as the other reader renders it.
    const QStringList expected = {
        QStringLiteral("object Report1: TTestComponent\n"),
        QStringLiteral("  Count = -100000\n"),
        QStringLiteral("  Big = 1099511627776\n"),
        QStringLiteral("  Enabled = True\n"),
        QStringLiteral("  Kind = tkThree\n"),
        QStringLiteral("  Style = [fsBold, fsStrikeOut]\n"),
        QStringLiteral("  Color = clRed\n"),
        QStringLiteral("  Frame.Style = psDash\n"),
        QStringLiteral("  Frame.Width = 3\n"),
        QStringLiteral("  Frame.Comments.Strings = (\n    'first'\n"),
        QStringLiteral("  Items = <  \n    item\n      Expression = 'Orders.Amount * 2'\n"),
        QStringLiteral("      Calculation.ResetType = rtEndGroup\n"),
        QStringLiteral("      Calculation.ResetGroup = 'G1'\n"),
        QStringLiteral("      Level = 2\n    end"),
        QStringLiteral("  Ratio =  3.14158999999999988262E+0000\n"),
        QStringLiteral("  Caption = #1054#1090#1095#1105#1090' '#8212' caf'#233\n"),
        QStringLiteral("    #1074#1090#1086#1088#1086#1081\n"),
        QStringLiteral("      Expression = #220'n'#239'code'\n"),
        QStringLiteral("  Lines.Strings = (\n    'x'\n    ''\n    'LLLL"),
        QStringLiteral("  Data = {\n    000102030405060708090A0B0C0D0E0F"),
        QStringLiteral("  Link = Child1\n"),
        QStringLiteral("  OnChange = HandleChange\n"),
        QStringLiteral("  object Child1: TTestComponent\n"),
        QStringLiteral("    Link = DataSet1\n"),
        QStringLiteral("  object Box1: TTestBox\n    Level = 70000\n"),
        QStringLiteral("    object TTestComponent\n"),
        QStringLiteral("      Link = Child1\n"),
    };
    for (const QString& part : expected)
        EXPECT_TRUE(text.contains(part)) << "missing:\n"
                                         << part.toStdString() << "\nin:\n"
                                         << text.toStdString();
    // Not written for the root: defaults, STORED false, a stored rule saying no, read-only.
    for (const char* absent : {"\n  Small =", "\n  Hidden =", "\n  Conditional =", "ReadOnlyValue"})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
    if (qEnvironmentVariableIsSet("KW_SHOW_FPC_TEXT"))
        std::printf("%s", text.toUtf8().constData());
}

} // namespace
} // namespace kw
