/*
 * The little-endian fields that snapshot bytes are made of: whole numbers and
 * doubles at a fixed place, and whole numbers, doubles and strings with their
 * length written at a moving pointer and read back from a bounded source.
 */
#ifndef PENTARI_SNAPSHOT_BYTES_H
#define PENTARI_SNAPSHOT_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace snapshot_bytes
{

enum { U32 = 4, F64 = 8 };

/* At a fixed place: the low `bytes` bytes of value, and back. */
inline void put_le(unsigned char *dst, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        dst[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint64_t get_le(const unsigned char *src, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; i++)
        value |= static_cast<uint64_t>(src[i]) << (8 * i);
    return value;
}

inline void put_double(unsigned char *dst, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    put_le(dst, bits, F64);
}

inline double get_double(const unsigned char *src)
{
    uint64_t bits = get_le(src, F64);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

/* At a moving pointer, which each write advances. */

inline void put_u32(unsigned char *&dst, uint32_t value)
{
    for (int i = 0; i < U32; i++)
        *dst++ = static_cast<unsigned char>(value >> (8 * i));
}

inline void put_f64(unsigned char *&dst, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < F64; i++)
        *dst++ = static_cast<unsigned char>(bits >> (8 * i));
}

/* The length, then the bytes. */
inline void put_bytes(unsigned char *&dst, const std::string &bytes)
{
    put_u32(dst, uint32_t(bytes.size()));
    memcpy(dst, bytes.data(), bytes.size());
    dst += bytes.size();
}

/* Reads from a bounded source; every read fails once the source is short. */
struct Source {
    const unsigned char *at;
    size_t left;

    bool u32(uint32_t *value)
    {
        if (left < U32)
            return false;
        *value = 0;
        for (int i = 0; i < U32; i++)
            *value |= uint32_t(at[i]) << (8 * i);
        at += U32;
        left -= U32;
        return true;
    }
    bool f64(double *value)
    {
        if (left < F64)
            return false;
        uint64_t bits = 0;
        for (int i = 0; i < F64; i++)
            bits |= uint64_t(at[i]) << (8 * i);
        memcpy(value, &bits, sizeof *value);
        at += F64;
        left -= F64;
        return true;
    }
    /* A length, then that many bytes. */
    bool bytes(std::string *value)
    {
        uint32_t length = 0;
        if (!u32(&length) || left < length)
            return false;
        value->assign(reinterpret_cast<const char *>(at), length);
        at += length;
        left -= length;
        return true;
    }
};

} // namespace snapshot_bytes

#endif
