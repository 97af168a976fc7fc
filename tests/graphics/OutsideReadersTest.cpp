#include "SamplePage.h"

#include "TestSupport.h"

#include "platform/graphics/Metafile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kw;

namespace {

void writeSamplePage(const QString& path, bool enhanced) {
    TMetafile mf;
    mf.SetWidth(600);
    mf.SetHeight(500);
    {
        TMetafileCanvas canvas(&mf, nullptr, QStringLiteral("KwReport"), QStringLiteral("Sample"));
        kw::test::drawSamplePage(canvas);
    }
    mf.SetEnhanced(enhanced);
    mf.SaveToFile(path);
}

} // namespace

TEST(OutsideReaders, LibreOfficeReadsTheTextsOfAnEmfPage) {
    if (!kw::test::haveProgram(QStringLiteral("soffice")) ||
        !kw::test::haveProgram(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "LibreOffice (soffice) or pdftotext is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emf = dir.filePath(QStringLiteral("page.emf"));
    writeSamplePage(emf, true);
    QByteArray output;
    const int rc = kw::test::runProgram(
        QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
         QStringLiteral("--outdir"), dir.path(), emf},
        &output, 240000);
    ASSERT_EQ(rc, 0) << output.constData();
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << output.constData();
    const QString txt = dir.filePath(QStringLiteral("page.txt"));
    ASSERT_EQ(kw::test::runProgram(QStringLiteral("pdftotext"), {pdf, txt}, &output), 0);
    const QString text = QString::fromUtf8(kw::test::readFile(txt));
    EXPECT_TRUE(text.contains(QStringLiteral("Quarterly sales report"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Отчёт о продажах"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Итого"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total for the year"))) << text.toStdString();
}

TEST(OutsideReaders, Wmf2svgReadsTheWmfPage) {
    if (!kw::test::haveProgram(QStringLiteral("wmf2svg")))
        GTEST_SKIP() << "wmf2svg (libwmf) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wmf = dir.filePath(QStringLiteral("page.wmf"));
    writeSamplePage(wmf, false);
    const QByteArray bytes = kw::test::readFile(wmf);
    ASSERT_GE(bytes.size(), 22);
    EXPECT_EQ(bytes.left(4).toHex(), QByteArray("d7cdc69a"));
    const QString svg = dir.filePath(QStringLiteral("page.svg"));
    QByteArray output;
    ASSERT_EQ(
        kw::test::runProgram(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), svg, wmf}, &output),
        0)
        << output.constData();
    const QString text = QString::fromUtf8(kw::test::readFile(svg));
    // The reader may place a text as one element or character by character: compare the
    // characters of all text elements without blanks.
    QString characters;
    const QRegularExpression element(QStringLiteral(">([^<]*)</text>"));
    for (auto it = element.globalMatch(text); it.hasNext();)
        characters += it.next().captured(1);
    characters.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(characters.contains(QStringLiteral("Quarterlysalesreport")))
        << characters.toStdString();
    EXPECT_TRUE(characters.contains(QStringLiteral("Totalfortheyear"))) << characters.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<polygon")) ||
                text.contains(QStringLiteral("<path")));
    EXPECT_TRUE(text.contains(QStringLiteral("<ellipse")) ||
                text.contains(QStringLiteral("<path")));
    EXPECT_TRUE(text.contains(QStringLiteral("<image")) || text.contains(QStringLiteral("image")));
}

TEST(OutsideReaders, WmfHeaderChecksum) {
    TMetafile mf;
    mf.SetWidth(794);
    mf.SetHeight(1123);
    {
        TMetafileCanvas canvas(&mf, nullptr);
        canvas.TextOut(10, 10, QStringLiteral("x"));
    }
    const QByteArray wmf = mf.ToWmf();
    ASSERT_GE(wmf.size(), 40);
    const auto word = [&](int i) {
        return quint16(quint8(wmf[i * 2]) | (quint8(wmf[i * 2 + 1]) << 8));
    };
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= word(i);
    EXPECT_EQ(word(10), checksum);
    EXPECT_EQ(word(5), 794);  // right of the bounding box
    EXPECT_EQ(word(6), 1123); // bottom
    EXPECT_EQ(word(7), 96);   // units per inch
    // Metafile header: memory metafile, 9 words, version 3.0, size in words.
    EXPECT_EQ(word(11), 1);
    EXPECT_EQ(word(12), 9);
    EXPECT_EQ(word(13), 0x0300);
    EXPECT_EQ(quint32(word(14)) | (quint32(word(15)) << 16), quint32((wmf.size() - 22) / 2));
    // Reading the Windows metafile back gives a picture with the text.
    TMetafile back;
    QBuffer buffer;
    buffer.setData(wmf);
    buffer.open(QIODevice::ReadOnly);
    back.LoadFromStream(&buffer);
    EXPECT_FALSE(back.Enhanced());
    EXPECT_EQ(back.Width(), 794);
    EXPECT_EQ(back.Height(), 1123);
    QStringList texts;
    EnumEnhMetaFile(back.Data(), [&](EmfHandleTable&, const EmfRecord& r) {
        EmfText t;
        if (readText(r, &t))
            texts << t.Text;
        return true;
    });
    EXPECT_EQ(texts, QStringList{QStringLiteral("x")});
}
