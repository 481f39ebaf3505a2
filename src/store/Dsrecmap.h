#pragma once
// A table's records by code, in ascending order, with the operations of an ordered map. The entries
// lie in runs of consecutive codes (chunks of at most MaxChunk entries), found by a search over the
// chunks' first codes: a block that arrives in code order only appends, a lookup touches two short
// arrays, and an insert or erase in the middle moves at most one chunk's entries.
// Unlike std::map, every insert and erase may invalidate all iterators.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

class TRec;
class TRecMap;

struct TRecEntry {
    int32_t first;   // the code
    TRec* second;    // the record, owned by the table
};

// Map is TRecMap or const TRecMap (its members are reached through the dependent type, so that
// the map may still be incomplete here).
template <bool Const, class Map> class TRecMapIter {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = TRecEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const TRecEntry*, TRecEntry*>;
    using reference = std::conditional_t<Const, const TRecEntry&, TRecEntry&>;

    TRecMapIter() = default;
    // An iterator converts to a const_iterator.
    template <class Other, class = std::enable_if_t<Const && !std::is_same_v<Other, Map>>>
    TRecMapIter(const TRecMapIter<false, Other>& other)
        : map_(other.map_), chunk_(other.chunk_), pos_(other.pos_)
    {
    }

    reference operator*() const { return map_->chunks_[chunk_][pos_]; }
    pointer operator->() const { return &map_->chunks_[chunk_][pos_]; }
    TRecMapIter& operator++()
    {
        if (++pos_ == map_->chunks_[chunk_].size()) {
            ++chunk_;
            pos_ = 0;
        }
        return *this;
    }
    TRecMapIter operator++(int)
    {
        TRecMapIter before = *this;
        ++*this;
        return before;
    }
    TRecMapIter& operator--()
    {
        if (pos_ == 0)
            pos_ = map_->chunks_[--chunk_].size();
        --pos_;
        return *this;
    }
    TRecMapIter operator--(int)
    {
        TRecMapIter before = *this;
        --*this;
        return before;
    }
    friend bool operator==(const TRecMapIter& a, const TRecMapIter& b)
    {
        return a.chunk_ == b.chunk_ && a.pos_ == b.pos_;
    }

private:
    friend class TRecMap;
    template <bool, class> friend class TRecMapIter;
    TRecMapIter(Map* map, size_t chunk, size_t pos) : map_(map), chunk_(chunk), pos_(pos) {}

    Map* map_ = nullptr;
    size_t chunk_ = 0;
    size_t pos_ = 0;
};

class TRecMap {
public:
    using key_type = int32_t;
    using mapped_type = TRec*;
    using value_type = TRecEntry;
    using size_type = size_t;
    using iterator = TRecMapIter<false, TRecMap>;
    using const_iterator = TRecMapIter<true, const TRecMap>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    static constexpr size_t MaxChunk = 512;

