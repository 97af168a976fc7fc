#include "LabelForm.h"

#include "lang/TextIds.h"
#include "widgets/ExecDialog.h"
#include "widgets/KwNumEd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

namespace kw {

TfrmLabel::TfrmLabel(TControlDialogType Type, QWidget* parent) : TfrmControl(Type, parent) {
    btnFullText = new QToolButton(tsGeneral);
    btnFullText->setText(QStringLiteral("..."));
    fieldGrid()->addWidget(btnFullText, 0, 2); // beside the display name
    gbSize = new QGroupBox(tsGeneral);
    auto* size = new QVBoxLayout(gbSize);
    cbStretch = new QCheckBox(gbSize);
    cbWordWrap = new QCheckBox(gbSize);
    auto* angleRow = new QHBoxLayout;
    lblAngle = new QLabel(gbSize);
    edAngle = new TKwNumberEdit(gbSize);
    edAngle->SetIntegerOnly(true);
    edAngle->SetMinValue(0);
    edAngle->SetMaxValue(359);
    edAngle->setMaximumWidth(60);
    angleRow->addWidget(lblAngle);
    angleRow->addWidget(edAngle);
    angleRow->addStretch();
    size->addWidget(cbStretch);
    size->addWidget(cbWordWrap);
    size->addLayout(angleRow);
    addSideWidget(gbSize);
    connect(btnFullText, &QToolButton::clicked, this, &TfrmLabel::EditFullText);
    ApplyLanguage();
}

void TfrmLabel::ApplyLanguage() {
    TfrmControl::ApplyLanguage();
    setWindowTitle(text(text::TextProperties));
    gbSize->setTitle(text(text::TextSizeGroup).trimmed());
    cbStretch->setText(text(text::Stretch));
    cbWordWrap->setText(text(text::WordWrap));
    lblAngle->setText(text(text::AngleLabel));
}

void TfrmLabel::Fill(TKwRControl* Control) {
    TfrmControl::Fill(Control);
    if (auto* label = qobject_cast<TKwRLabel*>(Control)) {
        cbStretch->setChecked(label->Stretch());
        cbWordWrap->setChecked(label->WordWrap());
        edAngle->setText(QString::number(label->Angle()));
    }
}

void TfrmLabel::ReadBack(TKwRControl* Control) {
    TfrmControl::ReadBack(Control);
    if (auto* label = qobject_cast<TKwRLabel*>(Control)) {
        label->SetStretch(cbStretch->isChecked());
        label->SetWordWrap(cbWordWrap->isChecked());
        // The element itself turns angles outside 0..359 into 0.
        label->SetAngle(edAngle->AsInteger());
    }
}

void TfrmLabel::EditFullText() {
    TfrmControl editor(cdtControl, this);
    editor.ShowDescriptionOnly();
    editor.setWindowTitle(lblDisplayName->text());
    editor.btnOk->setText(btnOk->text());
    editor.btnCancel->setText(btnCancel->text());
    const QStringList lines =
        edDisplayName->text().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    editor.memoComment->setPlainText(lines.join(QLatin1Char('\n')));
    if (ExecDialog(editor) != QDialog::Accepted)
        return;
    edDisplayName->setText(
        editor.memoComment->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n")));
}

} // namespace kw
