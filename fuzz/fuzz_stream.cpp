// libFuzzer target: the component stream reader and its text conversion on arbitrary bytes.
// Every input must either read or raise one of the library's exceptions, without crashes,
// leaks or undefined behaviour.
//
// An input whose first byte is odd is given a valid signature and root header first, so
// the fuzzer spends its time in property values, collections and children.

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Collection.h"
#include "platform/classes/PropertyTable.h"
#include "platform/classes/Stream.h"
#include "platform/classes/StreamText.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Strings.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kw {

// A persistent sub-object with an integer property and a string-list property. SetComments hands
// the given list to Assign on the owned list instead of replacing the pointer, so m_comments keeps
// owning the same list.
class TFuzzSettings : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_CLASSINFO("default:Width", "1")
    Q_PROPERTY(kw::TStrings* Comments READ Comments WRITE SetComments)
public:
    int Width() const { return m_width; }
    void SetWidth(int v) { m_width = v; }
    TStrings* Comments() const { return m_comments.get(); }
    void SetComments(TStrings* v) { m_comments->Assign(*v); }

private:
    // Starts at 1, the same value the "default:Width" class info declares, so the field's initial
    // value and the declared default agree.
    int m_width = 1;
    std::unique_ptr<TStringList> m_comments = std::make_unique<TStringList>();
};

// A collection item with a text property and a nested settings object. SetSettings ignores its
// argument, so the item always keeps the settings object it created when it was constructed.
class TFuzzItem : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Expression READ Expression WRITE SetExpression)
    Q_PROPERTY(kw::TFuzzSettings* Settings READ Settings WRITE SetSettings)
public:
    explicit TFuzzItem(TCollection* c = nullptr) : TCollectionItem(c) {}
    QString Expression() const { return m_expression; }
    void SetExpression(const QString& v) { m_expression = v; }
    TFuzzSettings* Settings() const { return m_settings.get(); }
    void SetSettings(TFuzzSettings*) {}

private:
    QString m_expression;
    std::unique_ptr<TFuzzSettings> m_settings = std::make_unique<TFuzzSettings>();
};

