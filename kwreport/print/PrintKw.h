#pragma once

#include "expr/ExprParser.h"
#include "lang/KwLang.h"
#include "platform/classes/PropertyTable.h"
#include "platform/core/Variant.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Metafile.h"
#include "print/KwFrame.h"
#include "print/KwPrntr.h"
#include "print/KwRTypes.h"
#include "print/PrintPlan.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QIODevice;

namespace kw {

class TPrinter;
struct PrintSetupSource;

// The product title: texts 1080 and 1081 joined by a blank.
QString KwProductTitle(TKwRLangID Language = lnEnglish);
// The product title and version (text 1082): the creator of the PDF files we write.
QString KwProductTitleAndVersion(TKwRLangID Language = lnEnglish);

enum TKwRSysDataType {
    sdDate,
    sdTime,
    sdDateTime,
    sdAuthor,
    sdReportTitle,
    sdSubject,
    sdKeywords,
    sdPageNo,
    sdPageCount,
    sdBarNo,
    sdBarCount,
    sdColumnNo,
    sdColumnCount
};

// The events of printable components (TNotifyEvent passes the Sender only).
// Page is the 1-based page number within its bar, Bar the 0-based bar index.
using TPageEvent = TEvent<void(QObject* Sender, int Page, int Bar)>;
// The handler names the variable's value and type and sets Accept.
using TGetVariableMethod = TEvent<void(QObject* Sender, const QString& VariableName, bool& Accept,
                                       kw::TFieldType& VariableType, kw::Variant& Value)>;

struct TPagePicture;
class TPageSpillFile;

// One page of the page store: its place in the page grid, its geometry in screen pixels
// and its recorded picture.
//
// The picture is held by shared ownership: a composite report's page and the chained
// component's page share one picture, so neither can be left with a freed one. A store over
// its memory budget moves finished pictures to a temporary file (see TPageList); Metafile()
// reads such a picture back, and the caller shares its ownership, so what it was handed stays
// valid as long as it holds it. Changes made to a picture read back are not kept.
class TPageInfo {
public:
    TPageInfo(); // with a new, empty enhanced metafile
    // With that picture; nullptr: a record without a picture (a page only counted, or one
    // already handed on), whose Metafile() is an empty picture of the page's size.
    explicit TPageInfo(std::shared_ptr<TMetafile> picture);
    ~TPageInfo();
    TPageInfo(const TPageInfo&) = delete;
    TPageInfo& operator=(const TPageInfo&) = delete;

    int PageWidth() const { return m_pageWidth; }
    void SetPageWidth(int Value); // also the picture's width
    int PageHeight() const { return m_pageHeight; }
    void SetPageHeight(int Value); // also the picture's height

    int PageIndex = 0;
    int BarIndex = 0;
    int LeftMargin = 0;
    int RightMargin = 0;
    int TopMargin = 0;
    int BottomMargin = 0;

    // The picture, in memory or read back from the store's temporary file (which throws
    // EInOutError when the file was damaged). Never nullptr.
    std::shared_ptr<TMetafile> Metafile() const;
    std::shared_ptr<TMetafile> SharedMetafile() const { return Metafile(); }
    // The picture's Width and Height without reading it back.
    QSize PictureSize() const;
    // False for a record without a picture.
    bool HasPicture() const { return m_picture != nullptr; }
    // True while the picture is in the temporary file rather than in memory.
    bool Spilled() const;

