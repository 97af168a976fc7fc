#include "KwCombo.h"

#include "widgets/ExecDialog.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QFontDatabase>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>

namespace kw {

namespace {

// Items carry their colour, font type or style where addItem puts its data.
constexpr int ItemRole = Qt::UserRole;

constexpr std::array<TColor, TKwColorsCombo::StandardColorCount> standardColors = {
    clBlack,  clMaroon, clGreen, clOlive,  clNavy, clPurple,  clTeal, clGray,
    clSilver, clRed,    clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};

// The identifier of a colour without its "cl" ("Red", "BtnFace").
QString colorDisplayName(TColor color) {
    QString ident;
    if (!ColorToIdent(color, &ident))
        return ColorToString(color);
    return ident.startsWith(QLatin1String("cl")) ? ident.mid(2) : ident;
}

// Draws the items of the open list with the combo box's own routine.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(TKwOwnerDrawCombo* combo)
        : QStyledItemDelegate(combo), m_combo(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        m_combo->DrawItem(*painter, option.rect, index.row(),
                          option.state.testFlag(QStyle::State_Selected));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), m_combo->ItemHeight());
    }

private:
    TKwOwnerDrawCombo* m_combo;
};

int textItemHeight(const QFont& font) {
    const int height = QFontMetrics(font).height() + 1;
    return height < 10 ? 9 : height;
}

Qt::PenStyle qtPenStyle(TPenStyle style) {
    switch (style) {
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    case psSolid:
    case psInsideFrame:
        break;
    }
    return Qt::SolidLine;
}

Qt::BrushStyle qtHatchStyle(TBrushStyle style) {
    switch (style) {
    case bsHorizontal:
        return Qt::HorPattern;
    case bsVertical:
        return Qt::VerPattern;
    case bsFDiagonal:
        return Qt::FDiagPattern;
    case bsBDiagonal:
        return Qt::BDiagPattern;
    case bsCross:
        return Qt::CrossPattern;
    case bsDiagCross:
        return Qt::DiagCrossPattern;
    case bsClear:
        return Qt::NoBrush;
    case bsSolid:
        break;
    }
    return Qt::SolidPattern;
}

// The mark of outline fonts: two overlapping T's, the back one grey.
void drawTrueTypeMark(QPainter& painter, const QRect& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    auto drawT = [&](int x, int y, const QColor& color) {
        painter.fillRect(QRect(x, y, 7, 2), color);
        painter.fillRect(QRect(x + 2, y + 2, 3, 7), color);
    };
    drawT(box.left(), box.top(), QColor(128, 128, 128));
    drawT(box.left() + 4, box.top() + 3, QColor(0, 0, 0));
    painter.restore();
}

// The mark of printer fonts: a small printer.
void drawDeviceMark(QPainter& painter, const QRect& box) {
    painter.save();
    painter.fillRect(QRect(box.left() + 2, box.top(), 7, 4), Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(QRect(box.left() + 2, box.top(), 6, 3));
    painter.fillRect(QRect(box.left(), box.top() + 4, 11, 5), QColor(128, 128, 128));
    painter.fillRect(QRect(box.left() + 8, box.top() + 5, 2, 1), QColor(0, 255, 0));
    painter.restore();
}

constexpr QSize fontMarkSize(11, 10);

} // namespace

// ---------------------------------------------------------------------------------------
// TKwOwnerDrawCombo

TKwOwnerDrawCombo::TKwOwnerDrawCombo(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new OwnerDrawDelegate(this));
}

int TKwOwnerDrawCombo::ItemHeight() const {
    return textItemHeight(font());
}

void TKwOwnerDrawCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() < 0)
        return;
    const int height = std::min(ItemHeight(), field.height());
    const QRect item(field.left(), field.top() + (field.height() - height) / 2, field.width(),
                     height);
    painter.save();
    painter.setClipRect(field);
    DrawItem(painter, item, currentIndex(), hasFocus());
    painter.restore();
}

void TKwOwnerDrawCombo::fillItemBackground(QPainter& Painter, const QRect& Rect, bool Selected) {
    Painter.fillRect(Rect, toQColor(Selected ? clHighlight : clWindow));
    Painter.setPen(toQColor(Selected ? clHighlightText : clWindowText));
}

void TKwOwnerDrawCombo::drawItemText(QPainter& Painter, const QRect& Rect, int Left,
                                     const QString& Text) {
    const QRect textRect(Rect.left() + Left, Rect.top(), Rect.width() - Left, Rect.height());
    Painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Text);
}

// ---------------------------------------------------------------------------------------
// TKwColorsCombo

TColor TKwColorsCombo::TableColor(int Position) {
    if (Position >= 0 && Position < StandardColorCount)
        return standardColors[Position];
    if (Position >= StandardColorCount && Position < StandardColorCount + SystemColorCount)
        return systemColor(Position - StandardColorCount);
    return clBlack;
}

