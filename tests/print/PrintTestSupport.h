#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>

namespace kw::test {

// Builds expected file bytes field by field.
struct ByteBuilder {
    QByteArray bytes;

    ByteBuilder& i32(std::int32_t v) {
        char b[4];
        qToLittleEndian<std::int32_t>(v, b);
        bytes.append(b, 4);
        return *this;
    }
    ByteBuilder& raw(const QByteArray& b) {
        bytes.append(b);
        return *this;
    }
    // A string record: the length, then the bytes.
    ByteBuilder& str(const QByteArray& b) { return i32(std::int32_t(b.size())).raw(b); }
    ByteBuilder& str(const char* s) { return str(QByteArray(s)); }
};

// The smallest valid enhanced metafile: a header record and the end record, with
// extraBytes of description text in the header (a multiple of 4) to vary its size.
inline QByteArray minimalEmf(int extraBytes = 0) {
    const int headerSize = 88 + extraBytes;
    ByteBuilder b;
    b.i32(1).i32(headerSize);
    b.i32(0).i32(0).i32(99).i32(99);     // bounds
    b.i32(0).i32(0).i32(2645).i32(2645); // frame, 0.01 mm
    b.i32(0x464D4520).i32(0x10000).i32(headerSize + 20).i32(2);
    b.i32(1); // handles, reserved
    b.i32(extraBytes / 2).i32(extraBytes ? 88 : 0).i32(0);
    b.i32(1024).i32(768).i32(270).i32(203);
    b.raw(QByteArray(extraBytes, 'a'));
    b.i32(14).i32(20).i32(0).i32(16).i32(20); // EMR_EOF
    return b.bytes;
}

} // namespace kw::test
