#include "MainForm.h"

#include "RepNote.h"

#include "designer/KwDesign.h"
#include "platform/core/Exceptions.h"
#include "preview/Preview.h"
#include "preview/PreviewIcons.h"
#include "print/KwRPESet.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <memory>

static void initReportDemoResources() {
    Q_INIT_RESOURCE(reportdemo);
}

namespace kwdemo::report {

using namespace kw;

namespace {

// Radio items: one that becomes checked unchecks the others of its group; clicking the
// checked one leaves the group without a checked item.
void makeRadioGroup(const QList<QAction*>& Items) {
    for (QAction* item : Items) {
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, item, [item, Items](bool checked) {
            if (!checked)
                return;
            for (QAction* other : Items) {
                if (other != item)
                    other->setChecked(false);
            }
        });
    }
}

QAction* checkItem(QMenu* Menu, const QString& Text, bool Checked, const QString& Hint) {
    QAction* item = Menu->addAction(Text);
    item->setCheckable(true);
    item->setChecked(Checked);
    item->setStatusTip(Hint);
    return item;
}

} // namespace

QIcon ReportDemoIcon(const QString& Name) {
    initReportDemoResources();
    return SvgIcon(QStringLiteral(":/reportdemo/icons/%1.svg").arg(Name));
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    initReportDemoResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("KwReport Designer/Demo application"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    CustomPreviewHandler = new TCustomPreviewHandler(this);

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setBackground(QColor(0xab, 0xab, 0xab)); // the application work space
    MdiArea->setActivationOrder(QMdiArea::CreationOrder);
    setCentralWidget(MdiArea);
    connect(MdiArea, &QMdiArea::subWindowActivated, this, &TfrmMain::childActivated);

    buildToolBars();
    buildMenus();
    StatusBar = new TDemoStatusBar(this);
    setStatusBar(StatusBar);
    resize(ScreenshotSize());
    setWindowState(Qt::WindowMaximized);
}

TfrmMain::~TfrmMain() {
    // The example windows go before the handler their reports may point at.
    for (QMdiSubWindow* window : MdiArea->subWindowList())
        delete window;
}

void TfrmMain::buildToolBars() {
    auto newBar = [this](const char* name) {
        auto* bar = new QToolBar(QString::fromLatin1(name), this);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setIconSize(QSize(18, 18));
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    auto button = [](QToolBar* bar, const char* name, const QString& caption, const char* icon,
                     const QString& hint, QSize size, bool captionShown) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(ReportDemoIcon(QString::fromLatin1(icon)));
        b->setToolButtonStyle(captionShown ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        b->setFixedSize(size);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        bar->addWidget(b);
        return b;
    };

    ToolBar = newBar("ToolBar");
    // The captions under the pictures; the two long ones get the room they need.
    const QSize big(74, 40), wide(88, 40);
    btnExit = button(ToolBar, "btnExit", QStringLiteral("Exit"), "exit",
                     QStringLiteral("Closes the program"), big, true);
    btnClose = button(ToolBar, "btnClose", QStringLiteral("Close"), "close",
                      QStringLiteral("Closes the active example window"), big, true);
    ToolBar->addSeparator();
    btnDesign = button(ToolBar, "btnDesign", QStringLiteral("Design"), "design",
                       QStringLiteral("Opens the example's report in the designer"), big, true);
    btnPreview = button(ToolBar, "btnPreview", QStringLiteral("Preview"), "preview",
                        QStringLiteral("Previews the example's report"), big, true);
    btnPrint = button(ToolBar, "btnPrint", QStringLiteral("Print"), "print",
                      QStringLiteral("Prints the example's report"), big, true);
    btnAutoRep =
        button(ToolBar, "btnAutoRep", QStringLiteral("TKwPrintData"), "autorep",
               QStringLiteral("Previews the automatic report of the example's grid"), wide, true);
    btnRepNote =
        button(ToolBar, "btnRepNote", QStringLiteral("About Report"), "repnote",
               QStringLiteral("Shows the description of the example's report"), wide, true);
    connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
    connect(btnClose, &QToolButton::clicked, this, &TfrmMain::CloseChild);
    connect(btnDesign, &QToolButton::clicked, this, &TfrmMain::Design);
    connect(btnPreview, &QToolButton::clicked, this, &TfrmMain::Preview);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmMain::Print);
    connect(btnAutoRep, &QToolButton::clicked, this, &TfrmMain::AutoReport);
    connect(btnRepNote, &QToolButton::clicked, this, &TfrmMain::ShowDescription);

    ToolBarDS = newBar("ToolBarDS");
    const QSize small(29, 40);
    btnFirst = button(ToolBarDS, "btnFirst", QStringLiteral("First"), "first",
                      QStringLiteral("First record"), small, false);
    btnPrev = button(ToolBarDS, "btnPrev", QStringLiteral("Prev"), "prev",
                     QStringLiteral("Previous record"), small, false);
    btnNext = button(ToolBarDS, "btnNext", QStringLiteral("Next"), "next",
                     QStringLiteral("Next record"), small, false);
    btnLast = button(ToolBarDS, "btnLast", QStringLiteral("Last"), "last",
                     QStringLiteral("Last record"), small, false);
    QToolButton* moves[] = {btnFirst, btnPrev, btnNext, btnLast};
    for (int tag = 0; tag < 4; ++tag) {
        moves[tag]->setProperty("tag", tag);
        connect(moves[tag], &QToolButton::clicked, this, [this, tag] { MoveTo(tag); });
    }

    // The example combo is the cool bar's second row.
    addToolBarBreak(Qt::TopToolBarArea);
    ReportBand = newBar("ReportBand");
    auto* label = new QLabel(QStringLiteral("Link to report example:  "), ReportBand);
    label->setObjectName(QStringLiteral("lblReport"));
    ReportBand->addWidget(label);
    cbReport = new QComboBox(ReportBand);
    cbReport->setObjectName(QStringLiteral("cbReport"));
    cbReport->addItems(ExampleCaptions());
    cbReport->setCurrentIndex(-1);
    cbReport->setMinimumContentsLength(40);
    cbReport->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbReport->setStatusTip(QStringLiteral("Opens a report example"));
    ReportBand->addWidget(cbReport);
    connect(cbReport, &QComboBox::activated, this, &TfrmMain::OpenExample);
}

void TfrmMain::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* open = file->addMenu(QStringLiteral("&Open"));
    open->setObjectName(QStringLiteral("miOpen"));
    for (int i = 0; i < cbReport->count(); ++i) {
        QAction* item = open->addAction(cbReport->itemText(i));
        item->setData(i);
        item->setStatusTip(QStringLiteral("Opens the report example"));
        miOpen << item;
        connect(item, &QAction::triggered, this, [this, i] {
            cbReport->setCurrentIndex(i);
            OpenExample(i);
        });
    }
    for (QAction* item : miOpen)
        item->setCheckable(true);
    miReportDescription = file->addAction(QStringLiteral("&Report description"));
    miReportDescription->setStatusTip(QStringLiteral("Shows the description of the report"));
    file->addSeparator();
    miClose = file->addAction(QStringLiteral("&Close"));
    miClose->setStatusTip(QStringLiteral("Closes the active example window"));
    miCloseAll = file->addAction(QStringLiteral("Close &all"));
    miCloseAll->setStatusTip(QStringLiteral("Closes every example window"));
    file->addSeparator();
    miExit = file->addAction(QStringLiteral("E&xit"));
    miExit->setStatusTip(QStringLiteral("Closes the program"));
    connect(miReportDescription, &QAction::triggered, this, &TfrmMain::ShowDescription);
    connect(miClose, &QAction::triggered, this, &TfrmMain::CloseChild);
    connect(miCloseAll, &QAction::triggered, this, &TfrmMain::CloseAll);
    connect(miExit, &QAction::triggered, this, &QWidget::close);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    QMenu* language = options->addMenu(QStringLiteral("&Language"));
    const char* const languages[LanguageCount] = {"&English", "&Russian", "&Ukrainian",
                                                  "&German",  "&French",  "&Spanish"};
    for (int i = 0; i < LanguageCount; ++i) {
        miLanguages[i] = language->addAction(QString::fromLatin1(languages[i]));
        miLanguages[i]->setData(i + 1);
        miLanguages[i]->setStatusTip(QStringLiteral("The language of the reports' texts"));
    }
    makeRadioGroup(QList<QAction*>(std::begin(miLanguages), std::end(miLanguages)));
    miLanguages[0]->setChecked(true);
    language->addSeparator();
    miAutoDetect = checkItem(language, QStringLiteral("&Auto detect"), false,
                             QStringLiteral("Takes the language from the system's locale"));

    QMenu* data = options->addMenu(QStringLiteral("&TKwPrintData component"));
    miAutoFit = checkItem(data, QStringLiteral("Auto &Fit on page width"), false,
                          QStringLiteral("Scales the columns to the width of the paper"));
    miBlankIfZero = checkItem(data, QStringLiteral("&Blank if field value is null"), true,
                              QStringLiteral("Leaves empty and zero values blank"));
    miSelectedRecord = checkItem(data, QStringLiteral("&Selected records only (in DBGrid)"), false,
                                 QStringLiteral("Prints only the rows selected in the grid"));
    miWordWrap = checkItem(data, QStringLiteral("&WordWrap mode for field values"), true,
                           QStringLiteral("Wraps long values onto further lines"));
    miWordWrapHeader = checkItem(data, QStringLiteral("WordWrap mode for &Column titles"), true,
                                 QStringLiteral("Wraps long column titles onto further lines"));
    data->addSeparator();
    QMenu* recNo = data->addMenu(QStringLiteral("Print the line &number (like RecNo)"));
    const char* const recNoItems[] = {"&none", "on &first bar only", "on &each bar"};
    for (int i = 0; i < 3; ++i) {
        miRecNo[i] = recNo->addAction(QString::fromLatin1(recNoItems[i]));
        miRecNo[i]->setStatusTip(QStringLiteral("Prints the number of each record"));
    }
    makeRadioGroup(QList<QAction*>(std::begin(miRecNo), std::end(miRecNo)));
    miRecNo[0]->setChecked(true);
    QMenu* style = data->addMenu(QStringLiteral("&Grid Style"));
    miGridStyle[0] = style->addAction(QStringLiteral("&Normal"));
    miGridStyle[1] = style->addAction(QStringLiteral("&Price List"));
    for (QAction* item : miGridStyle)
        item->setStatusTip(QStringLiteral("The colours of the report's rows"));
    makeRadioGroup(QList<QAction*>(std::begin(miGridStyle), std::end(miGridStyle)));
    miGridStyle[0]->setChecked(true);
    data->addSeparator();
    miColumnSource[0] = data->addAction(QStringLiteral("Data from &DBGrid"));
    miColumnSource[0]->setStatusTip(
        QStringLiteral("The columns, their order and look come from the grid"));
    miColumnSource[1] = data->addAction(QStringLiteral("Data from D&ataSet"));
    miColumnSource[1]->setStatusTip(QStringLiteral("Every field of the data set is printed"));
    makeRadioGroup(QList<QAction*>(std::begin(miColumnSource), std::end(miColumnSource)));
    miColumnSource[0]->setChecked(true);

    miCustomPreview = checkItem(options, QStringLiteral("Use a &custom preview form"), false,
                                QStringLiteral("Previews in the program's own preview form"));
    miTwoPass = checkItem(options, QStringLiteral("Two-&passing mode"), false,
                          QStringLiteral("Lays the report out twice to know the page count"));

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    miWindowNext = window->addAction(QStringLiteral("&Next"));
    miWindowPrevious = window->addAction(QStringLiteral("&Previous"));
    window->addSeparator();
    miCascade = window->addAction(QStringLiteral("&Cascade"));
    miTileHorizontal = window->addAction(QStringLiteral("Tile &horizontal"));
    miTileVertical = window->addAction(QStringLiteral("Tile &vertical"));
    miArrangeIcons = window->addAction(QStringLiteral("&Arrange icons"));
    miMinimizeAll = window->addAction(QStringLiteral("&Minimize all"));
    miWindowNext->setStatusTip(QStringLiteral("Activates the next example window"));
    miWindowPrevious->setStatusTip(QStringLiteral("Activates the previous example window"));
    miCascade->setStatusTip(QStringLiteral("Arranges the windows overlapping"));
    miTileHorizontal->setStatusTip(QStringLiteral("Arranges the windows one above another"));
    miTileVertical->setStatusTip(QStringLiteral("Arranges the windows side by side"));
    miArrangeIcons->setStatusTip(QStringLiteral("Arranges the minimized windows"));
    miMinimizeAll->setStatusTip(QStringLiteral("Minimizes every example window"));
    connect(miWindowNext, &QAction::triggered, MdiArea, &QMdiArea::activateNextSubWindow);
    connect(miWindowPrevious, &QAction::triggered, MdiArea, &QMdiArea::activatePreviousSubWindow);
    connect(miCascade, &QAction::triggered, MdiArea, &QMdiArea::cascadeSubWindows);
    connect(miTileHorizontal, &QAction::triggered, this, [this] { tile(Qt::Vertical); });
    connect(miTileVertical, &QAction::triggered, this, [this] { tile(Qt::Horizontal); });
    connect(miArrangeIcons, &QAction::triggered, this, &TfrmMain::arrangeIcons);
    connect(miMinimizeAll, &QAction::triggered, this, [this] {
        for (QMdiSubWindow* w : MdiArea->subWindowList())
            w->showMinimized();
    });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    miAbout = help->addAction(QStringLiteral("&About..."));
    miAbout->setStatusTip(QStringLiteral("Shows the library's title and version"));
    connect(miAbout, &QAction::triggered, this, &TfrmMain::About);
}

