#include "store/Dsrecmap.h"

std::pair<TRecMap::iterator, bool> TRecMap::Insert(TPos at, int32_t code, TRec* rec)
{
    if (at.chunk < chunks_.size() && chunks_[at.chunk][at.pos].first == code)
        return {Iter<iterator>(this, at), false};
    size_t c = at.chunk, p = at.pos;
    // At a chunk's start the entry goes to the end of the chunk before, while that one has room: a
    // block in code order then fills its chunks one after the other.
    if (p == 0 && c > 0 && (c == chunks_.size() || chunks_[c - 1].size() < MaxChunk)) {
        --c;
        p = chunks_[c].size();
    }
    if (chunks_.empty() || p == MaxChunk) {
        // Into an empty map, or past the end of the last chunk when it is full: a chunk of its own,
        // sized for more when it follows a full one.
        if (!chunks_.empty())
            ++c;
        NewLastChunk(code);
        chunks_.back().push_back(TRecEntry{code, rec});
        ++size_;
        return {iterator(this, c, 0), true};
    }
    if (chunks_[c].size() == MaxChunk) {
        // Into a full chunk: its upper half becomes a chunk of its own.
        std::vector<TRecEntry>& full = chunks_[c];
        const size_t half = MaxChunk / 2;
        std::vector<TRecEntry> upper;
        upper.reserve(MaxChunk);
        upper.assign(full.begin() + ptrdiff_t(half), full.end());
        full.resize(half);
        chunks_.insert(chunks_.begin() + ptrdiff_t(c + 1), std::move(upper));
        firsts_.insert(firsts_.begin() + ptrdiff_t(c + 1), chunks_[c + 1].front().first);
        if (p > half) {
            ++c;
            p -= half;
        }
    }
    std::vector<TRecEntry>& chunk = chunks_[c];
    chunk.insert(chunk.begin() + ptrdiff_t(p), TRecEntry{code, rec});
    if (p == 0)
        firsts_[c] = code;
    ++size_;
    return {iterator(this, c, p), true};
}

TRecMap::iterator TRecMap::erase(const_iterator it)
{
    const size_t c = it.chunk_, p = it.pos_;
    std::vector<TRecEntry>& chunk = chunks_[c];
    chunk.erase(chunk.begin() + ptrdiff_t(p));
    --size_;
    if (chunk.empty()) {
        chunks_.erase(chunks_.begin() + ptrdiff_t(c));
        firsts_.erase(firsts_.begin() + ptrdiff_t(c));
        return iterator(this, c, 0);
    }
    if (p == 0)
        firsts_[c] = chunk.front().first;
    if (p == chunk.size())
        return iterator(this, c + 1, 0);
    return iterator(this, c, p);
}

void TRecMap::NewLastChunk(int32_t code)
{
    chunks_.emplace_back();
    // A chunk after a full one belongs to a large map: it is made whole at once.
    if (chunks_.size() > 1)
        chunks_.back().reserve(MaxChunk);
    firsts_.push_back(code);
}
