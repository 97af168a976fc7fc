#pragma once

// The group dialog: the report's group header and footer pairs as a list whose order is the
// nesting (the first entry the outermost group), with each group's expression and options.
// The dialog works on its own list; Apply writes it into the report.

#include "lang/KwLang.h"

#include <QDialog>
#include <QListWidget>
#include <QPointer>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace kw {

class TKwNumberEdit;
class TKwRBand;
class TKwRDesignSurface;
class TKwReport;

// A group of the list: the bands it has in the report (none for a group added in the
// dialog) and the values they get.
struct TGroup {
    std::vector<QPointer<TKwRBand>> Bands;
    bool NewPage = false;
    bool ReprintHeader = false;
    double LessThan = 0;
    QString Expression;
};

// The list of groups: an entry dragged onto another takes that one's place.
class TKwGroupList : public QListWidget {
    Q_OBJECT
public:
    explicit TKwGroupList(QWidget* parent = nullptr);

Q_SIGNALS:
    // The entry From was dropped at Point (viewport coordinates).
    void Dropped(int From, QPoint Point);

protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    Qt::DropActions supportedDropActions() const override;
};

class TfrmGroups : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGroups(QWidget* parent = nullptr);

    virtual void ApplyLanguage(TKwRLangID Language);
    // Lists the report's groups (bands with the same expression and options make one entry)
    // and its field names for the data list; the first entry is chosen.
    void Fill(TKwReport* Report);
    // Puts the groups into the report in list order: the bands of each group back in their
    // place, new groups with a new header and footer; bands of deleted groups are freed.
    void Apply(TKwReport* Report) const;

    const std::vector<TGroup>& Groups() const { return m_groups; }
    // Whether anything was changed since the dialog was first shown.
    bool Changed() const { return m_changed; }

    // Loads the group of the entry into the property panel (-1: none).
    void ChooseGroup(int Index);
    void AddGroup();
    // Asks, then removes the chosen group.
    void DeleteGroup();
    // Moves the entry From to the place of the entry at Point of the list's viewport; a drop
    // under the last entry has no place and changes nothing.
    void DropEntry(int From, QPoint Point);
    // Moves the entry From to the position To.
    void MoveGroup(int From, int To);
    // Opens the expression builder on the chosen data entry.
    void EditExpression();

    TKwGroupList* lbGroups;
    QPushButton *btnAdd, *btnDelete, *btnExit;
    QWidget* pnlProperties;
    QLabel* lblData;
    QComboBox* cbData;
    QToolButton* btnExpressionName;
    QCheckBox *cbStartNewPage, *cbRePrintHeader, *cbLessThan;
    TKwNumberEdit* edLessThan;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TGroup* chosen();
    QString caption(const QString& Expression) const;
    // Entry 0 of the data list holds an expression that is no field name.
    void showExpression(const QString& Expression);
    void dataChanged();
    void lessThanToggled();
    void storeLessThan();

    TKwRLangID m_language = lnEnglish;
    TKwReport* m_report = nullptr;
    std::vector<TGroup> m_groups;
    bool m_changed = false;
    bool m_shown = false;
    bool m_loading = false;
};

// Opens the group dialog on the surface's report; when it is closed with changes, they go
// into the report as one undo step and the surface is built anew. True when it changed.
bool EditGroups(TKwRDesignSurface& Surface, QWidget* parent = nullptr);

} // namespace kw