    // A record with the same fields that shares this record's picture.
    std::unique_ptr<TPageInfo> CloneSharingPicture() const;

private:
    friend class TKwPrintBaseComponent; // the loader sets the sizes without the picture's
    friend class TPageList;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    std::shared_ptr<TPagePicture> m_picture;
    std::int64_t m_counted = 0; // the bytes its store counts for it in memory
};

// The page store's list: owns its records, in the order the pages were started, and finds
// the first record of a place (page index, bar index) in constant time.
//
// Finished pictures (those added with a picture, and those PictureFinished names) count
// toward a memory budget; beyond it the oldest go to one temporary file of the store
// (TPageSpillFile), and only their place in it stays in memory. A picture being recorded is
// never moved. When no temporary file can be made, the pictures stay in memory
// (SpillError says why).
class TPageList {
public:
    int Count() const { return int(m_items.size()); }
    TPageInfo* Items(int Index) const { return m_items.at(std::size_t(Index)).get(); }
    TPageInfo* operator[](int Index) const { return Items(Index); }
    TPageInfo* Last() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    void Add(std::unique_ptr<TPageInfo> Page);
    void Clear();
    // The first record at that place, nullptr when none is there.
    TPageInfo* Find(int PageIndex, int BarIndex) const;
    // The highest page and bar index of the records, -1 when there are none. Kept as
    // records are added; a record found moved (by Find, or the record that held the highest
    // index no longer holding it) makes the list read every record again.
    int HighestPageIndex() const;
    int HighestBarIndex() const;

    // The recording of Page (a record of this list) has ended: its picture counts now.
    void PictureFinished(TPageInfo* Page);
    // Lets go of a record's picture (it was handed on); the record stays.
    void DropPicture(TPageInfo* Page);

    // The memory budget of finished pictures in bytes; -1 (the default) follows
    // DefaultPageMemoryBudget().
    std::int64_t MemoryBudget() const { return m_budget; }
    void SetMemoryBudget(std::int64_t Bytes);
    // Bytes of finished pictures counted in memory, and the number of pictures moved to the
    // temporary file.
    std::int64_t ResidentBytes() const { return m_residentBytes; }
    int SpilledCount() const { return m_spilledCount; }
    // The temporary file, nullptr while none was needed.
    TPageSpillFile* SpillFile() const { return m_spill.get(); }
    // Why no temporary file could be made; empty when none failed.
    QString SpillError() const { return m_spillError; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    static std::uint64_t placeKey(int PageIndex, int BarIndex);
    void notePlace(const TPageInfo* Page) const;
    void rebuildPlaces() const; // and the highest indices
    void count(TPageInfo* Page);
    void keepBudget();
    std::vector<std::unique_ptr<TPageInfo>> m_items;
    // The first record of each place, as the records stood when added.
    mutable std::unordered_map<std::uint64_t, TPageInfo*> m_places;
    // The highest indices and the first records that reached them.
    mutable int m_highestPage = -1;
    mutable int m_highestBar = -1;
    mutable const TPageInfo* m_highestPageRecord = nullptr;
    mutable const TPageInfo* m_highestBarRecord = nullptr;
    // Records whose pictures are counted in memory, oldest first.
    std::deque<TPageInfo*> m_resident;
    std::int64_t m_residentBytes = 0;
    std::int64_t m_budget = -1;
    int m_spilledCount = 0;
    std::shared_ptr<TPageSpillFile> m_spill;
    QString m_spillError;
};

// A print job without the setup dialog: printer, copies, collation and pages.
struct TPrintSetupChoice {
    QString PrinterName; // empty: the printer object's current printer
    int Copies = 1;
    bool Collate = false;
    TPageRangeChoice Range = TPageRangeChoice::All;
    QString Pages; // the text of the page-range edit, for TPageRangeChoice::Range
};

// Writes page pictures into a PDF file the way the "PDF file" printer prints them: each page
// 1:1 on a sheet of the first page's size, the document properties (title, author, subject,
// keywords) and Creator in the file's information dictionary. Every PDF made of page
// pictures goes this one way. Throws EPrinter when the file cannot be written; no file is
// left then.
void WritePagesToPdf(const QString& FileName, const std::vector<const TPageInfo*>& Pages,
                     const TKwProperty& Properties, const QString& Creator);

// The same one page at a time, so that no more than the page being written is held: the
// sheet is the first page's paper. The file is complete after Finish; a writer destroyed
// before that leaves no file. Throws EPrinter when the file cannot be written.
class TPdfPageWriter {
public:
    TPdfPageWriter(const QString& FileName, const TKwProperty& Properties, const QString& Creator);
    TPdfPageWriter(const TPdfPageWriter&) = delete;
    TPdfPageWriter& operator=(const TPdfPageWriter&) = delete;
    ~TPdfPageWriter();