TKwColorsCombo::TKwColorsCombo(QWidget* parent) : TKwOwnerDrawCombo(parent) {
    fill();
    connect(this, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { itemChosen(index); });
}

void TKwColorsCombo::fill() {
    m_filling = true;
    clear();
    const int first = (m_colorMode & cmStandardColors) ? 0 : StandardColorCount;
    int count = 0;
    if (m_colorMode & cmStandardColors)
        count += StandardColorCount;
    if (m_colorMode & cmSystemColors)
        count += SystemColorCount;
    for (int position = first; position < first + count; ++position) {
        const TColor color = TableColor(position);
        const QString name = position < m_colorNames.size() ? m_colorNames[position] : QString();
        addItem(name.isEmpty() ? colorDisplayName(color) : name, int(color));
    }
    if (m_colorMode & cmCustomItem)
        addItem(m_customText, int(m_customColor));
    setCurrentIndex(findData(int(m_colorValue), ItemRole));
    m_filling = false;
}

TColor TKwColorsCombo::ItemColor(int Index) const {
    return TColor(itemData(Index, ItemRole).toInt());
}

void TKwColorsCombo::SetColorValue(TColor Value) {
    if (currentIndex() >= 0 && Value == m_colorValue)
        return;
    int index = findData(int(Value), ItemRole);
    if (index < 0 && (m_colorMode & cmCustomItem) && count() > 0) {
        m_customColor = Value;
        index = count() - 1;
        setItemData(index, int(Value), ItemRole);
    }
    if (index < 0)
        return;
    m_colorValue = Value;
    setCurrentIndex(index);
    update();
    Q_EMIT OnChange();
}

void TKwColorsCombo::SetColorMode(int Value) {
    if (Value == m_colorMode)
        return;
    m_colorMode = Value;
    fill();
}

void TKwColorsCombo::SetColorNames(const QStringList& Value) {
    m_colorNames = Value;
    fill();
}

void TKwColorsCombo::SetCustomText(const QString& Value) {
    m_customText = Value;
    if ((m_colorMode & cmCustomItem) && count() > 0)
        setItemText(count() - 1, Value);
}

void TKwColorsCombo::itemChosen(int Index) {
    if (m_filling || Index < 0)
        return;
    // Position 41 is the custom item when both colour groups are listed.
    if (Index == TableSize - 1 && (m_colorMode & cmCustomItem)) {
        ChooseCustomColor();
        return;
    }
    const TColor color = ItemColor(Index);
    if (color != m_colorValue) {
        m_colorValue = color;
        Q_EMIT OnChange();
    }
}

bool TKwColorsCombo::ChooseCustomColor() {
    QColorDialog dialog(toQColor(m_customColor), this);
    if (ExecDialog(dialog) != QDialog::Accepted) {
        setCurrentIndex(findData(int(m_colorValue), ItemRole));
        return false;
    }
    SetColorValue(fromQColor(dialog.currentColor()));
    // The same colour as before changes nothing, but the custom item chosen to open the
    // dialog must not stay selected for it.
    if (currentIndex() >= 0 && ItemColor(currentIndex()) != m_colorValue)
        setCurrentIndex(findData(int(m_colorValue), ItemRole));
    return true;
}

void TKwColorsCombo::mouseDoubleClickEvent(QMouseEvent* event) {
    if ((m_colorMode & cmCustomItem) && event->button() == Qt::LeftButton) {
        ChooseCustomColor();
        return;
    }
    TKwOwnerDrawCombo::mouseDoubleClickEvent(event);
}

int TKwColorsCombo::ItemHeight() const {
    return textItemHeight(font());
}

void TKwColorsCombo::DrawItem(QPainter& Painter, const QRect& Rect, int Index, bool Selected) {
    fillItemBackground(Painter, Rect, Selected);
    const TColor color = ItemColor(Index);
    const bool box = m_colorMode & cmColor;
    const bool name = m_colorMode & cmName;
    if (box) {
        QRect swatch = Rect.adjusted(2, 2, -2, -2);
        if (name)
            swatch.setWidth(22);
        Painter.fillRect(swatch, toQColor(clWindowText));
        Painter.fillRect(swatch.adjusted(1, 1, -1, -1), toQColor(color));
    }
    if (name) {
        if (!box)
            Painter.setPen(toQColor(color));
        drawItemText(Painter, Rect, box ? 28 : 6, itemText(Index));
    }
}

// ---------------------------------------------------------------------------------------
// TKwFontNamesCombo

TKwFontNamesCombo::TKwFontNamesCombo(QWidget* parent) : TKwOwnerDrawCombo(parent) {
    fill();
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) { nameChanged(); });
}

