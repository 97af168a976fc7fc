#include "FormatForm.h"

#include "expr/TextUtils.h"
#include "platform/core/FormatSettings.h"
#include "widgets/ExecDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kw {

namespace {

const char* const roundSteps[] = {"0.0000001", "0.000001", "0.00001", "0.0001", "0.001",
                                  "0.01",      "0.1",      "1",       "10",     "100",
                                  "1000",      "10000",    "100000",  "1000000"};
constexpr int defaultRoundStep = 7; // "1"

// The layouts of an amount with the currency sign, in the order of the platform's currency
// format numbers.
const char* const positiveLayouts[] = {"\u00A41", "1\u00A4", "\u00A4 1", "1 \u00A4"};
const char* const negativeLayouts[] = {"(\u00A41)", "-\u00A41",  "\u00A4-1",   "\u00A41-",
                                       "(1\u00A4)", "-1\u00A4",  "1-\u00A4",   "1\u00A4-",
                                       "-1 \u00A4", "-\u00A4 1", "1 \u00A4-",  "\u00A4 1-",
                                       "\u00A4 -1", "1- \u00A4", "(\u00A4 1)", "(1 \u00A4)"};

// The user's settings keep the layout of positive amounts only; negative amounts take the
// matching layout with a leading minus.
int negativeCurrencyLayout(int PositiveLayout) {
    switch (PositiveLayout) {
    case 1:
        return 5; // -1¤
    case 2:
        return 9; // -¤ 1
    case 3:
        return 8; // -1 ¤
    default:
        return 1; // -¤1
    }
}

QComboBox* list(QWidget* parent, const QStringList& Items = {}) {
    auto* combo = new QComboBox(parent);
    combo->addItems(Items);
    return combo;
}

// Sets the entries of a list, keeping the chosen index.
void setItems(QComboBox* Combo, const QStringList& Items) {
    const int index = Combo->currentIndex();
    const QSignalBlocker block(Combo);
    Combo->clear();
    Combo->addItems(Items);
    Combo->setCurrentIndex(index);
}

QLineEdit* charEdit(QWidget* parent, int MaxLength = 1) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(MaxLength);
    edit->setFixedWidth(MaxLength == 1 ? 32 : 64);
    return edit;
}

// Where a macro stands in a format; -1 when it is absent.
qsizetype find(const QString& Format, const char* Macro) {
    return Format.indexOf(QLatin1String(Macro));
}

bool found(const QString& Format, const char* Macro) {
    return find(Format, Macro) >= 0;
}

// The word after a macro: the text from its end up to the next blank; a single blank when
// that text is empty.
QString wordAfter(const QString& Format, const char* Macro) {
    const qsizetype at = find(Format, Macro);
    if (at < 0)
        return QString();
    const qsizetype start = at + qsizetype(qstrlen(Macro));
    qsizetype end = Format.indexOf(QLatin1Char(' '), start);
    if (end < 0)
        end = Format.size();
    const QString word = Format.mid(start, end - start);
    return word.isEmpty() ? QStringLiteral(" ") : word;
}

QChar charAfter(const QString& Format, const char* Macro) {
    return wordAfter(Format, Macro).at(0);
}

// The word after a macro read as a whole number, or Default.
int numberAfter(const QString& Format, const char* Macro, int Default) {
    bool ok = false;
    const int value = wordAfter(Format, Macro).toInt(&ok);
    return ok ? value : Default;
}

// Chooses an entry when Index names one.
void choose(QComboBox* Combo, int Index) {
    if (Index >= 0 && Index < Combo->count())
        Combo->setCurrentIndex(Index);
}

} // namespace

