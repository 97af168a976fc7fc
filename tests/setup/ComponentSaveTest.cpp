// Save of a print component through its setup dialog: the prepared-report file it writes,
// the export run it starts, and nothing on Cancel.
#include "SetupTestSupport.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"
#include "print/PrintKw.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace kw::setuptest {
namespace {

// Page n shows "Page n".
class PagesComponent : public TKwPrintBaseComponent {
    Q_OBJECT
public:
    int pages = 3;

    PagesComponent() { SetAnimatedStatus(false); }

    void Generate() override {
        TKwPrintBaseComponent::Generate();
        BeginDoc();
        for (int page = 0; page < pages; ++page) {
            StartPage(false);
            Canvas()->TextOut(100, 200, QStringLiteral("Page %1").arg(page + 1));
        }
        EndDoc();
    }
};

class ComponentSave : public SetupFixture {
protected:
    void SetUp() override {
        SetupFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        report.Prepare();
    }

    QTemporaryDir dir;
    PagesComponent report;
};

TEST_F(ComponentSave, PreparedReportTypeWritesTheWholeStore) {
    const QString file = dir.filePath(QStringLiteral("doc.pgx"));
    QString caption;
    SetDialogTestHook([&](QDialog& dialog) {
        auto& setup = dynamic_cast<TfrmPrintSetup&>(dialog);
        caption = setup.cbExportType->itemText(0);
        setup.rbOdd->setChecked(true); // disabled for this type: no effect
        setup.edFileName->setText(file);
        setup.btnOk->click();
    });
    report.Language()->SetLanguageID(lnGerman);
    report.Save();
    EXPECT_EQ(caption, "Erstellt mit KwReport");
    ASSERT_TRUE(QFile::exists(file));

    PagesComponent loaded;
    loaded.LoadFromFile(file);
    ASSERT_EQ(loaded.GetPageCount(), 3);
    ASSERT_EQ(loaded.Pages().Count(), report.Pages().Count());
    for (int i = 0; i < report.Pages().Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.Pages()[i]->Metafile()->Data(), report.Pages()[i]->Metafile()->Data());
    }
}

TEST_F(ComponentSave, CancelWritesNothing) {
    const QString file = dir.filePath(QStringLiteral("never.pgx"));
    SetDialogTestHook([&](QDialog& dialog) {
        auto& setup = dynamic_cast<TfrmPrintSetup&>(dialog);
        setup.edFileName->setText(file);
        setup.btnCancel->click();
    });
    report.Save();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ComponentSave, FilterTypeHandsTheComponentAndItsPagesToTheExportRun) {
    registerFilters();
    TComponent* seen = nullptr;
    QStringList pages;
    QString file;
    SetExportRunner([&](TComponent& c, const QString& name, bool, const TPersistentClass&,
                        const QStringList& list) {
        seen = &c;
        file = name;
        pages = list;
    });
    report.SetCurPage(1);
    SetDialogTestHook([](QDialog& dialog) {
        auto& setup = dynamic_cast<TfrmPrintSetup&>(dialog);
        setup.cbExportType->setCurrentIndex(setup.cbExportType->count() - 2); // text
        setup.rbCurrent->setChecked(true);
        setup.btnOk->click();
    });
    report.Save();
    EXPECT_EQ(seen, &report);
    EXPECT_EQ(file, saved("REPORT.TXT"));
    EXPECT_EQ(pages, QStringList({"2"}));
}

} // namespace
} // namespace kw::setuptest

#include "ComponentSaveTest.moc"
