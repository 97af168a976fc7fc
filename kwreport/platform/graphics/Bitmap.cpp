#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegSource.h"

#include "platform/classes/Stream.h"
#include "platform/core/ByteReader.h"
#include "platform/core/FileErrors.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Metafile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

namespace kw {

QImage opaqueImage(const QImage& Image) {
    if (!Image.hasAlphaChannel())
        return Image.format() == QImage::Format_RGB32 ? Image
                                                      : Image.convertToFormat(QImage::Format_RGB32);
    QImage flat(Image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, Image);
    painter.end();
    return flat;
}

// ---------------------------------------------------------------------------------------
// TGraphic

void TGraphic::Changed() {
    if (OnChange)
        OnChange(this);
}

void TGraphic::LoadFromFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CannotOpenFile(FileName, file.errorString());
    LoadFromStream(&file);
}

void TGraphic::SaveToFile(const QString& FileName) const {
    QFile file(FileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw CannotCreateFile(FileName, file.errorString());
    SaveToStream(&file);
}

// ---------------------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int Width, int Height) {
    SetSize(Width, Height);
}

TBitmap::~TBitmap() {
    m_canvas.reset();
}

void TBitmap::SetWidth(int Value) {
    SetSize(Value, Height());
}
void TBitmap::SetHeight(int Value) {
    SetSize(Width(), Value);
}

void TBitmap::SetSize(int Width, int Height) {
    if (Width == this->Width() && Height == this->Height())
        return;
    if (m_canvas)
        m_canvas->Release();
    if (Width <= 0 || Height <= 0) {
        m_canvas.reset();
        m_image = QImage();
        Changed();
        return;
    }
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!m_image.isNull()) {
        QPainter painter(&image);
        painter.drawImage(0, 0, m_image);
    }
    m_image = image;
    m_canvas.reset();
    Changed();
}

TCanvas* TBitmap::Canvas() {
    if (!m_canvas) {
        if (m_image.isNull()) {
            m_image = QImage(1, 1, QImage::Format_RGB32);
            m_image.fill(Qt::white);
        }
        m_canvas = std::make_unique<TPainterCanvas>(&m_image);
    }
    return m_canvas.get();
}

const QImage& TBitmap::Image() const {
    if (m_canvas)
        m_canvas->Release();
    return m_image;
}

