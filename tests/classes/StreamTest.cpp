/*
 * Checks the binary component stream: writing a component tree to bytes that begin with the TPF0
 * signature, and reading them back through TReader or the byte helpers. Round trips are checked by
 * two recursive comparers that walk the property table and the owned components. Byte-exact
 * fixtures pin down the encoding of integers, sets, collections, nested objects, string lists,
 * child components, defined properties and extended floats. Other tests feed hand-built or damaged
 * streams to check the accepted encodings, the error classes and messages, the nesting limit,
 * reference resolution and the resource header wrapped around a stream. SetUp registers the test
 * classes before each test, and tests that install a decoder, a class or a global look-up remove
 * it again.
 */
#include "StreamSamples.h"
#include "TestClasses.h"

#include "platform/classes/ClassErrors.h"

#include <QBuffer>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kw {
namespace {

class StreamTest : public ::testing::Test {
protected:
    // Runs before each test so that the class look-ups done by the readers find the test classes
    // by name.
    void SetUp() override { registerTestClasses(); }
};

// Compares two objects property by property through the property table; component
// references must lead to the component of the same name path in the other tree.
void expectSameProperties(const QObject* expected, const QObject* actual, const QString& path) {
    // Both sides must be the same class, so the property table of expected also describes actual;
    // ASSERT returns from this helper on a mismatch instead of reading properties the other object
    // lacks.
    ASSERT_EQ(expected->metaObject(), actual->metaObject()) << path.toStdString();
    // Walks the property table of the expected object; every failure message carries the dotted
    // path from the root, for example Root.Frame.Color.
    for (const TPropInfo& info : TPropertyTable::of(expected).Properties()) {
        const QString where = path + QLatin1Char('.') + info.Name;
        switch (info.Kind) {
        // Owned sub-objects are compared by recursion with the path extended, and both must exist.
        case pkPersistent: {
            const QObject* e = GetObjectProp(expected, info);
            const QObject* a = GetObjectProp(actual, info);
            ASSERT_TRUE(e && a) << where.toStdString();
            expectSameProperties(e, a, where);
            break;
        }
        // Collections must have equal counts, then items are compared pairwise in order with an
        // index suffix, such as Root.Items[0].
        case pkCollection: {
            auto* e = qobject_cast<TCollection*>(GetObjectProp(expected, info));
            auto* a = qobject_cast<TCollection*>(GetObjectProp(actual, info));
            ASSERT_EQ(e->Count(), a->Count()) << where.toStdString();
            for (int i = 0; i < e->Count(); ++i)
                expectSameProperties(e->Items(i), a->Items(i),
                                     where + QStringLiteral("[%1]").arg(i));
            break;
        }
        // Component references are compared only by name, and the pointers must differ: a
        // reference still pointing into the original tree would mean the reader did not resolve it
        // in the copy.
        case pkComponent: {
            auto* e = qobject_cast<TComponent*>(GetObjectProp(expected, info));
            auto* a = qobject_cast<TComponent*>(GetObjectProp(actual, info));
            ASSERT_EQ(e == nullptr, a == nullptr) << where.toStdString();
            if (e) {
                EXPECT_EQ(e->Name(), a->Name()) << where.toStdString();
                EXPECT_NE(e, a) << "a reference into the other tree at " << where.toStdString();
            }
            break;
        }
        // Event handlers are compared by method name only, since the bound object differs between
        // the two trees.
        case pkMethod:
            EXPECT_EQ(GetMethodProp(expected, info).Name, GetMethodProp(actual, info).Name)
                << where.toStdString();
            break;
        // Floating kinds are compared exactly as doubles, so the round trip may lose no precision.
        case pkFloat:
        case pkDate:
        case pkSingle:
        case pkCurrency:
            EXPECT_EQ(GetFloatProp(expected, info), GetFloatProp(actual, info))
                << where.toStdString();
            break;
        // Remaining kinds are compared through their generic value, but only when writable and
        // stored, since only those are expected to travel through the stream.
        default:
            if (!info.Writable || !IsStoredProp(expected, info))
                break;
            EXPECT_EQ(GetPropValue(expected, info.Name), GetPropValue(actual, info.Name))
                << where.toStdString();
        }
    }
}

// Compares a whole owned tree: properties and name first, then the owned components pairwise in
// order, then the Data member of test components.
void expectSameTree(TComponent* expected, TComponent* actual) {
    expectSameProperties(expected, actual, expected->Name());
    EXPECT_EQ(expected->Name(), actual->Name());
    ASSERT_EQ(expected->ComponentCount(), actual->ComponentCount())
        << expected->Name().toStdString();
    for (int i = 0; i < expected->ComponentCount(); ++i)
        expectSameTree(expected->Components(i), actual->Components(i));
    if (auto* e = qobject_cast<TTestComponent*>(expected)) {
        EXPECT_EQ(e->Data, qobject_cast<TTestComponent*>(actual)->Data);
    }
}

TEST_F(StreamTest, RoundTripKeepsEveryValueKindChildrenAndReferences) {
    SampleTree tree;
    const QByteArray bytes = WriteComponentToBytes(tree.root);
    // The stream starts with the four-byte signature that the reader checks first.
    ASSERT_TRUE(bytes.startsWith("TPF0"));

    // The copy lives on another form that has a data set of the same name.
    TComponent form2;
    // The copy's owner gets a DataSet1 component so that the child's reference to DataSet1 can
    // resolve to a component of this form, as checked below.
    form2.SetName(QStringLiteral("Form1"));
    auto* dataSet2 = new TTestComponent(&form2);
    dataSet2->SetName(QStringLiteral("DataSet1"));
    // Reading into an existing object: ReadRootComponent fills copy and returns it rather than
    // creating a new root.
    auto* copy = new TTestComponent(&form2);
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        TReader r(&buffer);
        ASSERT_EQ(r.ReadRootComponent(copy), copy);
        // An empty list means every reference in the stream found its target during the read.
        EXPECT_TRUE(r.UnresolvedReferences().isEmpty());
    }
    // Names must match too, so the root's name was read from the stream into copy.
    expectSameTree(tree.root, copy);

