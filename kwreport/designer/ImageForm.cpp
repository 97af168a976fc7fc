#include "ImageForm.h"

#include "lang/TextIds.h"
#include "widgets/ExecDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kw {

namespace {

QStringList fileFilters(TControlDialogType Type) {
    if (Type == cdtRichText)
        return {QStringLiteral("RichText files (*.rtf)"), QStringLiteral("Text files (*.txt)"),
                QStringLiteral("All files (*)")};
    return {QStringLiteral("All (*.jpg *.jpeg *.gif *.bmp *.ico *.emf *.wmf)"),
            QStringLiteral("JPEG Image File (*.jpg *.jpeg)"),
            QStringLiteral("Bitmaps (*.bmp)"),
            QStringLiteral("Icons (*.ico)"),
            QStringLiteral("Enhanced Metafiles (*.emf)"),
            QStringLiteral("Metafiles (*.wmf)")};
}

} // namespace

TfrmImage::TfrmImage(TControlDialogType Type, QWidget* parent) : TfrmControl(Type, parent) {
    gbSource = new QGroupBox(tsGeneral);
    auto* source = new QGridLayout(gbSource);
    source->setColumnStretch(1, 1);
    rbFile = new QRadioButton(gbSource);
    edFileName = new QLineEdit(gbSource);
    btnFileName = new QToolButton(gbSource);
    btnFileName->setText(QStringLiteral("..."));
    rbField = new QRadioButton(gbSource);
    cbExpression = new QComboBox(gbSource);
    cbExpression->setMinimumContentsLength(20);
    cbExpression->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    source->addWidget(rbFile, 0, 0);
    source->addWidget(edFileName, 0, 1);
    source->addWidget(btnFileName, 0, 2);
    source->addWidget(rbField, 1, 0);
    source->addWidget(cbExpression, 1, 1, 1, 2);
    lowerRow()->addWidget(gbSource, 1);
    gbSize = new QGroupBox(tsGeneral);
    auto* size = new QVBoxLayout(gbSize);
    cbStretch = new QCheckBox(gbSize);
    cbCenter = new QCheckBox(gbSize);
    size->addWidget(cbStretch);
    size->addWidget(cbCenter);
    addSideWidget(gbSize);
    cbCenter->setVisible(Type != cdtRichText);
    connect(rbFile, &QRadioButton::toggled, this, &TfrmImage::sourceChosen);
    connect(btnFileName, &QToolButton::clicked, this, &TfrmImage::ChooseFile);
    ApplyLanguage();
    rbFile->setChecked(true);
}

void TfrmImage::ApplyLanguage() {
    TfrmControl::ApplyLanguage();
    const bool richText = DialogType() == cdtRichText;
    setWindowTitle(text(richText ? text::RichTextProperties : text::ImageProperties));
    gbSource->setTitle(text(text::ImageSourceGroup).trimmed());
    rbFile->setText(text(text::ImageFromFile));
    rbField->setText(text(text::ImageFromField));
    gbSize->setTitle(text(text::ImageSizeGroup).trimmed());
    cbStretch->setText(text(richText ? text::Stretch : text::StretchImage));
    cbCenter->setText(text(text::CenterImage));
}

void TfrmImage::Fill(TKwRControl* Control) {
    TfrmControl::Fill(Control);
    QString expression, fileName;
    if (auto* image = qobject_cast<TKwRImage*>(Control)) {
        expression = image->Expression();
        fileName = image->FileName();
        cbStretch->setChecked(image->Stretch());
        cbCenter->setChecked(image->Center());
    } else if (auto* richText = qobject_cast<TKwRichText*>(Control)) {
        expression = richText->Expression();
        fileName = richText->FileName();
        cbStretch->setChecked(richText->Stretch());
    }
    cbExpression->clear();
    if (report()) {
        TStringList fields;
        report()->GetFieldNames(fields);
        cbExpression->addItems(fields.toStringList());
    }
    cbExpression->setCurrentIndex(cbExpression->findText(expression));
    edFileName->setText(fileName);
    // Without a file name the dialog opens on the field list.
    const bool fromField = !expression.isEmpty() || fileName.isEmpty();
    rbField->setChecked(fromField);
    rbFile->setChecked(!fromField);
    sourceChosen();
}

void TfrmImage::ReadBack(TKwRControl* Control) {
    TfrmControl::ReadBack(Control);
    auto* image = qobject_cast<TKwRImage*>(Control);
    auto* richText = qobject_cast<TKwRichText*>(Control);
    if (!image && !richText)
        return;
    QString expression = image ? image->Expression() : richText->Expression();
    QString fileName;
    if (rbFile->isChecked()) {
        expression.clear();
        fileName = edFileName->text();
    } else if (cbExpression->currentIndex() >= 0) {
        expression = cbExpression->currentText();
    }
    // In field mode without a chosen field the element keeps its expression.
    if (image) {
        image->SetExpression(expression);
        image->SetFileName(fileName);
        image->SetStretch(cbStretch->isChecked());
        image->SetCenter(cbCenter->isChecked());
    } else {
        richText->SetExpression(expression);
        richText->SetFileName(fileName);
        richText->SetStretch(cbStretch->isChecked());
    }
}

void TfrmImage::sourceChosen() {
    const bool fromFile = rbFile->isChecked();
    edFileName->setEnabled(fromFile);
    btnFileName->setEnabled(fromFile);
    cbExpression->setEnabled(!fromFile);
}

void TfrmImage::ChooseFile() {
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(fileFilters(DialogType()));
    if (DialogType() != cdtRichText)
        dialog.setDefaultSuffix(QStringLiteral("bmp"));
    if (!edFileName->text().isEmpty())
        dialog.selectFile(edFileName->text());
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    edFileName->setText(dialog.selectedFiles().constFirst());
}

} // namespace kw
