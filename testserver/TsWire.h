#pragma once
// Little-endian readers and writers for frame bodies, and the frame header itself.
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using TTsBytes = std::vector<uint8_t>;

constexpr uint8_t kTsRequestMarker = 0x5F;
constexpr uint8_t kTsAnswerMarker = 0x5C;
constexpr size_t kTsHeaderSize = 8;

// A body that does not parse; the server answers it with error 16.
class TTsFormatError : public std::runtime_error {
public:
    explicit TTsFormatError(const std::string& what) : std::runtime_error(what) {}
};

// Bounded cursor over received bytes: every read checks what is left.
class TTsReader {
public:
    TTsReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit TTsReader(const TTsBytes& bytes) : TTsReader(bytes.data(), bytes.size()) {}

    size_t Left() const { return size_ - pos_; }
    size_t Pos() const { return pos_; }
    bool AtEnd() const { return pos_ == size_; }
    const uint8_t* Here() const { return data_ + pos_; }

    uint8_t U8();
    int16_t I16();
    uint16_t U16();
    int32_t I32();
    uint32_t U32();
    int64_t I64();
    double F64();
    bool Bool() { return U8() != 0; }
    std::string Str(); // int32 length, then Windows-1251 bytes
    void Raw(void* target, size_t count);
    void Skip(size_t count);
    // Raises unless every byte was consumed.
    void ExpectEnd(const char* what) const;

private:
    void Need(size_t count) const;

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

class TTsWriter {
public:
    // Bytes of a buffer that nobody changes any more, shared instead of copied: they go out at `at`, the
    // position in the writer's own bytes where they were written.
    struct TShared {
        size_t at;
        std::shared_ptr<const TTsBytes> owner;
        const uint8_t* data;
        size_t size;
    };

    // The writer's own bytes. With shared slices (KeepShared) they are not the whole body.
    TTsBytes& Bytes() { return out_; }
    const TTsBytes& Bytes() const { return out_; }
    size_t Size() const { return out_.size(); }
    // Slices written with Share are kept by reference from now on, not copied.
    void KeepShared() { keepShared_ = true; }
    std::vector<TShared>& Shared() { return shared_; }
    // Copies `size` bytes at `data`, which `owner` holds and nobody changes any more; with KeepShared
    // they are only referred to.
    void Share(std::shared_ptr<const TTsBytes> owner, const uint8_t* data, size_t size)
    {
        if (keepShared_)
            shared_.push_back({out_.size(), std::move(owner), data, size});
        else
            Put(data, size);
    }
    void Reserve(size_t bytes) { out_.reserve(bytes); }

    void U8(uint8_t v) { out_.push_back(v); }
    void I16(int16_t v) { Put(&v, 2); }
    void U16(uint16_t v) { Put(&v, 2); }
    void I32(int32_t v) { Put(&v, 4); }
    void U32(uint32_t v) { Put(&v, 4); }
    void I64(int64_t v) { Put(&v, 8); }
    void F64(double v) { Put(&v, 8); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    void Str(const std::string& cp1251);
    void Raw(const void* data, size_t count) { Put(data, count); }
    void Append(const TTsBytes& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
    // Patches an int16/int32 written earlier (placeholders for counts).
    void PatchI16(size_t at, int16_t v) { std::memcpy(out_.data() + at, &v, 2); }
    void PatchI32(size_t at, int32_t v) { std::memcpy(out_.data() + at, &v, 4); }

private:
    void Put(const void* data, size_t count);
    TTsBytes out_;
    bool keepShared_ = false;
    std::vector<TShared> shared_;
};

struct TTsFrameHeader {
    uint8_t marker = 0;
    uint8_t code = 0;
    uint16_t seq = 0;
    uint32_t length = 0;
};

TTsFrameHeader TsParseHeader(const uint8_t* eightBytes);
TTsBytes TsBuildFrame(uint8_t marker, uint8_t code, uint16_t seq, const TTsBytes& body);
// Error answer body: int32 code, string text.
TTsBytes TsErrorBody(int32_t code, const std::string& cp1251Text);

std::string TsHex(const uint8_t* data, size_t size, const char* separator = " ");
inline std::string TsHex(const TTsBytes& bytes) { return TsHex(bytes.data(), bytes.size()); }
// "5C F0 01 00" or "5cf00100" to bytes; raises std::invalid_argument on other text.
TTsBytes TsFromHex(const std::string& text);
