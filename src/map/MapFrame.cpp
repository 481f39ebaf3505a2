/*
 * Shows vehicles on a web map and keeps them in step with the vehicle table. Opening the frame
 * activates the map and gives each listed vehicle a marker and a closed info window; selecting a
 * vehicle adds a circle and opens its window. Table changes arrive through OnDataChange, which
 * updates, moves or removes these items. The vehicle code in an item's Tag ties marker, window and
 * circle together. Until the page has loaded, activations wait in pending_, and a timer replays
 * them afterwards.
 */
#include "map/MapFrame.h"

#include "data/Clientdata.h"
#include "data/Clientgadget.h"
#include "data/Genericdata.h"
#include "domain/Dictionary.h"
#include "domain/Vehicle.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "map/Gmlibhelper.h"
#include "map/Maphelper.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/MapView.h"
#include "platform/Notice.h"
#include "platform/Splash.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr TTblId VehicleTableId = tiVehicle;
// These are the change bits ApplyChange tests: 32 for list membership, 1 for the texts and icon, 4
// for the position. A bit added there has to be added here too.
constexpr int VehicleMask = 1 | 4 | 32;
// OnDataChange ignores changes that carry this code.
constexpr int32_t SystemObject = -100;
constexpr TColor SelectionColor = 2105552;

const UnicodeString MapFailText = QStringLiteral("Произошла ошибка при работе с картой");
const UnicodeString OpenFailText = QStringLiteral("Невозможно открыть карту");

UnicodeString VehicleTitle(const TVehicle& v)
{
    UnicodeString title = FromCp1251(v.AUTO_REG_NUMBER);
    if (v.CODE_AUTO_MODEL != 0)
        title += QStringLiteral(", ") + GetAutoModelText(v.CODE_AUTO_MODEL, QStringLiteral(" "));
    return title;
}

// The category stays empty when the vehicle has no model or the model table is absent, and
// GetVehicleIconFile then chooses by the empty text. applicationDirPath() ends without a separator
// and none is added here, so the returned file name has to bring its own.
UnicodeString VehicleIcon(const TVehicle& v)
{
    UnicodeString category;
    if (v.CODE_AUTO_MODEL != 0 && TGenericData::TblDAutoModel)
        category = TGenericData::TblDAutoModel->GetCategory(v.CODE_AUTO_MODEL);
    return QCoreApplication::applicationDirPath() + GetVehicleIconFile(category, false);
}

// X of the point is the latitude and Y the longitude, the order in which the marker, window and
// polyline calls take them.
TMoveItem LastPoint(int code)
{
    TMoveItem item;
    TGenericData::TblVehicle->GetLastGPSData(code, item);
    return item;
}

} // namespace

