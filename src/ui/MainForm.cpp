/*
 * Builds the main window from nested splitters, creates its commands and menus, and keeps the
 * vehicle list, the map, the information pane and the protocol on the same vehicles. A vehicle
 * switched in the list or on the map arrives in ActivateVehicle or DeactivateVehicle with its
 * sender and is passed on to the other views. SetViewsActive connects the views and takes them out
 * of use again, restoring the stored vehicles last and saving them first. Commands run through
 * ActionList, whose states ActionListUpdate works out anew. FormCreate needs the finished
 * constructor, and the destructor calls FormDestroy.
 */
#include "ui/MainForm.h"

#include "common/Common.h"
#include "common/FormatREditClass.h"
#include "common/StyleTable.h"
#include "common/Utilslib.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Employee.h"
#include "domain/Vehicle.h"
#include "link/Clientrequest.h"
#include "link/Clientsettings.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "map/MapFrame.h"
#include "map/ReportMoveForm.h"
#include "obd/OBDForm.h"
#include "platform/Components.h"
#include "platform/EditDialogs.h"
#include "platform/Exception.h"
#include "platform/Notice.h"
#include "ui/AboutForm.h"
#include "ui/ComputerListForm.h"
#include "ui/DeviceControlForm.h"
#include "ui/EmployeeListForm.h"
#include "ui/ParametersEditForm.h"
#include "ui/SysProtForm.h"
#include "ui/VehicleEditForm.h"
#include "ui/VehicleInfoFrame.h"
#include "ui/VehicleListFrame.h"
#include "ui/VehicleProtFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// May stay empty: NewMapPage then returns null, and the map frame and the movement report are
// given no page.
std::function<IMapPage*()> TFmMain::MapPageFactory;

