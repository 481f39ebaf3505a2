/*
 * Shows the events of one or more vehicles as two-line rows in a tree list and keeps those rows
 * current. ActivateVehicle loads a vehicle's stored events, and OnDataChange later appends the
 * ones that follow. Two records tie these paths together: codes_ holds the vehicles being shown,
 * and lastShown_ holds the code of the event last appended for each, from which the next search
 * continues. A cell's two lines travel as one string split by character 0x0B, which DrawCell takes
 * apart again when painting.
 */
#include "ui/VehicleProtFrame.h"

#include "common/Visualgadget.h"
#include "common/VisualgadgetWidgets.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Event.h"
#include "link/Clientsettings.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Splash.h"
#include "ui/DmResource.h"

#include <QHeaderView>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Without a separator the whole text counts as the first line and the second is empty, so one-line
// cells need no special handling by the caller.
QString Line(const QString& text, bool first)
{
    const qsizetype at = text.indexOf(QChar(0x0B));
    if (at < 0)
        return first ? text : QString();
    return first ? text.left(at) : text.mid(at + 1);
}

} // namespace

// Joins the event type with its numbers above the event's own text. For type "X", NUMBER 5 and
// EXT_NUMBER 2 the first line is "X 5 (2)"; with no type name it is "Код 5 (2)". EXT_NUMBER is
// ignored while NUMBER is 0. The separator is added even when either half is empty.
UnicodeString EventTypeCellText(const TEventRec* e)
{
    UnicodeString type;
    if (TGenericData::TblDEventType && TGenericData::TblDEventType->GetRec(e->CODE_EVENT_TYPE)) {
        // A failed lookup of the name must not lose the row: the type is left empty and the
        // numbers and text are still shown.
        try {
            type = TGenericData::TblDEventType->GetValue(e->CODE_EVENT_TYPE);
        } catch (const Exception&) {
            type.clear();
        }
    }
    if (e->NUMBER != 0) {
        if (type.isEmpty())
            type = QStringLiteral("Код");
        type += QStringLiteral(" ") + QString::number(e->NUMBER);
        if (e->EXT_NUMBER != 0)
            type += QStringLiteral(" (") + QString::number(e->EXT_NUMBER) + QStringLiteral(")");
    }
    return type + QChar(0x0B) + FromCp1251(e->TEXT);
}

TFrVehicleProt::TFrVehicleProt(QObject* owner, QWidget* parent, const QString& name)
    : TFrame(owner, parent, name)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    TlVEvents = CreateControl<TcxTreeList>(this, this, QStringLiteral("TlVEvents"));
    TlVEvents->setFrameShape(QFrame::NoFrame);
    TlVEvents->setFont(MakeFont(QStringLiteral("Tahoma"), -14));
    TlVEvents->SetMultiSelect(false);
    TlVEvents->SetColumnMoving(false);
    TlVEvents->setRootIsDecorated(false);
    TlVEvents->setExpandsOnDoubleClick(false);
    TlVEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TlVEvents->SetColumnAutoWidth(true);
    l->addWidget(TlVEvents);
    auto column = [this](const char* n, const QString& caption, int width) {
        TcxTreeListColumn* c = TlVEvents->CreateColumn(QString::fromLatin1(n), caption);
        c->SetWidth(width);
        c->Moving = false;
        c->Sorting = false;
        c->SetCaptionAlignment(2);
        return c;
    };
    cxEventCode = column("cxEventCode", QStringLiteral("Code"), 40);
    cxEventCode->SetVisible(false);
    cxEventTime = column("cxEventTime", QStringLiteral("Время"), 64);
    cxVRegNumber = column("cxVRegNumber", QStringLiteral("Рег. номер"), 84);
    cxEventType = column("cxEventType", QStringLiteral("Событие"), 172);
    TlVEvents->SetCellPainter([this](const TcxCellPaint& c) { return DrawCell(c); });
    // Needs the list and all four columns to exist, because it writes to each of them.
    ApplyStyle();
}

// Exceptions end here, since one leaving a destructor would terminate the program. Deregistering
// comes first, before the rows are cleared.
TFrVehicleProt::~TFrVehicleProt()
{
    try {
        if (active_) {
            TCViewer::DeregisterViewer(tiVehicle, this);
            active_ = false;
        }
        codes_.clear();
        ClearTreeList(TlVEvents, QStringLiteral("Очистка протокола"));
    } catch (const Exception&) {
    }
}

