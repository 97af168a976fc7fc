// Report definition files against the Free Pascal RTL's component streaming: its reader
// reads what we write, and what its writer writes (with classes of the same published
// properties) we read and render.

#include "ReportFixture.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace kw {
namespace {

class FreePascal : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!test::haveProgram(QStringLiteral("fpc")))
            return;
        s_dir = new QTemporaryDir;
        for (const char* program :
             {"tests/classes/fpc/bintotext.pas", "tests/report/fpc/writekwr.pas"}) {
            const QString source = test::sourcePath(QString::fromLatin1(program));
            const QString name = QFileInfo(source).baseName();
            QByteArray output;
            const int rc = test::runProgram(QStringLiteral("fpc"),
                                            {QStringLiteral("-FU") + s_dir->path(),
                                             QStringLiteral("-o") + s_dir->filePath(name), source},
                                            &output);
            if (rc != 0)
                s_buildLog += output;
        }
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        if (!test::haveProgram(QStringLiteral("fpc")))
            GTEST_SKIP() << "fpc (Free Pascal) is not installed";
        ASSERT_TRUE(s_buildLog.isEmpty()) << s_buildLog.toStdString();
    }
    static QString program(const char* name) { return s_dir->filePath(QString::fromLatin1(name)); }

    static QTemporaryDir* s_dir;
    static QByteArray s_buildLog;
};

QTemporaryDir* FreePascal::s_dir = nullptr;
QByteArray FreePascal::s_buildLog;

TEST_F(FreePascal, ReadsTheComponentStreamOfOurFiles) {
    test::ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 1));
    auto* detail = s.band(btDetail);
    auto* value = test::ReportSetup::expression(detail, QStringLiteral("Name"));
    value->Calculation()->SetCalcType(ctSum);
    value->HighLights()->Add()->SetExpression(QStringLiteral("N > 1"));
    auto* rect = detail->AddControl<TKwRRectangle>();
    rect->SetLineStyle(lsDouble);
    const QString path = s_dir->filePath(QStringLiteral("ours.kwr"));
    s.report->SaveReportToFile(path);
    // The stream part of the file, as the other reader sees it.
    const QByteArray file = test::readFile(path);
    const qint32 n = qFromLittleEndian<qint32>(file.constData());
    const qsizetype nameEnd = file.indexOf('\0', 4 + n + 3);
    const QByteArray stream = file.mid(nameEnd + 1 + 2 + 4);
    const QString streamPath = s_dir->filePath(QStringLiteral("ours.bin"));
    QFile out(streamPath);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(stream);
    out.close();
    QByteArray text;
    ASSERT_EQ(test::runProgram(program("bintotext"), {streamPath}, &text), 0) << text.toStdString();
    const QString t = QString::fromUtf8(text);
    for (const char* expected :
         {"object Report1: TKwReport", "DataSet = Numbers", "object TKwRBand",
          "BandType = btDetail", "object TKwRExpression", "Expression = 'Name'",
          "Calculation.CalcType = ctSum", "HighLights = <", "Expression = 'N > 1'",
          "object TKwRRectangle", "LineStyle = lsDouble", "Font.Name = 'Arial'"})
        EXPECT_TRUE(t.contains(QString::fromLatin1(expected))) << expected << "\n"
                                                               << t.toStdString();
}

TEST_F(FreePascal, ItsFilesLoadAndRender) {
    const QString path = s_dir->filePath(QStringLiteral("theirs.kwr"));
    QByteArray log;
    ASSERT_EQ(test::runProgram(program("writekwr"), {path}, &log), 0) << log.toStdString();
    test::ReportSetup s;
    auto* data = test::numbers(s.owner.get(), 3);
    s.report->LoadReportFromFile(path);
    // The file names no data set.
    EXPECT_EQ(s.report->DataSet(), nullptr);
    s.report->SetDataSet(data);
    ASSERT_EQ(s.report->BandCount(), 2);
    EXPECT_EQ(s.report->Bands(1)->BandType(), btDetail);
    EXPECT_EQ(s.report->Bands(1)->ControlCount(), 2);
    EXPECT_EQ(s.report->Bands(1)->Control(1)->Alignment(), taRightJustify);
    s.report->Generate();
    QStringList texts = test::textsOf(*s.report);
    for (QString& t : texts)
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    EXPECT_EQ(texts,
              (QStringList{"Written by Free Pascal", "Item 1", "3", "Item 2", "6", "Item 3", "9"}));
    // The number is right-aligned within its element at 300.
    const test::PageText three = test::findText(*s.report, QStringLiteral("3"));
    EXPECT_GT(three.at.x(), 300 + 100);
}

} // namespace
} // namespace kw
