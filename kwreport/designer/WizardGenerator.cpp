#include "WizardGenerator.h"

#include "designer/DesignSurface.h"
#include "designer/ReportDesigner.h"
#include "designer/ReportWizard.h"
#include "lang/KwLang.h"
#include "lang/TextIds.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "print/KwPrntr.h"
#include "report/KwRBase.h"
#include "widgets/ExecDialog.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace kw {

namespace {

using Style = TfrmKwRWizard::TReportStyle;
enum TRole { roleHeading, roleCaption, roleData };

// The title, footer, group-header and calculation steps go on with the next step when one
// of them fails.
void ignoringErrors(const std::function<void()>& Step) {
    try {
        Step();
    } catch (const Exception&) {
    }
}

// Band heights always come with a stretching band.
void setBandHeight(TKwRBand* Band, int Height) {
    Band->SetHeight(Height);
    Band->SetStretch(true);
}

TKwRBand* bandOf(TKwReport& Report, TBandType Type, bool AddWhenMissing) {
    int index = Report.FindBand(Type);
    if (index < 0 && AddWhenMissing)
        index = Report.AddBand(Type, true);
    return Report.Bands(index);
}

void addFrameSides(TKwRFrame* Frame, TKwFrameType Sides) {
    Frame->SetFrameType(Frame->FrameType() | Sides);
}

// The look of an element in its role (heading, caption or data) for the chosen style.
void applyStyle(TKwRControl* Element, TRole Role, Style ReportStyle) {
    TFont* font = Element->Font();
    TKwRFrame* frame = Element->Frame();
    TFontStyles fontStyle;
    switch (ReportStyle) {
    case TfrmKwRWizard::rsStandard:
        font->SetColor(clBlack);
        if (Role != roleData)
            fontStyle = fsBold;
        if (Role == roleHeading) {
            addFrameSides(frame, ftBottom);
            frame->SetWidth(2);
        }
        break;
    case TfrmKwRWizard::rsExecutive:
        if (Role != roleData)
            fontStyle = fsBold;
        if (Role == roleHeading) {
            font->SetColor(clYellow);
            Element->SetBackColor(clTeal);
            Element->SetTransparent(false);
        } else if (Role == roleCaption) {
            font->SetColor(clNavy);
        }
        break;
    case TfrmKwRWizard::rsPresentative:
        if (Role != roleData)
            fontStyle = fsBold;
        if (Role == roleHeading) {
            font->SetColor(clMaroon);
            addFrameSides(frame, TKwFrameType(ftTop) | ftBottom);
            frame->SetWidth(2);
            frame->SetColor(clMaroon);
        }
        break;
    case TfrmKwRWizard::rsCorporative:
        if (Role == roleHeading) {
            fontStyle = TFontStyles(fsBold) | fsItalic;
            font->SetColor(clNavy);
            addFrameSides(frame, ftTop);
            frame->SetWidth(3);
            frame->SetColor(clNavy);
        } else if (Role == roleCaption) {
            fontStyle = fsItalic;
            font->SetColor(clNavy);
        }
        break;
    }
    font->SetStyle(fontStyle);
    if (Role == roleHeading) {
        font->SetSize(14);
        Element->SetHeight(35);
    }
}

// The display format of a field's values by its type.
QString formatOf(TFieldType Type) {
    switch (Type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
        return QStringLiteral("@C ");
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftBCD:
    case ftAutoInc:
        return QStringLiteral("@N ");
    case ftCurrency:
        return QStringLiteral("@N @CT ");
    case ftDate:
        return QStringLiteral("@D @DS ");
    case ftTime:
        return QStringLiteral("@T @TS ");
    case ftDateTime:
        return QStringLiteral("@D @DS @T @TS ");
    default:
        return {};
    }
}

// The width of Letters letters "W" in the report's font with bold, italic and underline.
int columnWidth(TKwReport& Report, int Letters) {
    TBitmap bitmap(1, 1);
    TCanvas* canvas = bitmap.Canvas();
    canvas->SetFont(Report.Font());
    canvas->Font()->SetStyle(TFontStyles(fsBold) | fsItalic | fsUnderline);
    const int width = canvas->TextWidth(QString(Letters, QLatin1Char('W')));
    return width > 0 ? width : Letters;
}

// The report title: a heading across the page.
void addTitle(TKwReport& Report, Style ReportStyle, int W) {
    TKwRBand* title = bandOf(Report, btReportTitle, true);
    auto* label = title->AddControl<TKwRLabel>();
    label->SetBounds(2, 1, W - 4, label->Height());
    label->SetDisplayName(QStringLiteral("<Report title>"));
    applyStyle(label, roleHeading, ReportStyle);
    if (ReportStyle != TfrmKwRWizard::rsStandard)
        label->SetAlignment(taCenter);
    label->SetStretch(true);
    label->SetWordWrap(false);
    setBandHeight(title, label->Height() + 2);
}

// A caption and a value per checked field: side by side under captions in the page header
// for a columnar report, one under the other in the detail band for a tabular one. Returns
// whether a field was placed.
bool addFields(TKwReport& Report, const TfrmKwRWizard& Wizard) {
    const bool columnar = Wizard.ReportType() == TfrmKwRWizard::rtColumnar;
    const Style reportStyle = Wizard.ReportStyle();
    TKwRBand* detail = bandOf(Report, btDetail, true);
    TKwRBand* captionBand = columnar ? bandOf(Report, btPageHeader, true) : detail;
    bool placed = false;
    int p = 0;
    for (int row = 0; row < Wizard.lvFields->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = Wizard.lvFields->topLevelItem(row);
        TField* field = Wizard.RowField(row);
        if (item->checkState(TfrmKwRWizard::fcDataSet) != Qt::Checked || !field)
            continue;
        auto* label = captionBand->AddControl<TKwRLabel>();
        const int size = item->text(TfrmKwRWizard::fcLength).toInt();
        const int w = columnWidth(Report, size == 0 ? 10 : size);
        int h;
        if (columnar) {
            label->SetBounds(p + 5, 0, w, label->Height());
            label->SetAlignment(field->Alignment());
            h = label->Height();
        } else {
            label->SetLeft(2);
            label->SetTop(p);
            h = p;
            label->SetAlignment(taRightJustify);
        }
        if (reportStyle == TfrmKwRWizard::rsPresentative)
            addFrameSides(label->Frame(), ftBottom);
        label->SetDisplayName(field->DisplayLabel());
        applyStyle(label, roleCaption, reportStyle);
        label->SetStretch(true);
        label->SetWordWrap(false);
        setBandHeight(captionBand, h + 2);

        auto* value = detail->AddControl<TKwRExpression>();
        value->SetWidth(w);
        int v;
        if (columnar) {
            value->SetLeft(p + 5);
            value->SetTop(0);
            p += value->Width() + 5;
            v = value->Height();
        } else {
            value->SetLeft(60);
            value->SetTop(p);
            v = value->Height() + p + 5;
            p = v;
        }
        value->SetExpression(field->DataSet()->Name() + QLatin1Char('.') + field->FieldName());
        value->SetAlignment(field->Alignment());
        value->SetFormat(formatOf(field->DataType()));
        applyStyle(value, roleData, reportStyle);
        value->SetStretch(false);
        value->SetWordWrap(false);
        setBandHeight(detail, v);
        placed = true;
    }
    return placed;
}

// Rules above and below the rows for the styles that draw them.
void addRules(TKwRBand* Band, const TfrmKwRWizard& Wizard, int W) {
    if (Wizard.ReportType() == TfrmKwRWizard::rtTabular &&
        Wizard.ReportStyle() == TfrmKwRWizard::rsPresentative)
        Band->AddControl<TKwRLine>()->SetBounds(2, 1, W - 4, 2);
    Band->AddControl<TKwRLine>()->SetBounds(2, Band->Height() + 1, W - 4, 2);
    setBandHeight(Band, Band->Height() + 5);
}

// The date and the page number (with the page count for two styles) in the page footer.
void addPageFooter(TKwReport& Report, Style ReportStyle, int W) {
    TKwRBand* footer = bandOf(Report, btPageFooter, true);
    auto sysData = [&](TKwRSysDataType Type, int Left) {
        auto* element = footer->AddControl<TKwRSysData>();
        element->SetSysData(Type);
        element->SetBounds(Left, 1, 100, element->Height());
        return element;
    };
    if (ReportStyle != TfrmKwRWizard::rsExecutive) {
        TKwRSysData* date = sysData(sdDate, 2);
        date->SetFormat(QStringLiteral("@D @DS "));
        applyStyle(date, roleData, ReportStyle);
    }
    const int pageNoLeft[] = {W - 100 - 2, (W - 100) / 2, W / 2 - 100 - 2, W - 200 - 4};
    TKwRSysData* pageNo = sysData(sdPageNo, pageNoLeft[ReportStyle]);
    applyStyle(pageNo, roleData, ReportStyle);
    pageNo->SetAlignment(ReportStyle == TfrmKwRWizard::rsExecutive ? taCenter : taRightJustify);
    const int h = pageNo->Height();
    if (ReportStyle == TfrmKwRWizard::rsPresentative ||
        ReportStyle == TfrmKwRWizard::rsCorporative) {
        TKwRSysData* pageCount = sysData(
            sdPageCount, ReportStyle == TfrmKwRWizard::rsPresentative ? W / 2 + 2 : W - 100 - 2);
        applyStyle(pageCount, roleData, ReportStyle);
    }
    setBandHeight(footer, h + 2);
}

// A group header and footer on Expression; the header shows the group's value.
void addGroup(TKwReport& Report, const QString& Expression, Style ReportStyle, int W) {
    int headerIndex = -1, footerIndex = -1;
    Report.AddGroup(headerIndex, footerIndex, Expression, 0, false, false);
    TKwRBand* header = Report.Bands(headerIndex);
    setBandHeight(Report.Bands(footerIndex), 1);
    ignoringErrors([&] {
        auto* label = header->AddControl<TKwRLabel>();
        label->SetBounds(2, 1, 150, label->Height());
        label->SetDisplayName(LoadLangString(Report.CurrentLanguage(), text::ExpressionLabel));
        applyStyle(label, roleHeading, ReportStyle);
        if (ReportStyle != TfrmKwRWizard::rsStandard)
            label->SetAlignment(taRightJustify);
        label->SetStretch(true);
        label->SetWordWrap(false);
        const int h = label->Height();
        auto* value = header->AddControl<TKwRExpression>();
        // The value takes the rest of the line: an element's own small width would cut
        // the group's value, or print a number as #### in the heading's large font.
        value->SetBounds(165, 1, std::max(value->Width(), W - 165 - 2), value->Height());
        value->SetExpression(Expression);
        applyStyle(value, roleHeading, ReportStyle);
        value->SetStretch(false);
        value->SetWordWrap(false);
        setBandHeight(header, h);
        setBandHeight(header, h + 2);
    });
}

// A running calculation per filled row of the grid, in the band its reset names.
void addCalculations(TKwReport& Report, const TfrmKwRWizard& Wizard, int W) {
    const QTableWidget* grid = Wizard.sgCalculate;
    for (int row = 1; row < grid->rowCount(); ++row) {
        auto cell = [&](int Column) {
            const QTableWidgetItem* item = grid->item(row, Column);
            return item ? item->text() : QString();
        };
        const QString x = cell(TfrmKwRWizard::ccExpression), c = cell(TfrmKwRWizard::ccCalcType),
                      r = cell(TfrmKwRWizard::ccResetBy);
        if (x.trimmed().isEmpty() && c.trimmed().isEmpty() && r.trimmed().isEmpty())
            continue;
        const int calcType = Wizard.cbCalcType->findText(c, Qt::MatchExactly);
        // A row without one of the six calculation methods has nothing to calculate.
        if (calcType < 0)
            continue;
        ignoringErrors([&] {
            TKwRBand* band = nullptr;
            TKwRCalculation::TResetType resetType;
            switch (Wizard.cbResetBy->findText(r, Qt::MatchExactly)) {
            case 0:
                band = bandOf(Report, btReportSummary, true);
                resetType = TKwRCalculation::rtEndReport;
                break;
            case 1:
                band = bandOf(Report, btPageFooter, true);
                resetType = TKwRCalculation::rtEndPage;
                break;
            default:
                for (TKwRBand* candidate : Report.BandList())
                    if (candidate->BandType() == btGroupFooter && candidate->Expression() == r) {
                        band = candidate;
                        break;
                    }
                if (!band)
                    band = Report.Bands(Report.BandCount() - 1);
                resetType = TKwRCalculation::rtEndGroup;
                break;
            }
            auto* value = band->AddControl<TKwRExpression>();
            // As wide as the line, so that a total is never cut to ####.
            value->SetBounds(10, 1, std::max(value->Width(), W - 20), value->Height());
            value->SetExpression(x);
            value->Calculation()->SetResetGroup(r);
            value->Calculation()->SetResetType(resetType);
            value->Calculation()->SetCalcType(TCalcType(calcType));
            applyStyle(value, roleHeading, Wizard.ReportStyle());
            value->SetStretch(false);
            value->SetWordWrap(false);
            setBandHeight(band, value->Height());
            setBandHeight(band, band->Height() + 2);
        });
    }
}

} // namespace

