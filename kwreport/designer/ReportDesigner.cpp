#include "ReportDesigner.h"

#include "designer/DesignCommands.h"
#include "designer/DesignSurface.h"
#include "designer/GroupsForm.h"
#include "designer/KwDesign.h"
#include "designer/KwRPopupMenu.h"
#include "designer/LayoutForm.h"
#include "designer/ReportExplorer.h"
#include "designer/ReportSetForm.h"
#include "designer/ReportUndo.h"
#include "designer/WizardGenerator.h"
#include "lang/KwLang.h"
#include "lang/TextIds.h"
#include "platform/core/Exceptions.h"
#include "preview/Preview.h"
#include "preview/PreviewIcons.h"
#include "report/KwRBase.h"
#include "widgets/ColorBtn.h"
#include "widgets/ExecDialog.h"
#include "widgets/KwCombo.h"
#include "widgets/KwRuler.h"

#include <QAction>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

static void initDesignerResources() {
    Q_INIT_RESOURCE(DesignerIcons);
}

namespace kw {

namespace {

QIcon designerIcon(const QString& name) {
    initDesignerResources();
    return SvgIcon(QStringLiteral(":/kwreport/designer/icons/%1.svg").arg(name));
}

// A flat 24 × 24 tool button at x of a tool-bar row.
QToolButton* barButton(QWidget* row, int x, const QIcon& icon, bool checkable = false) {
    auto* button = new QToolButton(row);
    button->setGeometry(x, 3, 24, 24);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    return button;
}

// The palette glyph of an element class: a small drawing of what the element shows; the
// glyph of an unknown class is a plain framed box.
QIcon paletteGlyph(const QString& className) {
    QPixmap pixmap(QSize(16, 16) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    const QRectF box(1.5, 2.5, 13, 11);
    if (className == QLatin1String("TKwRLabel")) {
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("Ab"));
    } else if (className == QLatin1String("TKwRExpression")) {
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("fx"));
    } else if (className == QLatin1String("TKwRSysData")) {
        painter.setBrush(Qt::white);
        painter.drawEllipse(box.adjusted(0.5, -0.5, -0.5, 0.5));
        painter.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        painter.drawLine(QPointF(8, 8), QPointF(11, 8));
    } else if (className == QLatin1String("TKwRImage")) {
        painter.setBrush(QColor(200, 230, 255));
        painter.drawRect(box);
        painter.setBrush(QColor(0, 128, 0));
        painter.drawPolygon(QPolygonF({{2, 13.5}, {6, 7}, {9, 11}, {11, 9}, {14.5, 13.5}}));
    } else if (className == QLatin1String("TKwRLine")) {
        painter.drawLine(QPointF(2, 14), QPointF(14, 2));
    } else if (className == QLatin1String("TKwRRectangle")) {
        painter.setBrush(Qt::white);
        painter.drawRect(box);
    } else if (className == QLatin1String("TKwREllipse")) {
        painter.setBrush(Qt::white);
        painter.drawEllipse(box);
    } else if (className == QLatin1String("TKwRichText")) {
        painter.setBrush(Qt::white);
        painter.drawRect(box);
        for (qreal y : {5.5, 8.5, 11.5})
            painter.drawLine(QPointF(4, y), QPointF(y > 10 ? 9 : 12, y));
    } else {
        painter.drawRect(box);
    }
    return QIcon(pixmap);
}

QIcon arrowGlyph() {
    QPixmap pixmap(QSize(16, 16) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(
        QPolygonF({{4, 2}, {4, 13}, {7, 10}, {9.5, 14.5}, {11, 13.5}, {9, 9.5}, {12.5, 9.5}}));
    return QIcon(pixmap);
}

QIcon bandGlyph() {
    QPixmap pixmap(QSize(16, 16) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRectF(1, 3, 14, 4), QColor(128, 128, 128));
    painter.fillRect(QRectF(1, 7, 14, 6), Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(QRectF(1.5, 3.5, 13, 9));
    return QIcon(pixmap);
}

QToolButton* toolButton(QWidget* parent, QRect geometry) {
    auto* button = new QToolButton(parent);
    button->setGeometry(geometry);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

TfrmReportDesigner::TfrmReportDesigner(TKwRDesigner* Designer, QWidget* parent)
    : QDialog(parent), m_designer(Designer) {
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(659, 485);
    setWindowState(Qt::WindowMaximized);
    m_changes = new TKwRChangeStack(Report(), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* toolBar = new QWidget(this);
    toolBar->setFixedHeight(90);
    buildToolBars(toolBar);
    layout->addWidget(toolBar);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    layout->addLayout(middle, 1);

    m_palette = new QWidget(this);
    m_palette->setFixedWidth(32);
    middle->addWidget(m_palette);

    m_scrollBox = new QScrollArea(this);
    m_scrollBox->setFocusPolicy(Qt::NoFocus);
    m_scrollBox->setBackgroundRole(QPalette::Dark);
    QPalette gray = m_scrollBox->palette();
    gray.setColor(QPalette::Dark, toQColor(clGray));
    m_scrollBox->setPalette(gray);
    m_scrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_rulerUp = new TKwRuler(page);
    m_rulerUp->setFixedHeight(25);
    m_rulerUp->SetDirection(TKwRuler::kwdHorizontalUp);
    m_rulerUp->SetMeasure(TKwRuler::kwmCentimetre);
    m_rulerUp->SetMarginColor(cl3DLight);
    m_rulerUp->SetPositionColor(clWhite);
    m_rulerUp->SetOffsetStart(TKwRDesignSurface::RulerWidth);
    m_surface = new TKwRDesignSurface(Report(), Designer->Options(), m_changes, page);
    m_surface->SetHorizontalRuler(m_rulerUp);
    pageLayout->addWidget(m_rulerUp);
    pageLayout->addWidget(m_surface);
    m_scrollBox->setWidget(page);
    middle->addWidget(m_scrollBox, 1);

    // The status bar: the hint of what is under the mouse, then the control's bounds and the
    // mouse position at the right.
    auto* statusBar = new QWidget(this);
    statusBar->setFixedHeight(20);
    auto* statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    statusLayout->setSpacing(2);
    m_status = new QLabel(statusBar);
    m_control = new QLabel(statusBar);
    m_control->setFixedWidth(150);
    m_mousePos = new QLabel(statusBar);
    m_mousePos->setFixedWidth(100);
    statusLayout->addWidget(m_status, 1);
    statusLayout->addWidget(m_control);
    statusLayout->addWidget(m_mousePos);
    layout->addWidget(statusBar);

    // Undo: Ctrl+Z; redo: Ctrl+Y and Ctrl+Shift+Z.
    auto* undo = new QAction(this);
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    addAction(undo);
    auto* redo = new QAction(this);
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    addAction(redo);
    QUndoStack* stack = m_changes->UndoStack();
    connect(undo, &QAction::triggered, this, [this] {
        m_changes->Undo();
        afterUndoRedo();
    });
    connect(redo, &QAction::triggered, this, [this] {
        m_changes->Redo();
        afterUndoRedo();
    });
    connect(btnUndo, &QToolButton::clicked, undo, &QAction::trigger);
    connect(btnRedo, &QToolButton::clicked, redo, &QAction::trigger);
    connect(stack, &QUndoStack::canUndoChanged, btnUndo, &QWidget::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, btnRedo, &QWidget::setEnabled);
    connect(stack, &QUndoStack::cleanChanged, this,
            [this](bool Clean) { setWindowModified(!Clean); });
    btnUndo->setEnabled(false);
    btnRedo->setEnabled(false);
    m_fileName = Designer->FileName();

    connect(m_surface, &TKwRDesignSurface::SelectionChanged, this, [this] {
        RefreshFromSelection();
        m_designer->OnSelectedChange.Invoke(m_designer);
    });
    connect(m_surface, &TKwRDesignSurface::MousePosition, this, [this](int X, int Y) {
        m_mousePos->setText(QStringLiteral("X:%1,Y:%2     ").arg(X).arg(Y));
    });
    connect(m_surface, &TKwRDesignSurface::ToolReset, this, [this] {
        if (QAbstractButton* arrow = PaletteButton(0))
            arrow->setChecked(true);
    });
    m_popup = new TKwRPopupMenu(this);
    connect(m_surface, &TKwRDesignSurface::ContextMenuRequested, this,
            [this](TKwRControl* Control, QPoint Global) { m_popup->PopupFor(Control, Global); });
    buildPalette();
    ApplyFlat(Designer->Options()->Flat());
    ApplyLanguage();
    RefreshFromSelection();
}

TfrmReportDesigner::~TfrmReportDesigner() {
    delete m_surface;
    m_surface = nullptr;
}

TKwReport* TfrmReportDesigner::Report() const {
    return m_designer->Report();
}

QAbstractButton* TfrmReportDesigner::PaletteButton(int Tag) const {
    return m_tools->button(Tag);
}

void TfrmReportDesigner::buildPalette() {
    m_tools = new QButtonGroup(this);
    m_tools->setExclusive(true);
    QToolButton* arrow = toolButton(m_palette, QRect(4, 4, 24, 24));
    arrow->setIcon(arrowGlyph());
    arrow->setChecked(true);
    m_tools->addButton(arrow, 0);
    QToolButton* band = toolButton(m_palette, QRect(4, 28, 25, 25));
    band->setIcon(bandGlyph());
    band->setCheckable(false);
    // A new band opens the band's property dialog, which is still to come.
    band->setEnabled(false);
    const auto& classes = RegisteredControls();
    for (int i = 0; i < int(classes.size()); ++i) {
        QToolButton* button = toolButton(m_palette, QRect(4, 52 + 24 * i, 24, 24));
        button->setIcon(paletteGlyph(classes[std::size_t(i)].ClassName));
        m_tools->addButton(button, i + 2);
    }
    connect(m_tools, &QButtonGroup::idClicked, this, [this](int Tag) { toolChosen(Tag); });
}

void TfrmReportDesigner::toolChosen(int Tag) {
    m_surface->SetActiveTool(Tag);
}

void TfrmReportDesigner::ApplyLanguage() {
    const TKwRLangID language = Report()->CurrentLanguage();
    updateTitle();
    PaletteButton(0)->setToolTip(LoadLangString(language, 1910));
    const std::pair<QWidget*, int> hints[] = {
        {btnNewReport, 1851},     {btnWizardReport, 1852}, {btnOpenReport, 1853},
        {btnSaveToFile, 1854},    {btnPrint, 1855},        {btnPreview, 1856},
        {btnCut, 1005},           {btnCopy, 1006},         {btnPaste, 1007},
        {btnClear, 1008},         {btnFront, 1001},        {btnBack, 1002},
        {btnGroup, 1009},         {btnUnGroup, 1010},      {btnInvertGroup, 1011},
        {btnLayout, 1857},        {btnReportSet, 1858},    {btnGroups, 1859},
        {btnKwRExplorer, 1860},   {btnAbout, 1815},        {btnClose, 1816},
        {cbFont, 1870},           {cbFontSize, 1871},      {btnBold, 1872},
        {btnItalic, 1873},        {btnUnderline, 1874},    {btnLeftJustify, 1875},
        {btnCenterJustify, 1876}, {btnRightJustify, 1877}, {btnBackColor, 1878},
        {btnFrameColor, 1879},    {btnFontColor, 1880},    {btnUpLine, 1890},
        {btnLeftLine, 1891},      {btnDownLine, 1892},     {btnRightLine, 1893},
        {btnTypeLine, 1894},      {btnUndo, text::Undo},   {btnRedo, text::Redo}};
    for (const auto& [control, ident] : hints)
        control->setToolTip(LoadLangString(language, ident));
    for (int tag = 0; tag < 10; ++tag)
        btnAlign[std::size_t(tag)]->setToolTip(LoadLangString(language, 1900 + tag));
    // The status bar shows the hint of the control under the mouse.
    for (QWidget* control : findChildren<QWidget*>())
        control->setStatusTip(control->toolTip());
    m_popup->ApplyLanguage(language);
    const auto& classes = RegisteredControls();
    for (int i = 0; i < int(classes.size()); ++i) {
        const TKwRRegisterControl& entry = classes[std::size_t(i)];
        if (QAbstractButton* button = PaletteButton(i + 2))
            button->setToolTip(entry.HintIdent >= 1 ? LoadLangString(language, entry.HintIdent)
                                                    : entry.Hint);
    }
}

void TfrmReportDesigner::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_built) {
        m_built = true;
        m_surface->Rebuild();
    }
}

bool TfrmReportDesigner::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        m_status->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        ApplyLanguage();
        Report()->SetReportState(rstDesigning);
    }
    return QDialog::event(event);
}

void TfrmReportDesigner::keyPressEvent(QKeyEvent* event) {
    if (m_surface->DialogKey(event->key(), event->modifiers())) {
        RefreshFromSelection();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------
// Tool bars

void TfrmReportDesigner::buildToolBars(QWidget* Bar) {
    auto row = [&](int x, int y, int width) {
        auto* panel = new QWidget(Bar);
        panel->setGeometry(x, y, width, 30);
        return panel;
    };
    QWidget* mode = row(0, 0, 633);
    QWidget* fontRow = row(0, 30, 505);
    QWidget* frame = row(0, 60, 365);
    QWidget* align = row(365, 60, 256);

    btnNewReport = barButton(mode, 4, designerIcon(QStringLiteral("new")));
    btnWizardReport = barButton(mode, 28, designerIcon(QStringLiteral("wizard")));
    btnOpenReport = barButton(mode, 52, PreviewIcon(QStringLiteral("open")));
    btnSaveToFile = barButton(mode, 76, PreviewIcon(QStringLiteral("save")));
    btnPrint = barButton(mode, 108, PreviewIcon(QStringLiteral("print")));
    btnPreview = barButton(mode, 132, PreviewIcon(QStringLiteral("one-page")));
    btnCut = barButton(mode, 164, designerIcon(QStringLiteral("cut")));
    btnCopy = barButton(mode, 188, designerIcon(QStringLiteral("copy")));
    btnPaste = barButton(mode, 212, designerIcon(QStringLiteral("paste")));
    btnClear = barButton(mode, 236, designerIcon(QStringLiteral("delete")));
    btnFront = barButton(mode, 268, designerIcon(QStringLiteral("front")));
    btnBack = barButton(mode, 292, designerIcon(QStringLiteral("back")));
    btnGroup = barButton(mode, 324, designerIcon(QStringLiteral("select-all")));
    btnUnGroup = barButton(mode, 348, designerIcon(QStringLiteral("unselect-all")));
    btnInvertGroup = barButton(mode, 372, designerIcon(QStringLiteral("invert-selection")));
    btnLayout = barButton(mode, 404, designerIcon(QStringLiteral("preferences")));
    btnReportSet = barButton(mode, 428, designerIcon(QStringLiteral("report-settings")));
    btnGroups = barButton(mode, 452, designerIcon(QStringLiteral("groups")));
    btnKwRExplorer = barButton(mode, 484, designerIcon(QStringLiteral("explorer")), true);
    btnAbout = barButton(mode, 516, PreviewIcon(QStringLiteral("about")));
    btnAbout->setGeometry(516, 3, 30, 24);
    btnClose = barButton(mode, 546, PreviewIcon(QStringLiteral("close")));
    btnUndo = barButton(mode, 580, designerIcon(QStringLiteral("undo")));
    btnRedo = barButton(mode, 604, designerIcon(QStringLiteral("redo")));

    cbFont = new TKwFontNamesCombo(fontRow);
    cbFont->setGeometry(4, 4, 180, 22);
    // Editable, so that a name no listed family answers to (an alias) still shows.
    cbFont->setEditable(true);
    cbFont->setInsertPolicy(QComboBox::NoInsert);
    cbFont->SetFontName(QStringLiteral("Arial"));
    cbFontSize = new TKwFontSizesCombo(fontRow);
    cbFontSize->setGeometry(188, 4, 45, 22);
    cbFont->SetFontSizesCombo(cbFontSize);
    cbFontSize->setEditText(QStringLiteral("8"));
    btnBold = barButton(fontRow, 240, designerIcon(QStringLiteral("bold")), true);
    btnItalic = barButton(fontRow, 264, designerIcon(QStringLiteral("italic")), true);
    btnUnderline = barButton(fontRow, 288, designerIcon(QStringLiteral("underline")), true);
    btnLeftJustify = barButton(fontRow, 320, designerIcon(QStringLiteral("justify-left")), true);
    btnCenterJustify =
        barButton(fontRow, 344, designerIcon(QStringLiteral("justify-center")), true);
    btnRightJustify = barButton(fontRow, 368, designerIcon(QStringLiteral("justify-right")), true);
    auto* justify = new QButtonGroup(this);
    justify->addButton(btnLeftJustify, 0);
    justify->addButton(btnRightJustify, 1);
    justify->addButton(btnCenterJustify, 2);
    auto colorButton = [&](int x, TColorButton::TColorType type, int tag) {
        auto* button = new TColorButton(fontRow);
        button->setGeometry(x, 3, 33, 25);
        button->SetColorType(type);
        button->setProperty("Tag", tag);
        return button;
    };
    btnBackColor = colorButton(400, TColorButton::ctcFill, 1);
    btnFrameColor = colorButton(433, TColorButton::ctcLine, 2);
    btnFontColor = colorButton(466, TColorButton::ctcText, 3);
    btnBackColor->SetColor(clWhite);

    btnUpLine = barButton(frame, 4, designerIcon(QStringLiteral("edge-top")), true);
    btnLeftLine = barButton(frame, 28, designerIcon(QStringLiteral("edge-left")), true);
    btnDownLine = barButton(frame, 52, designerIcon(QStringLiteral("edge-bottom")), true);
    btnRightLine = barButton(frame, 76, designerIcon(QStringLiteral("edge-right")), true);
    btnTypeLine = barButton(frame, 100, designerIcon(QStringLiteral("line-type")));
    btnTypeLine->setEnabled(false);
    cbPenStyle = new TKwBrushPenStyleCombo(frame);
    cbPenStyle->setGeometry(131, 4, 121, 22);
    cbPenStyle->SetBrushPenMode(TKwBrushPenStyleCombo::bpmPen);
    cbPenStyle->SetShowNames(false);
    cbBrushStyle = new TKwBrushPenStyleCombo(frame);
    cbBrushStyle->setGeometry(256, 4, 100, 22);
    const char* const alignIcons[10] = {
        "align-left", "align-hcenter", "align-hwincenter", "align-hspace", "align-right",
        "align-top",  "align-vcenter", "align-vwincenter", "align-vspace", "align-bottom"};
    for (int tag = 0; tag < 10; ++tag) {
        btnAlign[std::size_t(tag)] =
            barButton(align, 4 + 24 * tag, designerIcon(QString::fromLatin1(alignIcons[tag])));
        connect(btnAlign[std::size_t(tag)], &QToolButton::clicked, this, [this, tag] {
            AlignSelection(*m_surface, tag);
            RefreshFromSelection();
        });
    }

    connect(btnNewReport, &QToolButton::clicked, this, [this] { newReport(); });
    connect(btnWizardReport, &QToolButton::clicked, this, [this] { RunReportWizard(*this); });
    connect(btnOpenReport, &QToolButton::clicked, this, [this] { openReport(); });
    connect(btnKwRExplorer, &QToolButton::clicked, this, [this] { ToggleExplorer(*this); });
    connect(btnLayout, &QToolButton::clicked, this, [this] { editOptions(); });
    connect(btnReportSet, &QToolButton::clicked, this, [this] {
        EditReportSettings(*m_surface, this);
        RefreshFromSelection();
    });
    connect(btnGroups, &QToolButton::clicked, this, [this] {
        EditGroups(*m_surface, this);
        RefreshFromSelection();
    });
    connect(btnSaveToFile, &QToolButton::clicked, this, [this] { saveReport(); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { previewOrPrint(true); });
    connect(btnPreview, &QToolButton::clicked, this, [this] { previewOrPrint(false); });
    connect(btnCut, &QToolButton::clicked, this, [this] { Clipboard().Cut(*m_surface); });
    connect(btnCopy, &QToolButton::clicked, this, [this] { Clipboard().Copy(*m_surface); });
    connect(btnPaste, &QToolButton::clicked, this,
            [this] { Clipboard().Paste(*m_surface, PasteTarget()); });
    connect(btnClear, &QToolButton::clicked, this, [this] { m_surface->DeleteSelected(); });
    connect(btnFront, &QToolButton::clicked, this, [this] { apply(acBringToFront, {}); });
    connect(btnBack, &QToolButton::clicked, this, [this] { apply(acSendToBack, {}); });
    connect(btnGroup, &QToolButton::clicked, this,
            [this] { apply(acSelect, {int(TKwRDesignSurface::smSelectAll)}); });
    connect(btnUnGroup, &QToolButton::clicked, this,
            [this] { apply(acSelect, {int(TKwRDesignSurface::smUnselectAll)}); });
    connect(btnInvertGroup, &QToolButton::clicked, this,
            [this] { apply(acSelect, {int(TKwRDesignSurface::smInvert)}); });
    connect(btnAbout, &QToolButton::clicked, this,
            [this] { ShowAboutWindow(Report()->CurrentLanguage(), this); });
    connect(btnClose, &QToolButton::clicked, this, [this] { accept(); });

    connect(cbFont, &TKwFontNamesCombo::OnChange, this,
            [this] { apply(acFontName, {cbFont->FontName()}); });
    connect(cbFont->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { apply(acFontName, {cbFont->FontName()}); });
    connect(cbFontSize, &TKwFontSizesCombo::OnChange, this,
            [this] { apply(acFontSize, {cbFontSize->currentText()}); });
    for (QToolButton* style : {btnBold, btnItalic, btnUnderline})
        connect(style, &QToolButton::clicked, this, [this] {
            apply(acFontStyle,
                  {btnBold->isChecked(), btnItalic->isChecked(), btnUnderline->isChecked()});
        });
    connect(justify, &QButtonGroup::idClicked, this, [this](int id) { apply(acAlignment, {id}); });
    for (TColorButton* button : {btnBackColor, btnFrameColor, btnFontColor})
        connect(button, &TColorButton::OnChange, this, [this, button] {
            const int tag = button->property("Tag").toInt();
            apply(tag == 1   ? acBackColor
                  : tag == 2 ? acFrameColor
                             : acFontColor,
                  {int(button->Color())});
        });
    for (QToolButton* edge : {btnUpLine, btnLeftLine, btnDownLine, btnRightLine})
        connect(edge, &QToolButton::clicked, this, [this] {
            apply(acFrameEdges, {btnUpLine->isChecked(), btnLeftLine->isChecked(),
                                 btnDownLine->isChecked(), btnRightLine->isChecked()});
        });
    connect(cbPenStyle, &TKwBrushPenStyleCombo::OnChange, this,
            [this] { apply(acFrameStyle, {int(cbPenStyle->PenStyle())}); });
    connect(cbBrushStyle, &TKwBrushPenStyleCombo::OnChange, this,
            [this] { apply(acBrushStyle, {int(cbBrushStyle->BrushStyle())}); });
}

void TfrmReportDesigner::apply(int Code, const QList<QVariant>& Values) {
    if (m_refreshing)
        return;
    ApplyToSelection(*m_surface, TApplyCode(Code), Values);
}

TKwRDesignClipboard& TfrmReportDesigner::Clipboard() {
    static TKwRDesignClipboard clipboard;
    return clipboard;
}

TKwRBand* TfrmReportDesigner::PasteTarget() const {
    for (TKwRBand* band : Report()->BandList())
        for (TKwRControl* control : band->Controls())
            if (control->Selected)
                return band;
    for (TKwRBand* band : Report()->BandList())
        if (band->Selected)
            return band;
    if (TKwRBand* detail = Report()->Bands(Report()->FindBand(btDetail)))
        return detail;
    return Report()->Bands(0);
}

void TfrmReportDesigner::RefreshFromSelection() {
    TKwRControl* first = nullptr;
    for (TKwRBand* band : Report()->BandList()) {
        for (TKwRControl* control : band->Controls())
            if (control->Selected) {
                first = control;
                break;
            }
        if (first)
            break;
    }
    m_refreshing = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_refreshing};
    btnCut->setEnabled(first != nullptr);
    btnCopy->setEnabled(first != nullptr);
    btnClear->setEnabled(first != nullptr);
    if (!first) {
        m_control->clear();
        return;
    }
    m_control->setText(QStringLiteral("(L:%1,T:%2),(W:%3,H:%4)")
                           .arg(first->Left())
                           .arg(first->Top())
                           .arg(first->Width())
                           .arg(first->Height()));
    const TFont* font = first->Font();
    cbFont->SetFontName(font->Name());
    cbFontSize->setEditText(QString::number(font->Size()));
    btnBold->setChecked(font->Style().testFlag(fsBold));
    btnItalic->setChecked(font->Style().testFlag(fsItalic));
    btnUnderline->setChecked(font->Style().testFlag(fsUnderline));
    btnLeftJustify->setChecked(first->Alignment() == taLeftJustify);
    btnRightJustify->setChecked(first->Alignment() == taRightJustify);
    btnCenterJustify->setChecked(first->Alignment() == taCenter);
    const TKwRFrame* frame = first->Frame();
    btnUpLine->setChecked(frame->FrameType().testFlag(ftTop));
    btnLeftLine->setChecked(frame->FrameType().testFlag(ftLeft));
    btnDownLine->setChecked(frame->FrameType().testFlag(ftBottom));
    btnRightLine->setChecked(frame->FrameType().testFlag(ftRight));
    btnBackColor->SetColor(first->BackColor());
    btnFrameColor->SetColor(frame->Color());
    btnFontColor->SetColor(font->Color());
    cbPenStyle->SetPenStyle(frame->Style());
    cbBrushStyle->SetBrushStyle(first->BrushStyle());
}

// ---------------------------------------------------------------------------------------
// File, preview and print

void TfrmReportDesigner::newReport() {
    if (!MayLeaveReport())
        return;
    m_surface->ChangeStructure(LoadLangString(Report()->CurrentLanguage(), 1851),
                               [this] { Report()->NewReport(); });
    SetFileName(QString());
}

void TfrmReportDesigner::openReport() {
    if (!MayLeaveReport())
        return;
    const TKwRLangID language = Report()->CurrentLanguage();
    QFileDialog dialog(this, LoadLangString(language, 2061));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("kwr"));
    dialog.setNameFilter(QStringLiteral("KwReport file (*.kwr)"));
    dialog.selectFile(QStringLiteral("Report.kwr"));
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().constFirst();
    m_surface->ChangeStructure(LoadLangString(language, 1853),
                               [&] { Report()->LoadReportFromFile(file); });
    Report()->SetReportState(rstDesigning);
    SetFileName(file);
    // What the file holds is the saved state.
    m_changes->UndoStack()->setClean();
}

bool TfrmReportDesigner::saveReport() {
    const TKwRLangID language = Report()->CurrentLanguage();
    QFileDialog dialog(this, LoadLangString(language, 2062));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("kwr"));
    QString all = LoadLangString(language, 2056);
    // "All files (*.*)|*.*": the description is the part before the bar.
    all = all.section(QLatin1Char('|'), 0, 0);
    dialog.setNameFilters({QStringLiteral("KwReport file (*.kwr)"), all});
    dialog.selectFile(m_fileName.isEmpty() ? QStringLiteral("Report.kwr") : m_fileName);
    if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return saveTo(dialog.selectedFiles().constFirst());
}

bool TfrmReportDesigner::saveTo(const QString& File) {
    try {
        Report()->SaveReportToFile(File);
    } catch (const Exception& e) {
        QMessageBox box(QMessageBox::Warning, Report()->ProductTitle(), e.Message(),
                        QMessageBox::Ok, this);
        ExecDialog(box);
        return false;
    }
    SetFileName(File);
    m_changes->UndoStack()->setClean();
    return true;
}

void TfrmReportDesigner::SetFileName(const QString& Value) {
    m_fileName = Value;
    m_designer->SetFileName(Value);
    updateTitle();
}

void TfrmReportDesigner::updateTitle() {
    const QString name = m_fileName.isEmpty()
                             ? LoadLangString(Report()->CurrentLanguage(), text::UntitledReport)
                             : QFileInfo(m_fileName).fileName();
    setWindowTitle(QStringLiteral("%1 - %2[*]").arg(Report()->ProductTitle(), name));
}

bool TfrmReportDesigner::IsModified() const {
    return !m_changes->UndoStack()->isClean();
}

bool TfrmReportDesigner::MayLeaveReport() {
    if (!IsModified())
        return true;
    const TKwRLangID language = Report()->CurrentLanguage();
    QMessageBox box(QMessageBox::Question, LoadLangString(language, text::SaveChangesTitle),
                    LoadLangString(language, text::SaveChangesQuestion), QMessageBox::NoButton,
                    this);
    QAbstractButton* save =
        box.addButton(LoadLangString(language, text::SaveChangesButton), QMessageBox::AcceptRole);
    QAbstractButton* discard = box.addButton(LoadLangString(language, text::DiscardChangesButton),
                                             QMessageBox::DestructiveRole);
    QAbstractButton* cancel =
        box.addButton(LoadLangString(language, text::KeepEditingButton), QMessageBox::RejectRole);
    box.setDefaultButton(static_cast<QPushButton*>(save));
    box.setEscapeButton(cancel);
    ExecDialog(box);
    if (box.clickedButton() == save)
        return m_fileName.isEmpty() ? saveReport() : saveTo(m_fileName);
    return box.clickedButton() == discard;
}

void TfrmReportDesigner::done(int Result) {
    if (!MayLeaveReport())
        return;
    QDialog::done(Result);
}

void TfrmReportDesigner::editOptions() {
    TfrmLayout dialog(this);
    dialog.ApplyLanguage(Report()->CurrentLanguage());
    dialog.Fill(m_designer->Options(), int(m_rulerUp->Measure()));
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    int measure = 0;
    dialog.ReadBack(m_designer->Options(), measure);
    ApplyFlat(m_designer->Options()->Flat());
    m_rulerUp->SetMeasure(TKwRuler::TKwMeasure(measure));
    for (const TBandPlace& place : m_surface->Places())
        if (place.Ruler)
            place.Ruler->SetMeasure(TKwRuler::TKwMeasure(measure));
    m_surface->update();
    for (QWidget* child : m_surface->findChildren<QWidget*>())
        child->update();
}

void TfrmReportDesigner::ApplyFlat(bool Flat) {
    // Tool buttons rise under the mouse when flat; the colour buttons have a Flat property.
    for (QToolButton* button : findChildren<QToolButton*>())
        button->setAutoRaise(Flat);
    for (QWidget* child : findChildren<QWidget*>()) {
        const QMetaObject* meta = child->metaObject();
        const int index = meta->indexOfProperty("Flat");
        if (index >= 0 && meta->property(index).typeId() == QMetaType::Bool)
            child->setProperty("Flat", Flat);
    }
}

void TfrmReportDesigner::afterUndoRedo() {
    m_surface->update();
    RefreshFromSelection();
}

void TfrmReportDesigner::previewOrPrint(bool Print) {
    struct Designing {
        TfrmReportDesigner* window;
        ~Designing() {
            window->Report()->SetReportState(rstDesigning);
            window->m_surface->update();
        }
    } designing{this};
    Report()->SetReportState(rstIdle);
    if (Print)
        Report()->Print();
    else
        Report()->Preview();
}

} // namespace kw
