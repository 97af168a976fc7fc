#pragma once

#include "TestClasses.h"

namespace kw {

// An object tree with a value of every kind: a form owning a data set and the root; the
// root owning a child and a box, the box owning a grandchild.
struct SampleTree {
    TComponent form;
    TTestComponent* dataSet;
    TTestComponent* root;
    TTestComponent* child;
    TTestBox* box;
    TTestComponent* inner;

    SampleTree() {
        registerTestClasses();
        form.SetName(QStringLiteral("Form1"));
        dataSet = new TTestComponent(&form);
        dataSet->SetName(QStringLiteral("DataSet1"));
        root = new TTestComponent(&form);
        root->SetName(QStringLiteral("Report1"));
        root->SetCount(-100000);
        root->SetBig(qint64(1) << 40);
        root->SetRatio(3.14159);
        root->SetScale(0.5f);
        root->SetPrice(Currency::fromScaled(123456));
        root->SetStarted(45000.75);
        root->SetEnabled(true);
        root->SetCaption(QStringLiteral("Отчёт — café"));
        root->SetKind(TTestComponent::tkThree);
        root->SetStyle(TTestComponent::fsBold | TTestComponent::fsStrikeOut);
        root->SetColor(0x0000FF);
        root->Frame()->SetColor(0x123456);
        root->Frame()->SetStyle(TTestFrame::psDash);
        root->Frame()->SetWidth(3);
        root->Frame()->Comments()->Add(QStringLiteral("first"));
        root->Frame()->Comments()->Add(QStringLiteral("второй"));
        auto* item = static_cast<TTestItem*>(root->Items()->Add());
        item->SetExpression(QStringLiteral("Orders.Amount * 2"));
        item->Calculation()->SetResetType(TTestCalc::rtEndGroup);
        item->Calculation()->SetResetGroup(QStringLiteral("G1"));
        item->SetLevel(2);
        static_cast<TTestItem*>(root->Items()->Add())->SetExpression(QStringLiteral("Ünïcode"));
        root->Lines()->Add(QStringLiteral("x"));
        root->Lines()->Add(QString());
        root->Lines()->Add(QString(300, QLatin1Char('L')));
        root->SetOnChange(TMethod{root, QStringLiteral("HandleChange")});
        root->SetHidden(9);
        root->SetConditional(7);
        for (int i = 0; i < 256; ++i)
            root->Data.append(char(i));

        child = new TTestComponent(root);
        child->SetName(QStringLiteral("Child1"));
        child->SetCount(1);
        child->SetKind(TTestComponent::tkNone);
        child->SetLink(dataSet);
        root->SetLink(child);

        box = new TTestBox(root);
        box->SetName(QStringLiteral("Box1"));
        box->SetLevel(70000);
        inner = new TTestComponent(box);
        inner->SetCaption(QString(256, QLatin1Char('c')));
        inner->SetLink(child);
    }
};

} // namespace kw
