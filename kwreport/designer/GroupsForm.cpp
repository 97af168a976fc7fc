#include "GroupsForm.h"

#include "DesignSurface.h"
#include "ExpBuilder.h"
#include "lang/TextIds.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"
#include "widgets/KwNumEd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

namespace kw {

namespace {

bool sameGroup(const TGroup& Group, const TKwRBand* Band) {
    return Group.Expression == Band->Expression() && Group.NewPage == Band->NewPage() &&
           Group.ReprintHeader == Band->ReprintHeader() && Group.LessThan == Band->LessThan();
}

// Puts a group header after the other headers, a group footer before the other footers.
// Changing a band's type sorts the report's bands again, keeping the order of bands of one
// type: a band that passes through the detail type comes back behind the headers that stay
// before it and in front of the footers that stay after it.
void moveToInnermost(TKwRBand* Band) {
    const TBandType type = Band->BandType();
    Band->SetBandType(btDetail);
    Band->SetBandType(type);
}

} // namespace

// --- the list ---------------------------------------------------------------------------

TKwGroupList::TKwGroupList(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
}

Qt::DropActions TKwGroupList::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

void TKwGroupList::dragMoveEvent(QDragMoveEvent* event) {
    // Only entries of this list are taken.
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QListWidget::dragMoveEvent(event);
}

void TKwGroupList::dropEvent(QDropEvent* event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    Q_EMIT Dropped(currentRow(), event->position().toPoint());
    // The entry has been moved here already: reported as a copy, the drag leaves the list as
    // it is now.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// --- the dialog -------------------------------------------------------------------------

TfrmGroups::TfrmGroups(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    lbGroups = new TKwGroupList(this);
    lbGroups->setMinimumSize(180, 160);
    left->addWidget(lbGroups, 1);
    main->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(this);
    btnDelete = new QPushButton(this);
    btnExit = new QPushButton(this);
    btnExit->setDefault(true);
    for (QPushButton* button : {btnAdd, btnDelete, btnExit})
        buttons->addWidget(button);
    right->addLayout(buttons);
    pnlProperties = new QWidget(this);
    auto* properties = new QGridLayout(pnlProperties);
    properties->setContentsMargins(0, 0, 0, 0);
    lblData = new QLabel(pnlProperties);
    cbData = new QComboBox(pnlProperties);
    cbData->setMinimumContentsLength(18);
    cbData->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lblData->setBuddy(cbData);
    btnExpressionName = new QToolButton(pnlProperties);
    btnExpressionName->setText(QStringLiteral("..."));
    properties->addWidget(lblData, 0, 0, 1, 2);
    properties->addWidget(cbData, 1, 0);
    properties->addWidget(btnExpressionName, 1, 1);
    cbStartNewPage = new QCheckBox(pnlProperties);
    cbRePrintHeader = new QCheckBox(pnlProperties);
    cbLessThan = new QCheckBox(pnlProperties);
    edLessThan = new TKwNumberEdit(pnlProperties);
    edLessThan->SetMinValue(-999999999);
    edLessThan->SetMaxValue(1000);
    edLessThan->setMaximumWidth(
        edLessThan->fontMetrics().horizontalAdvance(QStringLiteral("-0000000000")) + 10);
    properties->addWidget(cbStartNewPage, 2, 0, 1, 2);
    properties->addWidget(cbRePrintHeader, 3, 0, 1, 2);
    properties->addWidget(cbLessThan, 4, 0, 1, 2);
    properties->addWidget(edLessThan, 5, 0, Qt::AlignLeft);
    properties->setColumnStretch(0, 1);
    right->addWidget(pnlProperties);
    right->addStretch();
    main->addLayout(right);

    connect(lbGroups, &QListWidget::currentRowChanged, this, &TfrmGroups::ChooseGroup);
    connect(lbGroups, &TKwGroupList::Dropped, this, &TfrmGroups::DropEntry);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmGroups::AddGroup);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmGroups::DeleteGroup);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(cbData, &QComboBox::activated, this, &TfrmGroups::dataChanged);
    connect(btnExpressionName, &QToolButton::clicked, this, &TfrmGroups::EditExpression);
    connect(cbStartNewPage, &QCheckBox::clicked, this, [this](bool Checked) {
        if (TGroup* group = chosen()) {
            group->NewPage = Checked;
            m_changed = true;
        }
    });
    connect(cbRePrintHeader, &QCheckBox::clicked, this, [this](bool Checked) {
        if (TGroup* group = chosen()) {
            group->ReprintHeader = Checked;
            m_changed = true;
        }
    });
    connect(cbLessThan, &QCheckBox::clicked, this, &TfrmGroups::lessThanToggled);
    connect(edLessThan, &QLineEdit::editingFinished, this, &TfrmGroups::storeLessThan);
    TfrmGroups::ApplyLanguage(lnEnglish);
    ChooseGroup(-1);
}

