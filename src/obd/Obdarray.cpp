/*
 * Keeps one decoder object for each known OBD parameter code in a static map, and fills a list
 * with fuel type names. Init has to run before a walk finds anything. GetFirst and GetNext share
 * one cursor, so only one walk can be under way at a time. The map owns the objects, and the
 * pointers handed out end with DeInit.
 */
#include "obd/Obdarray.h"

#include "obd/Obdstatus.h"
#include "platform/Strings.h"

#include <QtEndian>

std::map<unsigned, std::unique_ptr<TOBDParam>> TOBDArray::OBDMap;
// Must stay below the map's definition: statics in one source file are initialised in order, and
// this one calls end() on the map.
std::map<unsigned, std::unique_ptr<TOBDParam>>::iterator TOBDArray::Current = TOBDArray::OBDMap.end();

namespace {

// The codes the registry asks the factory for, as inclusive ranges; the factory knows some.
struct TCodeRange {
    unsigned first;
    unsigned last;
};

const TCodeRange kRegistryCodes[] = {
    {0x10001, 0x10006}, {0x1000A, 0x10014}, {0x1001C, 0x1001C}, {0x1001E, 0x1001F}, {0x10021, 0x10021},
    {0x1002C, 0x10033}, {0x1003C, 0x1003C}, {0x10041, 0x10047}, {0x1004C, 0x10053}, {0x10055, 0x10055},
    {0x10059, 0x10059}, {0x1005B, 0x1005F}, {0x10061, 0x10066}, {0x10068, 0x10068}, {0x1006A, 0x10075},
    {0x10077, 0x10078}, {0x1007A, 0x1007A}, {0x1007C, 0x1007F}, {0x10081, 0x10081}, {0x10083, 0x10087},
    {0x50101, 0x50101}, {0x90002, 0x90002}, {0x90004, 0x90004}, {0x90006, 0x90006}, {0x90008, 0x90008},
    {0x9000A, 0x9000A}, {0xFF0001, 0xFF0003}, {0xFF0101, 0xFF0101},
};

} // namespace

void TOBDArray::Init()
{
    for (const TCodeRange& range : kRegistryCodes)
        for (unsigned code = range.first; code <= range.last; ++code)
            AddItem(code);
    Current = OBDMap.begin();
}

// Codes the factory does not know are dropped. Adding a code again replaces its decoder and
// destroys the old one, so pointers to it become invalid.
void TOBDArray::AddItem(unsigned code)
{
    std::unique_ptr<TOBDParam> param(CreateOBDParam(code));
    if (!param)
        return;
    OBDMap[code] = std::move(param);
}

TOBDParam* TOBDArray::GetFirst()
{
    Current = OBDMap.begin();
    return Current == OBDMap.end() ? nullptr : Current->second.get();
}

TOBDParam* TOBDArray::GetNext()
{
    // Past the end the cursor stays put, so further calls keep returning null.
    if (Current == OBDMap.end())
        return nullptr;
    ++Current;
    return Current == OBDMap.end() ? nullptr : Current->second.get();
}

void TOBDArray::DeInit()
{
    OBDMap.clear();
    // Clearing invalidates a cursor that stood on an element; resetting it lets GetNext return
    // null.
    Current = OBDMap.end();
}

void FillFuelTypes(TStrings* list)
{
    list->BeginUpdate();
    try {
        list->Clear();
        list->AddObject(QStringLiteral("Неизвестно"), 0);
        TOBDTypeFuel fuel;
        for (int32_t type = 1; type <= 22; ++type) {
            uint8_t bytes[4];
            // The decoder is fed the number as four little-endian bytes, so type 5 becomes 05 00
            // 00 00. Its text becomes the caption and the number itself is stored with the entry;
            // 0 was added by hand above.
            qToLittleEndian<int32_t>(type, bytes);
            fuel.SetBinary(bytes, sizeof bytes);
            list->AddObject(fuel.GetText(0), type);
        }
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}