TFrMap::TFrMap(QObject* owner, IMapPage* page, const QString& name)
    : TFrame(owner, qobject_cast<QWidget*>(owner), name)
{
    resize(631, 567);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Browser is set in both cases, so the layout and ShowMapState need not tell them apart. Only
    // the frame's own TMapView passes the cast in Open.
    if (page) {
        page_ = page;
        Browser = new QWidget(this);
    } else {
        auto* view = new TMapView(this);
        page_ = view;
        Browser = view;
    }
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->setFocusPolicy(Qt::ClickFocus);
    PnNoMap = new QLabel(QStringLiteral("В данный момент карта недоступна"), this);
    PnNoMap->setObjectName(QStringLiteral("PnNoMap"));
    PnNoMap->setTextFormat(Qt::PlainText);
    PnNoMap->setAlignment(Qt::AlignCenter);
    PnNoMap->setFont(MakeFont(QStringLiteral("Tahoma"), -13));
    PnNoMap->setVisible(false);
    layout->addWidget(Browser);
    layout->addWidget(PnNoMap);

    TmCheck = new QTimer(this);
    TmCheck->setObjectName(QStringLiteral("TmCheck"));
    TmCheck->setInterval(500);
    connect(TmCheck, &QTimer::timeout, this, &TFrMap::TmCheckTimer);

    // The handlers are in place before Map gets its page below, so an event raised while
    // connecting already finds them.
    Map.AfterPageLoaded = [this](TCustomGMMap*) { MapAfterPageLoaded(); };
    Map.OnZoomChanged = [this](TCustomGMMap*, int zoom) { MapZoomChanged(zoom); };
    GmVehicles.OnClick = [this](TGMMarker*, const TLatLng&, int, TMarker* m, bool control) {
        GmVehiclesClick(m, control);
    };
    GmVehicles.OnRightClick = [this](TGMMarker*, const TLatLng&, int, TMarker* m, bool control) {
        GmVehiclesRightClick(m, control);
    };
    // A failure here leaves the frame alive but perhaps half set up, which is why other methods
    // test tracks_ for null and the destructor tests registered_.
    try {
        SetAlign(this, alClient);
        TCViewer::RegisterViewer(VehicleTableId, this, VehicleMask, 0);
        registered_ = true;
        tracks_ = std::make_unique<TMapTrack>(&Map);
        Map.SetWebBrowser(page_);
        Map.TileLayers = ReadTileLayers();
        GmVehicles.SetMap(&Map);
        GmVehicleInfo.SetMap(&Map);
        GmSelCircles.SetMap(&Map);
        Map.SetZoom(ReadRegInt(RegSection(), objectName() + QStringLiteral("Zoom"), 10));
        const int type = ReadRegInt(RegSection(), objectName() + QStringLiteral("MapType"), 1);
        // A stored number outside mtHYBRID to mtTERRAIN falls back to mtROADMAP before it can be
        // cast to an enum value that does not exist.
        Map.SetMapType(type >= mtHYBRID && type <= mtTERRAIN ? TMapTypeId(type) : mtROADMAP);
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        ShowNotice(QStringLiteral("Невозможно создать карту"), IDI_HAND);
    }
    ShowMapState();
}

// Takes the frame down in order: zoom and map type are stored while Map still holds them, the
// viewer is deregistered before the items go so that no table change meets a half-dismantled map,
// and the tracks, which point to Map, are released before the map is closed and loses its page.
// Each try block keeps an exception from leaving the destructor.
TFrMap::~TFrMap()
{
    try {
        WriteRegInt(RegSection(), objectName() + QStringLiteral("Zoom"), Map.GetZoom());
        WriteRegInt(RegSection(), objectName() + QStringLiteral("MapType"), int(Map.GetMapType()));
    } catch (...) {
    }
    if (registered_)
        TCViewer::DeregisterViewer(VehicleTableId, this);
    TmCheck->stop();
    try {
        tracks_.reset();
        GmVehicleInfo.SetMap(nullptr);
        GmSelCircles.SetMap(nullptr);
        GmVehicles.SetMap(nullptr);
        Map.SetActive(false);
        Map.SetWebBrowser(nullptr);
    } catch (...) {
    }
    pending_.clear();
}

// Settings are kept under the owner's name, with the frame's own name as key prefix, so two
// differently named frames of one owner do not overwrite each other.
UnicodeString TFrMap::RegSection() const
{
    return ComponentName(GetOwner(this));
}

void TFrMap::resizeEvent(QResizeEvent* event)
{
    TFrame::resizeEvent(event);
    FrameResize();
}

// Setting the present state again does nothing. As a failed Open leaves active_ false, a later
// SetActive(true) tries once more.
void TFrMap::SetActive(bool value)
{
    if (value == active_)
        return;
    if (value)
        Open();
    else
        Close();
}

// The cache purge is forced, so it happens at each opening and not just the first of the process.
// The vehicles are loaded only after the map is active, and the final ShowMapState brings back the
// label if anything failed.
void TFrMap::Open()
{
    TSplash splash(QStringLiteral("Открываю карту..."), 0);
    try {
        // The browser's cache belongs to the frame's own browser; a page given from outside has none.
        if (qobject_cast<TMapView*>(Browser))
            ClearGoogleTempFiles(true);
        Map.SetActive(true);
        active_ = true;
        LoadVehicles();
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        active_ = false;
        ShowNotice(OpenFailText, IDI_HAND);
    }
    ShowMapState();
}