void TfrmGroups::ApplyLanguage(TKwRLangID Language) {
    m_language = Language;
    const auto text = [Language](int Id) { return LoadLangString(Language, Id); };
    setWindowTitle(text(text::GroupBandsCaption));
    btnAdd->setText(text(text::AddGroup));
    btnDelete->setText(text(text::DeleteGroup));
    btnExit->setText(text(text::CloseGroups));
    lbGroups->setToolTip(text(text::GroupOrderHint));
    lblData->setText(text(text::DataPage));
    cbStartNewPage->setText(text(text::StartGroupOnNewPage));
    cbRePrintHeader->setText(text(text::ReprintGroupHeader));
    cbLessThan->setText(text(text::NewPageWhenLessThan));
    for (int i = 0; i < lbGroups->count() && i < int(m_groups.size()); ++i)
        lbGroups->item(i)->setText(caption(m_groups[std::size_t(i)].Expression));
}

QString TfrmGroups::caption(const QString& Expression) const {
    return LoadLangString(m_language, text::GroupPage) + QLatin1Char('/') + Expression;
}

void TfrmGroups::Fill(TKwReport* Report) {
    m_report = Report;
    ApplyLanguage(Report->CurrentLanguage());
    {
        const QSignalBlocker block(cbData);
        cbData->clear();
        cbData->addItem(QString());
        TStringList fields;
        Report->GetFieldNames(fields);
        cbData->addItems(fields.toStringList());
    }
    m_groups.clear();
    for (TKwRBand* band : Report->BandList()) {
        if (!band->IsGroup())
            continue;
        auto same = std::find_if(m_groups.begin(), m_groups.end(),
                                 [band](const TGroup& Group) { return sameGroup(Group, band); });
        if (same == m_groups.end()) {
            TGroup group;
            group.NewPage = band->NewPage();
            group.ReprintHeader = band->ReprintHeader();
            group.LessThan = band->LessThan();
            group.Expression = band->Expression();
            m_groups.push_back(group);
            same = m_groups.end() - 1;
        }
        same->Bands.emplace_back(band);
    }
    const QSignalBlocker block(lbGroups);
    lbGroups->clear();
    for (const TGroup& group : m_groups)
        lbGroups->addItem(caption(group.Expression));
    lbGroups->setCurrentRow(m_groups.empty() ? -1 : 0);
    ChooseGroup(lbGroups->currentRow());
}

TGroup* TfrmGroups::chosen() {
    const int row = lbGroups->currentRow();
    return row >= 0 && row < int(m_groups.size()) ? &m_groups[std::size_t(row)] : nullptr;
}

void TfrmGroups::ChooseGroup(int Index) {
    if (lbGroups->currentRow() != Index) {
        // Choosing the row comes back here through the list's signal.
        lbGroups->setCurrentRow(Index);
        if (lbGroups->currentRow() == Index)
            return;
    }
    const TGroup* group = chosen();
    pnlProperties->setEnabled(group != nullptr);
    btnDelete->setEnabled(group != nullptr);
    if (!group)
        return;
    cbStartNewPage->setChecked(group->NewPage);
    cbRePrintHeader->setChecked(group->ReprintHeader);
    edLessThan->SetValue(group->LessThan);
    cbLessThan->setChecked(group->LessThan > 0);
    edLessThan->setEnabled(cbLessThan->isChecked());
    showExpression(group->Expression);
    dataChanged();
}

void TfrmGroups::showExpression(const QString& Expression) {
    const QSignalBlocker block(cbData);
    int found = -1;
    for (int i = 1; i < cbData->count() && found < 0; ++i)
        if (cbData->itemText(i) == Expression)
            found = i;
    if (found > 0) {
        cbData->setItemText(0, QString());
        cbData->setCurrentIndex(found);
    } else {
        cbData->setItemText(0, Expression);
        cbData->setCurrentIndex(0);
    }
}

void TfrmGroups::dataChanged() {
    TGroup* group = chosen();
    if (!group)
        return;
    group->Expression = cbData->currentText();
    lbGroups->currentItem()->setText(caption(group->Expression));
    m_changed = true;
}

void TfrmGroups::lessThanToggled() {
    TGroup* group = chosen();
    if (!group)
        return;
    edLessThan->setEnabled(cbLessThan->isChecked());
    group->LessThan = cbLessThan->isChecked() ? edLessThan->Value() : 0;
    m_changed = true;
}

