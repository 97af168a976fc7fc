#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

namespace kw {

// The Windows-metafile form of an enhanced metafile: the 22-byte placeable header (key
// 0x9AC6CDD7, bounding box 0, 0, Width, Height at 96 units per inch, checksum), the
// metafile header and the records converted from the enhanced ones. Text is stored in the
// code page of its font's character set (a Cyrillic text under a Western font gets a font
// of the Cyrillic character set).
QByteArray emfToWmf(const QByteArray& Emf, int Width, int Height);

struct EmfRecord;

// The same conversion made as the enhanced records come, for pictures too large to hold:
// Write receives the bytes of the file in their order, the headers first with their totals
// still open; Finish ends the records and returns the completed headers, which replace the
// first HeadersSize bytes written. The file's bytes are those emfToWmf gives.
class WmfStreamWriter {
public:
    static constexpr qsizetype HeadersSize = 40;
    using Output = std::function<void(const char* Data, qsizetype Size)>;

    WmfStreamWriter(int Width, int Height, Output Write);
    WmfStreamWriter(const WmfStreamWriter&) = delete;
    WmfStreamWriter& operator=(const WmfStreamWriter&) = delete;
    ~WmfStreamWriter();

    // The enhanced records in the picture's order, its header and end record included.
    void Record(const EmfRecord& Record);
    QByteArray Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kw