TfrmFormat::TfrmFormat(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(382, 277);

    lblFormat = new QLabel(this);
    edFormat = new QLineEdit(this);
    edFormat->setReadOnly(true);
    rbCharacter = new QRadioButton(this);
    rbNumber = new QRadioButton(this);
    rbDateTime = new QRadioButton(this);
    m_category = new QButtonGroup(this);
    m_category->addButton(rbCharacter, 1);
    m_category->addButton(rbNumber, 2);
    m_category->addButton(rbDateTime, 3);
    pcFormat = new QTabWidget(this);

    // The String page.
    tsString = new QWidget;
    rbStringNone = new QRadioButton(tsString);
    rbUpperCase = new QRadioButton(tsString);
    rbLowerCase = new QRadioButton(tsString);
    rbProperCase = new QRadioButton(tsString);
    m_case = new QButtonGroup(this);
    m_case->addButton(rbStringNone, 0);
    m_case->addButton(rbUpperCase, 1);
    m_case->addButton(rbLowerCase, 2);
    m_case->addButton(rbProperCase, 3);
    cbTrim = new QCheckBox(tsString);
    {
        auto* layout = new QVBoxLayout(tsString);
        for (QWidget* w : {static_cast<QWidget*>(rbStringNone), static_cast<QWidget*>(rbUpperCase),
                           static_cast<QWidget*>(rbLowerCase), static_cast<QWidget*>(rbProperCase),
                           static_cast<QWidget*>(cbTrim)})
            layout->addWidget(w);
        layout->addStretch(1);
    }

    // The Number page.
    tsNumber = new QWidget;
    cbDefaultNumber = new QCheckBox(tsNumber);
    pnlNumber = new QWidget(tsNumber);
    lblDecimals = new QLabel(pnlNumber);
    cbDecimals = list(pnlNumber, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                  QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                                  QStringLiteral("9")});
    lblNegatives = new QLabel(pnlNumber);
    cbNegatives = list(pnlNumber, {QString(), QStringLiteral("-123"), QStringLiteral("123-"),
                                   QStringLiteral("(123)")});
    lblDecimalSeparator = new QLabel(pnlNumber);
    edDecimalSeparator = charEdit(pnlNumber);
    cbThousands = new QCheckBox(pnlNumber);
    edThousandSeparator = charEdit(pnlNumber);
    gbRoundBy = new QGroupBox(pnlNumber);
    cbRoundBy = list(gbRoundBy);
    for (const char* step : roundSteps)
        cbRoundBy->addItem(QLatin1String(step));
    {
        auto* round = new QVBoxLayout(gbRoundBy);
        round->addWidget(cbRoundBy);
        auto* grid = new QGridLayout(pnlNumber);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(lblDecimals, 0, 0);
        grid->addWidget(cbDecimals, 0, 1);
        grid->addWidget(lblNegatives, 1, 0);
        grid->addWidget(cbNegatives, 1, 1);
        grid->addWidget(lblDecimalSeparator, 2, 0);
        grid->addWidget(edDecimalSeparator, 2, 1, Qt::AlignLeft);
        grid->addWidget(cbThousands, 3, 0);
        grid->addWidget(edThousandSeparator, 3, 1, Qt::AlignLeft);
        grid->addWidget(gbRoundBy, 4, 0, 1, 2);
        grid->setRowStretch(5, 1);
    }
    cbBlankZero = new QCheckBox(tsNumber);
    cbLeadingZeros = new QCheckBox(tsNumber);
    cbScientific = new QCheckBox(tsNumber);
    cbCurrencySign = new QCheckBox(tsNumber);
    {
        auto* layout = new QGridLayout(tsNumber);
        layout->addWidget(cbDefaultNumber, 0, 0, 1, 2);
        layout->addWidget(pnlNumber, 1, 0, 5, 1);
        layout->addWidget(cbBlankZero, 1, 1);
        layout->addWidget(cbLeadingZeros, 2, 1);
        layout->addWidget(cbScientific, 3, 1);
        layout->addWidget(cbCurrencySign, 4, 1);
        layout->setRowStretch(5, 1);
    }

    // The Currency page.
    tsCurrency = new QWidget;
    cbDefaultCurrency = new QCheckBox(tsCurrency);
    pnlCurrency = new QWidget(tsCurrency);
    lblCurrencySymbol = new QLabel(pnlCurrency);
    edCurrencySymbol = charEdit(pnlCurrency, 8);
    lblCurrencyPosition1 = new QLabel(pnlCurrency);
    cbCurrencyPosition1 = list(pnlCurrency);
    for (const char* layout : positiveLayouts)
        cbCurrencyPosition1->addItem(QString::fromUtf8(layout));
    lblCurrencyPosition2 = new QLabel(pnlCurrency);
    cbCurrencyPosition2 = list(pnlCurrency);
    for (const char* layout : negativeLayouts)
        cbCurrencyPosition2->addItem(QString::fromUtf8(layout));
    {
        auto* grid = new QGridLayout(pnlCurrency);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(lblCurrencySymbol, 0, 0);
        grid->addWidget(edCurrencySymbol, 0, 1, Qt::AlignLeft);
        grid->addWidget(lblCurrencyPosition1, 1, 0);
        grid->addWidget(cbCurrencyPosition1, 1, 1);
        grid->addWidget(lblCurrencyPosition2, 2, 0);
        grid->addWidget(cbCurrencyPosition2, 2, 1);
        grid->setColumnStretch(1, 1);
        auto* layout = new QVBoxLayout(tsCurrency);
        layout->addWidget(cbDefaultCurrency);
        layout->addWidget(pnlCurrency);
        layout->addStretch(1);
    }

    // The Date page.
    tsDate = new QWidget;
    cbDateType = list(tsDate, {QString(), QString(), QString(), QString()});
    pnlDate = new QWidget(tsDate);
    lblDateSeparator = new QLabel(pnlDate);
    edDateSeparator = charEdit(pnlDate);
    lblDateOrder = new QLabel(pnlDate);
    cbDateOrder =
        list(pnlDate, {QStringLiteral("DMY"), QStringLiteral("DYM"), QStringLiteral("MDY"),
                       QStringLiteral("MYD"), QStringLiteral("YMD"), QStringLiteral("YDM")});
    lblDateDay = new QLabel(pnlDate);
    cbDateDay = list(pnlDate, {QStringLiteral("1"), QStringLiteral("01"), QString()});
    lblDateMonth = new QLabel(pnlDate);
    cbDateMonth = list(pnlDate, {QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("Jan"),
                                 QStringLiteral("January"), QString()});
    lblDateYear = new QLabel(pnlDate);
    cbDateYear = list(pnlDate, {QStringLiteral("99"), QStringLiteral("1999"), QString()});
    gbDateDW = new QGroupBox(pnlDate);
    cbDateDW = list(gbDateDW, {QString(), QString(), QString()});
    lblDWSeparator = new QLabel(gbDateDW);
    edDWSeparator = charEdit(gbDateDW);
    {
        auto* dw = new QGridLayout(gbDateDW);
        dw->addWidget(cbDateDW, 0, 0, 1, 2);
        dw->addWidget(lblDWSeparator, 1, 0);
        dw->addWidget(edDWSeparator, 1, 1, Qt::AlignLeft);
        auto* grid = new QGridLayout(pnlDate);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(lblDateSeparator, 0, 0);
        grid->addWidget(edDateSeparator, 0, 1, Qt::AlignLeft);
        grid->addWidget(lblDateOrder, 1, 0);
        grid->addWidget(cbDateOrder, 1, 1);
        grid->addWidget(lblDateDay, 2, 0);
        grid->addWidget(cbDateDay, 2, 1);
        grid->addWidget(lblDateMonth, 3, 0);
        grid->addWidget(cbDateMonth, 3, 1);
        grid->addWidget(lblDateYear, 4, 0);
        grid->addWidget(cbDateYear, 4, 1);
        grid->addWidget(gbDateDW, 0, 2, 5, 1, Qt::AlignTop);
        auto* layout = new QVBoxLayout(tsDate);
        layout->addWidget(cbDateType);
        layout->addWidget(pnlDate);
        layout->addStretch(1);
    }

    // The Time page.
    tsTime = new QWidget;
    cbTimeType = list(tsTime, {QString(), QString(), QString(), QString()});
    pnlTime = new QWidget(tsTime);
    rbHour24 = new QRadioButton(pnlTime);
    rbHour12 = new QRadioButton(pnlTime);
    m_hours = new QButtonGroup(this);
    m_hours->addButton(rbHour24, 24);
    m_hours->addButton(rbHour12, 12);
    lblTimeSeparator = new QLabel(pnlTime);
    edTimeSeparator = charEdit(pnlTime);
    lblStringAM = new QLabel(pnlTime);
    edStringAM = charEdit(pnlTime, 8);
    lblStringPM = new QLabel(pnlTime);
    edStringPM = charEdit(pnlTime, 8);
    lblAMPMPosition = new QLabel(pnlTime);
    // The designator before or after the time.
    cbAMPMPosition = list(pnlTime, {QStringLiteral("AM 10:01"), QStringLiteral("10:01 AM")});
    lblTimeHour = new QLabel(pnlTime);
    cbTimeHour = list(pnlTime, {QStringLiteral("1"), QStringLiteral("01"), QString()});
    lblTimeMinute = new QLabel(pnlTime);
    cbTimeMinute = list(pnlTime, {QStringLiteral("1"), QStringLiteral("01"), QString()});
    lblTimeSecond = new QLabel(pnlTime);
    cbTimeSecond = list(pnlTime, {QStringLiteral("1"), QStringLiteral("01"), QString()});
    {
        auto* grid = new QGridLayout(pnlTime);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(rbHour24, 0, 0);
        grid->addWidget(rbHour12, 0, 1);
        grid->addWidget(lblTimeSeparator, 1, 0);
        grid->addWidget(edTimeSeparator, 1, 1, Qt::AlignLeft);
        grid->addWidget(lblStringAM, 2, 0);
        grid->addWidget(edStringAM, 2, 1, Qt::AlignLeft);
        grid->addWidget(lblStringPM, 3, 0);
        grid->addWidget(edStringPM, 3, 1, Qt::AlignLeft);
        grid->addWidget(lblAMPMPosition, 4, 0);
        grid->addWidget(cbAMPMPosition, 4, 1);
        grid->addWidget(lblTimeHour, 1, 2);
        grid->addWidget(cbTimeHour, 1, 3);
        grid->addWidget(lblTimeMinute, 2, 2);
        grid->addWidget(cbTimeMinute, 2, 3);
        grid->addWidget(lblTimeSecond, 3, 2);
        grid->addWidget(cbTimeSecond, 3, 3);
        auto* layout = new QVBoxLayout(tsTime);
        layout->addWidget(cbTimeType);
        layout->addWidget(pnlTime);
        layout->addStretch(1);
    }

    for (QWidget* page : {tsString, tsNumber, tsCurrency, tsDate, tsTime})
        pcFormat->addTab(page, QString());

    gbSample = new QGroupBox(this);
    lblSample = new QLabel(gbSample);
    lblSample->setAlignment(Qt::AlignCenter);
    lblSample->setWordWrap(true);
    lblSample->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    lblSample->installEventFilter(this);
    (new QVBoxLayout(gbSample))->addWidget(lblSample);

    btnOk = new QPushButton(this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(lblFormat);
    top->addWidget(edFormat, 1);
    auto* categories = new QVBoxLayout;
    for (QRadioButton* rb : {rbCharacter, rbNumber, rbDateTime})
        categories->addWidget(rb);
    categories->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(categories);
    middle->addWidget(pcFormat, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(gbSample);
    layout->addLayout(buttons);

    // Category and panel switches; every other change rebuilds the sample.
    connect(m_category, &QButtonGroup::idToggled, this, [this](int, bool Checked) {
        if (Checked)
            categoryChanged();
    });
    connect(cbCurrencySign, &QCheckBox::toggled, this, [this] { categoryChanged(); });
    for (QCheckBox* box : {cbDefaultNumber, cbDefaultCurrency})
        connect(box, &QCheckBox::toggled, this, [this] {
            updatePanels();
            rebuildSample();
        });
    for (QComboBox* box : {cbDateType, cbTimeType})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            updatePanels();
            rebuildSample();
        });
    for (QCheckBox* box : {cbTrim, cbThousands, cbBlankZero, cbLeadingZeros, cbScientific})
        connect(box, &QCheckBox::toggled, this, [this] { rebuildSample(); });
    for (QComboBox* box : {cbDecimals, cbNegatives, cbRoundBy, cbCurrencyPosition1,
                           cbCurrencyPosition2, cbDateOrder, cbDateDay, cbDateMonth, cbDateYear,
                           cbDateDW, cbAMPMPosition, cbTimeHour, cbTimeMinute, cbTimeSecond})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { rebuildSample(); });
    for (QLineEdit* edit :
         {edDecimalSeparator, edThousandSeparator, edCurrencySymbol, edDateSeparator, edDWSeparator,
          edTimeSeparator, edStringAM, edStringPM})
        connect(edit, &QLineEdit::textChanged, this, [this] { rebuildSample(); });
    for (QButtonGroup* group : {m_case, m_hours})
        connect(group, &QButtonGroup::idToggled, this, [this] { rebuildSample(); });

    ApplyLanguage(lnEnglish);
    InitDefaults();
}

