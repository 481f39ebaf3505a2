/*
 * Keeps a map and its collections of objects in step with a web page. Commands go out through
 * Exec, which drops them while the page isn't ready; the state survives in fields, and PageReady
 * replays it: the map first, then the linked collections, then a waiting zoom. A collection tracks
 * whether the page holds its items (synced_) and notes later changes in dirty_ and deleted_, so
 * that SendChanges can send just the differences. Events come back through PageEvent, which checks
 * their values before it changes state or calls handlers. The packing classes make the compact
 * number forms for large sets of points.
 */
#include "map/GMMap.h"

#include "link/Regutils.h"
#include "platform/Exception.h"

#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cmath>

const UnicodeString DefaultTileUrl = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");

namespace {

const UnicodeString MapSection = QStringLiteral("Map");

// The scheme may be in either letter case, but the placeholders must be in lower case: a template
// with {Z} is refused.
bool IsUsableTemplate(const UnicodeString& url)
{
    const bool web = url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
                     url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    return web && url.contains(QLatin1String("{z}")) && url.contains(QLatin1String("{x}")) &&
           url.contains(QLatin1String("{y}"));
}

// Refuses a missing field, a number given as text, and a value that isn't finite; out then keeps
// its old value.
bool ReadFinite(const QJsonObject& o, const char* name, double& out)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return false;
    out = v.toDouble();
    return true;
}

// Takes whole numbers within lo to hi, both included: 3.0 passes, 3.5 doesn't. The range is
// checked before the cast, because casting a double that doesn't fit qint64 is undefined.
bool ReadInt(const QJsonObject& o, const char* name, qint64 lo, qint64 hi, qint64& out)
{
    double d = 0;
    if (!ReadFinite(o, name, d) || d != std::floor(d) || d < double(lo) || d > double(hi))
        return false;
    out = qint64(d);
    return true;
}

bool ReadLatLng(const QJsonObject& o, TLatLng& out)
{
    // Longitude may go far past 180, so a point on a repeated copy of the world, such as 540, is
    // accepted. Both values are read before out is written, so a failure leaves it whole.
    double lat = 0, lng = 0;
    if (!ReadFinite(o, "lat", lat) || !ReadFinite(o, "lng", lng) || std::fabs(lat) > 90 || std::fabs(lng) > 1e4)
        return false;
    out = {lat, lng};
    return true;
}

} // namespace

std::vector<TTileLayer> ReadTileLayers()
{
    static const struct {
        TMapTypeId type;
        const char* name;
    } values[] = {{mtHYBRID, "TileUrlHybrid"},
                  {mtROADMAP, "TileUrlRoadmap"},
                  {mtSATELLITE, "TileUrlSatellite"},
                  {mtTERRAIN, "TileUrlTerrain"}};
    const UnicodeString attribution =
        ReadRegStr(MapSection, QStringLiteral("TileAttribution"), QStringLiteral("© OpenStreetMap contributors"));
    std::vector<TTileLayer> layers;
    // Only the roadmap type has a default address; another type without a setting gets no layer. A
    // roadmap setting that isn't usable drops that layer too, with no return to the default.
    for (const auto& v : values) {
        const UnicodeString url = ReadRegStr(MapSection, QLatin1String(v.name),
                                             v.type == mtROADMAP ? DefaultTileUrl : UnicodeString());
        if (IsUsableTemplate(url))
            layers.push_back({v.type, url, attribution, 19});
    }
    return layers;
}

// Points on the edges count as inside. Bounds that aren't Valid contain nothing.
bool TLatLngBounds::Contains(const TLatLng& p) const
{
    return Valid && p.Lat >= SW.Lat && p.Lat <= NE.Lat && p.Lng >= SW.Lng && p.Lng <= NE.Lng;
}

// ---------------------------------------------------------------------------------------------

int TLinkedComponent::Index() const
{
    return collection_ ? collection_->IndexOf(this) : -1;
}

bool TLinkedComponent::SendSelf(bool positionOnly)
{
    return collection_ && collection_->SendItem(this, positionOnly);
}

TGMCollectionBase::TGMCollectionBase(const QString& pageFunction, const QString& kind)
    : function_(pageFunction), kind_(kind)
{
}

// With a null map SetMap never reaches SendAll, so it needs no Payload from the derived class,
// which is already destroyed here.
TGMCollectionBase::~TGMCollectionBase()
{
    SetMap(nullptr);
}

