#include "ReportWizard.h"

#include "lang/KwLang.h"
#include "lang/TextIds.h"
#include "platform/data/DataSet.h"
#include "widgets/ExecDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kw {

namespace {

constexpr int CalcRows = 20;

// The sketch of a report of the chosen type and style on the first page.
class StylePreview : public QWidget {
public:
    StylePreview(TfrmKwRWizard* Wizard, QWidget* parent) : QWidget(parent), m_wizard(Wizard) {
        setAutoFillBackground(true);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
        shuffle();
    }
    // New widths for the value blocks of the tabular sketch.
    void shuffle() {
        for (int& extra : m_extra)
            extra = int(QRandomGenerator::global()->bounded(50));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const TfrmKwRWizard::TReportType type = m_wizard->ReportType();
        if (type == TfrmKwRWizard::rtBlank)
            return;
        const TfrmKwRWizard::TReportStyle style = m_wizard->ReportStyle();
        const QColor black(Qt::black), grey(Qt::gray);
        painter.fillRect(10, 5, 35, 5, black);
        painter.fillRect(width() - 30, 120, 20, 5, grey);
        painter.setPen(black);
        if (type == TfrmKwRWizard::rtColumnar) {
            for (int i = 0; i < 5; ++i) {
                painter.fillRect(10 + 20 * i, 20, 16, 3, black);
                for (int j = 1; j <= 15; ++j)
                    painter.fillRect(10 + 20 * i, 20 + 6 * j, 16, 3, grey);
            }
            if (style == TfrmKwRWizard::rsPresentative)
                for (int i = 0; i <= 5; ++i)
                    painter.drawLine(8 + 20 * i, 18, 8 + 20 * i, 114);
            if (style != TfrmKwRWizard::rsStandard)
                for (int i = style == TfrmKwRWizard::rsExecutive ? 1 : 0; i <= 16; ++i)
                    painter.drawLine(8, 18 + 6 * i, 108, 18 + 6 * i);
            return;
        }
        int a = 0;
        for (int i = 0; i < 15; ++i) {
            const int y = a + 18 + 6 * i;
            painter.fillRect(10, y, 16, 3, black);
            painter.fillRect(30, y, 16 + m_extra[std::size_t(i)], 3, grey);
            if (i % 3 != 2)
                continue;
            if (style != TfrmKwRWizard::rsStandard) {
                const int bottom = a + 22 + 6 * i;
                painter.drawLine(8, bottom, 108, bottom);
                if (style == TfrmKwRWizard::rsPresentative) {
                    const int top = a + 4 + 6 * i;
                    painter.drawLine(8, top, 108, top);
                    painter.drawLine(8, top, 8, bottom);
                    painter.drawLine(108, top, 108, bottom);
                }
            }
            a += 3;
        }
    }

private:
    TfrmKwRWizard* m_wizard;
    std::array<int, 15> m_extra{};
};

QGroupBox* radioGroup(QWidget* parent, QRect geometry, int Items, QButtonGroup* Buttons) {
    auto* box = new QGroupBox(parent);
    box->setGeometry(geometry);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 4, 2, 4);
    layout->setSpacing(0);
    for (int i = 0; i < Items; ++i) {
        auto* button = new QRadioButton(box);
        layout->addWidget(button);
        Buttons->addButton(button, i);
    }
    Buttons->button(0)->setChecked(true);
    return box;
}

} // namespace

