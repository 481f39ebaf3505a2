// Writes the demo address classifier, KLADR.DBF and STREET.DBF, into the folder given as argument.
#include "DbfWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a failed last write shows in the stream state only after it.
    // A failed open is reported by the same check.
    out.close();
    return bool(out);
}

} // namespace

// Exit status 2 means a wrong number of arguments, 1 a file that could not be written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const std::vector<TTsKladrRow> cities(std::begin(kTsKladrCities), std::end(kTsKladrCities));
    const std::vector<TTsKladrRow> streets(std::begin(kTsKladrStreets), std::end(kTsKladrStreets));
    // The folder must exist, since ofstream does not create it. If KLADR.DBF fails, STREET.DBF is
    // not attempted.
    if (!WriteFile(folder + "KLADR.DBF", KladrDbf(TKladrFile::Cities, cities)) ||
        !WriteFile(folder + "STREET.DBF", KladrDbf(TKladrFile::Streets, streets))) {
        std::fprintf(stderr, "cannot write the classifier into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