void TGMCollectionBase::SetMap(TCustomGMMap* map)
{
    if (map == map_)
        return;
    // The old map must be told while listId_ still names the list there; Link gives a new number
    // below. If the new map's page isn't ready, SendAll does nothing and PageReady sends the items
    // later.
    if (map_) {
        if (CanSend())
            map_->Exec(QStringLiteral("DeleteObjects"), QJsonObject{{"List", listId_}});
        map_->Unlink(this);
    }
    map_ = map;
    listId_ = -1;
    Unsynced();
    if (map_) {
        listId_ = map_->Link(this);
        SendAll();
    }
}

bool TGMCollectionBase::CanSend() const
{
    return map_ && autoUpdate_ && map_->PageLoaded();
}

// A linear search, so Index() on every item of a long list costs quadratic time.
int TGMCollectionBase::IndexOf(const TLinkedComponent* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return int(i);
    return -1;
}

// Takes ownership and gives the key, but sends nothing; that is left to the caller. The raw
// pointer in byKey_ stays good when items_ grows, because only the unique_ptr moves, not the item.
TLinkedComponent* TGMCollectionBase::AddItem(std::unique_ptr<TLinkedComponent> item)
{
    item->collection_ = this;
    item->key_ = map_ ? map_->NewKey() : 0;
    if (!item->key_) {
        // Keys of a collection without a map only have to be unique within it.
        static quint64 unlinked = quint64(1) << 52;
        item->key_ = ++unlinked;
    }
    TLinkedComponent* raw = item.get();
    byKey_.insert(raw->key_, raw);
    items_.push_back(std::move(item));
    return raw;
}

TLinkedComponent* TGMCollectionBase::ItemAt(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return items_[size_t(index)].get();
}

// A bad index throws in ItemAt before anything has changed.
void TGMCollectionBase::Delete(int index)
{
    TLinkedComponent* item = ItemAt(index);
    if (CanSend()) {
        map_->Exec(QStringLiteral("DeleteObject"), QJsonObject{{"List", listId_}, {"Key", double(item->key_)}});
    } else if (synced_) {
        dirty_.remove(item->key_);
        deleted_.push_back(item->key_);
    }
    byKey_.remove(item->key_);
    items_.erase(items_.begin() + index);
}

void TGMCollectionBase::Clear()
{
    if (CanSend())
        map_->Exec(QStringLiteral("DeleteObjects"), QJsonObject{{"List", listId_}});
    // What follows goes whole: the page holds nothing of this collection, and a refill (a redrawn
    // track) notes no change per item.
    Unsynced();
    byKey_.clear();
    items_.clear();
}

// Switching off gathers changes, and switching on sends them in one command: 500 edited items make
// one UpdateObjects. The flag must be set before SendChanges, since CanSend reads it.
void TGMCollectionBase::SetAutoUpdate(bool value)
{
    if (value == autoUpdate_)
        return;
    autoUpdate_ = value;
    if (value)
        SendChanges();
}

// Marks the page's copy as void. The notes go too, as they are differences from a state the page
// no longer has.
void TGMCollectionBase::Unsynced()
{
    synced_ = false;
    dirty_.clear();
    deleted_.clear();
}

void TGMCollectionBase::SendWholeNextTime()
{
    Unsynced();
}

// Reserves a block of consecutive keys and returns the first. Without a map, a first call for 3
// gives 2^51+1 to 2^51+3.
quint64 TGMCollectionBase::NewKeys(quint64 count)
{
    if (map_)
        return map_->NewKeys(count);
    static quint64 unlinked = quint64(1) << 51;
    const quint64 first = unlinked + 1;
    unlinked += count;
    return first;
}

void TGMCollectionBase::HandleKeyEvent(quint64 key, const QString& event, const TLatLng& where, bool control)
{
    // A key with no item, such as one deleted while its event was under way, is ignored.
    if (TLinkedComponent* item = ItemByKey(key))
        HandleObjectEvent(IndexOf(item), event, where, control);
}

// The value in dirty_ is true when the whole item must go and false when its position is enough.
// It only ever rises: an edit followed by a move stays true, or the edit would be lost.
void TGMCollectionBase::NoteChange(const TLinkedComponent* item, bool positionOnly)
{
    if (!synced_)
        return;
    auto it = dirty_.find(item->key_);
    if (it == dirty_.end())
        dirty_.insert(item->key_, !positionOnly);
    else if (!positionOnly)
        it.value() = true;
}

