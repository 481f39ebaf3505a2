#pragma once
// The map component and the base of its collections. The map keeps the state of the web map
// (its mirrors of zoom, map type and bounds; the collections of map objects) in QtCore objects;
// the page is a thin view of them, reached through IMapPage. Every object is known to the page by
// a key that never changes, so removing one item never moves another on the page.
#include "platform/MapChannel.h"
#include "platform/Types.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

struct TLatLng {
    double Lat = 0;
    double Lng = 0;
    bool operator==(const TLatLng&) const = default;
};

struct TLatLngBounds {
    TLatLng SW;
    TLatLng NE;
    bool Valid = false;
    bool Contains(const TLatLng& p) const;
};

struct TGMSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const TGMSize&) const = default;
};

// Ordinals as they are stored in the registry.
enum TMapTypeId { mtHYBRID = 0, mtROADMAP = 1, mtSATELLITE = 2, mtTERRAIN = 3 };

// One base layer of the page, from a URL template with {z}, {x}, {y} (and optionally {s}).
struct TTileLayer {
    TMapTypeId MapType = mtROADMAP;
    UnicodeString Url;
    UnicodeString Attribution;
    int MaxZoom = 19;
};

// The base layers configured for this user: the values "TileUrlHybrid", "TileUrlRoadmap",
// "TileUrlSatellite", "TileUrlTerrain" and "TileAttribution" in the section "Map". The road map
// defaults to the public OpenStreetMap server; an empty or non-http(s) template gives no layer,
// and the page then draws on its plain background.
std::vector<TTileLayer> ReadTileLayers();
extern const UnicodeString DefaultTileUrl;

class TCustomGMMap;
class TGMCollectionBase;

class TLinkedComponent {
public:
    virtual ~TLinkedComponent() = default;
    int Tag = 0;
    // Position in its collection; -1 when it belongs to none.
    int Index() const;
    quint64 Key() const { return key_; }
    TGMCollectionBase* Collection() const { return collection_; }

protected:
    // Sends this item to the page; false when it was not sent (the collection then notes the change
    // for its next update). positionOnly: nothing but the position changed.
    bool SendSelf(bool positionOnly = false);

private:
    friend class TGMCollectionBase;
    TGMCollectionBase* collection_ = nullptr;
    quint64 key_ = 0;
};

class TGMCollectionBase {
public:
    TGMCollectionBase(const QString& pageFunction, const QString& kind);
    virtual ~TGMCollectionBase();
    TGMCollectionBase(const TGMCollectionBase&) = delete;
    TGMCollectionBase& operator=(const TGMCollectionBase&) = delete;

    TCustomGMMap* Map() const { return map_; }
    void SetMap(TCustomGMMap* map);
    // The collection's id in its map's list of linked components (stable while it is linked).
    int ListId() const { return listId_; }

    virtual int Count() const { return int(items_.size()); }
    void Delete(int index);
    virtual void Clear();

    // Off: changes stay here. Switching it on sends what changed meanwhile as one command, or the
    // whole collection when the page may not hold it (the page then holds exactly these items).
    bool AutoUpdate() const { return autoUpdate_; }
    void SetAutoUpdate(bool value);

    // The map is active, its page is ready, and this collection sends its changes.
    bool CanSend() const;

    TLinkedComponent* ItemByKey(quint64 key) const { return byKey_.value(key, nullptr); }
    int IndexOf(const TLinkedComponent* item) const;