// --- example windows ----------------------------------------------------------------------

QList<TfrmChildParent*> TfrmMain::Children() const {
    QList<TfrmChildParent*> children;
    for (QMdiSubWindow* window : MdiArea->subWindowList()) {
        if (auto* child = qobject_cast<TfrmChildParent*>(window->widget()))
            children << child;
    }
    return children;
}

TfrmChildParent* TfrmMain::ActiveChild() const {
    QMdiSubWindow* window = MdiArea->currentSubWindow();
    return window ? qobject_cast<TfrmChildParent*>(window->widget()) : nullptr;
}

void TfrmMain::OpenExample(int Example) {
    if (Example < 0 || Example >= exCount)
        return;
    if (cbReport->currentIndex() != Example)
        cbReport->setCurrentIndex(Example);
    // The radio item of the example, chosen again or not, is the checked one.
    for (int i = 0; i < miOpen.size(); ++i)
        miOpen[i]->setChecked(i == Example);
    guarded([this, Example] {
        if (Example == exTextFile)
            TextFileReport();
        else if (Example == exComposite)
            CompositeReport();
        else
            ShowChild(Example);
    });
}

TfrmChildParent* TfrmMain::ShowChild(int Example) {
    const QString name = ExampleFormName(Example);
    if (name.isEmpty())
        return nullptr;
    for (QMdiSubWindow* window : MdiArea->subWindowList()) {
        if (window->widget() && window->widget()->objectName() == name) {
            if (window->isMinimized())
                window->showNormal();
            MdiArea->setActiveSubWindow(window);
            return qobject_cast<TfrmChildParent*>(window->widget());
        }
    }
    TfrmChildParent* child = CreateExampleWindow(Example);
    QMdiSubWindow* window = MdiArea->addSubWindow(child);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(ReportDemoIcon(QStringLiteral("autorep")));
    window->resize(TfrmChildParent::DefaultSize());
    child->show();
    window->show();
    MdiArea->setActiveSubWindow(window);
    return child;
}

