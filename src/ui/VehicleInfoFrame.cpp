/*
 * Builds the text card of a vehicle and shows the cards of the active vehicles in one read-only
 * box. VehicleCardText reads the vehicle table and the dictionaries and returns tagged text;
 * GetInformation stores it in cache_ under the vehicle's code, and FillInformation joins the
 * cached cards of the codes in active_codes_. Activating a vehicle runs both steps, deactivating
 * it only the second. While the frame is active it is registered as a viewer of vehicles and
 * contracts, and OnDataChange rebuilds the cards that a change touches.
 */
#include "ui/VehicleInfoFrame.h"

#include "common/FormatREditClass.h"
#include "common/Utilslib.h"
#include "data/Clientdata.h"
#include "data/Clientgadget.h"
#include "data/Genericdata.h"
#include "link/Clientsettings.h"
#include "platform/Exception.h"
#include "platform/TagText.h"
#include "ui/DmResource.h"

#include <QVBoxLayout>

namespace {

constexpr TFldId fiDeviceType = 2001;
constexpr TFldId fiName = 2002;
constexpr TFldId fiSerial = 2005;
constexpr TFldId fiFirmware = 2006;
constexpr TFldId fiAddress = 2007;
constexpr TFldId fiContract = 2008;
constexpr TFldId fiAutoModel = 2010;
constexpr TFldId fiColor = 2011;
constexpr TFldId fiRegNumber = 2012;
constexpr TFldId fiVin = 2013;
constexpr TFldId fiAnswerable = 2016;

// A piece the dictionaries or tables may not hold yet: empty instead of an error.
template <class F>
UnicodeString PieceOrEmpty(F&& f)
{
    try {
        return f();
    } catch (const Exception&) {
        return UnicodeString();
    }
}

// Null as long as no style resource is loaded, so callers need a fallback of their own.
const TcxStyle* Style(TcxStyle TDMResources::*member)
{
    return TCData::CStyle ? &(TCData::CStyle->*member) : nullptr;
}

// Outside text in the style's colour and font.
UnicodeString Colour(TcxStyle TDMResources::*member, const UnicodeString& text)
{
    // Without a style the piece still comes out, in colour 0 and a default font. The text is
    // quoted here, so callers pass plain text and not a piece that is already tagged.
    const TcxStyle* s = Style(member);
    const TFont font = s ? TextStyleFont(*s) : TFont();
    return FormatTagTextColor(TColor(s ? s->TextColor : 0), QuoteTagText(text), &font);
}

// Carries no text of its own: it switches back to black after a coloured piece, for the plain text
// appended next.
UnicodeString Black()
{
    return FormatTagText(QStringLiteral("Black"), UnicodeString(), nullptr);
}

} // namespace