    iterator begin() { return iterator(this, 0, 0); }
    iterator end() { return iterator(this, chunks_.size(), 0); }
    const_iterator begin() const { return const_iterator(this, 0, 0); }
    const_iterator end() const { return const_iterator(this, chunks_.size(), 0); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear()
    {
        chunks_.clear();
        firsts_.clear();
        size_ = 0;
    }
    // The highest code held; the map must not be empty.
    int32_t LastCode() const { return chunks_.back().back().first; }

    iterator lower_bound(int32_t code) { return Iter<iterator>(this, LowerBound(code)); }
    const_iterator lower_bound(int32_t code) const { return Iter<const_iterator>(this, LowerBound(code)); }
    iterator upper_bound(int32_t code) { return code == INT32_MAX ? end() : lower_bound(code + 1); }
    const_iterator upper_bound(int32_t code) const
    {
        return code == INT32_MAX ? end() : lower_bound(code + 1);
    }
    iterator find(int32_t code)
    {
        const iterator it = lower_bound(code);
        return it != end() && it->first == code ? it : end();
    }
    const_iterator find(int32_t code) const
    {
        const const_iterator it = lower_bound(code);
        return it != end() && it->first == code ? it : end();
    }
    size_t count(int32_t code) const { return find(code) != end() ? 1 : 0; }
    bool contains(int32_t code) const { return find(code) != end(); }
    TRec* const& at(int32_t code) const
    {
        const const_iterator it = find(code);
        if (it == end())
            throw std::out_of_range("TRecMap::at");
        return it->second;
    }
    TRec*& at(int32_t code) { return const_cast<TRec*&>(std::as_const(*this).at(code)); }

    // As std::map: the entry of the code, and whether it was inserted (false: the code was held).
    std::pair<iterator, bool> emplace(int32_t code, TRec* rec) { return Insert(LowerBound(code), code, rec); }
    // Inserts where the hint says when it is the code's place (as lower_bound would give it),
    // otherwise where the code belongs; a held code is left as it is.
    iterator emplace_hint(const_iterator hint, int32_t code, TRec* rec)
    {
        TPos at{hint.chunk_, hint.pos_};
        if (!IsPlaceOf(at, code))
            at = LowerBound(code);
        return Insert(at, code, rec).first;
    }
    // The entry at the iterator if it still is an entry of the code, else end(): an iterator kept
    // across changes of the map is checked here, never followed.
    iterator Hinted(const_iterator hint, int32_t code)
    {
        if (hint.chunk_ < chunks_.size() && hint.pos_ < chunks_[hint.chunk_].size()
            && chunks_[hint.chunk_][hint.pos_].first == code)
            return iterator(this, hint.chunk_, hint.pos_);
        return end();
    }
    // Appends an entry whose code is above every held one (std::logic_error otherwise).
    void Append(int32_t code, TRec* rec)
    {
        if (chunks_.empty() || chunks_.back().size() == MaxChunk) {
            if (!chunks_.empty() && code <= LastCode())
                throw std::logic_error("TRecMap::Append out of order");
            NewLastChunk(code);
        } else if (code <= LastCode()) {
            throw std::logic_error("TRecMap::Append out of order");
        }
        chunks_.back().push_back(TRecEntry{code, rec});
        ++size_;
    }
    // Gives the entry after the erased one.
    iterator erase(const_iterator it);
    size_t erase(int32_t code)
    {
        const iterator it = find(code);
        if (it == end())
            return 0;
        erase(it);
        return 1;
    }

private:
    template <bool, class> friend class TRecMapIter;
    struct TPos {
        size_t chunk, pos;
    };
    template <class It, class Map> static It Iter(Map* map, TPos at) { return It(map, at.chunk, at.pos); }

    TPos LowerBound(int32_t code) const
    {
        if (chunks_.empty() || code > LastCode())
            return {chunks_.size(), 0};
        // The last chunk whose first code is not above the code; before the first one, its start.
        const auto f = std::upper_bound(firsts_.begin(), firsts_.end(), code);
        if (f == firsts_.begin())
            return {0, 0};
        const size_t c = size_t(f - firsts_.begin()) - 1;
        const std::vector<TRecEntry>& chunk = chunks_[c];
        const auto e = std::lower_bound(chunk.begin(), chunk.end(), code,
                                        [](const TRecEntry& entry, int32_t k) { return entry.first < k; });
        if (e == chunk.end())
            return {c + 1, 0};
        return {c, size_t(e - chunk.begin())};
    }
    // Whether a code not below the previous entry belongs at the position.
    bool IsPlaceOf(TPos at, int32_t code) const;
    std::pair<iterator, bool> Insert(TPos at, int32_t code, TRec* rec);
    // An empty chunk after the others, whose first code will be the code.
    void NewLastChunk(int32_t code);

    std::vector<std::vector<TRecEntry>> chunks_;  // none empty
    std::vector<int32_t> firsts_;                 // the first code of each chunk
    size_t size_ = 0;
};

inline bool TRecMap::IsPlaceOf(TPos at, int32_t code) const
{
    if (at.chunk > chunks_.size() || (at.chunk == chunks_.size() && at.pos != 0)
        || (at.chunk < chunks_.size() && at.pos >= chunks_[at.chunk].size()))
        return false;
    if (at.chunk < chunks_.size() && chunks_[at.chunk][at.pos].first < code)
        return false;
    if (at.pos > 0)
        return chunks_[at.chunk][at.pos - 1].first < code;
    return at.chunk == 0 || chunks_[at.chunk - 1].back().first < code;
}
