#include "store/Dsbase.h"

#include "platform/Cp1251.h"
#include "platform/TextUtils.h"

#include <cstring>
#include <memory>
#include <typeinfo>

namespace {

QString Num(int64_t v)
{
    return QString::number(v);
}

[[noreturn]] void ThrowUnknownType(int type)
{
    throw Exception(QStringLiteral("Неизвестный тип поля ") + Num(type));
}

// Size of a fixed-size value of a wire type; 0 for counted and unknown types.
inline size_t FixedSize(int type)
{
    switch (type) {
    case ftInt: case ftLink: return 4;
    case ftDouble: case ftDateTime: case ftInt64: return 8;
    case ftBinData: return TBinData::WireSize;
    default: return 0;
    }
}

template <typename T> inline void Put(TStream* stream, T value)
{
    stream->Write(&value, sizeof value);
}

} // namespace

// One field in the order of the definition, as the record readers decode it.
struct TFldStep {
    enum TKind : uint8_t { None, Fixed4, Fixed8, String, Codes, BinData };
    static constexpr uint32_t NoMatch = 0xFFFFFFFFu; // no field head has it (heads have 24 bits)
    uint32_t Match = NoMatch; // the field head (id, type) the step expects
    TKind Kind = None;
    uint8_t Head = 4;     // bytes of the head and of the value's fixed part (at least 4: see FieldHead)
    int32_t Limit = 0;    // the definition's size
    int32_t Bits = 0;     // change bits the field sets
    ptrdiff_t Offset = 0; // of the member from the record's TBaseRec part
};

// The 16-bit id and the type byte at the head of a field entry, as one number. Reads four bytes: every
// step's head check makes sure they are there.
inline uint32_t FieldHead(const char* p)
{
    uint32_t head;
    std::memcpy(&head, p, 4);
    return head & 0xFFFFFFu; // the id and the type byte of a little-endian host
}

struct TFldPlan {
    const std::type_info* Owner = nullptr; // the table class whose GetFldDef it follows
    std::vector<TFldStep> Steps;
};

void ThrowFieldTypeMismatch(const TFldDef& def)
{
    throw Exception(QStringLiteral("Неверный тип поля ") + Num(def.Id));
}

// Definitions -----------------------------------------------------------------------------

TFldDef::TFldDef(const UnicodeString& name, TFldType type, int32_t size, const TFldMember& member,
                 TFldId id, TFldOption option)
    : Name(name), Type(type), Size(size), Member(member), Id(id), Option(option)
{
}

TTblInfo::TTblInfo(TTblId id)
    : Id(id)
{
}

const TFldDef& TTblInfo::GetFldDefById(TFldId id) const
{
    for (const TFldDef& def : Fields)
        if (def.Id == id)
            return def;
    throw Exception(QStringLiteral("Неизвестное поле ") + Num(id));
}

const TFldDef* TTblInfo::SearchFldDef(TFldId id) const
{
    for (const TFldDef& def : Fields)
        if (def.Id == id)
            return &def;
    return nullptr;
}

// Records ---------------------------------------------------------------------------------

TBaseRec::~TBaseRec() = default;

TPeopleRec::TPeopleRec() = default;

TPeopleRec::TPeopleRec(int32_t code)
    : TRec(code)
{
}

UnicodeString TPeopleRec::GetFullName() const
{
    const AnsiString full = Trim(LAST_NAME) + " " + Trim(FIRST_NAME) + " " + Trim(THIRD_NAME);
    return Trim(FromCp1251(full));
}

// Table base ------------------------------------------------------------------------------

bool SameTableKind(const TBaseTbl& a, const TBaseTbl& b)
{
    if (a.TblInfo == b.TblInfo)
        return true;
    if (a.TblInfo->Id != b.TblInfo->Id || a.TblInfo->Fields.size() != b.TblInfo->Fields.size())
        return false;
    for (size_t i = 0; i < a.TblInfo->Fields.size(); ++i) {
        const TFldDef& x = a.TblInfo->Fields[i];
        const TFldDef& y = b.TblInfo->Fields[i];
        if (x.Id != y.Id || x.Type != y.Type)
            return false;
    }
    return true;
}

TBaseTbl::TBaseTbl(TTblInfo* info)
    : TblInfo(info)
{
    if (!info)
        throw Exception("Не задан описатель полей таблицы");
}

TBaseTbl& TBaseTbl::operator=(const TBaseTbl& source)
{
    CopyFromTable(&source);
    return *this;
}

TBaseTbl::~TBaseTbl()
{
    TblInfo = nullptr;
}

