#pragma once

// Small published classes for the object-model and stream tests: one with every value kind,
// probes with a single property for byte-exact fixtures, and containers for children.

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Collection.h"
#include "platform/classes/PropertyTable.h"
#include "platform/classes/Stream.h"
#include "platform/core/Strings.h"
#include "platform/core/Variant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace kw {

// A settings object: nested persistent with declared defaults and a string list.
class TTestFrame : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("type:Color", "TColor")
    Q_PROPERTY(kw::TTestFrame::TPenStyle Style READ Style WRITE SetStyle)
    Q_CLASSINFO("default:Style", "psSolid")
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("default:Width", "1")
    Q_PROPERTY(kw::TStrings* Comments READ Comments WRITE SetComments)
public:
    enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
    Q_ENUM(TPenStyle)

    TTestFrame() = default;
    int Color() const { return m_color; }
    void SetColor(int v) { m_color = v; }
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle v) { m_style = v; }
    int Width() const { return m_width; }
    void SetWidth(int v) { m_width = v; }
    TStrings* Comments() const { return m_comments.get(); }
    void SetComments(TStrings* v) { m_comments->Assign(*v); }

    void Assign(TPersistent* Source) override {
        if (auto* f = qobject_cast<TTestFrame*>(Source)) {
            AssignPublishedProperties(this, f);
            return;
        }
        TPersistent::Assign(Source);
    }

private:
    int m_color = 0;
    TPenStyle m_style = psSolid;
    int m_width = 1;
    std::unique_ptr<TStringList> m_comments = std::make_unique<TStringList>();
};

// Calculation settings inside a collection item ("Calculation.ResetType").
class TTestCalc : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(kw::TTestCalc::TResetType ResetType READ ResetType WRITE SetResetType)
    Q_PROPERTY(QString ResetGroup READ ResetGroup WRITE SetResetGroup)
public:
    enum TResetType { rtEndReport, rtEndPage, rtEndGroup };
    Q_ENUM(TResetType)
    TResetType ResetType() const { return m_reset; }
    void SetResetType(TResetType v) { m_reset = v; }
    QString ResetGroup() const { return m_group; }
    void SetResetGroup(const QString& v) { m_group = v; }
    void Assign(TPersistent* Source) override {
        if (auto* c = qobject_cast<TTestCalc*>(Source)) {
            AssignPublishedProperties(this, c);
            return;
        }
        TPersistent::Assign(Source);
    }

private:
    TResetType m_reset = rtEndReport;
    QString m_group;
};

class TTestItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(kw::TTestCalc* Calculation READ Calculation WRITE SetCalculation)
    Q_PROPERTY(int Level READ Level WRITE SetLevel)
    Q_CLASSINFO("default:Level", "0")
public:
    explicit TTestItem(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}
    QString Expression() const { return m_expression; }
    void SetExpression(const QString& v) { m_expression = v; }
    TTestCalc* Calculation() const { return m_calc.get(); }
    void SetCalculation(TTestCalc* v) { m_calc->Assign(v); }
    int Level() const { return m_level; }
    void SetLevel(int v) { m_level = v; }
    void Assign(TPersistent* Source) override {
        if (auto* i = qobject_cast<TTestItem*>(Source)) {
            AssignPublishedProperties(this, i);
            return;
        }
        TCollectionItem::Assign(Source);
    }

private:
    QString m_expression;
    std::unique_ptr<TTestCalc> m_calc = std::make_unique<TTestCalc>();
    int m_level = 0;
};

