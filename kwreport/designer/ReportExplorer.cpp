#include "ReportExplorer.h"

#include "designer/CalculationForm.h"
#include "designer/DesignSurface.h"
#include "designer/EditDataSourceForm.h"
#include "designer/ReportDesigner.h"
#include "designer/ReportUndo.h"
#include "expr/DataSetUtils.h"
#include "lang/KwLang.h"
#include "lang/TextIds.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Stream.h"
#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/data/Query.h"
#include "platform/data/Table.h"
#include "preview/PreviewIcons.h"
#include "print/KwRTypes.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

static void initExplorerResources() {
    Q_INIT_RESOURCE(DesignerIcons);
}

namespace kw {

namespace {

constexpr int NodeData = Qt::UserRole;
// The name a node stands for: a data set's or a field's.
constexpr int NodeName = Qt::UserRole + 1;

QIcon nodeIcon(const char* Name) {
    initExplorerResources();
    return SvgIcon(
        QStringLiteral(":/kwreport/designer/icons/node-%1.svg").arg(QLatin1String(Name)));
}

QIcon bandIcon(TBandType Type) {
    switch (Type) {
    case btReportTitle:
        return nodeIcon("band-title");
    case btPageHeader:
    case btColumnHeader:
        return nodeIcon("band-header");
    case btGroupHeader:
    case btGroupFooter:
        return nodeIcon("band-group");
    case btPageFooter:
    case btColumnFooter:
        return nodeIcon("band-footer");
    case btReportSummary:
        return nodeIcon("band-summary");
    default:
        return nodeIcon("band-detail");
    }
}

QIcon elementIcon(const TKwRControl* Element) {
    static const std::pair<const char*, const char*> kinds[] = {
        {"TKwRLabel", "label"},     {"TKwRExpression", "expression"},
        {"TKwRSysData", "sysdata"}, {"TKwRImage", "image"},
        {"TKwRLine", "line"},       {"TKwRRectangle", "rectangle"},
        {"TKwREllipse", "ellipse"}, {"TKwRichText", "richtext"},
    };
    const QString className = Element->ClassName();
    for (const auto& [name, icon] : kinds)
        if (className == QLatin1String(name))
            return nodeIcon(QByteArray("element-").append(icon).constData());
    return nodeIcon("element");
}

QIcon dataSetIcon(const TDataSet* DataSet) {
    if (qobject_cast<const TTable*>(DataSet))
        return nodeIcon("table");
    if (qobject_cast<const TQuery*>(DataSet))
        return nodeIcon("query");
    if (qobject_cast<const TMemoryDataSet*>(DataSet))
        return nodeIcon("memory");
    return nodeIcon("dataset");
}

QIcon fieldIcon(TFieldType Type) {
    switch (Type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
        return nodeIcon("field-text");
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
        return nodeIcon("field-number");
    case ftDate:
    case ftTime:
    case ftDateTime:
        return nodeIcon("field-date");
    case ftBoolean:
        return nodeIcon("field-logical");
    default:
        return nodeIcon("field-binary");
    }
}

// A node as the texts from its root down.
QStringList nodePath(const QTreeWidgetItem* Node) {
    QStringList path;
    for (; Node; Node = Node->parent())
        path.prepend(Node->text(0));
    return path;
}

// Makes the node of that path current, when there is one.
void selectPath(QTreeWidget* Tree, const QStringList& Path) {
    QTreeWidgetItem* node = nullptr;
    for (const QString& text : Path) {
        QTreeWidgetItem* next = nullptr;
        const int count = node ? node->childCount() : Tree->topLevelItemCount();
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* candidate = node ? node->child(i) : Tree->topLevelItem(i);
            if (candidate->text(0) == text)
                next = candidate;
        }
        if (!next)
            return;
        node = next;
    }
    if (node)
        Tree->setCurrentItem(node);
}

QByteArray dragPayload(const QStringList& Lines) {
    return Lines.join(QLatin1Char('\n')).toUtf8();
}

QStringList dragLines(const QMimeData* Data) {
    if (!Data || !Data->hasFormat(QLatin1String(ExplorerNodeMimeType)))
        return {};
    return QString::fromUtf8(Data->data(QLatin1String(ExplorerNodeMimeType)))
        .split(QLatin1Char('\n'));
}

// The data-source and variable trees: their nodes are dragged onto bands; Insert adds, Enter
// edits and Delete deletes, as the page's buttons do when they are enabled.
class ExplorerTree : public QTreeWidget {
public:
    ExplorerTree(TfrmKwRExplorer* Explorer, QWidget* parent)
        : QTreeWidget(parent), m_explorer(Explorer) {}

protected:
    void keyPressEvent(QKeyEvent* Event) override {
        const bool data = property("Tag").toInt() == 1;
        QPushButton* button = nullptr;
        if (Event->key() == Qt::Key_Insert)
            button = data ? m_explorer->btnDSAdd : m_explorer->btnVarAdd;
        else if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter)
            button = data ? m_explorer->btnDSEdit : m_explorer->btnVarEdit;
        else if (Event->key() == Qt::Key_Delete)
            button = data ? m_explorer->btnDSDelete : m_explorer->btnVarDelete;
        if (!button || Event->modifiers() != Qt::NoModifier) {
            QTreeWidget::keyPressEvent(Event);
            return;
        }
        Event->accept();
        if (button->isEnabled())
            button->click();
    }
    QStringList mimeTypes() const override { return {QLatin1String(ExplorerNodeMimeType)}; }
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& Items) const override {
        return Items.size() == 1 ? m_explorer->DragData(Items.front()) : nullptr;
    }

