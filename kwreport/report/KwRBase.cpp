#include "report/KwRBase.h"

#include "expr/TextUtils.h"
#include "lang/KwLang.h"
#include "platform/classes/ClassErrors.h"
#include "platform/classes/Stream.h"
#include "platform/core/NumberFormat.h"
#include "platform/graphics/Canvas.h"

#include <cmath>

namespace kw {

int BandSortKey(TBandType BandType) {
    if (BandType == btSubDetail)
        return 6;
    if (BandType > btDetail)
        return int(BandType) + 1;
    return int(BandType);
}

// ---------------------------------------------------------------------------------------
// TKwRControl

TKwRControl::TKwRControl(TComponent* AOwner)
    : TComponent(AOwner), m_frame(std::make_unique<TKwRFrame>()),
      m_comments(std::make_unique<TStringList>()),
      m_highLights(std::make_unique<TKwRHighLights>(this)), m_font(std::make_unique<TFont>()) {
    if (auto* band = qobject_cast<TKwRBand*>(AOwner)) {
        m_report = band->Report();
        if (m_report) {
            m_font->Assign(m_report->Font());
            m_fontSet = true;
        }
        SetDisplayName(DefaultDisplayName());
    }
}

TKwRControl::~TKwRControl() {
    if (m_parentBand) {
        auto& list = m_parentBand->m_controls;
        std::erase(list, this);
        m_parentBand = nullptr;
    }
}

void TKwRControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    m_left = ALeft;
    m_top = ATop;
    m_width = AWidth;
    m_height = AHeight;
}

void TKwRControl::SetDisplayName(const QString& Value) {
    if (m_hint.isEmpty() || m_hint == m_displayName)
        m_hint = Value;
    m_displayName = Value;
}

void TKwRControl::SetFrame(TKwRFrame* Value) {
    if (Value)
        m_frame->Assign(Value);
}

void TKwRControl::SetAlignment(TAlignment Value) {
    m_alignment = Value;
}

void TKwRControl::SetComments(TStrings* Value) {
    if (Value)
        m_comments->Assign(*Value);
    else
        m_comments->Clear();
}

void TKwRControl::SetHighLights(TKwRHighLights* Value) {
    if (Value)
        m_highLights->Assign(Value);
}

void TKwRControl::SetFont(TFont* Value) {
    if (!Value)
        return;
    m_font->Assign(Value);
    m_fontSet = true;
}

TKwRBand* TKwRControl::Band() const {
    return m_parentBand;
}

namespace {

TKwRPropertyDialog& propertyDialog() {
    static TKwRPropertyDialog dialog;
    return dialog;
}

} // namespace

void SetPropertyDialog(TKwRPropertyDialog Dialog) {
    propertyDialog() = std::move(Dialog);
}

bool TKwRControl::EditProperties(bool ShowDialog) {
    if (!ShowDialog || !propertyDialog())
        return false;
    // A copy: the dialog may install another one.
    const TKwRPropertyDialog dialog = propertyDialog();
    return dialog(this);
}

void TKwRControl::Paint(TCanvas* Canvas) {
    QRect rect = BoundsRect();
    Draw(Canvas, rect, 0);
}

bool TKwRControl::ValueChanged() const {
    return CurValue.isEmpty() || PrevValue.isEmpty() || !CurValue.sameAs(PrevValue);
}

bool TKwRControl::Generating() const {
    return m_report && m_report->ReportState() == rstGenerating;
}

TComponent* TKwRControl::GetParentComponent() const {
    return m_parentBand;
}

void TKwRControl::SetParentComponent(TComponent*) {
    // The band list takes the element in ReadState (or AddControl).
}

void TKwRControl::ReadState(TReader* Reader) {
    if (auto* band = qobject_cast<TKwRBand*>(Reader->Parent())) {
        m_report = band->Report();
        if (m_parentBand != band) {
            band->m_controls.push_back(this);
            m_parentBand = band;
        }
    }
    TComponent::ReadState(Reader);
}

QString TKwRControl::DefaultDisplayName() const {
    return LoadLangString(language(), 1013);
}

TKwRLangID TKwRControl::language() const {
    return m_report ? m_report->CurrentLanguage() : lnEnglish;
}

TDataSetList TKwRControl::dataSets() const {
    return m_report ? m_report->DataSets() : TDataSetList();
}

TGetVariableEvent TKwRControl::resolver() const {
    return m_report ? m_report->VariableResolver() : TGetVariableEvent();
}

