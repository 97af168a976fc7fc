#include "platform/core/Strings.h"
#include "platform/core/Exceptions.h"

#include <QObject>

#include <functional>

#include <gtest/gtest.h>

namespace kw {
namespace {

QStringList lines(const TStrings& list) {
    return list.toStringList();
}

TEST(StringList, AddInsertDeleteAndIndexErrors) {
    TStringList list;
    EXPECT_EQ(list.Add(QStringLiteral("b")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("c")), 1);
    list.Insert(0, QStringLiteral("a"));
    list.Insert(3, QStringLiteral("d"));
    EXPECT_EQ(lines(list), (QStringList{"a", "b", "c", "d"}));
    list.Delete(1);
    EXPECT_EQ(lines(list), (QStringList{"a", "c", "d"}));
    list.SetStrings(1, QStringLiteral("C"));
    EXPECT_EQ(list.Strings(1), QStringLiteral("C"));
    EXPECT_EQ(list[2], QStringLiteral("d"));

    const auto expectIndexError = [](auto&& action, int index) {
        try {
            action();
            ADD_FAILURE() << "no error for index " << index;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(index));
        }
    };
    expectIndexError([&] { (void)list.Strings(3); }, 3);
    expectIndexError([&] { (void)list.Strings(-1); }, -1);
    expectIndexError([&] { list.Delete(5); }, 5);
    expectIndexError([&] { list.Insert(5, QString()); }, 5);
    expectIndexError([&] { list.SetStrings(3, QString()); }, 3);
    expectIndexError([&] { (void)list.Objects(7); }, 7);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexOfIgnoresCaseUnlessAsked) {
    TStringList list;
    list.setStringList({QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("BETA")});
    EXPECT_EQ(list.IndexOf(QStringLiteral("ALPHA")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("Beta")), 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("gamma")), -1);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(QStringLiteral("BETA")), 2);
    EXPECT_EQ(list.IndexOf(QStringLiteral("Beta")), -1);
}

TEST(StringList, TextEndsEveryLineWithCrLf) {
    TStringList list;
    list.setStringList({QStringLiteral("one"), QString(), QStringLiteral("three")});
    EXPECT_EQ(list.Text(), QStringLiteral("one\r\n\r\nthree\r\n"));
    list.SetText(QStringLiteral("a\r\nb\nc\rd\r\n"));
    EXPECT_EQ(lines(list), (QStringList{"a", "b", "c", "d"}));
    list.SetText(QStringLiteral("x\n\ny"));
    EXPECT_EQ(lines(list), (QStringList{"x", "", "y"}));
    list.SetText(QString());
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, CommaTextQuotesWhatWouldSplit) {
    TStringList list;
    list.setStringList({QStringLiteral("plain"), QStringLiteral("two words"), QStringLiteral("a,b"),
                        QStringLiteral("say \"hi\""), QString()});
    EXPECT_EQ(list.CommaText(), QStringLiteral("plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\","));
    TStringList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(lines(back), lines(list));

    // Unquoted blanks separate too.
    back.SetCommaText(QStringLiteral("  a b,c , \"d e\""));
    EXPECT_EQ(lines(back), (QStringList{"a", "b", "c", "d e"}));
    back.SetCommaText(QStringLiteral("a,"));
    EXPECT_EQ(lines(back), (QStringList{"a", ""}));
    back.setStringList({QString()});
    EXPECT_EQ(back.CommaText(), QStringLiteral("\"\""));
}

TEST(StringList, NamesAndValues) {
    TStringList list;
    list.setStringList(
        {QStringLiteral("Author=Ann"), QStringLiteral("plain"), QStringLiteral("Title=a=b")});
    EXPECT_EQ(list.Names(0), QStringLiteral("Author"));
    EXPECT_EQ(list.Names(1), QString());
    EXPECT_EQ(list.Values(QStringLiteral("title")), QStringLiteral("a=b"));
    EXPECT_EQ(list.Values(QStringLiteral("missing")), QString());
    EXPECT_EQ(list.IndexOfName(QStringLiteral("AUTHOR")), 0);
    list.SetValue(QStringLiteral("author"), QStringLiteral("Bob"));
    EXPECT_EQ(list.Strings(0), QStringLiteral("author=Bob"));
    list.SetValue(QStringLiteral("Subject"), QStringLiteral("Sales"));
    EXPECT_EQ(list.Strings(3), QStringLiteral("Subject=Sales"));
    list.SetValue(QStringLiteral("Title"), QString());
    EXPECT_EQ(lines(list), (QStringList{"author=Bob", "plain", "Subject=Sales"}));
}

