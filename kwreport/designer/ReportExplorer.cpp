#include "ReportExplorer.h"

#include "designer/DesignSurface.h"
#include "designer/ReportDesigner.h"
#include "designer/ReportUndo.h"
#include "lang/KwLang.h"
#include "lang/TextIds.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Stream.h"
#include "platform/data/DataSet.h"
#include "print/KwRTypes.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace kw {

namespace {

// The report-structure tree: element nodes are dragged onto band and element nodes, and the
// explorer moves the element itself; the tree is then filled anew from the report.
class StructureTree : public QTreeWidget {
public:
    StructureTree(TfrmKwRExplorer* Explorer, QWidget* parent)
        : QTreeWidget(parent), m_explorer(Explorer) {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::InternalMove);
        viewport()->setAcceptDrops(true);
    }

protected:
    void dragMoveEvent(QDragMoveEvent* Event) override {
        if (TfrmKwRExplorer::AcceptsDrop(currentItem(), itemAt(Event->position().toPoint())))
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    void dropEvent(QDropEvent* Event) override {
        m_explorer->MoveElementNode(currentItem(), itemAt(Event->position().toPoint()));
        // The tree follows the report, not Qt's own move of the item.
        Event->setDropAction(Qt::IgnoreAction);
        Event->accept();
    }

private:
    TfrmKwRExplorer* m_explorer;
};

QTreeWidget* makeTree(QWidget* parent, int Tag) {
    auto* tree = new QTreeWidget(parent);
    tree->setProperty("Tag", Tag);
    tree->setHeaderHidden(true);
    tree->setIndentation(19);
    return tree;
}

void setBold(QTreeWidgetItem* Node) {
    QFont font = Node->font(0);
    font.setBold(true);
    Node->setFont(0, font);
}

constexpr int NodeData = Qt::UserRole;

} // namespace

TfrmKwRExplorer::TfrmKwRExplorer(TfrmReportDesigner* Window)
    : QDialog(Window, Qt::Tool | Qt::WindowStaysOnTopHint), m_window(Window),
      m_button(Window->btnKwRExplorer) {
    setObjectName(QStringLiteral("frmKwRExplorer"));
    resize(336, 355);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pcTreeType = new QTabWidget(this);
    layout->addWidget(pcTreeType);

    tvReportStructure = new StructureTree(this, pcTreeType);
    tvReportStructure->setHeaderHidden(true);
    tvReportStructure->setIndentation(19);
    pcTreeType->addTab(tvReportStructure, QString());

    tvDataSources = makeTree(pcTreeType, 1);
    tvDataSources->setDragEnabled(true);
    tvDataSources->setDragDropMode(QAbstractItemView::DragOnly);
    pcTreeType->addTab(tvDataSources, QString());

    auto* variables = new QWidget(pcTreeType);
    auto* variablesLayout = new QHBoxLayout(variables);
    variablesLayout->setContentsMargins(0, 0, 0, 0);
    tvVariables = makeTree(variables, 2);
    tvVariables->setDragEnabled(true);
    tvVariables->setDragDropMode(QAbstractItemView::DragOnly);
    variablesLayout->addWidget(tvVariables, 1);
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    btnVarDelete = new QPushButton(variables);
    btnVarDelete->setEnabled(false);
    buttons->addWidget(btnVarDelete);
    buttons->addStretch(1);
    variablesLayout->addLayout(buttons);
    pcTreeType->addTab(variables, QString());

    connect(tvReportStructure, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* Node) { nodeClicked(Node); });
    connect(tvVariables, &QTreeWidget::currentItemChanged, this, [this] { variableChosen(); });
    connect(btnVarDelete, &QPushButton::clicked, this, [this] { DeleteSelectedVariable(); });
    // Every change of the report shows in the trees; queued, so that a tree is never
    // refilled inside one of its own events.
    connect(
        Window->Changes()->UndoStack(), &QUndoStack::indexChanged, this,
        [this] {
            if (isVisible())
                Refill();
        },
        Qt::QueuedConnection);
}

void TfrmKwRExplorer::Refill() {
    const TKwRLangID language = m_window->Report()->CurrentLanguage();
    setWindowTitle(LoadLangString(language, text::ObjectExplorerCaption));
    pcTreeType->setTabText(0, LoadLangString(language, text::ReportStructurePage));
    pcTreeType->setTabText(1, LoadLangString(language, text::DataSourcesPage));
    pcTreeType->setTabText(2, LoadLangString(language, text::VariablesPage));
    btnVarDelete->setText(LoadLangString(language, text::Delete));
    // Wide enough for the three page tabs in every language.
    const int tabs = pcTreeType->tabBar()->sizeHint().width() + 8;
    if (width() < tabs)
        resize(tabs, height());
    fillStructure();
    fillDataSources();
    fillVariables();
}