UnicodeString VehicleCardText(int code)
{
    TTblVehicle* table = TGenericData::TblVehicle;
    // The record is used below without a null test, so the code must be one the vehicle table
    // holds.
    TVehicle* v = table->GetRecSafe(code);
    // Model 0 means none was chosen; both the category here and the model text further down depend
    // on it.
    const int model = table->GetFldInt(v, fiAutoModel);
    const UnicodeString kind = model != 0 && TGenericData::TblDAutoModel
        ? PieceOrEmpty([&] { return TGenericData::TblDAutoModel->GetCategoryType(model); })
        : UnicodeString();
    UnicodeString t = Black();
    t += kind.isEmpty() ? QStringLiteral("ТС ") : QuoteTagText(kind) + QStringLiteral(" ");
    t += Colour(&TDMResources::csColRegNum, table->GetFldStr(v, fiRegNumber)) + QStringLiteral(" ");
    const UnicodeString name = table->GetFldStr(v, fiName);
    if (!name.isEmpty())
        t += Colour(&TDMResources::csColMain, QStringLiteral("\"") + name + QStringLiteral("\" - "));
    const UnicodeString colour = table->GetFldStr(v, fiColor).toLower();
    // With a model the colour stands before it after a space; without one it is followed by a
    // comma and the notice that no model is given.
    if (model != 0) {
        t += Black();
        if (!colour.isEmpty())
            t += QuoteTagText(colour) + QStringLiteral(" ");
        t += Colour(&TDMResources::csColType,
                    PieceOrEmpty([&] { return GetAutoModelText(model, QStringLiteral(" ")); }));
    } else {
        if (!colour.isEmpty())
            t += QuoteTagText(colour) + QStringLiteral(", ");
        // The notice mixes two styles, the colour of csColType with the font of csColTitle, which
        // is why Colour is not used here.
        const TcxStyle* type = Style(&TDMResources::csColType);
        const TcxStyle* title = Style(&TDMResources::csColTitle);
        const TFont font = title ? TextStyleFont(*title) : TFont();
        t += FormatTagTextColor(TColor(type ? type->TextColor : 0), QStringLiteral("модель не указана"), &font);
    }
    t += Black() + QStringLiteral(".");
    const UnicodeString vin = table->GetFldStr(v, fiVin);
    if (!vin.isEmpty())
        t += QStringLiteral(" VIN ") + QuoteTagText(vin);
    const int device = table->GetFldInt(v, fiDeviceType);
    const UnicodeString deviceText = TGenericData::TblDDeviceType
        ? PieceOrEmpty([&] { return TGenericData::TblDDeviceType->GetValue(device); })
        : UnicodeString();
    t += QStringLiteral("<br>Установленное оборудование: ") + Colour(&TDMResources::csColType, deviceText)
        + Black() + QStringLiteral(", ");
    t += Black();
    const UnicodeString firmware = table->GetFldStr(v, fiFirmware);
    if (!firmware.isEmpty())
        t += QStringLiteral("версия ПО ") + Colour(&TDMResources::csColTitle, firmware) + QStringLiteral(", ");
    t += Black() + QStringLiteral("идентификатор ") + QuoteTagText(table->GetFldStr(v, fiSerial));
    const int answerable = table->GetFldInt(v, fiAnswerable);
    if (answerable != 0 && TGenericData::TblEmployee) {
        // The employee's text goes in without QuoteTagText, unlike the vehicle's own fields, so
        // tags in it take effect. The same holds for the lines about people and the contract's
        // card.
        t += QStringLiteral("<br>") + Colour(&TDMResources::csColTitle, QStringLiteral("Ответственный: "))
            + Black() + PieceOrEmpty([&] { return TGenericData::TblEmployee->GetMainInfo(answerable, true); });
    }
    if (v->PEOPLE) {
        QStringList people;
        v->PEOPLE->GetMainInfoList(&people);
        for (const QString& line : people)
            t += QStringLiteral("<br>") + line;
    }
    const int contract = table->GetFldInt(v, fiContract);
    // Both 0 and -1 stand for a vehicle without a contract.
    if (contract != 0 && contract != -1 && TGenericData::TblContract) {
        // A contract that has not arrived yet gives an empty piece; OnDataChange rebuilds the card
        // when the contract comes in.
        const UnicodeString card = PieceOrEmpty([&]() -> UnicodeString {
            if (!TGenericData::TblContract->GetRec(contract))
                return UnicodeString();
            return TGenericData::TblContract->GetMainInfo(contract);
        });
        t += QStringLiteral("<br>") + card;
    }
    t += QStringLiteral("<br>") + Black() + QStringLiteral("Основной адрес: ")
        + Colour(&TDMResources::csColAddr, GetAddressText(v->ADDRESS, table->GetFldInt(v, fiAddress), true));
    return t + QStringLiteral("<br><br>");
}

TFrVehicleInfo::TFrVehicleInfo(QObject* owner, QWidget* parent, const QString& name)
    : TFrame(owner, parent, name), active_codes_(std::make_unique<TCodes>())
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    FREInfo = CreateControl<TFormatREdit>(this, this, QStringLiteral("FREInfo"));
    FREInfo->setReadOnly(true);
    FREInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FREInfo->setFont(MakeFont(QStringLiteral("Tahoma"), -14));
    l->addWidget(FREInfo);
    // Needs FREInfo, so it runs after the box is created.
    ApplyStyle();
}

TFrVehicleInfo::~TFrVehicleInfo()
{
    // Deregisters directly instead of through SetActive(false), which would also empty the text
    // box.
    if (active_)
        TCViewer::DeregisterViewer(tiVehicle, this);
    if (active_)
        TCViewer::DeregisterViewer(tiContract, this);
}

