#include "ReportSetForm.h"

#include "DesignSurface.h"
#include "lang/TextIds.h"
#include "print/KwPrntr.h"
#include "report/KwRBase.h"
#include "widgets/ColorBtn.h"
#include "widgets/ExecDialog.h"
#include "widgets/KwCombo.h"
#include "widgets/KwNumEd.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kw {

namespace {

// Item data of a paper entry: its width and height in tenths of a millimetre.
constexpr int PaperWidthRole = Qt::UserRole;
constexpr int PaperHeightRole = Qt::UserRole + 1;

// The preview box of each orientation (default, portrait, landscape) inside its group.
constexpr QRect previewBounds[3] = {{25, 16, 117, 107}, {40, 16, 90, 107}, {10, 16, 142, 107}};
constexpr QSize previewArea(162, 128);

// The standard bands the bands page switches on and off, with their check boxes.
struct StandardBand {
    TBandType type;
    QCheckBox* TfrmReportSet::*box;
    QCheckBox* TfrmReportSet::*newPage;
};
constexpr StandardBand standardBands[] = {
    {btReportTitle, &TfrmReportSet::cbReportTitle, &TfrmReportSet::cbNewPageRT},
    {btPageHeader, &TfrmReportSet::cbPageHeader, &TfrmReportSet::cbFirstPage},
    {btPageFooter, &TfrmReportSet::cbPageFooter, &TfrmReportSet::cbLastPage},
    {btReportSummary, &TfrmReportSet::cbReportSummary, &TfrmReportSet::cbNewPageRS},
};

// The look of an orientation: a sheet with a letter on it, upright or on its side; the
// default shows both.
QPixmap orientationPicture(int Orientation) {
    QPixmap pixmap(QSize(40, 40) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    const auto sheet = [&](const QRectF& Rect) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::white);
        painter.drawRect(Rect);
        painter.drawText(Rect, Qt::AlignCenter, QStringLiteral("A"));
    };
    if (Orientation == spoLandscape) {
        sheet(QRectF(3.5, 9.5, 33, 23));
    } else if (Orientation == spoPortrait) {
        sheet(QRectF(8.5, 3.5, 23, 33));
    } else {
        sheet(QRectF(12.5, 13.5, 26, 19));
        sheet(QRectF(1.5, 1.5, 17, 24));
    }
    return pixmap;
}

TKwNumberEdit* integerEdit(QWidget* parent, double Min, double Max) {
    auto* edit = new TKwNumberEdit(parent);
    edit->SetIntegerOnly(true);
    edit->SetMinValue(Min);
    edit->SetMaxValue(Max);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    return edit;
}

// A whole number typed into an edit; Old when the text is not one.
int integerOr(const QLineEdit* Edit, int Old) {
    bool ok = false;
    const int value = Edit->text().trimmed().toInt(&ok);
    return ok ? value : Old;
}

QToolButton* styleToggle(QWidget* parent, const QString& Letter, void (QFont::*Style)(bool)) {
    auto* button = new QToolButton(parent);
    button->setCheckable(true);
    button->setText(Letter);
    QFont font = button->font();
    (font.*Style)(true);
    button->setFont(font);
    button->setMinimumSize(24, 24);
    return button;
}

// The colour lists of the dialog: colours with their names, standard and system colours,
// and a custom entry that keeps a colour the lists do not hold.
TKwColorsCombo* colorList(QWidget* parent) {
    auto* combo = new TKwColorsCombo(parent);
    combo->SetColorMode(TKwColorsCombo::cmAll);
    return combo;
}

QPixmap picturePreview(const TPicture* Picture, QSize Size) {
    if (!Picture || Picture->Empty())
        return QPixmap();
    QSize fitted = QSize(Picture->Width(), Picture->Height()).scaled(Size, Qt::KeepAspectRatio);
    if (Picture->Width() <= Size.width() && Picture->Height() <= Size.height())
        fitted = QSize(Picture->Width(), Picture->Height());
    return QPixmap::fromImage(Picture->Graphic()->ToImage(fitted.expandedTo(QSize(1, 1))));
}

} // namespace

// --- preview ----------------------------------------------------------------------------

TKwPagePreview::TKwPagePreview(TfrmReportSet* Dialog, QWidget* parent)
    : QWidget(parent), m_dialog(Dialog) {}

void TKwPagePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_dialog->paintPreview(painter, size());
}

// --- the dialog -------------------------------------------------------------------------

TfrmReportSet::TfrmReportSet(QWidget* parent)
    : QDialog(parent), m_background(std::make_unique<TPicture>()) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetFixedSize);
    pcLayout = new QTabWidget(this);
    pcLayout->setObjectName(QStringLiteral("pcLayout"));
    // Wide enough for every tab caption, in every language.
    pcLayout->setUsesScrollButtons(false);
    main->addWidget(pcLayout);
    buildCommonPage();
    buildBandsPage();
    buildPageSetupPage();
    buildOtherPage();
    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QDialogButtonBox::Ok);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnOk->setDefault(true);
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    TfrmReportSet::ApplyLanguage(lnEnglish);
    fillPaperEntries(0, 0);
    rbOrientDefault->setChecked(true);
    orientationChosen(spoDefault);
    bandBoxesToggled();
}

TfrmReportSet::~TfrmReportSet() = default;

