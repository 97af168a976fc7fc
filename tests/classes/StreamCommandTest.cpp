// The "kwreport stream" command, run as a program.

#include "TestClasses.h"
#include "TestSupport.h"

#include "platform/classes/StreamText.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw {
namespace {

class StreamCommand : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestClasses();
        m_tool = test::binaryPath(QStringLiteral("bin/kwreport"));
        if (!QFileInfo::exists(m_tool))
            GTEST_SKIP() << "the kwreport tool is not built in this tree";
        ASSERT_TRUE(m_dir.isValid());
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    int run(const QStringList& args, QByteArray* output) {
        return test::runProgram(m_tool, QStringList{QStringLiteral("stream")} + args, output);
    }

    QString m_tool;
    QTemporaryDir m_dir;
};

TEST_F(StreamCommand, PrintsAStreamAndTheStreamOfAReportDefinitionFile) {
    TTestComponent root;
    root.SetName(QStringLiteral("Report1"));
    root.SetCaption(QStringLiteral("Отчёт"));
    new TTestBox(&root);
    const QByteArray stream = WriteComponentToBytes(&root);
    const QString expected = ObjectBinaryToText(stream);

    QByteArray output;
    EXPECT_EQ(run({writeFile(QStringLiteral("plain.bin"), stream)}, &output), 0);
    EXPECT_TRUE(QString::fromUtf8(output).contains(expected)) << output.toStdString();

    // Header length, header text, resource header, stream.
    for (const QByteArray& header : {QByteArray("KwReport 1.0"), QByteArray()}) {
        QByteArray file;
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadWrite);
        const qint32 n = qint32(header.size());
        buffer.write(reinterpret_cast<const char*>(&n), 4);
        buffer.write(header);
        WriteComponentResource(&buffer, QStringLiteral("TTestComponent"), &root);
        output.clear();
        EXPECT_EQ(run({writeFile(QStringLiteral("report.kwr"), file)}, &output), 0);
        EXPECT_TRUE(QString::fromUtf8(output).contains(expected)) << output.toStdString();
    }
}

TEST_F(StreamCommand, ReportsBadFilesAndArguments) {
    QByteArray output;
    EXPECT_EQ(
        run({writeFile(QStringLiteral("bad.kwr"), QByteArray::fromHex("00000000fe0a00"))}, &output),
        1);
    EXPECT_TRUE(output.contains("Invalid stream format")) << output.toStdString();
    output.clear();
    EXPECT_EQ(run({m_dir.filePath(QStringLiteral("missing.kwr"))}, &output), 1);
    EXPECT_TRUE(output.contains("cannot open")) << output.toStdString();
    EXPECT_EQ(run({}, &output), 2);
    output.clear();
    EXPECT_EQ(run({QStringLiteral("--help")}, &output), 0);
    EXPECT_TRUE(output.contains("Usage: kwreport stream FILE"));
}

} // namespace
} // namespace kw
