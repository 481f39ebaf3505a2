#pragma once
#include "data/Clientviewer.h"
#include "platform/Components.h"
#include "platform/TreeList.h"
#include "platform/Types.h"

#include <map>

class TEventRec;
class TVehicle;

// The events of the active vehicles, two text lines a row: time over date, registration number,
// event type with its numbers over the event's text. New events are appended as the server sends
// them.
class TFrVehicleProt : public TFrame, public IViewer {
    Q_OBJECT
public:
    TFrVehicleProt(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("VehicleProt"));
    ~TFrVehicleProt() override;

    bool Active() const { return active_; }
    void SetActive(bool on);
    void ApplyStyle();
    void RefreshView();

    // Loading takes every event instead of the last MainProtDays days.
    bool FullLoad = false;

    void ActivateVehicle(int code, bool force);
    void DeactivateVehicle(int code);
    void DeactivateAll();
    void LoadEvents(int code);
    void FillEventNode(int vehicleCode, const TEventRec* event, TcxTreeListNode* node);
    void RemoveEvents(int code);

    const TCodes& ActiveCodes() const { return codes_; }

    // IViewer
    void OnDataChange(TTblId tableId, TChangeItem item) override;
    void OnEndUpdate() override {}
    QObject* GetControl() override { return this; }

    TcxTreeList* TlVEvents;
    TcxTreeListColumn* cxEventCode;
    TcxTreeListColumn* cxEventTime;
    TcxTreeListColumn* cxVRegNumber;
    TcxTreeListColumn* cxEventType;

    // The vehicle code a row belongs to.
    static int RowVehicle(const TcxTreeListNode* node);

private:
    bool DrawCell(const TcxCellPaint& cell) const;
    void AppendEvent(int vehicleCode, const TEventRec* event);

    bool active_ = false;
    TCodes codes_;
    // The code of the newest event shown, per vehicle: new events follow it in that vehicle's own
    // table, whatever row of another vehicle ends the list.
    std::map<int, int> lastShown_;
};

// Type text and numbers of an event, then "\v" and its text. A type the dictionary does not hold
// reads as one without a text.
UnicodeString EventTypeCellText(const TEventRec* event);