    // The map replays every collection when its page becomes ready.
    bool SendAll();
    // Notes a change that could not be sent, for the next update.
    void NoteChange(const TLinkedComponent* item, bool positionOnly);
    // An event of the page about one of this collection's objects, already checked.
    virtual void HandleObjectEvent(int index, const QString& event, const TLatLng& where, bool control) {}
    // An event of the page about the object of this key; the item's HandleObjectEvent unless the
    // collection keeps its objects in a form of its own.
    virtual void HandleKeyEvent(quint64 key, const QString& event, const TLatLng& where, bool control);

protected:
    TLinkedComponent* AddItem(std::unique_ptr<TLinkedComponent> item);
    TLinkedComponent* ItemAt(int index) const;
    // whole: the item goes to the page as part of the whole collection.
    virtual QJsonObject Payload(const TLinkedComponent& item, bool whole) const = 0;
    // Puts the whole payloads of the items into a SyncObjects or UpdateObjects command: as "Items",
    // unless the collection has a more compact form of its own.
    virtual void PutItems(QJsonObject& args, const std::vector<const TLinkedComponent*>& items) const;
    // The position of an item whose position alone may travel in the compact form; false: never.
    virtual bool PositionOf(const TLinkedComponent& item, TLatLng& position) const { return false; }
    bool SendItem(TLinkedComponent* item, bool positionOnly = false);
    // The page may no longer hold what the collection holds: its next update sends it whole.
    void SendWholeNextTime();
    // Keys for objects that are not TLinkedComponent items, unique within the map.
    quint64 NewKeys(quint64 count);

private:
    friend class TLinkedComponent;
    friend class TCustomGMMap;
    QString function_;
    QString kind_;
    TCustomGMMap* map_ = nullptr;
    int listId_ = -1;
    bool autoUpdate_ = true;
    // The page holds this collection as it was at the last send; only then can changes go as a delta.
    bool synced_ = false;
    QHash<quint64, bool> dirty_; // key -> more than the position changed
    std::vector<quint64> deleted_;
    bool SendChanges();
    void Unsynced();
    std::vector<std::unique_ptr<TLinkedComponent>> items_;
    QHash<quint64, TLinkedComponent*> byKey_;
};

class TCustomGMMap : public IMapPageEvents {
public:
    TCustomGMMap();
    ~TCustomGMMap() override;
    TCustomGMMap(const TCustomGMMap&) = delete;
    TCustomGMMap& operator=(const TCustomGMMap&) = delete;

    // The browser control that shows the page (not owned).
    void SetWebBrowser(IMapPage* page);
    IMapPage* WebBrowser() const { return page_; }

    // True loads the page, false unloads it. Collections keep their items either way.
    bool Active() const { return active_; }
    void SetActive(bool value);
    // The map is active and its page has been prepared.
    bool PageLoaded() const { return active_ && pageReady_; }

    int Precision = 8;
    // The initial view; afterwards the mirrors follow the page.
    TLatLng RequiredCenter{55.76, 37.64};
    UnicodeString BackgroundColor = QStringLiteral("#ffffff");
    std::vector<TTileLayer> TileLayers;

    int GetZoom() const { return zoom_; }
    void SetZoom(int zoom);
    TMapTypeId GetMapType() const { return mapType_; }
    void SetMapType(TMapTypeId type);
    TLatLng GetCenter() const { return center_; }
    TLatLngBounds GetBounds() const { return bounds_; }
    // False while the page has not reported its bounds.
    bool MapLatLngBoundsContains(const TLatLng& point) const { return bounds_.Contains(point); }

    // Fits the view to the points without zooming in past maxZoom (-1: no cap). Sent when the page
    // is ready, else kept and sent (the last one) once it is.
    void ZoomToPoints(const std::vector<TLatLng>& points, int maxZoom);
    // 0 lifts the cap.
    void SetRealMaxZoom(int maxZoom);
    bool NeedChangeMaxZoom() const { return needChangeMaxZoom_; }

    // One page command; false when it was not sent (map inactive, page not ready).
    bool Exec(const QString& function, const QJsonValue& args);
    // A coordinate as the page gets it, cut to Precision decimals.
    double RoundCoord(double value) const;
    // 10 to the Precision (cut to 0..15).
    double CoordScale() const;

    std::function<void(TCustomGMMap* sender)> AfterPageLoaded;
    std::function<void(TCustomGMMap* sender, int newZoom)> OnZoomChanged;
    std::function<void(TCustomGMMap* sender, TMapTypeId newType)> OnMapTypeChanged;
    std::function<void(TCustomGMMap* sender, const TLatLngBounds& bounds)> OnBoundsChanged;
    std::function<void(TCustomGMMap* sender, const TLatLng& where)> OnClick;

