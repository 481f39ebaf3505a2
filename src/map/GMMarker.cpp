/*
 * Keeps the settings of map markers and turns them into the JSON the page draws from. A setter
 * compares, stores, sends through the collection and then, where the setting has an event, calls
 * the collection's handler. A marker goes out as one object, or in whole sends with Compact on as
 * an entry that points into a table of distinct looks. Page events come back through
 * HandleObjectEvent. CopyLook, SameMarkerLook and MarkerLookPayload must cover the same settings,
 * so a new one has to be added to all three.
 */
#include "map/GMMarker.h"

#include "map/GMDots.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

UnicodeString MarkerIconUrl(const UnicodeString& icon)
{
    if (icon.isEmpty())
        return {};
    // The resources never change while the program runs; the main thread's answers are kept.
    static QHash<QString, QString> known;
    auto it = known.constFind(icon);
    if (it != known.cend())
        return *it;
    QString path = icon;
    // Backslashes are turned first so that a Windows path also yields its bare file name:
    // "C:\pics\a.png" becomes "a.png" and then "qrc:/map/icons/a.png". The directory part is
    // dropped, so two paths with the same file name share one icon.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = QFileInfo(path).fileName();
    QString url;
    if (!name.isEmpty() && QFile::exists(QStringLiteral(":/map/icons/") + name))
        url = QStringLiteral("qrc:/map/icons/") + name;
    // Names without a resource are kept too, as an empty URL. Past 256 entries nothing more is
    // stored, which bounds the memory; further names are simply looked up on every call.
    if (known.size() < 256)
        known.insert(icon, url);
    return url;
}

TGMMarker* TCustomMarker::Owner() const
{
    return static_cast<TGMMarker*>(Collection());
}

// Stores the value before sending, because the payload is built from the fields. The result says
// whether the value changed, not whether the page received it, so change events fire even while
// nothing can be sent.
template <class V>
bool TCustomMarker::Change(V& field, const V& value)
{
    if (field == value)
        return false;
    field = value;
    SendSelf();
    return true;
}

// Takes a pointer to one of the collection's handler members, so one function serves every event.
// A marker without a collection, or an unset handler, is passed over. Setters call this last, so
// the handler already sees the new value.
void TCustomMarker::Changed(TLinkedComponentChange TGMMarker::*event)
{
    TGMMarker* owner = Owner();
    if (owner && owner->*event)
        (owner->*event)(owner, Index(), static_cast<TMarker*>(this));
}

// These settings have no change event; storing and sending is all they do.
void TCustomMarker::SetAnimation(const TAnimation& v) { Change(animation_, v); }
void TCustomMarker::SetOptimized(bool v) { Change(optimized_, v); }
void TCustomMarker::SetRaiseOnDrag(bool v) { Change(raiseOnDrag_, v); }
void TCustomMarker::SetMarkerType(TMarkerType v) { Change(markerType_, v); }
void TCustomMarker::SetZIndex(int v) { Change(zIndex_, v); }
void TCustomMarker::SetInfoWindow(const TMarkerInfoWindow& v) { Change(infoWindow_, v); }
void TCustomMarker::SetShowInfoWinMouseOver(bool v) { Change(showInfoWinMouseOver_, v); }

void TCustomMarker::SetClickable(bool v)
{
    if (Change(clickable_, v))
        Changed(&TGMMarker::OnClickableChange);
}

void TCustomMarker::SetDraggable(bool v)
{
    if (Change(draggable_, v))
        Changed(&TGMMarker::OnDraggableChange);
}

void TCustomMarker::SetFlat(bool v)
{
    if (Change(flat_, v))
        Changed(&TGMMarker::OnFlatChange);
}

void TCustomMarker::SetTitle(const UnicodeString& v)
{
    if (Change(title_, v))
        Changed(&TGMMarker::OnTitleChange);
}

void TCustomMarker::SetVisible(bool v)
{
    if (Change(visible_, v))
        Changed(&TGMMarker::OnVisibleChange);
}

void TCustomMarker::SetIcon(const UnicodeString& v)
{
    if (Change(icon_, v))
        Changed(&TGMMarker::OnIconChange);
}

void TCustomMarker::SetCrossOnDrag(bool v)
{
    if (Change(crossOnDrag_, v))
        Changed(&TGMMarker::OnCrossOnDragChange);
}

// An offset moves the icon's anchor and has no event of its own, so it is reported as an icon
// change.
void TCustomMarker::SetOffsetX(int v)
{
    if (Change(offsetX_, v))
        Changed(&TGMMarker::OnIconChange);
}