void TfrmReportSet::buildCommonPage() {
    tsProperty = new QWidget;
    auto* grid = new QGridLayout(tsProperty);
    grid->setColumnStretch(1, 1);
    const auto row = [&](QLabel*& Label, QLineEdit*& Edit, int Row) {
        Label = new QLabel(tsProperty);
        Edit = new QLineEdit(tsProperty);
        Label->setBuddy(Edit);
        grid->addWidget(Label, Row, 0);
        grid->addWidget(Edit, Row, 1);
    };
    row(lblAuthor, edAuthor, 0);
    row(lblTitle, edTitle, 1);
    row(lblSubject, edSubject, 2);
    row(lblKeywords, edKeywords, 3);
    lblComments = new QLabel(tsProperty);
    memoComments = new QPlainTextEdit(tsProperty);
    memoComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoComments->setTabChangesFocus(true);
    lblComments->setBuddy(memoComments);
    grid->addWidget(lblComments, 4, 0, Qt::AlignTop);
    grid->addWidget(memoComments, 4, 1);
    grid->setRowStretch(4, 1);
    pcLayout->addTab(tsProperty, QString());
}

void TfrmReportSet::buildBandsPage() {
    tsBands = new QWidget;
    auto* grid = new QGridLayout(tsBands);
    grid->setColumnMinimumWidth(0, 20);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const StandardBand& band : standardBands) {
        QCheckBox*& box = this->*band.box;
        QCheckBox*& sub = this->*band.newPage;
        box = new QCheckBox(tsBands);
        sub = new QCheckBox(tsBands);
        grid->addWidget(box, row++, 0, 1, 2);
        grid->addWidget(sub, row++, 1);
        connect(box, &QCheckBox::toggled, this, &TfrmReportSet::bandBoxesToggled);
    }
    grid->setRowStretch(row, 1);
    pcLayout->addTab(tsBands, QString());
}