    // Asks the page to answer once it has applied every command sent before; the answer carries the
    // page's clock (ms since the epoch); afterDrawing: once the browser has also drawn the result.
    // False when nothing could be sent.
    bool Ping(int token, bool afterDrawing = false);
    std::function<void(TCustomGMMap* sender, int token, double pageTimeMs)> OnPong;

    const std::vector<TGMCollectionBase*>& LinkedComponents() const { return linked_; }

    // IMapPageEvents
    void PageLoadStarted() override;
    void PageReady() override;
    void PageEvent(const QJsonObject& event) override;
    void PageDestroyed() override;

private:
    friend class TGMCollectionBase;
    int Link(TGMCollectionBase* collection);
    void Unlink(TGMCollectionBase* collection);
    quint64 NewKey() { return ++lastKey_; }
    // The first of count consecutive new keys.
    quint64 NewKeys(quint64 count)
    {
        const quint64 first = lastKey_ + 1;
        lastKey_ += count;
        return first;
    }
    QJsonObject InitArgs() const;
    void MapEventHandled();
    void HandleObjectEvent(const QJsonObject& event);

    IMapPage* page_ = nullptr;
    bool active_ = false;
    bool pageReady_ = false;
    int zoom_ = 10;
    TMapTypeId mapType_ = mtROADMAP;
    TLatLng center_;
    TLatLngBounds bounds_;
    bool needChangeMaxZoom_ = false;
    bool hasPendingZoom_ = false;
    QJsonArray pendingZoom_;
    std::vector<TGMCollectionBase*> linked_;
    int lastListId_ = 0;
    quint64 lastKey_ = 0;
};

// The numbers of the compact forms: unsigned integers and doubles, little-endian, one after the
// other; the page reads them from base64 without a number parser, and they are written without one.
class TPackedNumbers {
public:
    explicit TPackedNumbers(qsizetype reserve = 0) { bytes_.resize(reserve); }
    void PutUInt(quint32 value, int width);
    void PutDouble(double value);
    // 7 bits a byte, low first, the high bit set on all but the last.
    void PutVarUInt(quint64 value);
    QString Base64() const;

private:
    char* Room(qsizetype size);
    QByteArray bytes_;
    qsizetype used_ = 0;
};

// The width in bytes (1, 2 or 4) of unsigned numbers below limit.
int PackedWidth(quint64 limit);

// The coordinates of a compact form as the map rounds them for the page. Each rounded value is an
// integer count of 1/Scale degrees (Scale = 10 to the map's Precision); they go as "Scale" and
// "CoordInts": for each point lat then lng, the difference to the previous value of the same axis
// (the first from 0), zigzag-coded (0, -1, 1, -2... as 0, 1, 2, 3...) in base64 variable-length
// bytes of 7 bits each, low first, the high bit set on all but the last. A value the page's numbers
// cannot hold exactly (not finite, 2 to the 53 or more) sends them all as "Coords", doubles.
class TPackedCoords {
public:
    TPackedCoords(const TCustomGMMap& map, qsizetype points);
    void Add(double lat, double lng);
    void PutInto(QJsonObject& args) const;

private:
    void Put(double value, qint64& last);
    double scale_;
    TPackedNumbers ints_;
    std::vector<qint64> values_;  // what ints_ holds, for a change to doubles
    TPackedNumbers doubles_;
    qint64 lastLat_ = 0;
    qint64 lastLng_ = 0;
    bool exact_ = true;
};

// The keys of the items of a compact form as runs of consecutive keys: key, count, key, count...
class TKeyRuns {
public:
    void Add(quint64 key);
    QJsonArray Result() const;

private:
    QJsonArray runs_;
    quint64 key_ = 0;
    quint64 count_ = 0;
};

class TGMMap : public TCustomGMMap {
public:
    using TCustomGMMap::TCustomGMMap;
};

// A typed collection: items of one class, created by Add of the concrete collection.
template <class T>
class TGMCollection : public TGMCollectionBase {
public:
    using TGMCollectionBase::TGMCollectionBase;
    T* Items(int index) const { return static_cast<T*>(ItemAt(index)); }
    T* operator[](int index) const { return Items(index); }
};
