#pragma once

// The context menu of elements and bands on the design surface.

#include <QMenu>
#include <QPointer>

namespace kw {

class TKwRControl;
class TfrmReportDesigner;

class TKwRPopupMenu : public QMenu {
    Q_OBJECT
public:
    // Items by tag, 1..26: 4, 7, 12, 16 and 19 are separators, 22..26 the Frame submenu.
    static constexpr int ItemCount = 26;

    explicit TKwRPopupMenu(TfrmReportDesigner* Window);

    // The element or band the menu was opened for.
    TKwRControl* PopupComponent() const { return m_component; }
    // Sets the component and enables and checks the items for it.
    void Prepare(TKwRControl* Component);
    // Prepares the menu for Component and opens it at Global.
    void PopupFor(TKwRControl* Component, const QPoint& Global);
    QAction* Item(int Tag) const;
    // Sets the captions in Language (a TKwRLangID).
    void ApplyLanguage(int Language);

private:
    void itemTriggered(int Tag);

    TfrmReportDesigner* m_window;
    QPointer<TKwRControl> m_component;
    QAction* m_items[ItemCount + 1] = {};
    QMenu* m_frameMenu = nullptr;
};

} // namespace kw
