#include "support/grow_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace support {

GrowBuffer::~GrowBuffer() { std::free(data_); }

bool GrowBuffer::reallocate(size_t capacity) {
    void* moved = std::realloc(data_, capacity);
    if (!moved) return false;
    data_ = static_cast<char*>(moved);
    capacity_ = capacity;
    return true;
}

std::span<char> GrowBuffer::room(size_t least) {
    if (capacity_ - size_ < least && !reallocate(std::max(capacity_ * 2, size_ + least))) return {};
    return {data_ + size_, capacity_ - size_};
}

void GrowBuffer::consume(size_t n) {
    n = std::min(n, size_);
    if (n == 0) return;
    std::memmove(data_, data_ + n, size_ - n);
    size_ -= n;
}

void GrowBuffer::shrink_to(size_t capacity) {
    if (capacity_ > capacity && size_ <= capacity) reallocate(std::max<size_t>(capacity, 1));
}

}  // namespace support