void TCustomMarker::SetOffsetY(int v)
{
    if (Change(offsetY_, v))
        Changed(&TGMMarker::OnIconChange);
}

void TCustomMarker::SetPosition(const TLatLng& v)
{
    if (position_ == v)
        return;
    position_ = v;
    // Flagging the change as position-only is why this setter does not go through Change, which
    // sends without that flag.
    SendSelf(true);
    Changed(&TGMMarker::OnPositionChange);
}

// Writes the fields directly instead of calling the setters: one send at the end covers them all,
// and no change event is raised.
void TCustomMarker::Assign(const TCustomMarker& s)
{
    animation_ = s.animation_;
    clickable_ = s.clickable_;
    draggable_ = s.draggable_;
    flat_ = s.flat_;
    optimized_ = s.optimized_;
    position_ = s.position_;
    raiseOnDrag_ = s.raiseOnDrag_;
    title_ = s.title_;
    icon_ = s.icon_;
    offsetX_ = s.offsetX_;
    offsetY_ = s.offsetY_;
    visible_ = s.visible_;
    markerType_ = s.markerType_;
    SendSelf();
}

void TCustomMarker::CopyLook(const TCustomMarker& s)
{
    animation_ = s.animation_;
    clickable_ = s.clickable_;
    draggable_ = s.draggable_;
    flat_ = s.flat_;
    optimized_ = s.optimized_;
    raiseOnDrag_ = s.raiseOnDrag_;
    visible_ = s.visible_;
    icon_ = s.icon_;
    markerType_ = s.markerType_;
    crossOnDrag_ = s.crossOnDrag_;
    offsetX_ = s.offsetX_;
    offsetY_ = s.offsetY_;
    zIndex_ = s.zIndex_;
    infoWindow_ = s.infoWindow_;
    showInfoWinMouseOver_ = s.showInfoWinMouseOver_;
}

// ---------------------------------------------------------------------------------------------

TGMMarker::TGMMarker() : TGMCollection(QStringLiteral("MakeMarker"), QStringLiteral("marker")) {}

// AddItem comes first, since it puts the marker into the collection; the fields are then filled
// directly, so that a new marker causes one send and no change events. Count() already includes
// it, so the third marker, if untitled, is named "Marker2", after its index.
TMarker* TGMMarker::Add(double lat, double lng, const UnicodeString& title)
{
    auto* m = static_cast<TMarker*>(AddItem(std::make_unique<TMarker>()));
    m->position_ = {lat, lng};
    // The item's display name when no title is given, as the collection editor names items.
    m->title_ = title.isEmpty() ? QStringLiteral("Marker%1").arg(Count() - 1) : title;
    m->SendSelf();
    return m;
}

// Without a map there is nothing to fit. If no marker qualifies, the map still gets the call, with
// an empty list.
void TGMMarker::ZoomToPoints(bool onlyActive, int maxZoom)
{
    if (!Map())
        return;
    std::vector<TLatLng> points;
    for (int i = 0; i < Count(); ++i) {
        const TMarker* m = Items(i);
        if (m->Visible() && (!onlyActive || m->Active))
            points.push_back(m->Position());
    }
    Map()->ZoomToPoints(points, maxZoom);
}

QJsonObject MarkerLookPayload(const TCustomMarker& m)
{
    // The page's fields but Lat, Lng and Title.
    static const char* types[] = {"mtStandard", "mtColored", "mtStyledMarker"};
    const TMarkerInfoWindow& iw = m.InfoWindow();
    return QJsonObject{
        {"OnDrop", m.Animation().OnDrop},
        {"Bounce", m.Animation().Bounce},
        {"Click", m.Clickable()},
        {"Drag", m.Draggable()},
        {"Flat", m.Flat()},
        {"Optimize", m.Optimized()},
        {"Raise", m.RaiseOnDrag()},
        {"Visible", m.Visible()},
        {"Icon", MarkerIconUrl(m.Icon())},
        {"ZIndex", m.ZIndex()},
        {"IWContent", iw.HTMLContent},
        {"IWDisAutopan", iw.DisableAutoPan},
        {"IWMaxW", iw.MaxWidth},
        {"IWPixelOffH", iw.PixelOffset.Height},
        {"IWPixelOffW", iw.PixelOffset.Width},
        {"CloseOther", iw.CloseOtherBeforeOpen},
        {"MarkerStyle", QString::fromLatin1(types[int(m.MarkerType()) % 3])},
        {"ShowIWMouseover", m.ShowInfoWinMouseOver()},
        {"CrossOnDrag", m.CrossOnDrag()},
        {"OffsetX", m.OffsetX()},
        {"OffsetY", m.OffsetY()},
    };
}

