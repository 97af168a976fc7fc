#pragma once

// Which property dialog an element or band opens, and how its OK reaches the element: the
// dialogs edit copies, and only OK runs the write-back, through the caller's commit (the
// designer makes it one undo step).

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace kw {

class TKwRControl;
class TKwRDesignSurface;
class TfrmControl;

// The dialog of Control's class, not yet filled (the base dialog for a class without one).
std::unique_ptr<TfrmControl> CreatePropertyDialog(TKwRControl* Control, QWidget* parent = nullptr);

// Runs Apply, the write-back of a closed dialog.
using TPropertyCommit = std::function<void(const std::function<void()>& Apply)>;

// Fills the dialog from Control and shows it; on OK the dialog's values are written into
// Control through Commit (directly without one). True exactly when the dialog ended with OK.
bool ExecutePropertyDialog(TKwRControl* Control, QWidget* parent = nullptr,
                           const TPropertyCommit& Commit = {});

// Makes ExecutePropertyDialog the dialog TKwRControl::EditProperties(true) opens.
void InstallPropertyDialogs();

// The designer's double click and context menu: the dialog's OK is one step of the
// surface's undo stack, and a band's dialog rebuilds the surface (its type may have moved it)
// once the event being handled is done.
bool EditControlProperties(TKwRDesignSurface& Surface, TKwRControl* Control,
                           QWidget* parent = nullptr);

} // namespace kw