TEST(StringList, SortedListsAndDuplicates) {
    TStringList list;
    list.SetSorted(true);
    for (const char* s : {"pear", "Apple", "fig", "apple"})
        list.Add(QString::fromLatin1(s));
    // dupIgnore: "apple" equals "Apple" without regard to case.
    EXPECT_EQ(lines(list), (QStringList{"Apple", "fig", "pear"}));
    EXPECT_EQ(list.IndexOf(QStringLiteral("PEAR")), 2);
    int index = -1;
    EXPECT_FALSE(list.Find(QStringLiteral("grape"), index));
    EXPECT_EQ(index, 2);
    EXPECT_THROW(list.Insert(0, QStringLiteral("x")), EStringListError);
    EXPECT_THROW(list.SetStrings(0, QStringLiteral("x")), EStringListError);

    list.SetDuplicates(dupError);
    EXPECT_THROW(list.Add(QStringLiteral("FIG")), EStringListError);
    list.SetDuplicates(dupAccept);
    list.Add(QStringLiteral("FIG"));
    EXPECT_EQ(list.Count(), 4);

    TStringList unsorted;
    unsorted.setStringList({QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("a")});
    unsorted.Sort();
    EXPECT_EQ(lines(unsorted), (QStringList{"a", "b", "C"}));
    unsorted.SetCaseSensitive(true);
    unsorted.Sort();
    EXPECT_EQ(lines(unsorted), (QStringList{"C", "a", "b"}));
}

TEST(StringList, CustomSortKeepsObjectsWithTheirLines) {
    int one = 1, two = 2, ten = 10;
    TStringList list;
    list.AddObject(QStringLiteral("10"), &ten);
    list.AddObject(QStringLiteral("2"), &two);
    list.AddObject(QStringLiteral("1"), &one);
    list.CustomSort(
        [](TStringList& l, int a, int b) { return l.Strings(a).toInt() - l.Strings(b).toInt(); });
    EXPECT_EQ(lines(list), (QStringList{"1", "2", "10"}));
    EXPECT_EQ(list.Objects(0), &one);
    EXPECT_EQ(list.Objects(2), &ten);
    EXPECT_EQ(list.IndexOfObject(&two), 1);

    QObject owner;
    owner.setObjectName(QStringLiteral("owner"));
    list.SetObjects(1, &owner);
    EXPECT_EQ(list.QObjects(1)->objectName(), QStringLiteral("owner"));
}

TEST(StringList, AssignCopiesLinesAndObjects) {
    int marker = 0;
    TStringList source;
    source.AddObject(QStringLiteral("z"), &marker);
    source.Add(QStringLiteral("a"));
    TStringList target;
    target.Add(QStringLiteral("old"));
    target.Assign(source);
    EXPECT_EQ(lines(target), (QStringList{"z", "a"}));
    EXPECT_EQ(target.Objects(0), &marker);
    EXPECT_TRUE(target.Equals(source));

    TStringList sorted;
    sorted.SetSorted(true);
    sorted.Assign(source);
    EXPECT_EQ(lines(sorted), (QStringList{"a", "z"}));
    EXPECT_EQ(sorted.Objects(1), &marker);
}

TEST(StringList, ChangeEventsAreBatchedByUpdates) {
    TStringList list;
    int changing = 0, changed = 0;
    list.OnChanging = [&](TStringList*) { ++changing; };
    list.OnChange = [&](TStringList* sender) {
        EXPECT_EQ(sender, &list);
        ++changed;
    };
    list.Add(QStringLiteral("a"));
    list.Delete(0);
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);

    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(QStringLiteral("a"));
    list.Add(QStringLiteral("b"));
    list.EndUpdate();
    EXPECT_EQ(changed, 2);
    list.EndUpdate();
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(changing, 3);

    list.SetText(QStringLiteral("x\r\ny\r\nz"));
    EXPECT_EQ(changed, 4);
}

TEST(StringList, ABatchChangeThatFailsHalfwayStillEndsItsUpdate) {
    // A sorted list that refuses duplicates fails on the third line of each batch.
    TStringList source;
    source.setStringList({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("B")});
    struct Case {
        const char* name;
        std::function<void(TStringList&)> change;
    };
    const Case cases[] = {
        {"SetText", [](TStringList& l) { l.SetText(QStringLiteral("b\r\nc\r\nB")); }},
        {"SetCommaText", [](TStringList& l) { l.SetCommaText(QStringLiteral("b,c,B")); }},
        {"setStringList", [&](TStringList& l) { l.setStringList(source.toStringList()); }},
        {"Assign", [&](TStringList& l) { l.Assign(source); }},
        {"AddStrings", [&](TStringList& l) { l.AddStrings(source); }},
        {"Move", [](TStringList& l) { l.Move(0, 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(dupError);
        list.Add(QStringLiteral("a"));
        int changing = 0, changed = 0;
        list.OnChanging = [&](TStringList*) { ++changing; };
        list.OnChange = [&](TStringList*) { ++changed; };
        EXPECT_THROW(c.change(list), EListError);
        EXPECT_EQ(list.UpdateCount(), 0);
        EXPECT_EQ(changing, 1);
        EXPECT_EQ(changed, 1); // the batch reports what it did change
        list.Add(QStringLiteral("z"));
        EXPECT_EQ(changed, 2); // and later changes are reported again at once
        EXPECT_EQ(lines(list).last(), QStringLiteral("z"));
    }
}

TEST(StringList, MoveAndExchange) {
    TStringList list;
    list.setStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list.Move(0, 2);
    EXPECT_EQ(lines(list), (QStringList{"b", "c", "a"}));
    list.Exchange(0, 2);
    EXPECT_EQ(lines(list), (QStringList{"a", "c", "b"}));
    EXPECT_THROW(list.Exchange(0, 3), EListError);
}

} // namespace
} // namespace kw
