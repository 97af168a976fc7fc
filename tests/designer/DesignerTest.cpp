// The designer component: options and their registry key, the report reference, Execute
// and the window it opens.

#include "designer/ControlSizes.h"
#include "designer/DesignSurface.h"
#include "designer/KwDesign.h"
#include "designer/KwRPopupMenu.h"
#include "designer/LabelForm.h"
#include "designer/ReportDesigner.h"
#include "designer/ReportUndo.h"
#include "platform/classes/Registry.h"
#include "report/KwRBase.h"
#include "widgets/ColorBtn.h"
#include "widgets/ExecDialog.h"
#include "widgets/KwCombo.h"
#include "widgets/KwRuler.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>

#include <gtest/gtest.h>

using namespace kw;

namespace {

// The registry of the test in a file of its own.
struct RegistryFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("registry.ini"));
    RegistryFile() { TRegistry::SetStorageFile(path); }
    ~RegistryFile() { TRegistry::SetStorageFile(QString()); }
};

// The question before a modified report is closed is answered with Discard unless the hook
// wants message boxes itself.
struct HookGuard {
    explicit HookGuard(DialogTestHook hook, bool boxesToo = false) {
        SetDialogTestHook([hook = std::move(hook), boxesToo](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog); box && !boxesToo)
                for (QAbstractButton* button : box->buttons())
                    if (box->buttonRole(button) == QMessageBox::DestructiveRole) {
                        button->click();
                        return;
                    }
            hook(dialog);
        });
    }
    ~HookGuard() { SetDialogTestHook(nullptr); }
};

QAbstractButton* buttonOfRole(QMessageBox& box, QMessageBox::ButtonRole role) {
    for (QAbstractButton* button : box.buttons())
        if (box.buttonRole(button) == role)
            return button;
    return nullptr;
}

struct OptionValues {
    bool displayGrid, snapToGrid;
    int gridX, gridY;
    bool showBandTitle, flat;
};

OptionValues valuesOf(const TKwRDOptions& o) {
    return {o.DisplayGrid(), o.SnapToGrid(),    o.GridSizeX(),
            o.GridSizeY(),   o.ShowBandTitle(), o.Flat()};
}

bool operator==(const OptionValues& a, const OptionValues& b) {
    return a.displayGrid == b.displayGrid && a.snapToGrid == b.snapToGrid && a.gridX == b.gridX &&
           a.gridY == b.gridY && a.showBandTitle == b.showBandTitle && a.flat == b.flat;
}

void PrintTo(const OptionValues& v, std::ostream* os) {
    *os << v.displayGrid << v.snapToGrid << " " << v.gridX << "x" << v.gridY << " "
        << v.showBandTitle << v.flat;
}

const OptionValues defaults{true, false, 8, 8, false, true};

} // namespace

TEST(Designer, WithoutTheKeyTheDefaultsApplyAndDestroyingWritesThem) {
    RegistryFile file;
    {
        TKwRDesigner designer;
        EXPECT_EQ(valuesOf(*designer.Options()), defaults);
        EXPECT_EQ(designer.Options()->ActiveTool(), TKwRDOptions::ArrowTool);
    }
    TRegistry registry;
    registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(
        registry.OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\Veltrona\\KwReport\\Designer")));
    struct Value {
        const char* name;
        int value;
    };
    for (const Value& v : {Value{"DisplayGrid", 1}, Value{"SnapToGrid", 0}, Value{"GridSizeX", 8},
                           Value{"GridSizeY", 8}, Value{"ShowBandTitle", 0}, Value{"Flat", 1}}) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(registry.GetDataType(QString::fromLatin1(v.name)), TRegistry::rdInteger);
        EXPECT_EQ(registry.ReadInteger(QString::fromLatin1(v.name)), v.value);
    }
}

TEST(Designer, OptionsComeBackFromTheRegistryValueByValue) {
    RegistryFile file;
    {
        TRegistry registry;
        registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
        registry.OpenKey(TKwRDOptions::RegistryKey, true);
        registry.WriteInteger(QStringLiteral("GridSizeX"), 10);
        registry.WriteInteger(QStringLiteral("SnapToGrid"), 1);
    }
    {
        TKwRDesigner designer;
        const OptionValues read{true, true, 10, 8, false, true};
        EXPECT_EQ(valuesOf(*designer.Options()), read);
        designer.Options()->SetGridSizeY(5);
        designer.Options()->SetFlat(false);
    }
    TKwRDesigner again;
    const OptionValues kept{true, true, 10, 5, false, false};
    EXPECT_EQ(valuesOf(*again.Options()), kept);
}