void TfrmReportSet::buildPageSetupPage() {
    tsPageSetup = new QWidget;
    auto* page = new QVBoxLayout(tsPageSetup);
    pcPageSetup = new QTabWidget(tsPageSetup);
    pcPageSetup->setObjectName(QStringLiteral("pcPageSetup"));
    pcPageSetup->setUsesScrollButtons(false);
    page->addWidget(pcPageSetup);

    // Paper size: the list, the size edits and the orientation.
    tsPaperSize = new QWidget;
    auto* paper = new QGridLayout(tsPaperSize);
    lblPaperSize = new QLabel(tsPaperSize);
    cbPaperSize = new QComboBox(tsPaperSize);
    cbPaperSize->setMinimumContentsLength(22);
    cbPaperSize->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lblPageWidth = new QLabel(tsPaperSize);
    lblPageHeight = new QLabel(tsPaperSize);
    lblPageUnits = new QLabel(tsPaperSize);
    edPageWidth = integerEdit(tsPaperSize, 0, 100000);
    edPageHeight = integerEdit(tsPaperSize, 0, 100000);
    paper->addWidget(lblPaperSize, 0, 0);
    paper->addWidget(cbPaperSize, 0, 1, 1, 3);
    paper->addWidget(lblPageWidth, 1, 0);
    paper->addWidget(edPageWidth, 1, 1);
    paper->addWidget(lblPageHeight, 2, 0);
    paper->addWidget(edPageHeight, 2, 1);
    paper->addWidget(lblPageUnits, 1, 2, 2, 1);
    gbOrientation = new QGroupBox(tsPaperSize);
    auto* orientation = new QHBoxLayout(gbOrientation);
    imgOrientation = new QLabel(gbOrientation);
    imgOrientation->setFixedSize(40, 40);
    orientation->addWidget(imgOrientation, 0, Qt::AlignTop);
    auto* radios = new QVBoxLayout;
    m_orientations = new QButtonGroup(this);
    rbOrientDefault = new QRadioButton(gbOrientation);
    rbOrientPortrait = new QRadioButton(gbOrientation);
    rbOrientLandscape = new QRadioButton(gbOrientation);
    int tag = 0;
    for (QRadioButton* radio : {rbOrientDefault, rbOrientPortrait, rbOrientLandscape}) {
        radios->addWidget(radio);
        m_orientations->addButton(radio, tag++);
    }
    orientation->addLayout(radios, 1);
    paper->addWidget(gbOrientation, 3, 0, 1, 4);
    paper->setColumnStretch(3, 1);
    paper->setRowStretch(4, 1);
    pcPageSetup->addTab(tsPaperSize, QString());

    // Paper source and duplex.
    tsPaperSource = new QWidget;
    auto* source = new QHBoxLayout(tsPaperSource);
    lbPaperSource = new QListWidget(tsPaperSource);
    lbPaperSource->setMinimumWidth(
        lbPaperSource->fontMetrics().horizontalAdvance(QStringLiteral("LargeCapacity")) + 40);
    source->addWidget(lbPaperSource, 1);
    rgDuplex = new QGroupBox(tsPaperSource);
    auto* duplex = new QVBoxLayout(rgDuplex);
    m_duplex = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        rbDuplex[i] = new QRadioButton(rgDuplex);
        duplex->addWidget(rbDuplex[i]);
        m_duplex->addButton(rbDuplex[i], i);
    }
    duplex->addStretch();
    source->addWidget(rgDuplex);
    pcPageSetup->addTab(tsPaperSource, QString());

    // Page frame.
    tsPageFrame = new QWidget;
    auto* frame = new QGridLayout(tsPageFrame);
    cbFrameTop = new QCheckBox(tsPageFrame);
    cbFrameBottom = new QCheckBox(tsPageFrame);
    cbFrameLeft = new QCheckBox(tsPageFrame);
    cbFrameRight = new QCheckBox(tsPageFrame);
    frame->addWidget(cbFrameTop, 0, 0);
    frame->addWidget(cbFrameBottom, 1, 0);
    frame->addWidget(cbFrameLeft, 0, 1);
    frame->addWidget(cbFrameRight, 1, 1);
    lblFrameColor = new QLabel(tsPageFrame);
    cbFrameColor = colorList(tsPageFrame);
    lblFrameColor->setBuddy(cbFrameColor);
    frame->addWidget(lblFrameColor, 2, 0);
    frame->addWidget(cbFrameColor, 3, 0, 1, 2);
    frame->setRowStretch(4, 1);
    pcPageSetup->addTab(tsPageFrame, QString());

    // Background.
    tsBackground = new QWidget;
    auto* background = new QGridLayout(tsBackground);
    imgBackground = new QLabel(tsBackground);
    imgBackground->setFrameShape(QFrame::Panel);
    imgBackground->setFrameShadow(QFrame::Sunken);
    imgBackground->setFixedSize(72, 72);
    imgBackground->setAlignment(Qt::AlignCenter);
    background->addWidget(imgBackground, 0, 0, 3, 1, Qt::AlignTop);
    lblBackColor = new QLabel(tsBackground);
    cbBackColor = colorList(tsBackground);
    lblBackColor->setBuddy(cbBackColor);
    background->addWidget(lblBackColor, 0, 1);
    background->addWidget(cbBackColor, 0, 2);
    btnBackground = new QPushButton(tsBackground);
    background->addWidget(btnBackground, 1, 2, Qt::AlignLeft);
    lblImgType = new QLabel(tsBackground);
    cbImgType = new QComboBox(tsBackground);
    lblImgType->setBuddy(cbImgType);
    background->addWidget(lblImgType, 3, 0, 1, 2);
    background->addWidget(cbImgType, 3, 2);
    background->setColumnStretch(2, 1);
    background->setRowStretch(4, 1);
    pcPageSetup->addTab(tsBackground, QString());

    // Margins and the preview under the inner pages.
    auto* lower = new QHBoxLayout;
    page->addLayout(lower);
    auto* marginSide = new QVBoxLayout;
    gbMargin = new QGroupBox(tsPageSetup);
    auto* margins = new QGridLayout(gbMargin);
    const auto marginRow = [&](QLabel*& Label, TKwNumberEdit*& Edit, int Row) {
        Label = new QLabel(gbMargin);
        Edit = integerEdit(gbMargin, 0, 100000);
        Label->setBuddy(Edit);
        margins->addWidget(Label, Row, 0);
        margins->addWidget(Edit, Row, 1);
    };
    marginRow(lblMarginLeft, edMarginLeft, 0);
    marginRow(lblMarginTop, edMarginTop, 1);
    marginRow(lblMarginRight, edMarginRight, 2);
    marginRow(lblMarginBottom, edMarginBottom, 3);
    lblMarginUnits = new QLabel(gbMargin);
    margins->addWidget(lblMarginUnits, 4, 0, 1, 2);
    marginSide->addWidget(gbMargin);
    cbMargins = new QCheckBox(tsPageSetup);
    marginSide->addWidget(cbMargins);
    marginSide->addStretch();
    lower->addLayout(marginSide);
    gbPreview = new QGroupBox(tsPageSetup);
    auto* previewLayout = new QVBoxLayout(gbPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QWidget(gbPreview);
    area->setFixedSize(previewArea);
    pbPreview = new TKwPagePreview(this, area);
    previewLayout->addWidget(area, 0, Qt::AlignCenter);
    lower->addWidget(gbPreview, 1);
    pcLayout->addTab(tsPageSetup, QString());

    connect(m_orientations, &QButtonGroup::idClicked, this, &TfrmReportSet::orientationChosen);
    connect(cbMargins, &QCheckBox::toggled, this, &TfrmReportSet::marginsDefaultToggled);
    connect(cbPaperSize, &QComboBox::currentIndexChanged, this, &TfrmReportSet::ChoosePaper);
    for (TKwNumberEdit* edit : {edPageWidth, edPageHeight}) {
        connect(edit, &QLineEdit::textEdited, this, &TfrmReportSet::sizeEdited);
        connect(edit, &QLineEdit::editingFinished, pbPreview, qOverload<>(&QWidget::update));
    }
    for (TKwNumberEdit* edit : {edMarginLeft, edMarginTop, edMarginRight, edMarginBottom})
        connect(edit, &QLineEdit::editingFinished, pbPreview, qOverload<>(&QWidget::update));
    for (QCheckBox* edge : {cbFrameTop, cbFrameBottom, cbFrameLeft, cbFrameRight})
        connect(edge, &QCheckBox::toggled, pbPreview, qOverload<>(&QWidget::update));
    connect(cbFrameColor, &TKwColorsCombo::OnChange, pbPreview, qOverload<>(&QWidget::update));
    connect(btnBackground, &QPushButton::clicked, this, &TfrmReportSet::EditBackground);
}