const TFldDef* TBaseTbl::GetFldDef(TFldId id, unsigned hint) const
{
    return TblInfo->FindFldDef(id, hint);
}

bool TBaseTbl::SlaveTblToStream(TBaseRec*, TStream*, const TFldDef&, TLastCode*, TRequestType) const
{
    throw Exception("Недопустимое использование дочерней таблицы");
}

size_t TBaseTbl::BufToSlaveTable(const TBufCursor&, TBaseRec*, TFldId, int32_t*)
{
    throw Exception("Недопустимое использование дочерней таблицы");
}

void TBaseTbl::UpdateMaxKey(unsigned)
{
}

void TBaseTbl::AcceptNewKey(int32_t code, const char* recName, bool countKey)
{
    if (code == 0)
        throw Exception(std::string("Не задан первичный ключ при создании ") + recName);
    if (countKey && code > 0)
        UpdateMaxKey(unsigned(code));
}

void TBaseTbl::RecToStream(TBaseRec* rec, TStream* stream, int32_t mask, TLastCode* last,
                           TRequestType type) const
{
    Put<uint8_t>(stream, uint8_t(TblInfo->Id));
    const int64_t countPos = stream->Position();
    Put<int16_t>(stream, 0);
    int16_t count = 0;
    bool first = true;
    for (const TFldDef& def : TblInfo->Fields) {
        if (first || (def.Option & mask) != 0) {
            if (FieldToStream(rec, stream, def, last, type))
                ++count;
        }
        first = false;
    }
    if (count == 1)
        throw Exception("Попытка передачи только PK");
    const int64_t end = stream->Position();
    std::memcpy(stream->Memory() + countPos, &count, sizeof count);
    stream->SetPosition(end);
}

bool TBaseTbl::FieldToStream(TBaseRec* rec, TStream* stream, const TFldDef& def, TLastCode* last,
                             TRequestType type) const
{
    const int64_t size = stream->Size();
    // Header and fixed-size value go out in one write.
    uint8_t head[3 + 8];
    const int16_t id = int16_t(def.Id);
    std::memcpy(head, &id, 2);
    head[2] = uint8_t(def.Type);
    switch (def.Type) {
    case ftInt:
    case ftLink:
        std::memcpy(head + 3, def.Member.Addr(rec), 4);
        stream->Write(head, 3 + 4);
        break;
    case ftDouble:
    case ftDateTime:
    case ftInt64:
        std::memcpy(head + 3, def.Member.Addr(rec), 8);
        stream->Write(head, 3 + 8);
        break;
    case ftString:
        stream->Write(head, 3);
        TStreamUtil::WriteString(stream, *static_cast<const AnsiString*>(def.Member.Addr(rec)), def.Size);
        break;
    case ftCodes:
        stream->Write(head, 3);
        TStreamUtil::WriteCodes(stream, *static_cast<const TCodes*>(def.Member.Addr(rec)), def.Size);
        break;
    case ftBinData:
        stream->Write(head, 3);
        TStreamUtil::WriteBinData(stream, *static_cast<const TBinData*>(def.Member.Addr(rec)), def.Size);
        break;
    case ftSlave:
        stream->Write(head, 3);
        if (!SlaveTblToStream(rec, stream, def, last, type)) {
            stream->SetSize(size);
            stream->SetPosition(size);
            return false;
        }
        break;
    default:
        stream->SetSize(size);
        stream->SetPosition(size);
        ThrowUnknownType(def.Type);
    }
    return true;
}

namespace {

// Reads the entries that stand where the plan's steps expect them, from entry k on, straight into the
// record's members; stops at the first entry that does not, or after the last one. Kept apart from the
// general way, so that its few values stay in registers.
inline const char* ReadPlanned(const TFldStep* steps, size_t planned, size_t n, size_t& k, const char* p,
                               const char* end, char* base, int32_t& bits)
{
    const size_t last = planned < n ? planned : n;
    for (; k < last; ++k) {
        const TFldStep& step = steps[k];
        // One check covers the header and the fixed part of the value the step expects.
        if (size_t(end - p) < step.Head || FieldHead(p) != step.Match)
            break;
        char* const at = base + step.Offset;
        p += 3;
        switch (step.Kind) {
        case TFldStep::Fixed4:
            std::memcpy(at, p, 4);
            p += 4;
            break;
        case TFldStep::Fixed8:
            std::memcpy(at, p, 8);
            p += 8;
            break;
        case TFldStep::String: {
            int32_t length;
            std::memcpy(&length, p, 4);
            if (length < 0 || size_t(length) > size_t(end - p) - 4)
                ThrowFormatError();
            const size_t keep = (step.Limit > 0 && step.Limit < length) ? size_t(step.Limit) : size_t(length);
            reinterpret_cast<AnsiString*>(at)->assign(p + 4, keep);
            p += 4 + size_t(length);
            break;
        }
        case TFldStep::Codes:
            p += TStreamUtil::ReadCodes(TBufCursor(p, size_t(end - p)), reinterpret_cast<TCodes*>(at),
                                        step.Limit);
            break;
        case TFldStep::BinData:
            p += TStreamUtil::ReadBinData(TBufCursor(p, size_t(end - p)), reinterpret_cast<TBinData*>(at),
                                          step.Limit);
            break;
        case TFldStep::None:
            break;
        }
        bits |= step.Bits;
    }
    return p;
}

} // namespace

