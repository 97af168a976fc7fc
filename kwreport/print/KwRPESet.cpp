#include "print/KwRPESet.h"

#include "platform/classes/Registry.h"
#include "platform/printers/Printers.h"
#include "print/ExportRegistry.h"
#include "widgets/KwNumEd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyledItemDelegate>

#include <algorithm>
#include <memory>

namespace kw {
namespace {

// Draws the items of the printer and export-type lists: a glyph 2 pixels from the left
// and the text 24 pixels from the left, in a fixed item height.
class GlyphItemDelegate : public QStyledItemDelegate {
public:
    using GlyphOf = std::function<QPixmap(int Row)>;
    GlyphItemDelegate(int height, int textTop, GlyphOf glyph, QObject* parent)
        : QStyledItemDelegate(parent), m_height(height), m_textTop(textTop),
          m_glyph(std::move(glyph)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        painter->save();
        const bool selected = o.state & QStyle::State_Selected;
        painter->fillRect(o.rect, selected ? o.palette.highlight() : o.palette.base());
        const QPixmap glyph = m_glyph(index.row());
        if (!glyph.isNull())
            painter->drawPixmap(o.rect.x() + 2, o.rect.y() + (o.rect.height() - glyph.height()) / 2,
                                glyph);
        painter->setPen(selected ? o.palette.highlightedText().color() : o.palette.text().color());
        painter->setFont(o.font);
        const QRect text(o.rect.x() + 24, o.rect.y() + m_textTop, o.rect.width() - 24,
                         o.rect.height() - m_textTop);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, o.text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width() + 24, m_height);
    }

private:
    int m_height;
    int m_textTop;
    GlyphOf m_glyph;
};

// A small printer: grey body, paper coming out at the top, a paper slot in front. The
// drawing starts at the glyph's left edge.
QPixmap paintPrinterGlyph() {
    QPixmap pixmap(18, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 8, 6);
    p.setBrush(QColor(128, 128, 128));
    p.drawRect(0, 6, 16, 6);
    p.setBrush(QColor(64, 64, 64));
    p.drawRect(2, 12, 12, 2);
    p.setPen(QColor(0, 255, 0));
    p.drawPoint(14, 8);
    return pixmap;
}

// A sheet with a folded corner and lines of text: the prepared-report file.
QPixmap paintPgxGlyph() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 255, 224));
    const QPoint sheet[] = {{0, 0}, {9, 0}, {12, 3}, {12, 15}, {0, 15}};
    p.drawPolygon(sheet, 5);
    p.drawLine(9, 0, 9, 3);
    p.drawLine(9, 3, 12, 3);
    p.setPen(QColor(0, 0, 128));
    for (int y = 6; y <= 12; y += 3)
        p.drawLine(2, y, 10, y);
    return pixmap;
}

// The library's own export filters are listed by the type of file they write, in the
// dialog's language; a filter of the application keeps its own description.
struct FileTypeName {
    const char* className;
    int ident;       // the name of the file type
    int filterIdent; // the save dialog's filter text, 0: the registered one
};
constexpr FileTypeName fileTypeNames[] = {
    {"TKwRExportToText", 5021, 0},       {"TKwRExportToCSV", 5022, 0},
    {"TKwRExportToEMF", 5023, 0},        {"TKwRExportToWMF", 5024, 0},
    {"TKwRExportToHTML", 5025, 0},       {"TKwRExportToXML", 5026, 0},
    {"TKwRExportToExcel", 5027, 0},      {"TKwRExportToLotus", 5028, 0},
    {"TKwRExportToQuattroPro", 5029, 0}, {"TKwRExportToRTF", 5030, 0},
    {"TKwRExportToPDF", 5031, 0},        {"TKwRExportToVectorPDF", 5032, 5033},
};

