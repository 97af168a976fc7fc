#pragma once

// A report on a design surface with an undo stack, for driving the property dialogs: a data
// set "Orders" (Customer, Amount, Shipped), a page header, a group on the customer and a
// detail band.

#include "designer/ControlForm.h"
#include "designer/DesignSurface.h"
#include "designer/ElementProperties.h"
#include "designer/KwDesign.h"
#include "designer/ReportUndo.h"
#include "platform/data/MemoryDataSet.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QPushButton>

#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kw::test {

struct DesignedReport {
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>();
    TKwReport* report = new TKwReport(owner.get());
    TMemoryDataSet* orders = new TMemoryDataSet(owner.get());
    TMemoryDataSet* lines = new TMemoryDataSet(owner.get());
    TKwRDOptions options;
    std::unique_ptr<TKwRChangeStack> changes;
    std::unique_ptr<TKwRDesignSurface> surface;

    explicit DesignedReport(bool withGroup = true) {
        report->SetName(QStringLiteral("Report1"));
        orders->SetName(QStringLiteral("Orders"));
        orders->AddField(QStringLiteral("Customer"), ftString);
        orders->AddField(QStringLiteral("Amount"), ftFloat);
        orders->AddField(QStringLiteral("Shipped"), ftDate);
        lines->SetName(QStringLiteral("Lines"));
        lines->AddField(QStringLiteral("Item"), ftString);
        report->SetDataSet(orders);
        report->CollectDataSets();
        if (withGroup) {
            int header = 0, footer = 0;
            report->AddGroup(header, footer, QStringLiteral("Orders.Customer"), 0, false, false);
        }
        changes = std::make_unique<TKwRChangeStack>(report);
        surface = std::make_unique<TKwRDesignSurface>(report, &options, changes.get());
        surface->Rebuild();
    }
    TKwRBand* band(TBandType type) const { return report->Bands(report->FindBand(type)); }
    TKwRBand* detail() const { return band(btDetail); }
    template <class T>
    T* add() {
        return detail()->AddControl<T>();
    }
    QByteArray definition() const { return ReportDefinition(report); }
};

// Runs the dialogs shown while it lives through Handler; nullptr-free: a dialog the handler
// leaves open is cancelled.
class DialogDriver {
public:
    explicit DialogDriver(std::function<void(QDialog&)> Handler) {
        SetDialogTestHook([this, Handler](QDialog& dialog) {
            shown.push_back(QString::fromLatin1(dialog.metaObject()->className()));
            Handler(dialog);
            if (dialog.result() != QDialog::Accepted)
                dialog.reject();
        });
    }
    ~DialogDriver() { SetDialogTestHook(nullptr); }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    std::vector<QString> shown; // class names, in order
};

// Opens Control's dialog as the designer does, lets Fill set it up and closes it with OK
// or Cancel. Other dialogs opened meanwhile go to Nested. Returns what the designer got.
template <class Form>
bool editAs(DesignedReport& d, TKwRControl* control, const std::function<void(Form&)>& fill,
            bool ok, const std::function<void(QDialog&)>& nested = {}) {
    bool reached = false;
    DialogDriver driver([&](QDialog& dialog) {
        auto* form = qobject_cast<Form*>(&dialog);
        if (!form || reached) {
            if (nested)
                nested(dialog);
            return;
        }
        reached = true;
        if (fill)
            fill(*form);
        (ok ? form->btnOk : form->btnCancel)->click();
    });
    const bool result = EditControlProperties(*d.surface, control);
    EXPECT_TRUE(reached) << "no " << Form::staticMetaObject.className() << " was shown";
    return result;
}

} // namespace kw::test
