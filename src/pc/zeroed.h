// Zeroed memory for the machine and the card, from calloc: a large block
// comes from the system as zero pages that cost nothing until written, so
// power-on pays only for the memory a program touches (value-initialising a
// megabyte writes, and faults in, every page of it first). A copy is a copy
// of the bytes, as a copied machine or card needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace pc {

class ZeroedBytes {
public:
    explicit ZeroedBytes(std::size_t count) : bytes_(allocate(count)), count_(count) {}
    ZeroedBytes(const ZeroedBytes& other) : ZeroedBytes(other.count_) {
        std::memcpy(bytes_.get(), other.bytes_.get(), count_);
    }
    ZeroedBytes& operator=(const ZeroedBytes& other) {
        if (this != &other) *this = ZeroedBytes(other);
        return *this;
    }
    ZeroedBytes(ZeroedBytes&&) noexcept = default;
    ZeroedBytes& operator=(ZeroedBytes&&) noexcept = default;

    std::uint8_t* get() const { return bytes_.get(); }
    std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }

private:
    struct Free {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    static std::uint8_t* allocate(std::size_t count) {
        auto* bytes = static_cast<std::uint8_t*>(std::calloc(count, 1));
        if (bytes == nullptr) throw std::bad_alloc();
        return bytes;
    }

    std::unique_ptr<std::uint8_t[], Free> bytes_;
    std::size_t count_;
};

}  // namespace pc
