#pragma once
// The operator's main window: the map, the vehicle list and the information and protocol panes,
// with the routing of vehicle activations between them, and the menus with every command the
// operator reaches from them.
#include "platform/Types.h"
#include "ui/BaseForm.h"

#include <functional>
#include <vector>

class QAction;
class QFrame;
class QMenu;
class QMenuBar;
class QSplitter;
class TActionList;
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

    // The menus and their actions.
    QMenuBar* MainMenu;
    QMenu* miControl;     // "Управление"
    QMenu* miVehicles;    // "Транспортные средства"
    QMenu* miHelp;        // "Помощь"
    QAction* miSysProt;   // the system protocol under the menu's own caption
    QMenu* miColumns;     // the popup's "Отображать колонки"
    TActionList* ActionList;
    QAction* ActEditParameters;
    QAction* ActEmployeeList;
    QAction* ActComputerList;
    QAction* ActAddVehicle;
    QAction* ActEditVehicle;
    QAction* ActDeleteVehicle;
    QAction* ActDvcControl;
    QAction* ActExit;
    QAction* ActChangeEmpl;
    QAction* ActSysProt;
    QAction* ActRestart;
    QAction* ActClientParam;
    QAction* ActOpenShowTrack;
    QAction* ActOBDProt;
    QAction* ActAbout;
    QAction* ActAllProt;
    QAction* ActShowTS;
    QAction* ActShowName;
    QAction* ActShowContract;

    // Null while the views are off.
    TFrMap* FrMap() const { return map_; }
    bool ViewsActive() const { return viewsActive_; }

    void FormCreate();
    void FormActivate();
    void FormDestroy();

    void RefreshViews();
    // The client settings dialog on the page; a save refreshes the panes.
    void EditSettings(int page);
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

    // The enabling rules: work mode, rights, the focused row, the selection, the protocol setting.
    // Runs before a menu opens, before a shortcut is matched and around every command.
    void ActionListUpdate();
    // Runs the action as the menu does: after an update pass, only while it is enabled.
    void Execute(QAction* action);
    void VehicleListTlVehiclesListDblClick();

    void ActEditParametersExecute();
    void ActEmployeeListExecute();
    void ActComputerListExecute();
    void ActAddVehicleExecute();
    void ActEditVehicleExecute();
    void ActDeleteVehicleExecute();
    void ActDvcControlExecute();
    void ActSysProtExecute();
    void ActOBDProtExecute();
    void ActOpenShowTrackExecute();
    void ActAboutExecute();
    void ActAllProtExecute();
    void ActExitExecute();
    void ActChangeEmplExecute();
    void ActRestartExecute();
    void ActClientParamExecute();
    void ActShowColumnExecute(QAction* action, int column);

    // The life-cycle commands, which the program installs: exit (run for every close request of
    // the window, it decides whether the program ends; without one the window closes), restart,
    // change of operator and change of the connection parameters.
    std::function<void()> OnExitCommand;
    std::function<bool()> OnRestartCommand;
    std::function<bool()> OnChangeEmployeeCommand;
    std::function<bool()> OnClientParamCommand;
    // The browser page of new map frames; null makes frames with the real map view.
    static std::function<IMapPage*()> MapPageFactory;

protected:
    // Every close request runs the exit command instead.
    void closeEvent(QCloseEvent* e) override;
    // Brings the enabling up to date before a key of this window is matched against the shortcuts.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateActions();
    void CreateMenus();
    IMapPage* NewMapPage() const;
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
