#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstddef>
#include <cstdint>

namespace kw {

// Little-endian fields of a block of bytes, read by offset. A field that does not lie
// wholly inside the block reads as 0, so readers of damaged files never read outside them.
// The reader does not own the bytes: they must outlive it.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, std::size_t size)
        : m_data(static_cast<const unsigned char*>(data)), m_size(size) {}
    explicit ByteReader(const QByteArray& bytes)
        : ByteReader(bytes.constData(), std::size_t(bytes.size())) {}

    std::size_t size() const { return m_size; }
    const unsigned char* data() const { return m_data; }
    // True when `bytes` bytes from `offset` lie inside the block.
    bool has(std::size_t offset, std::size_t bytes) const {
        return offset <= m_size && bytes <= m_size - offset;
    }

    std::uint8_t u8(std::size_t at) const { return has(at, 1) ? m_data[at] : 0; }
    std::uint16_t u16(std::size_t at) const {
        return has(at, 2) ? qFromLittleEndian<quint16>(m_data + at) : 0;
    }
    std::int16_t i16(std::size_t at) const { return std::int16_t(u16(at)); }
    std::uint32_t u32(std::size_t at) const {
        return has(at, 4) ? qFromLittleEndian<quint32>(m_data + at) : 0;
    }
    std::int32_t i32(std::size_t at) const { return std::int32_t(u32(at)); }
    // The bytes from `at` on, at most `count` of them: what lies inside the block.
    QByteArray bytes(std::size_t at, std::size_t count) const {
        if (at >= m_size)
            return {};
        const std::size_t n = count < m_size - at ? count : m_size - at;
        return QByteArray(reinterpret_cast<const char*>(m_data + at), qsizetype(n));
    }

private:
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace kw