TEST(Designer, SettingOptionsCopiesThePublishedValues) {
    RegistryFile file;
    TKwRDesigner designer;
    TKwRDOptions other;
    other.SetDisplayGrid(false);
    other.SetGridSizeX(3);
    other.SetShowBandTitle(true);
    other.SetActiveTool(4);
    designer.SetOptions(&other);
    const OptionValues copied{false, false, 3, 8, true, true};
    EXPECT_EQ(valuesOf(*designer.Options()), copied);
    EXPECT_EQ(designer.Options()->ActiveTool(), TKwRDOptions::ArrowTool);
    EXPECT_NE(designer.Options(), &other);
}

TEST(Designer, ReportReferenceFollowsNotifications) {
    RegistryFile file;
    TComponent form;
    auto* designer = new TKwRDesigner(&form);
    // Reports are inserted into the form once made, as a form's reader does.
    auto* first = new TKwReport;
    form.InsertComponent(first);
    // Inserted while no report is assigned: nothing happens.
    EXPECT_EQ(designer->Report(), nullptr);
    designer->SetReport(first);
    // Inserted while one is assigned: the new report takes its place.
    auto* second = new TKwReport;
    form.InsertComponent(second);
    EXPECT_EQ(designer->Report(), second);
    delete second;
    EXPECT_EQ(designer->Report(), nullptr);
    designer->SetReport(first);
    delete first;
    EXPECT_EQ(designer->Report(), nullptr);
    EXPECT_EQ(designer->Execute(), nullptr);
}

TEST(Designer, ExecuteShowsTheReportBeingDesignedAndEndsIdle) {
    RegistryFile file;
    TKwReport report;
    TKwRDesigner designer;
    designer.SetReport(&report);
    int shown = 0;
    HookGuard hook([&](QDialog& dialog) {
        ++shown;
        auto* window = qobject_cast<TfrmReportDesigner*>(&dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(report.ReportState(), rstDesigning);
        window->show();
        EXPECT_EQ(window->Surface()->Places().size(), std::size_t(report.BandCount()));
        EXPECT_EQ(window->windowTitle(), report.ProductTitle() + QStringLiteral(" - Untitled[*]"));
        // The arrow and one palette button per registered element class.
        EXPECT_TRUE(window->PaletteButton(0)->isChecked());
        EXPECT_EQ(window->PaletteButton(0)->toolTip(),
                  QStringLiteral("Unselect instrument buttons"));
        for (int i = 0; i < int(RegisteredControls().size()); ++i) {
            SCOPED_TRACE(i);
            QAbstractButton* button = window->PaletteButton(i + 2);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->geometry(), QRect(4, 52 + 24 * i, 24, 24));
        }
        EXPECT_EQ(window->PaletteButton(2)->toolTip(), QStringLiteral("Add text label"));
        dialog.accept();
    });
    EXPECT_EQ(designer.Execute(), &report);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(report.ReportState(), rstIdle);
}

// DesignReport runs a designer of its own: its options come from the registry and a change
// made in the window goes back there when it closes.
TEST(Designer, DesignReportReadsAndWritesTheOptions) {
    RegistryFile file;
    TKwReport report;
    {
        TKwRDesigner designer;
        designer.Options()->SetGridSizeX(13);
    }
    int shown = 0;
    HookGuard hook([&](QDialog& dialog) {
        ++shown;
        auto* window = qobject_cast<TfrmReportDesigner*>(&dialog);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(report.ReportState(), rstDesigning);
        EXPECT_EQ(window->Designer()->Options()->GridSizeX(), 13);
        window->Designer()->Options()->SetGridSizeY(21);
        dialog.accept();
    });
    DesignReport(&report);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(report.ReportState(), rstIdle);
    TKwRDesigner after;
    EXPECT_EQ(after.Options()->GridSizeX(), 13);
    EXPECT_EQ(after.Options()->GridSizeY(), 21);
}