void TfrmReportSet::buildOtherPage() {
    tsOther = new QWidget;
    auto* other = new QVBoxLayout(tsOther);
    gbDefaultFont = new QGroupBox(tsOther);
    auto* font = new QHBoxLayout(gbDefaultFont);
    cbDefaultFontNames = new TKwFontNamesCombo(gbDefaultFont);
    // Editable, so that a name no listed family answers to still shows and is kept.
    cbDefaultFontNames->setEditable(true);
    cbDefaultFontNames->setInsertPolicy(QComboBox::NoInsert);
    cbDefaultFontNames->setMinimumContentsLength(14);
    cbDefaultFontNames->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbDefaultFontSizes = new TKwFontSizesCombo(gbDefaultFont);
    cbDefaultFontSizes->setMinimumContentsLength(3);
    cbDefaultFontSizes->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbDefaultFontNames->SetFontSizesCombo(cbDefaultFontSizes);
    btnDefaultFontBold = styleToggle(gbDefaultFont, QStringLiteral("B"), &QFont::setBold);
    btnDefaultFontItalic = styleToggle(gbDefaultFont, QStringLiteral("I"), &QFont::setItalic);
    btnDefaultFontUnderline = styleToggle(gbDefaultFont, QStringLiteral("U"), &QFont::setUnderline);
    btnDefaulFontColor = new TColorButton(gbDefaultFont);
    btnDefaulFontColor->SetColorType(TColorButton::ctcText);
    btnDefaulFontColor->setFixedSize(btnDefaulFontColor->sizeHint());
    font->addWidget(cbDefaultFontNames, 1);
    font->addWidget(cbDefaultFontSizes);
    font->addWidget(btnDefaultFontBold);
    font->addWidget(btnDefaultFontItalic);
    font->addWidget(btnDefaultFontUnderline);
    font->addWidget(btnDefaulFontColor);
    other->addWidget(gbDefaultFont);

    const auto numberRow = [](QGridLayout* Grid, QGroupBox* Box, QLabel*& Label,
                              TKwNumberEdit*& Edit, int Row, double Min, double Max) {
        Label = new QLabel(Box);
        Edit = integerEdit(Box, Min, Max);
        Label->setBuddy(Edit);
        Grid->addWidget(Label, Row, 0);
        Grid->addWidget(Edit, Row, 1);
    };
    gbBarColumn = new QGroupBox(tsOther);
    auto* bars = new QGridLayout(gbBarColumn);
    bars->setColumnStretch(2, 1);
    // A report takes at most MaxReportBars bars and MaxReportColumns columns.
    numberRow(bars, gbBarColumn, lblBarNumber, edBarNumber, 0, 1, MaxReportBars);
    numberRow(bars, gbBarColumn, lblColumnSpace, edColumnSpace, 1, 0, 1000000);
    numberRow(bars, gbBarColumn, lblColumnNumber, edColumnNumber, 2, 1, MaxReportColumns);
    other->addWidget(gbBarColumn);
    gbPageNumber = new QGroupBox(tsOther);
    auto* numbers = new QGridLayout(gbPageNumber);
    numbers->setColumnStretch(2, 1);
    numberRow(numbers, gbPageNumber, lblStartAt, edStartAt, 0, -999999999, 999999999);
    numberRow(numbers, gbPageNumber, lblCountBy, edCountBy, 1, -999999999, 999999999);
    other->addWidget(gbPageNumber);
    cbTwoPass = new QCheckBox(tsOther);
    other->addWidget(cbTwoPass);
    other->addStretch();
    pcLayout->addTab(tsOther, QString());
}

