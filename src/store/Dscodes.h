#pragma once
// TCodes: an ordered set of record codes held as one sorted array, with the interface of std::set
// that the tables and their callers use. Records carry such sets by the hundred thousand, mostly with
// a handful of codes: up to LocalCapacity codes live inside the object itself, so that a small set
// costs no allocation at all, and a larger one costs a single block.
//
// Unlike std::set, inserting or erasing invalidates every iterator (use the returned one).
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>

class TCodes {
public:
    using key_type = int32_t;
    using value_type = int32_t;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = const int32_t&;
    using const_reference = const int32_t&;
    using pointer = const int32_t*;
    using const_pointer = const int32_t*;
    using iterator = const int32_t*;
    using const_iterator = const int32_t*;
    using reverse_iterator = std::reverse_iterator<const_iterator>;
    using const_reverse_iterator = reverse_iterator;

    static constexpr uint32_t LocalCapacity = 4;

    TCodes() noexcept : size_(0), capacity_(LocalCapacity) {}
    TCodes(std::initializer_list<int32_t> codes) : TCodes() { insert(codes.begin(), codes.end()); }
    template <class It>
        requires(!std::is_integral_v<It>)
    TCodes(It first, It last) : TCodes() { insert(first, last); }
    TCodes(const TCodes& other) : TCodes() { Assign(other.begin(), other.size_); }
    TCodes(TCodes&& other) noexcept : TCodes() { Steal(other); }
    ~TCodes() { Free(); }

    TCodes& operator=(const TCodes& other)
    {
        if (this != &other)
            Assign(other.begin(), other.size_);
        return *this;
    }
    TCodes& operator=(TCodes&& other) noexcept
    {
        if (this != &other) {
            Free();
            size_ = 0;
            capacity_ = LocalCapacity;
            Steal(other);
        }
        return *this;
    }
    TCodes& operator=(std::initializer_list<int32_t> codes)
    {
        clear();
        insert(codes.begin(), codes.end());
        return *this;
    }

    const_iterator begin() const noexcept { return Data(); }
    const_iterator end() const noexcept { return Data() + size_; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
    const_reverse_iterator crbegin() const noexcept { return rbegin(); }
    const_reverse_iterator crend() const noexcept { return rend(); }

    bool empty() const noexcept { return size_ == 0; }
    size_t size() const noexcept { return size_; }
    size_t max_size() const noexcept { return UINT32_MAX; }
    void clear() noexcept { size_ = 0; }
    // Room for n codes without another allocation.
    void reserve(size_t n) { if (n > capacity_) Grow(n); }
    // Replaces the codes with n little-endian codes at bytes (any alignment, any order, repeats
    // allowed); the usual ascending list is taken in one copy.
    void AssignRaw(const void* bytes, size_t n)
    {
        clear();
        reserve(n);
        int32_t* d = Data();
        std::memcpy(d, bytes, n * sizeof(int32_t));
        size_ = uint32_t(n);
        for (size_t i = 1; i < n; ++i)
            if (d[i - 1] >= d[i]) {
                std::sort(d, d + n);
                size_ = uint32_t(std::unique(d, d + n) - d);
                break;
            }
    }

    std::pair<iterator, bool> insert(int32_t code)
    {
        // Codes mostly come in ascending order: appending needs no search.
        if (size_ == 0 || Data()[size_ - 1] < code)
            return {InsertAt(size_, code), true};
        const int32_t* at = std::lower_bound(begin(), end(), code);
        if (*at == code)
            return {at, false};
        return {InsertAt(size_t(at - begin()), code), true};
    }
    // The hint is only a hint: a wrong one costs a search, never a misplaced code.
    iterator insert(const_iterator hint, int32_t code)
    {
        const int32_t* b = begin();
        const int32_t* e = end();
        if (hint >= b && hint <= e && (hint == b || hint[-1] < code) && (hint == e || code < *hint))
            return InsertAt(size_t(hint - b), code);
        return insert(code).first;
    }
    template <class It> void insert(It first, It last)
    {
        for (; first != last; ++first)
            insert(end(), int32_t(*first));
    }
    void insert(std::initializer_list<int32_t> codes) { insert(codes.begin(), codes.end()); }
    std::pair<iterator, bool> emplace(int32_t code) { return insert(code); }
    iterator emplace_hint(const_iterator hint, int32_t code) { return insert(hint, code); }

    size_t erase(int32_t code)
    {
        const int32_t* at = find(code);
        if (at == end())
            return 0;
        erase(at);
        return 1;
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        int32_t* d = Data();
        const size_t from = size_t(first - d), to = size_t(last - d);
        std::copy(d + to, d + size_, d + from);
        size_ -= uint32_t(to - from);
        return Data() + from;
    }

    const_iterator lower_bound(int32_t code) const { return std::lower_bound(begin(), end(), code); }
    const_iterator upper_bound(int32_t code) const { return std::upper_bound(begin(), end(), code); }
    std::pair<const_iterator, const_iterator> equal_range(int32_t code) const
    {
        const int32_t* at = lower_bound(code);
        return {at, at != end() && *at == code ? at + 1 : at};
    }
    const_iterator find(int32_t code) const
    {
        const int32_t* at = lower_bound(code);
        return at != end() && *at == code ? at : end();
    }
    size_t count(int32_t code) const { return find(code) != end() ? 1 : 0; }
    bool contains(int32_t code) const { return find(code) != end(); }

    void swap(TCodes& other) noexcept
    {
        TCodes tmp(std::move(other));
        other = std::move(*this);
        *this = std::move(tmp);
    }
    friend void swap(TCodes& a, TCodes& b) noexcept { a.swap(b); }

    friend bool operator==(const TCodes& a, const TCodes& b)
    {
        return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
    }
    friend std::strong_ordering operator<=>(const TCodes& a, const TCodes& b)
    {
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool IsLocal() const noexcept { return capacity_ <= LocalCapacity; }
    int32_t* Data() noexcept { return IsLocal() ? local_ : heap_; }
    const int32_t* Data() const noexcept { return IsLocal() ? local_ : heap_; }

    void Free() noexcept
    {
        if (!IsLocal())
            delete[] heap_;
    }
    void Grow(size_t n)
    {
        const size_t capacity = std::max<size_t>(n, 2 * size_t(capacity_));
        int32_t* fresh = new int32_t[capacity];
        std::copy(begin(), end(), fresh);
        Free();
        heap_ = fresh;
        capacity_ = uint32_t(capacity);
    }
    iterator InsertAt(size_t at, int32_t code)
    {
        if (size_ == capacity_)
            Grow(size_t(size_) + 1);
        int32_t* d = Data();
        std::copy_backward(d + at, d + size_, d + size_ + 1);
        d[at] = code;
        ++size_;
        return d + at;
    }
    // Takes over other's codes and leaves it empty (this must be empty and local).
    void Steal(TCodes& other) noexcept
    {
        if (other.IsLocal()) {
            std::copy(other.local_, other.local_ + other.size_, local_);
        } else {
            heap_ = other.heap_;
            capacity_ = other.capacity_;
            other.capacity_ = LocalCapacity;
        }
        size_ = other.size_;
        other.size_ = 0;
    }
    void Assign(const int32_t* codes, uint32_t n)
    {
        if (n > capacity_) {
            Free();
            capacity_ = LocalCapacity;
            size_ = 0;
            Grow(n);
        }
        std::copy(codes, codes + n, Data());
        size_ = n;
    }

    uint32_t size_;
    uint32_t capacity_; // LocalCapacity or below: the codes are in local_
    union {
        int32_t local_[LocalCapacity];
        int32_t* heap_;
    };
};
