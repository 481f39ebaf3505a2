/*
 * Holds large numbers of markers as plain records instead of one object per marker, and sends them
 * to the page as packed columns. A caller registers a look with AddLook and passes its index to
 * Add, which shares title parts between dots and stores keys as runs of consecutive numbers.
 * PutDots packs the dots from a given index onward: Add uses it for one new dot, PutItems for the
 * whole list. Events come back with a key, which IndexOfKey turns into an index again.
 */
#include "map/GMDots.h"

#include "platform/Exception.h"

#include <algorithm>

namespace {

UnicodeString OutOfBounds(qint64 index)
{
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}

// The payload of a look; every track of a map has the same few, so the main thread keeps them.
QJsonObject LookPayload(const TCustomMarker& look)
{
    // Shared by all collections and not locked, so calls must stay on one thread.
    static std::vector<std::pair<TMarker, QJsonObject>> known;
    for (const auto& [marker, payload] : known)
        if (SameMarkerLook(marker, look))
            return payload;
    QJsonObject payload = MarkerLookPayload(look);
    // Past 16 looks nothing more is remembered, and further looks have their payload built on each
    // call.
    if (known.size() < 16) {
        known.emplace_back();
        known.back().first.CopyLook(look);
        known.back().second = payload;
    }
    return payload;
}

} // namespace

// --- TDotsPayload ---

TDotsPayload::TDotsPayload(const TCustomGMMap* map, size_t count, size_t looks, size_t parts)
    : lookWidth_(PackedWidth(looks)), partWidth_(PackedWidth(parts)), coords_(*map, qsizetype(count)),
      look_(qsizetype(count) * lookWidth_), counts_(qsizetype(count)),
      titles_(qsizetype(count) * 4 * partWidth_)
{
}

// Texts are joined without separators and cut apart by length: "Mon" and "12" become "Mon12" with
// lengths 3 and 2, counted in UTF-16 units.
void TDotsPayload::AddPart(const QString& part)
{
    partTexts_ += part;
    partLengths_.PutUInt(quint32(part.size()), 4);
}

// Each call appends one row to every per-dot column, so the rows line up by position. parts holds
// numbers in AddPart order, not texts.
void TDotsPayload::Add(quint64 key, double lat, double lng, quint32 look, const quint32* parts, int partCount)
{
    runs_.Add(key);
    look_.PutUInt(look, lookWidth_);
    coords_.Add(lat, lng);
    // One byte per dot, which is why TGMDots::Add refuses titles of more than 255 parts.
    counts_.PutUInt(quint32(partCount), 1);
    for (int i = 0; i < partCount; ++i)
        titles_.PutUInt(parts[i], partWidth_);
}

QJsonObject TDotsPayload::Result() const
{
    QJsonObject dots{{"Looks", looks_},
                     {"LookWidth", lookWidth_},
                     {"Look", look_.Base64()},
                     {"KeyRuns", runs_.Result()},
                     {"PartTexts", partTexts_},
                     {"PartLengths", partLengths_.Base64()},
                     {"PartWidth", partWidth_},
                     {"PartCounts", counts_.Base64()},
                     {"TitleParts", titles_.Base64()}};
    coords_.PutInto(dots);
    return dots;
}

// --- TGMDots ---

TGMDots::TGMDots() : TGMCollectionBase(QStringLiteral("MakeMarker"), QStringLiteral("marker")) {}

const TGMDots::TDot& TGMDots::At(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception(OutOfBounds(index));
    return dots_[size_t(index)];
}

void TGMDots::Clear()
{
    TGMCollectionBase::Clear();
    dots_.clear();
    looks_.clear();
    lookPayloads_.clear();
    runs_.clear();
    parts_.clear();
    partOf_.clear();
    // The remembered indices point into parts_, which is now empty, and a freed text buffer's
    // address may be reused by another text.
    std::fill(std::begin(lastParts_), std::end(lastParts_), TLastPart{});
    titleParts_.clear();
}