void TKwFontNamesCombo::fill() {
    m_filling = true;
    clear();
    // Printer fonts are the fonts of the system here, so every device lists the same faces;
    // no face uses the OEM character set.
    QStringList names;
    std::vector<TFontType> types;
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family))
            continue;
        const bool outline = QFontDatabase::isSmoothlyScalable(family);
        const bool scalable = QFontDatabase::isScalable(family);
        if ((m_options & foAnsiOnly) &&
            !QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
            continue;
        if ((m_options & foTrueTypeOnly) && !outline)
            continue;
        if ((m_options & foFixedPitchOnly) && !QFontDatabase::isFixedPitch(family))
            continue;
        if (m_options & foOEMFontsOnly)
            continue;
        if ((m_options & foScalableOnly) && !scalable)
            continue;
        if (names.contains(family, Qt::CaseInsensitive))
            continue;
        names.append(family);
        types.push_back(outline ? ftTrueType : ftRaster);
    }
    std::vector<int> order(names.size());
    for (int i = 0; i < int(order.size()); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return names[a].compare(names[b], Qt::CaseInsensitive) < 0; });
    for (int i : order)
        addItem(names[i], int(types[i]));
    setCurrentIndex(-1);
    m_filling = false;
}

void TKwFontNamesCombo::Refill() {
    const QString kept = FontName();
    m_filling = true;
    fill();
    m_filling = true;
    const int index = findText(kept, Qt::MatchFixedString);
    setCurrentIndex(index);
    m_filling = false;
    const QString now = FontName();
    m_lastName = now;
    if (m_sizes)
        m_sizes->SetFontName(now);
    if (now != kept)
        Q_EMIT OnChange();
}

void TKwFontNamesCombo::SetFontName(const QString& Value) {
    m_filling = true;
    const int index = findText(Value, Qt::MatchFixedString);
    setCurrentIndex(index);
    // An editable box shows a name no listed family answers to as it is.
    if (index < 0 && isEditable())
        setEditText(Value);
    m_filling = false;
    m_lastName = FontName();
    if (m_sizes)
        m_sizes->SetFontName(m_lastName);
    Q_EMIT OnChange();
}

void TKwFontNamesCombo::SetDevice(TKwFontDevice Value) {
    if (Value == m_device)
        return;
    m_device = Value;
    Refill();
}

void TKwFontNamesCombo::SetOptions(int Value) {
    if (Value == m_options)
        return;
    m_options = Value;
    Refill();
}

void TKwFontNamesCombo::SetFontSizesCombo(TKwFontSizesCombo* Value) {
    m_sizes = Value;
    if (m_sizes)
        m_sizes->SetFontName(FontName());
}

TKwFontNamesCombo::TFontType TKwFontNamesCombo::ItemFontType(int Index) const {
    return TFontType(itemData(Index, ItemRole).toInt());
}

void TKwFontNamesCombo::nameChanged() {
    if (m_filling)
        return;
    m_lastName = FontName();
    if (m_sizes)
        m_sizes->SetFontName(m_lastName);
    Q_EMIT OnChange();
}

int TKwFontNamesCombo::ItemHeight() const {
    const int text = QFontMetrics(font()).height() + 1;
    return std::max({text, fontMarkSize.height() - 1, 9});
}

void TKwFontNamesCombo::DrawItem(QPainter& Painter, const QRect& Rect, int Index, bool Selected) {
    fillItemBackground(Painter, Rect, Selected);
    const TFontType type = ItemFontType(Index);
    int textLeft = 20;
    if (type == ftTrueType || type == ftDevice) {
        const QRect mark(
            QPoint(Rect.left() + 2, Rect.top() + (Rect.height() - fontMarkSize.height()) / 2),
            fontMarkSize);
        if (type == ftTrueType)
            drawTrueTypeMark(Painter, mark);
        else
            drawDeviceMark(Painter, mark);
        textLeft = 2 + fontMarkSize.width() + 6;
    }
    drawItemText(Painter, Rect, textLeft, itemText(Index));
}

// ---------------------------------------------------------------------------------------
// TKwFontSizesCombo

TKwFontSizesCombo::TKwFontSizesCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { Q_EMIT OnChange(); });
}

void TKwFontSizesCombo::SetFontName(const QString& Value) {
    if (Value == m_fontName)
        return;
    m_fontName = Value;
    const QString kept = currentText();
    QSignalBlocker block(this);
    clear();
    QStringList sizes;
    if (QFontDatabase::isSmoothlyScalable(Value) || !QFontDatabase::hasFamily(Value)) {
        for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
            sizes.append(QString::number(size));
    } else {
        for (int size : QFontDatabase::pointSizes(Value)) {
            const QString text = QString::number(size);
            if (!sizes.contains(text))
                sizes.append(text);
        }
    }
    addItems(sizes);
    setEditText(kept);
}

