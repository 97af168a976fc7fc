#include "RepNote.h"

#include "print/KwRPESet.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRadialGradient>

namespace kwdemo {

TfrmReportDescription::TfrmReportDescription(const QStringList& Lines, TLayout Layout,
                                             QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmReportDescription"));
    setWindowTitle(QStringLiteral("Report Description"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    setFont(font);

    const bool wide = Layout == lyWide;
    const QSize client = wide ? QSize(536, 402) : QSize(458, 373);
    const QRect textArea = wide ? QRect(56, 88, 401, 273) : QRect(55, 88, 330, 244);
    setFixedSize(client);
    m_background = Background(client, textArea);

    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setGeometry(textArea);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, QColor(255, 253, 244));
    palette.setColor(QPalette::Text, wide ? QColor(Qt::black) : QColor(128, 128, 0)); // clOlive
    memo->setPalette(palette);
    memo->setPlainText(Lines.join(QLatin1Char('\n')));
}

QStringList TfrmReportDescription::Lines() const {
    return memo->toPlainText().split(QLatin1Char('\n'));
}

void TfrmReportDescription::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), m_background);
}

QPixmap TfrmReportDescription::Background(QSize Size, QRect TextArea) {
    QPixmap picture(Size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    // A desk of deep teal with a light from the upper left.
    QRadialGradient desk(QPointF(Size.width() * 0.2, Size.height() * 0.1), Size.width() * 1.1);
    desk.setColorAt(0, QColor(72, 134, 140));
    desk.setColorAt(1, QColor(22, 58, 70));
    p.fillRect(picture.rect(), desk);

    // Faint ruled stripes, as on continuous printer paper.
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    for (int y = 6; y < Size.height(); y += 12)
        p.drawLine(0, y, Size.width(), y);

    // The sheet the description is written on, with its shadow and a folded corner.
    const QRectF sheet = QRectF(TextArea).adjusted(-18, -40, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(sheet.translated(6, 7), 4, 4);
    QPainterPath paper;
    const qreal fold = 22;
    paper.moveTo(sheet.topLeft());
    paper.lineTo(sheet.right() - fold, sheet.top());
    paper.lineTo(sheet.right(), sheet.top() + fold);
    paper.lineTo(sheet.bottomRight());
    paper.lineTo(sheet.bottomLeft());
    paper.closeSubpath();
    p.setBrush(QColor(255, 253, 244));
    p.drawPath(paper);
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    corner.closeSubpath();
    p.setBrush(QColor(214, 206, 180));
    p.drawPath(corner);

    // A heading on the sheet: a small bar chart and a rule under it.
    const qreal baseY = sheet.top() + 30;
    const qreal heights[] = {10, 18, 13, 24, 16};
    const QColor bars[] = {QColor(196, 84, 60), QColor(224, 160, 52), QColor(92, 150, 90),
                           QColor(64, 120, 176), QColor(140, 96, 160)};
    for (int i = 0; i < 5; ++i) {
        p.setBrush(bars[i]);
        p.drawRect(QRectF(sheet.left() + 16 + i * 9, baseY - heights[i], 7, heights[i]));
    }
    p.setPen(QPen(QColor(150, 140, 110), 1.5));
    p.drawLine(QPointF(sheet.left() + 66, baseY - 4), QPointF(sheet.right() - 30, baseY - 4));
    p.drawLine(QPointF(sheet.left() + 66, baseY - 12), QPointF(sheet.right() - 70, baseY - 12));

    // A pencil across the lower right corner of the desk.
    p.save();
    p.translate(Size.width() - 70, Size.height() - 26);
    p.rotate(-28);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(238, 190, 60));
    p.drawRect(QRectF(-60, -5, 70, 10));
    p.setBrush(QColor(230, 200, 160));
    QPolygonF tip;
    tip << QPointF(10, -5) << QPointF(24, 0) << QPointF(10, 5);
    p.drawPolygon(tip);
    p.setBrush(QColor(60, 60, 60));
    QPolygonF lead;
    lead << QPointF(20, -1.5) << QPointF(24, 0) << QPointF(20, 1.5);
    p.drawPolygon(lead);
    p.setBrush(QColor(220, 110, 120));
    p.drawRect(QRectF(-68, -5, 8, 10));
    p.restore();
    p.end();
    return picture;
}

void ShowReportDescription(const QStringList& Lines, TfrmReportDescription::TLayout Layout,
                           QWidget* Parent) {
    TfrmReportDescription window(Lines, Layout, Parent);
    kw::ExecDialog(window);
}

} // namespace kwdemo