int TGMDots::AddLook(const TCustomMarker& look)
{
    // An equal look is reused, so adding the same one twice returns the same index.
    for (size_t i = 0; i < looks_.size(); ++i)
        if (SameMarkerLook(looks_[i], look))
            return int(i);
    looks_.emplace_back();
    looks_.back().CopyLook(look);
    // Kept in step with looks_: the same index serves both.
    lookPayloads_.push_back(LookPayload(look));
    return int(looks_.size() - 1);
}

void TGMDots::Add(double lat, double lng, TDateTime time, int look, std::span<const QString* const> title)
{
    // Both checks come before any change, so a refused dot leaves the collection as it was.
    if (look < 0 || size_t(look) >= looks_.size())
        throw Exception(OutOfBounds(look));
    if (title.size() > 255)
        throw Exception(OutOfBounds(qint64(title.size())));
    for (size_t slot = 0; slot < title.size(); ++slot) {
        // Parts are recognised by the address of their buffer, not by their characters. Callers
        // should pass the same shared QString again, since equal text in another buffer is stored
        // a second time.
        const QChar* text = title[slot]->constData();
        // Dots in a row mostly share a part in the same place of their titles (their day, hour).
        if (slot < std::size(lastParts_) && lastParts_[slot].Text == text) {
            titleParts_.push_back(lastParts_[slot].Index);
            continue;
        }
        auto it = partOf_.constFind(text);
        if (it == partOf_.cend()) {
            // The copy shares the caller's buffer and keeps it alive, so its address cannot come
            // to mean a different text while it serves as a key.
            parts_.push_back(*title[slot]);
            it = partOf_.insert(parts_.back().constData(), quint32(parts_.size() - 1));
        }
        titleParts_.push_back(*it);
        if (slot < std::size(lastParts_))
            lastParts_[slot] = {text, *it};
    }
    const quint64 key = NewKeys(1);
    const int index = Count();
    // A new run starts only where the keys stop being consecutive. With a run at index 0 and key
    // 100, dot 3 with key 103 fits (100 + 3), while key 110 opens a run at index 3.
    if (runs_.empty() || runs_.back().Key + quint64(index - runs_.back().Index) != key)
        runs_.push_back({index, key});
    // The title parts are already appended, so the current size marks where this dot's title ends.
    dots_.push_back({lat, lng, time, quint32(titleParts_.size()), quint32(look)});
    if (CanSend()) {
        QJsonObject args{{"List", ListId()}, {"Kind", QStringLiteral("marker")}, {"Moves", QJsonArray{}},
                         {"Deleted", QJsonArray{}}};
        // Sends this dot alone; the earlier ones are not repeated.
        PutDots(args, index);
        Map()->Exec(QStringLiteral("UpdateObjects"), args);
    } else {
        SendWholeNextTime();
    }
}

TLatLng TGMDots::Position(int index) const
{
    const TDot& d = At(index);
    return {d.Lat, d.Lng};
}

UnicodeString TGMDots::Title(int index) const
{
    const quint32 end = At(index).TitleEnd;
    UnicodeString title;
    for (quint32 i = TitleBegin(index); i < end; ++i)
        title += parts_[titleParts_[i]];
    return title;
}

quint64 TGMDots::Key(int index) const
{
    // Called for its bounds check; once it passes, there is at least one run, and the first begins
    // at index 0.
    At(index);
    auto run = std::upper_bound(runs_.begin(), runs_.end(), index,
                                [](int i, const TKeyRun& r) { return i < r.Index; });
    // upper_bound finds the first run beginning after index, so the one before it contains the
    // dot. With runs at 0 (key 100) and 3 (key 110), index 4 gives 110 + 1 = 111.
    --run;
    return run->Key + quint64(index - run->Index);
}

int TGMDots::IndexOfKey(quint64 key) const
{
    for (size_t r = 0; r < runs_.size(); ++r) {
        // A run ends where the next begins, and the last one ends at the dot count.
        const int end = r + 1 < runs_.size() ? runs_[r + 1].Index : Count();
        // The first comparison guards the unsigned subtraction, which would wrap to a huge number
        // for a smaller key.
        if (key >= runs_[r].Key && key - runs_[r].Key < quint64(end - runs_[r].Index))
            return runs_[r].Index + int(key - runs_[r].Key);
    }
    return -1;
}