void TfrmKwRExplorer::fillStructure() {
    tvReportStructure->clear();
    const TKwReport* report = m_window->Report();
    const TKwRLangID language = report->CurrentLanguage();
    for (int b = 0; b < report->BandCount(); ++b) {
        const TKwRBand* band = report->Bands(b);
        auto* node = new QTreeWidgetItem(tvReportStructure);
        QString text = LoadLangString(language, text::BandNone + int(band->BandType()));
        if (band->IsGroup())
            text += QStringLiteral(": ") + band->Expression();
        node->setText(0, text);
        node->setData(0, NodeData, b);
        setBold(node);
        // Bands are drop targets only.
        node->setFlags(node->flags() & ~Qt::ItemIsDragEnabled);
        for (int e = 0; e < band->ControlCount(); ++e) {
            auto* child = new QTreeWidgetItem(node);
            child->setText(0, band->Control(e)->DisplayName());
            child->setData(0, NodeData, e + b * BandFactor);
        }
    }
    tvReportStructure->expandAll();
}

void TfrmKwRExplorer::fillDataSources() {
    tvDataSources->clear();
    TKwReport* report = m_window->Report();
    report->CollectDataSets();
    const TDataSetList& dataSets = report->DataSets();
    for (int d = 0; d < dataSets.size(); ++d) {
        TDataSet* dataSet = dataSets[d];
        if (!dataSet)
            continue;
        auto* node = new QTreeWidgetItem(tvDataSources);
        node->setText(0, dataSet->Name());
        node->setData(0, NodeData, d);
        setBold(node);
        for (const auto& field : dataSet->Fields()) {
            QString text = field->DisplayLabel() + QStringLiteral("  ") +
                           fieldTypeName(field->DataType()).mid(2);
            if (field->Size() != 0)
                text += QStringLiteral(" (%1)").arg(field->Size());
            auto* child = new QTreeWidgetItem(node);
            child->setText(0, text);
            child->setData(0, NodeData, field->Index());
        }
    }
    tvDataSources->expandAll();
}

void TfrmKwRExplorer::fillVariables() {
    tvVariables->clear();
    const TKwReport* report = m_window->Report();
    const TKwRLangID language = report->CurrentLanguage();
    auto* system = new QTreeWidgetItem(tvVariables);
    system->setText(0, LoadLangString(language, text::SystemVariables));
    setBold(system);
    for (int ordinal = 0; ordinal <= int(sdColumnCount); ++ordinal)
        (new QTreeWidgetItem(system))->setText(0, LoadEnumCaption(language, ordinal));
    auto* custom = new QTreeWidgetItem(tvVariables);
    custom->setText(0, LoadLangString(language, text::CustomVariables));
    setBold(custom);
    const TKwRVariables* variables = report->Variables();
    for (int i = 0; i < variables->Count(); ++i) {
        auto* node = new QTreeWidgetItem(custom);
        node->setText(0, variables->Items(i)->Name());
        node->setData(0, NodeData, i);
    }
    tvVariables->expandAll();
    variableChosen();
}

TKwRControl* TfrmKwRExplorer::ElementOf(const QTreeWidgetItem* Node) const {
    if (!Node || !Node->parent() || Node->treeWidget() != tvReportStructure)
        return nullptr;
    const int data = Node->data(0, NodeData).toInt();
    const TKwRBand* band = m_window->Report()->Bands(data / BandFactor);
    return band ? band->Control(data % BandFactor) : nullptr;
}

void TfrmKwRExplorer::nodeClicked(QTreeWidgetItem* Node) {
    TKwRControl* element = ElementOf(Node);
    if (!element)
        return;
    TKwRDesignSurface* surface = m_window->Surface();
    surface->SelectControls(TKwRDesignSurface::smUnselectAll);
    surface->SetSelected(element, true);
}

bool TfrmKwRExplorer::AcceptsDrop(const QTreeWidgetItem* Source, const QTreeWidgetItem* Target) {
    return Source && Target && Source != Target && Source->parent();
}

bool TfrmKwRExplorer::MoveElementNode(const QTreeWidgetItem* Source,
                                      const QTreeWidgetItem* Target) {
    if (!AcceptsDrop(Source, Target))
        return false;
    TKwReport* report = m_window->Report();
    const int from = Source->data(0, NodeData).toInt();
    TKwRBand* sourceBand = report->Bands(from / BandFactor);
    const QTreeWidgetItem* bandNode = Target->parent() ? Target->parent() : Target;
    TKwRBand* destination = report->Bands(bandNode->data(0, NodeData).toInt());
    if (!sourceBand || !destination || !sourceBand->Control(from % BandFactor))
        return false;
    const int sourceIndex = from % BandFactor;
    // Before the target element, or after the band's last one.
    int position = Target->parent() ? Target->data(0, NodeData).toInt() % BandFactor
                                    : destination->ControlCount();
    if (destination == sourceBand) {
        // Taken out first, the element leaves a gap before a later position.
        if (position > sourceIndex)
            --position;
        if (position >= sourceBand->ControlCount())
            position = sourceBand->ControlCount() - 1;
        if (position == sourceIndex)
            return false;
        m_window->Surface()->Change(LoadLangString(report->CurrentLanguage(), text::MoveElement),
                                    [&] { sourceBand->MoveControl(sourceIndex, position); });
        return true;
    }
    m_window->Surface()->ChangeStructure(
        LoadLangString(report->CurrentLanguage(), text::MoveElement), [&] {
            TKwRControl* element = sourceBand->Control(sourceIndex);
            const QString className = element->ClassName();
            const QByteArray stream = WriteComponentToBytes(element);
            delete element;
            const int index = destination->AddControl(GetClass(className));
            ReadComponentFromBytes(stream, destination->Control(index));
            destination->MoveControl(index, position);
        });
    return true;
}

