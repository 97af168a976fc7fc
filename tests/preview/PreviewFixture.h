#pragma once

#include "platform/classes/Registry.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"
#include "preview/Preview.h"
#include "print/PrintKw.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace kw::test {

// A small document for the preview: Pages pages in Bars bars, 794 × 1123 page units each;
// each page's lines are given by a function of (page, bar).
class LinesReport : public TKwPrintComponent {
public:
    using LinesOf = std::function<QStringList(int Page, int Bar)>;

    LinesReport(int Pages, int Bars, LinesOf Lines = {})
        : m_pages(Pages), m_bars(Bars), m_lines(std::move(Lines)) {
        SetAnimatedStatus(false);
    }

    int Generated = 0;
    bool AlwaysWriteAdvances = false;

    void Generate() override {
        TKwPrintComponent::Generate();
        ++Generated;
        BeginDoc();
        for (int bar = 0; bar < m_bars; ++bar) {
            for (int page = 0; page < m_pages; ++page) {
                StartPage(bar > 0 && page == 0);
                TCanvas* canvas = Canvas();
                if (AlwaysWriteAdvances)
                    static_cast<TMetafileCanvas*>(canvas)->SetAlwaysWriteAdvances(true);
                canvas->Font()->SetName(QStringLiteral("Arial"));
                canvas->Font()->SetSize(10);
                const QStringList lines =
                    m_lines
                        ? m_lines(page, bar)
                        : QStringList{QStringLiteral("Page %1 bar %2").arg(page + 1).arg(bar + 1)};
                for (int i = 0; i < lines.size(); ++i)
                    canvas->TextOut(60, 60 + 20 * i, lines[i]);
            }
        }
        EndDoc();
        // One geometry whatever the printer's resolution makes of A4 and its margins.
        for (const auto& info : Pages()) {
            info->SetPageWidth(794);
            info->SetPageHeight(1123);
            info->LeftMargin = info->RightMargin = info->TopMargin = info->BottomMargin = 40;
        }
    }

private:
    int m_pages;
    int m_bars;
    LinesOf m_lines;
};

// Points the user's registry of the process at a file of its own for as long as it lives,
// so that what a preview window remembers stays within a test.
class RegistrySandbox {
public:
    RegistrySandbox() : m_before(TRegistry::StorageFile()) {
        TRegistry::SetStorageFile(m_dir.filePath(QStringLiteral("registry.ini")));
    }
    ~RegistrySandbox() { TRegistry::SetStorageFile(m_before); }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

private:
    QString m_before;
    QTemporaryDir m_dir;
};

// A preview window on a LinesReport, with its own registry, shown at a chosen client size.
class PreviewWindowTest : public ::testing::Test {
protected:
    PreviewWindowTest(int Pages, int Bars, LinesReport::LinesOf Lines)
        : report(Pages, Bars, std::move(Lines)) {
        report.Prepare();
    }

    // Shows the window with a preview client area of Client (without its scroll bar).
    void open(QSize client = QSize(700, 500)) {
        window.SetReport(&report);
        window.resize(800, 600);
        window.show();
        window.KwRPreview->SetZoom(10);
        QApplication::processEvents();
        const QSize now = window.KwRPreview->viewport()->size();
        window.resize(window.size() + client - now);
        QApplication::processEvents();
        window.FormActivate();
    }

    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* to = nullptr) {
        QKeyEvent press(QEvent::KeyPress, k, modifiers);
        QApplication::sendEvent(to ? to : window.KwRPreview, &press);
    }

    RegistrySandbox registry; // first: the window reads it
    LinesReport report;
    TfrmKwPreview window;
};

} // namespace kw::test
