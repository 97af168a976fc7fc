#include "ElementProperties.h"

#include "BandForm.h"
#include "DesignSurface.h"
#include "ExpressionForm.h"
#include "ImageForm.h"
#include "ShapeForm.h"
#include "lang/TextIds.h"
#include "widgets/ExecDialog.h"

namespace kw {

std::unique_ptr<TfrmControl> CreatePropertyDialog(TKwRControl* Control, QWidget* parent) {
    if (qobject_cast<TKwRBand*>(Control))
        return std::make_unique<TfrmKwRBand>(parent);
    if (qobject_cast<TKwRSysData*>(Control))
        return std::make_unique<TfrmExpression>(cdtSysData, parent);
    if (qobject_cast<TKwRExpression*>(Control))
        return std::make_unique<TfrmExpression>(cdtExpression, parent);
    if (qobject_cast<TKwRLabel*>(Control))
        return std::make_unique<TfrmLabel>(cdtLabel, parent);
    if (qobject_cast<TKwRShape*>(Control))
        return std::make_unique<TfrmShape>(parent);
    if (qobject_cast<TKwRImage*>(Control))
        return std::make_unique<TfrmImage>(cdtImage, parent);
    if (qobject_cast<TKwRichText*>(Control))
        return std::make_unique<TfrmImage>(cdtRichText, parent);
    return std::make_unique<TfrmControl>(cdtControl, parent);
}

bool ExecutePropertyDialog(TKwRControl* Control, QWidget* parent, const TPropertyCommit& Commit) {
    if (!Control)
        return false;
    std::unique_ptr<TfrmControl> dialog = CreatePropertyDialog(Control, parent);
    dialog->Fill(Control);
    if (ExecDialog(*dialog) != QDialog::Accepted)
        return false;
    const auto apply = [&] { dialog->ReadBack(Control); };
    if (Commit)
        Commit(apply);
    else
        apply();
    return true;
}

void InstallPropertyDialogs() {
    SetPropertyDialog([](TKwRControl* Control) { return ExecutePropertyDialog(Control); });
}

bool EditControlProperties(TKwRDesignSurface& Surface, TKwRControl* Control, QWidget* parent) {
    const bool band = qobject_cast<TKwRBand*>(Control) != nullptr;
    const TKwReport* report = Surface.Report();
    const QString name =
        LoadLangString(report ? report->CurrentLanguage() : lnEnglish, text::PropertiesChange);
    const bool ok = ExecutePropertyDialog(
        Control, parent, [&](const std::function<void()>& Apply) { Surface.Change(name, Apply); });
    // The rebuild frees the band areas, and the double click that opened the dialog is still
    // being handled by one of them: it waits until that event is done.
    if (ok && band)
        QMetaObject::invokeMethod(
            &Surface, [&Surface] { Surface.Rebuild(); }, Qt::QueuedConnection);
    return ok;
}

} // namespace kw