bool TGMCollectionBase::SendChanges()
{
    if (!CanSend())
        return false;
    // Without a synced state there are no differences to send, so everything goes.
    if (!synced_)
        return SendAll();
    std::vector<const TLinkedComponent*> items;
    QJsonArray moves;
    TLatLng pos;
    // Walks items_ rather than dirty_, so the changed items go in list order.
    for (const auto& item : items_) {
        auto it = dirty_.constFind(item->key_);
        if (it == dirty_.cend())
            continue;
        // Moves is a flat list of key, latitude, longitude for each moved item, such as 7, 55.75,
        // 37.62. An item for which PositionOf gives no position goes whole instead.
        if (!it.value() && PositionOf(*item, pos)) {
            moves.append(double(item->key_));
            moves.append(map_->RoundCoord(pos.Lat));
            moves.append(map_->RoundCoord(pos.Lng));
            continue;
        }
        items.push_back(item.get());
    }
    QJsonArray deleted;
    for (quint64 key : deleted_)
        deleted.append(double(key));
    dirty_.clear();
    deleted_.clear();
    if (items.empty() && moves.isEmpty() && deleted.isEmpty())
        return true;
    QJsonObject args{{"List", listId_}, {"Kind", kind_}, {"Moves", moves}, {"Deleted", deleted}};
    PutItems(args, items);
    return map_->Exec(QStringLiteral("UpdateObjects"), args);
}

void TGMCollectionBase::PutItems(QJsonObject& args, const std::vector<const TLinkedComponent*>& items) const
{
    QJsonArray list;
    for (const TLinkedComponent* item : items) {
        // Asks for the payload with whole set, unlike SendItem; an info window then carries its
        // open state.
        QJsonObject p = Payload(*item, true);
        p.insert(QStringLiteral("Key"), double(item->key_));
        list.append(p);
    }
    args.insert(QStringLiteral("Items"), list);
}

// Sends one item at once, or notes the change when sending isn't possible. False therefore doesn't
// mean the change is lost: it is noted, or goes with the next whole send.
bool TGMCollectionBase::SendItem(TLinkedComponent* item, bool positionOnly)
{
    if (!CanSend()) {
        NoteChange(item, positionOnly);
        return false;
    }
    QJsonObject p = Payload(*item, false);
    p.insert(QStringLiteral("List"), listId_);
    p.insert(QStringLiteral("Key"), double(item->key_));
    return map_->Exec(function_, p);
}

bool TGMCollectionBase::SendAll()
{
    if (!CanSend())
        return false;
    std::vector<const TLinkedComponent*> items;
    items.reserve(items_.size());
    for (const auto& item : items_)
        items.push_back(item.get());
    QJsonObject args{{"List", listId_}, {"Kind", kind_}};
    PutItems(args, items);
    map_->Exec(QStringLiteral("SyncObjects"), args);
    // Unsynced clears the notes, which the whole send has covered, but also resets synced_, so the
    // flag must be set after it.
    Unsynced();
    synced_ = true;
    return true;
}

// ---------------------------------------------------------------------------------------------

TCustomGMMap::TCustomGMMap() : TileLayers(ReadTileLayers()) {}

TCustomGMMap::~TCustomGMMap()
{
    if (page_)
        page_->SetEvents(nullptr);
    // Collections may outlive the map. With map_ null, their own destructor finds nothing to leave
    // and doesn't touch the destroyed map.
    for (TGMCollectionBase* c : linked_) {
        c->map_ = nullptr;
        c->listId_ = -1;
    }
}

void TCustomGMMap::SetWebBrowser(IMapPage* page)
{
    if (page_ == page)
        return;
    if (page_)
        page_->SetEvents(nullptr);
    page_ = page;
    // The new page holds nothing yet, so all collections must go whole. Events are connected
    // before LoadPage, so that the report of readiness can't be missed.
    PageLoadStarted();
    if (page_) {
        page_->SetEvents(this);
        if (active_)
            page_->LoadPage();
    }
}

