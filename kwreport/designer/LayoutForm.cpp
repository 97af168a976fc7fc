#include "LayoutForm.h"

#include "KwDesign.h"
#include "lang/TextIds.h"
#include "widgets/ExecDialog.h"
#include "widgets/KwNumEd.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kw {

namespace {

constexpr int MaxGridSize = 1000;

} // namespace

TfrmLayout::TfrmLayout(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetFixedSize);
    pcOptions = new QTabWidget(this);
    pcOptions->setObjectName(QStringLiteral("pcOptions"));
    pcOptions->setUsesScrollButtons(false);
    main->addWidget(pcOptions);

    tsPreferences = new QWidget;
    auto* preferences = new QHBoxLayout(tsPreferences);
    gbGrid = new QGroupBox(tsPreferences);
    auto* grid = new QGridLayout(gbGrid);
    cbDisplayGrid = new QCheckBox(gbGrid);
    cbShowBandTitle = new QCheckBox(gbGrid);
    cbSnapToGrid = new QCheckBox(gbGrid);
    grid->addWidget(cbDisplayGrid, 0, 0, 1, 3);
    grid->addWidget(cbShowBandTitle, 1, 0, 1, 3);
    grid->addWidget(cbSnapToGrid, 2, 0, 1, 3);
    const auto sizeRow = [&](QLabel*& Label, TKwNumberEdit*& Edit, int Row) {
        Label = new QLabel(gbGrid);
        Edit = new TKwNumberEdit(gbGrid);
        Edit->SetIntegerOnly(true);
        Edit->SetMinValue(1);
        Edit->SetMaxValue(MaxGridSize);
        Edit->SetValue(8);
        Edit->setMaximumWidth(Edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
        Label->setBuddy(Edit);
        grid->addWidget(Label, Row, 0);
        grid->addWidget(Edit, Row, 1);
    };
    sizeRow(lblGridSizeX, edGridSizeX, 3);
    sizeRow(lblGridSizeY, edGridSizeY, 4);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
    preferences->addWidget(gbGrid, 1);
    rgRuler = new QGroupBox(tsPreferences);
    auto* rulers = new QVBoxLayout(rgRuler);
    m_rulers = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        rbRuler[i] = new QRadioButton(rgRuler);
        rulers->addWidget(rbRuler[i]);
        m_rulers->addButton(rbRuler[i], i);
    }
    rulers->addStretch();
    preferences->addWidget(rgRuler);
    pcOptions->addTab(tsPreferences, QString());

    tsSave = new QWidget;
    auto* save = new QVBoxLayout(tsSave);
    cbCreateBackup = new QCheckBox(tsSave);
    cbSaveOnExit = new QCheckBox(tsSave);
    for (QCheckBox* box : {cbCreateBackup, cbSaveOnExit}) {
        box->setEnabled(false);
        save->addWidget(box);
    }
    save->addStretch();
    pcOptions->addTab(tsSave, QString());

    tsToolbars = new QWidget;
    auto* toolbars = new QVBoxLayout(tsToolbars);
    cbStandard = new QCheckBox(tsToolbars);
    cbFont = new QCheckBox(tsToolbars);
    cbFrame = new QCheckBox(tsToolbars);
    cbElement = new QCheckBox(tsToolbars);
    cbAlign = new QCheckBox(tsToolbars);
    // The designer always shows its tool bars.
    for (QCheckBox* box : {cbStandard, cbFont, cbFrame, cbElement, cbAlign}) {
        box->setChecked(true);
        box->setEnabled(false);
        toolbars->addWidget(box);
    }
    cbFlat = new QCheckBox(tsToolbars);
    toolbars->addWidget(cbFlat);
    toolbars->addStretch();
    pcOptions->addTab(tsToolbars, QString());

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QDialogButtonBox::Ok);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnOk->setDefault(true);
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmLayout::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    rbRuler[0]->setChecked(true);
    TfrmLayout::ApplyLanguage(lnEnglish);
}

void TfrmLayout::ApplyLanguage(TKwRLangID Language) {
    m_language = Language;
    const auto text = [Language](int Id) { return LoadLangString(Language, Id); };
    setWindowTitle(text(text::DesignerOptionsCaption));
    pcOptions->setTabText(0, text(text::PreferencesPage));
    pcOptions->setTabText(1, text(text::SavePage));
    pcOptions->setTabText(2, text(text::ToolbarsPage));
    gbGrid->setTitle(text(text::GridGroup).trimmed());
    cbDisplayGrid->setText(text(text::DisplayGrid));
    cbShowBandTitle->setText(text(text::ShowBandTitle));
    cbSnapToGrid->setText(text(text::SnapToGrid));
    lblGridSizeX->setText(text(text::GridSizeXLabel));
    lblGridSizeY->setText(text(text::GridSizeYLabel));
    rgRuler->setTitle(text(text::RulersGroup).trimmed());
    rbRuler[0]->setText(text(text::Centimetres));
    rbRuler[1]->setText(text(text::Inches));
    rbRuler[2]->setText(text(text::Pixels));
    cbCreateBackup->setText(text(text::CreateBackupFile));
    cbSaveOnExit->setText(text(text::SaveSettingsOnExit));
    cbStandard->setText(text(text::StandardToolbar));
    cbFont->setText(text(text::FontAndColorToolbar));
    cbFrame->setText(text(text::FrameToolbar));
    cbElement->setText(text(text::ElementToolbar));
    cbAlign->setText(text(text::AlignmentToolbar));
    cbFlat->setText(text(text::FlatSpeedButtons));
    btnOk->setText(text(text::OkButton));
    btnCancel->setText(text(text::CancelButton));
}

void TfrmLayout::Fill(const TKwRDOptions* Options, int Measure) {
    cbDisplayGrid->setChecked(Options->DisplayGrid());
    cbShowBandTitle->setChecked(Options->ShowBandTitle());
    cbSnapToGrid->setChecked(Options->SnapToGrid());
    edGridSizeX->SetValue(Options->GridSizeX());
    edGridSizeY->SetValue(Options->GridSizeY());
    cbFlat->setChecked(Options->Flat());
    rbRuler[std::clamp(Measure, 0, 2)]->setChecked(true);
}

void TfrmLayout::ReadBack(TKwRDOptions* Options, int& Measure) const {
    Options->SetDisplayGrid(cbDisplayGrid->isChecked());
    Options->SetShowBandTitle(cbShowBandTitle->isChecked());
    Options->SetSnapToGrid(cbSnapToGrid->isChecked());
    Options->SetGridSizeX(std::clamp(edGridSizeX->AsInteger(), 1, MaxGridSize));
    Options->SetGridSizeY(std::clamp(edGridSizeY->AsInteger(), 1, MaxGridSize));
    Options->SetFlat(cbFlat->isChecked());
    Measure = std::max(0, m_rulers->checkedId());
}

void TfrmLayout::accept() {
    for (TKwNumberEdit* edit : {edGridSizeX, edGridSizeY}) {
        bool whole = false;
        const int size = edit->text().trimmed().toInt(&whole);
        if (whole && size >= 1)
            continue;
        pcOptions->setCurrentWidget(tsPreferences);
        QMessageBox box(QMessageBox::Warning, windowTitle(),
                        LoadLangString(m_language, text::GridSizeTooSmall), QMessageBox::Ok, this);
        ExecDialog(box);
        edit->setFocus();
        edit->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace kw
