#pragma once

#include "PageTexts.h"
#include "platform/graphics/EmfRecordReader.h"
#include "print/PageImage.h"
#include "print/PrintKw.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace kw::test {

// A text file holding Bytes in a folder of its own, removed with it.
struct TextFile {
    QTemporaryDir dir;
    QString path;
    explicit TextFile(const QByteArray& bytes) : path(dir.filePath(QStringLiteral("notes.txt"))) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

// The texts of a page in drawing order, blanks trimmed and empty ones left out.
inline QStringList textsOf(const TPageInfo& page) {
    QStringList list;
    for (const PageText& t : pageTexts(page)) {
        if (!t.text.trimmed().isEmpty())
            list << t.text.trimmed();
    }
    return list;
}

inline QStringList textsOf(const TKwPrintBaseComponent& report, int page, int bar) {
    return textsOf(*report.FindPage(page, bar));
}

// The first piece of text equal to `text`, or nullptr.
inline const PageText* findText(const std::vector<PageText>& texts, const QString& text) {
    for (const PageText& t : texts) {
        if (t.text.trimmed() == text)
            return &t;
    }
    return nullptr;
}

// The colour of a page pixel as rendered at 100 %.
inline QColor pixelAt(const TPageInfo& page, int x, int y) {
    return RenderPageImage(page).pixelColor(x, y);
}

// The Qt colour of a 0x00BBGGRR value.
inline QColor bgr(unsigned value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

} // namespace kw::test