void TfrmFormat::ApplyLanguage(TKwRLangID Language) {
    m_language = Language;
    const auto text = [Language](int Ident) { return LoadLangString(Language, Ident); };
    const QString none = text(1372);
    setWindowTitle(text(1370));
    lblFormat->setText(text(1162));
    gbSample->setTitle(text(1371));
    cbDefaultNumber->setText(text(1373));
    cbDefaultCurrency->setText(text(1373));
    rbCharacter->setText(text(1380));
    rbNumber->setText(text(1381));
    rbDateTime->setText(text(1382));
    pcFormat->setTabText(0, text(1390));
    rbStringNone->setText(none);
    rbUpperCase->setText(text(1391));
    rbLowerCase->setText(text(1392));
    rbProperCase->setText(text(1393));
    cbTrim->setText(text(1394));
    pcFormat->setTabText(1, text(1400));
    lblDecimals->setText(text(1401));
    lblNegatives->setText(text(1402));
    cbNegatives->setItemText(0, none);
    lblDecimalSeparator->setText(text(1403));
    cbThousands->setText(text(1404));
    gbRoundBy->setTitle(text(1405));
    cbBlankZero->setText(text(1410));
    cbLeadingZeros->setText(text(1411));
    cbScientific->setText(text(1412));
    cbCurrencySign->setText(text(1413));
    pcFormat->setTabText(2, text(1420));
    lblCurrencySymbol->setText(text(1421));
    lblCurrencyPosition1->setText(text(1422));
    lblCurrencyPosition2->setText(text(1423));
    pcFormat->setTabText(3, text(1430));
    const QStringList types = {text(1374), text(1375), text(1376), none};
    setItems(cbDateType, types);
    setItems(cbTimeType, types);
    lblDateSeparator->setText(text(1431));
    lblDateOrder->setText(text(1432));
    lblDateDay->setText(text(1433));
    lblDateMonth->setText(text(1434));
    lblDateYear->setText(text(1435));
    cbDateDay->setItemText(2, none);
    cbDateMonth->setItemText(4, none);
    cbDateYear->setItemText(2, none);
    gbDateDW->setTitle(text(1436));
    setItems(cbDateDW, {text(1378), text(1377), none});
    lblDWSeparator->setText(text(1437));
    pcFormat->setTabText(4, text(1440));
    rbHour24->setText(text(1441));
    rbHour12->setText(text(1442));
    lblStringAM->setText(text(1443));
    lblStringPM->setText(text(1444));
    lblAMPMPosition->setText(text(1445));
    lblTimeSeparator->setText(text(1446));
    lblTimeHour->setText(text(1447));
    lblTimeMinute->setText(text(1448));
    lblTimeSecond->setText(text(1449));
    for (QComboBox* box : {cbTimeHour, cbTimeMinute, cbTimeSecond})
        box->setItemText(2, none);
    btnOk->setText(text(1103));
    btnCancel->setText(text(1104));
    rebuildSample();
}