    void AddPage(const TPageInfo& Page);
    void Finish();

private:
    std::unique_ptr<TPrinter> m_printer;
    bool m_begun = false;
};

// The base of every printable component: owns the page store of a finished document and
// the settings a document is laid out with.
class TKwPrintBaseComponent : public TComponent {
    Q_OBJECT
    Q_PROPERTY(kw::TKwRLanguage* Language READ Language WRITE SetLanguage)
    Q_PROPERTY(kw::TKwProperty* KwProperty READ KwProperty WRITE SetKwProperty)
    Q_PROPERTY(kw::TMethod OnBeginDoc MEMBER OnBeginDoc)
    Q_PROPERTY(kw::TMethod OnEndDoc MEMBER OnEndDoc)
    Q_PROPERTY(kw::TMethod OnBeginPage MEMBER OnBeginPage)
    Q_PROPERTY(kw::TMethod OnEndPage MEMBER OnEndPage)
    Q_PROPERTY(kw::TMethod OnBeforePreview MEMBER OnBeforePreview)
    Q_PROPERTY(kw::TMethod OnPreview MEMBER OnPreview)
    Q_PROPERTY(kw::TMethod OnAfterPreview MEMBER OnAfterPreview)
    Q_PROPERTY(kw::TMethod OnBeforePrint MEMBER OnBeforePrint)
    Q_PROPERTY(kw::TMethod OnAfterPrint MEMBER OnAfterPrint)
    // Frame, PrinterSetting, AnimatedStatus, OnGetVariable and Variables are kept here but
    // published only by the descendants that offer them.
public:
    explicit TKwPrintBaseComponent(TComponent* AOwner = nullptr);
    ~TKwPrintBaseComponent() override;

    // --- settings -----------------------------------------------------------------------
    TKwRLanguage* Language() const { return m_language.get(); }
    void SetLanguage(TKwRLanguage* Value);
    TKwProperty* KwProperty() const { return m_kwProperty.get(); }
    void SetKwProperty(TKwProperty* Value);
    TKwRFrame* Frame() const { return m_frame.get(); }
    void SetFrame(TKwRFrame* Value);
    TKwRPrinter* PrinterSetting() const { return m_printerSetting.get(); }
    void SetPrinterSetting(TKwRPrinter* Value);
    TKwRPrinter* SavedPrinterSetting() const { return m_savedPrinterSetting.get(); }
    TKwRVariables* Variables() const { return m_variables.get(); }
    void SetVariables(TKwRVariables* Value);
    bool AnimatedStatus() const { return m_animatedStatus; }
    void SetAnimatedStatus(bool Value) { m_animatedStatus = Value; }
    // The product title and version line: creator of page pictures, progress caption of a
    // document without title, signature of prepared-report files.
    QString ProductTitle() const;
    // The language of the component's texts.
    TKwRLangID CurrentLanguage() const;

    TNotifyEvent OnBeginDoc;
    TNotifyEvent OnEndDoc;
    TPageEvent OnBeginPage;
    TPageEvent OnEndPage;
    TNotifyEvent OnBeforePreview;
    TNotifyEvent OnPreview;
    TNotifyEvent OnAfterPreview;
    TNotifyEvent OnBeforePrint;
    TNotifyEvent OnAfterPrint;
    TGetVariableMethod OnGetVariable;