void TfrmMain::childActivated(QMdiSubWindow* Window) {
    if (!Window)
        return;
    if (auto* child = qobject_cast<TfrmChildParent*>(Window->widget()))
        child->Activated();
}

void TfrmMain::CloseChild() {
    if (QMdiSubWindow* window = MdiArea->currentSubWindow())
        window->close();
}

void TfrmMain::CloseAll() {
    const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
    for (qsizetype i = windows.size() - 1; i >= 0; --i)
        windows[i]->close();
}

void TfrmMain::MoveTo(int Tag) {
    TfrmChildParent* child = ActiveChild();
    if (!child)
        return;
    TDataSet* dataSet = child->DataSet();
    if (!dataSet || !dataSet->Active())
        return;
    switch (Tag) {
    case 1:
        dataSet->Prior();
        break;
    case 2:
        dataSet->Next();
        break;
    case 3:
        dataSet->Last();
        break;
    default:
        dataSet->First();
        break;
    }
}

void TfrmMain::tile(Qt::Orientation Direction) {
    // Strips one above another (Qt::Vertical) or side by side (Qt::Horizontal), each as long
    // as the area across.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : MdiArea->subWindowList())
        if (!w->isMinimized())
            windows << w;
    if (windows.isEmpty())
        return;
    const QRect area = MdiArea->viewport()->rect();
    const int count = int(windows.size());
    for (int i = 0; i < count; ++i) {
        windows[i]->showNormal();
        if (Direction == Qt::Vertical)
            windows[i]->setGeometry(0, i * (area.height() / count), area.width(),
                                    area.height() / count);
        else
            windows[i]->setGeometry(i * (area.width() / count), 0, area.width() / count,
                                    area.height());
    }
}

