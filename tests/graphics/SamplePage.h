#pragma once

#include "platform/graphics/Canvas.h"

#include <QImage>
#include <QPainter>

namespace kw::test {

inline QImage sampleBitmap() {
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 15, (x + y) % 2 ? 200 : 40));
    return image;
}

// One page of everything a report draws: Latin and Cyrillic text, lines, shapes, a bitmap.
inline void drawSamplePage(TCanvas& c) {
    c.Font()->SetName(QStringLiteral("Arial"));
    c.Font()->SetSize(14);
    c.Font()->SetColor(clNavy);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(40, 30, QStringLiteral("Quarterly sales report"));
    c.Font()->SetStyle(fsBold);
    c.Font()->SetColor(clBlack);
    c.TextOut(40, 70, QStringLiteral("Отчёт о продажах"));
    c.Font()->SetStyle({});
    c.Font()->SetSize(10);
    c.Pen()->SetColor(clBlack);
    c.Pen()->SetWidth(1);
    c.MoveTo(40, 110);
    c.LineTo(500, 110);
    c.Pen()->SetStyle(psDash);
    c.MoveTo(40, 120);
    c.LineTo(500, 120);
    c.Pen()->SetStyle(psSolid);
    c.Pen()->SetWidth(3);
    c.Pen()->SetColor(clMaroon);
    c.Brush()->SetColor(clYellow);
    c.Rectangle(40, 140, 200, 220);
    c.Brush()->SetColor(clAqua);
    c.Ellipse(220, 140, 380, 220);
    c.Pen()->SetWidth(1);
    c.Brush()->SetColor(clSilver);
    c.RoundRect(400, 140, 500, 220, 20, 20);
    c.Brush()->SetColor(clLime);
    c.Polygon({QPoint(60, 300), QPoint(160, 240), QPoint(200, 330)});
    c.Polyline({QPoint(220, 300), QPoint(260, 250), QPoint(300, 320), QPoint(340, 260)});
    c.Brush()->SetColor(clWhite);
    c.Font()->SetColor(clRed);
    QRect box(40, 360, 200, 80);
    c.DrawText(QStringLiteral("Total for the year, all regions included"), box,
               DT_WORDBREAK | DT_CENTER);
    c.Brush()->SetStyle(bsClear);
    c.Font()->SetColor(clGreen);
    c.TextOut(300, 380, QStringLiteral("Итого: 12 345,67"));
    c.CopyImage(QRect(400, 360, 48, 32), sampleBitmap(), QRect(0, 0, 24, 16));
}

} // namespace kw::test
