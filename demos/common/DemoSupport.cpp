#include "DemoSupport.h"

#include "CustPrev.h"

#include "auto/KwRAuto.h"
#include "platform/core/Exceptions.h"
#include "preview/Preview.h"
#include "preview/PreviewIcons.h"
#include "print/KwRPESet.h"
#include "widgets/ExecDialog.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace kwdemo {

using namespace kw;

DemoOptions ParseDemoOptions(const QStringList& Arguments, const QString& Program,
                             const QString& Description, const QStringList& Reports,
                             const QList<QCommandLineOption>& ExtraOptions) {
    DemoOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(Description);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Lays the main window out at its size, writes its picture to FILE "
                       "(PNG) and exits. Needs no display."),
        QStringLiteral("FILE"));
    const QCommandLineOption language(
        QStringLiteral("language"),
        QStringLiteral("The language of the reports: en (English), ru (Russian), uk "
                       "(Ukrainian), de (German), fr (French) or es (Spanish)."),
        QStringLiteral("CODE"));
    QString reportList;
    for (int i = 0; i < Reports.size(); ++i)
        reportList += QStringLiteral("\n  %1  %2").arg(i).arg(Reports[i]);
    const QCommandLineOption previewShot(
        QStringLiteral("preview-shot"),
        QStringLiteral("Prepares report N, writes the picture of its preview window to "
                       "FILE (PNG) and exits. The reports:") +
            reportList,
        QStringLiteral("N:FILE"));
    const QCommandLineOption textFile(
        QStringLiteral("text-file"),
        QStringLiteral("The text file a preview shot of the text-file report shows."),
        QStringLiteral("FILE"));
    parser.addOption(help);
    parser.addOption(screenshot);
    parser.addOption(language);
    if (!Reports.isEmpty())
        parser.addOption(previewShot);
    parser.addOption(textFile);
    for (const QCommandLineOption& option : ExtraOptions)
        parser.addOption(option);

    options.HelpText = QStringLiteral("Usage: %1 [options]\n").arg(Program) + Description +
                       QStringLiteral("\n\nOptions:\n") +
                       parser.helpText().section(QStringLiteral("Options:\n"), 1);
    if (!parser.parse(Arguments)) {
        options.Error = parser.errorText();
        return options;
    }
    options.Help = parser.isSet(help);
    options.Screenshot = parser.value(screenshot);
    options.Language = parser.value(language);
    // The file dialog that receives it would read a relative name against its own folder.
    options.TextFile = parser.value(textFile);
    if (!options.TextFile.isEmpty())
        options.TextFile = QFileInfo(options.TextFile).absoluteFilePath();
    for (const QCommandLineOption& option : ExtraOptions) {
        if (parser.isSet(option))
            options.Extra.insert(option.names().constFirst(), parser.value(option));
    }
    if (!options.Language.isEmpty() && !LanguageFromCode(options.Language))
        options.Error = QStringLiteral("Unknown language code: %1").arg(options.Language);
    if (!Reports.isEmpty() && parser.isSet(previewShot)) {
        const QString value = parser.value(previewShot);
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        bool ok = false;
        const int number = colon > 0 ? value.left(colon).toInt(&ok) : -1;
        if (!ok || number < 0 || number >= Reports.size() || colon + 1 >= value.size())
            options.Error = QStringLiteral("--preview-shot wants N:FILE with N from 0 to %1")
                                .arg(Reports.size() - 1);
        else {
            options.PreviewShot = number;
            options.PreviewShotFile = value.mid(colon + 1);
        }
    }
    return options;
}

std::optional<TKwRLangID> LanguageFromCode(const QString& Code) {
    static const char* const codes[] = {"en", "ru", "uk", "de", "fr", "es"};
    for (int i = 0; i < 6; ++i) {
        if (Code.compare(QLatin1String(codes[i]), Qt::CaseInsensitive) == 0)
            return TKwRLangID(i);
    }
    return std::nullopt;
}

int CheckedIndex(QAction* const* Items, int Count) {
    for (int i = 0; i < Count; ++i) {
        if (Items[i]->isChecked())
            return i;
    }
    return 0;
}

void ChooseItem(QAction* const* Items, int Count, int Index) {
    if (Index < 0 || Index >= Count || Items[Index]->isChecked())
        return;
    Items[Index]->trigger();
}

TDemoTitlePanel::TDemoTitlePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlTitle"));
    setFixedWidth(200);
    setMinimumHeight(18);
}

QString TDemoTitlePanel::Text() {
    return QStringLiteral("K w R e p o r t   d e m o");
}

void TDemoTitlePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setItalic(true);
    font.setPixelSize(12);
    painter.setFont(font);
    const QRect area = rect().adjusted(0, 0, -4, -1);
    const int flags = Qt::AlignRight | Qt::AlignVCenter;
    painter.setPen(Qt::white);
    painter.drawText(area.translated(2, 0), flags, Text());
    painter.setPen(QColor(0, 128, 0));
    painter.drawText(area.translated(1, 1), flags, Text());
}

TDemoStatusBar::TDemoStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    m_title = new TDemoTitlePanel(this);
    addPermanentWidget(m_title);
}

