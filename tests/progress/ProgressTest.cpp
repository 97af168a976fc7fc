#include "print/KwProces.h"

#include "TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kw;

namespace {

class Progress : public testing::Test {
protected:
    void SetUp() override {
        SetProgressErrorHandler([this](const QString& message) { errors << message; });
    }
    void TearDown() override {
        CloseProgress();
        SetProgressWindowFactory(nullptr);
        SetProgressErrorHandler(nullptr);
    }

    QStringList errors;
};

} // namespace

TEST_F(Progress, ShowsTheWindowWithItsTextsAndControls) {
    ASSERT_TRUE(ShowProgress(lnEnglish, QStringLiteral("Report"), QStringLiteral("Preparing..."), 3,
                             20, 1, QStringLiteral("Stop")));
    TfrmKwRProcess* window = ProgressWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Report"));
    EXPECT_EQ(window->lblStatus->text(), QStringLiteral("Preparing..."));
    EXPECT_EQ(window->btnCancel->text(), QStringLiteral("Stop"));
    EXPECT_EQ(window->ProgressBar->minimum(), 1);
    EXPECT_EQ(window->ProgressBar->maximum(), 20);
    EXPECT_EQ(window->ProgressBar->value(), 3);
    EXPECT_TRUE(window->Animate->Active());
    EXPECT_FALSE(window->Cancelled());

    EXPECT_EQ(window->size(), QSize(442, 87));
    EXPECT_EQ(window->Animate->geometry(), QRect(8, 4, 427, 45));
    EXPECT_EQ(window->lblStatus->geometry(), QRect(8, 56, 339, 13));
    EXPECT_EQ(window->ProgressBar->geometry(), QRect(10, 70, 337, 10));
    EXPECT_EQ(window->btnCancel->geometry(), QRect(355, 55, 75, 25));

    const ProgressInfo info = CurrentProgress();
    EXPECT_TRUE(info.Open);
    EXPECT_TRUE(info.HasWindow);
    EXPECT_EQ(info.Caption, QStringLiteral("Report"));
    EXPECT_EQ(info.Min, 1);
    EXPECT_EQ(info.Max, 20);
}

TEST_F(Progress, CancelCaptionDefaultsToTheLanguagesText) {
    struct Case {
        TKwRLangID language;
        const char* caption;
    };
    for (const Case& c : {Case{lnEnglish, "&Cancel"}, Case{lnGerman, "&Abbrechen"},
                          Case{lnRussian, "О&тмена"}, Case{lnSpanish, "Cance&lar"}}) {
        ASSERT_TRUE(ShowProgress(c.language, QString(), QString()));
        EXPECT_EQ(ProgressWindow()->btnCancel->text(), QString::fromUtf8(c.caption));
    }
}

TEST_F(Progress, ProgressBarShowsOnlyWithARange) {
    struct Case {
        int min, max;
        bool visible;
    };
    for (const Case& c :
         {Case{0, 0, false}, Case{0, 10, true}, Case{-5, 0, true}, Case{1, 1, true}}) {
        ASSERT_TRUE(ShowProgress(lnEnglish, QString(), QString(), 0, c.max, c.min));
        EXPECT_EQ(ProgressWindow()->ProgressBar->isVisible(), c.visible) << c.min << ".." << c.max;
    }
}

TEST_F(Progress, ANewWindowReplacesTheOpenOne) {
    ASSERT_TRUE(ShowProgress(lnEnglish, QStringLiteral("First"), QString()));
    QPointer<TfrmKwRProcess> first = ProgressWindow();
    first->btnCancel->click();
    ASSERT_TRUE(ProgressCancelled());

    ASSERT_TRUE(ShowProgress(lnEnglish, QStringLiteral("Second"), QString()));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(ProgressWindow()->windowTitle(), QStringLiteral("Second"));
    EXPECT_FALSE(ProgressCancelled()); // the flag belongs to the window it was pressed in
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += qobject_cast<TfrmKwRProcess*>(widget) != nullptr;
    EXPECT_EQ(windows, 1);
}

