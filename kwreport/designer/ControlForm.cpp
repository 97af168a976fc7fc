#include "ControlForm.h"

#include "ExpBuilder.h"
#include "PrintWhenForm.h"
#include "lang/TextIds.h"
#include "preview/PreviewIcons.h"
#include "print/KwRTypes.h"
#include "widgets/ColorBtn.h"
#include "widgets/ExecDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

static void initDialogResources() {
    Q_INIT_RESOURCE(DialogIcons);
}

namespace kw {

namespace {

// The picture of a dialog type; none for the plain base.
QString pictureName(TControlDialogType Type) {
    switch (Type) {
    case cdtBand:
        return QStringLiteral("band");
    case cdtLabel:
        return QStringLiteral("label");
    case cdtExpression:
        return QStringLiteral("expression");
    case cdtSysData:
        return QStringLiteral("sysdata");
    case cdtImage:
        return QStringLiteral("image");
    case cdtShape:
        return QStringLiteral("shape");
    case cdtRichText:
        return QStringLiteral("richtext");
    case cdtControl:
        break;
    }
    return QString();
}

QFont qtFont(const TFont& Font) {
    QFont font(Font.Name());
    font.setPointSize(std::max(1, Font.Size()));
    font.setBold(Font.Style().testFlag(fsBold));
    font.setItalic(Font.Style().testFlag(fsItalic));
    font.setUnderline(Font.Style().testFlag(fsUnderline));
    font.setStrikeOut(Font.Style().testFlag(fsStrikeOut));
    return font;
}

void assignQtFont(TFont& Font, const QFont& From) {
    Font.SetName(From.family());
    Font.SetSize(From.pointSize());
    TFontStyles style;
    style.setFlag(fsBold, From.bold());
    style.setFlag(fsItalic, From.italic());
    style.setFlag(fsUnderline, From.underline());
    style.setFlag(fsStrikeOut, From.strikeOut());
    Font.SetStyle(style);
}

} // namespace

TfrmControl::TfrmControl(TControlDialogType Type, QWidget* parent)
    : QDialog(parent), m_type(Type), m_highLights(std::make_unique<TKwRHighLights>()) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* main = new QVBoxLayout(this);
    pcElement = new QTabWidget(this);
    main->addWidget(pcElement, 1);

