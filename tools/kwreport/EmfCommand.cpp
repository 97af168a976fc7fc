// kwreport emf: lists the records of a page picture or renders it to PNG.

#include "Command.h"

#include "platform/graphics/EmfPlayer.h"
#include "platform/graphics/EmfRecordReader.h"
#include "platform/graphics/Metafile.h"

#include <QImage>
#include <QPainter>

namespace kw::cli {

namespace {

QString rectText(const RectL& r) {
    return QStringLiteral("(%1,%2)-(%3,%4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
}

QString colorText(std::uint32_t c) {
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

QString handleText(std::uint32_t h) {
    if (!(h & STOCK_OBJECT_FLAG))
        return QString::number(h);
    static const char* const stock[] = {"WHITE_BRUSH",
                                        "LTGRAY_BRUSH",
                                        "GRAY_BRUSH",
                                        "DKGRAY_BRUSH",
                                        "BLACK_BRUSH",
                                        "NULL_BRUSH",
                                        "WHITE_PEN",
                                        "BLACK_PEN",
                                        "NULL_PEN",
                                        "(9)",
                                        "OEM_FIXED_FONT",
                                        "ANSI_FIXED_FONT",
                                        "ANSI_VAR_FONT",
                                        "SYSTEM_FONT",
                                        "DEVICE_DEFAULT_FONT",
                                        "DEFAULT_PALETTE",
                                        "SYSTEM_FIXED_FONT",
                                        "DEFAULT_GUI_FONT"};
    const std::uint32_t index = h & ~STOCK_OBJECT_FLAG;
    return index < sizeof(stock) / sizeof(stock[0]) ? QString::fromLatin1(stock[index])
                                                    : QStringLiteral("stock %1").arg(index);
}

// The fields worth seeing of a record, on one line.
QString describe(const EmfRecord& r) {
    switch (r.Type) {
    case EMR_HEADER: {
        EmfRecordReader reader(r.bytes() + QByteArray(20, '\0'));
        const EmfHeader& h = reader.Header();
        QString description = h.Description;
        description.replace(QChar(0), QLatin1Char('|'));
        return QStringLiteral("bounds %1 frame %2 (.01 mm) records %3 handles %4 bytes %5 "
                              "device %6x%7 px \"%8\"")
            .arg(rectText(h.Bounds), rectText(h.Frame))
            .arg(h.Records)
            .arg(h.Handles)
            .arg(h.Bytes)
            .arg(h.Device.width())
            .arg(h.Device.height())
            .arg(description);
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        const LogFont f = readLogFont(r, 12);
        return QStringLiteral("handle %1 \"%2\" height %3 weight %4%5%6 charset %7 escapement %8")
            .arg(r.u32(8))
            .arg(f.faceName)
            .arg(f.height)
            .arg(f.weight)
            .arg(f.italic ? QStringLiteral(" italic") : QString())
            .arg(f.underline ? QStringLiteral(" underline") : QString())
            .arg(f.charSet)
            .arg(f.escapement);
    }
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN: {
        const LogPen p = readLogPen(r);
        return QStringLiteral("handle %1 style %2 width %3 color %4")
            .arg(r.u32(8))
            .arg(p.style & PS_STYLE_MASK)
            .arg(p.width)
            .arg(colorText(p.color));
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const LogBrush b = readLogBrush(r);
        return QStringLiteral("handle %1 style %2 color %3 hatch %4")
            .arg(r.u32(8))
            .arg(b.style)
            .arg(colorText(b.color))
            .arg(b.hatch);
    }
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
        return QStringLiteral("handle %1").arg(handleText(r.u32(8)));
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
        return colorText(r.u32(8));
    case EMR_SETTEXTALIGN:
    case EMR_SETBKMODE:
    case EMR_SETROP2:
    case EMR_SETMAPMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETSTRETCHBLTMODE:
        return QStringLiteral("%1").arg(r.u32(8));
    case EMR_RESTOREDC:
        return QStringLiteral("%1").arg(r.i32(8));
    case EMR_MOVETOEX:
    case EMR_LINETO:
    case EMR_SETVIEWPORTORGEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETWINDOWEXTEX:
        return QStringLiteral("(%1,%2)").arg(r.i32(8)).arg(r.i32(12));
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT:
        return rectText(r.rect(8));
    case EMR_ROUNDRECT:
        return QStringLiteral("%1 corner %2x%3")
            .arg(rectText(r.rect(8)))
            .arg(r.i32(24))
            .arg(r.i32(28));
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYGON:
    case EMR_POLYLINE:
        return QStringLiteral("bounds %1 points %2").arg(rectText(r.rect(8))).arg(r.u32(24));
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA: {
        EmfText t;
        if (!readText(r, &t))
            return QStringLiteral("(unreadable text)");
        return QStringLiteral("bounds %1 at (%2,%3) options %4 \"%5\"")
            .arg(rectText(t.Bounds))
            .arg(t.Reference.x())
            .arg(t.Reference.y())
            .arg(t.Options)
            .arg(t.Text);
    }
    case EMR_STRETCHDIBITS:
        return QStringLiteral("to (%1,%2) %3x%4 from %5x%6 bitmap rop %7")
            .arg(r.i32(24))
            .arg(r.i32(28))
            .arg(r.i32(72))
            .arg(r.i32(76))
            .arg(r.i32(40))
            .arg(r.i32(44))
            .arg(r.u32(68), 8, 16, QLatin1Char('0'));
    case EMR_EXTSELECTCLIPRGN:
        return QStringLiteral("mode %1 region bytes %2").arg(r.u32(12)).arg(r.u32(8));
    default:
        return QString();
    }
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString file, png;
    int zoom = 100;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--png") && i + 1 < args.size()) {
            png = args[++i];
        } else if (a == QLatin1String("--zoom") && i + 1 < args.size()) {
            bool ok = false;
            zoom = args[++i].toInt(&ok);
            if (!ok || zoom < 1 || zoom > 2000) {
                err << "kwreport emf: --zoom takes a percentage from 1 to 2000\n";
                return ExitUsage;
            }
        } else if (a.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            err << "kwreport emf: unexpected argument \"" << a << "\"\n";
            return ExitUsage;
        } else {
            file = a;
        }
    }
    if (file.isEmpty()) {
        err << "kwreport emf: no picture file given\n";
        return ExitUsage;
    }
    TMetafile picture;
    try {
        picture.LoadFromFile(file);
    } catch (const Exception& e) {
        err << "kwreport emf: " << e.Message() << "\n";
        return ExitFailure;
    }

    if (!png.isEmpty()) {
        const QSize size(std::max(1, picture.Width() * zoom / 100),
                         std::max(1, picture.Height() * zoom / 100));
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QString error;
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom < 100);
            EmfPlayer::Play(picture.Data(), &painter, QRectF(0, 0, size.width(), size.height()),
                            &error);
        }
        if (!error.isEmpty())
            err << "kwreport emf: " << error << "\n";
        if (!image.save(png, "PNG")) {
            err << "kwreport emf: cannot write \"" << png << "\"\n";
            return ExitFailure;
        }
        out << png << ": " << size.width() << "x" << size.height() << " pixels\n";
        return error.isEmpty() ? ExitOk : ExitFailure;
    }

