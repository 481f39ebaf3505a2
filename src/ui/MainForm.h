#pragma once
// The operator's main window: the map, the vehicle list and the information and protocol panes,
// with the routing of vehicle activations between them.
#include "platform/Types.h"
#include "ui/BaseForm.h"

#include <functional>
#include <vector>

class QFrame;
class QMenu;
class QSplitter;
class TFrMap;
class TFrVehicleInfo;
class TFrVehicleList;
class TFrVehicleProt;
class IMapPage;

class TFmMain : public TFmBase {
    Q_OBJECT
public:
    explicit TFmMain(QObject* owner = nullptr);
    ~TFmMain() override;

    QSplitter* SplCFBottom;   // map and list above, the panes below
    QSplitter* SplCFRight;    // map | vehicle list
    QFrame* PnMap;
    TFrVehicleList* VehicleList;
    QFrame* PnInfoProt;
    QSplitter* SplVIFMain;    // information | protocol
    TFrVehicleInfo* VehicleInfo;
    QFrame* PnProt;
    TFrVehicleProt* VehicleProt;
    QMenu* PMVehicles;

    // Null while the views are off.
    TFrMap* FrMap() const { return map_; }
    bool ViewsActive() const { return viewsActive_; }

    void FormCreate();
    void FormActivate();
    void FormDestroy();

    void RefreshViews();
    // The client settings dialog; a save refreshes the panes.
    void EditSettings();
    void SetViewsActive(bool on);
    int GetFocusedVehicle() const;

    // The sender is the vehicle list, the map frame, or null for the window itself.
    void ActivateVehicle(QObject* sender, int code);
    void DeactivateVehicle(QObject* sender, int code);
    void DeactivateAll(QObject* sender);

    // Sizes the splitters give to the three panes that the registry keeps.
    int InfoProtHeight() const;
    int VehicleListWidth() const;
    int ProtWidth() const;
    void SetInfoProtHeight(int h);
    void SetVehicleListWidth(int w);
    void SetProtWidth(int w);

    // The exit command, run for every close request of the window; it decides whether the program
    // ends. Without one the window closes.
    std::function<void()> OnExitCommand;
    // The browser page of new map frames; null makes frames with the real map view.
    static std::function<IMapPage*()> MapPageFactory;

protected:
    // Every close request runs the exit command instead.
    void closeEvent(QCloseEvent* e) override;

private:
    TFrMap* CreateMapFrame();
    void RestoreActiveVehicles();
    void SaveActiveVehicles();
    void SetListPopup(bool on);

    TFrMap* map_ = nullptr;
    bool viewsActive_ = false;
    bool created_ = false;
    QMetaObject::Connection popupLink_;
};

// "'Мирвале-Авто'", and with the restricted mode's note for the built-in system user.
UnicodeString MainCaption(bool restricted);
// Vehicle codes as the registry keeps them: ascending, each followed by ";".
UnicodeString ActiveVehiclesText(std::vector<int> codes);
