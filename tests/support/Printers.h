#pragma once
// How failed assertions show Qt values; every test source sees this (the test target includes it
// first), so that all of them print a value the same way.
#include <QByteArray>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << "QByteArray(\"" << b.toHex(' ').toStdString() << "\")";
}