    // General page.
    tsGeneral = new QWidget;
    auto* general = new QVBoxLayout(tsGeneral);
    m_fields = new QGridLayout;
    m_fields->setColumnStretch(1, 1);
    general->addLayout(m_fields);
    lblDisplayName = new QLabel(tsGeneral);
    edDisplayName = new QLineEdit(tsGeneral);
    addFieldRow(lblDisplayName, edDisplayName);
    lblHint = new QLabel(tsGeneral);
    edHint = new QLineEdit(tsGeneral);
    addFieldRow(lblHint, edHint);
    auto* middle = new QHBoxLayout;
    rgPosition = new QGroupBox(tsGeneral);
    auto* positions = new QVBoxLayout(rgPosition);
    m_positions = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        rbPosition[i] = new QRadioButton(rgPosition);
        positions->addWidget(rbPosition[i]);
        m_positions->addButton(rbPosition[i], i);
    }
    positions->addStretch();
    middle->addWidget(rgPosition, 1);
    m_side = new QVBoxLayout;
    m_side->addStretch();
    cbTransparent = new QCheckBox(tsGeneral);
    m_side->addWidget(cbTransparent);
    btnPrintWhen = new QPushButton(tsGeneral);
    m_side->addWidget(btnPrintWhen);
    middle->addLayout(m_side);
    general->addLayout(middle);
    m_lower = new QHBoxLayout;
    general->addLayout(m_lower);
    general->addStretch();
    pcElement->addTab(tsGeneral, QString());

    // Highlights page: the list, 4 pixels above the buttons, which are 8 pixels above the
    // editing panel at the bottom.
    tsHighLights = new QWidget;
    auto* highLights = new QVBoxLayout(tsHighLights);
    highLights->setSpacing(0);
    lbHighLight = new QListWidget(tsHighLights);
    highLights->addWidget(lbHighLight, 1);
    highLights->addSpacing(4);
    auto* listButtons = new QHBoxLayout;
    btnAdd = new QPushButton(tsHighLights);
    btnDelete = new QPushButton(tsHighLights);
    listButtons->addWidget(btnAdd);
    listButtons->addWidget(btnDelete);
    listButtons->addStretch();
    highLights->addLayout(listButtons);
    highLights->addSpacing(8);
    pnlHighLight = new QWidget(tsHighLights);
    auto* panel = new QHBoxLayout(pnlHighLight);
    panel->setContentsMargins(0, 0, 0, 0);
    edHLExpression = new QLineEdit(pnlHighLight);
    btnHLExp = new QToolButton(pnlHighLight);
    btnHLExp->setText(QStringLiteral("..."));
    btnHLColor = new TColorButton(pnlHighLight);
    btnHLColor->SetColorType(TColorButton::ctcFill);
    btnHLFont = new QPushButton(pnlHighLight);
    panel->addWidget(edHLExpression, 1);
    panel->addWidget(btnHLExp);
    panel->addWidget(btnHLColor);
    panel->addWidget(btnHLFont);
    highLights->addWidget(pnlHighLight);
    pcElement->addTab(tsHighLights, QString());

    // Description page.
    tsComment = new QWidget;
    auto* comment = new QVBoxLayout(tsComment);
    memoComment = new QPlainTextEdit(tsComment);
    comment->addWidget(memoComment);
    pcElement->addTab(tsComment, QString());

    auto* bottom = new QHBoxLayout;
    imgControl = new QLabel(this);
    imgControl->setFixedSize(32, 32);
    bottom->addWidget(imgControl);
    bottom->addStretch();
    btnOk = new QPushButton(this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    main->addLayout(bottom);

    PrintWhenForm = new TfrmPrintWhen(this);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPrintWhen, &QPushButton::clicked, this, &TfrmControl::EditPrintWhen);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmControl::AddHighLight);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmControl::DeleteHighLight);
    connect(lbHighLight, &QListWidget::currentRowChanged, this, &TfrmControl::ChooseHighLight);
    // Every keystroke is stored, so that the list never shows an older expression.
    connect(edHLExpression, &QLineEdit::textEdited, this, &TfrmControl::StoreHighLight);
    connect(btnHLColor, &TColorButton::OnChange, this, &TfrmControl::StoreHighLight);
    connect(btnHLExp, &QToolButton::clicked, this, &TfrmControl::editHighLightExpression);
    connect(btnHLFont, &QPushButton::clicked, this, &TfrmControl::editHighLightFont);

    if (const QString name = pictureName(Type); !name.isEmpty()) {
        initDialogResources();
        const QIcon icon =
            SvgIcon(QStringLiteral(":/kwreport/designer/icons/dialog-%1.svg").arg(name));
        imgControl->setPixmap(icon.pixmap(QSize(32, 32), devicePixelRatio()));
    }
    ApplyLanguage();
    updateHighLightControls();
}

TfrmControl::~TfrmControl() = default;

QString TfrmControl::text(int Ident) const {
    return LoadLangString(m_language, Ident);
}

void TfrmControl::addFieldRow(QLabel* Label, QWidget* Editor, QWidget* Button) {
    // (An empty grid counts one row already.)
    const int row = m_fieldRows++;
    m_fields->addWidget(Label, row, 0);
    m_fields->addWidget(Editor, row, 1);
    if (Button)
        m_fields->addWidget(Button, row, 2);
}

void TfrmControl::addSideWidget(QWidget* Widget) {
    // Before the stretch that keeps the check box and the button at the bottom.
    m_side->insertWidget(m_side->count() - 3, Widget);
}

