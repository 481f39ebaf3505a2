#pragma once
// Temporary dBASE files for the reader and classifier tests, written from rows by the tools' writer.
#include "DbfWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>
#include <string>

class TDbfFolder {
public:
    TDbfFolder() { EXPECT_TRUE(dir_.isValid()); }

    // The folder with its trailing separator.
    QString Path() const { return dir_.path() + u'/'; }
    QString Write(const QString& name, const std::string& bytes) const
    {
        const QString path = Path() + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), qint64(bytes.size()));
        return path;
    }
    void Remove(const QString& name) const { QFile::remove(Path() + name); }

private:
    QTemporaryDir dir_;
};

inline void PutLe16(std::string& bytes, size_t at, unsigned value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

inline void PutLe32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}