void TfrmMain::arrangeIcons() {
    // The minimized windows in rows from the bottom left of the area.
    const QRect area = MdiArea->viewport()->rect();
    int x = 0, y = area.height();
    for (QMdiSubWindow* w : MdiArea->subWindowList()) {
        if (!w->isMinimized())
            continue;
        const QSize size = w->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        w->move(x, y - size.height());
        x += size.width();
    }
}

// --- options ------------------------------------------------------------------------------

int TfrmMain::CheckedLanguage() const {
    return CheckedIndex(miLanguages, LanguageCount);
}

void TfrmMain::SelectLanguage(TKwRLangID Language) {
    ChooseItem(miLanguages, LanguageCount, int(Language));
}

void TfrmMain::ApplyCommonOptions(TKwPrintBaseComponent* Component) {
    ApplyDemoOptions(Component, TKwRLangID(CheckedLanguage()), miAutoDetect->isChecked(),
                     miCustomPreview->isChecked() ? CustomPreviewHandler : nullptr);
}

void TfrmMain::ApplyDataOptions(TKwPrintData* Report) {
    Report->SetAutoFit(miAutoFit->isChecked());
    Report->SetBlankIfZero(miBlankIfZero->isChecked());
    Report->SetSelectedRecord(miSelectedRecord->isChecked());
    Report->SetWordWrap(miWordWrap->isChecked());
    Report->SetWordWrapHeader(miWordWrapHeader->isChecked());
    static const TKwPrintData::TPrintRecNo recNos[] = {
        TKwPrintData::rnNone, TKwPrintData::rnFirstCol, TKwPrintData::rnFirstColOnEachBar};
    Report->SetPrintRecNo(recNos[CheckedIndex(miRecNo, 3)]);
    Report->Style()->SetRowStyle(CheckedIndex(miGridStyle, 2) == 1 ? rsPriceList : rsNormal);
    Report->SetColumnSource(CheckedIndex(miColumnSource, 2) == 1 ? TKwPrintData::csDataSet
                                                                 : TKwPrintData::csDBGrid);
}

