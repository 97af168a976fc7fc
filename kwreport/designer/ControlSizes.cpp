#include "ControlSizes.h"

#include "lang/KwLang.h"
#include "widgets/KwNumEd.h"

#include <QLabel>
#include <QPushButton>

namespace kw {

TfrmControlSizes::TfrmControlSizes(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(278, 153);
    auto row = [&](int y, QLabel*& label, TKwNumberEdit*& edit) {
        label = new QLabel(this);
        label->setGeometry(110, y + 3, 88, 16);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit = new TKwNumberEdit(this);
        edit->setGeometry(204, y, 65, 21);
        edit->SetIntegerOnly(true);
        edit->SetMinValue(-999999999);
        edit->SetMaxValue(999999999);
    };
    row(8, lblLeft, edLeft);
    row(32, lblTop, edTop);
    row(56, lblWidth, edWidth);
    row(80, lblHeight, edHeight);
    btnOk = new QPushButton(this);
    btnOk->setGeometry(110, 118, 75, 25);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setGeometry(194, 118, 75, 25);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguage(lnEnglish);
}

void TfrmControlSizes::ApplyLanguage(int Language) {
    const auto language = TKwRLangID(Language);
    setWindowTitle(LoadLangString(language, 1730));
    lblLeft->setText(LoadLangString(language, 1731));
    lblTop->setText(LoadLangString(language, 1732));
    lblWidth->setText(LoadLangString(language, 1733));
    lblHeight->setText(LoadLangString(language, 1734));
    btnOk->setText(LoadLangString(language, 1103));
    btnCancel->setText(LoadLangString(language, 1104));
}

void TfrmControlSizes::SetBounds(const QRect& Bounds) {
    edLeft->SetValue(Bounds.left());
    edTop->SetValue(Bounds.top());
    edWidth->SetValue(Bounds.width());
    edHeight->SetValue(Bounds.height());
}

QRect TfrmControlSizes::Bounds() const {
    return QRect(edLeft->AsInteger(), edTop->AsInteger(), edWidth->AsInteger(),
                 edHeight->AsInteger());
}

} // namespace kw
