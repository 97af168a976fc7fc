#include "SamplePage.h"

#include "TestSupport.h"

#include "platform/graphics/Metafile.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kw;

TEST(EmfTool, ListsRecordsAndRendersThePicture) {
    const QString tool = kw::test::binaryPath(QStringLiteral("bin/kwreport"));
    if (!QFile::exists(tool))
        GTEST_SKIP() << "the kwreport tool is not built";
    QTemporaryDir dir;
    const QString emf = dir.filePath(QStringLiteral("page.emf"));
    {
        TMetafile mf;
        mf.SetWidth(600);
        mf.SetHeight(500);
        {
            TMetafileCanvas canvas(&mf, nullptr, QStringLiteral("KwReport"),
                                   QStringLiteral("Tool"));
            kw::test::drawSamplePage(canvas);
        }
        mf.SaveToFile(emf);
    }
    QByteArray output;
    ASSERT_EQ(kw::test::runProgram(tool, {QStringLiteral("emf"), emf}, &output), 0)
        << output.constData();
    const QString listing = QString::fromUtf8(output);
    EXPECT_TRUE(listing.contains(QStringLiteral("EMR_HEADER"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("EMR_EXTTEXTOUTW")));
    EXPECT_TRUE(listing.contains(QStringLiteral("\"Отчёт о продажах\"")));
    EXPECT_TRUE(listing.contains(QStringLiteral("EMR_STRETCHDIBITS")));
    EXPECT_TRUE(listing.contains(QStringLiteral("KwReport|Tool")));

    const QString png = dir.filePath(QStringLiteral("page.png"));
    ASSERT_EQ(kw::test::runProgram(tool,
                                   {QStringLiteral("emf"), emf, QStringLiteral("--png"), png,
                                    QStringLiteral("--zoom"), QStringLiteral("50")},
                                   &output),
              0)
        << output.constData();
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(300, 250));

    // A file that is no picture fails with a message.
    const QString bad = dir.filePath(QStringLiteral("bad.emf"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all, not even close");
    file.close();
    EXPECT_EQ(kw::test::runProgram(tool, {QStringLiteral("emf"), bad}, &output), 1);
    EXPECT_EQ(kw::test::runProgram(tool, {QStringLiteral("emf")}, &output), 2);
}
