#pragma once

#include <QDialog>
#include <QRect>

class QLabel;

namespace kw {

class TKwNumberEdit;

// The exact bounds of an element: left, top, width and height as whole numbers.
class TfrmControlSizes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmControlSizes(QWidget* parent = nullptr);

    void SetBounds(const QRect& Bounds);
    QRect Bounds() const;
    // Sets captions in Language (a TKwRLangID).
    void ApplyLanguage(int Language);

    QLabel *lblLeft, *lblTop, *lblWidth, *lblHeight;
    TKwNumberEdit *edLeft, *edTop, *edWidth, *edHeight;
    class QPushButton *btnOk, *btnCancel;
};

} // namespace kw
