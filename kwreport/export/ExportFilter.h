#pragma once

// The base of the export filters: what the export run hands a filter, page by page.

#include "lang/KwLang.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/graphics/EmfRecordReader.h"

#include <QString>
#include <QStringList>

namespace kw {

class TKwRExport : public TPersistent {
    Q_OBJECT
public:
    TKwRExport();
    ~TKwRExport() override;

    // The place of the page being replayed inside the output and the output frame, in page
    // units (the logical units of the page pictures).
    int OffsetX = 0;
    int OffsetY = 0;
    int Width = 0;
    int Height = 0;
    // The document properties of the print component, copied before the run.
    QString Author;
    QString Title;
    QString Subject;
    QString Keywords;
    QStringList Comments;
    // The language of the generator text and of the error messages.
    TKwRLangID Language = lnEnglish;
    // The size of the page picture being replayed; the export run sets it with the offsets.
    int PageWidth = 0;
    int PageHeight = 0;

    // The product title: the name of the generating program in the files.
    QString GetGeneratorText() const;

    virtual void BeginExport() {}
    virtual void EndExport() {}
    // Before the records of one page picture; both indexes count from 0.
    virtual void BeginPage(int PageIndex, int BarIndex);
    // Every record of the page picture in recorded order, with the handle table as it
    // stands before the record and the number of its entries.
    virtual void ProcessRecord(EmfHandleTable& HandleTable, const EmfRecord& Record,
                               int ObjectCount);
    // Writes the output file from what was collected and forgets it.
    virtual void SaveToFile(const QString& FileName);

    // A filter that needs the layout of the whole output before it writes (the columns of a
    // cell grid) asks the export run to replay the pages once more before they are replayed
    // for writing; the first replay runs between BeginLayoutPass and EndLayoutPass.
    virtual bool WantsLayoutPass() const { return false; }
    virtual void BeginLayoutPass() {}
    virtual void EndLayoutPass() {}
    // Before the pages of a file that holds several pages are replayed for writing: a filter
    // that writes page by page opens FileName here and finishes it in SaveToFile.
    virtual void PrepareFile(const QString& FileName);

    // The files the last SaveToFile wrote: its file and the files that continue it when the
    // output exceeds what the format can hold. Empty when the filter does not tell.
    QStringList TakeFilesWritten();

protected:
    void FileWritten(const QString& FileName) { m_filesWritten << FileName; }

private:
    QStringList m_filesWritten;
};

} // namespace kw