void TfrmFormat::InitDefaults() {
    m_updating = true;
    const FormatSettings& settings = formatSettings();
    rbCharacter->setChecked(true);
    rbStringNone->setChecked(true);
    cbTrim->setChecked(false);
    cbDefaultNumber->setChecked(true);
    cbDecimals->setCurrentIndex(2);
    cbNegatives->setCurrentIndex(1);
    edDecimalSeparator->setText(settings.DecimalSeparator);
    cbThousands->setChecked(false);
    edThousandSeparator->setText(settings.ThousandSeparator);
    cbRoundBy->setCurrentIndex(defaultRoundStep);
    for (QCheckBox* box : {cbBlankZero, cbLeadingZeros, cbScientific, cbCurrencySign})
        box->setChecked(false);
    cbDefaultCurrency->setChecked(true);
    edCurrencySymbol->setText(settings.CurrencyString);
    choose(cbCurrencyPosition1, settings.CurrencyFormat);
    choose(cbCurrencyPosition2, negativeCurrencyLayout(settings.CurrencyFormat));
    cbDateType->setCurrentIndex(ftShort);
    edDateSeparator->setText(settings.DateSeparator);
    cbDateOrder->setCurrentIndex(0);
    cbDateDay->setCurrentIndex(1);
    cbDateMonth->setCurrentIndex(1);
    cbDateYear->setCurrentIndex(1);
    cbDateDW->setCurrentIndex(2);
    edDWSeparator->setText(QStringLiteral(" "));
    cbTimeType->setCurrentIndex(ftShort);
    rbHour24->setChecked(true);
    edTimeSeparator->setText(settings.TimeSeparator);
    edStringAM->setText(settings.TimeAMString);
    edStringPM->setText(settings.TimePMString);
    cbAMPMPosition->setCurrentIndex(1);
    cbTimeHour->setCurrentIndex(1);
    cbTimeMinute->setCurrentIndex(1);
    cbTimeSecond->setCurrentIndex(1);
    m_updating = false;
    categoryChanged();
}