TEST_F(Progress, UpdateSetsStatusAndPositionWithinTheRange) {
    ASSERT_TRUE(ShowProgress(lnEnglish, QString(), QStringLiteral("start"), 0, 10));
    UpdateProgress(QStringLiteral("Preparing 4 page on the 1st bar..."), 4);
    EXPECT_EQ(ProgressWindow()->lblStatus->text(),
              QStringLiteral("Preparing 4 page on the 1st bar..."));
    EXPECT_EQ(ProgressWindow()->ProgressBar->value(), 4);
    EXPECT_EQ(CurrentProgress().Position, 4);
    UpdateProgress(QStringLiteral("past the end"), 25);
    EXPECT_EQ(ProgressWindow()->ProgressBar->value(), 10);
    UpdateProgress(QStringLiteral("before the start"), -3);
    EXPECT_EQ(ProgressWindow()->ProgressBar->value(), 0);
}

TEST_F(Progress, OperationsWithoutAWindowDoNothing) {
    EXPECT_FALSE(ProgressCancelled());
    UpdateProgress(QStringLiteral("nobody"), 3);
    CloseProgress();
    EXPECT_FALSE(CurrentProgress().Open);
    EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(Progress, CancelButtonEscapeAndCloseSetTheFlagUntilClosed) {
    using Press = void (*)(TfrmKwRProcess*);
    const Press presses[] = {
        [](TfrmKwRProcess* w) { w->btnCancel->click(); },
        [](TfrmKwRProcess* w) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &escape);
        },
        [](TfrmKwRProcess* w) { w->close(); },
    };
    for (Press press : presses) {
        ASSERT_TRUE(ShowProgress(lnEnglish, QString(), QString()));
        TfrmKwRProcess* window = ProgressWindow();
        EXPECT_FALSE(ProgressCancelled());
        press(window);
        EXPECT_TRUE(ProgressCancelled());
        EXPECT_EQ(ProgressWindow(), window); // still open: the operation closes it
        EXPECT_TRUE(window->isVisible());
        CloseProgress();
        EXPECT_FALSE(ProgressCancelled());
    }
}

TEST_F(Progress, CancelPressedWhileALoopPollsStopsTheLoop) {
    ASSERT_TRUE(ShowProgress(lnEnglish, QStringLiteral("Report"), QString(), 0, 1000));
    // The press arrives as the user's would: through the events the loop lets run.
    QTimer::singleShot(0, ProgressWindow()->btnCancel, &QPushButton::click);
    EXPECT_FALSE(ProgressCancelled());
    int record = 0;
    for (; record < 1000 && !ProgressCancelled(); ++record)
        UpdateProgress(QStringLiteral("record %1").arg(record), record);
    EXPECT_GE(record, 1);
    EXPECT_LT(record, 1000);
    CloseProgress();
    EXPECT_FALSE(ProgressCancelled());
}

TEST_F(Progress, FailureIsReportedOnceAndWorkGoesOnWithoutWindow) {
    SetProgressWindowFactory([]() -> TfrmKwRProcess* { throw std::runtime_error("no window"); });
    EXPECT_FALSE(ShowProgress(lnEnglish, QStringLiteral("Report"), QString(), 0, 10));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Can't create a process dialog!")});
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_FALSE(CurrentProgress().Open);
    EXPECT_FALSE(ProgressCancelled());
    UpdateProgress(QStringLiteral("goes on"), 5);
    CloseProgress();

    SetProgressWindowFactory([]() -> TfrmKwRProcess* { return nullptr; });
    EXPECT_FALSE(ShowProgress(lnUkrainian, QString(), QString()));
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(errors.last(), LoadLangString(lnUkrainian, 2050));
}

