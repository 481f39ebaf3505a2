/*
 * Keeps the settings of info windows and passes them to the page through their collection. A
 * setter stores a value only if it differs, then SendInfoWindowScript sends the window and, with
 * AutoOpen set, runs OpenClose. When the collection can't send, the change is noted, and a later
 * send rebuilds the payload from the fields as they then stand.
 */
#include "map/GMInfoWindow.h"

TGMInfoWindow* TInfoWindow::Owner() const
{
    return static_cast<TGMInfoWindow*>(Collection());
}

// An equal value must return early: a needless send would also run OpenClose under AutoOpen and so
// flip FVisible.
template <class V>
void TInfoWindow::Change(V& field, const V& value)
{
    if (field == value)
        return;
    field = value;
    SendInfoWindowScript();
}

void TInfoWindow::SetHTMLContent(const UnicodeString& v) { Change(htmlContent_, v); }
void TInfoWindow::SetMaxWidth(int v) { Change(maxWidth_, v); }
void TInfoWindow::SetDisableAutoPan(bool v) { Change(disableAutoPan_, v); }
void TInfoWindow::SetCloseOtherBeforeOpen(bool v) { Change(closeOtherBeforeOpen_, v); }
void TInfoWindow::SetPixelOffset(const TGMSize& v) { Change(pixelOffset_, v); }

void TInfoWindow::SetPosition(const TLatLng& v)
{
    if (position_ == v)
        return;
    position_ = v;
    SendInfoWindowScript();
    // The handler runs after the send, and also when the page was not reached. A window in no
    // collection has no owner to report to.
    TGMInfoWindow* owner = Owner();
    if (owner && owner->OnPositionChange)
        owner->OnPositionChange(owner, Index(), this);
}

bool TInfoWindow::SendInfoWindowScript()
{
    SendSelf();
    if (AutoOpen)
        OpenClose();
    return false;
}

void TInfoWindow::OpenClose()
{
    TGMInfoWindow* owner = Owner();
    if (owner && owner->CanSend())
        owner->Map()->Exec(QStringLiteral("InfoWindowOpenClose"),
                           QJsonObject{{"List", owner->ListId()}, {"Key", double(Key())}});
    else if (owner)
        owner->NoteChange(this, false);
    FVisible = !FVisible;
}

void TInfoWindow::SetVisible(bool value)
{
    TGMInfoWindow* owner = Owner();
    if (owner && owner->CanSend())
        owner->Map()->Exec(QStringLiteral("InfoWindowSetVisible"),
                           QJsonObject{{"Visible", value ? 1 : 0}, {"List", owner->ListId()},
                                       {"Key", double(Key())}});
    else if (owner)
        owner->NoteChange(this, false);
    FVisible = value;
}

// ---------------------------------------------------------------------------------------------

TGMInfoWindow::TGMInfoWindow() : TGMCollection(QStringLiteral("MakeInfoWindow"), QStringLiteral("infowindow")) {}

TInfoWindow* TGMInfoWindow::Add(double lat, double lng, const UnicodeString& html)
{
    auto* w = static_cast<TInfoWindow*>(AddItem(std::make_unique<TInfoWindow>()));
    // The fields are written directly, since each setter would cause a send of its own; one send
    // follows for both.
    w->position_ = {lat, lng};
    w->htmlContent_ = html;
    w->SendInfoWindowScript();
    return w;
}

// Uses Map() unchecked: SendItem, SendAll and SendChanges ask for payloads only after CanSend has
// found a map.
QJsonObject TGMInfoWindow::Payload(const TLinkedComponent& item, bool whole) const
{
    const auto& w = static_cast<const TInfoWindow&>(item);
    return QJsonObject{
        {"IWContent", w.HTMLContent()},
        {"IWDisAutopan", w.DisableAutoPan()},
        {"IWMaxW", w.MaxWidth()},
        {"IWPixelOffH", w.PixelOffset().Height},
        {"IWPixelOffW", w.PixelOffset().Width},
        {"Lat", Map()->RoundCoord(w.Position().Lat)},
        {"Lng", Map()->RoundCoord(w.Position().Lng)},
        {"CloseOther", w.CloseOtherBeforeOpen()},
        // A single send shows the window closed; a whole-collection send restores what is believed.
        {"Open", whole && w.IsVisible()},
    };
}