namespace {

// Two fonts that draw alike: the same face, size, style, character set, pitch, angle and
// colour.
bool sameFont(const TFont& a, const TFont& b) {
    return a.Color() == b.Color() && a.Height() == b.Height() && a.Style() == b.Style() &&
           a.Orientation() == b.Orientation() && a.Charset() == b.Charset() &&
           a.Pitch() == b.Pitch() && a.Name() == b.Name();
}

} // namespace

int TKwRControl::Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags) {
    const int frameWidth = m_frame->Width();
    const bool generating = Generating();
    if (!PrintWhen.Repeated && !ValueChanged() && generating)
        return 0;
    TFont* font = m_font.get();
    TColor back = m_backColor;
    bool fill = !m_transparent;
    if (generating && m_highLights->Count() > 0) {
        if (TKwRHighLight* light = m_highLights->FirstHolding(dataSets(), resolver())) {
            font = light->Font();
            back = light->Color();
            fill = true;
        }
    }
    // Measuring needs the font as much as drawing does. A font the canvas already has is
    // not assigned again, which would make the canvas realise it anew.
    if (!sameFont(*Canvas->Font(), *font))
        Canvas->SetFont(font);
    if (!(Flags & DT_CALCRECT)) {
        if (fill) {
            Canvas->Brush()->SetColor(back);
            Canvas->Brush()->SetStyle(m_brushStyle);
            Canvas->FillRect(Rect);
        }
        Canvas->Brush()->SetStyle(bsClear);
        m_frame->Draw(Canvas, Rect);
        Canvas->Brush()->SetStyle(bsClear);
        if (!qobject_cast<TKwRLine*>(this))
            Rect.adjust(frameWidth, frameWidth, -frameWidth, -frameWidth);
    }
    return 2 * frameWidth + m_height;
}

// ---------------------------------------------------------------------------------------
// TKwRLabel

TKwRLabel::TKwRLabel(TComponent* AOwner) : TKwRControl(AOwner) {
    if (!IsFontStored())
        Font()->SetName(QStringLiteral("Arial"));
    if (qobject_cast<TKwRBand*>(AOwner))
        SetDisplayName(DefaultDisplayName());
}

QString TKwRLabel::DefaultDisplayName() const {
    return LoadLangString(language(), 1014);
}

void TKwRLabel::CalculateValue() {
    CurValue = Variant::fromText(DisplayName());
}

void TKwRLabel::FormatValue(const Variant& Value, QString& Text) {
    Text = Value.toTextOrEmpty();
}

int TKwRLabel::Draw(TCanvas* Canvas, QRect& Rect, std::uint32_t Flags) {
    int result = TKwRControl::Draw(Canvas, Rect, Flags);
    // A label that does not stretch measures as tall as it is designed: its text need not
    // be formatted and laid out to find that.
    if ((Flags & DT_CALCRECT) && !m_stretch)
        return result;
    const int frameWidth = Frame()->Width();
    const bool generating = Generating();
    const Variant value = generating ? CurValue : Variant::fromText(DisplayName());
    int textHeight;
    if (PrintWhen.Repeated || ValueChanged() || !generating) {
        QString text;
        FormatValue(value, text);
        if (generating && ContinueFrom > 0)
            text = text.mid(ContinueFrom);
        std::uint32_t flags = Flags | DT_EXPANDTABS;
        if (m_wordWrap)
            flags |= DT_WORDBREAK;
        // The value of an expression or of system data is data: an "&" in it is printed.
        const bool data = m_printsData;
        if (data)
            flags |= DT_NOPREFIX;
        // The text is laid out inside the frame whether measured or drawn.
        QRect textRect = (Flags & DT_CALCRECT)
                             ? Rect.adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth)
                             : Rect;
        // A number that does not fit is never shortened: it prints as "#" filling the space.
        // Values come as text; a number is one that reads as a number before formatting.
        double number = 0;
        const Variant::Kind kind = value.kind();
        if (data && generating && m_angle == 0 &&
            (kind == Variant::Kind::Integer || kind == Variant::Kind::Real ||
             kind == Variant::Kind::Currency ||
             (kind == Variant::Kind::Text && TryStrToFloat(value.textValue(), number))))
            text = fitNumber(Canvas, text, textRect.width());
        if (Breaking && generating && !(Flags & DT_CALCRECT) && m_angle == 0)
            text = breakText(Canvas, text, textRect, flags);
        textHeight = drawRotatedText(Canvas, text, textRect, flags);
    } else {
        textHeight = -2 * frameWidth;
    }
    if (m_stretch)
        result = textHeight + 2 * frameWidth;
    if (!(Flags & DT_CALCRECT))
        PrevValue = CurValue;
    return result;
}