void TFrVehicleProt::ApplyStyle()
{
    // The columns keep pointers to the style objects inside CStyle, so these must outlive their
    // use by the columns. Without CStyle only the grid colour and the row height are applied.
    if (TDMResources* r = TCData::CStyle) {
        TlVEvents->SetStyleSheet(&r->cxTLSProt);
        cxEventCode->ContentStyle = &r->csColCode;
        cxEventTime->ContentStyle = &r->csColDate;
        cxEventType->ContentStyle = &r->csColMain;
        cxVRegNumber->ContentStyle = &r->csColRegNum;
    }
    TlVEvents->SetGridLineColor(ListGridLineColor);
    RefreshView();
}

void TFrVehicleProt::RefreshView()
{
    const int height = TCData::Settings ? TCData::Settings->FontHeight : TCSettings::DefFontHeight;
    TlVEvents->SetDefaultRowHeight(GetRowHeight(false, height));
    TlVEvents->RefreshLook();
}

// Switching on only registers for changes; rows appear through ActivateVehicle. Switching off
// drops every shown vehicle, so they have to be activated again afterwards.
void TFrVehicleProt::SetActive(bool on)
{
    if (on == active_)
        return;
    if (on) {
        TCViewer::RegisterViewer(tiVehicle, this, foEvent | foComputer, 0);
        active_ = true;
        return;
    }
    TCViewer::DeregisterViewer(tiVehicle, this);
    active_ = false;
    DeactivateAll();
}

// Data holds the vehicle code itself, cast to pointer size by FillEventNode. It must not be
// dereferenced or freed.
int TFrVehicleProt::RowVehicle(const TcxTreeListNode* node)
{
    return int(reinterpret_cast<intptr_t>(node->Data));
}

void TFrVehicleProt::ActivateVehicle(int code, bool force)
{
    if (!force && codes_.count(code))
        return;
    TlVEvents->BeginUpdate();
    try {
        cxEventCode->SetSortOrder(codes_.size() > 1 ? soAscending : soNone);
        LoadEvents(code);
    } catch (...) {
        // The update is closed on the error path too, so that BeginUpdate stays balanced.
        TlVEvents->EndUpdate();
        throw;
    }
    TlVEvents->EndUpdate();
    // Brings the last row into view; the count check keeps an empty list from asking for row -1.
    if (TlVEvents->VisibleCount() > 0)
        TlVEvents->scrollTo(TlVEvents->IndexOfNode(TlVEvents->VisibleItems(TlVEvents->VisibleCount() - 1)));
    // Reached only when loading did not throw, so a failed load leaves a new code out of the set.
    codes_.insert(code);
}

void TFrVehicleProt::LoadEvents(int code)
{
    TSplash splash(QStringLiteral("Построение списка событий..."), 1);
    TTblVehicle* table = TGenericData::TblVehicle;
    if (!table || !table->GetRec(code))
        return;
    const TCSettings* s = TCData::Settings;
    // A day count of 0, also used when there are no settings, means the full event list, just as
    // FullLoad does.
    const int days = s ? s->MainProtDays : 0;
    const TProtRecList events = FullLoad || days == 0 ? table->GetEventsFull(code)
                                                       : table->GetEventsFilter(code, days);
    for (const TProtRec* r : events) {
        AppendEvent(code, static_cast<const TEventRec*>(r));
        // Aborting keeps the rows added so far. lastShown_ then names the last of them, and a
        // later event change continues from there.
        if (splash.CheckAbort(caoSplashOnly)) {
            splash.Hide();
            break;
        }
    }
}

// Records the latest appended event, not the highest code, so callers must append in the order in
// which GetNextEvent walks the events.
void TFrVehicleProt::AppendEvent(int vehicleCode, const TEventRec* event)
{
    FillEventNode(vehicleCode, event, TlVEvents->Add());
    lastShown_[vehicleCode] = event->Code;
}

void TFrVehicleProt::FillEventNode(int vehicleCode, const TEventRec* e, TcxTreeListNode* node)
{
    node->Data = reinterpret_cast<void*>(intptr_t(vehicleCode));
    node->SetValues(cxEventCode->Index(), e->Code);
    const TDateTime local = UTCToLocal(e->Time);
    node->SetValues(cxEventTime->Index(), FormatDateTime(QStringLiteral("hh:nn:ss"), local) + QChar(0x0B)
                                              + FormatDateTime(QStringLiteral("dd mmm yy"), local));
    // The number is looked up only while its column is visible, so rows filled with the column
    // hidden have no text there.
    if (cxVRegNumber->Visible() && TGenericData::TblVehicle)
        node->SetValues(cxVRegNumber->Index(), TGenericData::TblVehicle->GetRegNum(vehicleCode));
    node->SetValues(cxEventType->Index(), EventTypeCellText(e));
}