// A component with a property of every kind.
class TTestComponent : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count WRITE SetCount)
    Q_PROPERTY(int Small READ Small WRITE SetSmall)
    Q_CLASSINFO("default:Small", "5")
    Q_PROPERTY(qint64 Big READ Big WRITE SetBig)
    Q_CLASSINFO("default:Big", "0")
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(float Scale READ Scale WRITE SetScale)
    Q_PROPERTY(kw::Currency Price READ Price WRITE SetPrice)
    Q_PROPERTY(double Started READ Started WRITE SetStarted)
    Q_CLASSINFO("type:Started", "TDateTime")
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(kw::TTestComponent::TTestKind Kind READ Kind WRITE SetKind)
    Q_CLASSINFO("default:Kind", "tkOne")
    Q_PROPERTY(kw::TTestComponent::TFontStyles Style READ Style WRITE SetStyle)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("type:Color", "TColor")
    Q_CLASSINFO("default:Color", "clWhite")
    Q_PROPERTY(kw::TTestFrame* Frame READ Frame WRITE SetFrame)
    Q_PROPERTY(kw::TCollection* Items READ Items WRITE SetItems)
    Q_PROPERTY(kw::TStrings* Lines READ Lines WRITE SetLines)
    Q_PROPERTY(kw::TComponent* Link READ Link WRITE SetLink)
    Q_PROPERTY(kw::TMethod OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(int ReadOnlyValue READ ReadOnlyValue)
    Q_PROPERTY(int Hidden READ Hidden WRITE SetHidden STORED false)
    Q_PROPERTY(int Conditional READ Conditional WRITE SetConditional)
    Q_CLASSINFO("stored:Conditional", "IsConditionalStored")
public:
    enum TTestKind { tkNone, tkOne, tkTwo, tkThree };
    Q_ENUM(TTestKind)
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    explicit TTestComponent(TComponent* AOwner = nullptr)
        : TComponent(AOwner), m_items(TCollection::itemClass<TTestItem>()) {
        m_items.SetPropName(QStringLiteral("Items"));
    }
    ~TTestComponent() override { SetLink(nullptr); }

    int Count() const { return m_count; }
    void SetCount(int v) { m_count = v; }
    int Small() const { return m_small; }
    void SetSmall(int v) { m_small = v; }
    qint64 Big() const { return m_big; }
    void SetBig(qint64 v) { m_big = v; }
    double Ratio() const { return m_ratio; }
    void SetRatio(double v) { m_ratio = v; }
    float Scale() const { return m_scale; }
    void SetScale(float v) { m_scale = v; }
    Currency Price() const { return m_price; }
    void SetPrice(Currency v) { m_price = v; }
    double Started() const { return m_started; }
    void SetStarted(double v) { m_started = v; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v) { m_enabled = v; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& v) { m_caption = v; }
    TTestKind Kind() const { return m_kind; }
    void SetKind(TTestKind v) { m_kind = v; }
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles v) { m_style = v; }
    int Color() const { return m_color; }
    void SetColor(int v) { m_color = v; }
    TTestFrame* Frame() const { return m_frame.get(); }
    void SetFrame(TTestFrame* v) { m_frame->Assign(v); }
    TCollection* Items() { return &m_items; }
    void SetItems(TCollection* v) { m_items.Assign(v); }
    TStrings* Lines() const { return m_lines.get(); }
    void SetLines(TStrings* v) { m_lines->Assign(*v); }
    TComponent* Link() const { return m_link; }
    void SetLink(TComponent* v) {
        if (m_link)
            m_link->RemoveFreeNotification(this);
        m_link = v;
        if (m_link)
            m_link->FreeNotification(this);
    }
    // A typed event published as a method reference.
    using TChangeEvent = TEvent<void(kw::TComponent* Sender)>;
    TMethod OnChange() const { return m_onChange; }
    void SetOnChange(const TMethod& v) { m_onChange = v; }
    const TChangeEvent& ChangeEvent() const { return m_onChange; }
    int ReadOnlyValue() const { return 42; }
    int Hidden() const { return m_hidden; }
    void SetHidden(int v) { m_hidden = v; }
    int Conditional() const { return m_conditional; }
    void SetConditional(int v) { m_conditional = v; }
    Q_INVOKABLE bool IsConditionalStored() const { return m_conditional != 7; }

    // Binary data defined beside the published properties, like a picture's.
    QByteArray Data;

    // Handlers for OnChange, found by name on the root.
    Q_INVOKABLE void HandleChange(kw::TComponent* Sender) {
        ++changes;
        lastSender = Sender;
    }
    Q_INVOKABLE void HandleAbort(kw::TComponent* Sender, int Page, bool& Abort) {
        lastSender = Sender;
        Abort = Page > 1;
    }
    Q_INVOKABLE void HandlePing() { ++changes; }
    int changes = 0;
    TComponent* lastSender = nullptr;

    // Children: every owned component.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
        Q_UNUSED(Root);
        for (int i = 0; i < ComponentCount(); ++i)
            Proc(Components(i));
    }
    void Loaded() override {
        TComponent::Loaded();
        ++loadedCalls;
    }
    int loadedCalls = 0;

