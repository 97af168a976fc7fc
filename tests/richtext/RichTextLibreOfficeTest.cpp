/*
 * Checks rich text written by LibreOffice Writer end to end: Writer converts a stored fixture to
 * RTF, ReadRichText loads it, and drawRichPage records it as an EMF page that is read back into
 * positioned text records. The assertions then check the words, fonts, alignment and order of
 * those records. Next the page is rendered to a PNG and tested for ink. Where pdftotext exists,
 * LibreOffice turns the recorded EMF into a PDF whose extracted text must still hold the words.
 * The test is skipped when soffice cannot be found, and each conversion uses a profile inside the
 * temporary directory.
 */
#include "RichTextPage.h"

#include "TestSupport.h"
#include "platform/graphics/EmfPlayer.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kw;
using namespace kw::test;

namespace {

// The fixture converted to rich text by LibreOffice Writer, in a profile of its own.
QByteArray convertWithWriter(const QString& fixture, QTemporaryDir& dir) {
    QByteArray output;
    // The profile under dir lets this run beside an open LibreOffice session or another test
    // without sharing its settings.
    const int rc = runProgram(
        QStringLiteral("soffice"),
        {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("rtf"),
         QStringLiteral("--outdir"), dir.path(), fixture},
        &output, 240000);
    // EXPECT rather than ASSERT, so the log is printed and the read below still runs; a missing
    // file then fails the startsWith check in the caller.
    EXPECT_EQ(rc, 0) << output.constData();
    // Writer names its output after the input's stem: "…/fixtures/newsletter.fodt" gives
    // "newsletter", so "newsletter.rtf" is read. The stem ends at the first dot.
    const QString baseName = fixture.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    return readFile(dir.filePath(baseName + QStringLiteral(".rtf")));
}

QImage renderPage(const QByteArray& emf, QSize size) {
    // A white background is needed so the ink test below can tell drawn text from untouched
    // pixels.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The target rectangle is the whole image. With the 800 by 1000 size used below, which is the
    // recorded page's default size, one page unit maps to one pixel.
    EmfPlayer::Play(emf, &painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace

TEST(RichTextLibreOffice, WriterDocumentKeepsWordsRunsAndParagraphs) {
    if (!haveProgram(QStringLiteral("soffice")))
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray rtf = convertWithWriter(
        sourcePath(QStringLiteral("tests/richtext/fixtures/newsletter.fodt")), dir);
    ASSERT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.left(100).constData();

    QTextDocument document;
    ASSERT_TRUE(ReadRichText(rtf, document));
    // Page settings, styles and document information of the file show nothing.
    EXPECT_EQ(plainText(document),
              QStringLiteral("Allotment Society News\n"
                             "The spring meeting moves to Thursday and the seed swap is open to "
                             "everyone who brings a labelled packet.\n"
                             "Привет соседям: плата за участок остаётся прежней.\n"
                             "The committee"));

    const QRect rect(48, 48, 420, 600);
    int reached = 0;
    const PageContent page = drawRichPage(document, rect, 0, &reached);
    // Drawing and measuring must agree on the height the document reaches.
    EXPECT_EQ(reached, MeasureRichText(document, rect.width()));

    const PageText* title = page.find(QStringLiteral("Allotment Society News"));
    const PageText* before = page.find(QStringLiteral("The spring meeting moves to"));
    const PageText* thursday = page.find(QStringLiteral("Thursday"));
    const PageText* everyone = page.find(QStringLiteral("everyone"));
    const PageText* russian = page.find(QStringLiteral("Привет"));
    const PageText* signature = page.find(QStringLiteral("The committee"));
    ASSERT_TRUE(title && before && thursday && everyone && russian && signature)
        << page.words().toStdString();

    // The title: 16 points bold, centred.
    EXPECT_TRUE(title->bold());
    // A negative font height gives the character height in pixels: 16 points at 96 per inch is
    // 21.3, rounded to 21.
    EXPECT_EQ(title->font.height, -21);
    EXPECT_NEAR(title->pos.x() + title->width / 2.0, rect.left() + rect.width() / 2.0, 2);
    // The runs of the body paragraph: 11 points, bold and italic words in records of their own.
    EXPECT_FALSE(before->bold() || before->italic());
    // 11 points at 96 per inch is 14.7 pixels, rounded to 15.
    EXPECT_EQ(before->font.height, -15);
    EXPECT_TRUE(thursday->bold());
    EXPECT_FALSE(thursday->italic());
    EXPECT_EQ(thursday->text, QStringLiteral("Thursday"));
    EXPECT_TRUE(everyone->italic());
    EXPECT_FALSE(everyone->bold());
    EXPECT_EQ(everyone->text, QStringLiteral("everyone"));
    EXPECT_EQ(before->pos.x(), rect.left());
    EXPECT_EQ(thursday->pos.y(), before->pos.y());
    EXPECT_GT(thursday->pos.x(), before->right());
    // The signature: right aligned, after the space before it.
    EXPECT_NEAR(signature->right(), rect.right() + 1, 2);
    // Paragraphs in order, top to bottom, inside the rectangle.
    EXPECT_GT(before->pos.y(), title->pos.y());
    EXPECT_GT(russian->pos.y(), everyone->pos.y());
    // The margin of 15, one body line height, shows that the paragraph spacing before the
    // signature was applied.
    EXPECT_GT(signature->pos.y(), russian->pos.y() + 15);
    EXPECT_EQ(russian->pos.x(), rect.left());
    for (const PageText& t : page.texts) {
        EXPECT_GE(t.pos.x(), rect.left()) << t.text.toStdString();
        EXPECT_LE(t.right(), rect.right() + 1) << t.text.toStdString();
    }

    // The page as an image, to look at; something is drawn where the title is.
    const QImage image = renderPage(page.emf, QSize(800, 1000)).copy(0, 0, 520, 300);
    image.save(binaryPath(QStringLiteral("richtext-newsletter.png")));
    bool ink = false;
    // The row 10 pixels below the title's top edge passes through the glyphs of a 21 pixel font,
    // and a pixel darker than mid grey counts as ink.
    for (int x = title->pos.x(); x < title->right() && !ink; ++x)
        ink = qGray(image.pixel(x, title->pos.y() + 10)) < 128;
    EXPECT_TRUE(ink);

    // The recorded page read by LibreOffice again: its words come out as text.
    if (!haveProgram(QStringLiteral("pdftotext")))
        return;
    const QString emfPath = dir.filePath(QStringLiteral("page.emf"));
    QFile emfFile(emfPath);
    ASSERT_TRUE(emfFile.open(QIODevice::WriteOnly));
    emfFile.write(page.emf);
    emfFile.close();
    QByteArray output;
    ASSERT_EQ(runProgram(QStringLiteral("soffice"),
                         {QStringLiteral("-env:UserInstallation=file://") +
                              dir.filePath(QStringLiteral("profile")),
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                          QStringLiteral("pdf"), QStringLiteral("--outdir"), dir.path(), emfPath},
                         &output, 240000),
              0)
        << output.constData();
    const QString txt = dir.filePath(QStringLiteral("page.txt"));
    ASSERT_EQ(runProgram(QStringLiteral("pdftotext"),
                         {QStringLiteral("-layout"), dir.filePath(QStringLiteral("page.pdf")), txt},
                         &output),
              0);
    // simplified() collapses the spacing from -layout and line breaks, so phrases still match when
    // PDF text runs are laid out with extra blanks.
    const QString text = QString::fromUtf8(readFile(txt)).simplified();
    for (const char* words : {"Allotment Society News", "The spring meeting moves to Thursday",
                              "open to everyone who brings", "The committee"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(words))) << words << "\n"
                                                               << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Привет соседям"))) << text.toStdString();
}
