/*
 * Decodes packed marker and polyline arguments for the tests. Dots and Lines unpack their columns
 * through UInts, Coords and Keys, then join them by position: entry i of a column belongs to item
 * i, and its look number picks the shared settings object to copy. A wrong column length is
 * reported by EXPECT, which lets the decoding go on, so the item loops also stop at the shorter of
 * the look and key columns.
 */
#pragma once
// Reads the compact forms of marker and polyline commands back into the items the page builds from
// them, each as the object the plain form would have sent.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace compact {

inline QByteArray Bytes(const QJsonValue& base64)
{
    return QByteArray::fromBase64(base64.toString().toLatin1());
}

// Numbers are unsigned, lowest byte first: at width 2 the bytes 34 12 (hex) give 0x1234. An
// incomplete number at the end is reported and left out.
inline std::vector<quint32> UInts(const QJsonValue& base64, int width)
{
    const QByteArray b = Bytes(base64);
    EXPECT_TRUE(width == 1 || width == 2 || width == 4) << width;
    EXPECT_EQ(b.size() % width, 0);
    std::vector<quint32> out;
    for (qsizetype i = 0; i + width <= b.size(); i += width) {
        quint32 v = 0;
        for (int k = width - 1; k >= 0; --k)
            v = (v << 8) | quint8(b[i + k]);
        out.push_back(v);
    }
    return out;
}

// Gives latitude and longitude by turns, from eight-byte doubles under Coords or, when CoordInts
// is present, from scaled whole numbers of varying length.
inline std::vector<double> Coords(const QJsonObject& c)
{
    std::vector<double> out;
    if (!c.contains("CoordInts")) {
        const QByteArray b = Bytes(c["Coords"]);
        for (qsizetype i = 0; i + 8 <= b.size(); i += 8)
            out.push_back(qFromLittleEndian<double>(b.constData() + i));
        return out;
    }
    const double scale = c["Scale"].toDouble();
    const QByteArray b = Bytes(c["CoordInts"]);
    // Each number is the difference from the previous one on the same axis, so the two axes keep
    // separate running sums.
    qint64 last[2] = {0, 0};
    quint64 value = 0;
    int shift = 0;
    for (char ch : b) {
        // Seven bits come per byte, lowest group first, and a set top bit means more follow: bytes
        // AC 02 (hex) give 44 + 2 * 128 = 300.
        value |= quint64(quint8(ch) & 0x7F) << shift;
        shift += 7;
        if (quint8(ch) & 0x80)
            continue;
        // The lowest bit holds the sign: 0, 1, 2, 3 stand for 0, -1, 1, -2. So 300 is a step of
        // 150, or 1.5 degrees at a Scale of 100.
        const qint64 delta = (value & 1) ? -qint64(value >> 1) - 1 : qint64(value >> 1);
        qint64& axis = last[out.size() % 2];
        axis += delta;
        out.push_back(double(axis) / scale);
        value = 0;
        shift = 0;
    }
    EXPECT_EQ(shift, 0) << "a number cut short";
    return out;
}

// Runs are pairs of first key and count: [5, 3, 10, 1] gives 5, 6, 7, 10.
inline std::vector<double> Keys(const QJsonArray& runs)
{
    std::vector<double> keys;
    for (qsizetype r = 0; r + 1 < runs.size(); r += 2)
        for (qint64 k = 0; k < qint64(runs[r + 1].toDouble()); ++k)
            keys.push_back(runs[r].toDouble() + double(k));
    return keys;
}

// The markers of a command's "Dots", with Key, Lat, Lng and Title.
inline QJsonArray Dots(const QJsonObject& args)
{
    const QJsonObject d = args["Dots"].toObject();
    const QJsonArray looks = d["Looks"].toArray();
    const std::vector<quint32> look = UInts(d["Look"], d["LookWidth"].toInt());
    const std::vector<quint32> counts = UInts(d["PartCounts"], 1);
    const std::vector<quint32> titleParts = UInts(d["TitleParts"], d["PartWidth"].toInt());
    const std::vector<quint32> lengths = UInts(d["PartLengths"], 4);
    const std::vector<double> coords = Coords(d), keys = Keys(d["KeyRuns"].toArray());
    std::vector<QString> parts;
    const QString texts = d["PartTexts"].toString();
    qsizetype from = 0;
    for (quint32 n : lengths) {
        parts.push_back(texts.mid(from, n));
        from += n;
    }
    EXPECT_EQ(from, texts.size());
    EXPECT_EQ(keys.size(), look.size());
    EXPECT_EQ(coords.size(), 2 * look.size());
    EXPECT_EQ(counts.size(), look.size());
    QJsonArray out;
    // Runs on from dot to dot: with PartCounts 2, 1 and TitleParts 0, 1, 0 the first title joins
    // parts 0 and 1, the second is part 0.
    size_t at = 0;
    for (size_t i = 0; i < look.size() && i < keys.size() && 2 * i + 1 < coords.size(); ++i) {
        QJsonObject p = looks[qsizetype(look[i])].toObject();
        p["Key"] = keys[i];
        p["Lat"] = coords[2 * i];
        p["Lng"] = coords[2 * i + 1];
        QString title;
        for (quint32 k = 0; k < counts[i] && at < titleParts.size(); ++k, ++at)
            title += parts.at(titleParts[at]);
        p["Title"] = title;
        out.append(p);
    }
    EXPECT_EQ(at, titleParts.size());
    return out;
}

// The polylines of a command's "Lines", with Key and Points.
inline QJsonArray Lines(const QJsonObject& args)
{
    const QJsonObject l = args["Lines"].toObject();
    const QJsonArray looks = l["Looks"].toArray();
    const std::vector<quint32> look = UInts(l["Look"], 4), counts = UInts(l["Counts"], 4);
    const std::vector<double> coords = Coords(l), keys = Keys(l["KeyRuns"].toArray());
    EXPECT_EQ(keys.size(), look.size());
    EXPECT_EQ(counts.size(), look.size());
    QJsonArray out;
    size_t at = 0;
    for (size_t i = 0; i < look.size() && i < keys.size(); ++i) {
        QJsonObject p = looks[qsizetype(look[i])].toObject();
        p["Key"] = keys[i];
        QJsonArray points;
        for (quint32 k = 0; k < counts[i] && at + 1 < coords.size(); ++k, at += 2)
            points.append(QJsonArray{coords[at], coords[at + 1]});
        p["Points"] = points;
        out.append(p);
    }
    EXPECT_EQ(at, coords.size());
    return out;
}

} // namespace compact
