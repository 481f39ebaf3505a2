/*
 * Decodes the OBD readings of one vehicle from binary blocks and answers queries on them. Each
 * record joins the list in Records and also overwrites its parameter's entry in ActualData.
 * Latest-value queries read that map, while time-range queries walk the list backwards. Both
 * depend on the readings arriving oldest first.
 */
#include "domain/Obd.h"

#include "platform/Exception.h"

#include <algorithm>
#include <memory>

TTblObdInfo::TTblObdInfo() : TTblInfo(tiObd)
{
    Name = QStringLiteral("OBD");
    Description = QStringLiteral("значений параметров");
    KeyName = QStringLiteral("CODE_OBD");
    auto& f = Fields;
    f.push_back(MakeFld<ftInt>("CODE_OBD", 0, &TOBD::Code, 4200, foMain));
    f.push_back(MakeFld<ftDateTime>("INFO_TIME", 0, &TOBD::Time, 4202, foMain));
    f.push_back(MakeFld<ftLink>("PARAMETER_TYPE", 0, &TOBD::PARAMETER_TYPE, 4203, foMain));
    f.push_back(MakeFld<ftBinData>("VALUE", TOBD::ValueMaxSize, &TOBD::VALUE, 4204, foMain));
}

TOBD::TOBD(int32_t code) : TProtRec(code) {}
TOBD::~TOBD() = default;

// The definition is shared and belongs to the vehicle table.
TTblObd::TTblObd(TTblInfo* info) : TProtTbl(info) {}

TTblObd::~TTblObd()
{
    ActualData.clear();
}

TOBD* TTblObd::CreateRecInstance(int32_t code)
{
    return NewRec<TOBD>(code, "TObd");
}

size_t TTblObd::BufToTable(const TBufCursor& buffer)
{
    const size_t count = buffer.GetCount();
    TBufCursor cur = buffer.At(4);
    // The reservation is capped by the bytes left, so an oversized count claims no memory: a count
    // of 1000000 with 500 bytes left reserves room for 50 more records.
    Records.reserve(Records.size() + std::min(count, cur.Left() / 10));
    for (size_t i = 0; i < count; ++i) {
        if (cur.Get<int8_t>() != int8_t(GetTblId()))
            throw Exception("Код таблицы не совпадает");
        const int32_t key = TStreamUtil::ReadPK(cur);
        CheckNextKey(key);
        // Owned here until the table takes it, so a decoding error frees this record; those
        // appended earlier stay.
        std::unique_ptr<TOBD> rec(CreateRecInstance(key));
        cur.Skip(BufToRec(cur, rec.get(), nullptr));
        if (rec->Code != key)
            ThrowFormatError();
        // Blocks come oldest first, so the value read last is the newest.
        TOBDActual& actual = ActualData[rec->PARAMETER_TYPE];
        actual.Time = rec->Time;
        actual.Value = rec->VALUE;
        Records.push_back(rec.release());
    }
    return buffer.Left() - cur.Left();
}

TOBDActual TTblObd::GetActualData(int32_t parameter) const
{
    auto it = ActualData.find(parameter);
    return it == ActualData.end() ? TOBDActual() : it->second;
}

TProtRecList TTblObd::GetFilter(const TCodes* parameters, TDateTime from, TDateTime to) const
{
    TProtRecList result;
    for (size_t i = Records.size(); i-- > 0;) {
        const auto* rec = static_cast<const TOBD*>(Records[i]);
        if (parameters && parameters->count(rec->PARAMETER_TYPE) == 0)
            continue;
        // The first listed record older than from ends the backward walk. With times 10, 20, 30,
        // 40 and the range 20 to 40, 40 is passed over, 30 and 20 are taken, 10 stops the loop,
        // and the reversal gives 20, 30.
        if (rec->Time < from)
            break;
        if (rec->Time < to)
            result.push_back(Records[i]);
    }
    std::reverse(result.begin(), result.end());
    return result;
}