    // References resolve to the components of the new tree and of the new form.
    auto* child = qobject_cast<TTestComponent*>(copy->FindComponent(QStringLiteral("Child1")));
    ASSERT_TRUE(child);
    // The root's link points at its own child in the copy, not at the child in the original tree.
    EXPECT_EQ(copy->Link(), child);
    EXPECT_EQ(child->Link(), dataSet2);
    auto* box = qobject_cast<TTestBox*>(copy->FindComponent(QStringLiteral("Box1")));
    ASSERT_TRUE(box);
    ASSERT_EQ(box->ComponentCount(), 1);
    // A grandchild owned by Box1 links to Child1, which the root owns, so references across owners
    // inside the stream resolve too.
    EXPECT_EQ(qobject_cast<TTestComponent*>(box->Components(0))->Link(), child);

    // The event handler is the root's method, and it can be called.
    const TMethod handler = copy->OnChange();
    // The handler's Data is the object whose method was bound, here the root of the copy.
    EXPECT_EQ(handler.Data, copy);
    TComponent* sender = child;
    // Invoke passes the sender through; the root counts calls and records the last sender.
    EXPECT_TRUE(handler.Invoke(sender));
    EXPECT_EQ(copy->changes, 1);
    EXPECT_EQ(copy->lastSender, child);
    // The typed event read it, and calls it.
    EXPECT_TRUE(copy->ChangeEvent().Invoke(copy));
    EXPECT_EQ(copy->changes, 2);
    EXPECT_EQ(copy->lastSender, copy);

    // Not stored: read-only, STORED false and a stored method saying no.
    EXPECT_EQ(copy->Hidden(), 0);
    EXPECT_EQ(copy->Conditional(), 0);
    // Loading finished for every component read.
    EXPECT_EQ(copy->loadedCalls, 1);
    EXPECT_EQ(child->loadedCalls, 1);
    // Both state flags must be cleared once reading ends, on the root and on a child.
    EXPECT_FALSE(copy->ComponentState().testFlag(TComponent::csLoading));
    EXPECT_FALSE(child->ComponentState().testFlag(TComponent::csReading));
}

TEST_F(StreamTest, TextWithCyrillicAndAccentsSurvivesAndAsciiStaysShort) {
    struct Case {
        QString text;
        TValueType expectedType;
    };
    // Each caption selects a string tag: short ASCII, ASCII too long for a one-byte length (300
    // characters), and texts with non-ASCII characters, which must be written as UTF-8.
    const Case cases[] = {
        {QStringLiteral("plain"), vaString},
        {QString(300, QLatin1Char('x')), vaLString},
        {QStringLiteral("Отчёт по продажам"), vaUTF8String},
        {QStringLiteral("Ça coûte 5 €, señor"), vaUTF8String},
        {QStringLiteral("Звіт"), vaUTF8String},
    };
    for (const Case& c : cases) {
        TTestComponent original;
        original.SetCaption(c.text);
        const QByteArray bytes = WriteComponentToBytes(&original);
        // The tag byte sits right after the length-prefixed property name, so its offset is the
        // name's position plus the name's size.
        const QByteArray key = shortString("Caption");
        const qsizetype at = bytes.indexOf(key);
        ASSERT_GE(at, 0);
        EXPECT_EQ(std::uint8_t(bytes[at + key.size()]), c.expectedType) << c.text.toStdString();
        // With no target the reader creates a new root, which the unique_ptr owns here.
        std::unique_ptr<TComponent> copy(ReadComponentFromBytes(bytes, nullptr));
        EXPECT_EQ(qobject_cast<TTestComponent*>(copy.get())->Caption(), c.text);
    }
}