size_t TBaseTbl::BufToRec(const TBufCursor& buf, TBaseRec* rec, int32_t* changes)
{
    if (!rec)
        throw Exception("Отсутствует запись");
    const int8_t tableId = buf.Get<int8_t>(0);
    if (tableId != TblInfo->Id)
        throw Exception(QStringLiteral("Код таблицы ") + Num(TblInfo->Id)
                        + QStringLiteral(" не совпадает со значением в буфере ") + Num(tableId));
    const int16_t count = buf.Get<int16_t>(1);
    if (count < 0)
        ThrowFormatError();
    const size_t n = size_t(count);
    // The position lives in locals, not in a cursor object whose address the value readers take: the
    // loop then keeps it in registers. Every step still checks what is left before it reads.
    const char* p = buf.Ptr() + 3;
    const char* const end = buf.Ptr() + buf.Left();
    int32_t bits = 0;
    // Records mostly carry the fields in the definition's order: each one that stands where its plan
    // step expects it is stored straight at its member, with no lookup; anything else goes the
    // general way.
    const TFldPlan* plan = TblInfo->Plan.Get();
    if (!plan || plan->Owner != &typeid(*this))
        plan = FieldPlan(rec);
    const size_t planned = plan ? plan->Steps.size() : 0;
    const TFldStep* const steps = plan ? plan->Steps.data() : nullptr;
    char* const base = reinterpret_cast<char*>(rec);
    size_t k = 0;
    while (true) {
        p = ReadPlanned(steps, planned, n, k, p, end, base, bits);
        if (k == n)
            break;
        // Its own bits, so that the planned loop's stay in a register.
        int32_t entryBits = 0;
        p = ReadFieldEntry(p, end, rec, unsigned(k), entryBits, changes);
        bits |= entryBits;
        ++k;
    }
    if (changes)
        *changes |= bits;
    return size_t(p - buf.Ptr());
}

const char* TBaseTbl::ReadFieldEntry(const char* p, const char* end, TBaseRec* rec, unsigned k,
                                     int32_t& bits, int32_t* changes)
{
    auto need = [&](size_t bytes) {
        if (size_t(end - p) < bytes)
            ThrowFormatError();
    };
    need(3);
    int16_t id;
    std::memcpy(&id, p, 2);
    const int8_t type = int8_t(p[2]);
    p += 3;
    if (id == 2050)
        bits |= foComputer;
    const TFldDef* def = GetFldDef(id, k);
    size_t size;
    if (def && def->Type == type) {
        if (k == 0 && type != ftInt && type != ftLink)
            ThrowFormatError();
        switch (type) {
        case ftInt:
        case ftLink:
            need(4);
            // A second key entry with another value would leave the record under one code in
            // its table while it carries another: refused before it reaches the record.
            if (k > 0 && def == &TblInfo->Fields.front() && std::memcmp(def->Member.Addr(rec), p, 4) != 0)
                ThrowFormatError();
            std::memcpy(def->Member.Addr(rec), p, 4);
            size = 4;
            bits |= foMain;
            break;
        case ftDouble:
        case ftDateTime:
        case ftInt64:
            need(8);
            std::memcpy(def->Member.Addr(rec), p, 8);
            size = 8;
            bits |= foMain;
            break;
        case ftString: {
            need(4);
            int32_t length;
            std::memcpy(&length, p, 4);
            if (length < 0 || size_t(length) > size_t(end - p) - 4)
                ThrowFormatError();
            const size_t keep = (def->Size > 0 && def->Size < length) ? size_t(def->Size) : size_t(length);
            static_cast<AnsiString*>(def->Member.Addr(rec))->assign(p + 4, keep);
            size = 4 + size_t(length);
            bits |= foMain;
            break;
        }
        case ftCodes:
            size = TStreamUtil::ReadCodes(TBufCursor(p, size_t(end - p)),
                                          static_cast<TCodes*>(def->Member.Addr(rec)), def->Size);
            break;
        case ftBinData:
            size = TStreamUtil::ReadBinData(TBufCursor(p, size_t(end - p)),
                                            static_cast<TBinData*>(def->Member.Addr(rec)), def->Size);
            bits |= foMain;
            break;
        case ftSlave:
            // The owner's slave reader ORs its own bit into the change bits.
            size = BufToSlaveTable(TBufCursor(p, size_t(end - p)), rec, id, changes);
            break;
        default:
            ThrowFormatError();
        }
    } else {
        const TBufCursor cur(p, size_t(end - p));
        switch (type) {
        case ftInt:
        case ftLink:
        case ftDouble:
        case ftDateTime:
        case ftInt64:
        case ftBinData:
            size = FixedSize(type);
            break;
        case ftString:
            size = TStreamUtil::ReadString(cur, nullptr, 0);
            break;
        case ftCodes:
            size = TStreamUtil::ReadCodes(cur, static_cast<TCodes*>(nullptr), 0);
            break;
        case ftSlave:
            throw Exception(QStringLiteral("В таблице ") + Num(TblInfo->Id)
                            + QStringLiteral(" дочерняя таблица ") + Num(id) + QStringLiteral(" не найдена"));
        default:
            throw Exception(QStringLiteral("В таблице ") + Num(TblInfo->Id) + QStringLiteral(" поле ")
                            + Num(id) + QStringLiteral(" не найдено"));
        }
    }
    need(size);
    return p + size;
}

