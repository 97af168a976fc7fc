#include "report/KwRBase.h"

#include "lang/KwLang.h"
#include "platform/classes/ClassErrors.h"
#include "platform/classes/Stream.h"
#include "platform/graphics/Canvas.h"

namespace kw {

TKwRBand::TKwRBand(TComponent* AOwner) : TKwRControl(AOwner) {
    SetHeight(100);
    if (auto* report = qobject_cast<TKwReport*>(AOwner))
        SetReport(report);
}

TKwRBand::~TKwRBand() {
    // The elements leave this band's list while it still exists.
    ClearControls();
    if (m_ownerReport)
        m_ownerReport->removeBand(this);
}

TDataSet* TKwRBand::Dataset() const {
    if (m_dataset)
        return m_dataset;
    return Report() ? Report()->DataSet() : nullptr;
}

void TKwRBand::SetDataset(TDataSet* Value) {
    if (Value && Report() && Value == Report()->DataSet())
        Value = nullptr;
    m_dataset = Value;
}

void TKwRBand::SetBandType(TBandType Value) {
    if (m_bandType == Value)
        return;
    m_bandType = Value;
    if (m_ownerReport && !IsLoading() && !m_ownerReport->IsLoading())
        m_ownerReport->SortBands();
}

TKwRControl* TKwRBand::Control(int Index) const {
    if (Index < 0 || Index >= ControlCount())
        return nullptr;
    return m_controls[std::size_t(Index)];
}

int TKwRBand::AddControl(const TPersistentClass& ControlClass) {
    if (!ControlClass.InheritsFrom(TKwRControl::staticMetaObject) ||
        ControlClass.InheritsFrom(TKwRBand::staticMetaObject))
        throw EComponentError(
            QStringLiteral("%1 is no report element class").arg(ControlClass.ClassName()));
    auto* control = static_cast<TKwRControl*>(ControlClass.Create(this));
    if (Report())
        control->SetDisplayName(Report()->UniqueDisplayName(control->DisplayName()));
    m_controls.push_back(control);
    control->m_parentBand = this;
    return ControlCount() - 1;
}

void TKwRBand::ClearControls() {
    while (!m_controls.empty())
        delete m_controls.back();
}

void TKwRBand::MoveControl(int From, int To) {
    if (From < 0 || From >= ControlCount() || To < 0 || To >= ControlCount() || From == To)
        return;
    TKwRControl* control = m_controls[std::size_t(From)];
    m_controls.erase(m_controls.begin() + From);
    m_controls.insert(m_controls.begin() + To, control);
}

void TKwRBand::GetChildren(const TGetChildProc& Proc, TComponent*) {
    const std::vector<TKwRControl*> controls = m_controls;
    for (TKwRControl* control : controls)
        Proc(control);
}

void TKwRBand::ReadState(TReader* Reader) {
    if (auto* report = qobject_cast<TKwReport*>(Reader->Parent())) {
        SetReport(report);
        if (m_ownerReport != report && report->BandCount() >= MaxReportBands)
            throw EReadError(QStringLiteral("The report has more than %1 bands; a report takes "
                                            "at most %1")
                                 .arg(MaxReportBands));
        if (m_ownerReport != report) {
            report->m_bands.push_back(this);
            m_ownerReport = report;
        }
    }
    TComponent::ReadState(Reader);
}

void TKwRBand::Paint(TCanvas* Canvas) {
    const QRect client(0, 0, Width(), Height());
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(BackColor());
    Canvas->FillRect(client);
    // A raised edge: light top and left, shadow bottom and right.
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetColor(clWhite);
    Canvas->MoveTo(0, Height() - 1);
    Canvas->LineTo(0, 0);
    Canvas->LineTo(Width() - 1, 0);
    Canvas->Pen()->SetColor(clGray);
    Canvas->LineTo(Width() - 1, Height() - 1);
    Canvas->LineTo(0, Height() - 1);
    if (OnDesignPaint)
        OnDesignPaint(this, Canvas, QRect(QPoint(0, 2), QPoint(Width() - 1, Height() - 2)));

    for (TKwRControl* control : m_controls)
        if (control->Visible())
            control->Paint(Canvas);

    const int bars = Report() ? std::max(1, Report()->BarNumber()) : 1;
    const int columns = Report() ? std::max(1, Report()->ColumnNumber()) : 1;
    const int barWidth = Width() / bars;
    Canvas->Pen()->SetColor(clGray);
    for (int i = 1; i < bars; ++i) {
        Canvas->MoveTo(i * barWidth, 0);
        Canvas->LineTo(i * barWidth, Height());
    }
    const bool columnBand = m_bandType == btColumnHeader || m_bandType == btGroupHeader ||
                            m_bandType == btDetail || m_bandType == btGroupFooter ||
                            m_bandType == btColumnFooter || m_bandType == btSubDetail;
    if (columns > 1 && columnBand) {
        const int space = Report()->ColumnSpace();
        const int columnWidth = (Width() - (columns - 1) * space) / (columns * bars);
        for (int bar = 0; bar < bars; ++bar) {
            const int left = bar * barWidth + columnWidth;
            const QRect hatched(left, 0, barWidth - columnWidth, Height());
            Canvas->Brush()->SetColor(clBtnShadow);
            Canvas->Brush()->SetStyle(bsBDiagonal);
            Canvas->FillRect(hatched);
            Canvas->Brush()->SetStyle(bsSolid);
            for (int column = 1; column < columns; ++column)
                Canvas->FillRect(QRect(bar * barWidth + column * (columnWidth + space) - space, 0,
                                       space + 1, Height()));
        }
        Canvas->Brush()->SetStyle(bsClear);
    }
}

} // namespace kw
