#pragma once

#include "platform/graphics/EmfRecordReader.h"

#include <QRectF>

#include <memory>

class QPainter;

namespace kw {

class GdiPainter;

// Plays the records of an enhanced metafile onto a QPainter, the picture's frame mapped
// onto a target rectangle (any scale, both axes independently). Records it does not know
// are skipped; a malformed picture stops the playing with an error, never a crash.
class EmfPlayer {
public:
    // Plays a whole picture. Returns false (and sets Error) when the picture is malformed;
    // the records before the fault are drawn.
    static bool Play(const QByteArray& Data, QPainter* Painter, const QRectF& Target,
                     QString* Error = nullptr);

    // Record by record (the platform's PlayEnhMetaFileRecord): the player keeps the handle
    // table and the device state between the calls.
    EmfPlayer(QPainter* Painter, const EmfHeader& Header, const QRectF& Target);
    ~EmfPlayer();
    void PlayRecord(const EmfRecord& Record);
    const EmfHandleTable& HandleTable() const { return m_table; }

private:
    void selectObject(std::uint32_t index);
    void playText(const EmfRecord& Record);
    std::unique_ptr<GdiPainter> m_gdi;
    EmfHandleTable m_table;
};

} // namespace kw