void TFrMap::Close()
{
    TSplash splash(QStringLiteral("Закрываю карту..."), 0);
    try {
        HideTracks();
        ClearVehicles();
        // Back to "not loaded": the next page's load event is accepted again, and activations made
        // before it are queued.
        pageReady_ = 0;
        TmCheck->stop();
        Map.SetActive(false);
    } catch (...) {
    }
    // Set outside the try block, so the frame counts as closed even when one of the steps above
    // raised.
    active_ = false;
    ShowMapState();
}

void TFrMap::ShowMapState()
{
    PnNoMap->setVisible(!active_);
    Browser->setVisible(active_);
}

// Closing comes before the notice, so handlers that run while the notice is shown return at their
// active_ test. Callers may find the map closed when a nested call returns, hence their second
// look at active_.
void TFrMap::MapError()
{
    SetActive(false);
    ShowNotice(MapFailText, IDI_HAND);
}

// Repeated load events are ignored until Close resets the mark. The waiting activations are not
// replayed here but when the timer fires, 500 ms later.
void TFrMap::MapAfterPageLoaded()
{
    if (pageReady_ == 1)
        return;
    // The page makes its map itself once it is ready, with its body kept from scrolling.
    pageReady_ = 1;
    TmCheck->start();
}

void TFrMap::TmCheckTimer()
{
    // The timer repeats by nature; stopping it here makes it fire once per page load.
    TmCheck->stop();
    if (pending_.empty())
        return;
    // The loop walks a local set, so pending_ may change while vehicles are activated. The clear()
    // is needed because a moved-from set has no guaranteed content.
    const std::set<int32_t> codes = std::move(pending_);
    pending_.clear();
    // Replayed without notification: OnActivate is not called for an activation that had to wait.
    for (int32_t code : codes)
        ActivateVehicle(code, false, true);
    KeepActiveInView();
}

// Fills the map from the table's code list, replacing the vehicles already there. Marker updates
// are held back until the loop ends, so the page gets them together. Aborting keeps the vehicles
// added so far.
void TFrMap::LoadVehicles()
{
    if (!TCData::ModeServer() || !ShowVehicles || !TGenericData::TblVehicle)
        return;
    TSplash splash(QStringLiteral("Добавление объектов на карту..."), sfAbortButton | sfProgressBar);
    splash.SetProgress(0);
    GmVehicles.SetAutoUpdate(false);
    ClearVehicles();
    TCodes codes;
    TGenericData::TblVehicle->GetCodes(&codes, false);
    int done = 0;
    for (int32_t code : codes) {
        try {
            AddVehicle(code);
        } catch (...) {
            // One vehicle the map cannot show does not keep the others off it.
            SaveExceptionPtr(std::current_exception());
        }
        ++done;
        if (splash.CheckAbort(caoSplashOnly)) {
            splash.Hide();
            break;
        }
        // Whole percent, rounded down: 3 of 8 codes give 300 / 8 = 37. The size cannot be zero
        // inside the loop.
        splash.SetProgress(done * 100 / int(codes.size()));
    }
    GmVehicles.SetAutoUpdate(true);
}

// The position is left alone; it follows change bit 4 in ApplyChange.
void TFrMap::SetVehicleLook(TMarker* m, const TVehicle& v)
{
    m->SetTitle(VehicleTitle(v));
    m->SetIcon(VehicleIcon(v));
}

