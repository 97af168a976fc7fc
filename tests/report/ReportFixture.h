#pragma once

// Shared helpers of the banded-report tests: small in-memory data sets, the text and
// figure records of generated pages, and an object that logs report events.

#include "PageTexts.h"
#include "report/KwRBase.h"

#include "platform/data/MemoryDataSet.h"
#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"

#include <QObject>
#include <QStringList>

#include <ostream>

#include <memory>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kw::test {

// The texts of one page (or every page with -1) in record order.
inline QStringList textsOf(const TKwPrintBaseComponent& report, int page = -1) {
    QStringList out;
    for (const PageText& t : pageTexts(report))
        if (page < 0 || t.page == page)
            out << t.text;
    return out;
}

// The first text record with exactly that text (page -1 when there is none).
inline PageText findText(const TKwPrintBaseComponent& report, const QString& text) {
    for (const PageText& t : pageTexts(report))
        if (t.text == text)
            return t;
    return PageText{{}, {}, -1};
}

// The records of one page picture.
inline std::vector<EmfRecord> pageRecords(const TKwPrintBaseComponent& report, int page) {
    return EmfRecordReader(report.Pages()[page]->Metafile()->Data()).Records();
}

// A data set of numbered records: N (1..count), Name ("Item N"), Grp (N divided by
// groupSize, so groups of groupSize records) and Amount (N * 1.5).
inline TMemoryDataSet* numbers(TComponent* owner, int count, int groupSize = 1000000,
                               const QString& name = QStringLiteral("Numbers")) {
    auto* data = new TMemoryDataSet(owner);
    data->SetName(name);
    data->AddField(QStringLiteral("N"), ftInteger);
    data->AddField(QStringLiteral("Name"), ftString);
    data->AddField(QStringLiteral("Grp"), ftInteger);
    data->AddField(QStringLiteral("Amount"), ftFloat);
    data->Open();
    for (int i = 1; i <= count; ++i)
        data->AppendRecord(
            {Variant::fromInteger(i), Variant::fromText(QStringLiteral("Item %1").arg(i)),
             Variant::fromInteger((i - 1) / groupSize + 1), Variant::fromReal(i * 1.5)});
    data->First();
    return data;
}

// A report owned by an owner that also owns its data sets, ready to generate without a
// progress window. The band list starts empty.
struct ReportSetup {
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>();
    TKwReport* report = new TKwReport(owner.get());

    ReportSetup() {
        report->SetName(QStringLiteral("Report1"));
        report->SetAnimatedStatus(false);
        report->ClearBands();
    }
    TKwRBand* band(TBandType type, int height = 30) {
        TKwRBand* b = report->Bands(report->AddBand(type, true));
        b->SetHeight(height);
        b->SetWidth(700);
        return b;
    }
    // An expression element at (left, top) of the band, 20 high.
    static TKwRExpression* expression(TKwRBand* band, const QString& text, int left = 0,
                                      int top = 0, int width = 150) {
        auto* e = band->AddControl<TKwRExpression>();
        e->SetExpression(text);
        e->SetBounds(left, top, width, 20);
        e->Frame()->SetWidth(0);
        e->SetStretch(false);
        e->SetWordWrap(false);
        return e;
    }
    static TKwRLabel* label(TKwRBand* band, const QString& text, int left = 0, int top = 0) {
        auto* l = band->AddControl<TKwRLabel>();
        l->SetDisplayName(text);
        l->SetBounds(left, top, 150, 20);
        l->Frame()->SetWidth(0);
        return l;
    }
};

// Logs the report's events; may abort after a given element.
class ReportEvents : public QObject {
    Q_OBJECT
public:
    QStringList entries;
    QString abortAfterControl; // display name
    std::function<void(int)> onBeginColumn;

    Q_INVOKABLE void BeforeBand(QObject*, kw::TKwRControl* cntrl) {
        entries
            << QStringLiteral("before band %1").arg(int(static_cast<TKwRBand*>(cntrl)->BandType()));
    }
    Q_INVOKABLE void AfterBand(QObject*, kw::TKwRControl* cntrl, bool& Abort) {
        Abort = true; // not consulted
        entries
            << QStringLiteral("after band %1").arg(int(static_cast<TKwRBand*>(cntrl)->BandType()));
    }
    Q_INVOKABLE void BeforeControl(QObject*, kw::TKwRControl* cntrl) {
        entries << QStringLiteral("before %1").arg(cntrl->DisplayName());
    }
    Q_INVOKABLE void AfterControl(QObject*, kw::TKwRControl* cntrl, bool& Abort) {
        entries << QStringLiteral("after %1").arg(cntrl->DisplayName());
        if (cntrl->DisplayName() == abortAfterControl)
            Abort = true;
    }
    Q_INVOKABLE void BeginColumn(QObject*, int Column) {
        entries << QStringLiteral("begin column %1").arg(Column);
        if (onBeginColumn)
            onBeginColumn(Column);
    }
    Q_INVOKABLE void EndColumn(QObject*, int Column) {
        entries << QStringLiteral("end column %1").arg(Column);
    }
};

} // namespace kw::test