TFldPlanSlot::~TFldPlanSlot()
{
    delete plan_.load(std::memory_order_acquire);
}

const TFldPlan* TFldPlanSlot::Publish(const TFldPlan* plan) const noexcept
{
    const TFldPlan* standing = nullptr;
    if (plan_.compare_exchange_strong(standing, plan, std::memory_order_acq_rel))
        return plan;
    delete plan;
    return standing;
}

const TFldPlan* TBaseTbl::FieldPlan(TBaseRec* rec) const
{
    // The plan holds what this class's GetFldDef answers, so it serves only the class that made it;
    // another class reading through the same definition takes the general way.
    const std::type_info* owner = &typeid(*this);
    const TFldPlan* plan = TblInfo->Plan.Get();
    if (!plan) {
        auto made = std::make_unique<TFldPlan>();
        made->Owner = owner;
        const std::vector<TFldDef>& fields = TblInfo->Fields;
        for (size_t k = 0; k < fields.size(); ++k) {
            const TFldDef& def = fields[k];
            TFldStep step;
            step.Limit = def.Size;
            // foMain for every value but code sets and slave blocks, as the general way gives it.
            step.Bits = def.Id == 2050 ? foComputer : 0;
            switch (def.Type) {
            case ftInt:
            case ftLink:
                step.Kind = TFldStep::Fixed4;
                step.Head = 3 + 4;
                break;
            case ftDouble:
            case ftDateTime:
            case ftInt64:
                step.Kind = TFldStep::Fixed8;
                step.Head = 3 + 8;
                break;
            case ftString:
                step.Kind = TFldStep::String;
                step.Head = 3 + 4;
                break;
            case ftCodes:
                step.Kind = TFldStep::Codes;
                step.Head = 3 + 4;
                break;
            case ftBinData:
                step.Kind = TFldStep::BinData;
                step.Head = 3 + TBinData::WireSize;
                break;
            default:
                break;
            }
            if (step.Kind != TFldStep::Codes)
                step.Bits |= foMain;
            // The first entry is the key and must be a whole number; the general way refuses any other.
            if (k == 0 && step.Kind != TFldStep::Fixed4)
                step.Kind = TFldStep::None;
            const void* addr = step.Kind == TFldStep::None ? nullptr : def.Member.Addr(rec);
            // A field whose id does not fit the wire's 16 bits is never met there.
            if (!addr || def.Id != TFldId(int16_t(def.Id)) || GetFldDef(def.Id, unsigned(k)) != &def) {
                step.Kind = TFldStep::None;
            } else {
                step.Match = uint32_t(uint16_t(def.Id)) | uint32_t(uint8_t(def.Type)) << 16;
                step.Offset = static_cast<const char*>(addr) - reinterpret_cast<const char*>(rec);
            }
            made->Steps.push_back(step);
        }
        plan = TblInfo->Plan.Publish(made.release());
    }
    return plan->Owner == owner ? plan : nullptr;
}