void TCustomGMMap::SetActive(bool value)
{
    if (value == active_)
        return;
    active_ = value;
    PageLoadStarted();
    // A zoom that waited for the former page state must not be applied after a later activation.
    hasPendingZoom_ = false;
    if (!page_)
        return;
    if (value)
        page_->LoadPage();
    else
        page_->UnloadPage();
}

// Doesn't queue: a command refused here is gone. Callers rely on InitArgs, SendAll or pendingZoom_
// to bring the state over later.
bool TCustomGMMap::Exec(const QString& function, const QJsonValue& args)
{
    if (!PageLoaded() || !page_ || !page_->IsPageReady())
        return false;
    page_->Post(function, args);
    return true;
}

double TCustomGMMap::CoordScale() const
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Precision outside 0 to 15 is clamped: -3 gives scale 1 and 20 gives 1e15.
    return powers[std::clamp(Precision, 0, 15)];
}

// With Precision 6, 55.7512446 becomes 55751244.6, rounds to 55751245 and gives 55.751245.
double TCustomGMMap::RoundCoord(double value) const
{
    const double scale = CoordScale();
    return std::round(value * scale) / scale;
}

// Hands out the next size bytes. The buffer at least doubles when full, so many small puts stay
// cheap: with 100 bytes used up, a request for 10 makes it 200. The pointer holds only until the
// next call, which may move the buffer.
char* TPackedNumbers::Room(qsizetype size)
{
    if (used_ + size > bytes_.size())
        bytes_.resize(std::max(used_ + size, 2 * bytes_.size()));
    char* at = bytes_.data() + used_;
    used_ += size;
    return at;
}

// Keeps just the low bytes that fit the width, so the width must suit the largest value;
// PackedWidth picks it.
void TPackedNumbers::PutUInt(quint32 value, int width)
{
    char* at = Room(width);
    if (width == 1)
        *at = char(value);
    else if (width == 2)
        qToLittleEndian(quint16(value), at);
    else
        qToLittleEndian(value, at);
}

void TPackedNumbers::PutDouble(double value)
{
    qToLittleEndian(value, Room(qsizetype(sizeof value)));
}

// Seven bits a byte, lowest first, with the top bit set on all but the last byte: 300 becomes 0xAC
// 0x02.
void TPackedNumbers::PutVarUInt(quint64 value)
{
    // 64 bits need at most ten groups of seven. The full room is taken first and the unused bytes
    // are given back at the end.
    char* at = Room(10);
    qsizetype n = 0;
    while (value >= 0x80) {
        at[n++] = char(0x80 | (value & 0x7F));
        value >>= 7;
    }
    at[n++] = char(value);
    used_ -= 10 - n;
}

QString TPackedNumbers::Base64() const
{
    // Wraps the used bytes without copying and leaves out the spare room behind them.
    return QString::fromLatin1(QByteArray::fromRawData(bytes_.constData(), used_).toBase64());
}

TPackedCoords::TPackedCoords(const TCustomGMMap& map, qsizetype points)
    : scale_(map.CoordScale()), ints_(points * 6)
{
}

// Packs the difference from the last value on the same axis, as near points give small numbers and
// so few bytes. With scale 1e6, 55.751244 followed by 55.751250 packs a difference of 6.
void TPackedCoords::Put(double value, qint64& last)
{
    // RoundCoord: the count of 1/Scale degrees divided by Scale.
    const double count = std::round(value * scale_);
    // From 2^53 on, a double can't hold every whole count, so the integer form is given up for the
    // whole set. At scale 1e15 a coordinate of 10 already gives 1e16 and causes this.
    if (exact_ && (!std::isfinite(count) || std::fabs(count) >= 9007199254740992.0)) {
        exact_ = false;
        // What was packed so far, as doubles.
        for (qint64 v : values_)
            doubles_.PutDouble(double(v) / scale_);
    }
    if (!exact_) {
        doubles_.PutDouble(count / scale_);
        return;
    }
    const qint64 v = qint64(count), d = v - last;
    last = v;
    values_.push_back(v);
    // Folds the sign into the lowest bit, so small negative differences stay short: 3 becomes 6
    // and -3 becomes 5. Adding 1 before negating avoids overflow at the lowest qint64.
    ints_.PutVarUInt(d >= 0 ? quint64(d) << 1 : (quint64(-(d + 1)) << 1) | 1);
}

void TPackedCoords::Add(double lat, double lng)
{
    Put(lat, lastLat_);
    Put(lng, lastLng_);
}

