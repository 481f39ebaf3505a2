// Arbitrary bytes as the classifier's files. The first byte chooses: '0' the rest is KLADR.DBF, '1' it is
// STREET.DBF (the other file is the demo's), '2' both, split where the next two bytes say. Every read,
// lookup and list must either work or raise Exception; the dBASE reader is also walked on its own, from
// memory and from the file.
#include "DbfWriter.h"

#include "domain/Dbfreader.h"
#include "domain/Kladr.h"
#include "platform/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Ends with a slash, so a bare file name can be appended. LLVMFuzzerInitialize sets it once,
// before the first input.
std::string g_folder;

// Truncation matters because every input reuses the same two names: a shorter file would otherwise
// keep the tail of the previous one. A size of 0 leaves an empty file.
void WriteFile(const std::string& name, const char* data, size_t size)
{
    std::ofstream out(g_folder + name, std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(size));
}

// The files go first, since rmdir removes only an empty folder.
void RemoveFolder()
{
    std::remove((g_folder + "KLADR.DBF").c_str());
    std::remove((g_folder + "STREET.DBF").c_str());
    rmdir(g_folder.c_str());
}

void WalkReader(const std::string& path, bool inMemory)
{
    TDBFReader reader;
    try {
        reader.Open(QString::fromStdString(path), inMemory);
        TDBFField* fields[4] = {};
        const char* names[4] = {"CODE", "NAME", "SOCR", "INDEX"};
        for (int i = 0; i < 4; ++i) {
            // Each field is looked up in its own try, so a missing one leaves a null pointer and
            // the others are still read.
            try {
                fields[i] = reader.FieldByName(QString::fromLatin1(names[i]));
            } catch (const Exception&) {
            }
        }
        // The record count comes from the input, so the walk is also capped at 100000 rows to keep
        // one input short.
        int rows = 0;
        while (reader.RecNo < reader.RecordCount && rows++ < 100000) {
            for (TDBFField* f : fields) {
                if (f) {
                    reader.GetString(f);
                    reader.GetAnsiString(f);
                }
            }
            reader.Next();
        }
        // RecNo may reach RecordCount, which ends the walk, but must not pass it.
        if (reader.RecNo > reader.RecordCount)
            std::abort();
    } catch (const Exception&) {
    }
}

void Use(TTblDKladr& kladr)
{
    TStrings items;
    try {
        kladr.FillSubjects(&items, 0, false);
    } catch (const Exception&) {
    }
    // Cities and streets of the first subjects read (each city's streets are one pass over the file),
    // then the address of every street read.
    std::vector<int64_t> streets;
    // At most 6 subjects with 6 cities each, so no more than 36 calls of FillStreets. A list that
    // raised is still used for the items it got.
    for (int i = 0; i < items.Count() && i < 6; ++i) {
        const auto subject = uint32_t(items.Objects(i));
        TStrings cities;
        try {
            kladr.FillCities(subject, &cities, 0, false);
        } catch (const Exception&) {
        }
        for (int j = 0; j < cities.Count() && j < 6; ++j) {
            TStrings list;
            try {
                kladr.FillStreets(subject, uint32_t(cities.Objects(j)), &list, 0, false);
            } catch (const Exception&) {
            }
        }
    }
    for (const auto& [city, list] : kladr.Streets)
        for (const auto& [code, entry] : *list)
            streets.push_back(code);
    // These two codes are looked up even when no street was read. They come last, so with 50 or
    // more streets collected the limit below leaves them out.
    streets.push_back(760000010000123LL);
    streets.push_back(0);
    for (size_t i = 0; i < streets.size() && i < 50; ++i) {
        try {
            kladr.GetAddress(streets[i], i % 2 == 0);
        } catch (const Exception&) {
        }
    }
    try {
        kladr.ReadStreet(std::set<int64_t>{760000010000000LL, 770000000000000LL, 0});
    } catch (const Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A writable array, because mkdtemp replaces the X's in place. Each process gets its own
    // folder, so parallel runs do not overwrite each other's files.
    char pattern[] = "/tmp/fuzz_kladr.XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_folder = std::string(pattern) + "/";
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const std::string cities =
        KladrDbf(TKladrFile::Cities, {std::begin(kTsKladrCities), std::end(kTsKladrCities)});
    static const std::string streets =
        KladrDbf(TKladrFile::Streets, {std::begin(kTsKladrStreets), std::end(kTsKladrStreets)});
    const char* rest = reinterpret_cast<const char*>(data + 1);
    size_t restSize = size - 1;
    // The digits fit the remainder: '0' is 48 and gives 0, '1' is 49 and gives 1, '2' is 50 and
    // gives 2.
    switch (data[0] % 3) {
    case 0:
        WriteFile("KLADR.DBF", rest, restSize);
        WriteFile("STREET.DBF", streets.data(), streets.size());
        break;
    case 1:
        WriteFile("KLADR.DBF", cities.data(), cities.size());
        WriteFile("STREET.DBF", rest, restSize);
        break;
    default: {
        if (restSize < 2)
            return 0;
        // The two bytes are a little-endian length, capped at what follows them. Bytes 05 01 give
        // 261; with restSize 100 that becomes 98, and STREET.DBF is written empty.
        const size_t split = std::min<size_t>(restSize - 2, size_t(uint8_t(rest[0]) | uint8_t(rest[1]) << 8));
        WriteFile("KLADR.DBF", rest + 2, split);
        WriteFile("STREET.DBF", rest + 2 + split, restSize - 2 - split);
        break;
    }
    }
    // Bit 2 of the same byte picks the in-memory mode: '0' to '2' have it clear, while '4' (52,
    // remainder 1) walks STREET.DBF from memory.
    WalkReader(g_folder + (data[0] % 3 == 1 ? "STREET.DBF" : "KLADR.DBF"), data[0] & 4);
    TTblDKladr kladr;
    kladr.SetFolder(QString::fromStdString(g_folder));
    Use(kladr);
    return 0;
}
