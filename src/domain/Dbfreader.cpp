/*
 * Reads the rows of a dBASE table in order from a byte source that is either the whole file in
 * memory or the open file on disk. Open takes in the header and field descriptors, checks the
 * declared sizes against the file, and moves to the first row not marked deleted. First and Next
 * share Step, which moves RecNo; FieldBytes turns RecNo and a field's offset into a file position,
 * and the two getters build their text from the bytes it returns.
 */
#include "domain/Dbfreader.h"

#include "platform/Cp1251.h"
#include "platform/Cp866.h"
#include "platform/Exception.h"
#include "platform/TextUtils.h"

#include <QFile>

#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int kHeaderLen = 32;
constexpr int kDescriptorLen = 32;
constexpr unsigned char kDescriptorEnd = 0x0D;
constexpr char kDeleted = '*';

const char* const kBadFormat = "Неверный формат файла DBF";
const char* const kNotOpen = "Таблица DBF не открыта";

// The top byte is widened to unsigned before its shift, since 0x80 or more moved up 24 bits would
// not fit a signed int. Bytes 10 27 00 00 (hex) give 0x2710, that is 10000.
uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

class TDBFReader::TSource {
public:
    virtual ~TSource() = default;
    virtual int64_t Size() const = 0;
    // Direct view of the bytes when they are in memory, else null.
    virtual const char* Data() const { return nullptr; }
    virtual bool Read(int64_t pos, void* buffer, size_t count) = 0;
};

namespace {

class TMemorySource : public TDBFReader::TSource {
public:
    explicit TMemorySource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    int64_t Size() const override { return bytes_.size(); }
    const char* Data() const override { return bytes_.constData(); }
    bool Read(int64_t pos, void* buffer, size_t count) override
    {
        // The range is not checked here; ReadAt compares it with Size before calling.
        std::memcpy(buffer, bytes_.constData() + pos, count);
        return true;
    }

private:
    QByteArray bytes_;
};

class TFileSource : public TDBFReader::TSource {
public:
    // file_ is declared before size_, so it is already set when its size is taken; the parameter
    // has been moved from by then.
    explicit TFileSource(std::unique_ptr<QFile> file) : file_(std::move(file)), size_(file_->size()) {}
    int64_t Size() const override { return size_; }
    bool Read(int64_t pos, void* buffer, size_t count) override
    {
        // A short read counts as failure, so a partly filled buffer is never reported as success.
        return file_->seek(pos) && file_->read(static_cast<char*>(buffer), qint64(count)) == qint64(count);
    }

private:
    std::unique_ptr<QFile> file_;
    int64_t size_;
};

std::unique_ptr<QFile> OpenFile(const UnicodeString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw Exception(UnicodeString("Не удалось открыть файл ") + path + ": " + file->errorString());
    return file;
}

} // namespace

TDBFReader::TDBFReader() = default;

TDBFReader::~TDBFReader() { Close(); }

void TDBFReader::Close()
{
    Stream.reset();
    // data_ points into the bytes Stream owned, so it must be dropped together with it.
    data_ = nullptr;
    RecNo = 0;
    RecordCount = 0;
    Fields.clear();
}

bool TDBFReader::ReadAt(int64_t pos, void* buffer, size_t count) const
{
    // count is compared with what is left after pos, so pos + count is never formed and cannot
    // overflow. With a size of 100 and pos 90, a count of 10 passes and 11 fails.
    if (pos < 0 || pos > Stream->Size() || int64_t(count) > Stream->Size() - pos)
        return false;
    return Stream->Read(pos, buffer, count);
}