    // --- the page store -----------------------------------------------------------------
    const TPageList& Pages() const { return m_pages; }
    bool Prepared() const { return m_prepared; }
    int DocState() const { return m_docState; }
    int CurPage() const { return m_curPage; }
    void SetCurPage(int Value) { m_curPage = Value; }
    int CurBar() const { return m_curBar; }
    void SetCurBar(int Value) { m_curBar = Value; }
    int PassNo() const { return m_passNo; }
    int FirstPassPageCount() const { return m_firstPassPageCount; }
    int FirstPassBarCount() const { return m_firstPassBarCount; }
    // The recording canvas of the current page; only between StartPage and the next
    // StartPage or EndDoc.
    TMetafileCanvas* Canvas() const { return m_canvas.get(); }

    void ClearPages();
    // The memory the store's finished page pictures may take before the oldest go to a
    // temporary file (see TPageList); -1, the default, follows DefaultPageMemoryBudget().
    // Not published: it belongs to the machine a report runs on, not to the report.
    std::int64_t PageMemoryBudget() const { return m_pages.MemoryBudget(); }
    void SetPageMemoryBudget(std::int64_t Bytes) { m_pages.SetMemoryBudget(Bytes); }
    int GetPageCount() const;
    int GetBarCount() const;
    // The first record at that place; the last record of the store when none is there
    // (nullptr only for an empty store).
    TPageInfo* FindPage(int PageIndex, int BarIndex) const;
    TPageInfo* CurrentPageInfo() const { return FindPage(m_curPage, m_curBar); }

    Variant GetSysData(TKwRSysDataType SysData) const;
    void GetSysData(TKwRSysDataType SysData, Variant& Value) const { Value = GetSysData(SysData); }
    // The name resolver of every expression the component evaluates: system values, then
    // the variables, then OnGetVariable.
    void GetVariable(const QString& VariableName, bool& Accept, TFieldType& VariableType,
                     Variant& Value);
    // GetVariable in the shape the expression engine calls.
    TGetVariableEvent VariableResolver();

    // --- commands -----------------------------------------------------------------------
    // Preview prepares the pages and shows them; ShowPreview shows them in the standard
    // preview window (installed by the preview library, see print/PreviewHook.h) or hands
    // them to OnPreview.
    void Preview();
    void ShowPreview(bool PrepareFirst);
    // Lays the document out into the page store: applies the printer settings, shows the
    // progress window, and generates once, or twice with TwoPass.
    void Prepare();
    // Prepares the document and writes it to a PDF file as its pages are made: the file
    // printing the prepared document to the "PDF file" printer gives, with only the pages
    // that cannot be written yet in the store (page by page, the bars of a page side by
    // side). A page is written when its recording ends and then lets go of its picture. The
    // first pass of TwoPass records no pictures, only counts; a single pass that turns out to
    // have more than one bar counts to its end and is made again in print order. Afterwards
    // the store holds the page records without pictures and the component is not prepared.
    // Returns false, leaving no file, when the progress window was cancelled; throws
    // EPrinter when the file cannot be written, leaving none.
    bool PrepareToPdf(const QString& FileName);
    // Prints through the setup dialog in printer mode; PrintWith prints without asking.
    void Print();
    void PrintWith(const TPrintSetupChoice& Choice);
    // The setup dialog in export mode: a prepared-report file or an export of chosen pages.
    void Save();
    // Writes and reads prepared-report files. Saving goes through a temporary file in the
    // same folder that replaces the target only when complete.
    void SaveToFile(const QString& FileName);
    void LoadFromFile(const QString& FileName);
    void SaveToStream(QIODevice& Stream);
    void LoadFromStream(QIODevice& Stream);

