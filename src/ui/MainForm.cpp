#include "ui/MainForm.h"

#include "common/Common.h"
#include "common/FormatREditClass.h"
#include "common/StyleTable.h"
#include "common/Utilslib.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Employee.h"
#include "domain/Vehicle.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "map/MapFrame.h"
#include "platform/Components.h"
#include "platform/Exception.h"
#include "platform/Notice.h"
#include "ui/ParametersEditForm.h"
#include "ui/VehicleInfoFrame.h"
#include "ui/VehicleListFrame.h"
#include "ui/VehicleProtFrame.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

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
    s->setChildrenCollapsible(false);
    s->setHandleWidth(3);
    s->setStyleSheet(QStringLiteral("QSplitter::handle { background-color: palette(mid); }"));
    return s;
}

// Sets the size of one child of a two-part splitter, giving the rest to the other.
void SetPart(QSplitter* s, int index, int size)
{
    QList<int> sizes = s->sizes();
    if (sizes.size() != 2)
        return;
    const int total = sizes[0] + sizes[1];
    const int other = index == 0 ? 1 : 0;
    size = std::max(0, size);
    if (total > 0)
        size = std::min(size, total);
    sizes[index] = size;
    sizes[other] = std::max(0, total - size);
    s->setSizes(sizes);
}

} // namespace

UnicodeString MainCaption(bool restricted)
{
    UnicodeString c = ProductName;
    if (restricted)
        c += QStringLiteral(". ") + RestrictedModeName;
    return c;
}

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
    SplCFRight->addWidget(PnMap);
    SplCFRight->addWidget(VehicleList);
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
    SplVIFMain->addWidget(VehicleInfo);
    SplVIFMain->addWidget(PnProt);
    SplVIFMain->setStretchFactor(0, 1);
    SplVIFMain->setStretchFactor(1, 0);

    SplCFBottom->addWidget(SplCFRight);
    SplCFBottom->addWidget(PnInfoProt);
    SplCFBottom->setStretchFactor(0, 1);
    SplCFBottom->setStretchFactor(1, 0);

    // Designed sizes; the registry's sizes replace them in FormCreate. A splitter shares out only
    // the room it has, and one never laid out has none (the list would keep its minimum width):
    // each is laid out at the window's size before it is given its sizes.
    layout->activate();
    SplCFBottom->setSizes({SplCFBottom->height() - 166, 166});
    SplCFRight->setSizes({SplCFRight->width() - 281, 281});
    PnInfoProt->layout()->activate();
    SplVIFMain->setSizes({SplVIFMain->width() - 282, 282});

    PMVehicles = new QMenu(this);
    PMVehicles->setObjectName(QStringLiteral("PMVehicles"));

    connect(this, &TForm::Activated, this, [this] { FormActivate(); });
    // The list's parameters button opens the settings here, so that the panes follow a saved change.
    disconnect(VehicleList->BtParam, &QPushButton::clicked, nullptr, nullptr);
    connect(VehicleList->BtParam, &QPushButton::clicked, this, [this] { EditSettings(); });
}

void TFmMain::EditSettings()
{
    std::unique_ptr<TFmParametersEdit> dialog(new TFmParametersEdit(3, this));
    if (dialog->Ready && dialog->ShowModal() == mrOk) {
        dialog.reset();
        RefreshViews();
    }
}

TFmMain::~TFmMain()
{
    if (created_)
        FormDestroy();
    if (viewsActive_)
        SetViewsActive(false);
}

void TFmMain::FormCreate()
{
    created_ = true;
    try {
        RefreshViews();
        SetViewsActive(true);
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

TFrMap* TFmMain::CreateMapFrame()
{
    IMapPage* page = MapPageFactory ? MapPageFactory() : nullptr;
    auto* frame = new TFrMap(PnMap, page);
    PnMap->layout()->addWidget(frame);
    frame->show();
    return frame;
}

void TFmMain::SetViewsActive(bool on)
{
    if (on == viewsActive_)
        return;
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
            if (name.isEmpty() && op == -1)
                name = SystemUserName;
            const TTextStyle title = TStyleTable::Get(QStringLiteral("csColTitle"));
            ShowNotice(QStringLiteral("Текущий оператор: ")
                           + FormatTagTextColor(title.TextColor, name, &title.Font),
                       IDI_ASTERISK);
            setWindowTitle(MainCaption(TCData::ModeSystem()));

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
                RestoreActiveVehicles();
            }
        } else {
            SaveActiveVehicles();
            if (map_) {
                map_->SetActive(false);
                delete map_;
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
    viewsActive_ = on;
}

void TFmMain::RestoreActiveVehicles()
{
    UnicodeString text = ReadRegStr(RegSystemSection, RegActiveVehicles, UnicodeString());
    for (int at = text.indexOf(RegActiveVehiclesDelimiter); at >= 0;
         at = text.indexOf(RegActiveVehiclesDelimiter)) {
        bool ok = false;
        const int code = text.left(at).trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'") + text.left(at) + QStringLiteral("' не является целым числом"));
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
    TCodes codes;
    VehicleList->GetSelectedVehicles(&codes);
    WriteRegStr(RegSystemSection, RegActiveVehicles, ActiveVehiclesText(std::vector<int>(codes.begin(), codes.end())));
}

void TFmMain::ActivateVehicle(QObject* sender, int code)
{
    if (code <= 0)
        return;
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
    if (mapFollows && isVisible())
        VehicleList->ReturnFocus();
}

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

void TFmMain::DeactivateAll(QObject* sender)
{
    if (map_ && (!sender || sender == VehicleList))
        map_->DeactivateAll(false);
    if (!sender || (map_ && sender == map_))
        VehicleList->DeactivateAll();
    VehicleInfo->DeactivateAll();
    VehicleProt->DeactivateAll();
}

void TFmMain::closeEvent(QCloseEvent* e)
{
    if (!OnExitCommand) {
        TFmBase::closeEvent(e);
        return;
    }
    e->ignore();
    OnExitCommand();
}

void TFmMain::SetListPopup(bool on)
{
    QWidget* list = VehicleList->TlVehiclesList;
    disconnect(popupLink_);
    list->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    if (on)
        popupLink_ = connect(list, &QWidget::customContextMenuRequested, PMVehicles,
                             [this, list](const QPoint& at) {
                                 if (!PMVehicles->isEmpty())
                                     PMVehicles->popup(list->mapToGlobal(at));
                             });
}