TfrmKwRWizard::TfrmKwRWizard(TKwRLangID Language, QWidget* parent)
    : QDialog(parent), m_language(Language) {
    setObjectName(QStringLiteral("frmKwRWizard"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(438, 246);
    setFont(QFont(QStringLiteral("Arial"), 8));

    lblStep = new QLabel(this);
    lblStep->setGeometry(0, 0, 438, 18);
    lblStep->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont stepFont(QStringLiteral("Arial"));
    stepFont.setPixelSize(16);
    stepFont.setBold(true);
    stepFont.setItalic(true);
    lblStep->setFont(stepFont);
    QPalette maroon = lblStep->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    lblStep->setPalette(maroon);

    nbWizard = new QStackedWidget(this);
    nbWizard->setGeometry(0, 18, 438, 185);
    const char* const pageNames[] = {"TypeReport", "FieldList", "GroupBy", "Calculate"};
    for (const char* name : pageNames) {
        auto* page = new QWidget(nbWizard);
        page->setObjectName(QString::fromLatin1(name));
        nbWizard->addWidget(page);
    }
    buildTypePage(nbWizard->widget(0));
    buildFieldPage(nbWizard->widget(1));
    buildGroupPage(nbWizard->widget(2));
    buildCalculatePage(nbWizard->widget(3));

    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(6, 204, 426, 4);
    btnPrev = new QPushButton(this);
    btnPrev->setGeometry(190, 213, 77, 25);
    btnPrev->setEnabled(false);
    btnNext = new QPushButton(this);
    btnNext->setGeometry(267, 213, 77, 25);
    btnCancel = new QPushButton(this);
    btnCancel->setGeometry(354, 213, 77, 25);
    for (QPushButton* button : {btnPrev, btnNext, btnCancel})
        button->setAutoDefault(false);
    btnNext->setDefault(true);

    connect(btnNext, &QPushButton::clicked, this, [this] {
        if (m_step < m_stepCount) {
            CloseCellEditor();
            ++m_step;
            ShowStep();
        }
    });
    connect(btnPrev, &QPushButton::clicked, this, [this] {
        if (m_step > 1) {
            CloseCellEditor();
            --m_step;
            ShowStep();
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    rgReportType->setTitle(LoadLangString(m_language, text::ReportTypeGroup));
    const int typeTexts[] = {text::BlankReport, text::ColumnarReport, text::TabularReport};
    for (int i = 0; i < 3; ++i)
        m_typeButtons->button(i)->setText(LoadLangString(m_language, typeTexts[i]));
    rgReportStyle->setTitle(LoadLangString(m_language, text::ReportStyleGroup));
    const int styleTexts[] = {text::StyleStandard, text::StyleExecutive, text::StylePresentative,
                              text::StyleCorporative};
    for (int i = 0; i < 4; ++i)
        m_styleButtons->button(i)->setText(LoadLangString(m_language, styleTexts[i]));
    lblFieldList->setText(LoadLangString(m_language, text::FieldsListLabel));
    const int columnTexts[] = {text::FieldDataSet, text::FieldLabel, text::FieldName,
                               text::FieldType, text::FieldLength};
    QStringList headers;
    for (int ident : columnTexts)
        headers << LoadLangString(m_language, ident);
    lvFields->setHeaderLabels(headers);
    lvFields->headerItem()->setTextAlignment(fcLength, Qt::AlignRight | Qt::AlignVCenter);
    cbAutoFit->setText(LoadLangString(m_language, text::AdjustFieldWidths));
    lblGroupBy->setText(LoadLangString(m_language, text::GroupingByLabel));
    lblCalculate->setText(LoadLangString(m_language, text::Calculation));
    for (int type = text::CalcNothing; type <= text::CalcHighest; ++type)
        cbCalcType->addItem(LoadLangString(m_language, type));
    cbCalcType->setCurrentIndex(-1);
    fillResetList();
    ShowStep();
}

TfrmKwRWizard::~TfrmKwRWizard() = default;

void TfrmKwRWizard::buildTypePage(QWidget* Page) {
    pbReportStyle = new StylePreview(this, Page);
    pbReportStyle->setObjectName(QStringLiteral("pbReportStyle"));
    pbReportStyle->setGeometry(16, 10, 116, 135);
    m_typeButtons = new QButtonGroup(this);
    m_styleButtons = new QButtonGroup(this);
    rgReportType = radioGroup(Page, QRect(138, 24, 146, 105), 3, m_typeButtons);
    rgReportStyle = radioGroup(Page, QRect(288, 24, 146, 105), 4, m_styleButtons);
    connect(m_typeButtons, &QButtonGroup::idClicked, this, [this] { typeOrStyleClicked(); });
    connect(m_styleButtons, &QButtonGroup::idClicked, this, [this] { typeOrStyleClicked(); });
}

void TfrmKwRWizard::buildFieldPage(QWidget* Page) {
    lblFieldList = new QLabel(Page);
    lblFieldList->setGeometry(7, 6, 425, 16);
    lvFields = new QTreeWidget(Page);
    lvFields->setGeometry(7, 25, 425, 136);
    lvFields->setColumnCount(5);
    lvFields->setRootIsDecorated(false);
    lvFields->setAllColumnsShowFocus(true);
    lvFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFields->setMouseTracking(true);
    lvFields->header()->setSectionsClickable(false);
    lvFields->header()->setStretchLastSection(false);
    lvFields->header()->setMinimumSectionSize(30);
    lvFields->header()->setTextElideMode(Qt::ElideRight);
    // The length column takes what is left beside the others.
    const int widths[] = {100, 100, 104, 62, 56};
    for (int i = 0; i < 5; ++i)
        lvFields->setColumnWidth(i, widths[i]);
    cbAutoFit = new QCheckBox(Page);
    cbAutoFit->setGeometry(7, 164, 425, 18);
    cbAutoFit->setEnabled(false);
    cbAutoFit->setVisible(false);
}

void TfrmKwRWizard::buildGroupPage(QWidget* Page) {
    lblGroupBy = new QLabel(Page);
    lblGroupBy->setGeometry(16, 8, 300, 16);
    for (int n = 0; n < 3; ++n) {
        auto* box = new QCheckBox(Page);
        box->setObjectName(QStringLiteral("cbGroup%1").arg(n + 1));
        box->setGeometry(24 + 24 * n, 36 + 32 * n, 18, 18);
        box->setEnabled(n == 0);
        auto* list = new QComboBox(Page);
        list->setObjectName(QStringLiteral("cbGroupBy%1").arg(n + 1));
        list->setGeometry(46 + 24 * n, 34 + 32 * n, 260, 22);
        list->setEnabled(false);
        cbGroup[std::size_t(n)] = box;
        cbGroupBy[std::size_t(n)] = list;
        connect(box, &QCheckBox::toggled, this, [this, n] { groupChanged(n, true); });
        connect(list, &QComboBox::currentIndexChanged, this, [this, n] { groupChanged(n, false); });
    }
}

void TfrmKwRWizard::buildCalculatePage(QWidget* Page) {
    lblCalculate = new QLabel(Page);
    lblCalculate->setGeometry(16, 12, 300, 16);
    sgCalculate = new QTableWidget(CalcRows, 4, Page);
    sgCalculate->setGeometry(16, 32, 401, 137);
    sgCalculate->horizontalHeader()->hide();
    sgCalculate->verticalHeader()->hide();
    sgCalculate->setSelectionMode(QAbstractItemView::SingleSelection);
    // The lists over the cells are the cells' editors.
    sgCalculate->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgCalculate->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int widths[] = {40, 110, 110, 110};
    for (int column = 0; column < 4; ++column)
        sgCalculate->setColumnWidth(column, widths[column]);
    sgCalculate->setRowHeight(0, 10);
    const QColor fixed = palette().color(QPalette::Button);
    QFont bold = font();
    bold.setBold(true);
    for (int row = 0; row < CalcRows; ++row) {
        if (row > 0)
            sgCalculate->setRowHeight(row, 20);
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem;
            if (row == 0 || column == 0) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(fixed);
            }
            if (column == 0 && row > 0) {
                item->setText(QStringLiteral("%1 ").arg(row));
                item->setFont(bold);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            sgCalculate->setItem(row, column, item);
        }
    }
    auto editor = [&](const char* name) {
        auto* list = new QComboBox(Page);
        list->setObjectName(QString::fromLatin1(name));
        list->hide();
        list->installEventFilter(this);
        return list;
    };
    cbExpression = editor("cbExpression");
    cbCalcType = editor("cbCalcType");
    cbResetBy = editor("cbResetBy");
    connect(cbResetBy, &QComboBox::currentIndexChanged, this, [this](int Index) {
        // The separator and "End Of Group:" stand for the first group field.
        if ((Index == 2 || Index == 3) && cbResetBy->count() > FirstGroupReset)
            cbResetBy->setCurrentIndex(FirstGroupReset);
    });
    for (QComboBox* list : {cbExpression, cbCalcType, cbResetBy})
        connect(list, &QComboBox::activated, this, [this, list] {
            if (m_openEditor == list)
                sgCalculate->currentItem()->setText(list->currentText());
        });
    connect(sgCalculate, &QTableWidget::currentCellChanged, this,
            [this](int, int, int PreviousRow, int PreviousColumn) {
                if (m_openEditor && (PreviousRow >= 0 || PreviousColumn >= 0))
                    CloseCellEditor();
                OpenCellEditor();
            });
    // A click on the current cell opens its list again.
    connect(sgCalculate, &QTableWidget::cellPressed, this, [this] { OpenCellEditor(); });
    connect(sgCalculate->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { CloseCellEditor(); });
}

QString TfrmKwRWizard::ResetSeparator() {
    return QString(34, QChar(0x2014));
}

void TfrmKwRWizard::fillResetList() {
    const QSignalBlocker blocker(cbResetBy);
    while (cbResetBy->count() > 2)
        cbResetBy->removeItem(cbResetBy->count() - 1);
    if (cbResetBy->count() == 0) {
        cbResetBy->addItem(LoadLangString(m_language, text::ResetAtEndOfReport));
        cbResetBy->addItem(LoadLangString(m_language, text::ResetAtEndOfPage));
    }
    if (!GroupExpression(1).isEmpty()) {
        cbResetBy->addItem(ResetSeparator());
        cbResetBy->addItem(LoadLangString(m_language, text::ResetAtEndOfGroup));
        for (int level = 1; level <= 3; ++level) {
            const QString group = GroupExpression(level);
            if (group.isEmpty())
                break;
            cbResetBy->addItem(group);
        }
    }
    cbResetBy->setCurrentIndex(-1);
}

TfrmKwRWizard::TReportType TfrmKwRWizard::ReportType() const {
    return TReportType(std::max(0, m_typeButtons->checkedId()));
}

TfrmKwRWizard::TReportStyle TfrmKwRWizard::ReportStyle() const {
    return TReportStyle(std::max(0, m_styleButtons->checkedId()));
}

void TfrmKwRWizard::SetReportType(TReportType Value) {
    m_typeButtons->button(int(Value))->setChecked(true);
    typeOrStyleClicked();
}

void TfrmKwRWizard::SetReportStyle(TReportStyle Value) {
    m_styleButtons->button(int(Value))->setChecked(true);
    typeOrStyleClicked();
}

void TfrmKwRWizard::typeOrStyleClicked() {
    m_stepCount = ReportType() == rtBlank ? 1 : 4;
    static_cast<StylePreview*>(pbReportStyle)->shuffle();
    pbReportStyle->update();
    ShowStep();
}

void TfrmKwRWizard::AddField(const QString& DataSetName, TField* Field, bool Checked) {
    auto* item = new QTreeWidgetItem(lvFields);
    item->setText(fcDataSet, DataSetName);
    item->setText(fcLabel, Field->DisplayLabel());
    item->setText(fcName, Field->FieldName());
    item->setText(fcType, fieldTypeName(Field->DataType()));
    item->setText(fcLength, QString::number(Field->Size()));
    item->setCheckState(fcDataSet, Checked ? Qt::Checked : Qt::Unchecked);
    item->setTextAlignment(fcLength, Qt::AlignRight | Qt::AlignVCenter);
    item->setData(fcDataSet, Qt::UserRole, QVariant::fromValue(static_cast<void*>(Field)));
    const QString choice = DataSetName + QLatin1Char('.') + Field->DisplayLabel();
    for (QComboBox* list : {cbGroupBy[0], cbGroupBy[1], cbGroupBy[2], cbExpression}) {
        const QSignalBlocker blocker(list);
        const int chosen = list->currentIndex();
        list->addItem(choice);
        list->setCurrentIndex(chosen);
    }
}

TField* TfrmKwRWizard::RowField(int Row) const {
    const QTreeWidgetItem* item = lvFields->topLevelItem(Row);
    return item ? static_cast<TField*>(item->data(fcDataSet, Qt::UserRole).value<void*>())
                : nullptr;
}

QString TfrmKwRWizard::GroupExpression(int Level) const {
    if (Level < 1 || Level > 3)
        return {};
    const std::size_t n = std::size_t(Level - 1);
    if (!cbGroup[n]->isChecked() || cbGroupBy[n]->currentIndex() < 0)
        return {};
    return cbGroupBy[n]->currentText();
}

void TfrmKwRWizard::groupChanged(int Level, bool FromBox) {
    const std::size_t n = std::size_t(Level);
    bool value;
    if (FromBox) {
        cbGroupBy[n]->setEnabled(cbGroup[n]->isChecked());
        value = cbGroup[n]->isChecked() && cbGroupBy[n]->currentIndex() >= 0;
    } else {
        value = cbGroupBy[n]->currentIndex() >= 0;
    }
    if (Level >= 2)
        return;
    QCheckBox* next = cbGroup[n + 1];
    next->setEnabled(value);
    {
        const QSignalBlocker blocker(next);
        next->setChecked(value);
    }
    // Unchecking a level unchecks and disables every level below it.
    groupChanged(Level + 1, true);
}

void TfrmKwRWizard::ShowStep() {
    setWindowTitle(LoadLangString(m_language, text::WizardCaption));
    rgReportStyle->setVisible(ReportType() != rtBlank);
    btnPrev->setEnabled(m_step > 1);
    btnPrev->setText(LoadLangString(m_language, text::WizardBack));
    btnNext->setText(LoadLangString(m_language, text::WizardNext));
    btnNext->setEnabled(m_step < m_stepCount);
    btnCancel->setText(
        LoadLangString(m_language, m_step < m_stepCount ? text::CancelButton : text::WizardCreate));
    // "%d" placeholders: the step and the count.
    QString step = LoadLangString(m_language, text::WizardStep);
    step.replace(step.indexOf(QLatin1String("%d")), 2, QString::number(m_step));
    step.replace(step.indexOf(QLatin1String("%d")), 2, QString::number(m_stepCount));
    lblStep->setText(step + QStringLiteral("  "));
    nbWizard->setCurrentIndex(m_step - 1);
    if (m_step == 4) {
        fillResetList();
        sgCalculate->setCurrentCell(1, ccExpression);
        OpenCellEditor();
    }
}

QComboBox* TfrmKwRWizard::editorOf(int Column) const {
    switch (Column) {
    case ccExpression:
        return cbExpression;
    case ccCalcType:
        return cbCalcType;
    case ccResetBy:
        return cbResetBy;
    default:
        return nullptr;
    }
}

void TfrmKwRWizard::OpenCellEditor() {
    const int row = sgCalculate->currentRow(), column = sgCalculate->currentColumn();
    QComboBox* list = row >= 1 ? editorOf(column) : nullptr;
    if (!list || m_step != 4)
        return;
    if (m_openEditor && m_openEditor != list)
        CloseCellEditor();
    const QTableWidgetItem* item = sgCalculate->item(row, column);
    sgCalculate->scrollToItem(item);
    QRect cell = sgCalculate->visualItemRect(item);
    cell.moveTopLeft(sgCalculate->viewport()->mapTo(list->parentWidget(), cell.topLeft()));
    list->setGeometry(cell.adjusted(0, 0, 1, 1));
    {
        const QSignalBlocker blocker(list);
        list->setCurrentIndex(list->findText(item->text(), Qt::MatchExactly));
    }
    m_openEditor = list;
    list->show();
    list->raise();
    list->setFocus(Qt::OtherFocusReason);
}

void TfrmKwRWizard::CloseCellEditor() {
    QComboBox* list = m_openEditor;
    if (!list)
        return;
    m_openEditor = nullptr;
    // A list without a chosen entry has no text for the cell: the cell keeps its own.
    if (list->currentIndex() >= 0)
        if (QTableWidgetItem* item = sgCalculate->currentItem(); item && item->row() >= 1)
            item->setText(list->currentText());
    list->hide();
}

bool TfrmKwRWizard::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::FocusOut && Watched == m_openEditor &&
        static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason)
        CloseCellEditor();
    return QDialog::eventFilter(Watched, Event);
}

void TfrmKwRWizard::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    ShowStep();
}

void TfrmKwRWizard::done(int Result) {
    CloseCellEditor();
    if (m_step == m_stepCount) {
        m_aborted = false;
        QDialog::done(Result);
        return;
    }
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    LoadLangString(m_language, text::ConfirmAbortWizard),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(LoadLangString(m_language, text::Yes));
    box.button(QMessageBox::No)->setText(LoadLangString(m_language, text::No));
    ExecDialog(box);
    if (box.clickedButton() != box.button(QMessageBox::Yes))
        return;
    m_aborted = true;
    QDialog::done(Result);
}

} // namespace kw
