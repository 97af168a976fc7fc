#pragma once

// The window that shows the description of a report: a read-only text on a picture.

#include <QDialog>
#include <QPixmap>
#include <QStringList>

class QPlainTextEdit;

namespace kwdemo {

class TfrmReportDescription : public QDialog {
    Q_OBJECT
public:
    // The two sizes the programs use.
    enum TLayout {
        lyCompact, // client 458 × 373, the text at 55, 88, 330 × 244 in olive
        lyWide     // client 536 × 402, the text at 56, 88, 401 × 273
    };

    explicit TfrmReportDescription(const QStringList& Lines, TLayout Layout = lyCompact,
                                   QWidget* parent = nullptr);

    QPlainTextEdit* memo = nullptr;
    QStringList Lines() const;

    // The background picture at a size: drawn here, no file needed.
    static QPixmap Background(QSize Size, QRect TextArea);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
};

// Shows the description window modally (through the library's dialog runner).
void ShowReportDescription(const QStringList& Lines, TfrmReportDescription::TLayout Layout,
                           QWidget* Parent);

} // namespace kwdemo