void TfrmControl::ApplyLanguage() {
    setWindowTitle(text(text::ControlProperties));
    pcElement->setTabText(0, text(text::GeneralPage));
    pcElement->setTabText(1, text(text::HighLightsPage));
    pcElement->setTabText(2, text(text::DescriptionPage));
    lblDisplayName->setText(text(text::DisplayNameLabel));
    lblHint->setText(text(text::HintLabel));
    rgPosition->setTitle(text(text::VerticalPositionGroup).trimmed());
    rbPosition[0]->setText(text(text::Designed));
    rbPosition[1]->setText(text(text::FixRelativeToTopOfBand));
    rbPosition[2]->setText(text(text::FixRelativeToBottomOfBand));
    rbPosition[3]->setText(text(text::FixRelativeToCenterOfBand));
    cbTransparent->setText(text(text::Transparent));
    btnPrintWhen->setText(text(text::PrintWhenButton));
    btnOk->setText(text(text::OkButton));
    btnCancel->setText(text(text::CancelButton));
    btnHLFont->setText(text(text::FontDialog));
    btnAdd->setText(text(text::AddGroup));
    btnDelete->setText(text(text::DeleteGroup));
    PrintWhenForm->ApplyLanguage(m_language);
}

void TfrmControl::Fill(TKwRControl* Control) {
    m_report = Control->Report();
    if (m_report) {
        m_language = m_report->CurrentLanguage();
        m_dataSets = m_report->DataSets();
        m_variables = m_report->Variables();
    }
    ApplyLanguage();
    edDisplayName->setText(Control->DisplayName());
    edHint->setText(Control->Hint());
    m_printWhen = Control->PrintWhen;
    SetPosition(Control->ObjectPosition());
    cbTransparent->setChecked(Control->Transparent());
    memoComment->setPlainText(Control->Comments()->toStringList().join(QLatin1Char('\n')));
    m_highLights->Assign(Control->HighLights());
    lbHighLight->clear();
    for (int i = 0; i < m_highLights->Count(); ++i) {
        lbHighLight->addItem(QString());
        refreshHighLightEntry(i);
    }
    updateHighLightControls();
    if (m_type != cdtControl && m_report) {
        TStringList groups;
        m_report->GetGroupList(true, groups);
        PrintWhenForm->SetGroups(groups.toStringList());
    }
}

void TfrmControl::ReadBack(TKwRControl* Control) {
    // An emptied hint keeps the element's hint.
    if (!edHint->text().isEmpty())
        Control->SetHint(edHint->text());
    Control->SetDisplayName(edDisplayName->text());
    Control->PrintWhen = m_printWhen;
    Control->SetObjectPosition(Position());
    Control->SetTransparent(cbTransparent->isChecked());
    TStringList comments;
    comments.SetText(memoComment->toPlainText());
    Control->SetComments(&comments);
    Control->SetHighLights(m_highLights.get());
}

TKwRObjectPosition TfrmControl::Position() const {
    return TKwRObjectPosition(std::max(0, m_positions->checkedId()));
}

void TfrmControl::SetPosition(TKwRObjectPosition Value) {
    rbPosition[std::clamp(int(Value), 0, 3)]->setChecked(true);
}

bool TfrmControl::buildExpression(QString& Expression) {
    return ExecuteExpressionBuilder(Expression, m_language, &m_dataSets, m_variables, this);
}

void TfrmControl::fillExpressionList(QComboBox* List, const QString& Expression) const {
    List->clear();
    if (m_report) {
        TStringList fields;
        m_report->GetFieldNames(fields);
        List->addItems(fields.toStringList());
    }
    const int found = List->findText(Expression);
    List->insertItem(0, found >= 0 ? QString() : Expression);
    List->setCurrentIndex(found >= 0 ? found + 1 : 0);
}

void TfrmControl::chooseBuiltExpression(QComboBox* List, const QString& Expression) {
    const int found = List->findText(Expression);
    if (found >= 0) {
        List->setCurrentIndex(found);
        if (found > 0)
            List->setItemText(0, QString());
    } else {
        List->setItemText(0, Expression);
        List->setCurrentIndex(0);
    }
}

