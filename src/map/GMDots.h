#pragma once
// Dots: a marker collection for thousands of small markers that differ only in place, title and
// time, such as the dots of a track. They are held as flat arrays (no object per dot), share a short
// table of looks (every other marker setting), and go to the page in the compact dot form, where each
// becomes a marker of its own with its hover title and clicks.
#include "map/GMMarker.h"

#include <QHash>
#include <span>

class TGMDots;

// Sender, position, dot index, and whether a Control key was down during the page event.
using TDotEvent = std::function<void(TGMDots* sender, const TLatLng& latLng, int index, bool control)>;

class TGMDots : public TGMCollectionBase {
public:
    TGMDots();

    int Count() const override { return int(dots_.size()); }
    // Empties the dots, their looks and their title parts.
    void Clear() override;

    // The index of a look with every setting of `look` but its position and title (added when new).
    int AddLook(const TCustomMarker& look);
    // Adds a dot of look `look` (an index of AddLook) whose title is its parts one after the other (at
    // most 255). Dots share a part given by the same string object (or a copy of it): the parts of
    // titles that many dots share, such as dates and times, are held and sent once. time is kept for
    // the caller and never sent.
    void Add(double lat, double lng, TDateTime time, int look, std::span<const QString* const> title);
    void Add(double lat, double lng, TDateTime time, int look, const QString& title)
    {
        const QString* part = &title;
        Add(lat, lng, time, look, std::span<const QString* const>(&part, 1));
    }

    TLatLng Position(int index) const;
    TDateTime Time(int index) const { return At(index).Time; }
    UnicodeString Title(int index) const;
    const TMarker& Look(int index) const { return looks_[At(index).Look]; }
    quint64 Key(int index) const;
    // The dot of a key; -1 for a key of no dot.
    int IndexOfKey(quint64 key) const;

    // Fits the map to the visible dots without zooming in past maxZoom (-1: no cap).
    void ZoomToPoints(int maxZoom);

    TDotEvent OnClick;
    TDotEvent OnRightClick;

    void HandleKeyEvent(quint64 key, const QString& event, const TLatLng& where, bool control) override;

protected:
    QJsonObject Payload(const TLinkedComponent&, bool) const override { return {}; }
    void PutItems(QJsonObject& args, const std::vector<const TLinkedComponent*>& items) const override;

private:
    struct TDot {
        double Lat;
        double Lng;
        TDateTime Time;
        quint32 TitleEnd;  // in titleParts_
        quint32 Look;
    };
    // Dots from Index on have keys from Key on, one after the other.
    struct TKeyRun {
        int Index;
        quint64 Key;
    };
    const TDot& At(int index) const;
    quint32 TitleBegin(int index) const { return index > 0 ? dots_[size_t(index - 1)].TitleEnd : 0; }
    void PutDots(QJsonObject& args, int from) const;

    std::vector<TDot> dots_;
    std::vector<TMarker> looks_;
    std::vector<QJsonObject> lookPayloads_;  // a look never changes once added
    std::vector<TKeyRun> runs_;
    std::vector<QString> parts_;
    // A part by the text it holds: the held copy keeps that text alive, so no other string has it.
    QHash<const QChar*, quint32> partOf_;
    struct TLastPart {
        const QChar* Text = nullptr;
        quint32 Index = 0;
    };
    TLastPart lastParts_[8];  // by the place of the part in its title
    std::vector<quint32> titleParts_;
};

// The compact dot form of a marker command, "Dots":
// - "Looks": the other settings of each look, as a marker's whole payload without Lat, Lng and Title;
// - "KeyRuns": the items' keys as runs of consecutive keys
//   (key, count, key, count...); the texts of the parts one after the other in "PartTexts", their
//   lengths (UTF-16 units) in "PartLengths" (base64, 32-bit);
// - the coordinates as TPackedCoords puts them;
// - in base64, little-endian: "Look" (each item's look),
//   "PartCounts" (the number of parts of each title, 1 byte) and "TitleParts" (the parts of every
//   title one after the other); "LookWidth" and "PartWidth" give the bytes of a look and a part
//   (1, 2 or 4).
class TDotsPayload {
public:
    TDotsPayload(const TCustomGMMap* map, size_t count, size_t looks, size_t parts);
    // A new look: its marker payload without Lat, Lng and Title.
    void AddLook(const QJsonObject& look) { looks_.append(look); }
    void AddPart(const QString& part);
    void Add(quint64 key, double lat, double lng, quint32 look, const quint32* parts, int partCount);
    QJsonObject Result() const;

private:
    int lookWidth_;
    int partWidth_;
    QJsonArray looks_;
    QString partTexts_;
    TKeyRuns runs_;
    TPackedCoords coords_;
    TPackedNumbers partLengths_, look_, counts_, titles_;
};