void TfrmKwRExplorer::variableChosen() {
    const QTreeWidgetItem* node = tvVariables->currentItem();
    btnVarDelete->setEnabled(node && node->parent() &&
                             node->parent() == tvVariables->topLevelItem(1));
}

void TfrmKwRExplorer::DeleteSelectedVariable() {
    const QTreeWidgetItem* node = tvVariables->currentItem();
    if (!node || !node->parent() || node->parent() != tvVariables->topLevelItem(1))
        return;
    TKwReport* report = m_window->Report();
    const TKwRLangID language = report->CurrentLanguage();
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    LoadLangString(language, text::ConfirmDeleteItem),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(LoadLangString(language, text::Yes));
    box.button(QMessageBox::No)->setText(LoadLangString(language, text::No));
    ExecDialog(box);
    if (box.clickedButton() != box.button(QMessageBox::Yes))
        return;
    const int index = node->data(0, NodeData).toInt();
    m_window->Surface()->Change(LoadLangString(language, text::Delete),
                                [&] { report->Variables()->Delete(index); });
    Refill();
}

void TfrmKwRExplorer::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    if (m_button)
        m_button->setChecked(true);
}

void TfrmKwRExplorer::hideEvent(QHideEvent* Event) {
    QDialog::hideEvent(Event);
    if (m_button)
        m_button->setChecked(false);
}

bool AcceptsExplorerDrop(const QObject* Source, QPoint At) {
    const auto* tree = qobject_cast<const QTreeWidget*>(Source);
    if (!tree || tree->property("Tag").toInt() <= 0 || At.y() <= 0)
        return false;
    const QTreeWidgetItem* node = tree->currentItem();
    return node && node->parent();
}

bool DropExplorerNode(TKwRDesignSurface& Surface, TKwRBand* Band, QPoint At,
                      const QObject* Source) {
    if (!Band || !AcceptsExplorerDrop(Source, At))
        return false;
    const auto* tree = static_cast<const QTreeWidget*>(Source);
    const QTreeWidgetItem* node = tree->currentItem();
    const int parentIndex = tree->indexOfTopLevelItem(node->parent());
    const int index = node->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(node));
    TKwReport* report = Surface.Report();
    const TKwRLangID language = report->CurrentLanguage();
    TDataSet* dataSet = nullptr;
    const TField* field = nullptr;
    if (tree->property("Tag").toInt() == 1) {
        const int d = node->parent()->data(0, NodeData).toInt();
        if (d >= 0 && d < report->DataSets().size())
            dataSet = report->DataSets()[d];
        if (dataSet && index >= 0 && index < dataSet->FieldCount())
            field = dataSet->Fields()[std::size_t(index)].get();
    }
    const TKwRVariables* variables = report->Variables();
    Surface.Change(LoadLangString(language, text::DropOnBand), [&] {
        if (field) {
            auto* label = Band->AddControl<TKwRLabel>();
            label->SetLeft(At.x());
            label->SetTop(At.y());
            label->SetDisplayName(field->FieldName());
            label->Font()->SetStyle(label->Font()->Style() | fsBold);
            auto* value = Band->AddControl<TKwRExpression>();
            value->SetLeft(label->Left() + label->Width() + 2);
            value->SetTop(At.y());
            value->SetExpression(dataSet->Name() + QLatin1Char('.') + field->FieldName());
        } else if (tree->property("Tag").toInt() == 2 && parentIndex == 1 && index >= 0 &&
                   index < variables->Count()) {
            auto* value = Band->AddControl<TKwRExpression>();
            value->SetLeft(At.x());
            value->SetTop(At.y());
            value->SetExpression(variables->Items(index)->Name());
        } else {
            // A system variable, and what no node names.
            const bool system = tree->property("Tag").toInt() == 2 && parentIndex == 0 &&
                                index >= 0 && index <= int(sdColumnCount);
            auto* data = Band->AddControl<TKwRSysData>();
            data->SetLeft(At.x());
            data->SetTop(At.y());
            data->SetSysData(TKwRSysDataType(system ? index : 0));
        }
    });
    return true;
}

TfrmKwRExplorer* GetExplorer(TfrmReportDesigner& Window) {
    auto* explorer = Window.findChild<TfrmKwRExplorer*>(QString(), Qt::FindDirectChildrenOnly);
    return explorer ? explorer : new TfrmKwRExplorer(&Window);
}

void ToggleExplorer(TfrmReportDesigner& Window) {
    TfrmKwRExplorer* explorer = GetExplorer(Window);
    if (explorer->isVisible()) {
        explorer->hide();
        return;
    }
    explorer->Refill();
    explorer->show();
}

} // namespace kw
