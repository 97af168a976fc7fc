#include "Controls.h"

#include "platform/graphics/Gdi.h"

#include <QPalette>

namespace kw {

QFont toQFont(const TFont& font) {
    QFont q = FontMetrics::of(font.GetLogFont()).qfont();
    // The metrics font is sized in logical pixels of the 96-dpi page; widgets size by
    // points so the text keeps its size on screens of other resolutions.
    q.setPointSize(font.Size() > 0 ? font.Size() : 8);
    return q;
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
    DestroyWidget();
}

void TControl::DestroyWidget() {
    delete m_widget.data();
    m_widget = nullptr;
}

void TControl::SetWidget(QWidget* Widget) {
    m_widget = Widget;
    if (m_widget)
        m_widget->setObjectName(Name());
}

void TControl::SetVisible(bool Value) {
    m_visible = Value;
    // A widget without a parent would open as a window of its own: it is shown when it
    // is put into one.
    if (m_widget && (m_widget->parentWidget() || !Value))
        m_widget->setVisible(Value);
}

int TControl::Width() const {
    return m_widget ? m_widget->width() : 0;
}

void TControl::SetWidth(int Value) {
    if (m_widget)
        m_widget->resize(Value, m_widget->height());
}

int TControl::Height() const {
    return m_widget ? m_widget->height() : 0;
}

void TControl::SetHeight(int Value) {
    if (m_widget)
        m_widget->resize(m_widget->width(), Value);
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TControl(AOwner), m_font(std::make_unique<TFont>()) {
    m_font->OnChange = [this](TGraphicsObject*) { FontChanged(); };
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::SetColor(TColor Value) {
    if (m_color == Value)
        return;
    m_color = Value;
    ColorChanged();
}

void TCustomControl::SetFont(TFont* Value) {
    if (Value && Value != m_font.get())
        m_font->Assign(Value);
}

void TCustomControl::FontChanged() {
    if (QWidget* w = Widget())
        w->setFont(toQFont(*m_font));
}

void TCustomControl::ColorChanged() {
    if (QWidget* w = Widget()) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base, toQColor(m_color));
        w->setPalette(palette);
    }
}

} // namespace kw