// ---------------------------------------------------------------------------------------
// TKwBrushPenStyleCombo

namespace {

constexpr std::array<TBrushStyle, 7> listedBrushStyles = {
    bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross};
constexpr std::array<TPenStyle, 6> listedPenStyles = {psSolid,   psDash,       psDot,
                                                      psDashDot, psDashDotDot, psClear};

template <class E>
QString styleName(E value) {
    const QString key = QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
    return key.mid(2);
}

} // namespace

TKwBrushPenStyleCombo::TKwBrushPenStyleCombo(QWidget* parent) : TKwOwnerDrawCombo(parent) {
    fill();
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index < 0)
            return;
        if (m_mode == bpmBrush)
            m_brushStyle = listedBrushStyles[index];
        else
            m_penStyle = listedPenStyles[index];
        Q_EMIT OnChange();
    });
}

void TKwBrushPenStyleCombo::fill() {
    m_filling = true;
    clear();
    if (m_mode == bpmBrush) {
        for (int i = 0; i < int(listedBrushStyles.size()); ++i) {
            const QString name = i < m_brushNames.size() ? m_brushNames[i] : QString();
            addItem(name.isEmpty() ? styleName(listedBrushStyles[i]) : name,
                    int(listedBrushStyles[i]));
        }
        setCurrentIndex(findData(int(m_brushStyle), ItemRole));
    } else {
        for (int i = 0; i < int(listedPenStyles.size()); ++i) {
            const QString name = i < m_penNames.size() ? m_penNames[i] : QString();
            addItem(name.isEmpty() ? styleName(listedPenStyles[i]) : name, int(listedPenStyles[i]));
        }
        setCurrentIndex(findData(int(m_penStyle), ItemRole));
    }
    m_filling = false;
}

void TKwBrushPenStyleCombo::SetBrushPenMode(TKwBrushPenMode Value) {
    if (Value == m_mode)
        return;
    m_mode = Value;
    fill();
}

void TKwBrushPenStyleCombo::selectStyle(int Style) {
    setCurrentIndex(findData(Style, ItemRole));
    Q_EMIT OnChange();
}

void TKwBrushPenStyleCombo::SetBrushStyle(TBrushStyle Value) {
    m_brushStyle = Value;
    if (m_mode == bpmBrush)
        selectStyle(int(Value));
}

void TKwBrushPenStyleCombo::SetPenStyle(TPenStyle Value) {
    m_penStyle = Value;
    if (m_mode == bpmPen)
        selectStyle(int(Value));
}

void TKwBrushPenStyleCombo::SetBrushNames(const QStringList& Value) {
    m_brushNames = Value;
    if (m_mode == bpmBrush)
        fill();
}

void TKwBrushPenStyleCombo::SetPenNames(const QStringList& Value) {
    m_penNames = Value;
    if (m_mode == bpmPen)
        fill();
}

void TKwBrushPenStyleCombo::SetShowNames(bool Value) {
    m_showNames = Value;
    update();
}

int TKwBrushPenStyleCombo::ItemHeight() const {
    return textItemHeight(font());
}

void TKwBrushPenStyleCombo::DrawItem(QPainter& Painter, const QRect& Rect, int Index,
                                     bool Selected) {
    fillItemBackground(Painter, Rect, Selected);
    const QPen textPen = Painter.pen();
    QRect sample = Rect.adjusted(2, 2, -2, -2);
    if (m_showNames)
        sample.setWidth(m_mode == bpmBrush ? 22 : 60);
    const int style = itemData(Index, ItemRole).toInt();
    Painter.setRenderHint(QPainter::Antialiasing, false);
    if (m_mode == bpmPen) {
        QPen pen(Qt::black, 1, qtPenStyle(TPenStyle(style)), Qt::FlatCap);
        Painter.setPen(pen);
        // Along the middle of the pixel row, so that the line covers whole pixels at any
        // device pixel ratio.
        const qreal y = sample.top() + sample.height() / 2 + 0.5;
        Painter.drawLine(QPointF(sample.left(), y), QPointF(sample.right() + 1, y));
    } else {
        Painter.fillRect(sample, Qt::black);
        const QRect inside = sample.adjusted(1, 1, -1, -1);
        Painter.fillRect(inside, toQColor(clInfoBk));
        if (style != bsClear)
            Painter.fillRect(inside, QBrush(Qt::black, qtHatchStyle(TBrushStyle(style))));
    }
    if (m_showNames) {
        Painter.setPen(textPen);
        drawItemText(Painter, Rect, sample.right() + 1 - Rect.left() + 6, itemText(Index));
    }
}

} // namespace kw