TEST_F(Progress, AFactoryMayGiveItsOwnWindow) {
    SetProgressWindowFactory([] {
        auto* window = new TfrmKwRProcess;
        window->setObjectName(QStringLiteral("custom"));
        return window;
    });
    ASSERT_TRUE(ShowProgress(lnEnglish, QString(), QStringLiteral("status")));
    EXPECT_EQ(ProgressWindow()->objectName(), QStringLiteral("custom"));
    EXPECT_EQ(ProgressWindow()->lblStatus->text(), QStringLiteral("status"));
}

TEST_F(Progress, ShowingReleasesTheMouseCapture) {
    QWidget other;
    other.show();
    other.grabMouse();
    ASSERT_EQ(QWidget::mouseGrabber(), &other);
    ASSERT_TRUE(ShowProgress(lnEnglish, QString(), QString()));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(Progress, GuardClosesTheWindowInEveryCase) {
    {
        ProgressWindowGuard guard(lnEnglish, QStringLiteral("Report"), QString());
        EXPECT_TRUE(guard.Shown());
        EXPECT_NE(ProgressWindow(), nullptr);
    }
    EXPECT_EQ(ProgressWindow(), nullptr);

    QPointer<TfrmKwRProcess> window;
    try {
        ProgressWindowGuard guard;
        ShowProgress(lnEnglish, QStringLiteral("Report"), QString());
        window = ProgressWindow();
        throw std::runtime_error("generation failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(CurrentProgress().Open);
}

TEST_F(Progress, AnimationDrawsMovingFramesAndStopsOnClose) {
    ASSERT_TRUE(ShowProgress(lnEnglish, QString(), QString()));
    ProgressAnimation* animation = ProgressWindow()->Animate;
    auto frameImage = [&](int frame) {
        animation->SetFrame(frame);
        QImage image(animation->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        animation->render(&image);
        return image;
    };
    const QImage start = frameImage(0);
    const QImage middle = frameImage(ProgressAnimation::LastFrame / 2);
    const QImage end = frameImage(ProgressAnimation::LastFrame);
    EXPECT_NE(start, middle);
    EXPECT_NE(middle, end);
    EXPECT_EQ(start, frameImage(0));
    animation->SetFrame(99);
    EXPECT_EQ(animation->Frame(), ProgressAnimation::LastFrame);
}

TEST_F(Progress, TheFlyingSheetStaysInsideTheAnimationEveryFrame) {
    ASSERT_TRUE(ShowProgress(lnEnglish, QString(), QString()));
    ProgressAnimation* animation = ProgressWindow()->Animate;
    // The designed size and a few others the window may be given.
    for (QSize size : {QSize(427, 45), QSize(427, 60), QSize(300, 40)}) {
        animation->resize(size);
        for (int frame = 0; frame <= ProgressAnimation::LastFrame; ++frame) {
            SCOPED_TRACE(testing::Message()
                         << size.width() << "x" << size.height() << " frame " << frame);
            const QRectF sheet = animation->FlyingSheetBounds(frame);
            EXPECT_GE(sheet.top(), 0.0);
            EXPECT_GE(sheet.left(), 0.0);
            EXPECT_LE(sheet.right(), size.width());
            EXPECT_LE(sheet.bottom(), size.height());
        }
    }
    // The sheet still flies: it rises from the stack and comes down into the printer.
    animation->resize(427, 45);
    const double start = animation->FlyingSheetBounds(0).top();
    const double middle = animation->FlyingSheetBounds(ProgressAnimation::LastFrame / 2).top();
    EXPECT_LT(middle, start - 5);
    EXPECT_GT(animation->FlyingSheetBounds(ProgressAnimation::LastFrame).left(),
              animation->FlyingSheetBounds(0).left() + 200);
}

TEST(ProgressHeadless, WorksWithoutAGuiApplication) {
    QByteArray output;
    const int code = test::runProgram(QStringLiteral(KW_PROGRESS_HEADLESS), {}, &output, 60000);
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_EQ(output.trimmed(), QByteArray("ok"));
}