bool TDBFReader::Open(const UnicodeString& path, bool inMemory)
{
    // The previous table goes first, so a file that cannot be opened leaves the reader closed.
    Close();
    auto file = OpenFile(path);
    if (inMemory) {
        QByteArray bytes = file->readAll();
        if (file->error() != QFileDevice::NoError)
            throw Exception(UnicodeString("Ошибка чтения файла ") + path + ": " + file->errorString());
        Stream = std::make_unique<TMemorySource>(std::move(bytes));
        data_ = Stream->Data();
    } else {
        // data_ stays null from Close, which sends Step and FieldBytes through ReadAt.
        Stream = std::make_unique<TFileSource>(std::move(file));
    }

    unsigned char header[kHeaderLen];
    if (!ReadAt(0, header, sizeof header))
        throw Exception(kBadFormat);
    const uint32_t count = Le32(header + 4);
    HeaderSize = Le16(header + 8);
    const uint16_t declaredRecordSize = Le16(header + 10);
    // The count must fit int32_t before the cast below, and a header no longer than the file keeps
    // the later size subtraction from going negative.
    if (count > uint32_t(std::numeric_limits<int32_t>::max()) || HeaderSize > Stream->Size())
        throw Exception(kBadFormat);
    RecordCount = int32_t(count);

    // Descriptors are read while one fits in the header; the list must end with its terminator there.
    int64_t pos = kHeaderLen;
    int32_t offset = 0;
    unsigned char desc[kDescriptorLen];
    // A header of 97 bytes has descriptors at 32 and 64; at 96 no further one fits, the loop ends,
    // and the terminator is read from byte 96.
    while (pos + kDescriptorLen <= HeaderSize) {
        if (!ReadAt(pos, desc, sizeof desc))
            throw Exception(kBadFormat);
        if (desc[0] == kDescriptorEnd)
            break;
        pos += kDescriptorLen;
        auto field = std::make_unique<TDBFField>();
        field->Offset = offset;
        field->Length = desc[16];
        field->Type = char(desc[11]);
        size_t nameLen = 0;
        // A name that fills all 11 bytes has no zero after it, hence the length limit.
        while (nameLen < 11 && desc[nameLen] != 0)
            ++nameLen;
        UnicodeString key = Trim(FromCp1251({reinterpret_cast<const char*>(desc), nameLen}).toUpper());
        // Keys are trimmed and upper-cased, so names differing only in case count as duplicates.
        if (Fields.count(key))
            throw Exception(UnicodeString("Record with code ") + key + " already exists");
        offset += field->Length;
        Fields.emplace(key, std::move(field));
    }
    unsigned char terminator = 0;
    if (pos >= HeaderSize || !ReadAt(pos, &terminator, 1) || terminator != kDescriptorEnd)
        throw Exception(kBadFormat);

    // The extra byte is the deletion flag. Fields of lengths 10 and 5 get offsets 0 and 10 and
    // make a row of 16 bytes.
    RecordSize = offset + 1;
    if (RecordSize != declaredRecordSize)
        throw Exception(kBadFormat);
    // Every row must lie within the file, the last one included.
    if (int64_t(RecordCount) * RecordSize > Stream->Size() - HeaderSize)
        throw Exception(kBadFormat);
    return First();
}

bool TDBFReader::Step()
{
    for (;;) {
        // RecNo stops at RecordCount, so further calls past the end keep returning false.
        if (RecNo < RecordCount)
            ++RecNo;
        if (RecNo >= RecordCount)
            return false;
        const int64_t pos = HeaderSize + int64_t(RecNo) * RecordSize;
        char flag = 0;
        if (data_)
            flag = data_[pos];
        else if (!ReadAt(pos, &flag, 1))
            throw Exception(kBadFormat);
        if (flag != kDeleted)
            return true;
    }
}

bool TDBFReader::First()
{
    if (!Stream)
        throw Exception(kNotOpen);
    // Step increments before it looks, so -1 makes it start with row 0.
    RecNo = -1;
    return Step();
}

bool TDBFReader::Next()
{
    if (!Stream)
        throw Exception(kNotOpen);
    return Step();
}

TDBFField* TDBFReader::FieldByName(const UnicodeString& name) const
{
    // The argument is upper-cased but not trimmed, so a name passed with blanks around it is not
    // found.
    auto it = Fields.find(name.toUpper());
    if (it == Fields.end())
        throw Exception(UnicodeString("Поле ") + name + " не найдено");
    return it->second.get();
}

// The view points into data_ or into buffer, so it must not outlive either. buffer needs room for
// 255 bytes, the longest field. A null field or a position outside the rows gives an empty view.
std::string_view TDBFReader::FieldBytes(const TDBFField* field, char* buffer) const
{
    if (!Stream)
        throw Exception(kNotOpen);
    if (!field || RecNo < 0 || RecNo >= RecordCount)
        return {};
    // The 1 skips the deletion flag. With a header of 97, rows of 16, RecNo 2 and offset 10 this
    // is 97 + 32 + 10 + 1 = 140.
    const int64_t pos = HeaderSize + int64_t(RecNo) * RecordSize + field->Offset + 1;
    const char* p = nullptr;
    if (data_) {
        p = data_ + pos;  // Open checked that every row lies within the file
    } else {
        if (!ReadAt(pos, buffer, size_t(field->Length)))
            throw Exception(kBadFormat);
        p = buffer;
    }
    size_t begin = 0;
    size_t end = size_t(field->Length);
    // In a blank field begin runs up to end, the second loop does nothing, and the view is empty.
    while (begin < end && static_cast<unsigned char>(p[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(p[end - 1]) <= ' ')
        --end;
    return {p + begin, end - begin};
}

UnicodeString TDBFReader::GetString(const TDBFField* field) const
{
    char buffer[256];
    std::string_view bytes = FieldBytes(field, buffer);
    // A null field has already given empty bytes, so it falls through to an empty string.
    if (field && field->Type == 'C')
        return FromCp866(bytes);
    // No byte above 0x7F maps to a character up to U+0020 in either code page, so trimming the bytes
    // trims the text.
    return FromCp1251(bytes);
}

AnsiString TDBFReader::GetAnsiString(const TDBFField* field) const
{
    char buffer[256];
    std::string_view bytes = FieldBytes(field, buffer);
    return AnsiString(bytes);
}