const FileTypeName* fileTypeOf(const QString& className) {
    for (const FileTypeName& type : fileTypeNames)
        if (className.compare(QLatin1String(type.className), Qt::CaseInsensitive) == 0)
            return &type;
    return nullptr;
}

// Where the file of an export is offered: the folder of the last one saved, else the user's
// documents folder.
constexpr const char* exportRegistryKey = "\\SOFTWARE\\Veltrona\\KwReport\\Export";

QString defaultSaveFolder() {
    TRegistry registry;
    if (registry.OpenKeyReadOnly(QLatin1String(exportRegistryKey)) &&
        registry.GetDataType(QStringLiteral("LastFolder")) == TRegistry::rdString) {
        const QString folder = registry.ReadString(QStringLiteral("LastFolder"));
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QFileInfo(documents).isDir())
        documents = QDir::homePath();
    return documents;
}

QString patternsOfDescription(const QString& description) {
    static const QRegularExpression trailing(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = trailing.match(description);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

void RememberSaveFolder(const QString& FileName) {
    const QFileInfo file(FileName);
    if (!file.isAbsolute() || !file.absoluteDir().exists())
        return;
    TRegistry registry;
    if (registry.OpenKey(QLatin1String(exportRegistryKey), true))
        registry.WriteString(QStringLiteral("LastFolder"), file.absolutePath());
}

QString DefaultSaveFolder() {
    return defaultSaveFolder();
}

QString ChangeFileExt(const QString& FileName, const QString& Extension) {
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return FileName.left(dot) + Extension;
    return FileName + Extension;
}

QStringList FileDialogNameFilters(const QString& Filter) {
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already names its patterns stays as it is.
        if (patternsOfDescription(description).compare(patterns, Qt::CaseInsensitive) == 0)
            filters << description;
        else
            filters << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

TClickablePanel::TClickablePanel(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
}

void TClickablePanel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

TfrmPrintSetup::TfrmPrintSetup(TPrintSetupMode Mode, TKwRLangID Language, QWidget* parent)
    : QDialog(parent), m_mode(Mode), m_language(Language) {
    setObjectName(QStringLiteral("frmPrintSetup"));
    setWindowTitle(QStringLiteral("Print/Export setup"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(376, 258);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    imgPrinter = paintPrinterGlyph();
    imgPGX = paintPgxGlyph();

    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };

    // Export panel.
    pnlExport = new QFrame(this);
    named(pnlExport, "pnlExport")->setGeometry(8, 8, 273, 85);
    lblExportType = new QLabel(pnlExport);
    named(lblExportType, "lblExportType")->move(3, 12);
    cbExportType = new QComboBox(pnlExport);
    named(cbExportType, "cbExportType")->setGeometry(75, 8, 190, 24);
    cbExportType->setItemDelegate(new GlyphItemDelegate(
        18, 2,
        [this](int row) -> QPixmap {
            if (row == 0)
                return imgPGX;
            const auto k = std::size_t(row - 1);
            return k < imgExportTypes.size() ? imgExportTypes[k].pixmap(16, 16) : QPixmap();
        },
        cbExportType));
    lblFileName = new QLabel(pnlExport);
    named(lblFileName, "lblFileName")->move(3, 40);
    edFileName = new QLineEdit(pnlExport);
    named(edFileName, "edFileName")->setGeometry(75, 36, 190, 21);
    edFileName->setText(QDir(defaultSaveFolder()).filePath(QStringLiteral("REPORT")));
    pnlFileName = new TClickablePanel(pnlExport);
    named(pnlFileName, "pnlFileName")->setGeometry(244, 38, 19, 17);
    pnlFileName->setText(QStringLiteral("..."));
    QFont bold = font;
    bold.setBold(true);
    pnlFileName->setFont(bold);
    cbSeparateFile = new QCheckBox(pnlExport);
    named(cbSeparateFile, "cbSeparateFile")->setGeometry(24, 62, 241, 17);
    cbSeparateFile->setText(QStringLiteral("each page in a separate file"));

    // Printer panel, in the same place.
    pnlPrinter = new QFrame(this);
    named(pnlPrinter, "pnlPrinter")->setGeometry(8, 8, 273, 85);
    cbPrinterName = new QComboBox(pnlPrinter);
    named(cbPrinterName, "cbPrinterName")->setGeometry(8, 8, 257, 22);
    cbPrinterName->setItemDelegate(new GlyphItemDelegate(
        16, 1, [this](int) { return imgPrinter; }, cbPrinterName));
    btnPrinter = new QPushButton(pnlPrinter);
    named(btnPrinter, "btnPrinter")->setGeometry(190, 34, 75, 25);
    btnPrinter->setText(QStringLiteral("Property..."));
    btnPrinter->setAutoDefault(false);
    lblCopy = new QLabel(pnlPrinter);
    named(lblCopy, "lblCopy")->move(8, 41);
    edCopy = new TKwNumberEdit(pnlPrinter);
    named(edCopy, "edCopy")->setGeometry(64, 38, 40, 21);
    edCopy->SetIntegerOnly(true);
    edCopy->SetMinValue(1);
    edCopy->SetMaxValue(999999999);
    edCopy->SetValue(1);
    cbCollate = new QCheckBox(pnlPrinter);
    named(cbCollate, "cbCollate")->setGeometry(24, 62, 97, 17);
    cbCollate->setText(QStringLiteral("Collate"));

    // Page range.
    gbPageRange = new QGroupBox(this);
    named(gbPageRange, "gbPageRange")->setGeometry(8, 100, 273, 153);
    gbPageRange->setTitle(QStringLiteral(" Page Range "));
    auto radio = [this, &named](const char* name, int y, int width) {
        auto* button = new QRadioButton(gbPageRange);
        named(button, name)->setGeometry(8, y, width, 17);
        return button;
    };
    rbAll = radio("rbAll", 16, 257);
    rbCurrent = radio("rbCurrent", 32, 257);
    rbEven = radio("rbEven", 48, 257);
    rbOdd = radio("rbOdd", 64, 257);
    rbRange = radio("rbRange", 80, 72);
    rbAll->setChecked(true);
    edPages = new QLineEdit(gbPageRange);
    named(edPages, "edPages")->setGeometry(82, 78, 183, 21);
    edPages->installEventFilter(this);
    lblPrompt = new QLabel(gbPageRange);
    named(lblPrompt, "lblPrompt")->setGeometry(8, 100, 257, 50);
    lblPrompt->setWordWrap(true);
    lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btnOk = new QPushButton(this);
    named(btnOk, "btnOk")->setGeometry(300, 16, 70, 25);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    named(btnCancel, "btnCancel")->setGeometry(300, 43, 70, 25);
    btnCancel->setAutoDefault(false);

    pnlExport->setVisible(m_mode == TPrintSetupMode::Export);
    pnlPrinter->setVisible(m_mode == TPrintSetupMode::Printer);

    connect(btnOk, &QPushButton::clicked, this, &TfrmPrintSetup::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPrintSetup::reject);
    connect(btnPrinter, &QPushButton::clicked, this, &TfrmPrintSetup::btnPrinterClick);
    connect(pnlFileName, &TClickablePanel::clicked, this, &TfrmPrintSetup::pnlFileNameClick);
    connect(cbExportType, &QComboBox::currentIndexChanged, this,
            &TfrmPrintSetup::cbExportTypeChange);
    connect(rbRange, &QRadioButton::toggled, this, &TfrmPrintSetup::rbRangeClick);

    FillPrinters();
    ApplyTexts();
}

TfrmPrintSetup::~TfrmPrintSetup() = default;

void TfrmPrintSetup::ApplyTexts() {
    const TKwRLangID l = m_language;
    setWindowTitle(LoadLangString(l, m_mode == TPrintSetupMode::Printer ? 2150 : 2151));
    btnPrinter->setText(LoadLangString(l, 2152));
    lblCopy->setText(LoadLangString(l, 2153));
    cbCollate->setText(LoadLangString(l, 2154));
    gbPageRange->setTitle(LoadLangString(l, 2155));
    rbAll->setText(LoadLangString(l, 2156));
    rbCurrent->setText(LoadLangString(l, 2157));
    rbEven->setText(LoadLangString(l, 2158));
    rbOdd->setText(LoadLangString(l, 2159));
    rbRange->setText(LoadLangString(l, 2160));
    QString prompt = LoadLangString(l, 2161);
    prompt.replace(QStringLiteral("%s"), QStringLiteral("\n"));
    lblPrompt->setText(prompt);
    lblExportType->setText(LoadLangString(l, 2162));
    lblFileName->setText(LoadLangString(l, 1202) + QLatin1Char(':'));
    cbSeparateFile->setText(LoadLangString(l, 2163));
    btnOk->setText(LoadLangString(l, 1103));
    btnCancel->setText(LoadLangString(l, 1104));
    if (cbExportType->count() > 0)
        cbExportType->setItemText(0, LoadLangString(l, 2164));
    LayOutControls();
}

void TfrmPrintSetup::LayOutControls() {
    constexpr int Gap = 4; // between a label and its field
    const auto wide = [](const QWidget* w, int minimum) {
        return std::max(minimum, w->sizeHint().width());
    };
    const auto high = [](const QWidget* w, int minimum) {
        return std::max(minimum, w->sizeHint().height());
    };

    // Export panel: the fields start after the longer of their labels.
    for (QLabel* label : {lblExportType, lblFileName, lblCopy})
        label->adjustSize();
    const int fieldX =
        std::max({75, 3 + lblExportType->width() + Gap, 3 + lblFileName->width() + Gap});
    const int separateWidth = wide(cbSeparateFile, 241);
    // The file name is a whole path: its box is wider than the export type's, and "..."
    // stands beside it.
    constexpr int NameWidth = 260, ButtonWidth = 19;
    int panelWidth =
        std::max({273, fieldX + NameWidth + Gap + ButtonWidth + 8, 24 + separateWidth + 8});

    // Printer panel: the copies edit after its label, the property button after the edit.
    const int copyX = std::max(64, 8 + lblCopy->width() + Gap);
    const int printerWidth = wide(btnPrinter, 75);
    const int collateWidth = wide(cbCollate, 97);
    const int printerX = std::max(190, copyX + 40 + 2 * Gap);
    panelWidth = std::max({panelWidth, printerX + printerWidth + 8, 24 + collateWidth + 8});

    // Page range: the choices start below the group box's title.
    QRadioButton* const radios[] = {rbAll, rbCurrent, rbEven, rbOdd, rbRange};
    const int shift = std::max(0, gbPageRange->contentsRect().top() + 1 - 16);
    int radioHeight = 17;
    int radioWidth = 257;
    for (QRadioButton* radio : radios) {
        radioHeight = std::max(radioHeight, radio->sizeHint().height());
        if (radio != rbRange)
            radioWidth = std::max(radioWidth, radio->sizeHint().width());
    }
    const int step = std::max(16, radioHeight - 1);
    const int rangeWidth = wide(rbRange, 72);
    const int pagesX = std::max(82, 8 + rangeWidth + 2);
    panelWidth = std::max(
        {panelWidth, 8 + radioWidth + 8, pagesX + 183 + 8, gbPageRange->minimumSizeHint().width()});

    // Every part takes the common width.
    pnlExport->setGeometry(8, 8, panelWidth, 85);
    lblExportType->move(3, 12);
    cbExportType->setGeometry(fieldX, 8, panelWidth - 8 - fieldX, 24);
    lblFileName->move(3, 40);
    edFileName->setGeometry(fieldX, 36, panelWidth - 8 - ButtonWidth - Gap - fieldX, 21);
    pnlFileName->setGeometry(panelWidth - 8 - ButtonWidth, 38, ButtonWidth, 17);
    cbSeparateFile->setGeometry(24, 62, separateWidth, high(cbSeparateFile, 17));

    pnlPrinter->setGeometry(8, 8, panelWidth, 85);
    cbPrinterName->setGeometry(8, 8, panelWidth - 16, 22);
    btnPrinter->setGeometry(panelWidth - 8 - printerWidth, 34, printerWidth, high(btnPrinter, 25));
    lblCopy->move(8, 41);
    edCopy->setGeometry(copyX, 38, 40, 21);
    cbCollate->setGeometry(24, 62, collateWidth, high(cbCollate, 17));

    int y = 16 + shift;
    for (QRadioButton* radio : radios) {
        radio->setGeometry(8, y, radio == rbRange ? rangeWidth : panelWidth - 16, radioHeight);
        y += step;
    }
    const int rangeY = rbRange->y();
    edPages->setGeometry(pagesX, rangeY - 2, panelWidth - 8 - pagesX, 21);
    const int promptY = std::max(100 + shift, edPages->geometry().bottom() + 2);
    const int promptWidth = panelWidth - 16;
    const int promptHeight = std::max(50, lblPrompt->heightForWidth(promptWidth));
    lblPrompt->setGeometry(8, promptY, promptWidth, promptHeight);
    const int groupHeight = std::max(153, promptY + promptHeight + 3);
    gbPageRange->setGeometry(8, 100, panelWidth, groupHeight);

    // The buttons to the right, as wide as the wider of their texts.
    const int buttonWidth = std::max(wide(btnOk, 70), wide(btnCancel, 70));
    const int buttonX = 8 + panelWidth + 19;
    btnOk->setGeometry(buttonX, 16, buttonWidth, high(btnOk, 25));
    btnCancel->setGeometry(buttonX, btnOk->geometry().bottom() + 3, buttonWidth,
                           high(btnCancel, 25));
    setFixedSize(std::max(376, buttonX + buttonWidth + 6), std::max(258, 100 + groupHeight + 5));
}

void TfrmPrintSetup::FillPrinters() {
    TPrinter* printer = Printer();
    m_savedPrinterIndex = printer->PrinterIndex();
    cbPrinterName->clear();
    const QIcon icon(imgPrinter);
    for (const QString& name : printer->Printers())
        cbPrinterName->addItem(icon, name);
    SelectCurrentPrinter();
}

void TfrmPrintSetup::SelectCurrentPrinter() {
    TPrinter* printer = Printer();
    int index = printer->PrinterIndex();
    if (index < 0) {
        // The default printer: find it by its device name.
        QString device;
        printer->GetPrinter(&device, nullptr, nullptr, nullptr);
        index = int(printer->Printers().indexOf(device));
    }
    cbPrinterName->setCurrentIndex(index);
}

void TfrmPrintSetup::FillExportTypes() {
    m_exportClasses.clear();
    m_exportExtensions.clear();
    m_exportFilters.clear();
    imgExportTypes.clear();
    {
        const QSignalBlocker blocker(cbExportType);
        cbExportType->clear();
        cbExportType->addItem(QIcon(imgPGX), LoadLangString(m_language, 2164));
        for (const TKwRRegisterExport& entry : ExportFilters()) {
            m_exportClasses << entry.ClassName;
            m_exportExtensions << entry.Extension;
            const FileTypeName* type = fileTypeOf(entry.ClassName);
            m_exportFilters << (type && type->filterIdent > 0
                                    ? LoadLangString(m_language, type->filterIdent)
                                    : ExportFilterText(entry, m_language));
            // A filter registered before the application object existed has no icon yet.
            const QIcon icon = entry.Icon.isNull() ? FileTypeIcon(entry.Extension) : entry.Icon;
            imgExportTypes.push_back(icon);
            cbExportType->addItem(icon, type ? LoadLangString(m_language, type->ident)
                                             : ExportDescription(entry, m_language));
        }
        cbExportType->setCurrentIndex(0);
    }
    cbExportTypeChange(0);
}

QString TfrmPrintSetup::ExportClassName(int Index) const {
    return Index >= 1 && Index <= m_exportClasses.size() ? m_exportClasses[Index - 1] : QString();
}

QString TfrmPrintSetup::ExportExtension(int Index) const {
    return Index >= 1 && Index <= m_exportExtensions.size() ? m_exportExtensions[Index - 1]
                                                            : QStringLiteral("PGX");
}

QString TfrmPrintSetup::SaveDialogFilter() const {
    const int index = cbExportType->currentIndex();
    const QString allFiles = LoadLangString(m_language, 2056);
    if (index >= 1 && index <= m_exportFilters.size())
        return m_exportFilters[index - 1] + QStringLiteral("|*.") + ExportExtension(index) +
               QLatin1Char('|') + allFiles;
    return cbExportType->itemText(0) + QStringLiteral(" (*.pgx)|*.PGX|") + allFiles;
}

void TfrmPrintSetup::cbExportTypeChange(int Index) {
    const bool filter = Index >= 1;
    edFileName->setText(
        ChangeFileExt(edFileName->text(), QLatin1Char('.') + ExportExtension(Index)));
    cbSeparateFile->setEnabled(filter);
    gbPageRange->setEnabled(cbSeparateFile->isEnabled());
}

void TfrmPrintSetup::pnlFileNameClick() {
    const int index = cbExportType->currentIndex();
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(LoadLangString(m_language, 2055));
    dialog.setNameFilters(FileDialogNameFilters(SaveDialogFilter()));
    dialog.setDefaultSuffix(ExportExtension(index));
    dialog.selectFile(edFileName->text());
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (!files.isEmpty() && !files.first().isEmpty())
        edFileName->setText(files.first());
}

void TfrmPrintSetup::btnPrinterClick() {
    TPrinter* printer = Printer();
    try {
        QPrinter* qtPrinter = printer->QtPrinter();
        QPrintDialog dialog(qtPrinter, this);
        dialog.setObjectName(QStringLiteral("PrinterSetupDlg"));
        // Only the printer and its paper: pages, copies and collation are this dialog's.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile |
                          QAbstractPrintDialog::PrintShowPageSize);
        if (ExecDialog(dialog) == QDialog::Accepted) {
            const bool toFile = qtPrinter->outputFormat() == QPrinter::PdfFormat;
            const QString outputFile = qtPrinter->outputFileName();
            const int index = toFile ? printer->PdfPrinterIndex()
                                     : int(printer->Printers().indexOf(qtPrinter->printerName()));
            if (index >= 0 && index != printer->PrinterIndex())
                printer->SetPrinterIndex(index);
            // The paper chosen in the dialog becomes the device mode of the chosen printer.
            printer->ReadQtPrinter();
            if (toFile && !outputFile.isEmpty())
                TPrinter::SetPdfFileName(outputFile);
        }
    } catch (const Exception& error) {
        ShowError(error.Message());
    }
    SelectCurrentPrinter();
}

void TfrmPrintSetup::rbRangeClick(bool Checked) {
    if (Checked)
        edPages->setFocus(Qt::OtherFocusReason);
}

bool TfrmPrintSetup::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == edPages && Event->type() == QEvent::MouseButtonPress)
        rbRange->setChecked(true);
    return QDialog::eventFilter(Watched, Event);
}

void TfrmPrintSetup::showEvent(QShowEvent* Event) {
    ApplyTexts();
    QDialog::showEvent(Event);
}

TPageRangeChoice TfrmPrintSetup::PageRangeChoice() const {
    if (rbRange->isChecked())
        return TPageRangeChoice::Range;
    if (rbCurrent->isChecked())
        return TPageRangeChoice::Current;
    if (rbEven->isChecked())
        return TPageRangeChoice::Even;
    if (rbOdd->isChecked())
        return TPageRangeChoice::Odd;
    return TPageRangeChoice::All;
}

QStringList TfrmPrintSetup::PageList(int PageCount, int CurPage) const {
    return BuildPageList(PageRangeChoice(), PageCount, CurPage, edPages->text());
}

int TfrmPrintSetup::Copies() const {
    return edCopy->AsInteger();
}

bool TfrmPrintSetup::Collate() const {
    return cbCollate->isChecked();
}

void TfrmPrintSetup::ShowError(const QString& Message) {
    QMessageBox box(QMessageBox::Critical, windowTitle(), Message, QMessageBox::Ok, this);
    ExecDialog(box);
}

void TfrmPrintSetup::accept() {
    if (m_mode == TPrintSetupMode::Printer) {
        try {
            edCopy->CheckRange();
        } catch (const Exception& error) {
            ShowError(error.Message());
            edCopy->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QDialog::accept();
}

void TfrmPrintSetup::done(int Result) {
    if (Result != QDialog::Accepted && Printer()->PrinterIndex() != m_savedPrinterIndex) {
        try {
            Printer()->SetPrinterIndex(m_savedPrinterIndex);
        } catch (const Exception&) {
            // The printer is busy with a job: it keeps the printer it prints on.
        }
    }
    QDialog::done(Result);
}

std::optional<PrintSetupChoice> ExecutePrintSetup(const PrintSetupSource& Source) {
    TfrmPrintSetup dialog(TPrintSetupMode::Printer, Source.Language, Source.Parent);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    PrintSetupChoice choice;
    choice.Pages = dialog.PageList(Source.PageCount, Source.CurPage);
    choice.Copies = dialog.Copies();
    choice.Collate = dialog.Collate();
    return choice;
}

std::optional<SaveSetupChoice> ExecuteSaveSetup(const PrintSetupSource& Source) {
    TfrmPrintSetup dialog(TPrintSetupMode::Export, Source.Language, Source.Parent);
    dialog.FillExportTypes();
    if (ExecDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    SaveSetupChoice choice;
    const int index = dialog.cbExportType->currentIndex();
    choice.FileName = dialog.edFileName->text();
    RememberSaveFolder(choice.FileName);
    choice.ExportClassName = dialog.ExportClassName(index);
    choice.SeparateFiles = dialog.cbSeparateFile->isChecked();
    if (!choice.ExportClassName.isEmpty())
        choice.Pages = dialog.PageList(Source.PageCount, Source.CurPage);
    return choice;
}

bool ExecuteSave(const PrintSetupSource& Source, const SaveToFileAction& SaveToFile,
                 const ExportPagesAction& ExportPages) {
    // The dialog is gone before anything is written.
    const std::optional<SaveSetupChoice> choice = ExecuteSaveSetup(Source);
    if (!choice)
        return false;
    if (choice->ExportClassName.isEmpty()) {
        SaveToFile(choice->FileName);
        return true;
    }
    const TPersistentClass exportClass = FindExportClass(choice->ExportClassName);
    if (!exportClass)
        return false;
    ExportPages(choice->FileName, choice->SeparateFiles, exportClass, choice->Pages);
    return true;
}

bool ExecuteSave(TComponent& Component, const PrintSetupSource& Source,
                 const SaveToFileAction& SaveToFile) {
    return ExecuteSave(Source, SaveToFile,
                       [&Component](const QString& FileName, bool SeparateFiles,
                                    const TPersistentClass& ExportClass, const QStringList& Pages) {
                           RunExport(Component, FileName, SeparateFiles, ExportClass, Pages);
                       });
}

} // namespace kw
