// The designer's dialogs in every language: each caption fits the control that shows it.
// With KW_DIALOG_SHOTS set to a folder, every page of every dialog is also written there as
// a picture (dialog-language-page.png) to be looked at.

#include "DialogTestSupport.h"
#include "designer/ExpBuilder.h"
#include "designer/FormatForm.h"
#include "platform/data/MemoryDataSet.h"
#include "report/KwRBase.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kw;

namespace {

const char* const languageCodes[LanguageCount] = {"en", "ru", "uk", "de", "fr", "es"};

// The captions of a page that do not fit their control: labels, buttons and group titles
// narrower than their text needs.
QStringList clippedCaptions(QWidget& page) {
    QStringList clipped;
    for (QWidget* w : page.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&page))
            continue;
        QString text;
        int needed = 0;
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
            text = label->text();
            needed = label->minimumSizeHint().width();
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            // A push button's size hint has a minimum width of its own; the text is what
            // has to fit.
            text = push->text();
            needed =
                push->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 6;
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            needed = button->sizeHint().width();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            text = group->title();
            needed = group->fontMetrics().horizontalAdvance(text) + 16;
        }
        if (!text.isEmpty() && w->width() < needed)
            clipped << QStringLiteral("'%1' %2 < %3").arg(text).arg(w->width()).arg(needed);
    }
    return clipped;
}

// Shows Dialog offscreen, then checks (and with KW_DIALOG_SHOTS writes) every page of each
// tab widget in turn.
void checkDialog(QDialog& Dialog, const QString& Name) {
    Dialog.show();
    Dialog.layout()->activate();
    const QString shots = qEnvironmentVariable("KW_DIALOG_SHOTS");
    QList<std::pair<QTabWidget*, int>> pages{{nullptr, 0}};
    for (QTabWidget* tabs : Dialog.findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                pages.append({tabs, i});
    for (const auto& [tabs, index] : pages) {
        if (tabs)
            tabs->setCurrentIndex(index);
        Dialog.layout()->activate();
        const QString page = tabs ? QStringLiteral("%1-%2").arg(tabs->objectName()).arg(index)
                                  : QStringLiteral("first");
        SCOPED_TRACE(page.toStdString());
        EXPECT_EQ(clippedCaptions(Dialog).join(QStringLiteral("; ")).toStdString(), "");
        if (!shots.isEmpty())
            Dialog.grab().save(QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(Name, page)));
    }
    Dialog.hide();
}

} // namespace

TEST(DialogLayout, FormatDialogCaptionsFitInEveryLanguage) {
    for (int language = 0; language < LanguageCount; ++language) {
        SCOPED_TRACE(languageCodes[language]);
        for (int category = 1; category <= 3; ++category) {
            TfrmFormat form;
            form.ApplyLanguage(TKwRLangID(language));
            form.SetCategory(category);
            form.cbCurrencySign->setChecked(category == 2);
            form.pcFormat->setObjectName(QStringLiteral("category%1").arg(category));
            checkDialog(form,
                        QStringLiteral("format-%1").arg(QLatin1String(languageCodes[language])));
        }
    }
}

TEST(DialogLayout, ExpressionBuilderCaptionsFitInEveryLanguage) {
    auto report = std::make_unique<TKwReport>();
    auto* orders = new TMemoryDataSet(report.get());
    orders->SetName(QStringLiteral("Orders"));
    orders->AddField(QStringLiteral("Qty"), ftInteger);
    orders->Open();
    orders->AppendRecord({Variant::fromInteger(7)});
    const TDataSetList dataSets{orders};
    for (int language = 0; language < LanguageCount; ++language) {
        SCOPED_TRACE(languageCodes[language]);
        TfrmExpBuilder form;
        form.Prepare(QStringLiteral("Qty * 2 + "), TKwRLangID(language), &dataSets,
                     report->Variables());
        form.ChooseType(4);
        form.ChooseSubtype(2);
        checkDialog(form,
                    QStringLiteral("expbuilder-%1").arg(QLatin1String(languageCodes[language])));
        // The names of the kinds of items are shown whole.
        form.show();
        form.layout()->activate();
        EXPECT_GE(form.lbType->viewport()->width(), form.lbType->sizeHintForColumn(0));
        for (int type = 0; type < form.lbType->count(); ++type) {
            form.ChooseType(type);
            EXPECT_GE(form.lbSubType->viewport()->width(), form.lbSubType->sizeHintForColumn(0))
                << type;
        }
        form.hide();
    }
}