QString TKwRLabel::breakText(TCanvas* Canvas, const QString& Text, const QRect& Rect,
                             std::uint32_t Flags) {
    auto height = [&](qsizetype n) {
        QRect r = Rect;
        return n == 0 ? 0 : Canvas->DrawText(Text.left(n), r, Flags | DT_CALCRECT);
    };
    PendingFrom = -1;
    if (Text.isEmpty() || height(Text.size()) <= Rect.height())
        return Text;
    // The longest start that fits, ended at a blank where there is one.
    qsizetype low = 0, high = Text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (height(mid) <= Rect.height())
            low = mid;
        else
            high = mid - 1;
    }
    qsizetype fits = low;
    if (fits < Text.size() && !Text.at(fits).isSpace()) {
        qsizetype blank = fits;
        while (blank > 0 && !Text.at(blank - 1).isSpace())
            --blank;
        if (blank > 0)
            fits = blank;
    }
    // A part of its own always shows something, so that the text comes to an end.
    if (fits == 0 && ContinueFrom > 0)
        fits = 1;
    qsizetype next = fits;
    while (next < Text.size() && Text.at(next).isSpace())
        ++next;
    if (next < Text.size())
        PendingFrom = ContinueFrom + int(next);
    return Text.left(fits);
}

int TKwRLabel::drawRotatedText(TCanvas* Canvas, const QString& Text, QRect& Rect,
                               std::uint32_t Flags) {
    const int angle = m_angle;
    const bool measuring = Flags & DT_CALCRECT;
    QString text = Text;
    if (text.isEmpty() && !PrintWhen.BlankLine)
        text = QStringLiteral(" ");
    // Unrotated left-aligned text, the common case, needs no offsets; centred text is
    // centred line by line and clipped to the element (or wrapped) by DrawText.
    if (angle == 0 && Alignment() == taLeftJustify)
        return text.isEmpty() ? 0 : Canvas->DrawText(text, Rect, Flags);
    if (angle == 0 && Alignment() == taCenter)
        return text.isEmpty() ? 0 : Canvas->DrawText(text, Rect, Flags | DT_CENTER);
    const double radians = angle * M_PI / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);

    const int savedOrientation = Canvas->Font()->Orientation();
    if (angle > 0)
        Canvas->Font()->SetOrientation(angle * 10);
    const int w = text.isEmpty() ? 0 : Canvas->TextWidth(text);
    const int h = text.isEmpty() ? 0 : Canvas->TextHeight(text);
    const int frameWidth = Frame()->Width();
    const int aw = Width() - 2 * frameWidth;
    const int ah = Height() - 2 * frameWidth;
    auto t = [](double v) { return int(std::trunc(v)); };

    int dx = 0;
    switch (Alignment()) {
    case taLeftJustify:
        if (angle > 90 && angle <= 180)
            dx -= t(w * c);
        if (angle > 180 && angle <= 270)
            dx = dx - t(w * c) - t(h * s);
        if (angle > 270 && angle < 360)
            dx -= t(h * s);
        dx = std::min(dx, aw);
        break;
    case taRightJustify:
        dx = aw;
        if (angle <= 90)
            dx = dx - t(w * c) - t(h * s);
        if (angle > 90 && angle <= 180)
            dx -= t(h * s);
        if (angle > 270 && angle < 360)
            dx -= t(w * c);
        dx = std::max(dx, 0);
        break;
    case taCenter:
        dx = aw / 2 - t(c * w * 0.5) - t(h * 0.5 * s);
        break;
    }
    int dy = 0;
    if (angle <= 90)
        dy = t(w * s);
    else if (angle <= 180)
        dy = t(w * s) - t(h * c);
    else if (angle <= 270)
        dy = -t(h * c);
    dy = std::min(dy, ah);

    QRect textRect = Rect;
    textRect.setLeft(Rect.left() + dx);
    textRect.setTop(Rect.top() + dy);
    int result;
    if (angle != 0) {
        if (!measuring)
            Canvas->TextOut(textRect.left(), textRect.top(), text);
        result = h;
    } else {
        result = text.isEmpty() ? 0 : Canvas->DrawText(text, textRect, Flags);
    }
    if (angle > 0)
        Canvas->Font()->SetOrientation(savedOrientation);
    return result;
}

// ---------------------------------------------------------------------------------------
// TKwRExpression