void TBitmap::SetImage(const QImage& Image) {
    if (m_canvas)
        m_canvas->Release();
    m_canvas.reset();
    m_image = Image.isNull() ? QImage()
                             : Image.convertToFormat(Image.hasAlphaChannel()
                                                         ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
    Changed();
}

void TBitmap::Draw(TCanvas* Canvas, const QRect& Dest) const {
    const QImage& image = Image();
    if (image.isNull())
        return;
    Canvas->CopyImage(Dest, image, image.rect(), std::uint32_t(Canvas->CopyMode()));
}

void TBitmap::PaintOn(QPainter* Painter, const QRectF& Dest) const {
    Painter->drawImage(Dest, Image());
}

QImage TBitmap::ToImage(QSize Size) const {
    return Image().scaled(Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TBitmap::LoadFromStream(QIODevice* Stream) {
    const QByteArray data = Stream->readAll();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    SetImage(image);
    // JPEG data is kept for the writers that embed it as it is.
    if (LooksLikeJpeg(data) &&
        (!reader.autoTransform() || reader.transformation() == QImageIOHandler::TransformationNone))
        RememberJpegSource(m_image, data);
}

void TBitmap::SaveToStream(QIODevice* Stream) const {
    QImageWriter writer(Stream, "bmp");
    if (!writer.write(opaqueImage(Image())))
        throw EInOutError(QStringLiteral("Write error: %1").arg(writer.errorString()));
}

void TBitmap::Assign(TPersistent* Source) {
    if (auto* b = qobject_cast<TBitmap*>(Source)) {
        SetImage(b->Image());
        return;
    }
    TGraphic::Assign(Source);
}

// ---------------------------------------------------------------------------------------
// TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::changed() {
    if (OnChange)
        OnChange(this);
}

void TPicture::SetGraphic(const TGraphic* Value) {
    if (!Value) {
        Clear();
        return;
    }
    std::unique_ptr<TGraphic> copy;
    if (qobject_cast<const TMetafile*>(Value))
        copy = std::make_unique<TMetafile>();
    else
        copy = std::make_unique<TBitmap>();
    copy->Assign(const_cast<TGraphic*>(Value));
    m_graphic = std::move(copy);
    changed();
}

TBitmap* TPicture::Bitmap() {
    auto* bitmap = qobject_cast<TBitmap*>(m_graphic.get());
    if (!bitmap) {
        m_graphic = std::make_unique<TBitmap>();
        bitmap = static_cast<TBitmap*>(m_graphic.get());
        changed();
    }
    return bitmap;
}

TMetafile* TPicture::Metafile() const {
    return qobject_cast<TMetafile*>(m_graphic.get());
}

void TPicture::LoadFromData(const QByteArray& Data) {
    QBuffer buffer;
    buffer.setData(Data);
    buffer.open(QIODevice::ReadOnly);
    LoadFromStream(&buffer);
}

void TPicture::LoadFromStream(QIODevice* Stream) {
    const QByteArray data = Stream->readAll();
    const ByteReader header(data);
    const bool emf = header.u32(0) == 1 && header.u32(40) == 0x464D4520;
    const bool wmf =
        header.u32(0) == 0x9AC6CDD7 ||
        ((header.u32(0) == 0x00090001 || header.u32(0) == 0x00090002) && header.has(0, 18));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    std::unique_ptr<TGraphic> graphic;
    if (emf || wmf)
        graphic = std::make_unique<TMetafile>();
    else
        graphic = std::make_unique<TBitmap>();
    graphic->LoadFromStream(&buffer);
    m_graphic = std::move(graphic);
    changed();
}

void TPicture::SaveToStream(QIODevice* Stream) const {
    if (m_graphic)
        m_graphic->SaveToStream(Stream);
}

void TPicture::LoadFromFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw CannotOpenFile(FileName, file.errorString());
    LoadFromStream(&file);
}

void TPicture::SaveToFile(const QString& FileName) const {
    if (m_graphic)
        m_graphic->SaveToFile(FileName);
}

void TPicture::Clear() {
    if (!m_graphic)
        return;
    m_graphic.reset();
    changed();
}

void TPicture::Assign(TPersistent* Source) {
    if (!Source) {
        Clear();
        return;
    }
    if (auto* p = qobject_cast<TPicture*>(Source)) {
        SetGraphic(p->Graphic());
        return;
    }
    if (auto* g = qobject_cast<TGraphic*>(Source)) {
        SetGraphic(g);
        return;
    }
    TPersistent::Assign(Source);
}

void TPicture::DefineProperties(TFiler* Filer) {
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](const QByteArray& Data) { LoadFromStreamData(Data); },
        [this] { return SaveToData(); }, !Empty());
}

QByteArray TPicture::SaveToData() const {
    if (Empty())
        return QByteArray();
    const QByteArray className = m_graphic->ClassName().toLatin1();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    m_graphic->SaveToStream(&buffer);
    const QByteArray bytes = buffer.data();
    QByteArray data;
    data.append(char(className.size()));
    data.append(className);
    char size[4];
    qToLittleEndian<qint32>(qint32(bytes.size()), size);
    data.append(size, 4);
    data.append(bytes);
    return data;
}

void TPicture::LoadFromStreamData(const QByteArray& Data) {
    if (Data.isEmpty()) {
        Clear();
        return;
    }
    const int nameLength = quint8(Data[0]);
    if (Data.size() < 1 + nameLength)
        throw EInvalidGraphic(QStringLiteral("Invalid picture data"));
    const QByteArray className = Data.mid(1, nameLength);
    QByteArray bytes = Data.mid(1 + nameLength);
    // A size in front of the graphic's bytes (with or without itself counted).
    if (bytes.size() >= 4) {
        const qint32 size = qFromLittleEndian<qint32>(bytes.constData());
        if (size == bytes.size() - 4 || size == bytes.size())
            bytes = bytes.mid(4, size == bytes.size() ? size - 4 : size);
    }
    if (className == "TMetafile") {
        auto metafile = std::make_unique<TMetafile>();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        metafile->LoadFromStream(&buffer);
        m_graphic = std::move(metafile);
        changed();
        return;
    }
    LoadFromData(bytes);
}

} // namespace kw
