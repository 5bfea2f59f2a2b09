#pragma once
// Bytes read from a descriptor straight into the buffer's free room at its end. The buffer grows
// with realloc, which moves a large block by remapping its pages instead of copying them, and
// nothing is written ahead of the bytes read: a large line costs one pass over fresh memory.

#include <cstddef>
#include <span>
#include <string_view>

namespace support {

class GrowBuffer {
public:
    GrowBuffer() = default;
    ~GrowBuffer();
    GrowBuffer(const GrowBuffer&) = delete;
    GrowBuffer& operator=(const GrowBuffer&) = delete;

    std::string_view view() const { return {data_, size_}; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }

    // At least `least` bytes of free room at the end, growing to at least twice the room held;
    // empty when memory runs out (the bytes held stay as they were).
    std::span<char> room(size_t least);
    // The first n bytes of the room now hold data.
    void grew(size_t n) { size_ += n; }
    // Drops the first n bytes; the rest moves to the front.
    void consume(size_t n);
    // Gives back room beyond `capacity` when the bytes held fit in it.
    void shrink_to(size_t capacity);

private:
    bool reallocate(size_t capacity);

    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace support
