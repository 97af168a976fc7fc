// The display format dialog: the macro string it builds from its controls, the controls it
// sets from a string, its sample and its pages and panels.

#include "DialogTestSupport.h"
#include "designer/FormatForm.h"
#include "platform/core/FormatSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>

#include <gtest/gtest.h>

using namespace kw;

namespace {

// The user's settings the dialog starts from, the same on every machine.
struct UsSettings {
    FormatSettingsGuard guard;
    UsSettings() {
        FormatSettings settings;
        settings.DecimalSeparator = QLatin1Char('.');
        settings.ThousandSeparator = QLatin1Char(',');
        settings.DateSeparator = QLatin1Char('/');
        settings.TimeSeparator = QLatin1Char(':');
        settings.CurrencyString = QStringLiteral("$");
        settings.CurrencyFormat = 0;
        setFormatSettings(settings);
    }
};

struct BuildCase {
    const char* name;
    std::function<void(TfrmFormat&)> set;
    const char* expected;
};

} // namespace

TEST(FormatDialog, BuildsTheMacroStringFromTheControls) {
    UsSettings us;
    const BuildCase cases[] = {
        {"character, no change", [](TfrmFormat& f) { f.rbCharacter->setChecked(true); }, "@C "},
        {"character upper case, trimmed",
         [](TfrmFormat& f) {
             f.rbUpperCase->setChecked(true);
             f.cbTrim->setChecked(true);
         },
         "@C @U @T "},
        {"character proper case", [](TfrmFormat& f) { f.rbProperCase->setChecked(true); },
         "@C @P "},
        {"number with the system defaults", [](TfrmFormat& f) { f.rbNumber->setChecked(true); },
         "@N "},
        {"number: two decimals, separators, round by 0.01, currency sign by default",
         [](TfrmFormat& f) {
             f.rbNumber->setChecked(true);
             f.cbDefaultNumber->setChecked(false);
             f.cbDecimals->setCurrentIndex(2);
             f.cbNegatives->setCurrentIndex(1);
             f.edDecimalSeparator->setText(QStringLiteral("."));
             f.cbThousands->setChecked(true);
             f.edThousandSeparator->setText(QStringLiteral(","));
             f.cbRoundBy->setCurrentIndex(5);
             f.cbCurrencySign->setChecked(true);
         },
         "@N @ND2 @NN1 @NS. @NT, @NR0.01 @CT "},
        {"number: no thousands separator written when unchecked",
         [](TfrmFormat& f) {
             f.rbNumber->setChecked(true);
             f.cbDefaultNumber->setChecked(false);
             f.cbDecimals->setCurrentIndex(0);
             f.cbNegatives->setCurrentIndex(3);
             f.edDecimalSeparator->setText(QStringLiteral(","));
             f.cbRoundBy->setCurrentIndex(8);
         },
         "@N @ND0 @NN3 @NS, @NR10 "},
        {"scientific with the system defaults",
         [](TfrmFormat& f) {
             f.rbNumber->setChecked(true);
             f.cbScientific->setChecked(true);
         },
         "@N @NS "},
        {"blank if zero, leading zeros, own currency layout",
         [](TfrmFormat& f) {
             f.rbNumber->setChecked(true);
             f.cbBlankZero->setChecked(true);
             f.cbLeadingZeros->setChecked(true);
             f.cbCurrencySign->setChecked(true);
             f.cbDefaultCurrency->setChecked(false);
             f.edCurrencySymbol->setText(QStringLiteral("EUR"));
             f.cbCurrencyPosition1->setCurrentIndex(3);
             f.cbCurrencyPosition2->setCurrentIndex(15);
         },
         "@N @NB @NL @CT @CSEUR @CP3 @CN15 "},
        {"long date, no time",
         [](TfrmFormat& f) {
             f.rbDateTime->setChecked(true);
             f.cbDateType->setCurrentIndex(TfrmFormat::ftLong);
             f.cbTimeType->setCurrentIndex(TfrmFormat::ftNone);
         },
         "@D @DL "},
        {"short date and short time (the defaults)",
         [](TfrmFormat& f) { f.rbDateTime->setChecked(true); }, "@D @DS @T @TS "},
        {"custom date, long time",
         [](TfrmFormat& f) {
             f.rbDateTime->setChecked(true);
             f.cbDateType->setCurrentIndex(TfrmFormat::ftCustom);
             f.edDateSeparator->setText(QStringLiteral("."));
             f.cbDateOrder->setCurrentIndex(4);
             f.cbDateDay->setCurrentIndex(0);
             f.cbDateMonth->setCurrentIndex(3);
             f.cbDateYear->setCurrentIndex(2);
             f.cbDateDW->setCurrentIndex(1);
             f.edDWSeparator->setText(QStringLiteral(","));
             f.cbTimeType->setCurrentIndex(TfrmFormat::ftLong);
         },
         "@D @DR. @DO4 @DD0 @DM3 @DY2 @DW1 @DV, @T @TL "},
        {"custom 12-hour time without a date",
         [](TfrmFormat& f) {
             f.rbDateTime->setChecked(true);
             f.cbDateType->setCurrentIndex(TfrmFormat::ftNone);
             f.cbTimeType->setCurrentIndex(TfrmFormat::ftCustom);
             f.rbHour12->setChecked(true);
             f.edTimeSeparator->setText(QStringLiteral("."));
             f.edStringAM->setText(QStringLiteral("am"));
             f.edStringPM->setText(QStringLiteral("pm"));
             f.cbAMPMPosition->setCurrentIndex(0);
             f.cbTimeHour->setCurrentIndex(0);
             f.cbTimeMinute->setCurrentIndex(1);
             f.cbTimeSecond->setCurrentIndex(2);
         },
         "@T @T12 @TD. @TAam @TPpm @TI0 @TH0 @TM1 @TS2 "},
        {"neither date nor time",
         [](TfrmFormat& f) {
             f.rbDateTime->setChecked(true);
             f.cbDateType->setCurrentIndex(TfrmFormat::ftNone);
             f.cbTimeType->setCurrentIndex(TfrmFormat::ftNone);
         },
         ""},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmFormat form;
        c.set(form);
        EXPECT_EQ(form.BuildFormat(), QString::fromUtf8(c.expected));
        // The format edit shows the string as it is built.
        EXPECT_EQ(form.edFormat->text(), QString::fromUtf8(c.expected));
    }
}

