// Report definition files: the bytes of the file, round trips of every element class,
// damaged files, and the band list operations the designer and the files rely on.

#include "ReportFixture.h"

#include "TestSupport.h"
#include "platform/classes/ClassErrors.h"
#include "platform/classes/Stream.h"
#include "platform/classes/StreamText.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace kw {
namespace {

using test::ReportSetup;

QByteArray saved(TKwReport* report) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    report->SaveReportToStream(buffer);
    return buffer.data();
}

void load(TKwReport* report, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    report->LoadReportFromStream(buffer);
}

// The band types of a report, in list order.
std::vector<int> bandTypes(const TKwReport& report) {
    std::vector<int> out;
    for (TKwRBand* band : report.BandList())
        out.push_back(int(band->BandType()));
    return out;
}

// A report with every element class and the settings that are easy to lose.
void buildSample(ReportSetup& s) {
    auto* data = test::numbers(s.owner.get(), 3);
    s.report->SetDataSet(data);
    s.report->SetColumnNumber(2);
    s.report->SetColumnSpace(12);
    s.report->KwProperty()->SetTitle(QStringLiteral("Sample"));
    auto* variable = s.report->Variables()->Add();
    variable->SetName(QStringLiteral("Total"));
    variable->SetExpression(QStringLiteral("Amount"));
    variable->Calculation()->SetCalcType(ctSum);
    int header, footer;
    s.report->AddGroup(header, footer, QStringLiteral("Grp"), 40, true, false);
    auto* title = s.band(btReportTitle);
    ReportSetup::label(title, QStringLiteral("Title \u00e9\u00e8 'quoted'"))->SetAngle(90);
    auto* detail = s.band(btDetail);
    auto* e = ReportSetup::expression(detail, QStringLiteral("Name"));
    e->Calculation()->SetResetType(rtEndGroup);
    e->Calculation()->SetResetGroup(QStringLiteral("Grp"));
    auto* light = e->HighLights()->Add();
    light->SetExpression(QStringLiteral("N > 1"));
    light->SetColor(clAqua);
    e->Comments()->Add(QStringLiteral("a note"));
    auto* sys = detail->AddControl<TKwRSysData>();
    sys->SetSysData(sdPageNo);
    auto* rect = detail->AddControl<TKwRRectangle>();
    rect->SetLineStyle(lsDouble);
    rect->SetRectangleType(rtRoundSquare);
    detail->AddControl<TKwRRectangle>();
    detail->AddControl<TKwRLine>()->SetLineType(ltVCenter);
    detail->AddControl<TKwREllipse>()->SetEllipseType(etCircle);
    auto* image = detail->AddControl<TKwRImage>();
    image->SetExpression(QStringLiteral("Numbers.Picture"));
    image->SetCenter(true);
    detail->AddControl<TKwRichText>()->SetFileName(QStringLiteral("notes.rtf"));
}

TEST(ReportDefinitionFile, HeaderResourceAndStreamAreLaidOutByteForByte) {
    ReportSetup s;
    s.report->NewReport();
    const QByteArray bytes = saved(s.report);
    // The header text is the product title and version.
    const QByteArray title = KwProductTitleAndVersion().toLatin1();
    ASSERT_TRUE(title.startsWith(s.report->ProductTitle().toLatin1() + " Version "));
    const qint32 n = qFromLittleEndian<qint32>(bytes.constData());
    ASSERT_EQ(n, title.size());
    EXPECT_EQ(bytes.mid(4, n), title);
    // The definitions the command-line tool builds from their text form carry it too.
    const QByteArray built =
        test::readFile(test::binaryPath(QStringLiteral("data/reports/SimpleLst.kwr")));
    EXPECT_EQ(built.mid(4, qFromLittleEndian<qint32>(built.constData())), title);
    const QByteArray resource("\xFF\x0A\x00TKWREPORT\x00\x30\x10", 15);
    EXPECT_EQ(bytes.mid(4 + n, 15), resource);
    const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + 4 + n + 15);
    const QByteArray stream = bytes.mid(4 + n + 19);
    EXPECT_EQ(size, quint32(stream.size()));
    EXPECT_TRUE(stream.startsWith("TPF0"));
    // A band: no name, then its properties in the published order.
    const QString text = ObjectBinaryToText(stream);
    const qsizetype at = text.indexOf(QStringLiteral("  object TKwRBand\n"));
    ASSERT_GE(at, 0);
    QStringList names;
    for (const QString& line : text.mid(at).split(QLatin1Char('\n')).mid(1)) {
        if (line.startsWith(QLatin1String("  end")))
            break;
        if (line.startsWith(QLatin1String("    ")) && !line.startsWith(QLatin1String("     ")))
            names << line.trimmed().section(QLatin1Char(' '), 0, 0);
    }
    QStringList expected = {"Left", "Top", "Width", "Height"};
    for (const char* frame : {"Frame.Color", "Frame.FrameType", "Frame.BackColor", "Frame.PicType"})
        if (names.contains(QLatin1String(frame)))
            expected << QLatin1String(frame);
    expected << "Alignment"
             << "Transparent"
             << "BrushStyle"
             << "HighLights"
             << "ObjectPosition"
             << "BackColor"
             << "LinkedBand"
             << "BandType"
             << "Stretch"
             << "NewPage"
             << "ReprintHeader";
    EXPECT_EQ(names, expected);
}

