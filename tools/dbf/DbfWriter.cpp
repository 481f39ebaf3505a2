/*
 * Builds a dBASE III file in memory. Rows are collected as fixed-width text while they are added,
 * and the header is made only when the bytes are asked for, since it holds the final row count.
 * The classifier functions supply the field list and convert names to cp866 before padding, so
 * widths count bytes of the file.
 */
#include "DbfWriter.h"

#include "platform/Cp866.h"

#include <QString>

namespace {

void PutLe(std::string& out, size_t at, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

std::string Oem(const char* utf8) { return ToCp866(QString::fromUtf8(utf8)); }

} // namespace

TDbfWriter::TDbfWriter(std::vector<TDbfFieldSpec> fields) : fields_(std::move(fields)) {}

int TDbfWriter::RecordSize() const
{
    // One byte for the deletion mark that precedes each row.
    int size = 1;
    for (const auto& f : fields_)
        size += f.Length;
    return size;
}

void TDbfWriter::AddRow(const std::vector<std::string>& values, bool deleted)
{
    body_ += deleted ? '*' : ' ';
    for (size_t i = 0; i < fields_.size(); ++i) {
        // Missing values become blanks and long ones are cut, so each row takes exactly
        // RecordSize() bytes.
        std::string v = i < values.size() ? values[i] : std::string();
        v.resize(size_t(fields_[i].Length), ' ');
        body_ += v;
    }
    ++rows_;
}

std::string TDbfWriter::Bytes() const
{
    std::string out(size_t(HeaderSize()), '\0');
    out[0] = 0x03;  // dBASE III without memo
    // The year is stored as an offset from 1900.
    out[1] = char(124);  // last update 2024-01-01
    out[2] = 1;
    out[3] = 1;
    PutLe(out, 4, uint32_t(rows_), 4);
    PutLe(out, 8, uint32_t(HeaderSize()), 2);
    PutLe(out, 10, uint32_t(RecordSize()), 2);
    size_t pos = 32;
    for (const auto& f : fields_) {
        // At most 10 characters are copied, which leaves the eleventh byte zero to end the name.
        for (size_t i = 0; i < f.Name.size() && i < 10; ++i)
            out[pos + i] = f.Name[i];
        out[pos + 11] = f.Type;
        out[pos + 16] = char(f.Length);
        pos += 32;
    }
    // Closes the field list in the last header byte: with 8 fields pos is 288 and HeaderSize() is
    // 289.
    out[pos] = 0x0D;
    out += body_;
    out += char(0x1A);
    return out;
}

std::vector<TDbfFieldSpec> KladrFields(TKladrFile kind)
{
    std::vector<TDbfFieldSpec> fields = {
        {"NAME", 'C', 40}, {"SOCR", 'C', 10}, {"CODE", 'C', kind == TKladrFile::Cities ? 13 : 17},
        {"INDEX", 'C', 6}, {"GNINMB", 'C', 4}, {"UNO", 'C', 4}, {"OCATD", 'C', 11},
    };
    if (kind == TKladrFile::Cities)
        fields.push_back({"STATUS", 'C', 1});
    return fields;
}

void AddKladrRow(TDbfWriter& writer, const TTsKladrRow& row)
{
    // Only the first four fields get values; AddRow fills the rest with blanks.
    writer.AddRow({Oem(row.Name), Oem(row.Socr), row.Code, row.Index}, row.Deleted);
}

std::string KladrDbf(TKladrFile kind, const std::vector<TTsKladrRow>& rows)
{
    TDbfWriter writer(KladrFields(kind));
    for (const auto& row : rows)
        AddKladrRow(writer, row);
    return writer.Bytes();
}