void TfrmGroups::storeLessThan() {
    TGroup* group = chosen();
    if (!group || !cbLessThan->isChecked())
        return;
    group->LessThan =
        std::clamp(edLessThan->Value(), edLessThan->MinValue(), edLessThan->MaxValue());
    m_changed = true;
}

void TfrmGroups::AddGroup() {
    m_groups.emplace_back();
    lbGroups->addItem(LoadLangString(m_language, text::GroupPage));
    m_changed = true;
    ChooseGroup(int(m_groups.size()) - 1);
}

void TfrmGroups::DeleteGroup() {
    const int row = lbGroups->currentRow();
    if (row < 0 || row >= int(m_groups.size()))
        return;
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    LoadLangString(m_language, text::ConfirmDeleteGroup),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    ExecDialog(box);
    if (box.clickedButton() != box.button(QMessageBox::Yes))
        return;
    m_groups.erase(m_groups.begin() + row);
    {
        const QSignalBlocker block(lbGroups);
        delete lbGroups->takeItem(row);
        lbGroups->setCurrentRow(-1);
    }
    ChooseGroup(row - 1);
    m_changed = true;
}

void TfrmGroups::DropEntry(int From, QPoint Point) {
    const QListWidgetItem* target = lbGroups->itemAt(Point);
    if (!target)
        return;
    MoveGroup(From, lbGroups->row(target));
}

void TfrmGroups::MoveGroup(int From, int To) {
    const int count = int(m_groups.size());
    if (From < 0 || From >= count || To < 0 || To >= count)
        return;
    m_changed = true;
    if (From == To)
        return;
    TGroup moved = m_groups[std::size_t(From)];
    m_groups.erase(m_groups.begin() + From);
    m_groups.insert(m_groups.begin() + To, std::move(moved));
    {
        const QSignalBlocker block(lbGroups);
        lbGroups->insertItem(To, lbGroups->takeItem(From));
        lbGroups->setCurrentRow(To);
    }
    ChooseGroup(To);
}

void TfrmGroups::EditExpression() {
    if (!chosen())
        return;
    QString expression = cbData->currentText();
    const TDataSetList none;
    const bool ok =
        ExecuteExpressionBuilder(expression, m_language, m_report ? &m_report->DataSets() : &none,
                                 m_report ? m_report->Variables() : nullptr, this);
    if (!ok)
        return;
    showExpression(expression);
    dataChanged();
}

void TfrmGroups::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Filling the dialog chose the first group, which counts as a change; what counts is
    // what the user does from now on, also across the dialogs opened from this one.
    if (!m_shown) {
        m_shown = true;
        m_changed = false;
    }
}

void TfrmGroups::keyPressEvent(QKeyEvent* event) {
    // Escape closes the dialog like its Close button: the changes made are kept.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnExit->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmGroups::Apply(TKwReport* Report) const {
    std::set<const TKwRBand*> kept;
    for (const TGroup& group : m_groups)
        for (const QPointer<TKwRBand>& band : group.Bands)
            if (band)
                kept.insert(band.data());
    for (int i = Report->BandCount() - 1; i >= 0; --i) {
        const TKwRBand* band = Report->Bands(i);
        if (band->IsGroup() && !kept.count(band))
            Report->DeleteBand(i);
    }
    // The first group is the outermost: its header first, its footer last.
    for (const TGroup& group : m_groups) {
        bool placed = false;
        for (const QPointer<TKwRBand>& band : group.Bands) {
            if (!band)
                continue;
            moveToInnermost(band);
            band->SetNewPage(group.NewPage);
            band->SetReprintHeader(group.ReprintHeader);
            band->SetLessThan(group.LessThan);
            band->SetExpression(group.Expression);
            placed = true;
        }
        if (!placed) {
            int header = 0, footer = 0;
            Report->AddGroup(header, footer, group.Expression, group.LessThan, group.ReprintHeader,
                             group.NewPage);
        }
    }
}

// --- the designer's command -----------------------------------------------------------------

bool EditGroups(TKwRDesignSurface& Surface, QWidget* parent) {
    TKwReport* report = Surface.Report();
    if (!report)
        return false;
    TfrmGroups dialog(parent);
    dialog.Fill(report);
    // Close keeps the changes; the window's close box leaves the report as it was.
    if (ExecDialog(dialog) != QDialog::Accepted || !dialog.Changed())
        return false;
    bool changed = false;
    Surface.ChangeStructure(LoadLangString(report->CurrentLanguage(), text::GroupBandsCaption),
                            [&] {
                                dialog.Apply(report);
                                changed = true;
                            });
    return changed;
}

} // namespace kw
