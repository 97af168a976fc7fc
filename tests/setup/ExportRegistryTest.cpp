// The export-filter registry: order, replacement, removal, texts per language, lookup of
// the filter class and the installed export run.
#include "SetupTestSupport.h"

#include "platform/classes/ClassRegistry.h"

namespace kw::setuptest {
namespace {

using ExportRegistry = SetupFixture;

QStringList registeredNames() {
    QStringList names;
    for (const TKwRRegisterExport& entry : ExportFilters())
        if (entry.ClassName.startsWith(QStringLiteral("TTest")))
            names << entry.ClassName;
    return names;
}

TEST_F(ExportRegistry, KeepsRegistrationOrderAndReplacesAnEntryOfTheSameClass) {
    registerFilters();
    EXPECT_EQ(registeredNames(), QStringList({"TTestExportToText", "TTestExportToCSV"}));

    const TKwRRegisterExport* text = FindExportFilter(QStringLiteral("ttestexporttotext"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Extension, "TXT");
    EXPECT_EQ(text->DescriptionIdent, 2170);
    EXPECT_EQ(text->FilterIdent, 2171);
    EXPECT_EQ(text->ExportClass.metaObject, &TTestExportToText::staticMetaObject);
    // Registration puts the class into the class registry, so it is found by name.
    EXPECT_TRUE(FindClass(QStringLiteral("TTestExportToText")));

    // Registering the text filter again removes the old entry and appends the new one.
    RegisterExportFilter<TTestExportToText>(QStringLiteral("ASC"), 0, QStringLiteral("Plain"), 0,
                                            QStringLiteral("Plain (*.asc)"));
    EXPECT_EQ(registeredNames(), QStringList({"TTestExportToCSV", "TTestExportToText"}));
    EXPECT_EQ(FindExportFilter(QStringLiteral("TTestExportToText"))->Extension, "ASC");

    UnregisterExportFilter<TTestExportToText>();
    EXPECT_EQ(registeredNames(), QStringList({"TTestExportToCSV"}));
    EXPECT_EQ(FindExportFilter(QStringLiteral("TTestExportToText")), nullptr);
    EXPECT_FALSE(FindClass(QStringLiteral("TTestExportToText")));

    // A class reference without a class is ignored.
    const auto before = ExportFilters().size();
    RegisterExportFilter(TPersistentClass{}, QStringLiteral("X"), 0, QString(), 0, QString());
    EXPECT_EQ(ExportFilters().size(), before);
}

TEST_F(ExportRegistry, TextsComeFromTheLanguageWhenTheirIdentIsPositive) {
    registerFilters();
    const TKwRRegisterExport& text = *FindExportFilter(QStringLiteral("TTestExportToText"));
    const TKwRRegisterExport& csv = *FindExportFilter(QStringLiteral("TTestExportToCSV"));
    struct Case {
        TKwRLangID language;
        const char* description;
        const char* filter;
    } cases[] = {
        {lnEnglish, "Text export filter", "Text file (*.txt)"},
        {lnGerman, "Text-Exportfilter", nullptr},
        {lnFrench, "Filtre d'exportation texte", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        EXPECT_EQ(ExportDescription(text, c.language), QString::fromUtf8(c.description));
        if (c.filter) {
            EXPECT_EQ(ExportFilterText(text, c.language), QString::fromUtf8(c.filter));
        }
        // Without idents the stored texts are used whatever the language.
        EXPECT_EQ(ExportDescription(csv, c.language), "Comma separated");
        EXPECT_EQ(ExportFilterText(csv, c.language), "Comma file (*.csv)");
    }
}

TEST_F(ExportRegistry, LookupAcceptsOnlyClassesOfTheFilterFamily) {
    registerFilters();
    RegisterClass<TTestNotAnExport>();
    EXPECT_EQ(FindExportClass(QStringLiteral("TTestExportToCSV")).metaObject,
              &TTestExportToCSV::staticMetaObject);
    EXPECT_FALSE(FindExportClass(QStringLiteral("TTestNotAnExport")));
    EXPECT_FALSE(FindExportClass(QStringLiteral("TNoSuchFilter")));
    EXPECT_FALSE(FindExportClass(QString()));

    // Without the export subsystem's base class no filter class is accepted.
    SetExportFilterBase(nullptr);
    EXPECT_FALSE(FindExportClass(QStringLiteral("TTestExportToCSV")));
    UnregisterClass<TTestNotAnExport>();
}

TEST_F(ExportRegistry, RunExportHandsTheChoicesToTheInstalledRun) {
    registerFilters();
    TComponent component(nullptr);
    const TPersistentClass csv = FindExportClass(QStringLiteral("TTestExportToCSV"));

    EXPECT_FALSE(HasExportRunner());
    EXPECT_THROW(RunExport(component, QStringLiteral("a.csv"), false, csv, {"1"}), EExportError);

    TComponent* seenComponent = nullptr;
    QString seenFile;
    bool seenSeparate = false;
    QString seenClass;
    QStringList seenPages;
    SetExportRunner([&](TComponent& c, const QString& file, bool separate,
                        const TPersistentClass& cls, const QStringList& pages) {
        seenComponent = &c;
        seenFile = file;
        seenSeparate = separate;
        seenClass = cls.ClassName();
        seenPages = pages;
    });
    EXPECT_TRUE(HasExportRunner());
    RunExport(component, QStringLiteral("b.csv"), true, csv, {"2", "4"});
    EXPECT_EQ(seenComponent, &component);
    EXPECT_EQ(seenFile, "b.csv");
    EXPECT_TRUE(seenSeparate);
    EXPECT_EQ(seenClass, "TTestExportToCSV");
    EXPECT_EQ(seenPages, QStringList({"2", "4"}));

    // The factory of the entry creates a filter object of the class.
    std::unique_ptr<TPersistent> filter(csv.Create());
    EXPECT_EQ(filter->ClassName(), "TTestExportToCSV");
}

} // namespace
} // namespace kw::setuptest