private:
    TfrmKwRExplorer* m_explorer;
};

// The report-structure tree: element nodes are dragged onto band and element nodes, and the
// explorer moves the element itself; the tree is then filled anew from the report.
class StructureTree : public QTreeWidget {
public:
    StructureTree(TfrmKwRExplorer* Explorer, QWidget* parent)
        : QTreeWidget(parent), m_explorer(Explorer) {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        viewport()->setAcceptDrops(true);
    }

protected:
    QStringList mimeTypes() const override { return {QLatin1String(ExplorerNodeMimeType)}; }
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& Items) const override {
        return Items.size() == 1 ? m_explorer->DragData(Items.front()) : nullptr;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    void dragEnterEvent(QDragEnterEvent* Event) override {
        if (m_explorer->DraggedElementNode(Event->mimeData()))
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* Event) override {
        if (TfrmKwRExplorer::AcceptsDrop(m_explorer->DraggedElementNode(Event->mimeData()),
                                         itemAt(Event->position().toPoint())))
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    void dropEvent(QDropEvent* Event) override {
        m_explorer->MoveElementNode(m_explorer->DraggedElementNode(Event->mimeData()),
                                    itemAt(Event->position().toPoint()));
        // The tree follows the report, not Qt's own move of the item.
        Event->setDropAction(Qt::IgnoreAction);
        Event->accept();
    }

private:
    TfrmKwRExplorer* m_explorer;
};

QTreeWidget* makeTree(TfrmKwRExplorer* Explorer, QWidget* parent, int Tag) {
    auto* tree = new ExplorerTree(Explorer, parent);
    tree->setProperty("Tag", Tag);
    tree->setHeaderHidden(true);
    tree->setIndentation(19);
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    return tree;
}

// A page of a tree with a column of buttons on its right.
QWidget* treePage(QWidget* parent, QTreeWidget*& Tree, TfrmKwRExplorer* Explorer, int Tag,
                  std::initializer_list<QPushButton**> Buttons) {
    auto* page = new QWidget(parent);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    Tree = makeTree(Explorer, page, Tag);
    layout->addWidget(Tree, 1);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(4, 4, 4, 4);
    for (QPushButton** button : Buttons) {
        *button = new QPushButton(page);
        column->addWidget(*button);
    }
    column->addStretch(1);
    layout->addLayout(column);
    return page;
}

void setBold(QTreeWidgetItem* Node) {
    QFont font = Node->font(0);
    font.setBold(true);
    Node->setFont(0, font);
}

// A data set the step adds or takes away; while it is taken away it belongs to the step.
class DataSetPresence : public TKwROutsideChange {
public:
    DataSetPresence(TKwReport* Report, bool Added) : m_report(Report), m_added(Added) {}
    ~DataSetPresence() override {
        if (m_held)
            delete m_dataSet.data();
    }
    void Undo() override { m_added ? takeOut() : putBack(); }
    void Redo() override { m_added ? putBack() : takeOut(); }

    QPointer<TSqlDataSet> m_dataSet;

    void takeOut() {
        if (!m_dataSet || m_held)
            return;
        m_wasActive = m_dataSet->Active();
        m_dataSet->Close();
        m_report->RemoveComponent(m_dataSet);
        m_held = true;
        m_report->CollectDataSets();
    }
    void putBack() {
        if (!m_dataSet || !m_held)
            return;
        m_report->InsertComponent(m_dataSet);
        m_held = false;
        if (m_wasActive) {
            try {
                m_dataSet->Open();
            } catch (const Exception&) {
                // It stays closed, as the data source dialog leaves it.
            }
        }
        m_report->CollectDataSets();
    }

private:
    TKwReport* m_report;
    bool m_added;
    bool m_held = false;
    bool m_wasActive = false;
};

// The settings of a table or query before and after the step.
class DataSetEdit : public TKwROutsideChange {
public:
    DataSetEdit(TSqlDataSet* DataSet, TDataSourceSettings Before, TDataSourceSettings After)
        : m_dataSet(DataSet), m_before(std::move(Before)), m_after(std::move(After)) {}
    void Undo() override {
        if (m_dataSet)
            m_before.ApplyTo(m_dataSet);
    }
    void Redo() override {
        if (m_dataSet)
            m_after.ApplyTo(m_dataSet);
    }

private:
    QPointer<TSqlDataSet> m_dataSet;
    TDataSourceSettings m_before, m_after;
};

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
    pcTreeType->addTab(
        treePage(pcTreeType, tvDataSources, this, 1, {&btnDSAdd, &btnDSEdit, &btnDSDelete}),
        QString());
    pcTreeType->addTab(
        treePage(pcTreeType, tvVariables, this, 2, {&btnVarAdd, &btnVarEdit, &btnVarDelete}),
        QString());
    for (QPushButton* button : {btnDSEdit, btnDSDelete, btnVarEdit, btnVarDelete})
        button->setEnabled(false);

    connect(tvReportStructure, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* Node) { nodeClicked(Node); });
    connect(tvDataSources, &QTreeWidget::currentItemChanged, this, [this] { dataSetChosen(); });
    connect(tvVariables, &QTreeWidget::currentItemChanged, this, [this] { variableChosen(); });
    connect(btnDSAdd, &QPushButton::clicked, this, [this] { AddDataSource(); });
    connect(btnDSEdit, &QPushButton::clicked, this, [this] { EditSelectedDataSource(); });
    connect(btnDSDelete, &QPushButton::clicked, this, [this] { DeleteSelectedDataSource(); });
    connect(btnVarAdd, &QPushButton::clicked, this, [this] { AddVariable(); });
    connect(btnVarEdit, &QPushButton::clicked, this, [this] { EditSelectedVariable(); });
    connect(btnVarDelete, &QPushButton::clicked, this, [this] { DeleteSelectedVariable(); });
    // A double click on a data set or custom variable edits it.
    connect(tvDataSources, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (btnDSEdit->isEnabled())
            EditSelectedDataSource();
    });
    connect(tvVariables, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (btnVarEdit->isEnabled())
            EditSelectedVariable();
    });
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
    btnDSAdd->setText(LoadLangString(language, text::AddGroup));
    btnDSEdit->setText(LoadLangString(language, text::EditButton));
    btnDSDelete->setText(LoadLangString(language, text::DeleteGroup));
    btnVarAdd->setText(LoadLangString(language, text::AddGroup));
    btnVarEdit->setText(LoadLangString(language, text::EditButton));
    btnVarDelete->setText(LoadLangString(language, text::DeleteGroup));
    // Wide enough for the three page tabs in every language.
    const int tabs = pcTreeType->tabBar()->sizeHint().width() + 8;
    if (width() < tabs)
        resize(tabs, height());
    // The current nodes stay current when the trees are filled anew.
    const QStringList structure = nodePath(tvReportStructure->currentItem());
    const QStringList data = nodePath(tvDataSources->currentItem());
    const QStringList variables = nodePath(tvVariables->currentItem());
    fillStructure();
    fillDataSources();
    fillVariables();
    selectPath(tvReportStructure, structure);
    selectPath(tvDataSources, data);
    selectPath(tvVariables, variables);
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
        node->setIcon(0, bandIcon(band->BandType()));
        setBold(node);
        // Bands are drop targets only.
        node->setFlags(node->flags() & ~Qt::ItemIsDragEnabled);
        for (int e = 0; e < band->ControlCount(); ++e) {
            const TKwRControl* element = band->Control(e);
            auto* child = new QTreeWidgetItem(node);
            child->setText(0, element->DisplayName());
            child->setData(0, NodeData, e + b * BandFactor);
            child->setIcon(0, elementIcon(element));
            child->setFlags(child->flags() & ~Qt::ItemIsDropEnabled);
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
        node->setData(0, NodeName, dataSet->Name());
        node->setIcon(0, dataSetIcon(dataSet));
        node->setFlags(node->flags() & ~Qt::ItemIsDragEnabled);
        setBold(node);
        for (const auto& field : dataSet->Fields()) {
            QString text = field->DisplayLabel() + QStringLiteral("  ") +
                           fieldTypeName(field->DataType()).mid(2);
            if (field->Size() != 0)
                text += QStringLiteral(" (%1)").arg(field->Size());
            auto* child = new QTreeWidgetItem(node);
            child->setText(0, text);
            child->setData(0, NodeData, field->Index());
            child->setData(0, NodeName, field->FieldName());
            child->setIcon(0, fieldIcon(field->DataType()));
        }
    }
    tvDataSources->expandAll();
    dataSetChosen();
}