TEST(ReportDefinitionFile, EveryElementClassSurvivesASaveAndLoad) {
    ReportSetup s;
    buildSample(s);
    const QByteArray first = saved(s.report);

    ReportSetup other;
    auto* data = test::numbers(other.owner.get(), 1);
    load(other.report, first);
    EXPECT_EQ(bandTypes(*other.report), bandTypes(*s.report));
    EXPECT_EQ(other.report->DataSet(), data);
    EXPECT_EQ(other.report->Name(), QStringLiteral("Report1"));
    EXPECT_EQ(other.report->ColumnSpace(), 12);
    EXPECT_EQ(other.report->Variables()->Count(), 1);
    TKwRBand* detail = other.report->Bands(other.report->FindBand(btDetail));
    ASSERT_EQ(detail->ControlCount(), 8);
    for (TKwRControl* control : detail->Controls()) {
        EXPECT_EQ(control->Band(), detail);
        EXPECT_EQ(control->Report(), other.report);
        EXPECT_EQ(control->Owner(), detail);
    }
    EXPECT_EQ(qobject_cast<TKwRShape*>(detail->Control(2))->LineStyle(), lsDouble);
    EXPECT_EQ(qobject_cast<TKwRShape*>(detail->Control(3))->LineStyle(), lsSingle);
    EXPECT_EQ(qobject_cast<TKwRExpression*>(detail->Control(0))->HighLights()->Count(), 1);
    EXPECT_EQ(detail->Dataset(), data);
    EXPECT_EQ(detail->OwnDataset(), nullptr);
    // What is read writes the same bytes again.
    EXPECT_EQ(saved(other.report), first);
}

TEST(ReportDefinitionFile, FilesAreReadInFileOrderWhateverTheHeader) {
    ReportSetup s;
    buildSample(s);
    // Out of sort order on purpose: the summary first.
    s.report->AddBand(btReportSummary, true);
    std::vector<TKwRBand*> reordered;
    QByteArray bytes = saved(s.report);
    // The header text is skipped whatever its length, also 0.
    const qint32 n = qFromLittleEndian<qint32>(bytes.constData());
    QByteArray empty = bytes;
    empty.remove(0, 4 + n);
    empty.prepend(QByteArray(4, '\0'));
    ReportSetup other;
    test::numbers(other.owner.get(), 1);
    load(other.report, empty);
    EXPECT_EQ(bandTypes(*other.report), bandTypes(*s.report));
}

TEST(ReportDefinitionFile, DamagedFilesRaiseAndLeaveTheReportAsItWas) {
    ReportSetup s;
    buildSample(s);
    const QByteArray good = saved(s.report);
    const qint32 n = qFromLittleEndian<qint32>(good.constData());

    QByteArray wrongClass = good;
    const qsizetype at = wrongClass.indexOf("TKwREllipse");
    ASSERT_GT(at, 0);
    wrongClass.replace(at, 11, "TKwRElliqse");
    QByteArray badResource = good;
    badResource[4 + n] = char(0xFE);
    QByteArray negative = good;
    qToLittleEndian<qint32>(-5, negative.data());

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"class", wrongClass},
        {"resource", badResource},
        {"header length", negative},
        {"truncated", good.left(good.size() - 40)},
        {"truncated header", good.left(3)},
    };
    for (const Case& c : cases) {
        ReportSetup target;
        target.report->NewReport();
        target.report->Bands(0)->SetHeight(77);
        const std::vector<int> before = bandTypes(*target.report);
        try {
            load(target.report, c.bytes);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EClassNotFound& e) {
            EXPECT_STREQ(c.name, "class");
            EXPECT_EQ(e.Message(), QStringLiteral("Class TKwRElliqse not found"));
        } catch (const EFilerError&) {
            EXPECT_STRNE(c.name, "class");
        }
        EXPECT_EQ(bandTypes(*target.report), before) << c.name;
        EXPECT_EQ(target.report->Bands(0)->Height(), 77) << c.name;
        for (TKwRBand* band : target.report->BandList())
            EXPECT_EQ(band->Owner(), target.report);
    }
}