TEST_F(StreamTest, ReaderAcceptsEveryStringAndNumberEncoding) {
    // Streams of other writers: wide strings, long strings, doubles and integers for floats.
    auto stream = [](const QByteArray& props) {
        return QByteArray("TPF0") + shortString("TTestComponent") + shortString("") + props +
               QByteArray(2, '\0');
    };
    // A wide string: a four-byte little-endian count of 2 UTF-16 units, then the units; fromHex
    // skips the space.
    const QByteArray wide = shortString("Caption") + char(vaWString) +
                            QByteArray::fromHex("02000000"
                                                "1f04 3804");
    std::unique_ptr<TComponent> c(ReadComponentFromBytes(stream(wide), nullptr));
    EXPECT_EQ(qobject_cast<TTestComponent*>(c.get())->Caption(), QStringLiteral("Пи"));

    // A long string: a four-byte little-endian length of 3, then the bytes.
    const QByteArray lstr =
        shortString("Caption") + char(vaLString) + QByteArray::fromHex("03000000") + "abc";
    c.reset(ReadComponentFromBytes(stream(lstr), nullptr));
    EXPECT_EQ(qobject_cast<TTestComponent*>(c.get())->Caption(), QStringLiteral("abc"));

    // An 8-byte double for Ratio and a one-byte integer for the float-valued Scale; both must
    // convert to the property's type.
    const QByteArray dbl = shortString("Ratio") + char(vaDouble) +
                           QByteArray::fromHex("000000000000f83f") + shortString("Scale") +
                           char(vaInt8) + char(3);
    c.reset(ReadComponentFromBytes(stream(dbl), nullptr));
    EXPECT_EQ(qobject_cast<TTestComponent*>(c.get())->Ratio(), 1.5);
    EXPECT_EQ(qobject_cast<TTestComponent*>(c.get())->Scale(), 3.0f);
}

TEST_F(StreamTest, EightBitStringsOfOtherWritersGoThroughTheAnsiDecoder) {
    // Wraps the bytes as a string caption with a one-byte length and returns what the reader made
    // of it; since the length is a single char, the text must stay under 256 bytes.
    auto caption = [](const QByteArray& text) {
        const QByteArray bytes = QByteArray("TPF0") + shortString("TTestComponent") +
                                 shortString("") + shortString("Caption") + char(vaString) +
                                 char(text.size()) + text + QByteArray(2, '\0');
        std::unique_ptr<TComponent> c(ReadComponentFromBytes(bytes, nullptr));
        return qobject_cast<TTestComponent*>(c.get())->Caption();
    };
    const QByteArray cp1251 = QByteArray::fromHex("cef2f7b8f2"); // "Отчёт" in windows-1251
    // Valid UTF-8 in an eight-bit string is decoded as UTF-8 without any decoder installed.
    EXPECT_EQ(caption(QStringLiteral("Отчёт").toUtf8()), QStringLiteral("Отчёт"));
    // These bytes are not valid UTF-8, so by default each byte becomes one Latin-1 character.
    EXPECT_EQ(caption(cp1251), QString::fromLatin1(cp1251));
    // Installing a decoder sends such bytes through it, here a windows-1251 QStringDecoder.
    SetAnsiStringDecoder([](const QByteArray& bytes) {
        QStringDecoder decoder("windows-1251");
        return QString(decoder.decode(bytes));
    });
    EXPECT_EQ(caption(cp1251), QStringLiteral("Отчёт"));
    // Clearing the decoder restores the Latin-1 fallback for the tests that run later.
    SetAnsiStringDecoder({});
}

// Fixtures derived by hand from the format: signature, class and name as length-prefixed
// names, properties as name + type tag + little-endian value, zero bytes closing the
// property list and the child list.
TEST_F(StreamTest, WriterPicksTheShortestInteger) {
    struct Case {
        qint64 value;
        const char* hex; // type tag and value
    };
    // The cases straddle the signed one-, two- and four-byte ranges: 127 and -128 take one value
    // byte, 128 and -129 two, 32768 and -32769 four, and values beyond 32 bits eight, each with
    // its own tag. For example, 128 is written as tag 03 followed by 80 00.
    const Case cases[] = {
        {1, "0201"},
        {-128, "0280"},
        {127, "027f"},
        {128, "038000"},
        {-129, "037fff"},
        {32767, "03ff7f"},
        {32768, "0400800000"},
        {-32769, "04ff7fffff"},
        {2147483647, "04ffffff7f"},
        {2147483648LL, "130000008000000000"},
        {-2147483649LL, "13ffffff7fffffffff"},
    };
    for (const Case& c : cases) {
        TIntProbe probe;
        probe.SetValue(c.value);
        const QByteArray expected = QByteArray("TPF0") + shortString("TIntProbe") +
                                    shortString("") + shortString("Value") +
                                    QByteArray::fromHex(c.hex) + QByteArray(2, '\0');
        // Comparing hex strings makes a failure print readable bytes, and the value labels the
        // failure.
        EXPECT_EQ(WriteComponentToBytes(&probe).toHex(), expected.toHex()) << c.value;
    }
    // The declared default is not written at all.
    TIntProbe zero;
    // With the default value left out, only the signature, the class, the name P and the two
    // terminators remain.
    zero.SetName(QStringLiteral("P"));
    EXPECT_EQ(WriteComponentToBytes(&zero).toHex(), QByteArray::fromHex("54504630"
                                                                        "0954496e7450726f6265"
                                                                        "0150"
                                                                        "00"
                                                                        "00")
                                                        .toHex());
}