void TfrmKwRExplorer::fillVariables() {
    tvVariables->clear();
    const TKwReport* report = m_window->Report();
    const TKwRLangID language = report->CurrentLanguage();
    auto* system = new QTreeWidgetItem(tvVariables);
    system->setText(0, LoadLangString(language, text::SystemVariables));
    system->setIcon(0, nodeIcon("variables"));
    system->setFlags(system->flags() & ~Qt::ItemIsDragEnabled);
    setBold(system);
    for (int ordinal = 0; ordinal <= int(sdColumnCount); ++ordinal) {
        auto* node = new QTreeWidgetItem(system);
        node->setText(0, LoadEnumCaption(language, ordinal));
        node->setData(0, NodeData, ordinal);
        node->setIcon(0, nodeIcon("variable-system"));
    }
    auto* custom = new QTreeWidgetItem(tvVariables);
    custom->setText(0, LoadLangString(language, text::CustomVariables));
    custom->setIcon(0, nodeIcon("variables"));
    custom->setFlags(custom->flags() & ~Qt::ItemIsDragEnabled);
    setBold(custom);
    const TKwRVariables* variables = report->Variables();
    for (int i = 0; i < variables->Count(); ++i) {
        auto* node = new QTreeWidgetItem(custom);
        node->setText(0, variables->Items(i)->Name());
        node->setData(0, NodeData, i);
        node->setIcon(0, nodeIcon("variable-custom"));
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
    if (!AcceptsDrop(Source, Target) || Source->treeWidget() != tvReportStructure ||
        Target->treeWidget() != tvReportStructure)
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

QMimeData* TfrmKwRExplorer::DragData(const QTreeWidgetItem* Node) const {
    if (!Node || !Node->parent())
        return nullptr;
    QStringList lines;
    const QTreeWidget* tree = Node->treeWidget();
    if (tree == tvReportStructure) {
        lines << QStringLiteral("element") << QString::number(quintptr(this), 16)
              << QString::number(Node->data(0, NodeData).toInt());
    } else if (tree == tvDataSources) {
        lines << QStringLiteral("field") << Node->parent()->data(0, NodeName).toString()
              << Node->data(0, NodeName).toString();
    } else if (tree == tvVariables && Node->parent() == tvVariables->topLevelItem(0)) {
        lines << QStringLiteral("system") << QString::number(Node->data(0, NodeData).toInt());
    } else if (tree == tvVariables) {
        lines << QStringLiteral("variable") << Node->text(0);
    } else {
        return nullptr;
    }
    auto* data = new QMimeData;
    data->setData(QLatin1String(ExplorerNodeMimeType), dragPayload(lines));
    return data;
}

QTreeWidgetItem* TfrmKwRExplorer::DraggedElementNode(const QMimeData* Data) const {
    const QStringList lines = dragLines(Data);
    // Only an element of this explorer's own tree.
    if (lines.size() != 3 || lines[0] != QLatin1String("element") ||
        lines[1] != QString::number(quintptr(this), 16))
        return nullptr;
    const int data = lines[2].toInt();
    QTreeWidgetItem* band = tvReportStructure->topLevelItem(data / BandFactor);
    return band ? band->child(data % BandFactor) : nullptr;
}

TDataSet* TfrmKwRExplorer::DataSetOf(const QTreeWidgetItem* Node) const {
    if (!Node || Node->parent() || Node->treeWidget() != tvDataSources)
        return nullptr;
    const TDataSetList& dataSets = m_window->Report()->DataSets();
    const int d = Node->data(0, NodeData).toInt();
    TDataSet* dataSet = d >= 0 && d < dataSets.size() ? dataSets[d] : nullptr;
    // The node keeps its data set's name; a list that changed since does not mislead it.
    return dataSet && dataSet->Name() == Node->data(0, NodeName).toString() ? dataSet : nullptr;
}

bool TfrmKwRExplorer::CanEditDataSet(const TDataSet* DataSet) {
    return qobject_cast<const TTable*>(DataSet) || qobject_cast<const TQuery*>(DataSet);
}

bool TfrmKwRExplorer::CanDeleteDataSet(const TDataSet* DataSet) const {
    return CanEditDataSet(DataSet) && DataSet->Owner() == m_window->Report();
}

void TfrmKwRExplorer::dataSetChosen() {
    const TDataSet* dataSet = DataSetOf(tvDataSources->currentItem());
    btnDSEdit->setEnabled(CanEditDataSet(dataSet));
    btnDSDelete->setEnabled(CanDeleteDataSet(dataSet));
}

void TfrmKwRExplorer::selectDataSetNode(const QString& Name) {
    for (int i = 0; i < tvDataSources->topLevelItemCount(); ++i)
        if (tvDataSources->topLevelItem(i)->text(0) == Name)
            tvDataSources->setCurrentItem(tvDataSources->topLevelItem(i));
}

bool TfrmKwRExplorer::confirmDelete() {
    const TKwRLangID language = m_window->Report()->CurrentLanguage();
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    LoadLangString(language, text::ConfirmDeleteItem),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(LoadLangString(language, text::Yes));
    box.button(QMessageBox::No)->setText(LoadLangString(language, text::No));
    ExecDialog(box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

void TfrmKwRExplorer::AddDataSource() {
    TKwReport* report = m_window->Report();
    report->CollectDataSets();
    TDataSourceSettings settings;
    // A new data source starts on the database of the first one that has a database.
    for (const TDataSet* dataSet : report->DataSets())
        if (const auto* sql = qobject_cast<const TSqlDataSet*>(dataSet);
            sql && settings.DatabaseName.isEmpty())
            settings.DatabaseName = sql->DatabaseName();
    settings.Name = QStringLiteral("DataSet1");
    for (int n = 2; report->FindComponent(settings.Name) ||
                    FindDataSetByName(report->DataSets(), settings.Name);
         ++n)
        settings.Name = QStringLiteral("DataSet%1").arg(n);
    if (!ExecuteDataSourceDialog(report, nullptr, settings, this))
        return;
    auto presence = std::make_unique<DataSetPresence>(report, true);
    DataSetPresence* added = presence.get();
    m_window->Changes()->ChangeOutside(
        LoadLangString(report->CurrentLanguage(), text::AddDataSource),
        [&] {
            added->m_dataSet = settings.Create(report);
            settings.ApplyTo(added->m_dataSet);
        },
        std::move(presence));
    Refill();
    pcTreeType->setCurrentIndex(1);
    selectDataSetNode(settings.Name);
}

void TfrmKwRExplorer::EditSelectedDataSource() {
    auto* dataSet = qobject_cast<TSqlDataSet*>(DataSetOf(tvDataSources->currentItem()));
    if (!CanEditDataSet(dataSet))
        return;
    TKwReport* report = m_window->Report();
    const TDataSourceSettings before = TDataSourceSettings::Of(dataSet);
    TDataSourceSettings after = before;
    if (!ExecuteDataSourceDialog(report, dataSet, after, this) || after == before)
        return;
    m_window->Changes()->ChangeOutside(
        LoadLangString(report->CurrentLanguage(), text::EditDataSource),
        [&] { after.ApplyTo(dataSet); }, std::make_unique<DataSetEdit>(dataSet, before, after));
    Refill();
    selectDataSetNode(after.Name);
}

void TfrmKwRExplorer::DeleteSelectedDataSource() {
    auto* dataSet = qobject_cast<TSqlDataSet*>(DataSetOf(tvDataSources->currentItem()));
    if (!CanDeleteDataSet(dataSet) || !confirmDelete())
        return;
    TKwReport* report = m_window->Report();
    auto presence = std::make_unique<DataSetPresence>(report, false);
    presence->m_dataSet = dataSet;
    DataSetPresence* removed = presence.get();
    m_window->Changes()->ChangeOutside(
        LoadLangString(report->CurrentLanguage(), text::DeleteDataSource),
        [&] {
            if (report->DataSet() == dataSet)
                report->SetDataSet(nullptr);
            for (TKwRBand* band : report->BandList())
                if (band->OwnDataset() == dataSet)
                    band->SetDataset(nullptr);
            removed->takeOut();
        },
        std::move(presence));
    Refill();
}

TKwRVariable* TfrmKwRExplorer::selectedVariable() const {
    const QTreeWidgetItem* node = tvVariables->currentItem();
    if (!node || !node->parent() || node->parent() != tvVariables->topLevelItem(1))
        return nullptr;
    const TKwRVariables* variables = m_window->Report()->Variables();
    const int index = node->data(0, NodeData).toInt();
    return index >= 0 && index < variables->Count() ? variables->Items(index) : nullptr;
}

void TfrmKwRExplorer::variableChosen() {
    const bool custom = selectedVariable() != nullptr;
    btnVarEdit->setEnabled(custom);
    btnVarDelete->setEnabled(custom);
}

void TfrmKwRExplorer::selectVariableNode(int Index) {
    if (QTreeWidgetItem* node = tvVariables->topLevelItem(1)->child(Index))
        tvVariables->setCurrentItem(node);
}

bool TfrmKwRExplorer::editVariableName(TKwRVariable& Variable, int Self) {
    TKwReport* report = m_window->Report();
    report->CollectDataSets();
    const TKwRLangID language = report->CurrentLanguage();
    // The dialog opens again, with what was typed, until the name is one of its own.
    for (;;) {
        if (!EditVariable(&Variable, report, this))
            return false;
        const QString name = Variable.Name().trimmed();
        Variable.SetName(name);
        bool used = false;
        for (int i = 0; i <= int(sdColumnCount) && !used; ++i)
            used = name.compare(LoadEnumCaption(lnEnglish, i), Qt::CaseInsensitive) == 0;
        const TKwRVariables* variables = report->Variables();
        for (int i = 0; i < variables->Count() && !used; ++i)
            used = i != Self && name.compare(variables->Items(i)->Name(), Qt::CaseInsensitive) == 0;
        QString fault;
        if (name.isEmpty())
            fault = LoadLangString(language, text::VariableNameMissing);
        else if (used)
            fault = FormatLangText(LoadLangString(language, text::VariableNameUsed), {name});
        if (fault.isEmpty())
            return true;
        QMessageBox box(QMessageBox::Warning, windowTitle(), fault, QMessageBox::Ok, this);
        box.button(QMessageBox::Ok)->setText(LoadLangString(language, text::OkButton));
        ExecDialog(box);
    }
}

void TfrmKwRExplorer::AddVariable() {
    TKwReport* report = m_window->Report();
    TKwRVariable variable;
    if (!editVariableName(variable, -1))
        return;
    TKwRVariables* variables = report->Variables();
    m_window->Surface()->Change(LoadLangString(report->CurrentLanguage(), text::AddVariable),
                                [&] { variables->Add()->Assign(&variable); });
    Refill();
    pcTreeType->setCurrentIndex(2);
    selectVariableNode(variables->Count() - 1);
}

void TfrmKwRExplorer::EditSelectedVariable() {
    TKwRVariable* selected = selectedVariable();
    if (!selected)
        return;
    TKwReport* report = m_window->Report();
    const int index = selected->Index();
    TKwRVariable variable;
    variable.Assign(selected);
    if (!editVariableName(variable, index))
        return;
    m_window->Surface()->Change(LoadLangString(report->CurrentLanguage(), text::EditVariableStep),
                                [&] { report->Variables()->Items(index)->Assign(&variable); });
    Refill();
    selectVariableNode(index);
}

void TfrmKwRExplorer::DeleteSelectedVariable() {
    const TKwRVariable* selected = selectedVariable();
    if (!selected || !confirmDelete())
        return;
    TKwReport* report = m_window->Report();
    const int index = selected->Index();
    m_window->Surface()->Change(LoadLangString(report->CurrentLanguage(), text::DeleteVariable),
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

bool AcceptsExplorerDrop(const QMimeData* Data, QPoint At) {
    const QStringList lines = dragLines(Data);
    if (At.y() <= 0 || lines.isEmpty())
        return false;
    const QString& kind = lines[0];
    return (kind == QLatin1String("field") && lines.size() == 3) ||
           (kind == QLatin1String("system") && lines.size() == 2) ||
           (kind == QLatin1String("variable") && lines.size() == 2);
}

bool DropExplorerNode(TKwRDesignSurface& Surface, TKwRBand* Band, QPoint At,
                      const QMimeData* Data) {
    if (!Band || !AcceptsExplorerDrop(Data, At))
        return false;
    const QStringList lines = dragLines(Data);
    const QString& kind = lines[0];
    TKwReport* report = Surface.Report();
    const TKwRLangID language = report->CurrentLanguage();
    const TDataSet* dataSet = nullptr;
    const TField* field = nullptr;
    const TKwRVariable* variable = nullptr;
    int system = -1;
    if (kind == QLatin1String("field")) {
        report->CollectDataSets();
        dataSet = FindDataSetByName(report->DataSets(), lines[1]);
        field = dataSet ? dataSet->FindField(lines[2]) : nullptr;
        if (!field)
            return false;
    } else if (kind == QLatin1String("variable")) {
        variable = report->Variables()->Find(lines[1]);
        if (!variable)
            return false;
    } else {
        bool number = false;
        system = lines[1].toInt(&number);
        if (!number || system < 0 || system > int(sdColumnCount))
            return false;
    }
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
        } else if (variable) {
            auto* value = Band->AddControl<TKwRExpression>();
            value->SetLeft(At.x());
            value->SetTop(At.y());
            value->SetExpression(variable->Name());
        } else {
            auto* data = Band->AddControl<TKwRSysData>();
            data->SetLeft(At.x());
            data->SetTop(At.y());
            data->SetSysData(TKwRSysDataType(system));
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
