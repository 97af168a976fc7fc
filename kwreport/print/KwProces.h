#pragma once

#include "lang/KwLang.h"

#include <QDialog>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <QBasicTimer>
#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kw {

// The picture in the upper part of the progress window: sheets flying from a stack of
// paper into a printer. It plays frames 0 to LastFrame over and over while active.
class ProgressAnimation : public QWidget {
    Q_OBJECT
public:
    static constexpr int LastFrame = 34;
    static constexpr int FrameInterval = 50; // milliseconds

    explicit ProgressAnimation(QWidget* parent = nullptr);

    bool Active() const { return m_timer.isActive(); }
    void SetActive(bool Value);
    int Frame() const { return m_frame; }
    void SetFrame(int Value);
    // Where the flying sheet lies at a frame (before the printer's slot hides it).
    QRectF FlyingSheetBounds(int Frame) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_timer;
    int m_frame = 0;
    QTransform flyingSheet(int frame) const;
};

// The progress window of the print engine: a status line, a progress bar, the animation
// and a Cancel button that sets the Cancelled flag. Reached only through the operations
// below; at most one exists in the process.
class TfrmKwRProcess : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKwRProcess(QWidget* parent = nullptr);
    ~TfrmKwRProcess() override;

    bool Cancelled() const { return m_cancelled; }

    QFrame* Bevel;
    ProgressAnimation* Animate;
    QLabel* lblStatus;
    QProgressBar* ProgressBar;
    QPushButton* btnCancel;

public Q_SLOTS:
    // The Cancel button, Escape and the window's close button only raise the flag: the
    // window stays until the operation that opened it closes it.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_cancelled = false;
};

// Opens the progress window, closing an open one first. Min and Max both 0 hide the
// progress bar; an empty CancelCaption gives the language's "&Cancel". Returns false, after
// reporting "Can't create a process dialog!" once, when the window cannot be created; the
// work then goes on without one. Without a GUI application (no QApplication, or another
// thread) nothing is shown, the texts and numbers are kept and true is returned.
bool ShowProgress(TKwRLangID LanguageID, const QString& Caption, const QString& Status,
                  int Position = 0, int Max = 0, int Min = 0,
                  const QString& CancelCaption = QString());

// Sets the status text and the position of the open progress and lets pending events run
// (that is how a press of Cancel arrives); nothing when no progress is open.
void UpdateProgress(const QString& Status, int Position);

// Closes the open progress window, if any, and lets pending events run.
void CloseProgress();

// True once Cancel was pressed in the open progress window; false when none is open.
bool ProgressCancelled();

// What the operations know about the open progress.
struct ProgressInfo {
    bool Open = false;      // ShowProgress succeeded and CloseProgress was not called yet
    bool HasWindow = false; // false in headless runs
    QString Caption;
    QString Status;
    QString CancelCaption;
    int Position = 0;
    int Min = 0;
    int Max = 0;
    bool Cancelled = false;
};
ProgressInfo CurrentProgress();

// The open window, nullptr when none is open or the run is headless.
TfrmKwRProcess* ProgressWindow();

// Creates the window ShowProgress opens (an application may give its own subclass);
// nullptr restores the standard window. A factory that throws makes ShowProgress fail.
using ProgressWindowFactory = std::function<TfrmKwRProcess*()>;
void SetProgressWindowFactory(ProgressWindowFactory Factory);

// Shows the message of a failed ShowProgress; the standard handler opens an error message
// box with an OK button (nothing in headless runs). nullptr restores it.
using ProgressErrorHandler = std::function<void(const QString& Message)>;
void SetProgressErrorHandler(ProgressErrorHandler Handler);

// Closes the progress window when it goes out of scope, also when an exception passes
// through. Either opens the window itself or guards one opened before.
class ProgressWindowGuard {
public:
    ProgressWindowGuard() = default;
    ProgressWindowGuard(TKwRLangID LanguageID, const QString& Caption, const QString& Status,
                        int Position = 0, int Max = 0, int Min = 0,
                        const QString& CancelCaption = QString())
        : m_shown(ShowProgress(LanguageID, Caption, Status, Position, Max, Min, CancelCaption)) {}
    ~ProgressWindowGuard() { CloseProgress(); }
    ProgressWindowGuard(const ProgressWindowGuard&) = delete;
    ProgressWindowGuard& operator=(const ProgressWindowGuard&) = delete;

    // The result of ShowProgress when the guard opened the window.
    bool Shown() const { return m_shown; }

private:
    bool m_shown = false;
};

} // namespace kw
