#pragma once

#include <QMetaMethod>
#include <QMetaType>
#include <QPointer>
#include <QString>

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Events and their handlers.
//
// A handler is a method of an object (a slot or a Q_INVOKABLE method), named so that a
// component stream can store it as a method reference. An event's type names the
// parameters it passes, and the event takes only a handler whose method declares exactly
// those:
//
//   using TPageEvent = TEvent<void(QObject* Sender, int Page, int Bar)>;
//   Q_PROPERTY(kw::TMethod OnBeginPage MEMBER OnBeginPage)  // published as a method reference
//   TPageEvent OnBeginPage;
//
//   report.OnBeginPage = TMethod{&form, QStringLiteral("BeginPage")};  // checked now
//   report.OnBeginPage.Invoke(this, page, bar);                         // checked when compiled
//
// Exactly means the same types in the same order, a non-const reference where the event
// passes one (the handler may change the caller's variable) and a value or a const
// reference elsewhere (a reference parameter is known by its type's name: write the type,
// not an alias of it). A handler that has no such method is refused when it is assigned,
// with EPropertyError (the stream reader reports it as a read error), so a handler is never
// skipped for its signature when the event fires.

namespace kw {

class TEventSignature;

// A handler by name: a method of an object. Streams store the method name.
struct TMethod {
    QPointer<QObject> Data;
    QString Name;
    // The parameters of the event this reference was read from (nullptr when it was not
    // read from an event): the handlers it can take.
    const TEventSignature* Signature = nullptr;

    bool IsAssigned() const { return Data && !Name.isEmpty(); }
    explicit operator bool() const { return IsAssigned(); }
    // The first method (slot or Q_INVOKABLE) of that name in Data's class.
    QMetaMethod Method() const;
    // Calls the method of that name whose parameters are the arguments' types (a reference
    // parameter is given as a variable and written back). Returns false when nothing was
    // called: no such method, or none takes these arguments. Events call their handlers
    // through TEvent::Invoke, which is checked when compiled.
    template <class... Args>
    bool Invoke(Args&... args) const {
        const QMetaType types[] = {QMetaType::fromType<std::remove_cv_t<Args>>()..., QMetaType()};
        const int index = methodIndex(types, int(sizeof...(Args)));
        if (index < 0)
            return false;
        void* argv[] = {nullptr, const_cast<void*>(static_cast<const void*>(&args))...};
        QMetaObject::metacall(Data.data(), QMetaObject::InvokeMetaMethod, index, argv);
        return true;
    }
    // The same handler; the event it was read from does not count.
    friend bool operator==(const TMethod& a, const TMethod& b) {
        return a.Data == b.Data && a.Name == b.Name;
    }

private:
    // The absolute index of the method of that name taking these types, -1 when none does.
    int methodIndex(const QMetaType* Types, int Count) const;
};

// The parameters an event passes to its handlers.
class TEventSignature {
public:
    struct Parameter {
        QMetaType Type;
        bool Reference = false; // a non-const reference the handler may write to
    };
    explicit TEventSignature(std::vector<Parameter> Parameters);

    // The signature of an event with these parameter types.
    template <class... Params>
    static const TEventSignature& Of() {
        static const TEventSignature signature({Parameter{
            QMetaType::fromType<std::remove_cvref_t<Params>>(), isReference<Params>}...});
        return signature;
    }

    const std::vector<Parameter>& Parameters() const { return m_parameters; }
    // The parameter list as written in C++: "(QObject*, int, bool&)".
    QString Text() const;
    // Whether the method declares exactly these parameters.
    bool Accepts(const QMetaMethod& Method) const;
    // The absolute index of Handler's method declaring these parameters; -1 when the handler
    // is not assigned or has none.
    int Find(const TMethod& Handler) const;
    // The same, for a handler that must take the event: -1 only when it is not assigned.
    // EPropertyError when the object has no method of that name ("Method Name not found in
    // TClass") or none of them declares these parameters ("Method Name of TClass does not
    // take the event's parameters (QObject*, int)").
    int Resolve(const TMethod& Handler) const;

private:
    template <class P>
    static constexpr bool isReference =
        std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;
    std::vector<Parameter> m_parameters;
};

template <class Signature>
class TEvent;

// An event passing Params to its handler: a method by name (published, streamed) or a
// function bound in code (neither published nor streamed).
template <class... Params>
class TEvent<void(Params...)> {
public:
    TEvent() { m_method.Signature = &TEventSignature::Of<Params...>(); }

    // Assigns a handler by name; an unassigned reference clears the event. Raises
    // EPropertyError, leaving the event as it was, when the object has no method declaring
    // the event's parameters.
    TEvent& operator=(const TMethod& Handler) {
        const int index = m_method.Signature->Resolve(Handler);
        m_method.Data = index < 0 ? nullptr : Handler.Data.data();
        m_method.Name = index < 0 ? QString() : Handler.Name;
        m_index = index;
        m_context = nullptr;
        m_function = nullptr;
        return *this;
    }

    // Binds a member function of Object, called while Object lives.
    template <class T, class C>
    requires std::derived_from<T, C> && std::derived_from<T, QObject>
    void Bind(T* Object, void (C::*Handler)(Params...)) {
        Bind(Object, [Object, Handler](Params... args) {
            (Object->*Handler)(std::forward<Params>(args)...);
        });
    }
    // Binds a function, called while Context lives.
    template <class F>
    requires std::is_invocable_v<F&, Params...>
    void Bind(QObject* Context, F Function) {
        m_method.Data = nullptr;
        m_method.Name.clear();
        m_index = -1;
        m_context = Context;
        m_function = std::move(Function);
    }
    void Clear() { *this = TMethod{}; }

    // A handler is assigned and its object lives.
    bool IsAssigned() const {
        return m_function ? !m_context.isNull() : m_index >= 0 && m_method.Data;
    }
    explicit operator bool() const { return IsAssigned(); }

    // The handler by name, as the published property and the stream see it (unassigned for
    // a bound function).
    const TMethod& Method() const { return m_method; }
    operator const TMethod&() const { return m_method; }

    // Calls the handler. Returns whether one was called: when none is, what the caller does
    // without a handler holds.
    bool Invoke(Params... args) const {
        if (m_function) {
            if (!m_context)
                return false;
            // A copy, which the handler may replace or clear while it runs.
            const std::function<void(Params...)> function = m_function;
            function(std::forward<Params>(args)...);
            return true;
        }
        QObject* target = m_method.Data.data();
        if (!target || m_index < 0)
            return false;
        void* argv[] = {nullptr, const_cast<void*>(static_cast<const void*>(&args))...};
        QMetaObject::metacall(target, QMetaObject::InvokeMetaMethod, m_index, argv);
        return true;
    }

    // The event holds this handler by name (the published property's comparison).
    friend bool operator==(const TEvent& Event, const TMethod& Handler) {
        return !Event.m_function && Event.m_method == Handler;
    }

private:
    TMethod m_method;
    int m_index = -1;
    QPointer<QObject> m_context;
    std::function<void(Params...)> m_function;
};

// An event telling that something happened to Sender.
using TNotifyEvent = TEvent<void(QObject* Sender)>;

} // namespace kw

Q_DECLARE_METATYPE(kw::TMethod)