void TfrmReportSet::ApplyLanguage(TKwRLangID Language) {
    m_language = Language;
    const auto text = [Language](int Id) { return LoadLangString(Language, Id); };
    const auto title = [&](int Id) { return text(Id).trimmed(); };
    setWindowTitle(text(text::ReportPropertiesCaption));
    pcLayout->setTabText(pcLayout->indexOf(tsProperty), text(text::CommonPage));
    pcLayout->setTabText(pcLayout->indexOf(tsBands), text(text::BandsPage));
    pcLayout->setTabText(pcLayout->indexOf(tsPageSetup), text(text::PageSetupCaption));
    pcLayout->setTabText(pcLayout->indexOf(tsOther), text(text::OtherPage));
    lblAuthor->setText(text(text::AuthorLabel));
    lblTitle->setText(text(text::TitleLabel));
    lblSubject->setText(text(text::SubjectLabel));
    lblKeywords->setText(text(text::KeywordsLabel));
    lblComments->setText(text(text::CommentsLabel));

    cbReportTitle->setText(text(text::IncludeReportTitle));
    cbNewPageRT->setText(text(text::OnNewPage));
    cbReportSummary->setText(text(text::IncludeReportSummary));
    cbNewPageRS->setText(text(text::OnNewPage));
    cbPageHeader->setText(text(text::IncludePageHeader));
    cbFirstPage->setText(text(text::OnFirstPage));
    cbPageFooter->setText(text(text::IncludePageFooter));
    cbLastPage->setText(text(text::OnLastPage));

    pcPageSetup->setTabText(0, text(text::PaperSizePage));
    pcPageSetup->setTabText(1, text(text::PaperSourcePage));
    pcPageSetup->setTabText(2, text(text::PageFramePage));
    pcPageSetup->setTabText(3, text(text::BackgroundPage));
    lblPaperSize->setText(text(text::PaperSizeLabel));
    lblPageWidth->setText(text(text::WidthLabel));
    lblPageHeight->setText(text(text::HeightLabel));
    lblPageUnits->setText(text(text::InTenthsOfMillimetre));
    gbOrientation->setTitle(title(text::OrientationGroup));
    rbOrientDefault->setText(text(text::OrientationDefault));
    rbOrientPortrait->setText(text(text::Portrait));
    rbOrientLandscape->setText(text(text::Landscape));
    rgDuplex->setTitle(title(text::DuplexGroup));
    rbDuplex[0]->setText(text(text::OrientationDefault));
    rbDuplex[1]->setText(text(text::DuplexNone));
    rbDuplex[2]->setText(text(text::DuplexHorizontal));
    rbDuplex[3]->setText(text(text::DuplexVertical));
    cbFrameTop->setText(text(text::TopLabel));
    cbFrameBottom->setText(text(text::BottomLabel));
    cbFrameLeft->setText(text(text::LeftLabel));
    cbFrameRight->setText(text(text::RightLabel));
    lblFrameColor->setText(text(text::FrameColor));
    lblBackColor->setText(text(text::FrameColor));
    btnBackground->setText(text(text::PictureButton));
    lblImgType->setText(text(text::ImageTypeLabel));
    // The standard colours by their names in the language; system colours keep theirs.
    QStringList colorNames;
    for (int i = 0; i < TKwColorsCombo::StandardColorCount; ++i)
        colorNames << text(text::ColorBlack + i);
    for (TKwColorsCombo* colors : {cbFrameColor, cbBackColor}) {
        colors->SetColorNames(colorNames);
        colors->SetCustomText(text(text::CustomColorEntry));
    }
    gbMargin->setTitle(QString());
    lblMarginLeft->setText(text(text::LeftLabel));
    lblMarginTop->setText(text(text::TopLabel));
    lblMarginRight->setText(text(text::RightLabel));
    lblMarginBottom->setText(text(text::BottomLabel));
    lblMarginUnits->setText(text(text::InTenthsOfMillimetre));
    cbMargins->setText(text(text::DefaultMargins));
    gbPreview->setTitle(title(text::PreviewGroup));

    gbDefaultFont->setTitle(title(text::DefaultFontGroup));
    // The caption's "&&" shows as one ampersand.
    gbBarColumn->setTitle(title(text::BarsAndColumnsGroup));
    lblBarNumber->setText(text(text::BarCountLabel));
    lblColumnSpace->setText(text(text::ColumnSpaceLabel));
    lblColumnNumber->setText(text(text::ColumnCountLabel));
    gbPageNumber->setTitle(title(text::PageNumberingGroup));
    lblStartAt->setText(text(text::StartAtLabel));
    lblCountBy->setText(text(text::CountByLabel));
    cbTwoPass->setText(text(text::TwoPass));
    btnOk->setText(text(text::OkButton));
    btnCancel->setText(text(text::CancelButton));

    // The lists whose entries are texts keep their choice.
    for (int size = 0; size < cbPaperSize->count() && size < CustomSizeEntry; ++size)
        cbPaperSize->setItemText(size, PaperSizeCaption(Language, TKwRPaperSize(size)));
    if (cbPaperSize->count() > CustomSizeEntry)
        cbPaperSize->setItemText(CustomSizeEntry, text(text::PaperCustomSize));
    const int source = lbPaperSource->currentRow();
    lbPaperSource->clear();
    for (int bin = sbDefault; bin <= sbLast; ++bin)
        lbPaperSource->addItem(text(text::SourceByDefault + bin));
    lbPaperSource->setCurrentRow(source);
    const int picType = cbImgType->currentIndex();
    cbImgType->clear();
    for (int id : {text::FormatNone, text::CenterImage, text::StretchImage, text::BackgroundTile,
                   text::BackgroundTileAsFrame, text::BackgroundInCorners})
        cbImgType->addItem(text(id));
    cbImgType->setCurrentIndex(picType);
}

void TfrmReportSet::changeEvent(QEvent* event) {
    // Each return to the dialog shows the look of the orientation that is on.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        orientationChosen(std::max(0, m_orientations->checkedId()));
    QDialog::changeEvent(event);
}

void TfrmReportSet::fillPaperEntries(int CustomWidth, int CustomHeight) {
    const QSignalBlocker block(cbPaperSize);
    cbPaperSize->clear();
    for (int size = psDefault; size < psCustom; ++size) {
        const TKwRPaperInfo info = PaperSizeInfo(TKwRPaperSize(size));
        cbPaperSize->addItem(PaperSizeCaption(m_language, TKwRPaperSize(size)));
        cbPaperSize->setItemData(size, info.Width, PaperWidthRole);
        cbPaperSize->setItemData(size, info.Height, PaperHeightRole);
    }
    cbPaperSize->addItem(LoadLangString(m_language, text::PaperCustomSize));
    cbPaperSize->setItemData(CustomSizeEntry, CustomWidth, PaperWidthRole);
    cbPaperSize->setItemData(CustomSizeEntry, CustomHeight, PaperHeightRole);
}