// Returns true only when it made a marker; a deleted vehicle or one already on the map gives
// false. An info window still carrying the code is reused instead of doubled.
bool TFrMap::AddVehicle(int code)
{
    const TVehicle* v = TGenericData::TblVehicle->GetRecSafe(code);
    if (v->Deleted || FindVehicleMarker(code))
        return false;
    const TMoveItem p = LastPoint(code);
    // The texts first: a vehicle whose texts fail gets no half-made marker.
    const UnicodeString title = VehicleTitle(*v);
    const UnicodeString icon = VehicleIcon(*v);
    const UnicodeString html = GetVehicleInfoHtml(*v);
    TMarker* m = GmVehicles.Add(p.X, p.Y, title);
    m->Tag = code;
    m->SetMarkerType(mtStandard);
    m->SetClickable(true);
    m->SetDraggable(false);
    m->SetOptimized(true);
    m->Active = false;
    m->SetIcon(icon);
    m->SetOffsetX(18);
    m->SetOffsetY(18);
    // A zero in either coordinate counts as no position, so a point like (55.7, 0) stays hidden as
    // well. ActivateVehicle passes over hidden markers, and the first position change makes the
    // marker visible.
    m->SetVisible(p.X != 0 && p.Y != 0);
    TInfoWindow* w = FindVehicleInfo(code);
    const bool made = !w;
    if (w)
        w->SetPosition(m->Position());
    else
        w = GmVehicleInfo.Add(p.X, p.Y, QString());
    w->AutoOpen = false;
    // A new window opens as it is added; the vehicle is not selected yet.
    if (made && w->IsVisible())
        w->SetVisible(false);
    // Several vehicles can be selected together, so opening one window must not close the others.
    w->SetCloseOtherBeforeOpen(false);
    // Lifts the window 18 pixels, so that it stands above the vehicle's point instead of on it.
    w->SetPixelOffset({0, -18});
    w->Tag = code;
    // Opening a window does not scroll the map; moving the view is left to KeepActiveInView.
    w->SetDisableAutoPan(true);
    // Finds the window by its Tag, so the Tag has to be set before this call.
    SetVehicleInfoHtml(code, html);
    return true;
}

void TFrMap::SetVehicleInfoHtml(int code, const UnicodeString& html)
{
    if (TInfoWindow* w = FindVehicleInfo(code)) {
        w->SetHTMLContent(html);
        // The width limit allows 9 pixels per character, markup included: 40 characters of HTML
        // give 360.
        w->SetMaxWidth(9 * int(html.length()));
    }
}

// The remembered keys stay behind; FindByTag drops each one when it no longer leads to an item
// with the wanted code.
void TFrMap::ClearVehicles()
{
    try {
        GmVehicleInfo.Clear();
        GmVehicles.Clear();
    } catch (...) {
    }
}

// Showing a window that already counts as visible is meant: the page may have closed it without
// the collection knowing.
void TFrMap::RefreshVisibleInfo()
{
    for (int i = 0; i < GmVehicleInfo.Count(); ++i)
        if (GmVehicleInfo[i]->IsVisible())
            GmVehicleInfo[i]->SetVisible(true);
}

TLinkedComponent* TFrMap::FindByTag(const TGMCollectionBase& list, QHash<int, quint64>& keys, int code) const
{
    // 5,000 vehicles each moving once a second must not walk the collections every time.
    auto it = keys.constFind(code);
    if (it != keys.cend()) {
        // A key alone proves nothing, since its item may have been deleted or given another Tag. A
        // stale key is forgotten, and the null result sends the caller to WalkByTag.
        TLinkedComponent* item = list.ItemByKey(it.value());
        if (item && item->Tag == code)
            return item;
        keys.remove(code);
    }
    return nullptr;
}

template <class C>
static auto* WalkByTag(const C& list, int code)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]->Tag == code)
            return list[i];
    // The cast gives both returns the same pointer type, which the deduced return type requires.
    return static_cast<decltype(list[0])>(nullptr);
}

// A walk that succeeds is remembered for the next call. A miss is not, so asking for a vehicle
// without a marker walks the whole collection each time.
TMarker* TFrMap::FindVehicleMarker(int code) const
{
    if (auto* m = static_cast<TMarker*>(FindByTag(GmVehicles, markerKeys_, code)))
        return m;
    TMarker* m = WalkByTag(GmVehicles, code);
    if (m)
        markerKeys_.insert(code, m->Key());
    return m;
}

TCircle* TFrMap::FindSelCircle(int code) const
{
    if (auto* c = static_cast<TCircle*>(FindByTag(GmSelCircles, circleKeys_, code)))
        return c;
    TCircle* c = WalkByTag(GmSelCircles, code);
    if (c)
        circleKeys_.insert(code, c->Key());
    return c;
}