TEST_F(StreamTest, SetFixture) {
    TSetProbe probe;
    // Each member of the set is written as a length-prefixed name, and the list ends with a zero
    // byte.
    probe.SetStyle(TTestComponent::fsBold | TTestComponent::fsUnderline);
    const QByteArray expected = QByteArray::fromHex("54504630"
                                                    "0954536574"
                                                    "50726f6265"   // TSetProbe
                                                    "00"           // no name
                                                    "055374796c65" // Style
                                                    "0b"           // vaSet
                                                    "06667342"
                                                    "6f6c64"                   // fsBold
                                                    "0b6673556e6465726c696e65" // fsUnderline
                                                    "00"                       // end of set
                                                    "00"                       // end of properties
                                                    "00");                     // no children
    EXPECT_EQ(WriteComponentToBytes(&probe).toHex(), expected.toHex());

    // An empty set is still written (no declared default): the tag and the terminator.
    TSetProbe empty;
    EXPECT_EQ(WriteComponentToBytes(&empty).toHex(), QByteArray::fromHex("54504630"
                                                                         "0954536574"
                                                                         "50726f6265"
                                                                         "00"
                                                                         "055374796c65"
                                                                         "0b00"
                                                                         "00"
                                                                         "00")
                                                         .toHex());
}

TEST_F(StreamTest, CollectionFixture) {
    TCollectionProbe probe;
    // Add returns the base item type, hence the cast to the test item.
    auto* first = static_cast<TTestItem*>(probe.Items()->Add());
    first->SetExpression(QStringLiteral("a+b"));
    // Sets an enumeration on a nested object; the writer flattens it into the dotted name
    // Calculation.ResetType inside the item.
    first->Calculation()->SetResetType(TTestCalc::rtEndGroup);
    probe.Items()->Add(); // an item with nothing but defaults
    // Each item is a list marker, its properties and a zero byte; enumeration values are written
    // as identifiers after their tag.
    const QByteArray expected =
        QByteArray::fromHex("54504630") + shortString("TCollectionProbe") + shortString("") +
        shortString("Items") + QByteArray::fromHex("0e") // vaCollection
        + QByteArray::fromHex("01")                      // item 1: vaList
        + shortString("Expression") + QByteArray::fromHex("0603") + "a+b" +
        shortString("Calculation.ResetType") + QByteArray::fromHex("07") +
        shortString("rtEndGroup") + QByteArray::fromHex("00") // end of item 1
        + QByteArray::fromHex("01") + shortString("Calculation.ResetType") +
        QByteArray::fromHex("07") + shortString("rtEndReport") +
        QByteArray::fromHex("00")   // item 2: enumerations have no default here
        + QByteArray::fromHex("00") // end of collection
        + QByteArray::fromHex("0000");
    const QByteArray bytes = WriteComponentToBytes(&probe);
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    // Order values before an item are accepted and items are read in stream order.
    QByteArray withOrder = expected;
    // Finds the collection tag followed by the first item's list marker, and inserts between them
    // a one-byte integer 5 in the same tag-and-byte form as the integer fixtures.
    const QByteArray firstItem = QByteArray::fromHex("0e01");
    withOrder.replace(withOrder.indexOf(firstItem), 2, QByteArray::fromHex("0e020501"));
    std::unique_ptr<TComponent> copy(ReadComponentFromBytes(withOrder, nullptr));
    auto* items = qobject_cast<TCollectionProbe*>(copy.get())->Items();
    // The order value is consumed without creating an extra item, and the first item keeps its
    // stream position.
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(items->ItemAs<TTestItem>(0)->Expression(), QStringLiteral("a+b"));
    EXPECT_EQ(items->ItemAs<TTestItem>(0)->Calculation()->ResetType(), TTestCalc::rtEndGroup);
}