    // --- layout steps for Generate ------------------------------------------------------
    virtual void Generate();
    virtual int GetPageNoCountBy() const { return 1; }
    virtual int GetPageNoStartAt() const { return 0; }
    virtual int GetColumnIndex() const { return 0; }
    virtual int GetColumnNumber() const { return 1; }
    virtual void BeginDoc();
    virtual void EndDoc();
    virtual void StartPage(bool NewBar);

protected:
    // Layout cursors of Generate, in screen pixels of the page.
    int CurrentY = 0;
    int BottomY = 0;
    int LastHeight = 0;

    // TwoPass lives here because the page queries consult it; TKwPrintComponent publishes it.
    bool m_twoPass = false;

    // Adds a finished page to the store (a composite's pages are its components' pages).
    void AddPage(std::unique_ptr<TPageInfo> Page) { m_pages.Add(std::move(Page)); }

private:
    struct PageStream;
    // Ends the recording of the current page; PageFollows: another page is being started.
    void endRecording(bool PageFollows = false);
    // The passes of Prepare; with Stream, the final pass's pages go to it.
    void runPasses(PageStream* Stream);
    // The counts the pages of the store give, whatever pass made them.
    int storePageCount() const;
    int storeBarCount() const;
    PrintSetupSource setupSource() const;
    void printPages(const QStringList& PageList, int Copies, bool Collate);

    TPageList m_pages;
    bool m_prepared = false;
    int m_docState = 0;
    int m_curPage = -1;
    int m_curBar = 0;
    int m_passNo = 1;
    int m_firstPassPageCount = 0;
    int m_firstPassBarCount = 0;
    bool m_animatedStatus = true;

    std::unique_ptr<TMetafileCanvas> m_canvas;
    TPageInfo* m_recording = nullptr;            // the record m_canvas records into
    bool m_countOnly = false;                    // pages get records without pictures
    std::unique_ptr<TMetafile> m_countedPicture; // what the canvas of a counted page draws on
    PageStream* m_stream = nullptr;
    std::unique_ptr<TKwRLanguage> m_language;
    std::unique_ptr<TKwProperty> m_kwProperty;
    std::unique_ptr<TKwRFrame> m_frame;
    std::unique_ptr<TKwRPrinter> m_printerSetting;
    std::unique_ptr<TKwRPrinter> m_savedPrinterSetting;
    std::unique_ptr<TKwRVariables> m_variables;
};

// A print component with a layout of its own: two-pass generation and a default font.
class TKwPrintComponent : public TKwPrintBaseComponent {
    Q_OBJECT
    Q_PROPERTY(bool TwoPass READ TwoPass WRITE SetTwoPass)
    Q_CLASSINFO("default:TwoPass", "False")
    Q_PROPERTY(kw::TFont* Font READ Font WRITE SetFont)
public:
    explicit TKwPrintComponent(TComponent* AOwner = nullptr);
    ~TKwPrintComponent() override;

    bool TwoPass() const { return m_twoPass; }
    void SetTwoPass(bool Value) { m_twoPass = Value; }
    TFont* Font() const { return m_font.get(); }
    void SetFont(TFont* Value);

private:
    std::unique_ptr<TFont> m_font;
};

// Chains several print components into one document.
//
// The composite's pages are records of its own that share the chained components'
// pictures: preparing a chained component again or freeing it leaves the composite's
// pages intact, and the chained components keep their own page indices.
class TKwRCompositeReport : public TKwPrintBaseComponent {
    Q_OBJECT
public:
    explicit TKwRCompositeReport(TComponent* AOwner = nullptr);
    ~TKwRCompositeReport() override;

    const std::vector<TKwPrintBaseComponent*>& Reports() const { return m_reports; }
    // Chains a component. Raises EComponentError for the composite itself and for a
    // composite that includes this one, directly or through others: the two would prepare
    // each other without end.
    void AddReport(TKwPrintBaseComponent* Component);
    // True when Component is chained here, directly or through chained composites.
    bool Includes(const TKwPrintBaseComponent* Component) const;
    void ClearReports();

    void Generate() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::vector<TKwPrintBaseComponent*> m_reports;
};

} // namespace kw