// A root component with properties of the kinds the stream reader handles. These are a 32-bit and
// a 64-bit integer, double, float, currency, bool and text. There are also an enum, a flag set, an
// int typed as TColor, a nested object, an owned collection, a component reference and a method.
class TFuzzRoot : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count WRITE SetCount)
    Q_PROPERTY(qint64 Big READ Big WRITE SetBig)
    Q_PROPERTY(double Ratio READ Ratio WRITE SetRatio)
    Q_PROPERTY(float Scale READ Scale WRITE SetScale)
    Q_PROPERTY(kw::Currency Price READ Price WRITE SetPrice)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(kw::TFuzzRoot::TKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(kw::TFuzzRoot::TStyles Style READ Style WRITE SetStyle)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_CLASSINFO("type:Color", "TColor")
    Q_PROPERTY(kw::TFuzzSettings* Settings READ Settings WRITE SetSettings)
    Q_PROPERTY(kw::TCollection* Items READ Items WRITE SetItems)
    Q_PROPERTY(kw::TComponent* Link READ Link WRITE SetLink)
    Q_PROPERTY(kw::TMethod OnChange READ OnChange WRITE SetOnChange)
public:
    // Q_ENUM and Q_FLAG register the names of these values with the meta-object system.
    enum TKind { kA, kB, kC };
    Q_ENUM(TKind)
    enum TStyle { sA = 1, sB = 2, sC = 4 };
    Q_DECLARE_FLAGS(TStyles, TStyle)
    Q_FLAG(TStyles)

    explicit TFuzzRoot(TComponent* owner = nullptr)
        : TComponent(owner), m_items(this, TCollection::itemClass<TFuzzItem>()) {}
    int Count() const { return m_count; }
    void SetCount(int v) { m_count = v; }
    qint64 Big() const { return m_big; }
    void SetBig(qint64 v) { m_big = v; }
    double Ratio() const { return m_ratio; }
    void SetRatio(double v) { m_ratio = v; }
    float Scale() const { return m_scale; }
    void SetScale(float v) { m_scale = v; }
    Currency Price() const { return m_price; }
    void SetPrice(Currency v) { m_price = v; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v) { m_enabled = v; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& v) { m_caption = v; }
    TKind Kind() const { return m_kind; }
    void SetKind(TKind v) { m_kind = v; }
    TStyles Style() const { return m_style; }
    void SetStyle(TStyles v) { m_style = v; }
    int Color() const { return m_color; }
    void SetColor(int v) { m_color = v; }
    TFuzzSettings* Settings() const { return m_settings.get(); }
    void SetSettings(TFuzzSettings*) {}
    // Items returns the owned collection itself; SetItems hands the incoming one to Assign, so the
    // pointer never changes.
    TCollection* Items() { return &m_items; }
    void SetItems(TCollection* v) { m_items.Assign(v); }
    TComponent* Link() const { return m_link; }
    // Moves the free notification from the old link to the new one. Notification can then clear
    // m_link when the linked component is removed; without this, m_link would keep pointing at a
    // destroyed component.
    void SetLink(TComponent* v) {
        if (m_link)
            m_link->RemoveFreeNotification(this);
        m_link = v;
        if (m_link)
            m_link->FreeNotification(this);
    }
    TMethod OnChange() const { return m_onChange; }
    void SetOnChange(const TMethod& v) { m_onChange = v; }
    // An invokable method, so its name is visible through the meta-object.
    Q_INVOKABLE void Handler() {}

    // Reports every owned component, in ownership order, and GetChildOwner names the root as the
    // owner of the children.
    void GetChildren(const TGetChildProc& proc, TComponent*) override {
        for (int i = 0; i < ComponentCount(); ++i)
            proc(Components(i));
    }
    TComponent* GetChildOwner() override { return this; }

protected:
    // The base class runs first, then the reference is dropped if the removed component is the one
    // linked.
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op == opRemove && c == m_link)
            m_link = nullptr;
    }

private:
    int m_count = 0;
    qint64 m_big = 0;
    double m_ratio = 0;
    float m_scale = 0;
    Currency m_price;
    bool m_enabled = false;
    QString m_caption;
    TKind m_kind = kA;
    TStyles m_style;
    int m_color = 0;
    std::unique_ptr<TFuzzSettings> m_settings = std::make_unique<TFuzzSettings>();
    // Built in the constructor's initializer list with the root as owner and TFuzzItem as its item
    // class.
    TOwnedCollection m_items;
    TComponent* m_link = nullptr;
    TMethod m_onChange;
};

} // namespace kw

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs once, through the initializer of a function-local static. It registers the root class
    // and a TColor constant table mapping 0x0000FF to clRed.
    static const bool registered = [] {
        kw::RegisterClass<kw::TFuzzRoot>();
        kw::RegisterIntegerConsts(QStringLiteral("TColor"), {{0x0000FF, QStringLiteral("clRed")}});
        return true;
    }();
    (void)registered;
    if (size == 0)
        return 0;
    // The first byte only steers the input and is not part of the stream.
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1)
        bytes.prepend(QByteArray("TPF0\x09TFuzzRoot\x00", 15));
    try {
        // With no root given, the reader creates the component, and the unique_ptr destroys it.
        std::unique_ptr<kw::TComponent> created(kw::ReadComponentFromBytes(bytes, nullptr));
    } catch (const kw::Exception&) {
    }
    try {
        // The same bytes read again into a root that already exists.
        kw::TFuzzRoot existing;
        kw::ReadComponentFromBytes(bytes, &existing);
    } catch (const kw::Exception&) {
    }
    // The third pass converts the same bytes to text, with any library exception swallowed like
    // the two reads.
    try {
        (void)kw::ObjectBinaryToText(bytes);
    } catch (const kw::Exception&) {
    }
    return 0;
}

#include "fuzz_stream.moc"
