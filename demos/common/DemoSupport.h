#pragma once

// What the demonstration programs share: the command line, the status bar with the
// program's title panel, the custom preview handler, and window pictures for screenshots.

#include "lang/KwLang.h"
#include "platform/graphics/Graphics.h"

#include <QCommandLineOption>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QStatusBar>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QWidget;

namespace kw {
class TKwPrintBaseComponent;
class TKwPrintData;
} // namespace kw

namespace kwdemo {

// The options every demonstration program takes.
struct DemoOptions {
    QString Screenshot;   // --screenshot FILE.png: the main window into FILE, then exit
    QString Language;     // --language CODE
    int PreviewShot = -1; // --preview-shot N FILE.png: the preview of report N into FILE
    QString PreviewShotFile;
    QString TextFile; // --text-file FILE: the file the text report shows in a preview shot
    bool Help = false;
    // The values of a program's own options, by their first name (set ones only).
    QHash<QString, QString> Extra;
    QString Error; // set when the command line cannot be used
    QString HelpText;
};

// Call before the application object is made. Without a display (no DISPLAY or
// WAYLAND_DISPLAY, no QT_QPA_PLATFORM), a start that asks for a picture (--screenshot,
// --preview-shot, any --...-shot) or for --help runs on the offscreen platform; any other
// start would show the window, which cannot be done: it says so on standard error and gets
// false (the program then exits with 1).
bool PrepareDemoPlatform(int argc, char** argv, const char* Program);

// Reads the command line; Reports names the reports that --preview-shot numbers (from 0);
// ExtraOptions are the program's own options besides the common ones.
DemoOptions ParseDemoOptions(const QStringList& Arguments, const QString& Program,
                             const QString& Description, const QStringList& Reports,
                             const QList<QCommandLineOption>& ExtraOptions = {});

// The language of a code (en ru uk de fr es), nothing for an unknown code.
std::optional<kw::TKwRLangID> LanguageFromCode(const QString& Code);

// The position of the first checked item of a menu's radio group, 0 when none is checked.
int CheckedIndex(QAction* const* Items, int Count);
// Chooses the item at Index of a radio group as a click would, unless it is out of the group
// or already chosen.
void ChooseItem(QAction* const* Items, int Count, int Index);

// The panel at the right of the status bar: the program's title drawn twice, in white and
// slightly offset in green, in bold italic Arial.
class TDemoTitlePanel : public QWidget {
    Q_OBJECT
public:
    explicit TDemoTitlePanel(QWidget* parent = nullptr);
    static QString Text();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The main windows' status bar: the current hint at the left, the title panel (200 pixels
// wide) at the right.
class TDemoStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TDemoStatusBar(QWidget* parent = nullptr);
    TDemoTitlePanel* TitlePanel() const { return m_title; }

private:
    TDemoTitlePanel* m_title;
};

// The OnPreview handler of the demonstration programs: shows the component's pages in the
// custom preview form, modally, and frees the form.
class TCustomPreviewHandler : public QObject {
    Q_OBJECT
public:
    explicit TCustomPreviewHandler(QObject* parent = nullptr);
    // How many times the form was shown.
    int Shown() const { return m_shown; }

public Q_SLOTS:
    void CustomPreview(QObject* Sender);

private:
    int m_shown = 0;
};

// Lays the widget out at Size (its stated size) and renders it.
QImage GrabWindow(QWidget& Window, QSize Size);
// Writes a picture to a PNG file; false with a message on standard error when it cannot.
bool SavePicture(const QImage& Picture, const QString& FileName);

// Makes the next preview window (the standard one or the custom form) write its picture at
// Size to FileName instead of waiting for the user; a file dialog that asks for a text file
// gets TextFile. Stays installed until RemovePreviewShot.
void InstallPreviewShot(const QString& FileName, QSize Size, const QString& TextFile);
void RemovePreviewShot();
// True once the installed preview shot has been written.
bool PreviewShotWritten();

// The pictures of the tool buttons (drawn by the library).
QIcon DemoIcon(const QString& Name);

// The options every program's menu sets on a report when it runs: its language (or the
// system's with AutoDetect) and, with a custom preview handler, that handler as OnPreview
// (without one, the standard preview window).
void ApplyDemoOptions(kw::TKwPrintBaseComponent* Component, kw::TKwRLangID Language,
                      bool AutoDetect, TCustomPreviewHandler* CustomPreview);

// Sets a report font's name, size, colour and style in one call.
void SetReportFont(kw::TFont* Font, const QString& Name, int Size,
                   kw::TColor Color = kw::clWindowText, kw::TFontStyles Style = {});

// The totals of the four-table join of the sample database that the data reports show: the
// TOTAL column summed by customer (bold) and by order, in red under their columns.
void AddOrderTotals(kw::TKwPrintData* Report);

// Runs a command of a button or menu: an error the library raises (a text file that is not
// text, a PDF file that cannot be written, ...) is shown in a warning box over Parent under
// Title instead of leaving the event loop.
void RunGuarded(QWidget* Parent, const QString& Title, const std::function<void()>& Command);

} // namespace kwdemo