void TFrVehicleProt::RemoveEvents(int code)
{
    // The abort button is not offered: the removal never asks for it.
    TSplash splash(QStringLiteral("Построение списка событий..."), 0);
    TlVEvents->DeleteNodes([code](const TcxTreeListNode* n) { return RowVehicle(n) == code; });
    lastShown_.erase(code);
}

void TFrVehicleProt::DeactivateVehicle(int code)
{
    if (!codes_.count(code))
        return;
    RemoveEvents(code);
    codes_.erase(code);
}

void TFrVehicleProt::DeactivateAll()
{
    codes_.clear();
    lastShown_.clear();
    TlVEvents->Clear();
}

void TFrVehicleProt::OnDataChange(TTblId, TChangeItem item)
{
    if (!codes_.count(item.Code))
        return;
    TTblVehicle* table = TGenericData::TblVehicle;
    // A change without foComputer never removes rows. With it, the vehicle stays only if the table
    // exists and still lists it for the current computer.
    const bool keep = !(item.Changes & foComputer) || (table && table->CompInList(TCData::GetComputer(), item.Code));
    if (!keep) {
        // The code stays in the set: the vehicle list's own reaction deactivates it.
        TlVEvents->DeleteNodes([code = item.Code](const TcxTreeListNode* n) { return RowVehicle(n) == code; });
        // Forgetting the last event makes a later event change search from 0 again, which matches
        // the now empty set of rows.
        lastShown_.erase(item.Code);
        return;
    }
    if (!(item.Changes & foEvent) || !table)
        return;
    table->GetRecSafe(item.Code);
    const auto it = lastShown_.find(item.Code);
    int last = it == lastShown_.end() ? 0 : it->second;
    std::vector<const TEventRec*> fresh;
    // Each found code becomes the start of the next search until null is returned. Collecting
    // first means the view is not touched when nothing is new.
    while (const TEventRec* e = table->GetNextEvent(item.Code, last)) {
        fresh.push_back(e);
        last = e->Code;
    }
    if (fresh.empty())
        return;
    // The new rows reach the view as one insertion; a sorted list is sorted anew only when they
    // would break its order.
    TlVEvents->BeginCellUpdate();
    try {
        for (const TEventRec* e : fresh)
            AppendEvent(item.Code, e);
    } catch (...) {
        TlVEvents->EndCellUpdate();
        throw;
    }
    TlVEvents->EndCellUpdate();
}

// Returns false, having painted nothing, for a hidden column, a missing node, a row whose event
// code is 0 or a column other than the three handled here.
bool TFrVehicleProt::DrawCell(const TcxCellPaint& c) const
{
    if (!c.Column->Visible() || !c.Node || c.Node->Values(cxEventCode->Index()).toInt() == 0)
        return false;
    if (c.Column != cxEventTime && c.Column != cxVRegNumber && c.Column != cxEventType)
        return false;
    QPainter* p = c.Painter;
    p->save();
    p->setClipRect(c.Rect);
    p->setPen(c.TextColor);
    p->setFont(c.Font);
    // The font height is negative, so -14 gives a line of 15 pixels: the second line starts 15
    // below the top, and the single-line registration number starts 7 below it.
    const int h = 1 - FontHeight(c.Font);
    const QRect r = c.Rect.adjusted(1, 0, -1, 0);
    const QString first = Line(c.Text, true);
    const QString second = Line(c.Text, false);
    auto draw = [&](const QFont& f, const QString& text, int top, Qt::Alignment align) {
        p->setFont(f);
        // Right-aligned text keeps a margin of 2 pixels from the grid line.
        const int right = align & Qt::AlignRight ? 2 : 0;
        p->drawText(QRect(r.left(), top, r.width() - right, h), int(align | Qt::AlignTop | Qt::TextSingleLine),
                    text);
    };
    if (c.Column == cxEventTime) {
        draw(c.Font, first, r.top(), Qt::AlignHCenter);
        QFont f = c.Font;
        f.setBold(true);
        SetFontHeight(f, ScaleFontHeight(FontHeight(c.Font)));
        draw(f, second, r.top() + h, Qt::AlignHCenter);
    } else if (c.Column == cxVRegNumber) {
        draw(c.Font, c.Text, r.top() + h / 2, Qt::AlignHCenter);
    } else {
        draw(c.Font, first, r.top(), Qt::AlignLeft);
        if (!second.isEmpty()) {
            QFont f = c.Font;
            SetFontHeight(f, ScaleFontHeight(FontHeight(c.Font)));
            draw(f, second, r.top() + h, Qt::AlignRight);
        }
    }
    p->restore();
    return true;
}