TEST_F(StreamTest, NestedPersistentAndStringListFixture) {
    TFrameProbe probe;
    probe.Frame()->SetColor(0x0000FF); // clRed through the identifier map
    probe.Frame()->SetStyle(TTestFrame::psDash);
    probe.Frame()->SetWidth(1); // the declared default: not written
    probe.Frame()->Comments()->Add(QStringLiteral("a"));
    probe.Frame()->Comments()->Add(QStringLiteral("bc"));
    // Nested object properties are written by dotted path; the string list goes under its Strings
    // property as a list of short strings ended by a zero byte.
    const QByteArray expected =
        QByteArray::fromHex("54504630") + shortString("TFrameProbe") + shortString("") +
        shortString("Frame.Color") + QByteArray::fromHex("07") + shortString("clRed") +
        shortString("Frame.Style") + QByteArray::fromHex("07") + shortString("psDash") +
        shortString("Frame.Comments.Strings") +
        QByteArray::fromHex("01"
                            "0601") +
        "a" + QByteArray::fromHex("0602") + "bc" + QByteArray::fromHex("00") // end of list
        + QByteArray::fromHex("0000");
    EXPECT_EQ(WriteComponentToBytes(&probe).toHex(), expected.toHex());

    // Reading the exact fixture back shows that the identifier maps back to the colour number and
    // that the list is rebuilt in order.
    std::unique_ptr<TComponent> copy(ReadComponentFromBytes(expected, nullptr));
    TTestFrame* frame = qobject_cast<TFrameProbe*>(copy.get())->Frame();
    EXPECT_EQ(frame->Color(), 0x0000FF);
    EXPECT_EQ(frame->Style(), TTestFrame::psDash);
    EXPECT_EQ(frame->Comments()->toStringList(), QStringList({"a", "bc"}));
}

TEST_F(StreamTest, ChildComponentFixture) {
    TTestBox box;
    box.SetName(QStringLiteral("Box"));
    // -1 fits one signed byte, so Level is written as a short integer.
    box.SetLevel(-1);
    auto* child = new TIntProbe(&box);
    child->SetName(QStringLiteral("P1"));
    // 300 needs two bytes, written little-endian after the tag, as 2c 01.
    child->SetValue(300);
    // Still written, with an empty name and no properties.
    new TIntProbe(&box); // unnamed, nothing stored
    const QByteArray expected =
        QByteArray::fromHex("54504630") + shortString("TTestBox") + shortString("Box") +
        shortString("Level") + QByteArray::fromHex("02ff") + QByteArray::fromHex("00") +
        // first child: class, name, properties, end of properties, end of children
        shortString("TIntProbe") + shortString("P1") + shortString("Value") +
        QByteArray::fromHex("032c01") + QByteArray::fromHex("0000") +
        // second child without a name
        shortString("TIntProbe") + shortString("") + QByteArray::fromHex("0000") +
        QByteArray::fromHex("00"); // end of the box's children
    EXPECT_EQ(WriteComponentToBytes(&box).toHex(), expected.toHex());

    // Children come back in stream order, and the unnamed one keeps an empty name.
    std::unique_ptr<TComponent> copy(ReadComponentFromBytes(expected, nullptr));
    ASSERT_EQ(copy->ComponentCount(), 2);
    EXPECT_EQ(copy->Components(0)->Name(), QStringLiteral("P1"));
    EXPECT_EQ(qobject_cast<TIntProbe*>(copy->Components(0))->Value(), 300);
    EXPECT_EQ(copy->Components(1)->Name(), QString());
}

TEST_F(StreamTest, DefinedPropertiesFollowThePublishedOnes) {
    TTestBox box;
    // extra is written as a defined property named Extra, after the published Level.
    box.extra = 1000;
    // Level is written even at 0, so it has no declared default; 1000 takes two little-endian
    // bytes after the tag.
    const QByteArray expected = QByteArray::fromHex("54504630") + shortString("TTestBox") +
                                shortString("") + shortString("Level") +
                                QByteArray::fromHex("0200") + shortString("Extra") +
                                QByteArray::fromHex("03e803") + QByteArray::fromHex("0000");
    EXPECT_EQ(WriteComponentToBytes(&box).toHex(), expected.toHex());
    std::unique_ptr<TComponent> copy(ReadComponentFromBytes(expected, nullptr));
    EXPECT_EQ(qobject_cast<TTestBox*>(copy.get())->extra, 1000);
}