namespace {

// What a parsed string sets, as one line: category, then the controls of that category.
QString stateOf(const TfrmFormat& f) {
    switch (f.Category()) {
    case 1:
        return QStringLiteral("character case=%1 trim=%2")
            .arg(f.rbUpperCase->isChecked()    ? "U"
                 : f.rbLowerCase->isChecked()  ? "L"
                 : f.rbProperCase->isChecked() ? "P"
                                               : "-")
            .arg(int(f.cbTrim->isChecked()));
    case 2:
        return QStringLiteral("number default=%1 dec=%2 neg=%3 sep='%4' th=%5'%6' round=%7 "
                              "blank=%8 lead=%9 sci=%10 cur=%11 curdef=%12 sym=%13 p=%14 n=%15")
            .arg(int(f.cbDefaultNumber->isChecked()))
            .arg(f.cbDecimals->currentText())
            .arg(f.cbNegatives->currentIndex())
            .arg(f.edDecimalSeparator->text())
            .arg(int(f.cbThousands->isChecked()))
            .arg(f.edThousandSeparator->text())
            .arg(f.cbRoundBy->currentText())
            .arg(int(f.cbBlankZero->isChecked()))
            .arg(int(f.cbLeadingZeros->isChecked()))
            .arg(int(f.cbScientific->isChecked()))
            .arg(int(f.cbCurrencySign->isChecked()))
            .arg(int(f.cbDefaultCurrency->isChecked()))
            .arg(f.edCurrencySymbol->text())
            .arg(f.cbCurrencyPosition1->currentIndex())
            .arg(f.cbCurrencyPosition2->currentIndex());
    case 3:
        return QStringLiteral("datetime date=%1 sep='%2' order=%3 d=%4 m=%5 y=%6 dw=%7 dv='%8' "
                              "time=%9 h24=%10 h12=%11 tsep='%12' am=%13 pm=%14 pos=%15 "
                              "h=%16 n=%17 s=%18")
            .arg(f.cbDateType->currentIndex())
            .arg(f.edDateSeparator->text())
            .arg(f.cbDateOrder->currentIndex())
            .arg(f.cbDateDay->currentIndex())
            .arg(f.cbDateMonth->currentIndex())
            .arg(f.cbDateYear->currentIndex())
            .arg(f.cbDateDW->currentIndex())
            .arg(f.edDWSeparator->text())
            .arg(f.cbTimeType->currentIndex())
            .arg(int(f.rbHour24->isChecked()))
            .arg(int(f.rbHour12->isChecked()))
            .arg(f.edTimeSeparator->text())
            .arg(f.edStringAM->text())
            .arg(f.edStringPM->text())
            .arg(f.cbAMPMPosition->currentIndex())
            .arg(f.cbTimeHour->currentIndex())
            .arg(f.cbTimeMinute->currentIndex())
            .arg(f.cbTimeSecond->currentIndex());
    default:
        return QStringLiteral("none");
    }
}

struct ParseCase {
    const char* format;
    const char* state;
    const char* rebuilt; // the string the dialog writes back
};

} // namespace