// Picking a palette tool and clicking a band inserts the element, shows its bounds in the
// status bar and presses the arrow again; the mouse position follows in its panel.
TEST(Designer, WindowPaletteAndStatusBar) {
    RegistryFile file;
    TKwReport report;
    TKwRDesigner designer;
    designer.SetReport(&report);
    int selectionChanges = 0;
    HookGuard hook([&](QDialog& dialog) {
        auto* window = static_cast<TfrmReportDesigner*>(&dialog);
        window->show();
        QObject::connect(window->Surface(), &TKwRDesignSurface::SelectionChanged,
                         [&] { ++selectionChanges; });
        window->PaletteButton(2)->click();
        EXPECT_FALSE(window->PaletteButton(0)->isChecked());
        TKwRBand* detail = report.Bands(report.FindBand(btDetail));
        TBandArea* area = window->Surface()->PlaceOf(detail)->Area;
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(
                type, QPointF(40, 12), area->mapToGlobal(QPointF(40, 12)), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(area, &event);
        }
        ASSERT_EQ(detail->ControlCount(), 1);
        EXPECT_NE(qobject_cast<TKwRLabel*>(detail->Control(0)), nullptr);
        EXPECT_TRUE(window->PaletteButton(0)->isChecked());
        EXPECT_EQ(window->ControlPanel()->text(), QStringLiteral("(L:40,T:12),(W:50,H:20)"));
        QMouseEvent move(QEvent::MouseMove, QPointF(7, 9), area->mapToGlobal(QPointF(7, 9)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &move);
        EXPECT_EQ(window->MousePosPanel()->text(), QStringLiteral("X:7,Y:9     "));
        dialog.accept();
    });
    designer.Execute();
    EXPECT_GE(selectionChanges, 1);
}

// The tool bars show the first selected element and change the whole selection; a new
// report is one undoable step.
TEST(Designer, ToolBarsFollowAndChangeTheSelection) {
    RegistryFile file;
    TKwReport report;
    TKwRBand* detail = report.Bands(report.FindBand(btDetail));
    auto* first = detail->AddControl<TKwRLabel>();
    auto* second = detail->AddControl<TKwRLabel>();
    first->Font()->SetStyle(TFontStyles(fsItalic));
    first->Font()->SetSize(12);
    first->Frame()->SetFrameType(TKwRFrame::TKwFrameType(ftLeft));
    first->SetAlignment(taRightJustify);
    first->SetBackColor(clYellow);
    TKwRDesigner designer;
    designer.SetReport(&report);
    HookGuard hook([&](QDialog& dialog) {
        auto* window = static_cast<TfrmReportDesigner*>(&dialog);
        window->show();
        EXPECT_FALSE(window->btnCut->isEnabled());
        // The status bar shows the hint of what the mouse enters.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(window->btnPrint, &enter);
        EXPECT_EQ(window->StatusBar()->text(), QStringLiteral("Print of the report"));
        window->Surface()->SetSelected(first, true);
        window->Surface()->SetSelected(second, true);
        EXPECT_TRUE(window->btnCut->isEnabled());
        EXPECT_TRUE(window->btnItalic->isChecked());
        EXPECT_FALSE(window->btnBold->isChecked());
        EXPECT_EQ(window->cbFontSize->currentText(), QStringLiteral("12"));
        EXPECT_TRUE(window->btnLeftLine->isChecked());
        EXPECT_FALSE(window->btnUpLine->isChecked());
        EXPECT_TRUE(window->btnRightJustify->isChecked());
        EXPECT_EQ(window->btnBackColor->Color(), clYellow);
        // Refreshing the tool bars changed nothing.
        EXPECT_EQ(window->Changes()->UndoStack()->count(), 0);

        window->btnBold->click();
        window->btnUpLine->click();
        window->btnCenterJustify->click();
        for (TKwRLabel* label : {first, second}) {
            EXPECT_EQ(label->Font()->Style(), TFontStyles(fsBold | fsItalic));
            EXPECT_EQ(label->Frame()->FrameType(), TKwRFrame::TKwFrameType(ftTop | ftLeft));
            EXPECT_EQ(label->Alignment(), taCenter);
        }
        EXPECT_EQ(window->Changes()->UndoStack()->count(), 3);

        window->btnAlign[0]->click();
        window->btnCopy->click();
        window->btnPaste->click();
        EXPECT_EQ(detail->ControlCount(), 4);

        window->btnNewReport->click();
        EXPECT_EQ(report.BandCount(), 3);
        EXPECT_EQ(report.Bands(report.FindBand(btDetail))->ControlCount(), 0);
        EXPECT_EQ(window->Surface()->Places().size(), 3u);
        window->Changes()->Undo();
        EXPECT_EQ(report.Bands(report.FindBand(btDetail))->ControlCount(), 4);
        EXPECT_EQ(window->Surface()->Places().size(), 3u);
        dialog.accept();
    });
    designer.Execute();
}

// The context menu: its items for an element and for a band, toggles, exact sizes and the
// window-wide shortcuts.
TEST(Designer, ContextMenuActsOnItsComponent) {
    RegistryFile file;
    TKwReport report;
    TKwRBand* detail = report.Bands(report.FindBand(btDetail));
    auto* label = detail->AddControl<TKwRLabel>();
    auto* box = detail->AddControl<TKwRRectangle>();
    TKwRDesigner designer;
    designer.SetReport(&report);
    HookGuard hook([&](QDialog& dialog) {
        auto* window = static_cast<TfrmReportDesigner*>(&dialog);
        window->show();
        TKwRPopupMenu* menu = window->PopupMenu();
        EXPECT_EQ(menu->Item(2)->text(), QStringLiteral("Edit properties..."));
        EXPECT_EQ(menu->defaultAction(), menu->Item(2));
        for (int tag : {4, 7, 12, 16, 19})
            EXPECT_TRUE(menu->Item(tag)->isSeparator()) << tag;
        EXPECT_EQ(menu->Item(8)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
        EXPECT_EQ(menu->Item(26)->text(), QStringLiteral("Line/Frame color..."));
        EXPECT_FALSE(menu->Item(26)->isEnabled());

        // A rectangle has no Boolean Stretch; a label and a band have.
        menu->Prepare(box);
        EXPECT_FALSE(menu->Item(20)->isEnabled());
        EXPECT_FALSE(menu->Item(20)->isChecked());
        EXPECT_TRUE(menu->Item(3)->isEnabled());
        menu->Prepare(detail);
        EXPECT_TRUE(menu->Item(20)->isEnabled());
        EXPECT_FALSE(menu->Item(3)->isEnabled());

        menu->Prepare(label);
        EXPECT_TRUE(menu->Item(21)->isChecked());
        menu->Item(21)->trigger();
        EXPECT_FALSE(label->Transparent());
        menu->Item(20)->trigger();
        EXPECT_TRUE(label->Stretch());
        menu->Item(24)->trigger();
        EXPECT_EQ(label->Frame()->FrameType(), TKwRFrame::TKwFrameType(ftBottom));
        menu->Prepare(label);
        EXPECT_TRUE(menu->Item(24)->isChecked());

        // Sizes: the dialog opens with the bounds and sets all four at once.
        HookGuard sizes([&](QDialog& d) {
            auto& form = static_cast<TfrmControlSizes&>(d);
            EXPECT_EQ(form.Bounds(), label->BoundsRect());
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Control sizes"));
            form.SetBounds(QRect(-5, 7, 123, 45));
            d.accept();
        });
        menu->Item(3)->trigger();
        EXPECT_EQ(label->BoundsRect(), QRect(-5, 7, 123, 45));
        EXPECT_EQ(window->Changes()->UndoStack()->count(), 4);
        // Edit properties: the label's own dialog, whose OK is one more undo step.
        HookGuard properties([&](QDialog& d) {
            auto* form = qobject_cast<TfrmLabel*>(&d);
            ASSERT_NE(form, nullptr);
            form->edDisplayName->setText(QStringLiteral("Edited"));
            form->btnOk->click();
        });
        menu->Prepare(label);
        menu->Item(2)->trigger();
        EXPECT_EQ(label->DisplayName(), QStringLiteral("Edited"));
        EXPECT_EQ(window->Changes()->UndoStack()->count(), 5);
        // Closing the modified window: its question is answered with Discard.
        HookGuard closing([](QDialog&) {});
        dialog.accept();
    });
    designer.Execute();
}

// Each command of the window, undone with the tool-bar button, gives back the definition bytes
// from before it; redo gives the changed ones again. The window is marked modified meanwhile.
TEST(Designer, UndoAndRedoInTheWindowRestoreTheDefinitionBytes) {
    RegistryFile file;
    TKwReport report;
    TKwRBand* detail = report.Bands(report.FindBand(btDetail));
    detail->SetHeight(100);
    auto* label = detail->AddControl<TKwRLabel>();
    label->SetBounds(10, 10, 60, 20);
    TKwRDesigner designer;
    designer.SetReport(&report);
    TfrmReportDesigner window(&designer);
    window.show();
    // Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo.
    std::vector<QList<QKeySequence>> shortcuts;
    for (QAction* action : window.actions())
        shortcuts.push_back(action->shortcuts());
    EXPECT_NE(std::find(shortcuts.begin(), shortcuts.end(),
                        QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))}),
              shortcuts.end());
    EXPECT_NE(std::find(shortcuts.begin(), shortcuts.end(),
                        QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Y")),
                                            QKeySequence(QStringLiteral("Ctrl+Shift+Z"))}),
              shortcuts.end());
    EXPECT_FALSE(window.btnUndo->isEnabled());
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral("[*]")));

    auto first = [&] { return report.Bands(report.FindBand(btDetail))->Control(0); };
    auto select = [&] {
        window.Surface()->SelectControls(TKwRDesignSurface::smUnselectAll);
        window.Surface()->SetSelected(first(), true);
        window.RefreshFromSelection();
    };
    struct Command {
        const char* name;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"bold", [&] { window.btnBold->click(); }},
        {"centre", [&] { window.btnCenterJustify->click(); }},
        {"top edge", [&] { window.btnUpLine->click(); }},
        {"key right", [&] { window.Surface()->DialogKey(Qt::Key_Right, Qt::ShiftModifier); }},
        {"delete", [&] { window.btnClear->click(); }},
        {"copy and paste",
         [&] {
             window.btnCopy->click();
             window.btnPaste->click();
         }},
        {"new report", [&] { window.btnNewReport->click(); }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        select();
        const QByteArray before = ReportDefinition(&report);
        command.run();
        const QByteArray after = ReportDefinition(&report);
        ASSERT_NE(after, before);
        EXPECT_TRUE(window.isWindowModified());
        ASSERT_TRUE(window.btnUndo->isEnabled());
        window.btnUndo->click();
        EXPECT_EQ(ReportDefinition(&report), before);
        ASSERT_TRUE(window.btnRedo->isEnabled());
        window.btnRedo->click();
        EXPECT_EQ(ReportDefinition(&report), after);
        window.btnUndo->click();
        EXPECT_FALSE(window.isWindowModified());
    }
    window.Changes()->UndoStack()->setClean();
}

