#pragma once

// The report the wizard's choices describe: the designer window runs the wizard and, when
// it completes, throws its report's bands away and builds new ones by fixed layout rules.

namespace kw {

class TfrmKwRWizard;
class TfrmReportDesigner;
class TKwReport;

// One row of the wizard's field list per field of each of the report's data sets; the
// fields of the first data set that are visible start checked.
void FillWizardLists(TfrmKwRWizard& Wizard, TKwReport& Report);

// Resets the report to a new one and, unless the wizard chose a blank report, adds the
// title, the captions and values of the checked fields, the page footer, the groups and the
// calculations. PrintableWidth is the width of the page between its margins in screen
// pixels.
void GenerateWizardReport(TKwReport& Report, const TfrmKwRWizard& Wizard, int PrintableWidth);

// The wizard command of the designer window: after the question about unsaved changes, the
// wizard runs, and a completed run replaces the report in one undo step. Returns whether
// the report was replaced.
bool RunReportWizard(TfrmReportDesigner& Window);

} // namespace kw