TEST(FormatDialog, ReadsAStringBackIntoTheControls) {
    UsSettings us;
    const ParseCase cases[] = {
        // An empty format keeps the defaults and the Character category.
        {"", "character case=- trim=0", "@C "},
        {"@C @U @T ", "character case=U trim=1", "@C @U @T "},
        // The first case macro in the formatter's order wins.
        {"@C @P @L ", "character case=L trim=0", "@C @L "},
        {"@C @L @U ", "character case=U trim=0", "@C @U "},
        {"@N @ND2 @NN1 @NS. @NT, @NR0.01 @CT ",
         "number default=0 dec=2 neg=1 sep='.' th=1',' round=0.01 blank=0 lead=0 sci=0 cur=1 "
         "curdef=1 sym=$ p=0 n=1",
         "@N @ND2 @NN1 @NS. @NT, @NR0.01 @CT "},
        // Negatives "(123)" read back as they were written.
        {"@N @ND0 @NN3 @NS, @NR10 ",
         "number default=0 dec=0 neg=3 sep=',' th=0',' round=10 blank=0 lead=0 sci=0 cur=0 "
         "curdef=1 sym=$ p=0 n=1",
         "@N @ND0 @NN3 @NS, @NR10 "},
        // Scientific alone: "@NS" is found first and gives a blank as decimal separator,
        // which turns the system defaults off.
        {"@N @NS ",
         "number default=0 dec=2 neg=1 sep=' ' th=0',' round=1 blank=0 lead=0 sci=1 cur=0 "
         "curdef=1 sym=$ p=0 n=1",
         "@N @ND2 @NN1 @NS  @NR1 @NS "},
        {"@N @NB @NL @CT @CSEUR @CP3 @CN15 ",
         "number default=1 dec=2 neg=1 sep='.' th=0',' round=1 blank=1 lead=1 sci=0 cur=1 "
         "curdef=0 sym=EUR p=3 n=15",
         "@N @NB @NL @CT @CSEUR @CP3 @CN15 "},
        // Words that are no entry leave the entry as it was; positions that are no number
        // take the user's.
        {"@N @ND12 @NNx @CT @CPx @CNy ",
         "number default=0 dec=2 neg=1 sep='.' th=0',' round=1 blank=0 lead=0 sci=0 cur=1 "
         "curdef=0 sym=$ p=0 n=1",
         "@N @ND2 @NN1 @NS. @NR1 @CT @CS$ @CP0 @CN1 "},
        // A value at the very end of the string needs no closing blank.
        {"@N @ND4",
         "number default=0 dec=4 neg=1 sep='.' th=0',' round=1 blank=0 lead=0 sci=0 "
         "cur=0 curdef=1 sym=$ p=0 n=1",
         "@N @ND4 @NN1 @NS. @NR1 "},
        {"@D @DS @T @TS ",
         "datetime date=1 sep='/' order=0 d=1 m=1 y=1 dw=2 dv=' ' time=1 h24=1 h12=0 tsep=':' "
         "am=AM pm=PM pos=1 h=1 n=1 s=1",
         "@D @DS @T @TS "},
        {"@D @DL ",
         "datetime date=0 sep='/' order=0 d=1 m=1 y=1 dw=2 dv=' ' time=3 h24=1 h12=0 tsep=':' "
         "am=AM pm=PM pos=1 h=1 n=1 s=1",
         "@D @DL "},
        {"@D @DR. @DO4 @DD0 @DM3 @DY2 @DW1 @DV, @T @TL ",
         "datetime date=2 sep='.' order=4 d=0 m=3 y=2 dw=1 dv=',' time=0 h24=1 h12=0 tsep=':' "
         "am=AM pm=PM pos=1 h=1 n=1 s=1",
         "@D @DR. @DO4 @DD0 @DM3 @DY2 @DW1 @DV, @T @TL "},
        // A date part without a known date type counts as none; its choices are read,
        // unreadable numbers giving the order 0 and the others 1.
        {"@D @DOx @DDx @DM4 ",
         "datetime date=3 sep='/' order=0 d=1 m=4 y=1 dw=2 dv=' ' time=3 h24=1 h12=0 tsep=':' "
         "am=AM pm=PM pos=1 h=1 n=1 s=1",
         ""},
        // A custom time restores the clock, the separator, the designators and the fields.
        {"@D @DS @T @T12 @TD. @TAam @TPpm @TI0 @TH0 @TM1 @TS2 ",
         "datetime date=1 sep='/' order=0 d=1 m=1 y=1 dw=2 dv=' ' time=2 h24=0 h12=1 tsep='.' "
         "am=am pm=pm pos=0 h=0 n=1 s=2",
         "@D @DS @T @T12 @TD. @TAam @TPpm @TI0 @TH0 @TM1 @TS2 "},
        {"@T @T24 @TD: @TI7 @THx ",
         "datetime date=3 sep='/' order=0 d=1 m=1 y=1 dw=2 dv=' ' time=2 h24=1 h12=0 tsep=':' "
         "am=AM pm=PM pos=1 h=1 n=1 s=1",
         "@T @T24 @TD: @TAAM @TPPM @TI1 @TH1 @TM1 @TS1 "},
        // A time without a date, as the dialog writes it for date type None, is read as a
        // date/time format (as the formatter reads it), so that OK keeps it.
        {"@T @TL ",
         "datetime date=3 sep='/' order=0 d=1 m=1 y=1 dw=2 dv=' ' time=0 h24=1 h12=0 tsep=':' "
         "am=AM pm=PM pos=1 h=1 n=1 s=1",
         "@T @TL "},
        // No macro of any kind: the defaults stay.
        {"plain", "character case=- trim=0", "@C "},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.format);
        TfrmFormat form;
        form.SetFormat(QString::fromUtf8(c.format));
        EXPECT_EQ(stateOf(form), QString::fromUtf8(c.state));
        EXPECT_EQ(form.BuildFormat(), QString::fromUtf8(c.rebuilt));
    }
}