// PutItems sends markers that compare equal here with a single look, so a setting left out would
// make the later marker appear with the earlier one's value. Icons are compared as configured, not
// by URL: "a.png" and "x/a.png" count as two looks.
bool SameMarkerLook(const TCustomMarker& a, const TCustomMarker& b)
{
    return a.Animation() == b.Animation() && a.Clickable() == b.Clickable() &&
           a.Draggable() == b.Draggable() && a.Flat() == b.Flat() && a.Optimized() == b.Optimized() &&
           a.RaiseOnDrag() == b.RaiseOnDrag() && a.Visible() == b.Visible() && a.Icon() == b.Icon() &&
           a.MarkerType() == b.MarkerType() && a.CrossOnDrag() == b.CrossOnDrag() &&
           a.OffsetX() == b.OffsetX() && a.OffsetY() == b.OffsetY() && a.ZIndex() == b.ZIndex() &&
           a.InfoWindow() == b.InfoWindow() && a.ShowInfoWinMouseOver() == b.ShowInfoWinMouseOver();
}

// Needs a linked map for the rounding. The form is the same whether the marker goes alone or with
// the whole collection.
QJsonObject TGMMarker::Payload(const TLinkedComponent& item, bool) const
{
    const auto& m = static_cast<const TMarker&>(item);
    QJsonObject p = MarkerLookPayload(m);
    p.insert(QStringLiteral("Lat"), Map()->RoundCoord(m.Position().Lat));
    p.insert(QStringLiteral("Lng"), Map()->RoundCoord(m.Position().Lng));
    p.insert(QStringLiteral("Title"), m.Title());
    return p;
}

void TGMMarker::PutItems(QJsonObject& args, const std::vector<const TLinkedComponent*>& items) const
{
    if (!Compact) {
        TGMCollectionBase::PutItems(args, items);
        return;
    }
    // Pointers to the first marker of each distinct look; they are used only during this call. The
    // looks are collected before the payload is built because its constructor takes their number.
    std::vector<const TMarker*> looks;
    std::vector<quint32> lookOf;
    lookOf.reserve(items.size());
    size_t last = 0;
    for (const TLinkedComponent* item : items) {
        const auto& m = static_cast<const TMarker&>(*item);
        // Neighbours usually share a look, so the previous one is tried before the table is
        // searched from the start. Looks A, A, B, A give the indexes 0, 0, 1, 0.
        if (looks.empty() || !SameMarkerLook(*looks[last], m)) {
            last = 0;
            while (last < looks.size() && !SameMarkerLook(*looks[last], m))
                ++last;
            if (last == looks.size())
                looks.push_back(&m);
        }
        lookOf.push_back(quint32(last));
    }
    // Each title is one part.
    TDotsPayload dots(Map(), items.size(), looks.size(), items.size());
    for (const TMarker* look : looks)
        dots.AddLook(MarkerLookPayload(*look));
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& m = static_cast<const TMarker&>(*items[i]);
        // Titles are added in item order, one each, so marker i refers to part i.
        const quint32 part = quint32(i);
        dots.AddPart(m.Title());
        dots.Add(m.Key(), m.Position().Lat, m.Position().Lng, lookOf[i], &part, 1);
    }
    args.insert(QStringLiteral("Items"), QJsonArray{});
    args.insert(QStringLiteral("Dots"), dots.Result());
}

// Every marker qualifies for the position-only form.
bool TGMMarker::PositionOf(const TLinkedComponent& item, TLatLng& position) const
{
    position = static_cast<const TMarker&>(item).Position();
    return true;
}

// Event names other than these three leave the handler null and are ignored.
void TGMMarker::HandleObjectEvent(int index, const QString& event, const TLatLng& where, bool control)
{
    TMarker* m = Items(index);
    TLatLngIdxEvent* handler = nullptr;
    if (event == QLatin1String("click"))
        handler = &OnClick;
    else if (event == QLatin1String("rightclick"))
        handler = &OnRightClick;
    else if (event == QLatin1String("dragend")) {
        // The page already shows the marker there: take the position without sending it back.
        m->position_ = where;
        handler = &OnDragEnd;
    }
    if (handler && *handler)
        (*handler)(this, where, index, m, control);
}