// A value the property cannot take is refused with the property and the element named.
TEST(ReportDefinitionFile, InvalidPropertyValueNamesThePropertyAndTheElement) {
    ReportSetup source;
    source.report->NewReport();
    auto* box = source.band(btDetail)->AddControl<TKwRRectangle>();
    box->SetName(QStringLiteral("rcOrderBox"));
    box->SetLineStyle(lsDouble);
    QByteArray bytes = saved(source.report);
    ASSERT_EQ(bytes.count("lsDouble"), 1);
    bytes.replace("lsDouble", "lsTriple");
    ReportSetup target;
    target.report->NewReport();
    try {
        load(target.report, bytes);
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Invalid property value for LineStyle of rcOrderBox"));
    }
}

// Definitions that would make more bars, columns or bands than a report takes are refused
// when read, with the count named, and leave the report as it was; an invalid property
// value names the property.
TEST(ReportDefinitionFile, UnreasonableDefinitionsAreRefused) {
    struct Case {
        const char* name;
        std::function<void(TKwReport*)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"bars", [](TKwReport* r) { r->SetBarNumber(1000000); }, "1000000 bars"},
        {"columns", [](TKwReport* r) { r->SetColumnNumber(MaxReportColumns + 1); }, "columns"},
        {"bands",
         [](TKwReport* r) {
             for (int i = 0; i < MaxReportBands; ++i)
                 r->AddBand(btReportSummary, true);
         },
         "bands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportSetup source;
        source.report->NewReport();
        c.change(source.report);
        const QByteArray bytes = saved(source.report);
        ReportSetup target;
        target.report->NewReport();
        const std::vector<int> before = bandTypes(*target.report);
        try {
            load(target.report, bytes);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message)))
                << e.Message().toStdString();
        }
        EXPECT_EQ(bandTypes(*target.report), before);
        EXPECT_EQ(target.report->BarNumber(), 1);
    }

    ReportSetup bad;
    bad.report->NewReport();
    auto* label = bad.report->Bands(0)->AddControl<TKwRLabel>();
    label->SetDisplayName(QStringLiteral("Heading"));
    QString text = ObjectBinaryToText(WriteComponentToBytes(bad.report));
    // The label's value (the last one written; the band has one too).
    const qsizetype at = text.lastIndexOf(QStringLiteral("ObjectPosition = opDesigned"));
    ASSERT_GT(at, 0);
    text.replace(at, 27, QStringLiteral("ObjectPosition = opNowhere"));
    ReportSetup target;
    try {
        ReadComponentFromBytes(ObjectTextToBinary(text), target.report);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ObjectPosition")))
            << e.Message().toStdString();
    }
}

TEST(ReportDefinitionFile, TextFormReadsBackToTheSameStream) {
    ReportSetup s;
    buildSample(s);
    const QByteArray stream = WriteComponentToBytes(s.report);
    // Floats without decimals come back as integers; read, both write the same stream.
    ReportSetup other;
    test::numbers(other.owner.get(), 1);
    ReadComponentFromBytes(ObjectTextToBinary(ObjectBinaryToText(stream)), other.report);
    EXPECT_EQ(WriteComponentToBytes(other.report), stream);
    // Strings joined across lines, and errors that name their line.
    const QString joined =
        QStringLiteral("object A: TKwReport\n  KwProperty.Title = 'ab' +\n    'c'#39\nend\n");
    EXPECT_EQ(ObjectBinaryToText(ObjectTextToBinary(joined)),
              QStringLiteral("object A: TKwReport\n  KwProperty.Title = 'abc'''\nend\n"));
    try {
        ObjectTextToBinary(QStringLiteral("object A: TKwReport\n  ColumnSpace = ?\nend\n"));
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Line 2: ")))
            << e.Message().toStdString();
    }
}

TEST(ReportDefinitionFile, SavingReplacesTheFileOnlyWhenComplete) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.kwr"));
    ReportSetup s;
    buildSample(s);
    s.report->SaveReportToFile(path);
    const QByteArray first = test::readFile(path);
    EXPECT_EQ(first, saved(s.report));
    s.report->SetColumnSpace(3);
    s.report->SaveReportToFile(path);
    EXPECT_NE(test::readFile(path), first);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.kwr"});
    // A folder that does not exist: the platform's file error, nothing written.
    EXPECT_THROW(s.report->SaveReportToFile(dir.filePath(QStringLiteral("no/such.kwr"))),
                 EFCreateError);
    EXPECT_THROW(s.report->LoadReportFromFile(dir.filePath(QStringLiteral("none.kwr"))),
                 EFOpenError);
    ReportSetup other;
    test::numbers(other.owner.get(), 1);
    other.report->LoadReportFromFile(path);
    EXPECT_EQ(other.report->ColumnSpace(), 3);
}