TEST(FormatDialog, ReadsTheRoundingStepWithTheUsersDecimalSeparator) {
    FormatSettingsGuard guard;
    FormatSettings settings;
    settings.DecimalSeparator = QLatin1Char(',');
    setFormatSettings(settings);
    TfrmFormat form;
    form.SetFormat(QStringLiteral("@N @NR0,001 "));
    EXPECT_EQ(form.cbRoundBy->currentText(), QStringLiteral("0.001"));
    EXPECT_FALSE(form.cbDefaultNumber->isChecked());
    // The defaults come from the user's settings.
    TfrmFormat fresh;
    EXPECT_EQ(fresh.edDecimalSeparator->text(), QStringLiteral(","));
}

TEST(FormatDialog, SampleShowsTextNumberAndDateFormatted) {
    UsSettings us;
    struct SampleCase {
        const char* format;
        const char* sample;
    };
    // The sample values: the text "teSt saMple", the number -19710214 and the date-time
    // 25978.9176666 (14 February 1971, 22:01:26).
    const SampleCase cases[] = {
        {"@C @U ", "TEST SAMPLE\n-19710214\n25978.9176666"},
        {"@C @P ", "Test Sample\n-19710214\n25978.9176666"},
        {"@N @ND2 @NS. @NT, @NR0.01 ", "teSt saMple\n-19,710,214.00\n25,978.92"},
        {"@D @DR. @DO0 @DD1 @DM1 @DY1 @DW2 @DV  @T @T24 @TD: @TH1 @TM1 @TS1 ",
         "teSt saMple\n-19710214\n14.02.1971 22:01:26"},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.format);
        TfrmFormat form;
        form.SetFormat(QString::fromUtf8(c.format));
        EXPECT_EQ(form.SampleText().toStdString(), c.sample);
        EXPECT_EQ(form.lblSample->text(), form.SampleText());
    }
    // No category chosen: no sample.
    TfrmFormat form;
    form.SetCategory(0);
    EXPECT_EQ(form.SampleText(), QString());
    EXPECT_EQ(form.lblSample->text(), QString());
}