    EmfRecordReader reader(picture.Data());
    int index = 0;
    quint64 offset = 0;
    EmfRecord record;
    while (reader.Next(&record)) {
        out << QString::number(index).rightJustified(5) << "  "
            << QString::number(offset).rightJustified(8) << "  "
            << EmfRecordReader::TypeName(record.Type).leftJustified(27) << " "
            << QString::number(record.Size).rightJustified(6) << "  " << describe(record) << "\n";
        ++index;
        offset += record.Size;
    }
    if (!reader.ErrorString().isEmpty()) {
        err << "kwreport emf: " << reader.ErrorString() << "\n";
        return ExitFailure;
    }
    out << index << " records, " << picture.Data().size() << " bytes, " << picture.Width() << "x"
        << picture.Height() << " pixels at 96 per inch\n";
    return ExitOk;
}

const CommandRegistration registration{Command{
    QStringLiteral("emf"),
    QStringLiteral("list the records of an EMF/WMF picture or render it to PNG"),
    QStringLiteral("Usage: kwreport emf FILE [--png OUT.png [--zoom PERCENT]]\n"
                   "\n"
                   "Without --png, lists the records of the picture FILE (an enhanced metafile,\n"
                   "or a Windows metafile converted on reading): index, offset, type, size and\n"
                   "the main fields, with the text of text records.\n"
                   "\n"
                   "  --png OUT.png     render the picture into a PNG image instead\n"
                   "  --zoom PERCENT    size of the image in percent of the picture (default 100;\n"
                   "                    the picture's size is in pixels of 96 per inch)\n"),
    run}};

} // namespace

} // namespace kw::cli
