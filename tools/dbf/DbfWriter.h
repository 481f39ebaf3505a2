#pragma once
#include "TsDemoKladr.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes dBASE III tables (header, field descriptors, rows, end mark) for the classifier generator,
// the tests and the benchmark. The program itself never writes such files.
struct TDbfFieldSpec {
    std::string Name;  // up to 10 characters
    char Type = 'C';
    int Length = 0;    // 0..255
};

class TDbfWriter {
public:
    explicit TDbfWriter(std::vector<TDbfFieldSpec> fields);

    // Values are bytes as they go into the file, one per field, padded with blanks (cut when longer).
    void AddRow(const std::vector<std::string>& values, bool deleted = false);
    int RowCount() const { return rows_; }
    int RecordSize() const;
    int HeaderSize() const { return 32 + 32 * int(fields_.size()) + 1; }

    // The whole file.
    std::string Bytes() const;

private:
    std::vector<TDbfFieldSpec> fields_;
    std::string body_;
    int rows_ = 0;
};

// A classifier file from rows in UTF-8 (TTsKladrRow: the code carries its actuality digits at the end):
// KLADR.DBF (codes of 13 characters) or STREET.DBF (17) with the fields of the real classifier;
// NAME, SOCR and INDEX go in as cp866.
enum class TKladrFile { Cities, Streets };
std::vector<TDbfFieldSpec> KladrFields(TKladrFile kind);
void AddKladrRow(TDbfWriter& writer, const TTsKladrRow& row);
std::string KladrDbf(TKladrFile kind, const std::vector<TTsKladrRow>& rows);
