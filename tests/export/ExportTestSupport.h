#pragma once

#include "TestSupport.h"
#include "export/KwRExprt.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/Metafile.h"
#include "print/PrintKw.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace kw::exporttest {

// One text drawn on a page: its reference point (top left), text and font.
struct Cell {
    int x = 0;
    int y = 0;
    QString text;
    QString font = QStringLiteral("Arial");
    int size = 10;
    bool bold = false;
    TColor color = clBlack;
    TColor background = clWhite;
    int angle = 0; // tenths of a degree
};

// A print component whose pages hold the texts it is given, and optionally a frame line and
// a filled box, so the picture filters have more than text to copy.
class CellReport : public TKwPrintComponent {
public:
    // pages[bar][page]: the cells of that page picture.
    std::vector<std::vector<std::vector<Cell>>> bars;
    bool shapes = false;

    CellReport() { SetAnimatedStatus(false); }

    void Generate() override {
        TKwPrintComponent::Generate();
        BeginDoc();
        for (std::size_t b = 0; b < bars.size(); ++b) {
            for (std::size_t p = 0; p < bars[b].size(); ++p) {
                StartPage(b > 0 && p == 0);
                TCanvas* canvas = Canvas();
                if (shapes) {
                    canvas->Pen()->SetColor(clBlue);
                    canvas->Pen()->SetWidth(2);
                    canvas->MoveTo(20, 20);
                    canvas->LineTo(300, 20);
                    canvas->Brush()->SetColor(TColor(0x00FFFF)); // yellow
                    canvas->FillRect(QRect(20, 30, 100, 40));
                }
                for (const Cell& c : bars[b][p]) {
                    canvas->Font()->SetName(c.font);
                    canvas->Font()->SetSize(c.size);
                    canvas->Font()->SetStyle(c.bold ? TFontStyles(fsBold) : TFontStyles());
                    canvas->Font()->SetColor(c.color);
                    canvas->Font()->SetOrientation(c.angle);
                    canvas->Brush()->SetColor(c.background);
                    canvas->TextOut(c.x, c.y, c.text);
                }
            }
        }
        EndDoc();
    }
};

// The export filters registered for the tests of one suite, removed again afterwards.
class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        RegisterExportFilters();
        previousCodePage = ansiCodePage();
        setAnsiCodePage(1252);
    }
    void TearDown() override {
        setAnsiCodePage(previousCodePage);
        UnregisterExportFilters();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    template <class T>
    QStringList run(TKwPrintBaseComponent& report, const QString& name, bool separate = false,
                    QStringList pages = {}) {
        if (pages.isEmpty())
            for (int p = 1; p <= report.GetPageCount(); ++p)
                pages << QString::number(p);
        return ExportPages(report, path(name), separate, classOf<T>(), pages);
    }

    // Writes the collected items of a filter directly.
    template <class T>
    QByteArray write(T& filter, const QString& name = QStringLiteral("out.bin")) {
        filter.SaveToFile(path(name));
        return test::readFile(path(name));
    }

    QTemporaryDir dir;
    int previousCodePage = 1252;
};

// Adds an item to a collecting filter as if a text record had been replayed.
inline TKwRERecord& addItem(TKwRExportAttributes& filter, int left, int top, const QString& text,
                            const QString& font = QStringLiteral("Arial"), int size = 10) {
    auto item = std::make_unique<TKwRERecord>();
    item->Left = left;
    item->Top = top;
    item->Width = 40;
    item->Height = 16;
    item->Text = text;
    item->Font()->SetName(font);
    item->Font()->SetSize(size);
    item->Font()->SetColor(clBlack);
    filter.Items.push_back(std::move(item));
    return *filter.Items.back();
}

// Runs LibreOffice on files (one start for all of them) with a private profile; the files
// it wrote, by the input's base name, in outDir.
inline bool convertWithOffice(const QStringList& files, const QString& filter,
                              const QString& outDir, QByteArray* output = nullptr) {
    QStringList args{QStringLiteral("-env:UserInstallation=file://") + outDir +
                         QStringLiteral("/profile"),
                     QStringLiteral("--headless"),
                     QStringLiteral("--convert-to"),
                     filter,
                     QStringLiteral("--outdir"),
                     outDir};
    args += files;
    return test::runProgram(QStringLiteral("soffice"), args, output, 240000) == 0;
}

} // namespace kw::exporttest