TCustomPreviewHandler::TCustomPreviewHandler(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("CustomPreviewHandler"));
}

void TCustomPreviewHandler::CustomPreview(QObject* Sender) {
    auto* report = qobject_cast<TKwPrintBaseComponent*>(Sender);
    if (!report)
        return;
    auto form = std::make_unique<TfrmCustomPreview>(QApplication::activeWindow());
    form->SetReport(report);
    ++m_shown;
    ExecDialog(*form);
}

QImage GrabWindow(QWidget& Window, QSize Size) {
    Window.setWindowState(Window.windowState() & ~Qt::WindowMaximized);
    Window.resize(Size);
    Window.show();
    if (Window.layout())
        Window.layout()->activate();
    QApplication::processEvents();
    Window.resize(Size);
    QApplication::processEvents();
    return Window.grab().toImage();
}

bool SavePicture(const QImage& Picture, const QString& FileName) {
    if (Picture.isNull() || !Picture.save(FileName, "PNG")) {
        std::fprintf(stderr, "Cannot write the picture %s\n", qPrintable(FileName));
        return false;
    }
    return true;
}

namespace {

struct PreviewShot {
    QString fileName;
    QSize size;
    QString textFile;
    bool written = false;
};

PreviewShot& shot() {
    static PreviewShot instance;
    return instance;
}

} // namespace

void InstallPreviewShot(const QString& FileName, QSize Size, const QString& TextFile) {
    shot() = PreviewShot{FileName, Size, TextFile, false};
    SetDialogTestHook([](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            if (shot().textFile.isEmpty()) {
                files->reject();
                return;
            }
            files->selectFile(shot().textFile);
            dialog.accept();
            return;
        }
        const bool preview =
            qobject_cast<TfrmKwPreview*>(&dialog) || qobject_cast<TfrmCustomPreview*>(&dialog);
        if (preview && !shot().written) {
            QImage picture;
            if (auto* standard = qobject_cast<TfrmKwPreview*>(&dialog)) {
                GrabWindow(dialog, shot().size);
                picture = standard->GrabWindow();
            } else {
                picture = GrabWindow(dialog, shot().size);
            }
            shot().written = SavePicture(picture, shot().fileName);
        }
        dialog.reject();
    });
}

void RemovePreviewShot() {
    SetDialogTestHook(nullptr);
    shot() = PreviewShot{};
}

bool PreviewShotWritten() {
    return shot().written;
}

QIcon DemoIcon(const QString& Name) {
    return PreviewIcon(Name);
}

void RunGuarded(QWidget* Parent, const QString& Title, const std::function<void()>& Command) {
    try {
        Command();
    } catch (const kw::Exception& error) {
        QMessageBox box(QMessageBox::Warning, Title, error.Message(), QMessageBox::Ok, Parent);
        kw::ExecDialog(box);
    }
}

bool PrepareDemoPlatform(int argc, char** argv, const char* Program) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView arg(argv[i]);
        if (arg == "--help" || arg == "-h" || (arg.startsWith("--") && arg.endsWith("shot"))) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return true;
        }
    }
    std::fprintf(stderr,
                 "%s: the window needs a display (DISPLAY or WAYLAND_DISPLAY); "
                 "--screenshot FILE.png draws it into a file without one (--help)\n",
                 Program);
    return false;
}

void ApplyDemoOptions(kw::TKwPrintBaseComponent* Component, kw::TKwRLangID Language,
                      bool AutoDetect, TCustomPreviewHandler* CustomPreview) {
    Component->Language()->SetAutoDetect(AutoDetect);
    Component->Language()->SetLanguageID(Language);
    Component->OnPreview =
        CustomPreview ? kw::TMethod{CustomPreview, QStringLiteral("CustomPreview")} : kw::TMethod{};
}

void SetReportFont(kw::TFont* Font, const QString& Name, int Size, kw::TColor Color,
                   kw::TFontStyles Style) {
    Font->SetName(Name);
    Font->SetSize(Size);
    Font->SetColor(Color);
    Font->SetStyle(Style);
}

void AddOrderTotals(kw::TKwPrintData* Report) {
    struct CalcSpec {
        const char* caption;
        const char* group;
        int captionCol, valueCol;
        kw::TFontStyles style;
    };
    const CalcSpec calcs[] = {{"Total by customer:", "CUSTNO", 1, 2, kw::fsBold},
                              {"Total by order:", "ORDERNO", 5, 7, {}}};
    for (const CalcSpec& spec : calcs) {
        kw::TKwRACalculation* calc = Report->Calculations()->Add();
        calc->SetFieldName(QStringLiteral("TOTAL"));
        calc->Calculation()->SetCalcType(kw::ctSum);
        calc->Calculation()->SetResetType(kw::rtEndGroup);
        calc->Calculation()->SetResetGroup(QString::fromLatin1(spec.group));
        calc->SetCaption(QString::fromLatin1(spec.caption));
        calc->SetCaptionColNum(spec.captionCol);
        calc->SetFieldColNum(spec.valueCol);
        SetReportFont(calc->Font(), QStringLiteral("Arial"), 8, kw::clRed, spec.style);
    }
}

} // namespace kwdemo