protected:
    void DefineProperties(TFiler* Filer) override {
        Filer->DefineBinaryProperty(
            QStringLiteral("Data"), [this](const QByteArray& d) { Data = d; },
            [this] { return Data; }, !Data.isEmpty());
    }
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == m_link)
            m_link = nullptr;
    }

private:
    int m_count = 0;
    int m_small = 5;
    qint64 m_big = 0;
    double m_ratio = 0;
    float m_scale = 0;
    Currency m_price;
    double m_started = 0;
    bool m_enabled = false;
    QString m_caption;
    TTestKind m_kind = tkOne;
    TFontStyles m_style;
    int m_color = 0xFFFFFF;
    std::unique_ptr<TTestFrame> m_frame = std::make_unique<TTestFrame>();
    TCollection m_items;
    std::unique_ptr<TStringList> m_lines = std::make_unique<TStringList>();
    TComponent* m_link = nullptr;
    TChangeEvent m_onChange;
    int m_hidden = 0;
    int m_conditional = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TTestComponent::TFontStyles)

// A container whose children are owned by itself (as a band owns its elements) and are
// added to its list when read.
class TTestBox : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Level READ Level WRITE SetLevel)
public:
    explicit TTestBox(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    int Level() const { return m_level; }
    void SetLevel(int v) { m_level = v; }
    void GetChildren(const TGetChildProc& Proc, TComponent*) override {
        for (int i = 0; i < ComponentCount(); ++i)
            Proc(Components(i));
    }
    TComponent* GetChildOwner() override { return this; }

    // A value stored beside the published properties through DefineProperty.
    int extra = 0;

protected:
    void DefineProperties(TFiler* Filer) override {
        Filer->DefineProperty(
            QStringLiteral("Extra"), [this](TReader* r) { extra = int(r->ReadInteger()); },
            [this](TWriter* w) { w->WriteInteger(extra); }, extra != 0);
    }

private:
    int m_level = 0;
};

// Probes with one property each, for byte-exact fixtures.
class TIntProbe : public TComponent {
    Q_OBJECT
    Q_PROPERTY(qint64 Value READ Value WRITE SetValue)
    Q_CLASSINFO("default:Value", "0")
public:
    explicit TIntProbe(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    qint64 Value() const { return m_value; }
    void SetValue(qint64 v) { m_value = v; }

private:
    qint64 m_value = 0;
};

class TSetProbe : public TComponent {
    Q_OBJECT
    Q_PROPERTY(kw::TTestComponent::TFontStyles Style READ Style WRITE SetStyle)
public:
    explicit TSetProbe(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    TTestComponent::TFontStyles Style() const { return m_style; }
    void SetStyle(TTestComponent::TFontStyles v) { m_style = v; }

private:
    TTestComponent::TFontStyles m_style;
};

class TCollectionProbe : public TComponent {
    Q_OBJECT
    Q_PROPERTY(kw::TCollection* Items READ Items WRITE SetItems)
public:
    explicit TCollectionProbe(TComponent* AOwner = nullptr)
        : TComponent(AOwner), m_items(this, TCollection::itemClass<TTestItem>()) {}
    TCollection* Items() { return &m_items; }
    void SetItems(TCollection* v) { m_items.Assign(v); }

private:
    TOwnedCollection m_items;
};

class TFrameProbe : public TComponent {
    Q_OBJECT
    Q_PROPERTY(kw::TTestFrame* Frame READ Frame WRITE SetFrame)
public:
    explicit TFrameProbe(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    TTestFrame* Frame() const { return m_frame.get(); }
    void SetFrame(TTestFrame* v) { m_frame->Assign(v); }

private:
    std::unique_ptr<TTestFrame> m_frame = std::make_unique<TTestFrame>();
};

// Registers the test classes with the class registry and the colour names used by the
// tests with the identifier map of TColor.
void registerTestClasses();

// The bytes of a length-prefixed name as the stream stores names.
QByteArray shortString(const char* text);

} // namespace kw
