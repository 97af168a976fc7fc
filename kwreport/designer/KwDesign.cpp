#include "KwDesign.h"

#include "designer/ReportDesigner.h"
#include "platform/classes/Registry.h"
#include "widgets/ExecDialog.h"

#include <QPointer>

namespace kw {

// ---------------------------------------------------------------------------------------
// TKwRDOptions

const QString TKwRDOptions::RegistryKey =
    QStringLiteral("\\SOFTWARE\\Veltrona\\KwReport\\Designer");

void TKwRDOptions::Assign(TPersistent* Source) {
    if (auto* other = qobject_cast<TKwRDOptions*>(Source)) {
        m_displayGrid = other->m_displayGrid;
        m_snapToGrid = other->m_snapToGrid;
        m_gridSizeX = other->m_gridSizeX;
        m_gridSizeY = other->m_gridSizeY;
        m_showBandTitle = other->m_showBandTitle;
        m_flat = other->m_flat;
        m_alignmentGuides = other->m_alignmentGuides;
        return;
    }
    TPersistent::Assign(Source);
}

void TKwRDOptions::LoadFromRegistry() {
    TRegistry registry;
    registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(RegistryKey, true))
        return;
    auto readBool = [&](const QString& name, bool& value) {
        if (registry.ValueExists(name))
            value = registry.ReadBool(name);
    };
    auto readInt = [&](const QString& name, int& value) {
        if (registry.ValueExists(name))
            value = registry.ReadInteger(name);
    };
    readBool(QStringLiteral("DisplayGrid"), m_displayGrid);
    readBool(QStringLiteral("SnapToGrid"), m_snapToGrid);
    readInt(QStringLiteral("GridSizeX"), m_gridSizeX);
    readInt(QStringLiteral("GridSizeY"), m_gridSizeY);
    readBool(QStringLiteral("ShowBandTitle"), m_showBandTitle);
    readBool(QStringLiteral("Flat"), m_flat);
    readBool(QStringLiteral("AlignmentGuides"), m_alignmentGuides);
}

void TKwRDOptions::SaveToRegistry() const {
    TRegistry registry;
    registry.SetRootKey(TRegistry::HKEY_LOCAL_MACHINE);
    registry.OpenKey(RegistryKey, true);
    registry.WriteBool(QStringLiteral("DisplayGrid"), m_displayGrid);
    registry.WriteBool(QStringLiteral("SnapToGrid"), m_snapToGrid);
    registry.WriteInteger(QStringLiteral("GridSizeX"), m_gridSizeX);
    registry.WriteInteger(QStringLiteral("GridSizeY"), m_gridSizeY);
    registry.WriteBool(QStringLiteral("ShowBandTitle"), m_showBandTitle);
    registry.WriteBool(QStringLiteral("Flat"), m_flat);
    registry.WriteBool(QStringLiteral("AlignmentGuides"), m_alignmentGuides);
}

// ---------------------------------------------------------------------------------------
// TKwRDesigner

TKwRDesigner::TKwRDesigner(TComponent* AOwner)
    : TComponent(AOwner), m_options(std::make_unique<TKwRDOptions>()) {
    m_options->LoadFromRegistry();
}

TKwRDesigner::~TKwRDesigner() {
    // A destructor cannot pass a failure on: the options are then simply not kept.
    try {
        m_options->SaveToRegistry();
    } catch (...) {
    }
}

void TKwRDesigner::SetReport(TKwReport* Value) {
    if (m_report)
        m_report->RemoveFreeNotification(this);
    m_report = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TKwRDesigner::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_report) {
        m_report = nullptr;
        return;
    }
    if (Operation == opInsert && m_report) {
        if (auto* report = qobject_cast<TKwReport*>(AComponent))
            SetReport(report);
    }
}

TKwReport* TKwRDesigner::Execute() {
    if (!m_report)
        return nullptr;
    TKwReport* report = Report();
    report->SetReportState(rstDesigning);
    struct Idle {
        QPointer<TKwReport> report;
        ~Idle() {
            if (report)
                report->SetReportState(rstIdle);
        }
    } idle{report};
    report->CollectDataSets();
    TfrmReportDesigner window(this);
    ExecDialog(window);
    return Report();
}

void DesignReport(TKwReport* Report) {
    TKwRDesigner designer;
    designer.SetReport(Report);
    designer.Execute();
}

} // namespace kw
