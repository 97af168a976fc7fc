/*
 * Tests TEvent and TMethod, the handlers of typed events. A handler is given either by name as a
 * TMethod, found through the meta-object case-insensitively and only when its parameters match the
 * event, or bound in code to a function that is called only while its object lives and is not
 * published. A handler that does not match throws EPropertyError and leaves the previous one in
 * place, both on the event itself and through a published property. TEventTarget supplies the
 * matching handler, an earlier overload of the same name and near misses; invoke calls an event
 * and collects what its handler wrote back.
 */
#include "TestClasses.h"

#include "platform/classes/ClassErrors.h"

#include <gtest/gtest.h>

#include <memory>

namespace kw {
namespace {

// An event passing a value, a const reference and two variables the handler may change.
using TProbeEvent =
    TEvent<void(QObject* Sender, const QString& Name, int Page, bool& Abort, QString& Text)>;

// calls counts every call of every handler except the one-parameter Handle, so the tests can prove
// that a refused handler never ran.
class TEventTarget : public QObject {
    Q_OBJECT
public:
    // Declared first, so that finding the handler by name alone would take it.
    Q_INVOKABLE void Handle(QObject* Sender) { lastSender = Sender; }
    // Sets Abort only for pages above 1 and appends "!" to Name: page 2 with name "p" gives true
    // and "p!".
    Q_INVOKABLE void Handle(QObject* Sender, const QString& Name, int Page, bool& Abort,
                            QString& Text) {
        ++calls;
        lastSender = Sender;
        Abort = Page > 1;
        Text = Name + QStringLiteral("!");
    }
    // Near misses of the event's parameters.
    Q_INVOKABLE void AbortByValue(QObject*, const QString&, int, bool, QString&) { ++calls; }
    Q_INVOKABLE void PageByReference(QObject*, const QString&, int&, bool&, QString&) { ++calls; }
    Q_INVOKABLE void OtherSender(kw::TComponent*, const QString&, int, bool&, QString&) { ++calls; }
    Q_INVOKABLE void OtherText(QObject*, const QString&, int, bool&, QByteArray&) { ++calls; }
    Q_INVOKABLE void TooFew(QObject*, const QString&, int, bool&) { ++calls; }
    Q_INVOKABLE void TooMany(QObject*, const QString&, int, bool&, QString&, int) { ++calls; }
Q_SIGNALS:
    // Same parameters as the event, yet a lookup by name reports it as not found, so signals are
    // no handlers.
    void Signal(QObject*, const QString&, int, bool&, QString&);

public:
    // Not a method of the meta-object: bound in code only.
    void Member(QObject* Sender, const QString& Name, int Page, bool& Abort, QString& Text) {
        Handle(Sender, Name, Page, Abort, Text);
    }