void TfrmFormat::SetFormat(const QString& Format) {
    edFormat->setText(Format);
    ParseFormat(Format);
}

int TfrmFormat::Category() const {
    return std::max(0, m_category->checkedId());
}

void TfrmFormat::SetCategory(int Category) {
    if (QAbstractButton* button = m_category->button(Category)) {
        button->setChecked(true);
        return;
    }
    m_category->setExclusive(false);
    for (QAbstractButton* button : m_category->buttons())
        button->setChecked(false);
    m_category->setExclusive(true);
    categoryChanged();
}

QString TfrmFormat::BuildFormat() const {
    QString format;
    const auto token = [&format](const char* Macro, const QString& Value = QString()) {
        format += QLatin1String(Macro) + Value + QLatin1Char(' ');
    };
    switch (Category()) {
    case 1:
        token("@C");
        if (rbUpperCase->isChecked())
            token("@U");
        else if (rbLowerCase->isChecked())
            token("@L");
        else if (rbProperCase->isChecked())
            token("@P");
        if (cbTrim->isChecked())
            token("@T");
        break;
    case 2:
        token("@N");
        if (!cbDefaultNumber->isChecked()) {
            token("@ND", cbDecimals->currentText());
            token("@NN", QString::number(cbNegatives->currentIndex()));
            token("@NS", edDecimalSeparator->text());
            if (cbThousands->isChecked())
                token("@NT", edThousandSeparator->text());
            token("@NR", cbRoundBy->currentText());
        }
        if (cbBlankZero->isChecked())
            token("@NB");
        if (cbLeadingZeros->isChecked())
            token("@NL");
        if (cbScientific->isChecked())
            token("@NS");
        if (cbCurrencySign->isChecked()) {
            token("@CT");
            if (!cbDefaultCurrency->isChecked()) {
                token("@CS", edCurrencySymbol->text());
                token("@CP", QString::number(cbCurrencyPosition1->currentIndex()));
                token("@CN", QString::number(cbCurrencyPosition2->currentIndex()));
            }
        }
        break;
    case 3:
        if (cbDateType->currentIndex() != ftNone) {
            token("@D");
            if (cbDateType->currentIndex() == ftLong) {
                token("@DL");
            } else if (cbDateType->currentIndex() == ftShort) {
                token("@DS");
            } else {
                token("@DR", edDateSeparator->text());
                token("@DO", QString::number(cbDateOrder->currentIndex()));
                token("@DD", QString::number(cbDateDay->currentIndex()));
                token("@DM", QString::number(cbDateMonth->currentIndex()));
                token("@DY", QString::number(cbDateYear->currentIndex()));
                token("@DW", QString::number(cbDateDW->currentIndex()));
                token("@DV", edDWSeparator->text());
            }
        }
        if (cbTimeType->currentIndex() != ftNone) {
            token("@T");
            if (cbTimeType->currentIndex() == ftLong) {
                token("@TL");
            } else if (cbTimeType->currentIndex() == ftShort) {
                token("@TS");
            } else {
                if (rbHour24->isChecked())
                    token("@T24");
                else if (rbHour12->isChecked())
                    token("@T12");
                token("@TD", edTimeSeparator->text());
                token("@TA", edStringAM->text());
                token("@TP", edStringPM->text());
                token("@TI", QString::number(cbAMPMPosition->currentIndex()));
                token("@TH", QString::number(cbTimeHour->currentIndex()));
                token("@TM", QString::number(cbTimeMinute->currentIndex()));
                token("@TS", QString::number(cbTimeSecond->currentIndex()));
            }
        }
        break;
    default:
        break;
    }
    return format;
}