void TfrmReportSet::Fill(TKwReport* Report) {
    ApplyLanguage(Report->CurrentLanguage());
    const TKwProperty* property = Report->KwProperty();
    edAuthor->setText(property->Author());
    edTitle->setText(property->Title());
    edSubject->setText(property->Subject());
    edKeywords->setText(property->Keywords());
    memoComments->setPlainText(property->Comments()->toStringList().join(QLatin1Char('\n')));

    const TFont* font = Report->Font();
    cbDefaultFontNames->SetFontName(font->Name());
    if (cbDefaultFontNames->currentText() != font->Name())
        cbDefaultFontNames->setEditText(font->Name());
    cbDefaultFontSizes->setEditText(QString::number(font->Size()));
    btnDefaultFontBold->setChecked(font->Style().testFlag(fsBold));
    btnDefaultFontItalic->setChecked(font->Style().testFlag(fsItalic));
    btnDefaultFontUnderline->setChecked(font->Style().testFlag(fsUnderline));
    btnDefaulFontColor->SetColor(font->Color());

    const TKwRPrinter* printer = Report->PrinterSetting();
    const TKwRPageMargins* margins = printer->Margins();
    cbMargins->setChecked(margins->ByDefault());
    edMarginLeft->SetValue(margins->Left());
    edMarginTop->SetValue(margins->Top());
    edMarginRight->SetValue(margins->Right());
    edMarginBottom->SetValue(margins->Bottom());
    marginsDefaultToggled();
    const int orientation = std::clamp(int(printer->Orientation()), 0, 2);
    m_orientations->button(orientation)->setChecked(true);
    orientationChosen(orientation);
    fillPaperEntries(printer->PaperSizeWidth(), printer->PaperSizeHeight());
    const int paper = std::clamp(int(printer->PaperSize()), 0, CustomSizeEntry);
    {
        const QSignalBlocker block(cbPaperSize);
        cbPaperSize->setCurrentIndex(paper);
    }
    ChoosePaper(paper);
    lbPaperSource->setCurrentRow(std::clamp(int(printer->OutputBin()), 0, int(sbLast)));
    m_duplex->button(std::clamp(int(printer->Duplex()), 0, 3))->setChecked(true);

    const TKwRFrame* frame = Report->Frame();
    cbFrameTop->setChecked(frame->Top());
    cbFrameBottom->setChecked(frame->Bottom());
    cbFrameLeft->setChecked(frame->Left());
    cbFrameRight->setChecked(frame->Right());
    cbFrameColor->SetColorValue(frame->Color());
    cbBackColor->SetColorValue(frame->BackColor());
    m_background->Assign(frame->Picture());
    showBackground();
    cbImgType->setCurrentIndex(std::clamp(int(frame->PicType()), 0, cbImgType->count() - 1));

    edBarNumber->SetValue(Report->BarNumber());
    edColumnSpace->SetValue(Report->ColumnSpace());
    edColumnNumber->SetValue(Report->ColumnNumber());
    edStartAt->SetValue(Report->PageNoStartAt());
    edCountBy->SetValue(Report->PageNoCountBy());
    cbTwoPass->setChecked(Report->TwoPass());

    for (const StandardBand& band : standardBands) {
        const TKwRBand* existing = Report->Bands(Report->FindBand(band.type));
        (this->*band.box)->setChecked(existing != nullptr);
        (this->*band.newPage)->setChecked(existing && existing->NewPage());
    }
    bandBoxesToggled();
}

void TfrmReportSet::ReadBack(TKwReport* Report) const {
    TKwProperty* property = Report->KwProperty();
    property->SetAuthor(edAuthor->text());
    property->SetTitle(edTitle->text());
    property->SetSubject(edSubject->text());
    property->SetKeywords(edKeywords->text());
    const QString comments = memoComments->toPlainText();
    property->Comments()->setStringList(comments.isEmpty() ? QStringList()
                                                           : comments.split(QLatin1Char('\n')));

    TFont* font = Report->Font();
    const QString fontName = cbDefaultFontNames->currentText().trimmed();
    if (!fontName.isEmpty())
        font->SetName(fontName);
    const int size = integerOr(cbDefaultFontSizes->lineEdit(), font->Size());
    if (size > 0)
        font->SetSize(size);
    // The dialog has no strike-out toggle: a struck-out font stays so.
    TFontStyles style = font->Style() & fsStrikeOut;
    style.setFlag(fsBold, btnDefaultFontBold->isChecked());
    style.setFlag(fsItalic, btnDefaultFontItalic->isChecked());
    style.setFlag(fsUnderline, btnDefaultFontUnderline->isChecked());
    font->SetStyle(style);
    font->SetColor(btnDefaulFontColor->Color());

    TKwRPrinter* printer = Report->PrinterSetting();
    TKwRPageMargins* margins = printer->Margins();
    margins->SetByDefault(cbMargins->isChecked());
    margins->SetLeft(edMarginLeft->AsInteger());
    margins->SetTop(edMarginTop->AsInteger());
    margins->SetRight(edMarginRight->AsInteger());
    margins->SetBottom(edMarginBottom->AsInteger());
    printer->SetOrientation(TKwRPrinterOrientation(std::max(0, m_orientations->checkedId())));
    const int paper = std::max(0, cbPaperSize->currentIndex());
    printer->SetPaperSize(TKwRPaperSize(paper));
    if (paper == CustomSizeEntry) {
        // A custom size is what was typed.
        printer->SetPaperSizeWidth(edPageWidth->AsInteger());
        printer->SetPaperSizeHeight(edPageHeight->AsInteger());
    }
    printer->SetOutputBin(TKwRBin(std::max(0, lbPaperSource->currentRow())));
    printer->SetDuplex(TKwRDuplex(std::max(0, m_duplex->checkedId())));

    TKwRFrame* frame = Report->Frame();
    TKwFrameType edges;
    edges.setFlag(ftTop, cbFrameTop->isChecked());
    edges.setFlag(ftBottom, cbFrameBottom->isChecked());
    edges.setFlag(ftLeft, cbFrameLeft->isChecked());
    edges.setFlag(ftRight, cbFrameRight->isChecked());
    frame->SetFrameType(edges);
    frame->SetColor(cbFrameColor->ColorValue());
    frame->SetBackColor(cbBackColor->ColorValue());
    frame->SetPicType(TKwPicType(std::max(0, cbImgType->currentIndex())));
    frame->SetPicture(m_background.get());

    Report->SetBarNumber(std::clamp(integerOr(edBarNumber, Report->BarNumber()), 1, MaxReportBars));
    Report->SetColumnSpace(std::max(0, integerOr(edColumnSpace, Report->ColumnSpace())));
    const int columns =
        std::clamp(integerOr(edColumnNumber, Report->ColumnNumber()), 1, MaxReportColumns);
    Report->SetColumnNumber(columns);
    Report->SetTwoPass(cbTwoPass->isChecked());
    // Column headers and footers exist exactly while there is more than one column.
    for (TBandType type : {btColumnHeader, btColumnFooter}) {
        const int index = Report->FindBand(type);
        if (columns > 1 && index < 0)
            Report->AddBand(type, true);
        else if (columns < 2 && index >= 0)
            Report->DeleteBand(index);
    }
    Report->SetPageNoStartAt(integerOr(edStartAt, Report->PageNoStartAt()));
    Report->SetPageNoCountBy(integerOr(edCountBy, Report->PageNoCountBy()));

    for (const StandardBand& band : standardBands) {
        const bool wanted = (this->*band.box)->isChecked();
        int index = Report->FindBand(band.type);
        if (wanted && index < 0)
            index = Report->AddBand(band.type, true);
        else if (!wanted && index >= 0)
            Report->DeleteBand(index);
        if (wanted)
            Report->Bands(index)->SetNewPage((this->*band.newPage)->isChecked());
    }
}