// Closing or replacing a modified report asks first: Cancel keeps the window open, Save
// writes the file it came from, Discard closes as it is.
TEST(Designer, AModifiedReportAsksBeforeItIsClosed) {
    RegistryFile file;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orders.kwr"));
    struct Case {
        QMessageBox::ButtonRole answer;
        bool closed, saved;
    };
    for (const Case& c :
         {Case{QMessageBox::RejectRole, false, false}, Case{QMessageBox::AcceptRole, true, true},
          Case{QMessageBox::DestructiveRole, true, false}}) {
        SCOPED_TRACE(int(c.answer));
        QFile::remove(path);
        TKwReport report;
        TKwRDesigner designer;
        designer.SetReport(&report);
        designer.SetFileName(path);
        TfrmReportDesigner window(&designer);
        window.show();
        EXPECT_EQ(window.windowTitle(), report.ProductTitle() + QStringLiteral(" - orders.kwr[*]"));
        // Unchanged: no question.
        int questions = 0;
        HookGuard hook(
            [&](QDialog& dialog) {
                auto* box = qobject_cast<QMessageBox*>(&dialog);
                ASSERT_NE(box, nullptr);
                ++questions;
                EXPECT_EQ(box->text(),
                          QStringLiteral("The report has been changed. Save the changes?"));
                buttonOfRole(*box, c.answer)->click();
            },
            true);
        TKwRBand* detail = report.Bands(report.FindBand(btDetail));
        window.Surface()->SetBandHeight(detail, detail->Height() + 30);
        EXPECT_TRUE(window.isWindowModified());
        const QByteArray changed = ReportDefinition(&report);
        window.btnClose->click();
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(window.isVisible(), !c.closed);
        EXPECT_EQ(QFile::exists(path), c.saved);
        if (c.saved) {
            QFile saved(path);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), changed);
            EXPECT_FALSE(window.isWindowModified());
        }
        // A new report replaces this one: asked again only while still modified.
        questions = 0;
        if (!c.closed) {
            window.btnNewReport->click();
            EXPECT_EQ(questions, 1);
            EXPECT_EQ(ReportDefinition(&report), changed);
            window.Changes()->UndoStack()->setClean();
        }
    }
}

// A font name no listed family answers to stays in the font box as it is.
TEST(Designer, TheFontBoxShowsAnAliasAsItIs) {
    RegistryFile file;
    TKwReport report;
    TKwRBand* detail = report.Bands(report.FindBand(btDetail));
    auto* label = detail->AddControl<TKwRLabel>();
    label->Font()->SetName(QStringLiteral("No Such Face Sans"));
    TKwRDesigner designer;
    designer.SetReport(&report);
    TfrmReportDesigner window(&designer);
    window.show();
    window.Surface()->SetSelected(label, true);
    window.RefreshFromSelection();
    EXPECT_EQ(window.cbFont->currentText(), QStringLiteral("No Such Face Sans"));
    EXPECT_EQ(window.Changes()->UndoStack()->count(), 0);
}