TEST_F(StreamTest, ExtendedFloatsAreEncodedByHand) {
    struct Case {
        double value;
        const char* hex; // mantissa little-endian, then sign and exponent
    };
    // Normal values carry an explicit top mantissa bit, so 1.0 is a mantissa with only that bit
    // set plus the biased exponent, and 0.0 is all zeros. The smallest double denormal becomes a
    // normal extended value because the extended exponent range is wider.
    const Case cases[] = {
        {0.0, "00000000000000000000"},
        {1.0, "0000000000000080ff3f"},
        {-2.0, "000000000000008000c0"},
        {0.5, "0000000000000080fe3f"},
        {3.0, "00000000000000c00040"},
        {0.1, "00d0cccccccccccc fb3f"},
        {std::numeric_limits<double>::infinity(), "0000000000000080ff7f"},
        {std::numeric_limits<double>::denorm_min(), "0000000000000080cd3b"},
    };
    for (const Case& c : cases) {
        std::uint8_t bytes[10];
        doubleToExtended(c.value, bytes);
        // The space in the 0.1 case only separates the mantissa from the exponent and is removed
        // before the hex is read.
        const QByteArray expected = QByteArray::fromHex(QByteArray(c.hex).replace(' ', ""));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes), 10).toHex(), expected.toHex())
            << c.value;
        // The conversion back must give the exact double, so none of these cases may lose bits in
        // either direction.
        EXPECT_EQ(extendedToDouble(bytes), c.value);
    }
    // Extended values beyond double range become infinities; NaN stays NaN.
    const auto big = QByteArray::fromHex("0000000000000080ff7e");
    EXPECT_TRUE(std::isinf(extendedToDouble(reinterpret_cast<const std::uint8_t*>(big.data()))));
    std::uint8_t nan[10];
    // NaN has no single bit pattern to compare, so only its kind is checked after the round trip.
    doubleToExtended(std::numeric_limits<double>::quiet_NaN(), nan);
    EXPECT_TRUE(std::isnan(extendedToDouble(nan)));
}

TEST_F(StreamTest, MalformedStreamsRaiseTheStreamErrors) {
    // Builds a stream for any class name by writing its one-byte length by hand; the given
    // property bytes follow the empty name.
    auto stream = [](const QByteArray& cls, const QByteArray& props) {
        return QByteArray("TPF0") + char(cls.size()) + cls + shortString("") + props +
               QByteArray(2, '\0');
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
    };
    // Each case breaks one step of reading: the signature, the class look-up, a property name or
    // nested path, the value tag, the value against the property type, an enumeration name, a
    // string length beyond the data, a child class, or a registered class that is not a component.
    const Case cases[] = {
        {"bad signature", QByteArray("TPF1") + shortString("TIntProbe"),
         QStringLiteral("Invalid stream format")},
        {"empty", QByteArray(), QStringLiteral("Invalid stream format")},
        {"unknown class", stream("TNope", ""), QStringLiteral("Class TNope not found")},
        {"unknown property", stream("TIntProbe", shortString("Nope") + "\x02\x01"),
         QStringLiteral("Property Nope does not exist")},
        {"unknown nested property", stream("TFrameProbe", shortString("Frame.Nope") + "\x02\x01"),
         QStringLiteral("Property Frame.Nope does not exist")},
        {"unknown value kind", stream("TIntProbe", shortString("Value") + "\x30"),
         QStringLiteral("Invalid stream format")},
        {"wrong value kind", stream("TIntProbe", shortString("Value") + "\x06\x01x"),
         QStringLiteral("Invalid property value for Value of TIntProbe")},
        {"unknown enumeration name",
         stream("TFrameProbe", shortString("Frame.Style") + "\x07" + shortString("psNope")),
         QStringLiteral("Invalid property value for Frame.Style of TFrameProbe")},
        {"truncated string",
         stream("TTestComponent", shortString("Caption") + QByteArray::fromHex("0cffff0000")),
         QStringLiteral("Stream read error")},
        {"unregistered child", stream("TTestBox", QByteArray(1, '\0') + shortString("TNope")),
         QStringLiteral("Class TNope not found")},
        {"not a component", stream("TTestFrame", ""),
         QStringLiteral("Class TTestFrame is not a component")},
    };
    // TTestFrame is registered only for this loop, so that its look-up succeeds and the reader
    // reaches the component check; it is unregistered afterwards.
    RegisterClass<TTestFrame>();
    for (const Case& c : cases) {
        // A case that reads without throwing is a failure; each expected error must derive from
        // EFilerError, whose message is then compared.
        try {
            std::unique_ptr<TComponent> result(ReadComponentFromBytes(c.bytes, nullptr));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EFilerError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }
    UnregisterClass<TTestFrame>();
    // The class-not-found error is its own class.
    EXPECT_THROW(ReadComponentFromBytes(stream("TNope", ""), nullptr), EClassNotFound);
}

TEST_F(StreamTest, ComponentsNestedDeeperThanTheReaderTakesAreRefused) {
    // Boxes in boxes, each owning the next: class, name, no properties, the inner box.
    const auto boxes = [](int levels) {
        // One nesting level: class, empty name and the zero that ends its properties; the inner
        // box follows as its first child.
        const QByteArray head = shortString("TTestBox") + shortString("") + '\0';
        // One zero per level then closes each child list, innermost first.
        return QByteArray("TPF0") + head.repeated(levels) + QByteArray(levels, '\0');
    };
    std::unique_ptr<TComponent> root(ReadComponentFromBytes(boxes(40), nullptr));
    int depth = 1;
    // Follows the single-child chain down from the root, counting levels.
    for (TComponent* c = root.get(); c->ComponentCount() == 1; c = c->Components(0))
        ++depth;
    EXPECT_EQ(depth, 40);
    // Just past the reader's limit and far past it; both must fail with the same read error
    // instead of building the tree.
    for (const int levels : {TReader::MaxDepth + 2, 100000}) {
        SCOPED_TRACE(levels);
        try {
            std::unique_ptr<TComponent> deep(ReadComponentFromBytes(boxes(levels), nullptr));
            ADD_FAILURE() << "read";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid stream format"));
        }
    }
}

TEST_F(StreamTest, EveryTruncationOfAValidStreamFailsCleanly) {
    SampleTree tree;
    const QByteArray bytes = WriteComponentToBytes(tree.root);
    // Every proper prefix, the empty one included, must fail.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        // Into a new object (freed again on error) and into an existing one.
        EXPECT_THROW(ReadComponentFromBytes(bytes.left(n), nullptr), EFilerError) << n;
        TComponent form;
        auto* target = new TTestComponent(&form);
        // Reading into an existing target may fail with any Exception, but the target must not be
        // left flagged as loading.
        try {
            ReadComponentFromBytes(bytes.left(n), target);
            ADD_FAILURE() << "no error at " << n;
        } catch (const Exception&) {
        }
        EXPECT_FALSE(target->ComponentState().testFlag(TComponent::csLoading)) << n;
    }
}