void TBaseTbl::CopyRec(const TBaseRec* source, TBaseRec* target) const
{
    for (const TFldDef& def : TblInfo->Fields) {
        switch (def.Type) {
        case ftInt:
        case ftLink:
            std::memcpy(def.Member.Addr(target), def.Member.Addr(source), 4);
            break;
        case ftDouble:
        case ftDateTime:
        case ftInt64:
            std::memcpy(def.Member.Addr(target), def.Member.Addr(source), 8);
            break;
        case ftString:
            TStreamUtilTempl<AnsiString>::CopyData(def.Value<AnsiString>(source),
                                                   def.Value<AnsiString>(target));
            break;
        case ftCodes:
            TStreamUtilTempl<TCodes>::CopyData(def.Value<TCodes>(source), def.Value<TCodes>(target));
            break;
        case ftBinData:
            TStreamUtilTempl<TBinData>::CopyData(def.Value<TBinData>(source), def.Value<TBinData>(target));
            break;
        case ftSlave: {
            const TBaseTbl* from = def.Member.Slave(source);
            TBaseTbl* to = def.Member.Slave(target);
            if (from && to && from != to)
                TStreamUtilTempl<TBaseTbl>::CopyData(*from, *to);
            break;
        }
        default:
            ThrowUnknownType(def.Type);
        }
    }
}

int64_t TBaseTbl::GetRecSize(const TBaseRec* rec) const
{
    int64_t size = 0;
    for (const TFldDef& def : TblInfo->Fields) {
        switch (def.Type) {
        case ftInt: case ftLink:
        case ftDouble: case ftDateTime: case ftInt64:
        case ftBinData:
            size += int64_t(FixedSize(def.Type));
            break;
        case ftString:
            size += 4 + int64_t(def.Value<AnsiString>(rec).size());
            break;
        case ftCodes:
            size += 4 * int64_t(def.Value<TCodes>(rec).size());
            break;
        case ftSlave:
            if (const TBaseTbl* slave = def.Member.Slave(rec))
                size += slave->GetTableSize();
            break;
        default:
            break;
        }
    }
    return size;
}

// Field access by id ----------------------------------------------------------------------

const TFldDef& TBaseTbl::AccessDef(TFldId id, TFldType type, TFldType other) const
{
    const TFldDef& def = TblInfo->GetFldDefById(id);
    if (def.Type != type && (other == 0 || def.Type != other))
        throw Exception(QStringLiteral("Недопустимый тип поля ") + Num(id));
    return def;
}

int32_t TBaseTbl::GetFldStrSize(TFldId id) const
{
    return AccessDef(id, ftString).Size;
}

UnicodeString TBaseTbl::GetFldStr(const TBaseRec* rec, TFldId id) const
{
    return FromCp1251(AccessDef(id, ftString).Value<AnsiString>(rec));
}

int32_t TBaseTbl::GetFldInt(const TBaseRec* rec, TFldId id) const
{
    return AccessDef(id, ftInt, ftLink).Value<int32_t>(rec);
}

int64_t TBaseTbl::GetFldInt64(const TBaseRec* rec, TFldId id) const
{
    return AccessDef(id, ftInt64).Value<int64_t>(rec);
}

TDateTime TBaseTbl::GetFldDateTime(const TBaseRec* rec, TFldId id) const
{
    return AccessDef(id, ftDateTime).Value<double>(rec);
}

TCodes TBaseTbl::GetFldCodeSet(const TBaseRec* rec, TFldId id) const
{
    return AccessDef(id, ftCodes).Value<TCodes>(rec);
}

void TBaseTbl::SetFldStr(TBaseRec* rec, TFldId id, const UnicodeString& value) const
{
    const TFldDef& def = AccessDef(id, ftString);
    // Counted after the conversion, which is what is stored: a character beyond the BMP becomes one "?".
    AnsiString text = ToCp1251(value);
    if (int64_t(text.size()) > def.Size)
        throw Exception(QStringLiteral("Превышена длина строки. Максимальная длина ") + Num(def.Size));
    def.Value<AnsiString>(rec) = std::move(text);
}

void TBaseTbl::SetFldInt(TBaseRec* rec, TFldId id, int32_t value) const
{
    AccessDef(id, ftInt, ftLink).Value<int32_t>(rec) = value;
}

void TBaseTbl::SetFldInt64(TBaseRec* rec, TFldId id, int64_t value) const
{
    AccessDef(id, ftInt64).Value<int64_t>(rec) = value;
}

void TBaseTbl::SetFldDateTime(TBaseRec* rec, TFldId id, TDateTime value) const
{
    AccessDef(id, ftDateTime).Value<double>(rec) = value;
}

void TBaseTbl::SetFldCodeSet(TBaseRec* rec, TFldId id, TCodes value) const
{
    AccessDef(id, ftCodes).Value<TCodes>(rec) = std::move(value);
}
