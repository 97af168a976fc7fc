/*
 * Runs the built kwreport program as a separate process and checks the exit codes and printed
 * lines of its format and pages commands. runTool captures the output and splits it into lines;
 * tests look for one expected line among them, so extra lines such as a platform warning do not
 * matter. Every test is skipped when the program has not been built.
 */
#include "TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace kw {
namespace {

// Runs the command-line tool; the lines it printed (a platform warning may come along).
int runTool(const QStringList& arguments, QStringList* lines) {
    QByteArray output;
    const int code =
        test::runProgram(test::binaryPath(QStringLiteral("bin/kwreport")), arguments, &output);
    *lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
    return code;
}

class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing program skips the test rather than failing it.
        if (!QFileInfo::exists(test::binaryPath(QStringLiteral("bin/kwreport"))))
            GTEST_SKIP() << "the kwreport tool is not built (target kwreport_tool)";
    }
};

TEST_F(CommandsTest, FormatPrintsTheFormattedValue) {
    // Each case is an argument list and one line that must appear in the output; the de_DE case
    // reads its value with a comma and prints the euro sign.
    const struct {
        QStringList arguments;
        QString expect;
    } cases[] = {
        {{"format", "--locale", "en_US", "1234.5", "@N @ND2 @NT, "}, "1,234.50"},
        {{"format", "--locale", "en_US", "36526", "@D @DO0 @DD1 @DM1 @DY1 @DR. "}, "01.01.2000"},
        {{"format", "--locale", "en_US", "0.75", "@T @TH1 @TM1 @TS2 @T12 @TI1 "}, "06:00 PM"},
        {{"format", "--locale", "de_DE", "1234,5", "@N @ND2 @NT. @CT "}, "1.234,50 €"},
        {{"format", "--locale", "en_US", "hello world", "@C @P "}, "Hello World"},
        {{"format", "--locale", "en_US", "-0", "@N @NB "}, ""},
    };
    for (const auto& c : cases) {
        // Tags every failure in the loop with the arguments of its case.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QStringList lines;
        EXPECT_EQ(runTool(c.arguments, &lines), 0);
        EXPECT_TRUE(lines.contains(c.expect)) << lines.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(CommandsTest, PagesPrintsTheSelectedPages) {
    QStringList lines;
    // Commas separate items and 'a-b' expands a range, so '5-12' becomes eight pages; '1-3-5'
    // prints as 1,2,3,5.
    EXPECT_EQ(runTool({"pages", "1,3,5-12"}, &lines), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("1,3,5,6,7,8,9,10,11,12")));
    EXPECT_EQ(runTool({"pages", "1-3-5"}, &lines), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("1,2,3,5")));
}

TEST_F(CommandsTest, HelpAndWrongArguments) {
    QStringList lines;
    EXPECT_EQ(runTool({"format", "--help"}, &lines), 0);
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Usage: kwreport format [--locale NAME] VALUE FORMAT")));
    EXPECT_EQ(runTool({"pages", "--help"}, &lines), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("Usage: kwreport pages TEXT")));
    // Help exits 0 and prints the usage line; a missing format, a missing locale name, a missing
    // pages text or an extra argument exit with 2.
    EXPECT_EQ(runTool({"format", "1"}, &lines), 2);
    EXPECT_EQ(runTool({"format", "--locale"}, &lines), 2);
    EXPECT_EQ(runTool({"pages"}, &lines), 2);
    EXPECT_EQ(runTool({"pages", "1", "2"}, &lines), 2);
}

} // namespace
} // namespace kw
