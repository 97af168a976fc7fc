#include "TestClasses.h"

#include "platform/classes/ClassErrors.h"
#include "platform/classes/StreamText.h"

#include <gtest/gtest.h>

namespace kw {
namespace {

TEST(StreamText, PrintsObjectsPropertiesAndChildren) {
    registerTestClasses();
    TTestComponent root;
    root.SetName(QStringLiteral("Report1"));
    root.SetCount(300);
    root.SetRatio(0.25);
    root.SetScale(1.5f);
    root.SetPrice(Currency::fromScaled(12345));
    root.SetStarted(45000.5);
    root.SetCaption(QStringLiteral("It's\tОтчёт"));
    root.SetKind(TTestComponent::tkTwo);
    root.SetStyle(TTestComponent::fsItalic);
    root.SetColor(0x0000FF);
    root.Lines()->Add(QStringLiteral("a"));
    static_cast<TTestItem*>(root.Items()->Add())->SetExpression(QStringLiteral("x"));
    root.Items()->Add();
    root.Data = QByteArray("\x01\xff", 2);
    auto* child = new TTestBox(&root);
    child->SetLevel(-2);
    const QString expected = QStringLiteral("object Report1: TTestComponent\n"
                                            "  Count = 300\n"
                                            "  Ratio = 0.25\n"
                                            "  Scale = 1.5s\n"
                                            "  Price = 1.2345c\n"
                                            "  Started = 45000.5d\n"
                                            "  Enabled = False\n"
                                            "  Caption = 'It''s'#9'Отчёт'\n"
                                            "  Kind = tkTwo\n"
                                            "  Style = [fsItalic]\n"
                                            "  Color = clRed\n"
                                            "  Frame.Color = clBlack\n"
                                            "  Items = <\n"
                                            "    item\n"
                                            "      Expression = 'x'\n"
                                            "      Calculation.ResetType = rtEndReport\n"
                                            "    end\n"
                                            "    item\n"
                                            "      Calculation.ResetType = rtEndReport\n"
                                            "    end>\n"
                                            "  Lines.Strings = (\n"
                                            "    'a'\n"
                                            "  )\n"
                                            "  Conditional = 0\n"
                                            "  Data = {\n"
                                            "    01FF\n"
                                            "  }\n"
                                            "  object TTestBox\n"
                                            "    Level = -2\n"
                                            "  end\n"
                                            "end\n");
    EXPECT_EQ(ObjectBinaryToText(WriteComponentToBytes(&root)), expected);
}

TEST(StreamText, StringsJoinOnlyWhenAdjacentOrJoinedByPlus) {
    const QString text = QStringLiteral("object Report1: TTestComponent\n"
                                        "  Caption = 'Tab'#9'and' +\n"
                                        "    ' more'\n"
                                        "  Lines.Strings = (\n"
                                        "    'first'\n"
                                        "    'second'#13'line'\n"
                                        "    'third' 'fourth'\n"
                                        "  )\n"
                                        "end\n");
    const QString back = ObjectBinaryToText(ObjectTextToBinary(text));
    EXPECT_TRUE(back.contains(QStringLiteral("Caption = 'Tab'#9'and more'\n")))
        << back.toStdString();
    EXPECT_TRUE(back.contains(QStringLiteral("  Lines.Strings = (\n"
                                             "    'first'\n"
                                             "    'second'#13'line'\n"
                                             "    'third'\n"
                                             "    'fourth'\n"
                                             "  )\n")))
        << back.toStdString();
}

TEST(StreamText, MalformedInputRaisesTheReaderErrors) {
    TIntProbe probe;
    probe.SetValue(5);
    const QByteArray bytes = WriteComponentToBytes(&probe);
    for (qsizetype n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(ObjectBinaryToText(bytes.left(n)), EReadError) << n;
    QByteArray badKind = bytes;
    badKind[badKind.indexOf("Value") + 5] = char(0x40);
    EXPECT_THROW(ObjectBinaryToText(badKind), EReadError);
}

} // namespace
} // namespace kw