TInfoWindow* TFrMap::FindVehicleInfo(int code) const
{
    if (auto* w = static_cast<TInfoWindow*>(FindByTag(GmVehicleInfo, infoKeys_, code)))
        return w;
    TInfoWindow* w = WalkByTag(GmVehicleInfo, code);
    if (w)
        infoKeys_.insert(code, w->Key());
    return w;
}

// Reuses the vehicle's circle if there is one, perhaps hidden by HideSelection, and sets its look
// and place anew. Without a marker there is no centre, so nothing is drawn.
void TFrMap::ShowSelection(int code)
{
    TMarker* m = FindVehicleMarker(code);
    if (!m)
        return;
    TCircle* c = FindSelCircle(code);
    if (!c)
        c = GmSelCircles.Add();
    // The zoom is raised to at least 0 before the cast: -1 would turn into 4294967295 as unsigned.
    const double radius = ZoomToRadius(unsigned(std::max(0, Map.GetZoom())));
    c->SetCenter(m->Position());
    c->SetRadius(radius);
    TAutoResize a;
    a.Active = false;
    a.Circular = false;
    a.Min = a.Max = int(radius);
    a.Step = 10;
    a.Speed = 50;
    c->SetAutoResize(a);
    c->Tag = code;
    c->SetFillColor(SelectionColor);
    c->SetStrokeColor(SelectionColor);
    c->SetClickable(true);
    c->SetFillOpacity(0.1);
    c->SetStrokeOpacity(0.7);
    c->SetVisible(true);
}

// The circle is only hidden, ready for ShowSelection to use again; DeactivateAll deletes the
// circles instead.
void TFrMap::HideSelection(int code)
{
    if (TCircle* c = FindSelCircle(code))
        c->SetVisible(false);
}

// Moves the view when a selected, visible marker lies outside it. The first such marker is enough,
// because ZoomToPoints works on the collection. While tracks_ is not empty the view is left as it
// is. Errors are dropped here, so a failed view change does not close the map.
void TFrMap::KeepActiveInView()
{
    try {
        if (pageReady_ == 0 || !tracks_ || !tracks_->Empty())
            return;
        for (int i = 0; i < GmVehicles.Count(); ++i) {
            const TMarker* m = GmVehicles[i];
            if (m->Active && m->Visible() && !Map.MapLatLngBoundsContains(m->Position())) {
                GmVehicles.ZoomToPoints(true, Map.GetZoom());
                return;
            }
        }
    } catch (...) {
    }
}

// Selects a vehicle: circle, info window, callback, then the marker's Active flag, so OnActivate
// still sees the marker as inactive. Before the page has loaded, the code is only queued. A
// vehicle without a visible marker is ignored and not reported.
void TFrMap::ActivateVehicle(int code, bool notify, bool keepInView)
{
    if (!active_ || code <= 0)
        return;
    try {
        if (pageReady_ == 0) {
            pending_.insert(code);
            return;
        }
        TMarker* m = FindVehicleMarker(code);
        if (!m || !m->Visible())
            return;
        ShowSelection(code);
        if (TInfoWindow* w = FindVehicleInfo(code)) {
            // Position changes skip closed windows, so the window is brought to its marker before
            // it opens.
            w->SetPosition(m->Position());
            w->SetVisible(true);
        }
        if (notify && OnActivate)
            OnActivate(this, code);
        m->Active = true;
        if (keepInView)
            KeepActiveInView();
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        MapError();
    }
}

// Before the page has loaded, this only takes the code out of the queue, and no callback runs.
// Afterwards OnDeactivate is called even if the vehicle has no marker.
void TFrMap::DeactivateVehicle(int code, bool notify)
{
    if (!active_ || code <= 0)
        return;
    try {
        if (pageReady_ == 0) {
            pending_.erase(code);
            return;
        }
        HideSelection(code);
        if (TInfoWindow* w = FindVehicleInfo(code))
            w->SetVisible(false);
        if (notify && OnDeactivate)
            OnDeactivate(this, code);
        TMarker* m = FindVehicleMarker(code);
        if (m && m->Visible()) {
            m->Active = false;
            KeepActiveInView();
        }
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        MapError();
    }
}