    int calls = 0;
    QObject* lastSender = nullptr;
};

// Starts with false and empty so that a handler that is not called leaves visible defaults.
struct Call {
    bool called = false;
    bool abort = false;
    QString text;
};

Call invoke(const TProbeEvent& event, QObject* sender, int page) {
    Call call;
    // Every call passes the name "p", so a call of Handle writes "p!".
    call.called = event.Invoke(sender, QStringLiteral("p"), page, call.abort, call.text);
    return call;
}

TEST(EventTest, TypedEventCallsItsHandlerAndWritesBackItsVariables) {
    TEventTarget target;
    QObject sender;
    TProbeEvent event;
    EXPECT_FALSE(event.IsAssigned());
    EXPECT_FALSE(invoke(event, &sender, 2).called); // no handler: the caller's default holds

    // By name, case-insensitively; the overload declaring the event's parameters is taken.
    event = TMethod{&target, QStringLiteral("handle")};
    ASSERT_TRUE(event.IsAssigned());
    const Call call = invoke(event, &sender, 2);
    EXPECT_TRUE(call.called);
    EXPECT_TRUE(call.abort);
    EXPECT_EQ(call.text, QStringLiteral("p!"));
    EXPECT_EQ(target.lastSender, &sender);
    // Page 1 gives no abort; the two invokes make the two calls counted.
    EXPECT_FALSE(invoke(event, &sender, 1).abort);
    EXPECT_EQ(target.calls, 2);
    // The published form: the name as given, and the event's parameters.
    const TMethod& published = event;
    // The published form compares equal to a TMethod with the lowercase name, so the name is kept
    // as given; in the signature text a const QString& shows as QString.
    EXPECT_EQ(published, (TMethod{&target, QStringLiteral("handle")}));
    EXPECT_EQ(published.Signature,
              (&TEventSignature::Of<QObject*, const QString&, int, bool&, QString&>()));
    EXPECT_EQ(published.Signature->Text(),
              QStringLiteral("(QObject*, QString, int, bool&, QString&)"));

    // A handler whose object is gone is not called.
    auto gone = std::make_unique<TEventTarget>();
    // Once the target is destroyed the event reports itself unassigned and calls nothing.
    event = TMethod{gone.get(), QStringLiteral("Handle")};
    gone.reset();
    EXPECT_FALSE(event.IsAssigned());
    EXPECT_FALSE(invoke(event, &sender, 2).called);

    event.Clear();
    EXPECT_FALSE(event.IsAssigned());
    EXPECT_FALSE(invoke(event, &sender, 2).called);
}

TEST(EventTest, FunctionsBoundInCodeAreCalledWhileTheirObjectLivesAndAreNotPublished) {
    auto target = std::make_unique<TEventTarget>();
    QObject sender;
    TProbeEvent event;
    event.Bind(target.get(), &TEventTarget::Member);
    EXPECT_TRUE(event.IsAssigned());
    // A bound function makes the event assigned while Method() stays unassigned, so nothing is
    // published.
    EXPECT_FALSE(event.Method().IsAssigned());
    const Call call = invoke(event, &sender, 3);
    EXPECT_TRUE(call.called);
    EXPECT_TRUE(call.abort);
    EXPECT_EQ(call.text, QStringLiteral("p!"));
    EXPECT_EQ(target->calls, 1);

    int seen = 0;
    // Binding again replaces the member function; the lambda is tied to target, so after target is
    // destroyed it is not called and seen stays 7.
    event.Bind(target.get(), [&](QObject*, const QString&, int Page, bool&, QString& Text) {
        seen = Page;
        Text = QStringLiteral("lambda");
    });
    EXPECT_EQ(invoke(event, &sender, 7).text, QStringLiteral("lambda"));
    EXPECT_EQ(seen, 7);
    target.reset();
    EXPECT_FALSE(event.IsAssigned());
    EXPECT_FALSE(invoke(event, &sender, 8).called);
    EXPECT_EQ(seen, 7);

    // A handler by name replaces a bound one.
    TEventTarget named;
    event.Bind(&named, &TEventTarget::Member);
    // Assigning a TMethod after Bind replaces the bound function, and Method() then reports it.
    event = TMethod{&named, QStringLiteral("Handle")};
    EXPECT_TRUE(event.Method().IsAssigned());
    EXPECT_TRUE(invoke(event, &sender, 1).called);
}

// Each refused assignment must throw EPropertyError with the exact message, and the event must
// keep Handle. Only the final invoke then counts, so calls is 1.
TEST(EventTest, HandlersNotDeclaringTheEventsParametersAreRefused) {
    TEventTarget target;
    TProbeEvent event;
    event = TMethod{&target, QStringLiteral("Handle")};
    const QString parameters = QStringLiteral("(QObject*, QString, int, bool&, QString&)");
    struct Case {
        const char* method;
        QString message;
    };
    const Case cases[] = {
        {"AbortByValue", QStringLiteral("Method AbortByValue of TEventTarget does not take the "
                                        "event's parameters ") +
                             parameters},
        {"PageByReference", QStringLiteral("Method PageByReference of TEventTarget does not take "
                                           "the event's parameters ") +
                                parameters},
        {"OtherSender", QStringLiteral("Method OtherSender of TEventTarget does not take the "
                                       "event's parameters ") +
                            parameters},
        {"OtherText", QStringLiteral("Method OtherText of TEventTarget does not take the "
                                     "event's parameters ") +
                          parameters},
        {"TooFew", QStringLiteral("Method TooFew of TEventTarget does not take the event's "
                                  "parameters ") +
                       parameters},
        {"TooMany", QStringLiteral("Method TooMany of TEventTarget does not take the event's "
                                   "parameters ") +
                        parameters},
        {"Signal", QStringLiteral("Method Signal not found in TEventTarget")},
        {"Missing", QStringLiteral("Method Missing not found in TEventTarget")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const TMethod handler{&target, QString::fromLatin1(c.method)};
        try {
            event = handler;
            ADD_FAILURE() << "no error";
        } catch (const EPropertyError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // The event keeps its handler.
        EXPECT_EQ(event.Method().Name, QStringLiteral("Handle"));
    }
    QObject sender;
    EXPECT_TRUE(invoke(event, &sender, 2).called);
    EXPECT_EQ(target.calls, 1);
}

TEST(EventTest, PublishedEventsRefuseMismatchedHandlersThroughTheirProperty) {
    // Registration must come first, so that the OnChange property can be found by name.
    registerTestClasses();
    TTestComponent component;
    const TPropInfo& info = GetPropInfo(&component, QStringLiteral("OnChange"));
    EXPECT_EQ(GetMethodProp(&component, info).Signature, &TEventSignature::Of<kw::TComponent*>());

    // HandleChange matches the (kw::TComponent*) signature; HandleAbort is refused and the
    // property keeps HandleChange.
    SetMethodProp(&component, info, TMethod{&component, QStringLiteral("HandleChange")});
    try {
        SetMethodProp(&component, info, TMethod{&component, QStringLiteral("HandleAbort")});
        ADD_FAILURE() << "no error";
    } catch (const EPropertyError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Method HandleAbort of TTestComponent does not take "
                                              "the event's parameters (kw::TComponent*)"));
    }
    EXPECT_EQ(GetPropValue(&component, QStringLiteral("OnChange")), QStringLiteral("HandleChange"));
    EXPECT_TRUE(component.ChangeEvent().Invoke(&component));
    EXPECT_EQ(component.changes, 1);

    // An empty TMethod clears the handler, so the property is back at its default value.
    SetMethodProp(&component, info, TMethod{});
    EXPECT_FALSE(component.ChangeEvent().IsAssigned());
    EXPECT_TRUE(IsDefaultPropertyValue(&component, info));
}

TEST(EventTest, UntypedCallsCallOnlyAMethodTakingTheArgumentsTypes) {
    TEventTarget target;
    // The static type QObject* is what is matched, although it points at a TEventTarget.
    QObject* sender = &target;
    const QString name = QStringLiteral("n");
    int page = 2;
    bool abort = false;
    QString text;
    // The overload taking these types, not the first of that name.
    EXPECT_TRUE(
        (TMethod{&target, QStringLiteral("Handle")}).Invoke(sender, name, page, abort, text));
    EXPECT_TRUE(abort);
    EXPECT_EQ(text, QStringLiteral("n!"));
    // A QObject* for a TComponent*, a QString for a QByteArray: nothing is called.
    EXPECT_FALSE(
        (TMethod{&target, QStringLiteral("OtherSender")}).Invoke(sender, name, page, abort, text));
    EXPECT_FALSE(
        (TMethod{&target, QStringLiteral("OtherText")}).Invoke(sender, name, page, abort, text));
    // Neither near miss ran, so only the one Handle call is counted.
    EXPECT_EQ(target.calls, 1);
}

} // namespace
} // namespace kw

#include "EventTest.moc"