// The page gets one form or the other, told apart by the field names; Scale goes only with the
// integers.
void TPackedCoords::PutInto(QJsonObject& args) const
{
    if (exact_) {
        args.insert(QStringLiteral("Scale"), scale_);
        args.insert(QStringLiteral("CoordInts"), ints_.Base64());
    } else {
        args.insert(QStringLiteral("Coords"), doubles_.Base64());
    }
}

// The bytes needed for numbers below limit: 256 looks have indexes up to 255 and fit one byte,
// while 257 need two.
int PackedWidth(quint64 limit)
{
    return limit <= 0x100 ? 1 : limit <= 0x10000 ? 2 : 4;
}

// Keys 5, 6, 7, 9 give 5, 3, 9, 1. The run still growing stays in key_ and count_ until a key
// breaks it.
void TKeyRuns::Add(quint64 key)
{
    if (count_ && key == key_ + count_) {
        ++count_;
        return;
    }
    if (count_) {
        runs_.append(double(key_));
        runs_.append(double(count_));
    }
    key_ = key;
    count_ = 1;
}

QJsonArray TKeyRuns::Result() const
{
    // The open run is added to a copy, so more keys can be added after a call.
    QJsonArray runs = runs_;
    if (count_) {
        runs.append(double(key_));
        runs.append(double(count_));
    }
    return runs;
}

// zoom_ is kept even if the command is dropped, as InitArgs passes it when the page gets ready.
void TCustomGMMap::SetZoom(int zoom)
{
    zoom_ = zoom;
    Exec(QStringLiteral("SetZoom"), QJsonObject{{"Zoom", zoom}});
}

void TCustomGMMap::SetMapType(TMapTypeId type)
{
    mapType_ = type;
    Exec(QStringLiteral("SetMapType"), QJsonObject{{"MapType", int(type)}});
}

void TCustomGMMap::ZoomToPoints(const std::vector<TLatLng>& points, int maxZoom)
{
    QJsonArray list;
    for (const TLatLng& p : points)
        list.append(QJsonArray{RoundCoord(p.Lat), RoundCoord(p.Lng)});
    const QJsonArray args{list, maxZoom};
    if (maxZoom != -1)
        needChangeMaxZoom_ = true;
    if (Exec(QStringLiteral("MapZoomToPoints"), args))
        return;
    // Only an active map keeps a fit for PageReady, and just the latest one: a second call
    // replaces the first.
    if (active_) {
        hasPendingZoom_ = true;
        pendingZoom_ = args;
    }
}

bool TCustomGMMap::Ping(int token, bool afterDrawing)
{
    return Exec(QStringLiteral("Ping"), QJsonObject{{"Token", token}, {"Frame", afterDrawing}});
}

void TCustomGMMap::SetRealMaxZoom(int maxZoom)
{
    Exec(QStringLiteral("SetRealMaxZoom"), QJsonArray{maxZoom});
}

QJsonObject TCustomGMMap::InitArgs() const
{
    static const char* names[] = {"Гибрид", "Карта", "Спутник", "Рельеф"};
    QJsonArray tiles;
    for (const TTileLayer& t : TileLayers) {
        // Checked again here, so an unusable entry that didn't come from ReadTileLayers is skipped
        // too.
        if (!IsUsableTemplate(t.Url))
            continue;
        tiles.append(QJsonObject{{"MapType", int(t.MapType)},
                                 {"Name", QString::fromUtf8(names[int(t.MapType) & 3])},
                                 {"Url", t.Url},
                                 {"Attribution", t.Attribution},
                                 {"MaxZoom", t.MaxZoom}});
    }
    return QJsonObject{{"Lat", RoundCoord(RequiredCenter.Lat)}, {"Lng", RoundCoord(RequiredCenter.Lng)},
                       {"Zoom", zoom_}, {"MapType", int(mapType_)},
                       {"Background", BackgroundColor}, {"Tiles", tiles}};
}

// Numbers start at 1 and aren't reused, so a late event for a list that has left can't reach a
// newer collection.
int TCustomGMMap::Link(TGMCollectionBase* collection)
{
    linked_.push_back(collection);
    return ++lastListId_;
}

void TCustomGMMap::Unlink(TGMCollectionBase* collection)
{
    linked_.erase(std::remove(linked_.begin(), linked_.end(), collection), linked_.end());
}