void TfrmFormat::ParseFormat(const QString& Format) {
    if (Format.isEmpty())
        return;
    m_updating = true;
    const FormatSettings& settings = formatSettings();
    if (found(Format, "@C ")) {
        SetCategory(1);
        // The first of the case macros in this order wins, as in the formatter.
        if (found(Format, "@U "))
            rbUpperCase->setChecked(true);
        else if (found(Format, "@L "))
            rbLowerCase->setChecked(true);
        else if (found(Format, "@P "))
            rbProperCase->setChecked(true);
        cbTrim->setChecked(found(Format, "@T "));
    } else if (found(Format, "@N ")) {
        SetCategory(2);
        if (found(Format, "@ND")) {
            const int entry = cbDecimals->findText(wordAfter(Format, "@ND"));
            if (entry >= 0)
                cbDecimals->setCurrentIndex(entry);
            cbDefaultNumber->setChecked(false);
        }
        if (found(Format, "@NN")) {
            choose(cbNegatives, numberAfter(Format, "@NN", -1));
            cbDefaultNumber->setChecked(false);
        }
        if (found(Format, "@NS")) {
            edDecimalSeparator->setText(charAfter(Format, "@NS"));
            cbDefaultNumber->setChecked(false);
        }
        cbThousands->setChecked(found(Format, "@NT"));
        if (cbThousands->isChecked()) {
            edThousandSeparator->setText(charAfter(Format, "@NT"));
            cbDefaultNumber->setChecked(false);
        }
        if (found(Format, "@NR")) {
            const QString step =
                wordAfter(Format, "@NR").replace(settings.DecimalSeparator, QLatin1Char('.'));
            const int entry = cbRoundBy->findText(step);
            if (entry >= 0)
                cbRoundBy->setCurrentIndex(entry);
            cbDefaultNumber->setChecked(false);
        }
        cbBlankZero->setChecked(found(Format, "@NB "));
        cbLeadingZeros->setChecked(found(Format, "@NL "));
        cbScientific->setChecked(found(Format, "@NS "));
        cbCurrencySign->setChecked(found(Format, "@CT "));
        if (cbCurrencySign->isChecked()) {
            if (found(Format, "@CS")) {
                edCurrencySymbol->setText(wordAfter(Format, "@CS"));
                cbDefaultCurrency->setChecked(false);
            }
            if (found(Format, "@CP")) {
                choose(cbCurrencyPosition1, numberAfter(Format, "@CP", settings.CurrencyFormat));
                cbDefaultCurrency->setChecked(false);
            }
            if (found(Format, "@CN")) {
                choose(cbCurrencyPosition2,
                       numberAfter(Format, "@CN", negativeCurrencyLayout(settings.CurrencyFormat)));
                cbDefaultCurrency->setChecked(false);
            }
        }
    } else {
        // A date, a time or both. A time without a date (the dialog writes one for date
        // type None) is a date/time format too, as the formatter reads it.
        const bool date = found(Format, "@D ");
        const bool time = found(Format, "@T ");
        if (date || time)
            SetCategory(3);
        if (date) {
            if (found(Format, "@DL ")) {
                cbDateType->setCurrentIndex(ftLong);
            } else if (found(Format, "@DS ")) {
                cbDateType->setCurrentIndex(ftShort);
            } else if (found(Format, "@DR")) {
                cbDateType->setCurrentIndex(ftCustom);
                edDateSeparator->setText(charAfter(Format, "@DR"));
            } else {
                cbDateType->setCurrentIndex(ftNone);
            }
        } else if (time) {
            cbDateType->setCurrentIndex(ftNone);
        }
        if (date && cbDateType->currentIndex() >= ftCustom) {
            if (found(Format, "@DO"))
                choose(cbDateOrder, numberAfter(Format, "@DO", 0));
            if (found(Format, "@DD"))
                choose(cbDateDay, numberAfter(Format, "@DD", 1));
            if (found(Format, "@DM"))
                choose(cbDateMonth, numberAfter(Format, "@DM", 1));
            if (found(Format, "@DY"))
                choose(cbDateYear, numberAfter(Format, "@DY", 1));
            if (found(Format, "@DW"))
                choose(cbDateDW, numberAfter(Format, "@DW", 1));
            if (found(Format, "@DV"))
                edDWSeparator->setText(charAfter(Format, "@DV"));
        }
        if (!time) {
            cbTimeType->setCurrentIndex(ftNone);
        } else if (found(Format, "@TL ")) {
            cbTimeType->setCurrentIndex(ftLong);
        } else if (found(Format, "@TS ")) {
            cbTimeType->setCurrentIndex(ftShort);
        } else {
            cbTimeType->setCurrentIndex(ftCustom);
            const bool hour24 = found(Format, "@T24 ");
            const bool hour12 = found(Format, "@T12 ");
            m_hours->setExclusive(false);
            rbHour24->setChecked(hour24);
            rbHour12->setChecked(hour12 && !hour24);
            m_hours->setExclusive(true);
            if (found(Format, "@TD"))
                edTimeSeparator->setText(charAfter(Format, "@TD"));
            if (found(Format, "@TA"))
                edStringAM->setText(wordAfter(Format, "@TA"));
            if (found(Format, "@TP"))
                edStringPM->setText(wordAfter(Format, "@TP"));
            if (found(Format, "@TI")) {
                bool ok = false;
                const int position = QString(charAfter(Format, "@TI")).toInt(&ok);
                choose(cbAMPMPosition, ok ? position : 1);
            }
            if (found(Format, "@TH"))
                choose(cbTimeHour, numberAfter(Format, "@TH", 1));
            if (found(Format, "@TM"))
                choose(cbTimeMinute, numberAfter(Format, "@TM", 1));
            if (found(Format, "@TS"))
                choose(cbTimeSecond, numberAfter(Format, "@TS", 1));
        }
    }
    m_updating = false;
    categoryChanged();
}