void TfrmReportSet::ChoosePaper(int Entry) {
    if (Entry < 0 || Entry >= cbPaperSize->count())
        return;
    m_choosingPaper = true;
    edPageWidth->SetValue(cbPaperSize->itemData(Entry, PaperWidthRole).toInt());
    edPageHeight->SetValue(cbPaperSize->itemData(Entry, PaperHeightRole).toInt());
    m_choosingPaper = false;
    pbPreview->update();
}

void TfrmReportSet::sizeEdited() {
    if (m_choosingPaper)
        return;
    // A typed size is a custom one, and the custom entry remembers it.
    const QSignalBlocker block(cbPaperSize);
    cbPaperSize->setCurrentIndex(CustomSizeEntry);
    cbPaperSize->setItemData(CustomSizeEntry, edPageWidth->AsInteger(), PaperWidthRole);
    cbPaperSize->setItemData(CustomSizeEntry, edPageHeight->AsInteger(), PaperHeightRole);
    pbPreview->update();
}

void TfrmReportSet::orientationChosen(int Orientation) {
    Orientation = std::clamp(Orientation, 0, 2);
    imgOrientation->setPixmap(orientationPicture(Orientation));
    pbPreview->setGeometry(previewBounds[Orientation]);
    pbPreview->update();
}

void TfrmReportSet::marginsDefaultToggled() {
    gbMargin->setEnabled(!cbMargins->isChecked());
    pbPreview->update();
}

void TfrmReportSet::bandBoxesToggled() {
    for (const StandardBand& band : standardBands)
        (this->*band.newPage)->setEnabled((this->*band.box)->isChecked());
}

QRect TfrmReportSet::PreviewMarginRect() const {
    const QSize box = pbPreview->size();
    const int pageWidth = edPageWidth->AsInteger();
    const int pageHeight = edPageHeight->AsInteger();
    const auto scaled = [](int Margin, int Box, int Page) {
        return Page != 0 ? int(qint64(Margin) * Box / Page) : 0;
    };
    const int left = scaled(edMarginLeft->AsInteger(), box.width(), pageWidth);
    const int right = scaled(edMarginRight->AsInteger(), box.width(), pageWidth);
    const int top = scaled(edMarginTop->AsInteger(), box.height(), pageHeight);
    const int bottom = scaled(edMarginBottom->AsInteger(), box.height(), pageHeight);
    return QRect(QPoint(left, top), QPoint(box.width() - 1 - right, box.height() - 1 - bottom));
}

void TfrmReportSet::paintPreview(QPainter& Painter, const QSize& Box) const {
    Painter.fillRect(QRect(QPoint(0, 0), Box), Qt::white);
    Painter.setPen(QColor(Qt::gray));
    Painter.drawRect(QRect(QPoint(0, 0), Box).adjusted(0, 0, -1, -1));
    const QRect margins = PreviewMarginRect();
    if (!cbMargins->isChecked()) {
        Painter.setPen(QPen(QColor(0, 128, 0), 1, Qt::DotLine));
        Painter.drawLine(margins.left(), 0, margins.left(), Box.height() - 1);
        Painter.drawLine(margins.right(), 0, margins.right(), Box.height() - 1);
        Painter.drawLine(0, margins.top(), Box.width() - 1, margins.top());
        Painter.drawLine(0, margins.bottom(), Box.width() - 1, margins.bottom());
    }
    Painter.setPen(QPen(toQColor(cbFrameColor->ColorValue()), 1, Qt::SolidLine));
    if (cbFrameTop->isChecked())
        Painter.drawLine(margins.topLeft(), margins.topRight());
    if (cbFrameBottom->isChecked())
        Painter.drawLine(margins.bottomLeft(), margins.bottomRight());
    if (cbFrameLeft->isChecked())
        Painter.drawLine(margins.topLeft(), margins.bottomLeft());
    if (cbFrameRight->isChecked())
        Painter.drawLine(margins.topRight(), margins.bottomRight());
}

