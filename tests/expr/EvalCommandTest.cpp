// The "kwreport eval" command on a small CSV file.

#include "TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace kw::test {
namespace {

// Outcome of one tool run; exitCode stays -1 when the process fails to start, passes the timeout
// or does not exit normally.
struct ToolRun {
    int exitCode = -1;
    QStringList lines; // standard output
    QString errors;    // standard error
};

class EvalCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        tool = binaryPath(QStringLiteral("bin/kwreport"));
        // When the tool is not built, these tests are skipped rather than failed.
        if (!QFileInfo(tool).isExecutable())
            GTEST_SKIP() << "the kwreport tool is not built: " << tool.toStdString();
        sales = sourcePath(QStringLiteral("tests/expr/data/sales.csv"));
    }

    // Runs the tool's eval subcommand with the given arguments and collects its exit code and both
    // output streams.
    ToolRun run(const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the tool run without a display, and the C locale keeps
        // number and date text independent of the machine's settings.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(environment);
        process.start(tool, QStringList{QStringLiteral("eval")} + arguments);
        ToolRun result;
        // Waits up to 60 seconds; after a failed start or a timeout, the default result with exit
        // code -1 and no lines is returned.
        if (!process.waitForStarted() || !process.waitForFinished(60000))
            return result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        // Output ends with a newline, so the split leaves one empty last piece: "3\n" gives {"3"},
        // while a single empty printed line "\n" gives {""}.
        if (!result.lines.isEmpty() && result.lines.last().isEmpty())
            result.lines.removeLast();
        result.errors = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QString tool;
    QString sales;
};

TEST_F(EvalCommandTest, OneLinePerRecord) {
    struct Case {
        QStringList arguments;
        QStringList lines;
    };
    // Every case runs on the same CSV, and the expected lists show three records with Amount 1.5,
    // 2 and 3.5. The running sum is 1.5, 3.5, 7, while average takes the mean of the previous
    // result and the new amount: (1.5 + 2) / 2 = 1.75, then (1.75 + 3.5) / 2 = 2.625.
    const Case cases[] = {
        {{"UPPER(Item)"}, {"PEN", "INK, BLUE", "PAPER"}},
        {{"Amount", "--calc", "sum"}, {"1.5", "3.5", "7"}},
        {{"Amount", "--calc", "average"}, {"1.5", "1.75", "2.625"}},
        {{"Amount", "--calc", "count"}, {"1", "2", "3"}},
        {{"Amount", "--calc", "lowest"}, {"1.5", "1.5", "1.5"}},
        {{"sales.Amount * 2", "--format", "@N @ND2 "}, {"3.00", "4.00", "7.00"}},
        {{"[Amount]*100", "--calc", "sum", "--format", "@N @ND2 @NS. @NT, "},
         {"150.00", "350.00", "700.00"}},
        {{"IIF(Sold, Item, '-')"}, {"Pen", "-", "Paper"}},
        {{"YEAR(Day) * 100 + DAY(Day)"}, {"202402", "202403", "202404"}},
        {{"IIF(Amount > Limit, 'over', 'ok')", "--var", "Limit=2:float"}, {"ok", "ok", "over"}},
        {{"COUNT(*)"}, {"1", "2", "3"}},
    };
    for (const Case& c : cases) {
        // The data file is appended after each case's own arguments.
        const ToolRun result = run(c.arguments + QStringList{QStringLiteral("--data"), sales});
        EXPECT_EQ(result.exitCode, 0) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(result.lines, c.lines) << c.arguments.join(u' ').toStdString() << "\n"
                                         << result.lines.join(u'|').toStdString();
    }
}

TEST_F(EvalCommandTest, WithoutDataEvaluatesOnce) {
    EXPECT_EQ(run({"1 + 2"}).lines, QStringList{"3"});
    // The variable is declared as title but used as Title, so names match without regard to case;
    // with no type suffix, the value is text.
    EXPECT_EQ(run({"Title + '!'", "--var", "title=Hi"}).lines, QStringList{"Hi!"});
    EXPECT_EQ(run({"N * 2", "--var", "N=21:integer"}).lines, QStringList{"42"});
    EXPECT_EQ(run({"T", "--var", "T=10:30"}).lines, QStringList{"10:30"});
    EXPECT_EQ(run({"IIF(B, 'yes', 'no')", "--var", "B=true:boolean"}).lines, QStringList{"yes"});
    EXPECT_EQ(run({"D + 1", "--var", "D=2024-01-31:date", "--format", "@D @DO4 @DR- "}).lines,
              QStringList{"2024-02-01"});
    EXPECT_EQ(run({"1 / 0"}).lines, QStringList{""}) << "a failed evaluation prints empty text";
}

// A parse error exits with 1, prints nothing on standard output and reports the parser's message
// on standard error.
TEST_F(EvalCommandTest, SyntaxErrorsExitWithStatusOne) {
    const ToolRun result = run({"(Amount", "--data", sales});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.lines.isEmpty());
    EXPECT_TRUE(result.errors.contains(QStringLiteral("')' expected but nothing found")))
        << result.errors.toStdString();

    const ToolRun unknown = run({"Nope", "--data", sales});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.errors.contains(QStringLiteral("Field 'Nope' not found")));
}

// Exit code 2 marks a malformed command line: no expression, an unknown calculation, a value that
// does not convert to its type, a --var without '=', a second expression, or --data with no file.
// A missing data file is no usage error and exits with 1.
TEST_F(EvalCommandTest, BadArgumentsAreUsageErrors) {
    EXPECT_EQ(run({}).exitCode, 2);
    EXPECT_EQ(run({"1", "--calc", "median"}).exitCode, 2);
    EXPECT_EQ(run({"1", "--var", "N=x:integer"}).exitCode, 2);
    EXPECT_EQ(run({"1", "--var", "novalue"}).exitCode, 2);
    EXPECT_EQ(run({"1", "2"}).exitCode, 2);
    EXPECT_EQ(run({"1", "--data"}).exitCode, 2);
    EXPECT_EQ(run({"1", "--data", "/nonexistent/x.csv"}).exitCode, 1);
}

} // namespace
} // namespace kw::test