void TFrVehicleInfo::ApplyStyle()
{
    if (TDMResources* r = TCData::CStyle)
        FREInfo->SetColor(TColor(r->csBackReport.Color));
    RefreshView();
}

void TFrVehicleInfo::RefreshView()
{
    // The default height serves until the settings are loaded.
    const int height = TCData::Settings ? TCData::Settings->FontHeight : TCSettings::DefFontHeight;
    if (FREInfo->FontHeight() != height)
        FREInfo->SetFontHeight(height);
    FREInfo->Refresh();
}

void TFrVehicleInfo::SetActive(bool on)
{
    // Repeated calls change nothing, which keeps each registration paired with one deregistration.
    if (on == active_)
        return;
    if (on) {
        TCViewer::RegisterViewer(tiVehicle, this, foMain | foMove | foComputer, 0);
        // A contract that arrives after its vehicles completes their cards.
        TCViewer::RegisterViewer(tiContract, this, foMain, 0);
    } else {
        TCViewer::DeregisterViewer(tiVehicle, this);
        TCViewer::DeregisterViewer(tiContract, this);
        // Empties the active codes and the text but keeps cache_, whose cards get no updates while
        // the frame is inactive.
        DeactivateAll();
    }
    active_ = on;
}

void TFrVehicleInfo::ActivateVehicle(int code)
{
    active_codes_->insert(code);
    // Rebuilds the card even when one is cached, so a card left over from an inactive period is
    // replaced before it is shown.
    GetInformation(code);
    FillInformation();
}

void TFrVehicleInfo::DeactivateVehicle(int code)
{
    // The cached card stays and is still kept up to date by OnDataChange while the frame is
    // active.
    active_codes_->erase(code);
    FillInformation();
}

void TFrVehicleInfo::DeactivateAll()
{
    active_codes_->clear();
    FREInfo->SetText(UnicodeString());
}

void TFrVehicleInfo::GetInformation(int code)
{
    // Built in full first: a failure leaves the cached card as it was.
    UnicodeString card = VehicleCardText(code);
    cache_[code] = std::move(card);
}

void TFrVehicleInfo::FillInformation()
{
    UnicodeString text;
    for (int code : *active_codes_) {
        const auto it = cache_.find(code);
        // An active code may have no card, for instance after OnDataChange dropped it; it is
        // passed over.
        if (it != cache_.end())
            text += it->second;
    }
    FREInfo->SetText(text);
}

void TFrVehicleInfo::OnDataChange(TTblId tableId, TChangeItem item)
{
    if (tableId == tiContract) {
        bool shown = false;
        // GetInformation writes to cache_ inside this loop, but only under a key that already
        // exists, so nothing is inserted and the iteration stays valid.
        for (auto& [code, card] : cache_) {
            // An empty entry is a placeholder left by the lookup further down, not a card.
            if (card.isEmpty() || !TGenericData::TblVehicle)
                continue;
            const TVehicle* v = static_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(code));
            if (v && v->CODE_CONTRACT == item.Code) {
                GetInformation(code);
                shown = shown || active_codes_->count(code) != 0;
            }
        }
        // The text is put together once after the loop, however many cards the contract changed,
        // and only if one of them is on display.
        if (shown)
            FillInformation();
        return;
    }
    // The lookup adds an empty entry for a vehicle without a card. Empty therefore means that no
    // card was ever asked for, and the change is ignored.
    UnicodeString& entry = cache_[item.Code];
    if (entry.isEmpty())
        return;
    bool keep = true;
    if ((item.Changes & foComputer) && !TGenericData::TblVehicle->CompInList(TCData::GetComputer(), item.Code)) {
        keep = false;
        // The vehicle is no longer listed for this workstation. The erase ends the life of entry,
        // which must not be used from here on.
        cache_.erase(item.Code);
    }
    // Changes with none of the low twelve bits set do not affect the card.
    if (!(item.Changes & 0xFFF))
        return;
    if (keep)
        GetInformation(item.Code);
    // Also runs after a dropped card: the code is still active, but without a cache entry its card
    // disappears from the text.
    if (active_codes_->count(item.Code))
        FillInformation();
}