// --- commands -----------------------------------------------------------------------------

void TfrmMain::message(const QString& Text, bool Warning) {
    QMessageBox box(Warning ? QMessageBox::Warning : QMessageBox::Information, ApplicationTitle(),
                    Text, QMessageBox::Ok, this);
    ExecDialog(box);
}

void TfrmMain::guarded(const std::function<void()>& Command) {
    RunGuarded(this, ApplicationTitle(), Command);
}

void TfrmMain::withChild(void (TfrmMain::*Command)(TfrmChildParent*)) {
    TfrmChildParent* child = ActiveChild();
    if (!child) {
        message(NoChildMessage(), false);
        return;
    }
    guarded([this, Command, child] { (this->*Command)(child); });
}

void TfrmMain::Design() {
    withChild(&TfrmMain::design);
}

void TfrmMain::Preview() {
    withChild(&TfrmMain::preview);
}

void TfrmMain::Print() {
    withChild(&TfrmMain::print);
}

void TfrmMain::AutoReport() {
    withChild(&TfrmMain::autoReport);
}

void TfrmMain::ShowDescription() {
    withChild(&TfrmMain::showDescription);
}

void TfrmMain::design(TfrmChildParent* Child) {
    ApplyCommonOptions(Child->KwReport);
    Child->KwReport->SetTwoPass(miTwoPass->isChecked());
    TKwRDesigner designer;
    designer.SetReport(Child->KwReport);
    designer.Execute();
}

