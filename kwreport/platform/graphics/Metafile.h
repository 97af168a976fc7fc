#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/EmfRecordReader.h"

#include <QByteArray>

namespace kw {

// A recorded picture, kept as the bytes of a standard enhanced metafile. Enhanced decides
// the format of SaveToStream/SaveToFile: an enhanced metafile, or a placeable Windows
// metafile converted from the records. Width and Height are logical pixels (96 per inch).
class TMetafile : public TGraphic {
    Q_OBJECT
public:
    TMetafile();
    ~TMetafile() override;

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;
    // Size in .01 millimetres.
    int MMWidth() const;
    int MMHeight() const;
    void SetMMWidth(int Value);
    void SetMMHeight(int Value);
    bool Enhanced() const { return m_enhanced; }
    void SetEnhanced(bool Value) { m_enhanced = Value; }
    bool Empty() const override { return m_data.isEmpty(); }

    // The enhanced-metafile bytes (the handle for enumeration and playback).
    const QByteArray& Data() const { return m_data; }
    // Replaces the picture; raises EInvalidGraphic when the bytes are no readable picture.
    // Width and Height follow the picture's frame.
    void SetData(const QByteArray& Data);
    void Clear();

    void Draw(TCanvas* Canvas, const QRect& Dest) const override;
    void PaintOn(QPainter* Painter, const QRectF& Dest) const override;
    QImage ToImage(QSize Size) const override;
    // Reads enhanced metafiles and Windows metafiles (with or without placeable header).
    void LoadFromStream(QIODevice* Stream) override;
    void SaveToStream(QIODevice* Stream) const override;
    // The Windows-metafile form: the 22-byte placeable header and the converted records.
    QByteArray ToWmf() const;
    void Assign(TPersistent* Source) override;

private:
    friend class TMetafileCanvas;
    void setRecording(const QByteArray& Data);
    QByteArray m_data;
    int m_width = 0;
    int m_height = 0;
    bool m_enhanced = true;
};

// Where a recording goes as it is made instead of into the metafile, so that a picture of
// any size needs only a small buffer. Write receives the bytes in their order in whole
// records, the header first (its totals are not known yet); Finish receives the completed
// header, which replaces the first bytes written.
class TMetafileSink {
public:
    virtual ~TMetafileSink() = default;
    virtual void Write(const char* Data, qsizetype Size) = 0;
    virtual void Finish(const char* Header, qsizetype Size) = 0;
};

// Records drawing into a metafile. The picture is written into the metafile when the
// canvas is destroyed (or Finish is called); what the metafile held before is replaced.
class TMetafileCanvas : public TCanvas {
public:
    // ReferenceDevice: the canvas whose resolution the picture is made for (nullptr: the
    // screen). Creator and Description are stored in the header.
    TMetafileCanvas(TMetafile* Metafile, TCanvas* ReferenceDevice, const QString& Creator = {},
                    const QString& Description = {});
    ~TMetafileCanvas() override;

    // Ends the recording and hands the picture to the metafile (once).
    void Finish();
    // Every text record carries its per-character advances (the default); with this
    // cleared only those whose advances differ from the font's own carry them, and readers
    // lay out the others with the fonts they have.
    void SetAlwaysWriteAdvances(bool Value);
    // Bytes recorded so far (the records after the header).
    qsizetype RecordedSize() const;
    // Sends the recording to Sink (set before drawing; nullptr: into the metafile). The
    // bytes are the same as those the metafile would get; the metafile stays as it was.
    void SetSink(TMetafileSink* Sink);

    // Copies a record of another picture into this one, as playing it would: objects get
    // handles of this picture; the header and EMR_EOF are left out. Records of one source
    // picture are played in their order.
    void PlayRecord(const EmfRecord& Record);
    // Starts the records of another source picture (its handles are numbered anew).
    void BeginPlay();

    int GetDeviceCaps(int Index) const override;

protected:
    void devSelectPen(const LogPen& Pen) override;
    void devSelectBrush(const LogBrush& Brush) override;
    void devSelectFont(const LogFont& Font) override;
    void devSetTextColor(std::uint32_t Color) override;
    void devSetBkColor(std::uint32_t Color) override;
    void devSetBkMode(std::uint32_t Mode) override;
    void devSetTextAlign(std::uint32_t Align) override;
    void devSetRop2(std::uint32_t Rop) override;
    void devMoveTo(QPoint P) override;
    void devLineTo(QPoint P) override;
    void devRectangle(const QRect& Box) override;
    void devRoundRect(const QRect& Box, QSize Corner) override;
    void devEllipse(const QRect& Box) override;
    void devPolygon(const QPoint* Points, int Count) override;
    void devPolyline(const QPoint* Points, int Count) override;
    void devExtTextOut(QPoint P, std::uint32_t Options, const QRect* Rect, QStringView Text,
                       const std::int32_t* Dx) override;
    void devStretchImage(const QRect& Dest, const QImage& Image, const QRect& Source,
                         std::uint32_t Rop) override;
    void devIntersectClip(const QRect& Rect) override;
    void devResetClip() override;
    void devSaveDC() override;
    void devRestoreDC(int Relative) override;
    void devSetViewportOrg(QPoint Origin) override;
    void devDrawMetafile(const QRect& Dest, const TGraphic* Metafile) override;
    QRect devBounds() const override;

private:
    struct Recorder;
    std::unique_ptr<Recorder> m_rec;
    TMetafile* m_metafile;
};

} // namespace kw