// Unlike the single calls, it does not wait for the page: it also cancels activations still
// queued, and listeners get one OnDeactivateAll rather than a call per vehicle.
void TFrMap::DeactivateAll(bool notify)
{
    if (!active_)
        return;
    try {
        GmSelCircles.Clear();
        for (int i = 0; i < GmVehicleInfo.Count(); ++i)
            if (GmVehicleInfo[i]->IsVisible())
                GmVehicleInfo[i]->SetVisible(false);
        for (int i = 0; i < GmVehicles.Count(); ++i)
            GmVehicles[i]->Active = false;
        if (notify && OnDeactivateAll)
            OnDeactivateAll(this);
        pending_.clear();
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        MapError();
    }
}

// With vehicles A and B selected, a plain click on A clears both, while a click on A with Ctrl
// leaves B. With only B selected, a plain click on A leaves just A.
void TFrMap::GmVehiclesClick(TMarker* marker, bool control)
{
    if (!active_ || !marker)
        return;
    try {
        const int code = marker->Tag;
        // Ctrl counts if either the page's event or the keyboard reports it.
        control = control || (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
        // Read before DeactivateAll, which resets the flag that decides whether the clicked
        // vehicle is selected again.
        const bool selected = marker->Active;
        if (control) {
            if (selected)
                DeactivateVehicle(code, true);
            else
                ActivateVehicle(code, true, true);
        } else {
            DeactivateAll(true);
            if (!selected)
                ActivateVehicle(code, true, true);
        }
        // The page closed every info window on the click: those believed open are opened again.
        if (active_)
            RefreshVisibleInfo();
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        MapError();
    }
}

// An unselected vehicle is first selected by the rules of a left click; a selected one leaves the
// selection unchanged. Without a PopupMenu the click does nothing.
void TFrMap::GmVehiclesRightClick(TMarker* marker, bool control)
{
    if (!active_ || !PopupMenu || !marker)
        return;
    try {
        // Taken first, so the menu opens where the click was even if the pointer moves during the
        // selection.
        const QPoint at = QCursor::pos();
        PopupMenu->setProperty("Tag", marker->Tag);
        if (!marker->Active)
            GmVehiclesClick(marker, control);
        if (active_)
            PopupMenu->popup(at);
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        MapError();
    }
}

// Gives the circles the radius for the new zoom, hidden ones included, and centres each on its
// marker. The radius is cut to whole units, so 152.7 becomes 152, the same number as the Max of
// the resize settings.
void TFrMap::MapZoomChanged(int newZoom)
{
    if (!active_)
        return;
    try {
        const double radius = int(ZoomToRadius(unsigned(std::max(0, newZoom))));
        for (int i = 0; i < GmSelCircles.Count(); ++i) {
            TCircle* c = GmSelCircles[i];
            c->SetRadius(radius);
            TAutoResize a = c->AutoResize();
            a.Max = int(radius);
            c->SetAutoResize(a);
            if (const TMarker* m = FindVehicleMarker(c->Tag))
                c->SetCenter(m->Position());
        }
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        MapError();
    }
}

// A smaller frame may push a selected vehicle out of view.
void TFrMap::FrameResize()
{
    KeepActiveInView();
}

// A track already drawn for the code is replaced. An empty list clears the old track, draws
// nothing and still returns true.
bool TFrMap::ShowTrack(int code, const TMoveList* moves)
{
    if (!active_ || !moves)
        return false;
    return tracks_->ShowTrack(code, moves);
}

void TFrMap::HideTracks()
{
    if (tracks_)
        tracks_->HideAll();
}

// A track takes the callback when it is first created for a code, so set it before that vehicle's
// first ShowTrack; existing tracks keep the one they have.
void TFrMap::SetOnIntervalChangeByMarker(const TTemplDateInterval& callback)
{
    if (tracks_)
        tracks_->IntervalCallback = callback;
}

// Each item is looked up just before its deletion, so the index used is the current one. A waiting
// activation of the vehicle is dropped too.
void TFrMap::RemoveVehicle(int code)
{
    if (TCircle* c = FindSelCircle(code))
        GmSelCircles.Delete(c->Index());
    if (TInfoWindow* w = FindVehicleInfo(code))
        GmVehicleInfo.Delete(w->Index());
    if (TMarker* m = FindVehicleMarker(code))
        GmVehicles.Delete(m->Index());
    pending_.erase(code);
}

// The table id is not looked at, as the frame registers for one table only.
void TFrMap::OnDataChange(TTblId, TChangeItem item)
{
    if (!active_ || !ShowVehicles || item.Code == SystemObject)
        return;
    try {
        BeginChangeBatch();
        ApplyChange(item.Code, item.Changes);
    } catch (const Exception&) {
        // A vehicle the map cannot show stays off it; the others go on.
        SaveExceptionPtr(std::current_exception());
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        MapError();
    }
}

// The order of the bits matters. Bit 32 comes first, because removal makes the rest pointless. Bit
// 1 precedes bit 4, so that changes = 5 for a vehicle not yet shown first adds its marker and then
// moves it; changes = 4 alone does nothing without a marker.
void TFrMap::ApplyChange(int code, int32_t changes)
{
    if (changes & 32) {
        if (!TGenericData::TblVehicle->CompInList(TCData::GetComputer(), code)) {
            RemoveVehicle(code);
            // The container removes the record right after telling the views: it stays gone.
            return;
        }
    }
    if (changes & 1) {
        const TVehicle* v = TGenericData::TblVehicle->GetRecSafe(code);
        TMarker* m = FindVehicleMarker(code);
        if (!m) {
            // AddVehicle makes no marker for a deleted record, and the second search then ends the
            // whole change.
            AddVehicle(code);
            m = FindVehicleMarker(code);
            if (!m)
                return;
        }
        // Built before the marker is touched: if it raises, the old look stays whole.
        const UnicodeString html = GetVehicleInfoHtml(*v);
        SetVehicleLook(m, *v);
        SetVehicleInfoHtml(code, html);
        if (m->Active)
            if (TInfoWindow* w = FindVehicleInfo(code))
                w->SetVisible(true);
    }
    if (changes & 4) {
        const TMoveItem p = LastPoint(code);
        TMarker* m = FindVehicleMarker(code);
        if (!m)
            return;
        // The marker may have been added hidden for want of a position; its first move shows it.
        if (!m->Visible())
            m->SetVisible(true);
        m->SetPosition({p.X, p.Y});
        // Only a circle that is there moves: a move never selects a vehicle.
        if (TCircle* c = FindSelCircle(code))
            c->SetCenter(m->Position());
        // A closed window follows its vehicle when it opens: moving 5,000 closed windows a second
        // would only load the page.
        if (TInfoWindow* w = FindVehicleInfo(code); w && w->IsVisible()) {
            w->SetPosition(m->Position());
            w->SetVisible(true);
        }
        // With line type 0 the point lengthens the track's last polyline; for other types
        // AppendPoint ignores it.
        if (tracks_->IsTrackShown(code))
            tracks_->AppendPoint(code, p);
    }
}

// The first change of a notification holds back marker and window updates; those that follow find
// batch_ set and join it.
void TFrMap::BeginChangeBatch()
{
    if (batch_)
        return;
    batch_ = true;
    GmVehicles.SetAutoUpdate(false);
    GmVehicleInfo.SetAutoUpdate(false);
    // Changes told without an end of their notification still reach the page.
    QTimer::singleShot(0, this, [this] { EndChangeBatch(); });
}

void TFrMap::EndChangeBatch()
{
    if (!batch_)
        return;
    // Cleared before the updates go out, so that after a failure the next change can begin a new
    // batch.
    batch_ = false;
    try {
        GmVehicles.SetAutoUpdate(true);
        GmVehicleInfo.SetAutoUpdate(true);
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
        MapError();
    }
}