void TfrmControl::EditPrintWhen() {
    PrintWhenForm->Execute(m_printWhen);
}

void TfrmControl::ShowDescriptionOnly() {
    pcElement->removeTab(pcElement->indexOf(tsGeneral));
    pcElement->removeTab(pcElement->indexOf(tsHighLights));
    pcElement->tabBar()->hide();
    imgControl->hide();
}

// --- highlights ---------------------------------------------------------------------------

TKwRHighLight* TfrmControl::highLightAt(int Index) const {
    if (Index < 0 || Index >= m_highLights->Count())
        return nullptr;
    return m_highLights->Items(Index);
}

void TfrmControl::updateHighLightControls() {
    const bool any = m_highLights->Count() > 0;
    for (QWidget* w : {static_cast<QWidget*>(edHLExpression), static_cast<QWidget*>(btnHLExp),
                       static_cast<QWidget*>(btnHLColor), static_cast<QWidget*>(btnHLFont)})
        w->setEnabled(any);
    btnDelete->setEnabled(any);
    if (any && lbHighLight->currentRow() < 0)
        ChooseHighLight(0);
    if (!any) {
        m_loadingHighLight = true;
        edHLExpression->clear();
        m_loadingHighLight = false;
    }
}

void TfrmControl::refreshHighLightEntry(int Index) {
    QListWidgetItem* entry = lbHighLight->item(Index);
    TKwRHighLight* highLight = highLightAt(Index);
    if (!entry || !highLight)
        return;
    // Each entry looks as its highlight prints: the expression in the highlight's font and
    // font colour over its fill, in the list's own size.
    entry->setText(highLight->Expression());
    entry->setBackground(toQColor(highLight->Color()));
    entry->setForeground(toQColor(highLight->Font()->Color()));
    QFont font = qtFont(*highLight->Font());
    font.setPointSizeF(lbHighLight->font().pointSizeF());
    entry->setFont(font);
}

void TfrmControl::AddHighLight() {
    m_highLights->Add();
    lbHighLight->addItem(QString());
    refreshHighLightEntry(m_highLights->Count() - 1);
    updateHighLightControls();
}

void TfrmControl::DeleteHighLight() {
    const int row = lbHighLight->currentRow();
    if (row < 0 || row >= m_highLights->Count())
        return;
    m_highLights->Delete(row);
    // Taking the entry moves the current row; nothing is loaded until the list is settled.
    m_loadingHighLight = true;
    delete lbHighLight->takeItem(row);
    lbHighLight->setCurrentRow(-1);
    m_loadingHighLight = false;
    updateHighLightControls();
}

void TfrmControl::ChooseHighLight(int Index) {
    if (m_loadingHighLight)
        return;
    TKwRHighLight* highLight = highLightAt(Index);
    if (!highLight)
        return;
    m_loadingHighLight = true;
    if (lbHighLight->currentRow() != Index)
        lbHighLight->setCurrentRow(Index);
    edHLExpression->setText(highLight->Expression());
    btnHLColor->SetColor(highLight->Color());
    m_loadingHighLight = false;
}

void TfrmControl::StoreHighLight() {
    if (m_loadingHighLight)
        return;
    const int row = lbHighLight->currentRow();
    TKwRHighLight* highLight = highLightAt(row);
    if (!highLight)
        return;
    highLight->SetExpression(edHLExpression->text());
    highLight->SetColor(btnHLColor->Color());
    refreshHighLightEntry(row);
}

void TfrmControl::editHighLightExpression() {
    QString expression = edHLExpression->text();
    if (!buildExpression(expression))
        return;
    edHLExpression->setText(expression);
    StoreHighLight();
}

void TfrmControl::editHighLightFont() {
    TKwRHighLight* highLight = highLightAt(lbHighLight->currentRow());
    if (!highLight)
        return;
    QFontDialog dialog(qtFont(*highLight->Font()), this);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    assignQtFont(*highLight->Font(), dialog.selectedFont());
}

} // namespace kw
