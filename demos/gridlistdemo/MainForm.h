#pragma once

// The main window of the list-view demonstration: six auto reports (a data grid, a data set
// with and without grouping, a string grid, a text file and a list view) with a description
// of each, their source data, the language and the two-colour row style.

#include "DemoSupport.h"

#include "auto/KwRALV.h"
#include "auto/KwRAuto.h"
#include "platform/controls/DBGrid.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StringGrid.h"
#include "platform/data/DataSource.h"
#include "platform/data/Database.h"
#include "platform/data/Query.h"

#include <QDialog>
#include <QRandomGenerator>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kwdemo::gridlist {

// The report items of the window, in the order of the selection.
enum TReportItem {
    riDBGrid,
    riDataSet,
    riDataSetGrouping,
    riStringGrid,
    riTextFile,
    riListView,
    riCount
};

// The description texts of the reports, one paragraph a line (blank lines between them).
QStringList ReportDescription(TReportItem Item);

class TfrmMain : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    static QString ApplicationTitle() { return QStringLiteral("KwReport examples"); }
    static QSize ClientSize() { return QSize(460, 456); }
    static QStringList ReportCaptions();

    // The component of a report item.
    kw::TKwAutoPrint* Component(int Item) const;
    int SelectedReport() const;
    void SelectReport(int Item);
    void SelectLanguage(int Item); // 0 autodetect, 1 English … 6 Spanish
    void SetTwoColoring(bool On);
    // What a change of the chosen report and every activation of the window do: the
    // description, the data, the pages.
    void ReportChanged();
    void Preview();
    void Print();
    // The random contents of the string grid and the list view come from here.
    void SetRandomSeed(quint32 Seed) { m_random.seed(Seed); }

    std::unique_ptr<kw::TDatabase> dbMain;
    std::unique_ptr<kw::TQuery> qryExample;
    std::unique_ptr<kw::TDataSource> dSrc;
    std::unique_ptr<kw::TDBGrid> DBGrid;
    std::unique_ptr<kw::TStringGrid> StringGrid;
    std::unique_ptr<kw::TListView> ListView;
    std::unique_ptr<kw::TKwPrintData> kwrAutoDBGrid;
    std::unique_ptr<kw::TKwPrintData> kwrAutoDataSet;
    std::unique_ptr<kw::TKwPrintData> kwrAutoDSCalc;
    std::unique_ptr<kw::TKwPrintStringGrid> kwrAutoStringGrid;
    std::unique_ptr<kw::TKwPrintText> kwrAutoText;
    std::unique_ptr<kw::TKwPrintListView> kwrAutoListView;
    TCustomPreviewHandler* CustomPreviewHandler = nullptr;

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QGroupBox* rgSelectReport = nullptr;
    QButtonGroup* SelectReportButtons = nullptr;
    QGroupBox* rgLanguage = nullptr;
    QButtonGroup* LanguageButtons = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnExit = nullptr;
    QCheckBox* cbTwoColoring = nullptr;
    QCheckBox* cbCustomPreview = nullptr;
    QTabWidget* pcMode = nullptr;
    QWidget* tsDescription = nullptr;
    QPlainTextEdit* memoDescription = nullptr;
    QWidget* tsDBGrid = nullptr;
    QWidget* tsStringGrid = nullptr;
    QWidget* tsListView = nullptr;

protected:
    bool event(QEvent* event) override;

private:
    void buildData();
    void buildReports();
    void buildControls();
    void fillStringGrid();
    void fillListView();
    void languageChanged(int Item);
    void twoColoringChanged(bool On);

    QRandomGenerator m_random;
    // The row colours each component had before the two-colour mode was switched on.
    struct Colours {
        kw::TColor odd, even;
    };
    std::vector<Colours> m_ownColours;
};

} // namespace kwdemo::gridlist