namespace {

const QString FormName = QStringLiteral("FmMain");

QFrame* MakePanel(QWidget* parent, const QString& name)
{
    auto* p = new QFrame(parent);
    p->setObjectName(name);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    p->setLineWidth(1);
    return p;
}

QSplitter* MakeSplitter(Qt::Orientation o, QWidget* parent, const QString& name)
{
    auto* s = new QSplitter(o, parent);
    s->setObjectName(name);
    s->setOpaqueResize(true);
    // The panes cannot be dragged shut, so their minimum sizes hold.
    s->setChildrenCollapsible(false);
    s->setHandleWidth(3);
    s->setStyleSheet(QStringLiteral("QSplitter::handle { background-color: palette(mid); }"));
    return s;
}

// Runs the body, handing what it raises to the exception hook: a failed command leaves the window
// usable.
template <typename F>
void Guarded(F&& body)
{
    try {
        body();
    } catch (const Exception& e) {
        // An Exception is handed over by pointer with its type known; anything else goes as an
        // exception_ptr.
        HandleExceptionPtr(&e);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

// Opens a dialog as every command does: made, shown modally only when it became ready, freed.
template <typename Form>
int ShowReady(Form* form)
{
    // Owned from the first line on, so the form is freed also when ShowModal throws. A form that
    // is not ready gives mrNone and is not shown.
    std::unique_ptr<Form> owned(form);
    return owned->Ready ? owned->ShowModal() : mrNone;
}

// Sets the size of one child of a two-part splitter, giving the rest to the other.
void SetPart(QSplitter* s, int index, int size)
{
    // With sizes 432 and 166, asking for 200 at index 1 gives 398 and 200. Asking for 900 is cut
    // to the total of 598 and leaves 0 for the other, which the splitter then corrects to the
    // minimum sizes.
    QList<int> sizes = s->sizes();
    if (sizes.size() != 2)
        return;
    const int total = sizes[0] + sizes[1];
    const int other = index == 0 ? 1 : 0;
    size = std::max(0, size);
    // Before the first layout the total is 0; capping then would turn every request into 0.
    if (total > 0)
        size = std::min(size, total);
    sizes[index] = size;
    sizes[other] = std::max(0, total - size);
    s->setSizes(sizes);
}

} // namespace

// The product name alone, or followed by a full stop and the name of the restricted mode.
UnicodeString MainCaption(bool restricted)
{
    UnicodeString c = ProductName;
    if (restricted)
        c += QStringLiteral(". ") + RestrictedModeName;
    return c;
}

// Takes the codes by value, so sorting does not disturb the caller's list. The delimiter follows
// each code, the last one too, because RestoreActiveVehicles reads only what stands before a
// delimiter. With D as the delimiter, 12 and 5 become "5D12D"; no codes give an empty text.
UnicodeString ActiveVehiclesText(std::vector<int> codes)
{
    std::sort(codes.begin(), codes.end());
    UnicodeString text;
    for (int c : codes)
        text += QString::number(c) + RegActiveVehiclesDelimiter;
    return text;
}

TFmMain::TFmMain(QObject* owner) : TFmBase(owner, FormName)
{
    setWindowTitle(QStringLiteral("Мирвале Авто"));
    setFont(MakeFont(QStringLiteral("Tahoma"), -11));
    setMinimumSize(800, 550);
    // A placement that was put back earlier is kept, as is a window already 927 wide or wider.
    if (!property("PlacementRestored").toBool() && width() < 927)
        resize(927, 598);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SplCFBottom = MakeSplitter(Qt::Vertical, this, QStringLiteral("SplCFBottom"));
    layout->addWidget(SplCFBottom);

    SplCFRight = MakeSplitter(Qt::Horizontal, SplCFBottom, QStringLiteral("SplCFRight"));
    PnMap = MakePanel(SplCFRight, QStringLiteral("PnMap"));
    PnMap->setFrameShadow(QFrame::Sunken);
    PnMap->setAutoFillBackground(true);
    PnMap->setBackgroundRole(QPalette::Base);
    auto* mapLayout = new QVBoxLayout(PnMap);
    mapLayout->setContentsMargins(1, 1, 1, 1);
    VehicleList = new TFrVehicleList(this, SplCFRight);
    VehicleList->setMinimumWidth(200);
    VehicleList->CBText->setFixedWidth(160);
    // The order decides the indexes: the map is part 0 and the list part 1. VehicleListWidth and
    // SetVehicleListWidth rely on the list being 1.
    SplCFRight->addWidget(PnMap);
    SplCFRight->addWidget(VehicleList);
    // When the window grows, the map takes the extra width and the list keeps its own.
    SplCFRight->setStretchFactor(0, 1);
    SplCFRight->setStretchFactor(1, 0);

    PnInfoProt = MakePanel(SplCFBottom, QStringLiteral("PnInfoProt"));
    PnInfoProt->setMinimumHeight(100);
    auto* ipLayout = new QHBoxLayout(PnInfoProt);
    ipLayout->setContentsMargins(1, 1, 1, 1);
    SplVIFMain = MakeSplitter(Qt::Horizontal, PnInfoProt, QStringLiteral("SplVIFMain"));
    ipLayout->addWidget(SplVIFMain);
    VehicleInfo = new TFrVehicleInfo(this, SplVIFMain);
    PnProt = MakePanel(SplVIFMain, QStringLiteral("PnProt"));
    PnProt->setFrameShape(QFrame::NoFrame);
    PnProt->setMinimumWidth(200);
    auto* protLayout = new QVBoxLayout(PnProt);
    protLayout->setContentsMargins(0, 0, 0, 0);
    VehicleProt = new TFrVehicleProt(this, PnProt);
    protLayout->addWidget(VehicleProt);
    // The protocol is part 1 here, as ProtWidth and SetProtWidth expect.
    SplVIFMain->addWidget(VehicleInfo);
    SplVIFMain->addWidget(PnProt);
    SplVIFMain->setStretchFactor(0, 1);
    SplVIFMain->setStretchFactor(1, 0);

    // The lower panel is part 1, as InfoProtHeight and SetInfoProtHeight expect; extra height goes
    // to the upper part.
    SplCFBottom->addWidget(SplCFRight);
    SplCFBottom->addWidget(PnInfoProt);
    SplCFBottom->setStretchFactor(0, 1);
    SplCFBottom->setStretchFactor(1, 0);

    // Designed sizes; the registry's sizes replace them in FormCreate. A splitter shares out only
    // the room it has, and one never laid out has none (the list would keep its minimum width):
    // each is laid out at the window's size before it is given its sizes.
    layout->activate();
    // A height of 598 is shared out as 432 and 166. This also gives SplCFRight and PnInfoProt
    // their real sizes, which the next lines depend on.
    SplCFBottom->setSizes({SplCFBottom->height() - 166, 166});
    SplCFRight->setSizes({SplCFRight->width() - 281, 281});
    // PnInfoProt has its width only now, so its inner layout can pass it on to SplVIFMain.
    PnInfoProt->layout()->activate();
    SplVIFMain->setSizes({SplVIFMain->width() - 282, 282});

    PMVehicles = new QMenu(this);
    PMVehicles->setObjectName(QStringLiteral("PMVehicles"));
    // The actions come before the menus, which take them in, and PMVehicles exists before both
    // because CreateMenus fills it.
    CreateActions();
    CreateMenus();
    layout->setMenuBar(MainMenu);

    connect(this, &TForm::Activated, this, [this] { FormActivate(); });
    // The list's parameters button opens the settings here, so that the panes follow a saved change.
    disconnect(VehicleList->BtParam, &QPushButton::clicked, nullptr, nullptr);
    connect(VehicleList->BtParam, &QPushButton::clicked, this, [this] { EditSettings(3); });
    connect(VehicleList->TlVehiclesList, &QAbstractItemView::doubleClicked, this,
            [this] { VehicleListTlVehiclesListDblClick(); });
    // Installed on the application because key events go to the child that has the focus, not to
    // this window; the destructor removes it.
    qApp->installEventFilter(this);
}

// Creates every command through the local add, which enters it in ActionList, sets its texts and
// shortcut and attaches it to the window. The handlers only start the work: whether a command is
// enabled is decided in ActionListUpdate.
void TFmMain::CreateActions()
{
    ActionList = new TActionList(this);
    ActionList->setObjectName(QStringLiteral("ActionList"));
    ActionList->OnUpdate = [this] { ActionListUpdate(); };
    auto add = [this](const char* name, const QString& caption, const QString& hint, const char* category,
                      const QKeySequence& key, std::function<void()> execute) {
        // What a command raises is shown and logged; the window stays usable.
        QAction* a = ActionList->Add(QString::fromLatin1(name), caption,
                                     [execute = std::move(execute)] { Guarded(execute); });
        if (!hint.isEmpty()) {
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
        // A null category leaves the property unset, as for ActAllProt.
        if (category)
            a->setProperty("Category", QString::fromLatin1(category));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        // Shortcuts work wherever the focus is in the window, also for actions of the popup only.
        addAction(a);
        return a;
    };
    const QString exitText = QStringLiteral("Завершить работу \"Мирвале Авто\"");
    ActEditParameters = add("ActEditParameters", QStringLiteral("Параметры Мирвале Авто..."),
                            QStringLiteral("Редактировать параметры Мирвале Авто..."), "Edit", {},
                            [this] { ActEditParametersExecute(); });
    ActEmployeeList = add("ActEmployeeList", QStringLiteral("Список сотрудников..."), {}, "Edit", {},
                          [this] { ActEmployeeListExecute(); });
    ActComputerList = add("ActComputerList", QStringLiteral("Список компьютеров..."), {}, "Edit", {},
                          [this] { ActComputerListExecute(); });
    ActAddVehicle = add("ActAddVehicle", QStringLiteral("Добавить ТС..."),
                        QStringLiteral("Добавить новое ТС..."), "Edit", QKeySequence(Qt::Key_Insert), [this] { ActAddVehicleExecute(); });
    ActEditVehicle = add("ActEditVehicle", QStringLiteral("Редактировать ТС..."),
                         QStringLiteral("Редактировать последнее выбранное ТС..."), "Edit",
                         QKeySequence(Qt::Key_F2), [this] { ActEditVehicleExecute(); });
    ActDeleteVehicle = add("ActDeleteVehicle", QStringLiteral("Удалить ТС..."), {}, "Edit",
                           QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { ActDeleteVehicleExecute(); });
    ActDvcControl = add("ActDvcControl", QStringLiteral("Управление устройством..."), {}, "Edit", {},
                        [this] { ActDvcControlExecute(); });
    ActExit = add("ActExit", exitText + QStringLiteral("..."), exitText, "ControlClient",
                  QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { ActExitExecute(); });
    ActChangeEmpl = add("ActChangeEmpl", QStringLiteral("Сменить пользователя..."),
                        QStringLiteral("Сменить пользователя..."), "ControlClient", {},
                        [this] { ActChangeEmplExecute(); });
    ActSysProt = add("ActSysProt", QStringLiteral("Показать системный протокол..."), {}, "ControlClient", {},
                     [this] { ActSysProtExecute(); });
    ActRestart = add("ActRestart", QStringLiteral("Перезапустить..."), {}, "ControlClient", {},
                     [this] { ActRestartExecute(); });
    ActClientParam = add("ActClientParam", QStringLiteral("Параметры клиента..."), {}, "ControlClient", {},
                         [this] { ActClientParamExecute(); });
    ActOpenShowTrack = add("ActOpenShowTrack", QStringLiteral("Отчёт по движению..."),
                           QStringLiteral("Показать пройденный путь для выбранных ТС"), "Report",
                           QKeySequence(Qt::CTRL | Qt::Key_R), [this] { ActOpenShowTrackExecute(); });
    ActOBDProt = add("ActOBDProt", QStringLiteral("Данные OBD..."), {}, "Report", {},
                     [this] { ActOBDProtExecute(); });
    ActAbout = add("ActAbout", QStringLiteral("О программе..."), {}, "Help", QKeySequence(Qt::Key_F1),
                   [this] { ActAboutExecute(); });
    ActAllProt = add("ActAllProt", QStringLiteral("Показать весь протокол..."), {}, nullptr, {},
                     [this] { ActAllProtExecute(); });
    // The lambda holds this, not the action, and reads ActShowTS when it runs; at this point the
    // field is not yet assigned.
    ActShowTS = add("ActShowTS", QStringLiteral("Транспортное средство"), {}, "TLColumns", {},
                    [this] { ActShowColumnExecute(ActShowTS, vcVehicle); });
    ActShowName = add("ActShowName", QStringLiteral("Название"), {}, "TLColumns", {},
                      [this] { ActShowColumnExecute(ActShowName, vcName); });
    ActShowContract = add("ActShowContract", QStringLiteral("Договор"), {}, "TLColumns", {},
                          [this] { ActShowColumnExecute(ActShowContract, vcContract); });
    // The marks start as set; ActionListUpdate later takes them from the columns that are really
    // visible.
    for (QAction* a : {ActShowTS, ActShowName, ActShowContract}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
}

void TFmMain::CreateMenus()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Each menu brings the command states up to date just before it opens, so its items match the
    // current focus and selection.
    auto menu = [this](QMenu* m) {
        m->setToolTipsVisible(true);
        connect(m, &QMenu::aboutToShow, this, [this] { ActionList->Update(); });
        return m;
    };
    miControl = menu(MainMenu->addMenu(QStringLiteral("Управление")));
    miControl->setObjectName(QStringLiteral("miControl"));
    miControl->addAction(ActEditParameters);
    miControl->addAction(ActEmployeeList);
    miControl->addAction(ActComputerList);
    miControl->addSeparator();
    // The same command under a shorter caption of the menu's own.
    miSysProt = miControl->addAction(QStringLiteral("Системный протокол..."));
    miSysProt->setObjectName(QStringLiteral("miSysProt"));
    // A separate action has no handler or state of its own: it runs ActSysProt, and
    // ActionListUpdate copies the enabled state to it.
    connect(miSysProt, &QAction::triggered, this, [this] { Execute(ActSysProt); });
    miControl->addSeparator();
    miControl->addAction(ActRestart);
    miControl->addAction(ActClientParam);
    miControl->addAction(ActChangeEmpl);
    miControl->addAction(ActExit);

    miVehicles = menu(MainMenu->addMenu(QStringLiteral("Транспортные средства")));
    miVehicles->setObjectName(QStringLiteral("miVehicles"));
    miVehicles->addAction(ActAddVehicle);
    miVehicles->addAction(ActEditVehicle);
    // The default item matches what a double click in the vehicle list does.
    miVehicles->setDefaultAction(ActEditVehicle);
    miVehicles->addAction(ActDvcControl);
    miVehicles->addSeparator();
    miVehicles->addAction(ActOpenShowTrack);
    miVehicles->addAction(ActOBDProt);

    miHelp = menu(MainMenu->addMenu(QStringLiteral("Помощь")));
    miHelp->setObjectName(QStringLiteral("miHelp"));
    miHelp->addAction(ActAbout);

    // The popup was created in the constructor, so only the tooltips and the update on opening are
    // added here.
    menu(PMVehicles);
    PMVehicles->addAction(ActAddVehicle);
    PMVehicles->addAction(ActEditVehicle);
    PMVehicles->setDefaultAction(ActEditVehicle);
    PMVehicles->addAction(ActDeleteVehicle);
    PMVehicles->addAction(ActDvcControl);
    PMVehicles->addSeparator();
    PMVehicles->addAction(ActOpenShowTrack);
    PMVehicles->addAction(ActOBDProt);
    PMVehicles->addAction(ActAllProt);
    PMVehicles->addSeparator();
    miColumns = menu(PMVehicles->addMenu(QStringLiteral("Отображать колонки")));
    miColumns->setObjectName(QStringLiteral("miColumns"));
    miColumns->addAction(ActShowTS);
    miColumns->addAction(ActShowName);
    miColumns->addAction(ActShowContract);
}

// Works out the state of every command from the work mode, the focused vehicle, the number of
// selected rows and the settings. Editing needs server mode and mostly a focused vehicle, the
// employee and computer lists need an administrator, and the report needs at least one selected
// row. It is called when a menu opens, before a shortcut is tried and after the views change.
void TFmMain::ActionListUpdate()
{
    const bool work = TCData::ModeServer();
    const bool focused = GetFocusedVehicle() != 0;
    const int selected = VehicleList->TlVehiclesList->SelectionCount();
    // Without settings the limit counts as 0, which hides ActAllProt.
    const int protDays = TCData::Settings ? TCData::Settings->MainProtDays : 0;
    ActEditParameters->setEnabled(work);
    ActAddVehicle->setEnabled(work);
    ActEmployeeList->setEnabled(TCData::IsAdmin());
    ActComputerList->setEnabled(TCData::IsAdmin());
    for (QAction* a : {ActSysProt, ActRestart, ActClientParam, ActChangeEmpl, ActExit, ActAbout})
        a->setEnabled(true);
    miSysProt->setEnabled(ActSysProt->isEnabled());
    for (QAction* a : {ActEditVehicle, ActOBDProt, ActDeleteVehicle, ActDvcControl})
        a->setEnabled(work && focused);
    ActOpenShowTrack->setEnabled(work && selected > 0);
    // With no limit the protocol already shows every event.
    ActAllProt->setVisible(protDays != 0);
    ActAllProt->setEnabled(protDays != 0 && work && focused);
    const std::pair<QAction*, TVehicleColumn> columns[] = {
        {ActShowTS, vcVehicle}, {ActShowName, vcName}, {ActShowContract, vcContract}};
    for (const auto& [a, column] : columns) {
        a->setEnabled(true);
        // The mark follows the list, so a column hidden by other means shows correctly too.
        // setChecked sends no triggered signal, so this is not taken for a click.
        a->setChecked(VehicleList->GetColumnVisible(column));
    }
}

void TFmMain::Execute(QAction* action)
{
    ActionList->Execute(action);
}

// Qt sends ShortcutOverride before it looks for a matching shortcut. Updating the states here
// makes a shortcut obey the present focus and selection even if no menu was opened since they
// changed. Widgets of other windows are passed over, and the event itself goes on unchanged.
bool TFmMain::eventFilter(QObject* watched, QEvent* e)
{
    // The widget test must stand before the cast, as an application filter sees objects of all
    // kinds.
    if (e->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this)
        ActionList->Update();
    return TFmBase::eventFilter(watched, e);
}

void TFmMain::VehicleListTlVehiclesListDblClick()
{
    Execute(ActEditVehicle);
}

// Opens the settings at the given page and refreshes the views only after mrOk. A dialog that did
// not become ready is freed unseen.
void TFmMain::EditSettings(int page)
{
    std::unique_ptr<TFmParametersEdit> dialog(new TFmParametersEdit(page, this));
    if (dialog->Ready && dialog->ShowModal() == mrOk) {
        // The dialog is destroyed first, so the views are refreshed with it already gone.
        dialog.reset();
        RefreshViews();
    }
}

void TFmMain::ActEditParametersExecute()
{
    EditSettings(0);
}

void TFmMain::ActEmployeeListExecute()
{
    ShowReady(new TFmEmployeeList());
}

void TFmMain::ActComputerListExecute()
{
    ShowReady(new TFmComputerList());
}

// Code 0 stands for a new vehicle. The other vehicle commands treat 0 as "nothing focused" and
// must not pass it on.
void TFmMain::ActAddVehicleExecute()
{
    ShowVehicleEdit(0);
}

void TFmMain::ActEditVehicleExecute()
{
    const int code = GetFocusedVehicle();
    if (code != 0)
        ShowVehicleEdit(code);
}

void TFmMain::ActDvcControlExecute()
{
    const int code = GetFocusedVehicle();
    if (code != 0)
        ShowReady(new TFmDvcConfig(code));
}

void TFmMain::ActSysProtExecute()
{
    ShowSystemProtocol(this);
}

void TFmMain::ActOBDProtExecute()
{
    const int code = GetFocusedVehicle();
    if (code != 0)
        ShowReady(new TFmOBD(this, code));
}

// The codes come from the selection, not from the focus. The local list outlives the dialog, since
// ShowReady returns only after it has closed.
void TFmMain::ActOpenShowTrackExecute()
{
    TCodes codes;
    VehicleList->GetSelectedVehicles(&codes);
    ShowReady(new TFmReportMove(this, codes, NewMapPage()));
}

void TFmMain::ActAboutExecute()
{
    ShowReady(new TFmAbout(this));
}

// Asks first, then sends the request to the server. A refusal is thrown as an Exception, which
// Guarded catches around the command and hands to the exception hook.
void TFmMain::ActDeleteVehicleExecute()
{
    const int code = GetFocusedVehicle();
    if (code == 0 || !TGenericData::TblVehicle)
        return;
    const UnicodeString regNum = TGenericData::TblVehicle->GetRegNum(code);
    if (!AskYesNo(QStringLiteral("Удалить транспортное средство ") + regNum + QStringLiteral(" ?")))
        return;
    // The list changes when the server's change for the vehicle arrives.
    const TSockResult r = TCRequest::RequestDeleteRecord(TGenericData::TblVehicle, code);
    if (!r.IsOK())
        throw Exception(r.GetText());
}

// Loads the protocol of the selected vehicles again without the limit of days. FullLoad has to be
// set before the vehicles are activated; the focused vehicle is only a condition, the codes are
// those of the selection.
void TFmMain::ActAllProtExecute()
{
    if (GetFocusedVehicle() == 0)
        return;
    // The flag is cleared also when a load fails.
    struct TFullLoad {
        TFrVehicleProt* prot;
        ~TFullLoad() { prot->FullLoad = false; }
    } full{VehicleProt};
    VehicleProt->FullLoad = true;
    TCodes codes;
    VehicleList->GetSelectedVehicles(&codes);
    VehicleProt->DeactivateAll();
    for (int code : codes)
        VehicleProt->ActivateVehicle(code, true);
}

// This command and the next three are carried out by whoever sets the callbacks; with an empty
// callback nothing happens.
void TFmMain::ActExitExecute()
{
    if (OnExitCommand)
        OnExitCommand();
}

void TFmMain::ActChangeEmplExecute()
{
    if (OnChangeEmployeeCommand)
        OnChangeEmployeeCommand();
}

void TFmMain::ActRestartExecute()
{
    if (OnRestartCommand)
        OnRestartCommand();
}

void TFmMain::ActClientParamExecute()
{
    if (OnClientParamCommand)
        OnClientParamCommand();
}

// The column arrives as a plain int and must be one of the TVehicleColumn values given in
// CreateActions.
void TFmMain::ActShowColumnExecute(QAction* action, int column)
{
    // The action's check mark has toggled already; the list follows it.
    VehicleList->ChangeColumnVisible(TVehicleColumn(column), action->isChecked());
}

// The child widgets still exist while this body runs, so the pane sizes and the active vehicles
// can be read and saved. The filter goes first, so that no key event reaches ActionList during the
// shutdown. FormDestroy is skipped if FormCreate never ran, and with it the writing of sizes
// nobody had loaded.
TFmMain::~TFmMain()
{
    qApp->removeEventFilter(this);
    if (created_)
        FormDestroy();
    if (viewsActive_)
        SetViewsActive(false);
}

// Fills the views, activates them and then applies the stored pane sizes. created_ is set at the
// start, so the destructor calls FormDestroy even if something here failed; an error goes to the
// exception hook and the window stays.
void TFmMain::FormCreate()
{
    created_ = true;
    try {
        RefreshViews();
        SetViewsActive(true);
        // The present size is the default, so a value missing from the registry changes nothing.
        // SetPart cuts a stored size that is too large for the window.
        SetInfoProtHeight(ReadRegInt(FormName, QStringLiteral("SplCFBottom"), InfoProtHeight()));
        SetVehicleListWidth(ReadRegInt(FormName, QStringLiteral("SplCFRight"), VehicleListWidth()));
        SetProtWidth(ReadRegInt(FormName, QStringLiteral("SplVIFMain"), ProtWidth()));
    } catch (const Exception& e) {
        HandleExceptionPtr(&e);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmMain::FormActivate()
{
    if (VehicleInfo && VehicleInfo->FREInfo)
        VehicleInfo->FREInfo->Refresh();
}

// Writes the three sizes under the names FormCreate reads. An Exception is only passed to
// SaveExceptionPtr, so it does not leave the destructor.
void TFmMain::FormDestroy()
{
    created_ = false;
    try {
        WriteRegInt(FormName, QStringLiteral("SplCFBottom"), InfoProtHeight());
        WriteRegInt(FormName, QStringLiteral("SplCFRight"), VehicleListWidth());
        WriteRegInt(FormName, QStringLiteral("SplVIFMain"), ProtWidth());
    } catch (const Exception& e) {
        SaveExceptionPtr(&e);
    }
}

// In each splitter part 1 is the pane whose size is stored; value() gives 0 if there is no such
// part.
int TFmMain::InfoProtHeight() const { return SplCFBottom->sizes().value(1); }
int TFmMain::VehicleListWidth() const { return SplCFRight->sizes().value(1); }
int TFmMain::ProtWidth() const { return SplVIFMain->sizes().value(1); }
void TFmMain::SetInfoProtHeight(int h) { SetPart(SplCFBottom, 1, h); }
void TFmMain::SetVehicleListWidth(int w) { SetPart(SplCFRight, 1, w); }
void TFmMain::SetProtWidth(int w) { SetPart(SplVIFMain, 1, w); }

void TFmMain::RefreshViews()
{
    VehicleInfo->RefreshView();
    VehicleProt->RefreshView();
    VehicleList->RefreshView();
}

int TFmMain::GetFocusedVehicle() const
{
    return VehicleList->GetFocusedVehicleCode();
}

IMapPage* TFmMain::NewMapPage() const
{
    return MapPageFactory ? MapPageFactory() : nullptr;
}

// PnMap is the parent of the frame, but SetViewsActive deletes it earlier when the views are
// switched off, and each activation makes a new one.
TFrMap* TFmMain::CreateMapFrame()
{
    auto* frame = new TFrMap(PnMap, NewMapPage());
    PnMap->layout()->addWidget(frame);
    frame->show();
    return frame;
}

// Switches all views on or off; a call that asks for the present state does nothing. Server mode
// activates every pane and restores the vehicles, while system mode gets only the map and the
// handlers. Errors go to the exception hook, not to the caller.
void TFmMain::SetViewsActive(bool on)
{
    if (on == viewsActive_)
        return;
    // With neither mode there is nothing to show: the window is asked to close and viewsActive_
    // stays false.
    if (on && !TCData::ModeServer() && !TCData::ModeSystem()) {
        close();
        return;
    }
    try {
        if (on) {
            const int op = TCData::GetOperator();
            UnicodeString name;
            if (TGenericData::TblEmployee)
                name = TGenericData::TblEmployee->GetName(op);
            // Operator -1 gets the system user's name only if the table has none for it.
            if (name.isEmpty() && op == -1)
                name = SystemUserName;
            const TTextStyle title = TStyleTable::Get(QStringLiteral("csColTitle"));
            ShowNotice(QStringLiteral("Текущий оператор: ")
                           + FormatTagTextColor(title.TextColor, name, &title.Font),
                       IDI_ASTERISK);
            setWindowTitle(MainCaption(TCData::ModeSystem()));

            // The handlers are set before the views become active and before the vehicles are
            // restored, so no early change is lost. Each passes its view as the sender, by which
            // ActivateVehicle tells where a change began.
            VehicleList->OnActivate = [this](TFrVehicleList* s, int code) { ActivateVehicle(s, code); };
            VehicleList->OnDeactivate = [this](TFrVehicleList* s, int code) { DeactivateVehicle(s, code); };
            VehicleList->OnDeactivateAll = [this](TFrVehicleList* s) { DeactivateAll(s); };
            SetListPopup(true);

            map_ = CreateMapFrame();
            if (map_) {
                map_->OnActivate = [this](TFrMap* s, int code) { ActivateVehicle(s, code); };
                map_->OnDeactivate = [this](TFrMap* s, int code) { DeactivateVehicle(s, code); };
                map_->OnDeactivateAll = [this](TFrMap* s) { DeactivateAll(s); };
                map_->PopupMenu = PMVehicles;
                map_->SetActive(true);
            }
            if (TCData::ModeServer()) {
                VehicleInfo->SetActive(true);
                VehicleProt->SetActive(true);
                VehicleList->SetActive(true);
                // Comes last, when the map and all panes are ready to take the vehicles.
                RestoreActiveVehicles();
            }
        } else {
            // Must come first: SaveActiveVehicles writes nothing once the list is inactive.
            SaveActiveVehicles();
            if (map_) {
                map_->SetActive(false);
                delete map_;
                // The other methods test map_ before using it, so it must not keep pointing at the
                // deleted frame.
                map_ = nullptr;
            }
            VehicleInfo->SetActive(false);
            VehicleProt->SetActive(false);
            VehicleList->SetActive(false);
            SetListPopup(false);
        }
    } catch (const Exception& e) {
        HandleExceptionPtr(&e);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
    // Set even after an error, so a half-finished activation is still undone by the later call
    // with false.
    viewsActive_ = on;
    // The work mode and the rows may have changed under the commands.
    ActionList->Update();
}

// Takes the text apart from the front. From "5D12D", with D as the delimiter, it activates 5,
// keeps "12D", activates 12 and stops at the empty rest. Text behind the last delimiter is ignored
// and a 0 is skipped.
void TFmMain::RestoreActiveVehicles()
{
    UnicodeString text = ReadRegStr(RegSystemSection, RegActiveVehicles, UnicodeString());
    for (int at = text.indexOf(RegActiveVehiclesDelimiter); at >= 0;
         at = text.indexOf(RegActiveVehiclesDelimiter)) {
        bool ok = false;
        const int code = text.left(at).trimmed().toInt(&ok);
        // An entry that is no number, an empty one included, ends the loop. The vehicles before it
        // stay active, and SetViewsActive catches the exception.
        if (!ok)
            throw Exception(QStringLiteral("'") + text.left(at) + QStringLiteral("' не является целым числом"));
        // A null sender makes ActivateVehicle check that the vehicle still exists, since it may
        // have been deleted after the text was stored.
        if (code != 0)
            ActivateVehicle(nullptr, code);
        text.remove(0, at + 1);
    }
}

void TFmMain::SaveActiveVehicles()
{
    // A restricted-mode session never showed the list: what the operator chose stays stored.
    if (!VehicleList->Active())
        return;
    // An empty selection is stored too, as an empty text, so the next start activates nothing.
    TCodes codes;
    VehicleList->GetSelectedVehicles(&codes);
    WriteRegStr(RegSystemSection, RegActiveVehicles, ActiveVehiclesText(std::vector<int>(codes.begin(), codes.end())));
}

// Passes a vehicle on to every view except the one it came from. From the list it goes to the map,
// from the map to the list, and with a null sender, as from RestoreActiveVehicles, to both; the
// information and protocol panes get it each time. Calling the sender back could send the same
// change round in a circle.
void TFmMain::ActivateVehicle(QObject* sender, int code)
{
    if (code <= 0)
        return;
    // Codes from the list or the map are taken as they are; only a null sender needs the lookup.
    if (!sender && !(TGenericData::TblVehicle && TGenericData::TblVehicle->CheckVehicleExist(code)))
        return;
    const bool fromList = sender == VehicleList;
    const bool mapFollows = map_ && (!sender || fromList);
    if (mapFollows)
        map_->ActivateVehicle(code, false, true);
    if (!sender || (map_ && sender == map_))
        VehicleList->ActivateVehicle(code);
    VehicleInfo->ActivateVehicle(code);
    VehicleProt->ActivateVehicle(code, false);
    // Once the map has followed, the list gets the focus back, but not while the window is still
    // hidden, as during start-up.
    if (mapFollows && isVisible())
        VehicleList->ReturnFocus();
}

// Follows the same routing as ActivateVehicle, so a change to the sender rules belongs in both and
// in DeactivateAll.
void TFmMain::DeactivateVehicle(QObject* sender, int code)
{
    if (code <= 0)
        return;
    if (!sender && !(TGenericData::TblVehicle && TGenericData::TblVehicle->CheckVehicleExist(code)))
        return;
    if (map_ && (!sender || sender == VehicleList))
        map_->DeactivateVehicle(code, false);
    if (!sender || (map_ && sender == map_))
        VehicleList->DeactivateVehicle(code);
    VehicleInfo->DeactivateVehicle(code);
    VehicleProt->DeactivateVehicle(code);
}

// Clears every view but the sender; there is no code to check here.
void TFmMain::DeactivateAll(QObject* sender)
{
    if (map_ && (!sender || sender == VehicleList))
        map_->DeactivateAll(false);
    if (!sender || (map_ && sender == map_))
        VehicleList->DeactivateAll();
    VehicleInfo->DeactivateAll();
    VehicleProt->DeactivateAll();
}

// Without an exit callback the window closes in the usual way. With one, close() by itself does
// not close it: the event is refused and the callback decides.
void TFmMain::closeEvent(QCloseEvent* e)
{
    if (!OnExitCommand) {
        TFmBase::closeEvent(e);
        return;
    }
    // Every way of closing the window goes through the exit command and its question.
    e->ignore();
    Execute(ActExit);
}

// Turns the popup menu of the vehicle list on or off. The old connection is always dropped first,
// so switching on twice does not open the menu twice.
void TFmMain::SetListPopup(bool on)
{
    QWidget* list = VehicleList->TlVehiclesList;
    // On the first call the link is still empty, and disconnecting it has no effect.
    disconnect(popupLink_);
    list->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    if (on)
        popupLink_ = connect(list, &QWidget::customContextMenuRequested, PMVehicles,
                             [this, list](const QPoint& at) {
                                 if (!PMVehicles->isEmpty())
                                     PMVehicles->popup(list->mapToGlobal(at));
                             });
}
