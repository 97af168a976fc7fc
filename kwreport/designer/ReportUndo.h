#pragma once

// Every change the designer makes to its report goes through one undo stack. A command keeps
// the report's definition (the bytes its file would hold) before and after the change, so
// that undo and redo restore exactly what the file would hold.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace kw {

class TKwReport;

// The definition of a report as its file would hold it.
QByteArray ReportDefinition(TKwReport* Report);
// The readable text form of a definition (the component stream part).
QString DefinitionText(const QByteArray& Definition);

// A change beside the definition that an undo step takes back and makes again: the data
// sets the report owns are no part of its file. Undo runs before the recorded definition is
// restored and Redo before the later one is, so that the definition finds them by name.
class TKwROutsideChange {
public:
    virtual ~TKwROutsideChange() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

// The report's changes and their undo stack.
class TKwRChangeStack : public QObject {
    Q_OBJECT
public:
    explicit TKwRChangeStack(TKwReport* Report, QObject* parent = nullptr);

    TKwReport* Report() const { return m_report; }
    QUndoStack* UndoStack() { return &m_stack; }

    // Runs Apply; when the definition differs afterwards, the change is recorded under Name.
    // Returns whether anything changed. A change made inside another joins that one.
    bool Change(const QString& Name, const std::function<void()>& Apply);
    // Runs Apply, which makes Outside's change (and may change the definition too), and
    // records both as one step, even when the definition stayed the same. Not inside
    // another change.
    void ChangeOutside(const QString& Name, const std::function<void()>& Apply,
                       std::unique_ptr<TKwROutsideChange> Outside);

    void Undo() { m_stack.undo(); }
    void Redo() { m_stack.redo(); }

Q_SIGNALS:
    // The report is about to be loaded from a recorded definition.
    void AboutToReload();
    // The report was loaded from a recorded definition: every band and element was made
    // anew, so pointers into the old ones are gone.
    void Reloaded();

private:
    friend class ReportChangeCommand;
    void restore(const QByteArray& Definition);

    TKwReport* m_report;
    QUndoStack m_stack;
    int m_depth = 0;
};

} // namespace kw