void TfrmReportSet::showBackground() {
    imgBackground->setPixmap(
        picturePreview(m_background.get(), imgBackground->contentsRect().size()));
}

void TfrmReportSet::EditBackground() {
    TfrmBackgroundPicture dialog(m_language, btnBackground->text(), this);
    dialog.SetPicture(m_background.get());
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    m_background->Assign(dialog.Picture());
    showBackground();
}

// --- the background picture dialog --------------------------------------------------------

TfrmBackgroundPicture::TfrmBackgroundPicture(TKwRLangID Language, const QString& Caption,
                                             QWidget* parent)
    : QDialog(parent), m_language(Language), m_picture(std::make_unique<TPicture>()) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString(Caption).remove(QLatin1Char('&')));
    const auto text = [Language](int Id) { return LoadLangString(Language, Id); };
    auto* main = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    auto* inner = new QHBoxLayout(panel);
    imgPicture = new QLabel(panel);
    imgPicture->setAlignment(Qt::AlignCenter);
    imgPicture->setMinimumSize(200, 160);
    imgPicture->setFrameShape(QFrame::StyledPanel);
    inner->addWidget(imgPicture, 1);
    auto* side = new QVBoxLayout;
    btnLoad = new QPushButton(text(text::LoadButton), panel);
    btnSave = new QPushButton(text(text::SaveButton), panel);
    btnCopy = new QPushButton(text(text::Copy), panel);
    btnPaste = new QPushButton(text(text::Paste), panel);
    btnDelete = new QPushButton(text(text::Delete), panel);
    for (QPushButton* button : {btnLoad, btnSave, btnCopy, btnPaste, btnDelete}) {
        button->setAutoDefault(false);
        side->addWidget(button);
    }
    side->addStretch();
    inner->addLayout(side);
    main->addWidget(panel, 1);
    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(QDialogButtonBox::Ok);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnOk->setText(text(text::OkButton));
    btnCancel->setText(text(text::CancelButton));
    btnOk->setDefault(true);
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnLoad, &QPushButton::clicked, this, &TfrmBackgroundPicture::LoadPicture);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBackgroundPicture::SavePicture);
    connect(btnCopy, &QPushButton::clicked, this, &TfrmBackgroundPicture::CopyPicture);
    connect(btnPaste, &QPushButton::clicked, this, &TfrmBackgroundPicture::PastePicture);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmBackgroundPicture::DeletePicture);
}

TfrmBackgroundPicture::~TfrmBackgroundPicture() = default;

void TfrmBackgroundPicture::SetPicture(const TPicture* Value) {
    m_picture->SetGraphic(Value ? Value->Graphic() : nullptr);
    showPicture();
}

void TfrmBackgroundPicture::showPicture() {
    imgPicture->setPixmap(picturePreview(m_picture.get(), imgPicture->minimumSize()));
    btnSave->setEnabled(!m_picture->Empty());
    btnCopy->setEnabled(!m_picture->Empty());
}

void TfrmBackgroundPicture::LoadPicture() {
    QFileDialog dialog(this, btnLoad->text());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg *.emf *.wmf)"),
         LoadLangString(m_language, text::AllFilesFilter).section(QLatin1Char('|'), 0, 0)});
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A file that is no picture leaves the picture as it was.
    try {
        TPicture loaded;
        loaded.LoadFromFile(dialog.selectedFiles().constFirst());
        m_picture->SetGraphic(loaded.Graphic());
    } catch (const Exception&) {
    }
    showPicture();
}

void TfrmBackgroundPicture::SavePicture() {
    if (m_picture->Empty())
        return;
    QFileDialog dialog(this, btnSave->text());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const bool recorded = m_picture->Metafile() != nullptr;
    dialog.setDefaultSuffix(recorded ? QStringLiteral("emf") : QStringLiteral("bmp"));
    dialog.setNameFilter(recorded ? QStringLiteral("Enhanced metafiles (*.emf)")
                                  : QStringLiteral("Bitmaps (*.bmp)"));
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_picture->SaveToFile(dialog.selectedFiles().constFirst());
}

void TfrmBackgroundPicture::CopyPicture() {
    if (m_picture->Empty())
        return;
    QApplication::clipboard()->setImage(
        m_picture->Graphic()->ToImage(QSize(m_picture->Width(), m_picture->Height())));
}

void TfrmBackgroundPicture::PastePicture() {
    const QImage image = QApplication::clipboard()->image();
    if (image.isNull())
        return;
    m_picture->Bitmap()->SetImage(image);
    showPicture();
}

void TfrmBackgroundPicture::DeletePicture() {
    m_picture->Clear();
    showPicture();
}

// --- the designer's command -----------------------------------------------------------------

bool EditReportSettings(TKwRDesignSurface& Surface, QWidget* parent) {
    TKwReport* report = Surface.Report();
    if (!report)
        return false;
    TfrmReportSet dialog(parent);
    dialog.Fill(report);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return false;
    // Bands may come and go and the page may change its width: the surface is built anew.
    Surface.ChangeStructure(
        LoadLangString(report->CurrentLanguage(), text::ReportPropertiesCaption),
        [&] { dialog.ReadBack(report); });
    return true;
}

} // namespace kw