void TfrmFormat::categoryChanged() {
    if (m_updating)
        return;
    const int category = Category();
    const bool visible[] = {category == 1, category == 2,
                            category == 2 && cbCurrencySign->isChecked(), category == 3,
                            category == 3};
    int first = -1;
    for (int page = 0; page < 5; ++page) {
        pcFormat->setTabVisible(page, visible[page]);
        if (visible[page] && first < 0)
            first = page;
    }
    if (first >= 0 && !visible[pcFormat->currentIndex()])
        pcFormat->setCurrentIndex(first);
    pcFormat->setVisible(first >= 0);
    updatePanels();
    rebuildSample();
}

void TfrmFormat::updatePanels() {
    // A panel and every control inside it are enabled together.
    pnlNumber->setEnabled(!cbDefaultNumber->isChecked());
    pnlCurrency->setEnabled(!cbDefaultCurrency->isChecked());
    pnlDate->setEnabled(cbDateType->currentIndex() == ftCustom);
    pnlTime->setEnabled(cbTimeType->currentIndex() == ftCustom);
}

QString TfrmFormat::SampleText() const {
    if (Category() == 0)
        return QString();
    const QString format = BuildFormat();
    const QString dateTime =
        QStringLiteral("25978") + formatSettings().DecimalSeparator + QStringLiteral("9176666");
    return FormatByMacros(LoadLangString(m_language, 1395), format) + QLatin1Char('\n') +
           FormatByMacros(QStringLiteral("-19710214"), format) + QLatin1Char('\n') +
           FormatByMacros(dateTime, format);
}

void TfrmFormat::rebuildSample() {
    if (m_updating)
        return;
    edFormat->setText(BuildFormat());
    lblSample->setText(SampleText());
}

bool TfrmFormat::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == lblSample && Event->type() == QEvent::MouseButtonPress)
        rebuildSample();
    return QDialog::eventFilter(Watched, Event);
}

bool ExecuteFormatDialog(QString& Format, TKwRLangID Language, QWidget* parent) {
    TfrmFormat form(parent);
    form.ApplyLanguage(Language);
    form.InitDefaults();
    form.SetFormat(Format);
    if (ExecDialog(form) != QDialog::Accepted)
        return false;
    Format = form.BuildFormat();
    return true;
}

} // namespace kw
