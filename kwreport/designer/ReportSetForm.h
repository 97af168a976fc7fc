#pragma once

// The report settings dialog: document properties, which standard bands the report has,
// paper, margins, page frame and background with a preview of the page, the default font,
// bars and columns, page numbering and two-pass generation. The dialog edits its own
// controls; only ReadBack writes to the report.

#include "lang/KwLang.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QLineEdit;

namespace kw {

class TColorButton;
class TKwColorsCombo;
class TKwFontNamesCombo;
class TKwFontSizesCombo;
class TKwNumberEdit;
class TKwRDesignSurface;
class TKwReport;
class TPicture;
class TfrmReportSet;

// The page of the preview box: white, with the margins as dotted lines and the checked
// frame edges along them.
class TKwPagePreview : public QWidget {
    Q_OBJECT
public:
    explicit TKwPagePreview(TfrmReportSet* Dialog, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TfrmReportSet* m_dialog;
};

class TfrmReportSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmReportSet(QWidget* parent = nullptr);
    ~TfrmReportSet() override;

    // The paper list: the 30 sizes of the paper table, then "Custom Size".
    static constexpr int CustomSizeEntry = 30;

    TKwRLangID Language() const { return m_language; }
    // Captions in Language; the paper, source and picture-type entries follow it.
    virtual void ApplyLanguage(TKwRLangID Language);
    // Takes the report's settings (and its language).
    void Fill(TKwReport* Report);
    // Writes the dialog's values into the report, adding and deleting the standard and
    // column bands its boxes ask for.
    void ReadBack(TKwReport* Report) const;

    // The paper entry chosen: its width and height go into the size edits.
    void ChoosePaper(int Entry);
    // The margin rectangle the preview draws, in the preview box's pixels.
    QRect PreviewMarginRect() const;
    // The background picture the dialog holds until OK.
    TPicture* Background() const { return m_background.get(); }
    // Opens the picture dialog on the background picture; OK keeps its picture.
    void EditBackground();

    QTabWidget* pcLayout;
    QWidget *tsProperty, *tsBands, *tsPageSetup, *tsOther;
    // Common
    QLabel *lblAuthor, *lblTitle, *lblSubject, *lblKeywords, *lblComments;
    QLineEdit *edAuthor, *edTitle, *edSubject, *edKeywords;
    QPlainTextEdit* memoComments;
    // Bands
    QCheckBox *cbReportTitle, *cbNewPageRT, *cbReportSummary, *cbNewPageRS, *cbPageHeader,
        *cbFirstPage, *cbPageFooter, *cbLastPage;
    // Page setup
    QTabWidget* pcPageSetup;
    QWidget *tsPaperSize, *tsPaperSource, *tsPageFrame, *tsBackground;
    QLabel *lblPaperSize, *lblPageWidth, *lblPageHeight, *lblPageUnits;
    QComboBox* cbPaperSize;
    TKwNumberEdit *edPageWidth, *edPageHeight;
    QGroupBox* gbOrientation;
    QLabel* imgOrientation;
    QRadioButton *rbOrientDefault, *rbOrientPortrait, *rbOrientLandscape;
    QListWidget* lbPaperSource;
    QGroupBox* rgDuplex;
    QRadioButton* rbDuplex[4];
    QCheckBox *cbFrameTop, *cbFrameBottom, *cbFrameLeft, *cbFrameRight;
    QLabel* lblFrameColor;
    TKwColorsCombo* cbFrameColor;
    QLabel *imgBackground, *lblBackColor, *lblImgType;
    TKwColorsCombo* cbBackColor;
    QPushButton* btnBackground;
    QComboBox* cbImgType;
    QGroupBox* gbMargin;
    QLabel *lblMarginLeft, *lblMarginTop, *lblMarginRight, *lblMarginBottom, *lblMarginUnits;
    TKwNumberEdit *edMarginLeft, *edMarginTop, *edMarginRight, *edMarginBottom;
    QCheckBox* cbMargins;
    QGroupBox* gbPreview;
    TKwPagePreview* pbPreview;
    // Other
    QGroupBox* gbDefaultFont;
    TKwFontNamesCombo* cbDefaultFontNames;
    TKwFontSizesCombo* cbDefaultFontSizes;
    QToolButton *btnDefaultFontBold, *btnDefaultFontItalic, *btnDefaultFontUnderline;
    TColorButton* btnDefaulFontColor;
    QGroupBox *gbBarColumn, *gbPageNumber;
    QLabel *lblBarNumber, *lblColumnSpace, *lblColumnNumber, *lblStartAt, *lblCountBy;
    TKwNumberEdit *edBarNumber, *edColumnSpace, *edColumnNumber, *edStartAt, *edCountBy;
    QCheckBox* cbTwoPass;
    QPushButton *btnOk, *btnCancel;

protected:
    void changeEvent(QEvent* event) override;

private:
    friend class TKwPagePreview;
    void buildCommonPage();
    void buildBandsPage();
    void buildPageSetupPage();
    void buildOtherPage();
    void fillPaperEntries(int CustomWidth, int CustomHeight);
    void orientationChosen(int Orientation);
    void marginsDefaultToggled();
    void bandBoxesToggled();
    void sizeEdited();
    void showBackground();
    void paintPreview(QPainter& Painter, const QSize& Box) const;

    TKwRLangID m_language = lnEnglish;
    QButtonGroup* m_orientations;
    QButtonGroup* m_duplex;
    std::unique_ptr<TPicture> m_background;
    bool m_choosingPaper = false;
};

// The picture dialog of the background: load, save, copy, paste and delete a picture.
class TfrmBackgroundPicture : public QDialog {
    Q_OBJECT
public:
    TfrmBackgroundPicture(TKwRLangID Language, const QString& Caption, QWidget* parent = nullptr);
    ~TfrmBackgroundPicture() override;

    TPicture* Picture() const { return m_picture.get(); }
    void SetPicture(const TPicture* Value);

    void LoadPicture();
    void SavePicture();
    void CopyPicture();
    void PastePicture();
    void DeletePicture();

    QLabel* imgPicture;
    QPushButton *btnLoad, *btnSave, *btnCopy, *btnPaste, *btnDelete, *btnOk, *btnCancel;

private:
    void showPicture();
    TKwRLangID m_language;
    std::unique_ptr<TPicture> m_picture;
};

// Opens the report settings dialog on the surface's report; OK writes it back as one undo
// step and builds the surface anew. True on OK.
bool EditReportSettings(TKwRDesignSurface& Surface, QWidget* parent = nullptr);

} // namespace kw