TEST_F(StreamTest, ReferencesOutsideTheStreamUseTheRootOwnerOrTheResolver) {
    TComponent form;
    form.SetName(QStringLiteral("MainForm"));
    auto* table = new TTestComponent(&form);
    table->SetName(QStringLiteral("Table1"));
    auto* root = new TTestComponent(&form);
    root->SetName(QStringLiteral("Report1"));
    // The root links to its sibling on the same form.
    root->SetLink(table);
    TComponent other;
    other.SetName(QStringLiteral("OtherForm"));
    auto* remote = new TTestComponent(&other);
    remote->SetName(QStringLiteral("Query1"));
    auto* child = new TTestComponent(root);
    // The child links to a component owned by a different form.
    child->SetLink(remote);
    const QByteArray bytes = WriteComponentToBytes(root);
    // A sibling of the root is written by bare name, another form's component with its form.
    EXPECT_GE(bytes.indexOf(shortString("Link") + char(vaIdent) + shortString("Table1")), 0);
    EXPECT_GE(bytes.indexOf(shortString("Link") + char(vaIdent) + shortString("OtherForm.Query1")),
              0);

    // Without a resolver the foreign reference stays nil and is reported.
    {
        // With no resolver and no global look-up, the foreign name cannot be found, so the child's
        // link stays empty.
        std::unique_ptr<TComponent> copy(ReadComponentFromBytes(bytes, nullptr));
        auto* c = qobject_cast<TTestComponent*>(copy->Components(0));
        EXPECT_EQ(c->Link(), nullptr);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(&buffer);
    TComponent form2;
    auto* table2 = new TTestComponent(&form2);
    table2->SetName(QStringLiteral("Table1"));
    auto* root2 = new TTestComponent(&form2);
    QStringList asked;
    // The callback is asked only for names the reader cannot resolve itself: Table1 is found among
    // form2's components and never reaches it.
    reader.OnFindComponent = [&](const QString& name) -> TComponent* {
        asked << name;
        return name == QLatin1String("OtherForm.Query1") ? remote : nullptr;
    };
    // Reads into root2, whose owner form2 holds the Table1 that the bare name resolves to.
    reader.ReadRootComponent(root2);
    EXPECT_EQ(root2->Link(), table2);
    EXPECT_EQ(qobject_cast<TTestComponent*>(root2->Components(0))->Link(), remote);
    EXPECT_EQ(asked, QStringList{QStringLiteral("OtherForm.Query1")});
    EXPECT_TRUE(reader.UnresolvedReferences().isEmpty());

    // A global look-up finds roots of their own.
    const int id = RegisterFindGlobalComponentProc(
        [&](const QString& name) { return name == QLatin1String("OtherForm") ? &other : nullptr; });
    std::unique_ptr<TComponent> copy(ReadComponentFromBytes(bytes, nullptr));
    // Unregistered right after the read so that the look-up does not reach later tests.
    UnregisterFindGlobalComponentProc(id);
    EXPECT_EQ(qobject_cast<TTestComponent*>(copy->Components(0))->Link(), remote);
}

TEST_F(StreamTest, UnknownPropertiesCanBeSkippedAndUnknownMethodsFail) {
    // The unknown Old property holds a list with one short integer, ended by vaNull; the reader
    // has to skip the whole value to reach Value.
    const QByteArray bytes = QByteArray("TPF0") + shortString("TIntProbe") + shortString("") +
                             shortString("Old") + char(vaList) + char(vaInt8) + char(1) +
                             char(vaNull) + shortString("Value") + char(vaInt8) + char(9) +
                             QByteArray(2, '\0');
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TReader reader(&buffer);
    QStringList errors;
    // Returning true from OnError lets the read go on after the error, and the message is
    // collected.
    reader.OnError = [&](TReader*, const QString& message) {
        errors << message;
        return true;
    };
    std::unique_ptr<TComponent> probe(reader.ReadRootComponent(nullptr));
    EXPECT_EQ(qobject_cast<TIntProbe*>(probe.get())->Value(), 9);
    // Exactly one error was reported, and the known property after it was still read.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Property Old does not exist")});

    // A method the root lacks, and one not taking the event's parameters.
    const std::pair<const char*, QString> methods[] = {
        {"NoSuchHandler", QStringLiteral("Method NoSuchHandler not found")},
        {"HandleAbort", QStringLiteral("Method HandleAbort of TTestComponent does not take the "
                                       "event's parameters (kw::TComponent*)")},
    };
    for (const auto& [name, message] : methods) {
        const QByteArray method = QByteArray("TPF0") + shortString("TTestComponent") +
                                  shortString("") + shortString("OnChange") + char(vaIdent) +
                                  shortString(name) + QByteArray(2, '\0');
        try {
            ReadComponentFromBytes(method, nullptr);
            ADD_FAILURE() << "no error for " << name;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}

TEST_F(StreamTest, InheritedFlagReadsIntoTheExistingChildAndChildPositionIsRead) {
    TTestBox box;
    auto* existing = new TIntProbe(&box);
    existing->SetName(QStringLiteral("P1"));
    // After the root's empty property list, the first child is preceded by a flag byte that, per
    // the test name, marks it inherited, so its values go into the existing P1. The second flag
    // byte is followed by a one-byte integer 0 read as the child's position, and the final zero
    // ends the root's children.
    const QByteArray bytes =
        QByteArray("TPF0") + shortString("TTestBox") + shortString("") + QByteArray(1, '\0') +
        char(0xF1) + shortString("TIntProbe") + shortString("P1") + shortString("Value") +
        char(vaInt8) + char(4) + QByteArray(2, '\0') + char(0xF2) + char(vaInt8) + char(0) +
        shortString("TIntProbe") + shortString("P2") + QByteArray(2, '\0') + QByteArray(1, '\0');
    // Reads into the existing box instead of creating a new root.
    ReadComponentFromBytes(bytes, &box);
    ASSERT_EQ(box.ComponentCount(), 2);
    // P1 was not replaced: the same object received the streamed value, and only P2 was added.
    EXPECT_EQ(box.Components(0), existing);
    EXPECT_EQ(existing->Value(), 4);
    EXPECT_EQ(box.Components(1)->Name(), QStringLiteral("P2"));
}

TEST_F(StreamTest, ComponentResourceHeaderAroundTheStream) {
    TIntProbe probe;
    probe.SetValue(7);
    QByteArray file;
    // The buffer writes into file; the two leading bytes check that the header is written at the
    // current position.
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadWrite);
    buffer.write("xy");
    WriteComponentResource(&buffer, QStringLiteral("TKwReport"), &probe);
    const QByteArray stream = WriteComponentToBytes(&probe);
    // The header: marker, type, the upper-cased name with a terminating zero, two further bytes,
    // then the stream size as a four-byte little-endian value; the stream here is short enough for
    // a one-byte size.
    const QByteArray header = QByteArray::fromHex("ff0a00") + "TKWREPORT" +
                              QByteArray::fromHex("00"
                                                  "3010") +
                              QByteArray(1, char(stream.size())) + QByteArray(3, '\0');
    EXPECT_EQ(file.toHex(), (QByteArray("xy") + header + stream).toHex());

    buffer.seek(2);
    // ReadResourceHeader returns the size and leaves the device just past the header, where the
    // stream begins.
    EXPECT_EQ(ReadResourceHeader(&buffer), std::uint32_t(stream.size()));
    EXPECT_EQ(buffer.pos(), 2 + header.size());
    TIntProbe copy;
    // ReadComponentResource parses the header itself, so reading starts at the header, not at the
    // stream.
    buffer.seek(2);
    ReadComponentResource(&buffer, &copy);
    EXPECT_EQ(copy.Value(), 7);

    // A long name is cut to 63 characters.
    QByteArray longFile;
    QBuffer longBuffer(&longFile);
    longBuffer.open(QIODevice::ReadWrite);
    WriteComponentResource(&longBuffer, QString(80, QLatin1Char('a')), &probe);
    // The name starts after the three header bytes, so a zero at 3 + 63 means that 63 name
    // characters were kept.
    EXPECT_EQ(longFile.indexOf('\0', 3), 3 + 63);

    // Anything but 0xFF and type 10 is refused before the component is touched.
    for (const char* bad : {"fe0a00", "ff0b00", "ff"}) {
        QBuffer b;
        b.setData(QByteArray::fromHex(bad) + "X" + QByteArray(8, '\0'));
        b.open(QIODevice::ReadOnly);
        EXPECT_THROW(ReadResourceHeader(&b), EInvalidImage) << bad;
    }
}

} // namespace
} // namespace kw