void TCustomGMMap::PageLoadStarted()
{
    pageReady_ = false;
    for (TGMCollectionBase* c : linked_)
        c->Unsynced();
}

void TCustomGMMap::PageDestroyed()
{
    // Comes with page_ cleared, so nothing more is called on a page that is going away.
    PageLoadStarted();
    page_ = nullptr;
}

void TCustomGMMap::PageReady()
{
    // A page that reports ready after the map was switched off is ignored.
    if (!active_ || !page_)
        return;
    pageReady_ = true;
    center_ = RequiredCenter;
    // Must come first: the objects and the zoom that follow need a map on the page.
    page_->Post(QStringLiteral("CreateMap"), InitArgs());
    // A window that drew before its page had loaded (the report map) loses nothing.
    for (TGMCollectionBase* c : std::vector<TGMCollectionBase*>(linked_))
        c->SendAll();
    if (hasPendingZoom_) {
        hasPendingZoom_ = false;
        Exec(QStringLiteral("MapZoomToPoints"), pendingZoom_);
    }
    if (AfterPageLoaded)
        AfterPageLoaded(this);
}

void TCustomGMMap::MapEventHandled()
{
    // A capped fit lifts its cap at the next event of the map itself.
    if (needChangeMaxZoom_)
        SetRealMaxZoom(0);
}

void TCustomGMMap::PageEvent(const QJsonObject& event)
{
    if (!PageLoaded())
        return;
    const QString type = event.value(QLatin1String("type")).toString();
    if (type == QLatin1String("object")) {
        HandleObjectEvent(event);
        return;
    }
    if (type == QLatin1String("view")) {
        qint64 zoom = 0;
        double s = 0, w = 0, n = 0, e = 0;
        TLatLng centre;
        // One bad field drops the whole event, so centre, bounds and zoom never come from
        // different views.
        if (!ReadInt(event, "zoom", 0, 30, zoom) || !ReadFinite(event, "south", s) ||
            !ReadFinite(event, "west", w) || !ReadFinite(event, "north", n) || !ReadFinite(event, "east", e) ||
            !ReadLatLng(event, centre) || s > n || w > e)
            return;
        center_ = centre;
        bounds_ = {{s, w}, {n, e}, true};
        // Compared before zoom_ is overwritten. After SetZoom(12), a view event with zoom 12 calls
        // only OnBoundsChanged, because zoom_ was already 12.
        const bool zoomChanged = int(zoom) != zoom_;
        zoom_ = int(zoom);
        MapEventHandled();
        if (zoomChanged && OnZoomChanged)
            OnZoomChanged(this, zoom_);
        if (OnBoundsChanged)
            OnBoundsChanged(this, bounds_);
    } else if (type == QLatin1String("maptype")) {
        qint64 t = 0;
        if (!ReadInt(event, "mapType", 0, 3, t))
            return;
        mapType_ = TMapTypeId(t);
        MapEventHandled();
        if (OnMapTypeChanged)
            OnMapTypeChanged(this, mapType_);
    } else if (type == QLatin1String("pong")) {
        qint64 token = 0;
        double time = 0;
        if (ReadInt(event, "token", INT_MIN, INT_MAX, token) && ReadFinite(event, "time", time) && OnPong)
            OnPong(this, int(token), time);
    } else if (type == QLatin1String("click")) {
        TLatLng where;
        if (!ReadLatLng(event, where))
            return;
        MapEventHandled();
        if (OnClick)
            OnClick(this, where);
    }
}

void TCustomGMMap::HandleObjectEvent(const QJsonObject& event)
{
    qint64 list = 0, key = 0;
    TLatLng where;
    // The list must be a number that Link has given out. The key limit is 2^53, up to which
    // doubles hold keys exactly.
    if (!ReadInt(event, "list", 1, lastListId_, list) || !ReadInt(event, "key", 1, qint64(1) << 53, key) ||
        !ReadLatLng(event, where))
        return;
    const QString name = event.value(QLatin1String("event")).toString();
    const bool control = event.value(QLatin1String("ctrl")).toBool(false);
    for (TGMCollectionBase* c : linked_) {
        if (c->listId_ != int(list))
            continue;
        c->HandleKeyEvent(quint64(key), name, where, control);
        // Leaves at once, because the handler may have linked or unlinked collections and so made
        // this loop's iterators invalid.
        return;
    }
}
