#include "ShapeForm.h"

#include "lang/TextIds.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kw {

namespace {

// A group box of Count radio buttons in Columns columns, numbered in the group by position.
QGroupBox* radioGroup(QWidget* parent, QRadioButton** Buttons, int Count, int Columns,
                      QButtonGroup*& Group) {
    auto* box = new QGroupBox(parent);
    auto* grid = new QGridLayout(box);
    Group = new QButtonGroup(box);
    const int rows = (Count + Columns - 1) / Columns;
    for (int i = 0; i < Count; ++i) {
        Buttons[i] = new QRadioButton(box);
        grid->addWidget(Buttons[i], i % rows, i / rows);
        Group->addButton(Buttons[i], i);
    }
    return box;
}

void check(QRadioButton** Buttons, int Count, int Index) {
    Buttons[std::clamp(Index, 0, Count - 1)]->setChecked(true);
}

} // namespace

TfrmShape::TfrmShape(QWidget* parent) : TfrmControl(cdtShape, parent) {
    gbLineStyle = radioGroup(tsGeneral, rbLine, 8, 2, m_lines);
    gbRectangleStyle = radioGroup(tsGeneral, rbRectangle, 4, 1, m_rectangles);
    gbEllipseStyle = radioGroup(tsGeneral, rbEllipse, 2, 1, m_ellipses);
    rgStretch = radioGroup(tsGeneral, rbStretch, 3, 1, m_stretches);
    lowerRow()->addWidget(gbLineStyle);
    lowerRow()->addWidget(gbRectangleStyle);
    lowerRow()->addWidget(gbEllipseStyle);
    lowerRow()->addWidget(rgStretch, 1);
    cbDoubleLine = new QCheckBox(tsGeneral);
    addSideWidget(cbDoubleLine);
    ApplyLanguage();
}

void TfrmShape::ApplyLanguage() {
    TfrmControl::ApplyLanguage();
    setWindowTitle(text(text::ShapeProperties));
    rgStretch->setTitle(text(text::StretchDownwardsGroup).trimmed());
    for (int i = 0; i < 3; ++i)
        rbStretch[i]->setText(text(text::NoStretch + i));
    gbEllipseStyle->setTitle(text(text::EllipseStyleGroup).trimmed());
    rbEllipse[0]->setText(text(text::ShapeEllipse));
    rbEllipse[1]->setText(text(text::ShapeCircle));
    gbRectangleStyle->setTitle(text(text::RectangleStyleGroup).trimmed());
    for (int i = 0; i < 4; ++i)
        rbRectangle[i]->setText(text(text::ShapeRectangle + i));
    gbLineStyle->setTitle(text(text::LineStyleGroup).trimmed());
    // The diagonal from the top left down to the right shows "RDiagonal line", the other
    // one "LDiagonal line".
    const int lineTexts[8] = {text::TopLine,
                              text::BottomLine,
                              text::LeftLine,
                              text::RightLine,
                              text::RightDiagonalLine,
                              text::LeftDiagonalLine,
                              text::HorizontalCenterLine,
                              text::VerticalCenterLine};
    for (int i = 0; i < 8; ++i)
        rbLine[i]->setText(text(lineTexts[i]));
    cbDoubleLine->setText(text(text::DoubleLine));
}

void TfrmShape::Fill(TKwRControl* Control) {
    TfrmControl::Fill(Control);
    auto* shape = qobject_cast<TKwRShape*>(Control);
    if (!shape)
        return;
    const int kind = shape->ShapeKind();
    gbLineStyle->setVisible(kind == 0);
    gbRectangleStyle->setVisible(kind == 1);
    gbEllipseStyle->setVisible(kind == 2);
    gbLineStyle->setEnabled(kind == 0);
    gbRectangleStyle->setEnabled(kind == 1);
    gbEllipseStyle->setEnabled(kind == 2);
    if (auto* line = qobject_cast<TKwRLine*>(shape))
        check(rbLine, 8, int(line->LineType()));
    if (auto* rectangle = qobject_cast<TKwRRectangle*>(shape))
        check(rbRectangle, 4, int(rectangle->RectangleType()));
    if (auto* ellipse = qobject_cast<TKwREllipse*>(shape))
        check(rbEllipse, 2, int(ellipse->EllipseType()));
    check(rbStretch, 3, int(shape->Stretch()));
    cbDoubleLine->setChecked(shape->LineStyle() == lsDouble);
}

void TfrmShape::ReadBack(TKwRControl* Control) {
    TfrmControl::ReadBack(Control);
    auto* shape = qobject_cast<TKwRShape*>(Control);
    if (!shape)
        return;
    if (auto* line = qobject_cast<TKwRLine*>(shape); line && m_lines->checkedId() >= 0)
        line->SetLineType(TLineType(m_lines->checkedId()));
    if (auto* rectangle = qobject_cast<TKwRRectangle*>(shape);
        rectangle && m_rectangles->checkedId() >= 0)
        rectangle->SetRectangleType(TRectangleType(m_rectangles->checkedId()));
    if (auto* ellipse = qobject_cast<TKwREllipse*>(shape); ellipse && m_ellipses->checkedId() >= 0)
        ellipse->SetEllipseType(TEllipseType(m_ellipses->checkedId()));
    if (m_stretches->checkedId() >= 0)
        shape->SetStretch(TShapeStretch(m_stretches->checkedId()));
    shape->SetLineStyle(cbDoubleLine->isChecked() ? lsDouble : lsSingle);
}

} // namespace kw
