// The language choices of the demonstration programs: each lists every language of the
// library, a language code (as --language gives it) checks the choice of that name, and the
// preview window then speaks that language.
#include "DemoTestSupport.h"

#include "DemoSupport.h"
#include "cubedemo/MainForm.h"
#include "gridlistdemo/MainForm.h"
#include "reportdemo/MainForm.h"

#include "lang/KwLang.h"
#include "lang/TextIds.h"
#include "preview/Preview.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace kwdemo::test {
namespace {

using namespace kw;

struct LanguageCase {
    const char* code;
    TKwRLangID language;
    const char* name; // the caption of its choice in the programs
};

const LanguageCase languageCases[] = {
    {"en", lnEnglish, "English"}, {"ru", lnRussian, "Russian"}, {"uk", lnUkrainian, "Ukrainian"},
    {"de", lnGerman, "German"},   {"fr", lnFrench, "French"},   {"es", lnSpanish, "Spanish"},
};

// What the standard preview window shows: its caption and the label before the page number.
struct PreviewTexts {
    QString caption;
    QString pageLabel;
};

PreviewTexts previewTexts(const std::function<void()>& preview) {
    PreviewTexts shown;
    DialogHook hook([&](QDialog& dialog) {
        if (auto* window = qobject_cast<TfrmKwPreview*>(&dialog)) {
            window->FormActivate();
            shown.caption = window->windowTitle();
            shown.pageLabel = window->lblPages->text();
        }
        dialog.reject();
    });
    preview();
    return shown;
}

void expectPreviewIn(const PreviewTexts& shown, TKwRLangID language) {
    EXPECT_TRUE(shown.caption.startsWith(LoadLangString(language, text::PreviewCaption)))
        << shown.caption.toStdString();
    EXPECT_EQ(shown.pageLabel, LoadLangString(language, text::PageNumberLabel));
    // Every language has texts of its own for the window.
    if (language != lnEnglish) {
        EXPECT_NE(shown.caption, LoadLangString(lnEnglish, text::PreviewCaption));
        EXPECT_NE(shown.pageLabel, LoadLangString(lnEnglish, text::PageNumberLabel));
    }
}

TEST(DemoLanguages, ChoicesNameEveryLanguage) {
    QStringList names;
    for (const LanguageCase& c : languageCases)
        names << QString::fromLatin1(c.name);

    cube::TfrmMain cube;
    QStringList items;
    for (QAction* item : cube.miLanguages)
        items << item->text().remove(QLatin1Char('&'));
    EXPECT_EQ(items, names);
    EXPECT_EQ(cube.miAutoDetect->text().remove(QLatin1Char('&')), QStringLiteral("Auto detect"));

    report::TfrmMain reportDemo;
    QStringList reportItems;
    for (QAction* item : reportDemo.miLanguages)
        reportItems << item->text().remove(QLatin1Char('&'));
    EXPECT_EQ(reportItems, names);

    gridlist::TfrmMain gridlist;
    QStringList buttons;
    for (QAbstractButton* button : gridlist.LanguageButtons->buttons())
        buttons << button->text();
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Autodetect")} + names);
    // Every choice fits the group box.
    for (QAbstractButton* button : gridlist.LanguageButtons->buttons()) {
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
        EXPECT_TRUE(gridlist.rgLanguage->rect().contains(button->geometry()))
            << button->text().toStdString();
    }
}

TEST(DemoLanguages, CodeChoosesItsLanguageAndThePreviewSpeaksIt) {
    for (const LanguageCase& c : languageCases) {
        SCOPED_TRACE(c.code);
        const auto language = LanguageFromCode(QString::fromLatin1(c.code));
        ASSERT_TRUE(language);
        ASSERT_EQ(*language, c.language);
        {
            SCOPED_TRACE("cubedemo");
            cube::TfrmMain form;
            form.SelectLanguage(*language);
            ASSERT_EQ(form.CheckedLanguage(), int(c.language));
            EXPECT_EQ(form.miLanguages[form.CheckedLanguage()]->text().remove(QLatin1Char('&')),
                      QString::fromLatin1(c.name));
            const PreviewTexts shown = previewTexts([&] { form.Preview(); });
            EXPECT_EQ(form.KwPrintDecisionGrid->CurrentLanguage(), c.language);
            expectPreviewIn(shown, c.language);
        }
        {
            SCOPED_TRACE("gridlistdemo");
            gridlist::TfrmMain form;
            form.SelectLanguage(int(*language) + 1);
            ASSERT_NE(form.LanguageButtons->checkedButton(), nullptr);
            EXPECT_EQ(form.LanguageButtons->checkedButton()->text(), QString::fromLatin1(c.name));
            form.SelectReport(gridlist::riStringGrid);
            const PreviewTexts shown = previewTexts([&] { form.Preview(); });
            EXPECT_EQ(form.Component(gridlist::riStringGrid)->CurrentLanguage(), c.language);
            expectPreviewIn(shown, c.language);
        }
    }
}

} // namespace
} // namespace kwdemo::test