TKwRExpression::TKwRExpression(TComponent* AOwner)
    : TKwRLabel(AOwner), m_calculation(std::make_unique<TKwRCalculation>(this)) {
    m_printsData = true;
    SetStretch(true);
    SetWordWrap(true);
    if (qobject_cast<TKwRBand*>(AOwner))
        SetDisplayName(DefaultDisplayName());
}

TKwRExpression::~TKwRExpression() = default;

QString TKwRExpression::DefaultDisplayName() const {
    return LoadLangString(language(), 1015);
}

void TKwRExpression::SetExpression(const QString& Value) {
    m_expression = Value;
    if (DisplayName().isEmpty())
        SetDisplayName(Value);
}

void TKwRExpression::SetCalculation(TKwRCalculation* Value) {
    if (Value)
        m_calculation->Assign(Value);
}

void TKwRExpression::CalculateValue() {
    if (m_calculation->CalcType() != ctNothing) {
        CurValue = m_calculation->RunningResult();
        return;
    }
    CurValue = EvaluateExpression(m_parsed, dataSets(), m_expression, m_format, ctNothing,
                                  PrevValue, CurValue, resolver());
}

void TKwRExpression::TakeValue() {
    if (m_calculation->CalcType() == ctNothing) {
        CalculateValue();
        return;
    }
    CurValue = EvaluateExpression(m_parsed, dataSets(), m_expression, m_format,
                                  m_calculation->CalcType(), m_calculation->Running(), resolver());
}

void TKwRExpression::RestartValue() {
    m_calculation->Running().Clear();
    PrevValue = Variant::null();
    CurValue =
        m_calculation->CalcType() == ctNothing ? Variant::null() : m_calculation->RunningResult();
}

void TKwRExpression::FormatValue(const Variant& Value, QString& Text) {
    Text = Value.toTextOrEmpty();
    if (Generating() && !m_format.isEmpty())
        Text = FormatByMacros(Text, m_format);
}

// ---------------------------------------------------------------------------------------
// TKwRSysData

TKwRSysData::TKwRSysData(TComponent* AOwner)
    : TKwRLabel(AOwner), m_format(DefaultFormat(sdDateTime)) {
    m_printsData = true;
    SetStretch(true);
    SetWordWrap(true);
    if (qobject_cast<TKwRBand*>(AOwner))
        SetDisplayName(DefaultDisplayName());
}

QString TKwRSysData::DefaultFormat(TKwRSysDataType Type) {
    switch (Type) {
    case sdDate:
        return QStringLiteral("@D @DS ");
    case sdTime:
        return QStringLiteral("@T @TS ");
    case sdDateTime:
        return QStringLiteral("@D @DS @T @TS ");
    case sdAuthor:
    case sdReportTitle:
    case sdSubject:
    case sdKeywords:
        return QStringLiteral("@C ");
    default:
        return QStringLiteral("@N ");
    }
}

QString TKwRSysData::DefaultDisplayName() const {
    return LoadEnumCaption(language(), int(m_sysData));
}

void TKwRSysData::SetSysData(TKwRSysDataType Value) {
    if (Value == m_sysData)
        return;
    if (m_format.isEmpty() || m_format == DefaultFormat(m_sysData))
        m_format = DefaultFormat(Value);
    m_sysData = Value;
    // A definition being read sets its own display name afterwards.
    if (IsLoading())
        return;
    const QString name = LoadEnumCaption(language(), int(Value));
    SetDisplayName(Report() ? Report()->UniqueDisplayName(name) : name);
}

void TKwRSysData::CalculateValue() {
    if (!Report())
        return;
    const Variant value = Report()->GetSysData(m_sysData);
    switch (m_sysData) {
    case sdDate:
    case sdTime:
    case sdDateTime:
        CurValue = Variant::fromText(formatGeneral(value.kind() == Variant::Kind::Integer
                                                       ? double(value.integerValue())
                                                       : value.realValue()));
        break;
    case sdAuthor:
    case sdReportTitle:
    case sdSubject:
    case sdKeywords:
        CurValue = Variant::fromText(value.toTextOrEmpty());
        break;
    default:
        CurValue = Variant::fromText(QString::number(value.toIntegerOrZero()));
        break;
    }
}

void TKwRSysData::FormatValue(const Variant& Value, QString& Text) {
    Text = Value.toTextOrEmpty();
    if (Generating() && !m_format.isEmpty())
        Text = FormatByMacros(Text, m_format);
}

} // namespace kw
