#pragma once
#include "data/Clientviewer.h"
#include "platform/Components.h"
#include "platform/Types.h"

#include <map>
#include <memory>

class TFormatREdit;

// The cards of the active vehicles, one after another in ascending code, in a read-only tagged
// text. A card is built once and cached; a change of the vehicle's fields, moves or workstations
// rebuilds it.
class TFrVehicleInfo : public TFrame, public IViewer {
    Q_OBJECT
public:
    TFrVehicleInfo(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("VehicleInfo"));
    ~TFrVehicleInfo() override;

    bool Active() const { return active_; }
    void SetActive(bool on);
    void ApplyStyle();
    void RefreshView();

    void ActivateVehicle(int code);
    void DeactivateVehicle(int code);
    void DeactivateAll();
    // Builds the card of the vehicle and caches it.
    void GetInformation(int code);
    void FillInformation();

    // IViewer
    void OnDataChange(TTblId tableId, TChangeItem item) override;
    void OnEndUpdate() override {}
    QObject* GetControl() override { return this; }

    const std::map<int, UnicodeString>& Cache() const { return cache_; }
    const TCodes& ActiveCodes() const { return *active_codes_; }

    TFormatREdit* FREInfo;

private:
    bool active_ = false;
    std::map<int, UnicodeString> cache_;
    std::unique_ptr<TCodes> active_codes_;
};

// The card of one vehicle of the vehicle table, ending in two line breaks. Parts the dictionaries or
// tables do not hold (yet) stay empty.
UnicodeString VehicleCardText(int code);