void TGMDots::ZoomToPoints(int maxZoom)
{
    if (!Map())
        return;
    // The page fits the bounds of the points: their corners are enough.
    bool any = false;
    TLatLng sw, ne;
    for (const TDot& d : dots_) {
        // Dots with a hidden look do not affect the zoom.
        if (!looks_[d.Look].Visible())
            continue;
        if (!any) {
            sw = ne = {d.Lat, d.Lng};
            any = true;
            continue;
        }
        sw = {std::min(sw.Lat, d.Lat), std::min(sw.Lng, d.Lng)};
        ne = {std::max(ne.Lat, d.Lat), std::max(ne.Lng, d.Lng)};
    }
    std::vector<TLatLng> corners;
    if (any) {
        corners.push_back(sw);
        // A single position is passed once; with no visible dot the list stays empty.
        if (!(ne == sw))
            corners.push_back(ne);
    }
    Map()->ZoomToPoints(corners, maxZoom);
}

void TGMDots::HandleKeyEvent(quint64 key, const QString& event, const TLatLng& where, bool control)
{
    const int index = IndexOfKey(key);
    // The key may belong to a dot that has since been cleared, so an unknown key is ignored.
    if (index < 0)
        return;
    TDotEvent* handler = nullptr;
    if (event == QLatin1String("click"))
        handler = &OnClick;
    else if (event == QLatin1String("rightclick"))
        handler = &OnRightClick;
    // Other events leave handler null, and a handler that was not assigned is skipped as well.
    if (handler && *handler)
        (*handler)(this, where, index, control);
}

void TGMDots::PutItems(QJsonObject& args, const std::vector<const TLinkedComponent*>&) const
{
    // Dots are not components, so the item list is ignored and everything from index 0 is sent.
    PutDots(args, 0);
}

void TGMDots::PutDots(QJsonObject& args, int from) const
{
    // Only the parts of these dots' titles, in the order they first appear.
    const quint32 first = TitleBegin(from), unused = ~quint32(0);
    // partAt translates a collection-wide part number into its place in this message. Parts 5, 2,
    // 5 give sent = {5, 2}, and the titles are written as 0, 1, 0. Small numbers can then be
    // packed into narrower columns.
    std::vector<quint32> partAt(parts_.size(), unused), sent;
    for (size_t i = first; i < titleParts_.size(); ++i)
        if (partAt[titleParts_[i]] == unused) {
            partAt[titleParts_[i]] = quint32(sent.size());
            sent.push_back(titleParts_[i]);
        }
    // The looks and parts are counted beforehand because the constructor fixes the column widths
    // from these counts.
    TDotsPayload payload(Map(), dots_.size() - size_t(from), looks_.size(), sent.size());
    // All looks go along even for a single dot, so look indices need no translation.
    for (const QJsonObject& look : lookPayloads_)
        payload.AddLook(look);
    for (quint32 part : sent)
        payload.AddPart(parts_[part]);
    size_t r = 0;
    // Finds the run that contains the first dot: with runs at 0 and 3, from = 4 stops at the
    // second.
    while (r + 1 < runs_.size() && runs_[r + 1].Index <= from)
        ++r;
    std::vector<quint32> title;
    for (int i = from; i < Count(); ++i) {
        // The dots are visited in order, so stepping at each run's start replaces a search per
        // dot.
        if (r + 1 < runs_.size() && runs_[r + 1].Index == i)
            ++r;
        const TDot& d = dots_[size_t(i)];
        title.clear();
        for (quint32 p = TitleBegin(i); p < d.TitleEnd; ++p)
            title.push_back(partAt[titleParts_[p]]);
        payload.Add(runs_[r].Key + quint64(i - runs_[r].Index), d.Lat, d.Lng, d.Look, title.data(),
                    int(title.size()));
    }
    // The usual item list stays empty, as the dots travel under their own name.
    args.insert(QStringLiteral("Items"), QJsonArray{});
    args.insert(QStringLiteral("Dots"), payload.Result());
}