void TfrmMain::preview(TfrmChildParent* Child) {
    ApplyCommonOptions(Child->KwReport);
    Child->KwReport->SetTwoPass(miTwoPass->isChecked());
    Child->KwReport->Preview();
}

void TfrmMain::print(TfrmChildParent* Child) {
    ApplyCommonOptions(Child->KwReport);
    Child->KwReport->SetTwoPass(miTwoPass->isChecked());
    Child->KwReport->Print();
}

void TfrmMain::autoReport(TfrmChildParent* Child) {
    TKwPrintData* report = Child->KwPrintData;
    ApplyCommonOptions(report);
    report->SetTwoPass(miTwoPass->isChecked());
    ApplyDataOptions(report);
    if (report->Style()->RowStyle() == rsNormal) {
        report->Style()->SetOddColor(Child->OwnOddColor);
        report->Style()->SetEvenColor(Child->OwnEvenColor);
    }
    report->Preview();
}

void TfrmMain::showDescription(TfrmChildParent* Child) {
    ShowReportDescription(Child->KwReport->KwProperty()->Comments()->toStringList(),
                          TfrmReportDescription::lyCompact, this);
}

void TfrmMain::About() {
    TfrmChildParent* child = ActiveChild();
    if (!child)
        return;
    ApplyCommonOptions(child->KwReport);
    ShowAboutWindow(child->KwReport->CurrentLanguage(), this);
}

void TfrmMain::TextFileReport() {
    auto report = std::make_unique<TKwPrintText>();
    report->SetName(QStringLiteral("KwPrintText"));
    ApplyCommonOptions(report.get());
    report->SetTwoPass(miTwoPass->isChecked());
    report->KwProperty()->SetTitle(QStringLiteral("Autogenerated text report"));
    // The report asks for its file; when the user cancels there is nothing to show.
    report->Prepare();
    if (report->Pages().Count() > 0)
        report->ShowPreview(false);
}

void TfrmMain::CompositeReport() {
    auto composite = std::make_unique<TKwRCompositeReport>();
    composite->SetName(QStringLiteral("KwRCompositeReport"));
    composite->ClearReports();
    TfrmChildParent* child = ActiveChild();
    if (!child)
        return;
    ApplyCommonOptions(composite.get());
    composite->AddReport(child->KwReport);
    composite->AddReport(child->KwPrintData);
    composite->Preview();
}

} // namespace kwdemo::report