void FillWizardLists(TfrmKwRWizard& Wizard, TKwReport& Report) {
    Report.CollectDataSets();
    bool first = true;
    for (TDataSet* dataSet : Report.DataSets()) {
        if (!dataSet)
            continue;
        for (const auto& field : dataSet->Fields())
            Wizard.AddField(dataSet->Name(), field.get(), first && field->Visible());
        first = false;
    }
}

void GenerateWizardReport(TKwReport& Report, const TfrmKwRWizard& Wizard, int PrintableWidth) {
    const int W = PrintableWidth;
    Report.NewReport();
    if (Wizard.ReportType() == TfrmKwRWizard::rtBlank)
        return;
    const Style reportStyle = Wizard.ReportStyle();
    ignoringErrors([&] { addTitle(Report, reportStyle, W); });
    setBandHeight(bandOf(Report, btPageHeader, true), 5);
    const bool placed = addFields(Report, Wizard);
    if (reportStyle != TfrmKwRWizard::rsStandard)
        if (TKwRBand* last = bandOf(Report, placed ? btDetail : btReportTitle, false))
            addRules(last, Wizard, W);
    ignoringErrors([&] { addPageFooter(Report, reportStyle, W); });
    for (int level = 1; level <= 3; ++level)
        if (const QString group = Wizard.GroupExpression(level); !group.isEmpty())
            addGroup(Report, group, reportStyle, W);
    addCalculations(Report, Wizard, W);
}

bool RunReportWizard(TfrmReportDesigner& Window) {
    if (!Window.MayLeaveReport())
        return false;
    TKwReport* report = Window.Report();
    const TKwRLangID language = report->CurrentLanguage();
    TfrmKwRWizard wizard(language, &Window);
    FillWizardLists(wizard, *report);
    ExecDialog(wizard);
    if (wizard.Aborted())
        return false;
    const TKwRPrinter* printer = report->PrinterSetting();
    const int width =
        printer->GetPageWidth() - printer->GetLeftMargin() - printer->GetRightMargin();
    Window.Surface()->ChangeStructure(LoadLangString(language, text::HintNewReportWithWizard), [&] {
        GenerateWizardReport(*report, wizard, width);
        report->SetReportState(rstDesigning);
    });
    Window.SetFileName(QString());
    return true;
}

} // namespace kw