TEST(ReportBandList, BandsAreKeptInSortKeyOrder) {
    ReportSetup s;
    EXPECT_EQ(s.report->BandCount(), 0);
    for (TBandType type : {btPageFooter, btDetail, btReportSummary, btSubDetail, btPageHeader,
                           btReportTitle, btColumnFooter, btColumnHeader})
        s.report->AddBand(type, true);
    int h1, f1, h2, f2;
    s.report->AddGroup(h1, f1, QStringLiteral("Outer"), 0, false, false);
    s.report->AddGroup(h2, f2, QStringLiteral("Inner"), 0, false, true);
    std::vector<int> types = bandTypes(*s.report);
    EXPECT_EQ(types,
              (std::vector<int>{btReportTitle, btPageHeader, btColumnHeader, btGroupHeader,
                                btGroupHeader, btDetail, btSubDetail, btGroupFooter, btGroupFooter,
                                btColumnFooter, btPageFooter, btReportSummary}));
    // The inner group sits inside the outer one.
    EXPECT_EQ(s.report->Bands(h1)->Expression(), QStringLiteral("Outer"));
    EXPECT_EQ(s.report->Bands(h2)->Expression(), QStringLiteral("Inner"));
    EXPECT_EQ(s.report->Bands(7)->Expression(), QStringLiteral("Inner"));
    EXPECT_EQ(s.report->Bands(8)->Expression(), QStringLiteral("Outer"));
    EXPECT_TRUE(s.report->Bands(7)->NewPage());
    EXPECT_TRUE(s.report->Bands(h1)->IsGroup());
    EXPECT_EQ(s.report->FindBand(btDetail), 5);
    EXPECT_EQ(s.report->FindBand(KwR::btNone), -1);
    EXPECT_EQ(s.report->Bands(99), nullptr);
    TStringList groups;
    s.report->GetGroupList(true, groups);
    EXPECT_EQ(groups.Count(), 2);
    EXPECT_EQ(groups[0], QStringLiteral("Outer"));
    // Changing a type re-sorts; deleting frees the band and its elements.
    s.report->Bands(0)->SetBandType(btPageFooter);
    EXPECT_EQ(s.report->Bands(0)->BandType(), btPageHeader);
    s.report->DeleteBand(s.report->FindBand(btDetail));
    EXPECT_EQ(s.report->FindBand(btDetail), -1);
    EXPECT_EQ(s.report->BandCount(), 11);
    // Without InOrder a new band goes before the bands of its type.
    TKwRBand* first = s.report->Bands(s.report->FindBand(btSubDetail));
    const int index = s.report->AddBand(btSubDetail, false);
    EXPECT_EQ(s.report->Bands(index + 1), first);
    // A new report.
    TKwReport fresh;
    EXPECT_EQ(bandTypes(fresh), (std::vector<int>{btPageHeader, btDetail, btPageFooter}));
    EXPECT_TRUE(fresh.Bands(0)->NewPage());
    EXPECT_TRUE(fresh.Bands(2)->NewPage());
    EXPECT_EQ(fresh.Bands(1)->Height(), 100);
}

TEST(ReportBandList, DisplayNamesAndFieldNames) {
    ReportSetup s;
    s.report->SetDataSet(test::numbers(s.owner.get(), 1));
    auto* band = s.band(btDetail);
    EXPECT_EQ(band->AddControl<TKwRLabel>()->DisplayName(), QStringLiteral("Text"));
    EXPECT_EQ(band->AddControl<TKwRLabel>()->DisplayName(), QStringLiteral("Text1"));
    EXPECT_EQ(s.report->UniqueDisplayName(QStringLiteral("Text")), QStringLiteral("Text2"));
    EXPECT_EQ(s.report->UniqueDisplayName(QStringLiteral("Other")), QStringLiteral("Other"));
    s.report->CollectDataSets();
    TStringList fields;
    s.report->GetFieldNames(fields);
    EXPECT_EQ(fields.Text(),
              QStringLiteral("Numbers.N\r\nNumbers.Name\r\nNumbers.Grp\r\nNumbers.Amount\r\n"));
    // The registry lists the palette's eight classes with their hints.
    QStringList registered;
    for (const TKwRRegisterControl& r : RegisteredControls())
        registered << QStringLiteral("%1 %2").arg(r.ClassName).arg(r.HintIdent);
    EXPECT_EQ(registered, (QStringList{"TKwRLabel 1911", "TKwRExpression 1912", "TKwRSysData 1913",
                                       "TKwRImage 1914", "TKwRLine 1915", "TKwRRectangle 1916",
                                       "TKwREllipse 1917", "TKwRichText 1919"}));
    EXPECT_TRUE(FindClass(QStringLiteral("TKwRBand")));
    EXPECT_THROW(band->AddControl(classOf<TKwRBand>()), EComponentError);
}

} // namespace
} // namespace kw
