#include "KwRPopupMenu.h"

#include "designer/ControlSizes.h"
#include "designer/DesignCommands.h"
#include "designer/DesignSurface.h"
#include "designer/ElementProperties.h"
#include "designer/ReportDesigner.h"
#include "lang/KwLang.h"
#include "preview/Preview.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QFontDialog>

namespace kw {

namespace {

struct ItemSpec {
    int tag;
    int ident; // 0: a separator
    QKeySequence shortcut;
};

const ItemSpec topItems[] = {
    {1, 1815, {}},
    {2, 1003, {}},
    {3, 1004, {}},
    {4, 0, {}},
    {5, 1001, {}},
    {6, 1002, {}},
    {7, 0, {}},
    {8, 1005, QKeySequence(Qt::CTRL | Qt::Key_X)},
    {9, 1006, QKeySequence(Qt::CTRL | Qt::Key_C)},
    {10, 1007, QKeySequence(Qt::CTRL | Qt::Key_V)},
    {11, 1008, QKeySequence(Qt::Key_Delete)},
    {12, 0, {}},
    {13, 1009, QKeySequence(Qt::CTRL | Qt::Key_A)},
    {14, 1010, QKeySequence(Qt::CTRL | Qt::Key_U)},
    {15, 1011, QKeySequence(Qt::CTRL | Qt::Key_I)},
    {16, 0, {}},
    {17, 1012, QKeySequence(Qt::CTRL | Qt::Key_F)},
    {18, 1895, QKeySequence(Qt::CTRL | Qt::Key_R)},
    {19, 0, {}},
    {20, 1132, QKeySequence(Qt::CTRL | Qt::Key_S)},
    {21, 1101, QKeySequence(Qt::CTRL | Qt::Key_T)},
};

const ItemSpec frameItems[] = {
    {22, 1890, {}}, {23, 1891, {}}, {24, 1892, {}}, {25, 1893, {}}, {26, 1879, {}}};

TKwRFrame::TKwFrameSide edgeOfTag(int tag) {
    switch (tag) {
    case 22:
        return ftTop;
    case 23:
        return ftLeft;
    case 24:
        return ftBottom;
    default:
        return ftRight;
    }
}

// The Stretch flag of labels and bands, the two kinds that have a Boolean one.
bool hasStretchFlag(const TKwRControl* c) {
    return qobject_cast<const TKwRLabel*>(c) || qobject_cast<const TKwRBand*>(c);
}

bool stretchOf(const TKwRControl* c) {
    if (auto* label = qobject_cast<const TKwRLabel*>(c))
        return label->Stretch();
    if (auto* band = qobject_cast<const TKwRBand*>(c))
        return band->Stretch();
    return false;
}

void setStretch(TKwRControl* c, bool value) {
    if (auto* label = qobject_cast<TKwRLabel*>(c))
        label->SetStretch(value);
    else if (auto* band = qobject_cast<TKwRBand*>(c))
        band->SetStretch(value);
}

} // namespace

TKwRPopupMenu::TKwRPopupMenu(TfrmReportDesigner* Window) : QMenu(Window), m_window(Window) {
    for (const ItemSpec& spec : topItems) {
        QAction* action = nullptr;
        if (spec.ident == 0) {
            action = addSeparator();
        } else if (spec.tag == 18) {
            m_frameMenu = new QMenu(this);
            action = addMenu(m_frameMenu);
            for (const ItemSpec& sub : frameItems) {
                QAction* item = m_frameMenu->addAction(QString());
                item->setCheckable(sub.tag != 26);
                item->setEnabled(sub.tag != 26);
                m_items[sub.tag] = item;
                const int tag = sub.tag;
                connect(item, &QAction::triggered, this, [this, tag] { itemTriggered(tag); });
            }
        } else {
            action = addAction(QString());
            const int tag = spec.tag;
            connect(action, &QAction::triggered, this, [this, tag] { itemTriggered(tag); });
        }
        if (!spec.shortcut.isEmpty()) {
            action->setShortcut(spec.shortcut);
            // The shortcuts work in the whole window, not only while the menu is open.
            action->setShortcutContext(Qt::WindowShortcut);
            Window->addAction(action);
        }
        m_items[spec.tag] = action;
    }
    setDefaultAction(m_items[2]);
    m_items[20]->setCheckable(true);
    m_items[21]->setCheckable(true);
}

QAction* TKwRPopupMenu::Item(int Tag) const {
    return Tag >= 1 && Tag <= ItemCount ? m_items[Tag] : nullptr;
}

void TKwRPopupMenu::ApplyLanguage(int Language) {
    const auto language = TKwRLangID(Language);
    for (const ItemSpec& spec : topItems)
        if (spec.ident)
            m_items[spec.tag]->setText(LoadLangString(language, spec.ident));
    for (const ItemSpec& spec : frameItems)
        m_items[spec.tag]->setText(LoadLangString(language, spec.ident) +
                                   (spec.tag == 26 ? QStringLiteral("...") : QString()));
    m_frameMenu->setTitle(LoadLangString(language, 1895));
}

void TKwRPopupMenu::Prepare(TKwRControl* Component) {
    m_component = Component;
    if (!Component)
        return;
    const bool band = qobject_cast<TKwRBand*>(Component) != nullptr;
    m_items[3]->setEnabled(!band);
    m_items[18]->setEnabled(true);
    const TKwRFrame::TKwFrameType edges = Component->Frame()->FrameType();
    for (int tag = 22; tag <= 25; ++tag)
        m_items[tag]->setChecked(edges.testFlag(edgeOfTag(tag)));
    m_items[21]->setChecked(Component->Transparent());
    m_items[20]->setEnabled(hasStretchFlag(Component));
    m_items[20]->setChecked(stretchOf(Component));
}

void TKwRPopupMenu::PopupFor(TKwRControl* Component, const QPoint& Global) {
    Prepare(Component);
    popup(Global);
}

void TKwRPopupMenu::itemTriggered(int Tag) {
    TKwRDesignSurface& surface = *m_window->Surface();
    TKwRControl* c = m_component;
    TKwRBand* b = nullptr;
    if (c)
        b = qobject_cast<TKwRBand*>(c) ? static_cast<TKwRBand*>(c) : c->Band();
    const TKwRLangID language = m_window->Report()->CurrentLanguage();
    switch (Tag) {
    case 1:
        ShowAboutWindow(language, m_window);
        return;
    case 2:
        if (!c || !EditControlProperties(surface, c, m_window))
            return;
        break;
    case 3: {
        if (!c || qobject_cast<TKwRBand*>(c))
            return;
        TfrmControlSizes dialog(m_window);
        dialog.ApplyLanguage(language);
        dialog.SetBounds(c->BoundsRect());
        if (ExecDialog(dialog) == QDialog::Accepted)
            SetControlBounds(surface, c, dialog.Bounds());
        break;
    }
    case 5:
    case 6:
        if (b)
            surface.Change(QString(), [&] { Tag == 5 ? BringToFront(b) : SendToBack(b); });
        break;
    case 8:
        TfrmReportDesigner::Clipboard().Cut(surface);
        break;
    case 9:
        TfrmReportDesigner::Clipboard().Copy(surface);
        break;
    case 10:
        TfrmReportDesigner::Clipboard().Paste(surface, b ? b : m_window->PasteTarget());
        break;
    case 11:
        surface.DeleteSelected();
        break;
    case 13:
    case 14:
    case 15:
        surface.SelectControls(Tag - 13);
        break;
    case 17: {
        if (!c)
            return;
        QFont current(c->Font()->Name());
        current.setPointSize(std::max(1, c->Font()->Size()));
        current.setBold(c->Font()->Style().testFlag(fsBold));
        current.setItalic(c->Font()->Style().testFlag(fsItalic));
        current.setUnderline(c->Font()->Style().testFlag(fsUnderline));
        QFontDialog dialog(current, m_window);
        if (ExecDialog(dialog) != QDialog::Accepted)
            return;
        const QFont chosen = dialog.selectedFont();
        surface.Change(QString(), [&] {
            TFont* font = c->Font();
            font->SetName(chosen.family());
            font->SetSize(chosen.pointSize());
            TFontStyles style;
            style.setFlag(fsBold, chosen.bold());
            style.setFlag(fsItalic, chosen.italic());
            style.setFlag(fsUnderline, chosen.underline());
            style.setFlag(fsStrikeOut, chosen.strikeOut());
            font->SetStyle(style);
        });
        break;
    }
    case 20:
        if (c && hasStretchFlag(c))
            surface.Change(QString(), [&] { setStretch(c, !stretchOf(c)); });
        break;
    case 21:
        if (c)
            surface.Change(QString(), [&] { c->SetTransparent(!c->Transparent()); });
        break;
    case 22:
    case 23:
    case 24:
    case 25:
        if (c)
            surface.Change(QString(), [&] {
                TKwRFrame::TKwFrameType edges = c->Frame()->FrameType();
                edges ^= edgeOfTag(Tag);
                c->Frame()->SetFrameType(edges);
            });
        break;
    default:
        return;
    }
    m_window->RefreshFromSelection();
}

} // namespace kw