TEST(FormatDialog, PagesFollowTheCategoryAndPanelsTheirSwitches) {
    UsSettings us;
    TfrmFormat form;
    const auto visiblePages = [&form] {
        QString pages;
        for (int i = 0; i < form.pcFormat->count(); ++i)
            if (form.pcFormat->isTabVisible(i))
                pages += QString::number(i);
        return pages;
    };
    EXPECT_EQ(visiblePages(), QStringLiteral("0"));
    form.rbNumber->setChecked(true);
    EXPECT_EQ(visiblePages(), QStringLiteral("1"));
    form.cbCurrencySign->setChecked(true);
    EXPECT_EQ(visiblePages(), QStringLiteral("12"));
    form.rbDateTime->setChecked(true);
    EXPECT_EQ(visiblePages(), QStringLiteral("34"));
    EXPECT_EQ(form.pcFormat->currentIndex(), 3);

    // The panels start disabled; each is enabled with its controls exactly when its switch
    // asks for it.
    for (QWidget* panel : {form.pnlNumber, form.pnlCurrency, form.pnlDate, form.pnlTime})
        EXPECT_FALSE(panel->isEnabled());
    form.cbDefaultNumber->setChecked(false);
    EXPECT_TRUE(form.cbDecimals->isEnabled());
    form.cbDefaultCurrency->setChecked(false);
    EXPECT_TRUE(form.edCurrencySymbol->isEnabled());
    form.cbDateType->setCurrentIndex(TfrmFormat::ftCustom);
    EXPECT_TRUE(form.cbDateDW->isEnabled());
    form.cbDateType->setCurrentIndex(TfrmFormat::ftNone);
    EXPECT_FALSE(form.cbDateDW->isEnabled());
    form.cbTimeType->setCurrentIndex(TfrmFormat::ftCustom);
    EXPECT_TRUE(form.cbTimeSecond->isEnabled());
    form.cbDefaultNumber->setChecked(true);
    EXPECT_FALSE(form.cbDecimals->isEnabled());
}

TEST(FormatDialog, TextsComeFromTheLanguageTable) {
    TfrmFormat form;
    form.ApplyLanguage(lnGerman);
    EXPECT_EQ(form.windowTitle(), LoadLangString(lnGerman, 1370));
    EXPECT_EQ(form.cbNegatives->itemText(0), LoadLangString(lnGerman, 1372));
    EXPECT_EQ(form.cbDateType->itemText(2), LoadLangString(lnGerman, 1376));
    EXPECT_EQ(form.gbDateDW->title(), LoadLangString(lnGerman, 1436));
    // A choice survives the change of language.
    form.cbDateDW->setCurrentIndex(0);
    form.ApplyLanguage(lnFrench);
    EXPECT_EQ(form.cbDateDW->currentIndex(), 0);
    EXPECT_EQ(form.cbDateDW->currentText(), LoadLangString(lnFrench, 1378));
    EXPECT_NE(LoadLangString(lnFrench, 1378), LoadLangString(lnEnglish, 1378));
}

TEST(FormatDialog, OkGivesTheBuiltStringAndCancelLeavesTheFormat) {
    UsSettings us;
    QString format = QStringLiteral("@N @ND2 @NS. ");
    {
        test::ModalHook hook([](QDialog& dialog) {
            auto& form = dynamic_cast<TfrmFormat&>(dialog);
            // The dialog opens on the string it was given.
            EXPECT_EQ(form.cbDecimals->currentText(), QStringLiteral("2"));
            form.cbDecimals->setCurrentIndex(3);
            form.cbThousands->setChecked(true);
            form.reject();
        });
        EXPECT_FALSE(ExecuteFormatDialog(format, lnEnglish));
    }
    EXPECT_EQ(format, QStringLiteral("@N @ND2 @NS. "));
    {
        test::ModalHook hook([](QDialog& dialog) {
            auto& form = dynamic_cast<TfrmFormat&>(dialog);
            form.cbDecimals->setCurrentIndex(3);
            form.accept();
        });
        EXPECT_TRUE(ExecuteFormatDialog(format, lnEnglish));
    }
    EXPECT_EQ(format, QStringLiteral("@N @ND3 @NN1 @NS. @NR1 "));
}
