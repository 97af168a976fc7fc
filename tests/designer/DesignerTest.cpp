// The designer component: options and their registry key, the report reference, Execute
// and the window it opens.

#include "designer/DesignSurface.h"
#include "designer/KwDesign.h"
#include "designer/ReportDesigner.h"
#include "platform/classes/Registry.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"
#include "widgets/KwRuler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>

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

struct HookGuard {
    explicit HookGuard(DialogTestHook hook) { SetDialogTestHook(std::move(hook)); }
    ~HookGuard() { SetDialogTestHook(nullptr); }
};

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
        EXPECT_EQ(window->windowTitle(), report.ProductTitle());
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
