#include "ReportUndo.h"

#include "platform/classes/StreamText.h"
#include "report/KwRBase.h"

#include <QBuffer>
#include <QUndoCommand>

namespace kw {

QByteArray ReportDefinition(TKwReport* Report) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Report->SaveReportToStream(buffer);
    return buffer.data();
}

QString DefinitionText(const QByteArray& Definition) {
    // The component stream starts at its signature, after the header text and the resource
    // header.
    const qsizetype start = Definition.indexOf("TPF0");
    return start < 0 ? QString() : ObjectBinaryToText(Definition.mid(start));
}

class ReportChangeCommand : public QUndoCommand {
public:
    ReportChangeCommand(TKwRChangeStack* Changes, const QString& Name, QByteArray Before,
                        QByteArray After, std::unique_ptr<TKwROutsideChange> Outside = nullptr)
        : QUndoCommand(Name), m_changes(Changes), m_before(std::move(Before)),
          m_after(std::move(After)), m_outside(std::move(Outside)) {}
    void undo() override {
        if (m_outside)
            m_outside->Undo();
        if (!m_outside || m_before != m_after)
            m_changes->restore(m_before);
    }
    void redo() override {
        // The first redo is the push: the change has been made already.
        if (m_pushed) {
            if (m_outside)
                m_outside->Redo();
            if (!m_outside || m_before != m_after)
                m_changes->restore(m_after);
        }
        m_pushed = true;
    }

private:
    TKwRChangeStack* m_changes;
    QByteArray m_before, m_after;
    std::unique_ptr<TKwROutsideChange> m_outside;
    bool m_pushed = false;
};

TKwRChangeStack::TKwRChangeStack(TKwReport* Report, QObject* parent)
    : QObject(parent), m_report(Report) {}

bool TKwRChangeStack::Change(const QString& Name, const std::function<void()>& Apply) {
    if (m_depth > 0) {
        Apply();
        return true;
    }
    const QByteArray before = ReportDefinition(m_report);
    ++m_depth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_depth};
    Apply();
    const QByteArray after = ReportDefinition(m_report);
    if (after == before)
        return false;
    m_stack.push(new ReportChangeCommand(this, Name, before, after));
    return true;
}

void TKwRChangeStack::ChangeOutside(const QString& Name, const std::function<void()>& Apply,
                                    std::unique_ptr<TKwROutsideChange> Outside) {
    const QByteArray before = ReportDefinition(m_report);
    ++m_depth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_depth};
    Apply();
    m_stack.push(new ReportChangeCommand(this, Name, before, ReportDefinition(m_report),
                                         std::move(Outside)));
}

void TKwRChangeStack::restore(const QByteArray& Definition) {
    QBuffer buffer;
    buffer.setData(Definition);
    buffer.open(QIODevice::ReadOnly);
    Q_EMIT AboutToReload();
    m_report->LoadReportFromStream(buffer);
    Q_EMIT Reloaded();
}

} // namespace kw
