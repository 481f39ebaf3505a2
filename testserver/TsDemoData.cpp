/*
 * Fills a store with a small demo fleet and can then keep it moving. TsSeedDemoData puts the
 * dictionaries, workstations, employees, contracts and vehicles first, because TsSeedVehicleSlaves
 * then looks up contracts and vehicles by code to hang addresses, people, events, moves and OBD
 * rows on them. Timed rows go through TsAppendProtocolRow, which gives each a fresh key and adds
 * it to a row log inside its vehicle. TsDemoLiveStep appends to the same logs later, driving along
 * the same roads as the seeded day and keeping positions in a state the caller passes in again.
 */
#include "TsDemoData.h"
#include "TsDemoKladr.h"

#include "TsDemoObd.h"

#include "platform/DateTime.h"

#include <algorithm>
#include <cmath>

namespace {

// These wrappers choose the type tag as well as the value: I(3) and L(3) hold the same number, but
// L marks it as the code of another record, and T marks a double as a date. Text is written as
// UTF-8 here and converted by TsCp.
TTsValue S(const char* utf8) { return TTsValue::Text(TsCp(utf8)); }
TTsValue I(int64_t v) { return TTsValue::Int(v); }
TTsValue L(int64_t v) { return TTsValue::Int(v, tsLink); }
TTsValue D(double v) { return TTsValue::Dbl(v); }
TTsValue T(double v) { return TTsValue::Dbl(v, tsDateTime); }

// Fits tables whose second field is the text and which have a deleted field, as both ids are taken
// from the table definition. The table must be one that TsTableDef knows, since the result is used
// unchecked.
void Dict(TTsStore& store, uint8_t table, int32_t code, const char* value)
{
    const TTsTableDef* def = TsTableDef(table);
    TTsRecord r = TsNewRecord(table, code);
    r.Set(def->fields[1].id, S(value));
    r.Set(def->deletedField, I(0));
    store.Put(std::move(r));
}

// The mark is a code from tsTCarMark and is not checked here; Dict cannot be used because of this
// link and the category.
void Model(TTsStore& store, int32_t code, int32_t mark, const char* value, const char* category)
{
    TTsRecord r = TsNewRecord(tsTCarModel, code);
    r.Set(301, L(mark));
    r.Set(302, S(value));
    r.Set(304, S(category));
    r.Set(303, I(0));
    store.Put(std::move(r));
}

void Computer(TTsStore& store, int32_t code, const char* name)
{
    TTsRecord r = TsNewRecord(tsTComputer, code);
    r.Set(tsFCompName, S(name));
    r.Set(tsFCompDeleted, I(0));
    store.Put(std::move(r));
}

// Phones are held in the stored form of the client's phone lists: digits, items separated by commas.
void Employee(TTsStore& store, int32_t code, const char* first, const char* last, const char* third,
              const char* title, const char* phone, const char* login, bool admin)
{
    TTsRecord r = TsNewRecord(tsTEmployee, code);
    r.Set(2301, S(first));
    r.Set(2302, S(last));
    r.Set(2303, S(third));
    r.Set(2304, S(title));
    r.Set(2305, S(phone));
    r.Set(tsFEmplLogin, S(login));
    r.Set(tsFEmplAdmin, I(admin ? 1 : 0));
    r.Set(tsFEmplDeleted, I(0));
    store.Put(std::move(r));
}

// TDateTime counts days, so the second date, deal + 1, is one day after the first. Bank details
// are filled in for positive codes; the system contract gets empty strings in those fields, so the
// fields are present either way.
void Contract(TTsStore& store, int32_t code, const char* number, const char* company, const char* phone,
              const char* inn, const char* info, TDateTime deal)
{
    TTsRecord r = TsNewRecord(tsTContract, code);
    r.Set(2201, T(deal));
    r.Set(2217, T(deal + 1));
    r.Set(tsFContrNumber, S(number));
    r.Set(2202, S(company));
    r.Set(2203, S(phone));
    r.Set(2210, S(code > 0 ? "40702810500000012345" : ""));
    r.Set(2206, S(code > 0 ? "ПАО «Ярославский банк»" : ""));
    r.Set(2211, S(code > 0 ? "30101810400000000678" : ""));
    r.Set(2207, S(code > 0 ? "ГРКЦ ГУ Банка России по Ярославской обл." : ""));
    r.Set(2208, S(code > 0 ? "047888678" : ""));
    r.Set(2209, S(inn));
    r.Set(2212, S(""));
    r.Set(2213, S(""));
    r.Set(2215, S(info));
    r.Set(tsFContrDeleted, I(0));
    store.Put(std::move(r));
}

// Filled by position in the brace lists below, so a new or moved member has to be matched in each
// of them. The text pointers are borrowed and must stay valid until Vehicle returns; the synthetic
// fleet passes c_str() of local strings.
struct TDemoVehicle {
    int32_t code;
    int32_t deviceType;
    const char* name;
    const char* info;
    const char* serial;
    int32_t contract;
    int32_t model;
    const char* color;
    const char* regNumber;
    const char* vin;
    int fuel;
    int deleted;
    std::vector<int32_t> computers;
};

void Vehicle(TTsStore& store, const TDemoVehicle& v)
{
    TTsRecord r = TsNewRecord(tsTVehicle, v.code);
    r.Set(2001, L(v.deviceType));
    r.Set(tsFVehName, S(v.name));
    r.Set(2003, S(v.info));
    r.Set(2005, S(v.serial));
    r.Set(2006, S(v.code == -100 ? "" : "2.14"));
    r.Set(tsFVehContract, L(v.contract));
    // The code spreads the dates: vehicle 41 gets 1 September plus 41 days, 12 October 2023. Codes
    // that are not positive get 1 September itself.
    r.Set(2009, T(EncodeDate(2023, 9, 1) + (v.code > 0 ? v.code : 0)));
    r.Set(tsFVehModel, L(v.model));
    r.Set(2011, S(v.color));
    r.Set(tsFVehRegNumber, S(v.regNumber));
    r.Set(2013, S(v.vin));
    r.Set(2014, I(v.fuel));
    r.Set(2017, S(""));
    r.Set(tsFVehDeleted, I(v.deleted));
    r.Set(tsFVehComputers, TTsValue::Codes(v.computers));
    store.Put(std::move(r));
}

} // namespace

void TsSeedDemoData(TTsStore& store, const TTsDemoOptions& options)
{
    if (options.minimal) {
        // Exactly what a short scripted conversation needs, so that its answers are known byte for byte.
        Employee(store, 12, "", "", "", "", "", "admin", true);
        Computer(store, 3, "ARM1");
        Dict(store, tsTDeviceType, 5, "ABC");
        // Leaving here means that the operators, slaves and synthetic options have no effect
        // together with minimal.
        return;
    }
    Dict(store, tsTDeviceType, 1, "GPS-трекер Т-10");
    Dict(store, tsTDeviceType, 2, "GPS/ГЛОНАСС-трекер с OBD-II");
    Dict(store, tsTDeviceType, 3, "Автономный маяк");

    Dict(store, tsTCarMark, 1, "ВАЗ (LADA)");
    Dict(store, tsTCarMark, 2, "ГАЗ");
    Dict(store, tsTCarMark, 3, "КАМАЗ");
    Dict(store, tsTCarMark, 4, "УАЗ");
    // The second number is the mark's code from the list above: model 3 belongs to mark 2.
    Model(store, 1, 1, "Веста", "B");
    Model(store, 2, 1, "Ларгус", "B");
    Model(store, 3, 2, "ГАЗель Next", "B");
    Model(store, 4, 3, "65115", "C");
    Model(store, 5, 4, "Патриот", "B");

    Dict(store, tsTEventType, 1, "Включение зажигания");
    Dict(store, tsTEventType, 2, "Выключение зажигания");
    Dict(store, tsTEventType, 3, "Тревожная кнопка");
    Dict(store, tsTEventType, 10, "Превышение скорости");
    Dict(store, tsTEventType, 12, "Конец стоянки");
    Dict(store, tsTEventType, 13, "Начало стоянки");
    Dict(store, tsTEventType, 20, "Системное сообщение");

    Dict(store, tsTOtherInfo, 128, "0");

    Computer(store, 3, "ARM1");
    Computer(store, 7, "ARM2");

    // Added whether or not operators are wanted, so a store without operators still has this one
    // employee.
    Employee(store, -1, "Системный", "пользователь", "", "Система", "", "system", false);
    if (options.operators) {
        Employee(store, 12, "Иван", "Петров", "Сергеевич", "Администратор", "74852301001", "admin",
                 true);
        Employee(store, 13, "Мария", "Соколова", "Андреевна", "Оператор", "74852301002", "operator",
                 false);
    }

    // Vehicles without a contract of their own link here: the system object, vehicle 44 and the
    // synthetic ones.
    Contract(store, -1, "0", "Системный договор", "", "", "Объекты без договора", EncodeDate(2023, 1, 1));
    Contract(store, 1, "ЯР-2024/001", "ООО «Волга-Логистик»", "74852451230", "7604123456",
             "Доставка по Ярославлю и области", EncodeDate(2024, 1, 15));
    Contract(store, 2, "ЯР-2024/002", "АО «Ярстрой»", "74852720015", "7606054321",
             "Строительная техника", EncodeDate(2024, 2, 1));

    // The negative code keeps this object out of the moving fleet, as TsDemoLiveStep takes
    // positive codes only. It still gets an event of its own from TsSeedVehicleSlaves.
    Vehicle(store, {-100, 1, "Система", "Системный объект: протокол работы сервера", "", -1, 0, "", "", "",
                    0, 0, {}});
    Vehicle(store, {41, 1, "Такси 12", "Служба такси, смена А", "T10-004117", 1, 1, "белый", "А123ВС76",
                    "XTAGFK330K0123456", 0, 0, {3}});
    // Device type 2 is the one with OBD-II; this vehicle and 43 have it, and TsSeedVehicleSlaves
    // gives OBD rows to the same two codes. Keep both places in step.
    Vehicle(store, {42, 2, "Доставка 3", "Развоз по Заволжскому району", "OBD-000042", 1, 3, "синий",
                    "В456ОР76", "X96A21R32K2654321", 1, 0, {3, 7}});
    Vehicle(store, {43, 2, "Самосвал 7", "Карьер — Фрунзенский район", "OBD-000043", 2, 4, "оранжевый",
                    "Е789КХ76", "XTC651153K1987654", 1, 0, {}});
    Vehicle(store, {44, 1, "Охрана 1", "Группа быстрого реагирования", "T10-004418", -1, 5, "чёрный",
                    "К321МН76", "XTT316300K1234567", 0, 0, {7}});
    // The only vehicle marked deleted. It gets people, an address and a full day like the others,
    // but the live step passes it over.
    Vehicle(store, {45, 3, "Сервис 2", "Выездной сервис (списан)", "BCN-000045", 2, 2, "серый", "М654ТУ76",
                    "XTARS0Y5LK0765432", 0, 1, {3}});

    // Must stay after the contracts and vehicles: the helpers it calls use the owner they look up
    // without a null check.
    if (options.slaves)
        TsSeedVehicleSlaves(store);
    if (options.syntheticVehicles > 0)
        TsSeedSyntheticVehicles(store, options.syntheticVehicles, options.syntheticMoves);
}

// Vehicles link to device type 1, model 1 and contract -1, so those records have to be seeded too.
// With moves at 0 the vehicles are added without any points.
void TsSeedSyntheticVehicles(TTsStore& store, int vehicles, int moves)
{
    const TDateTime day = EncodeDate(2024, 1, 1);
    for (int n = 0; n < vehicles; ++n) {
        int32_t code = 1001 + n;
        std::string name = "Машина " + std::to_string(code);
        // Numbers run from 100 to 999 and then repeat: the 901st vehicle has the same plate as the
        // first. The code stays unique.
        std::string reg = "Т" + std::to_string(100 + n % 900) + "ТТ76";
        Vehicle(store, {code, 1, name.c_str(), "", "", -1, 1, "", reg.c_str(), "", 0, 0, {}});
        // One record serves all points of a vehicle. TsAppendProtocolRow takes its row by value,
        // so the new key goes into a copy, and the fields set in the loop are replaced on the next
        // turn.
        TTsRecord m = TsNewRecord(tsTMove, 1);
        for (int i = 0; i < moves; ++i) {
            // A slow circle around the centre.
            double a = (n * 7 + i) * 0.01;
            // One point a minute; more than 1440 moves run on into the following days.
            m.Set(tsFMoveTime, T(day + i / 1440.0));
            m.Set(4103, D(57.6261 + 0.02 * std::sin(a)));
            m.Set(4104, D(39.8845 + 0.03 * std::cos(a)));
            m.Set(4105, D(40.0));
            m.Set(4106, D(std::fmod(a * 57.3, 360.0)));
            m.Set(4107, D(100.0));
            m.Set(4108, D(5.0));
            m.Set(4110, I(1));
            TsAppendProtocolRow(store, code, m);
        }
    }
}

namespace {

// Creates the child table on first use, so an owner without children has no such field. The second
// Find is needed because the local value has been moved into the record.
TTsValue& Slave(TTsRecord& owner, int16_t field)
{
    if (!owner.Find(field)) {
        TTsValue v;
        v.type = tsSlave;
        owner.Set(field, std::move(v));
    }
    return *owner.Find(field);
}

// Whatever is neither an event nor a move is taken for an OBD row, so a further kind of protocol
// table needs its own case here.
int16_t ProtocolField(uint8_t table)
{
    return table == tsTEvent ? tsFVehEvent : table == tsTMove ? tsFVehMove : tsFVehObd;
}

// The owner must already be in the store. The key is used twice: in the new row and in the owner's
// link field, which is how the owner points at its address.
void Address(TTsStore& store, uint8_t ownerTable, int32_t owner, int64_t street, const char* building,
             const char* box, double lat, double lon)
{
    TTsRecord* o = store.Get(ownerTable, owner);
    int32_t key = store.NewKey(tsTAddress);
    TTsRecord a = TsNewRecord(tsTAddress, key);
    a.Set(3101, TTsValue::Int(street, tsInt64));
    a.Set(3102, S(building));
    a.Set(3103, S(box));
    a.Set(3104, S(""));
    a.Set(3105, S(""));
    a.Set(3106, S(""));
    a.Set(3107, S(""));
    a.Set(3108, D(lat));
    a.Set(3109, D(lon));
    a.Set(3111, I(0));
    Slave(*o, ownerTable == tsTVehicle ? tsFVehAddress : tsFContrAddress).rows.push_back(std::move(a));
    o->Set(ownerTable == tsTVehicle ? int16_t(2007) : int16_t(2205), L(key));
}

// The owner must exist, as for Address. Nothing in the owner points back, so repeated calls simply
// add people.
void Person(TTsStore& store, uint8_t ownerTable, int32_t owner, const char* first, const char* last,
            const char* third, int status, const std::string& mobile)
{
    TTsRecord* o = store.Get(ownerTable, owner);
    TTsRecord p = TsNewRecord(tsTPeople, store.NewKey(tsTPeople));
    p.Set(3001, S(first));
    p.Set(3002, S(last));
    p.Set(3003, S(third));
    p.Set(3005, S(""));
    p.Set(3004, I(status));
    p.Set(3006, S(""));
    p.Set(3007, S(""));
    p.Set(3008, S(mobile.c_str()));
    // Exactly one of these two links holds the owner; the other is 0.
    p.Set(3009, L(ownerTable == tsTVehicle ? owner : 0));
    p.Set(3010, L(ownerTable == tsTContract ? owner : 0));
    p.Set(3013, S(""));
    p.Set(3014, S(""));
    p.Set(3012, I(0));
    Slave(*o, ownerTable == tsTVehicle ? tsFVehPeople : tsFContrPeople).rows.push_back(std::move(p));
}

} // namespace

// Returns the key given to the row, or 0 when there is no such vehicle, in which case no key is
// used up. The row's own table decides which log of the vehicle it joins.
int32_t TsAppendProtocolRow(TTsStore& store, int32_t vehicle, TTsRecord row)
{
    TTsRecord* v = store.Get(tsTVehicle, vehicle);
    if (!v)
        return 0;
    int32_t key = store.NewKey(row.table);
    // Relies on the key being the first field of the record. The 1 that callers pass to
    // TsNewRecord is a placeholder replaced here.
    row.fields.front().value.i = key;
    TTsValue& slave = Slave(*v, ProtocolField(row.table));
    // The log is made with the first row, so a vehicle without rows of this kind carries none.
    if (!slave.log)
        slave.log = std::make_shared<TTsRowLog>(row.table);
    slave.log->Append(row);
    return key;
}

namespace {

struct TGeoPoint {
    double lat, lon;
};

// Roads out of the centre of Yaroslavl (Sovetskaya square), as polylines along real streets.
const std::vector<std::vector<TGeoPoint>>& DemoRoads()
{
    // All roads begin at the same point, so a vehicle back from one trip can start the next
    // without a jump. A road needs at least two points: TsDemoLiveStep takes a remainder by the
    // number of legs.
    static const std::vector<std::vector<TGeoPoint>> roads = {
        // Moskovsky prospekt to the south, over the Kotorosl bridge.
        {{57.6265, 39.8938}, {57.6170, 39.8810}, {57.6050, 39.8650}, {57.5900, 39.8480}, {57.5740, 39.8380}},
        // Leningradsky prospekt to the north.
        {{57.6265, 39.8938}, {57.6350, 39.8720}, {57.6480, 39.8560}, {57.6650, 39.8400}, {57.6800, 39.8280}},
        // Over the Oktyabrsky bridge into Zavolzhye.
        {{57.6265, 39.8938}, {57.6330, 39.8900}, {57.6420, 39.8990}, {57.6520, 39.9150}, {57.6650, 39.9350}},
        // Moskovskoe shosse to the south-east.
        {{57.6265, 39.8938}, {57.6170, 39.8810}, {57.6040, 39.8980}, {57.5930, 39.9150}, {57.5800, 39.9350}},
        // Bolshaya Oktyabrskaya to the west.
        {{57.6265, 39.8938}, {57.6230, 39.8700}, {57.6180, 39.8450}, {57.6120, 39.8200}},
    };
    return roads;
}

// Flat-earth distance, good enough for legs of a few kilometres. A degree of longitude shrinks
// with the cosine of the latitude: at 57.63 it is about 59.6 km against 111.13 km for latitude.
// The first leg of the first road comes to about 1.3 km.
double Km(const TGeoPoint& a, const TGeoPoint& b)
{
    const double kx = 111.32 * std::cos(a.lat * 3.141592653589793 / 180);
    return std::hypot((b.lat - a.lat) * 111.13, (b.lon - a.lon) * kx);
}

// A vehicle's day, one GPS point a minute: standing at the depot, two trips out and back with a
// stop at each end. Each trip starts with "stop ends" (12) and ends with "stop begins" (13), so the
// stop events interleave with the moves.
void SeedDemoDay(TTsStore& store, int32_t code, int n, TDateTime day)
{
    const auto& roads = DemoRoads();
    // The clock of the day, shared by the lambdas below. Only move advances it, so one recorded
    // point is one minute, and the caps at 1440 keep the points within the day.
    int minute = 0;
    TGeoPoint at = roads[0].front();
    auto move = [&](const TGeoPoint& p, double speed, double heading) {
        TTsRecord m = TsNewRecord(tsTMove, 1);
        m.Set(tsFMoveTime, T(day + minute / 1440.0));
        m.Set(4103, D(p.lat));
        m.Set(4104, D(p.lon));
        m.Set(4105, D(speed));
        m.Set(4106, D(heading));
        m.Set(4107, D(100.0 + 10 * std::sin(minute * 0.01)));
        m.Set(4108, D(speed > 0 ? 5.0 : 8.0));
        m.Set(4110, I(1));
        TsAppendProtocolRow(store, code, std::move(m));
        ++minute;
    };
    // Does not advance the clock. A negative offset places the event between the last recorded
    // point and the next one.
    auto event = [&](int32_t type, const char* text, double offsetMinutes) {
        TTsRecord e = TsNewRecord(tsTEvent, 1);
        e.Set(4001, I(type));
        e.Set(4006, I(0));
        e.Set(4002, S(text));
        e.Set(tsFEventTime, T(day + (minute + offsetMinutes) / 1440.0));
        e.Set(4005, L(type));
        TsAppendProtocolRow(store, code, std::move(e));
    };
    // Does nothing when the time has already passed, so a long trip shortens the next stop and
    // cannot turn the clock back.
    auto standUntil = [&](int until) {
        while (minute < until && minute < 1440) {
            // A standing receiver wanders by a metre or so.
            const double j = 0.00001 * std::sin(minute * 1.7 + n);
            move({at.lat + j, at.lon - j}, 0.0, 0.0);
        }
    };
    auto drive = [&](const std::vector<TGeoPoint>& road, bool out, bool speeding) {
        std::vector<TGeoPoint> path(road);
        if (!out)
            std::reverse(path.begin(), path.end());
        event(12, "Конец стоянки", -0.5);
        event(1, "Включение зажигания", -0.4);
        const double kmPerMinute = (speeding ? 75.0 : 30.0 + 2 * n) / 60;
        // Starts one step along the road, because the place of departure was already recorded
        // while standing.
        double travelled = kmPerMinute;
        for (size_t leg = 0; leg + 1 < path.size() && minute < 1440;) {
            const double len = Km(path[leg], path[leg + 1]);
            // The distance beyond a corner is carried into the next leg without recording a point.
            // At 32 km/h a step is 0.533 km: on a leg of 1.303 km the points fall at 0.533 and
            // 1.067, and the next, 1.6, becomes 0.297 on the following leg.
            if (travelled > len) {
                travelled -= len;
                ++leg;
                continue;
            }
            const double f = travelled / len;
            at = {path[leg].lat + (path[leg + 1].lat - path[leg].lat) * f,
                  path[leg].lon + (path[leg + 1].lon - path[leg].lon) * f};
            // Longitude comes first in atan2, so 0 is north and angles grow clockwise. Adding 360
            // before fmod lifts negative results: due west, -90, becomes 270.
            const double heading = std::fmod(
                std::atan2(path[leg + 1].lon - path[leg].lon, path[leg + 1].lat - path[leg].lat) * 57.29578 + 360,
                360.0);
            // True for the first point after a corner, so there is at most one such event per leg.
            // The first leg has none, as travelled starts equal to the step, not below it.
            if (speeding && travelled < kmPerMinute)
                event(10, "Превышение скорости", 0.2);
            move(at, kmPerMinute * 60, heading);
            travelled += kmPerMinute;
        }
        // Parked: the stop begins before its first standing point.
        at = path.back();
        event(2, "Выключение зажигания", -0.3);
        event(13, "Начало стоянки", -0.2);
    };
    // Being two apart in a list of five, the two roads always differ: vehicle 1 takes roads 1 and
    // 3, vehicle 5 takes 0 and 2.
    const auto& first = roads[size_t(n) % roads.size()];
    const auto& second = roads[size_t(n + 2) % roads.size()];
    // Minutes here are counted in UTC: for the first vehicle this is 303, or 05:03, three hours
    // behind local time.
    standUntil(5 * 60 + 3 * n);          // 08:00 local and a few minutes
    drive(first, true, false);
    standUntil(minute + 45);
    // The third vehicle, code 43, is the one that speeds, and only on this way back.
    drive(first, false, n == 3);
    standUntil(9 * 60);
    drive(second, true, false);
    standUntil(minute + 60);            // lunch at the far end
    drive(second, false, false);
    // Fills the rest of the day, so each vehicle ends up with exactly 1440 points.
    standUntil(1440);
}

} // namespace

// Expects contracts 1 and 2, vehicles 41 to 45 and the system object -100 to be in the store
// already. Calling it twice would add all the rows again.
void TsSeedVehicleSlaves(TTsStore& store)
{
    const int64_t kSovetskaya = kTsDemoStreetSovetskaya;
    const int64_t kMoskovsky = kTsDemoStreetMoskovsky;
    Address(store, tsTContract, 1, kSovetskaya, "17", "3", 57.6301, 39.8837);
    Person(store, tsTContract, 1, "Олег", "Кузнецов", "Викторович", 4, "79101002030");
    Address(store, tsTContract, 2, kMoskovsky, "104", "", 57.5985, 39.8563);
    Person(store, tsTContract, 2, "Ольга", "Смирнова", "Павловна", 4, "79102003040");

    const double lat0 = 57.6261, lon0 = 39.8845; // the city centre
    const TDateTime day = EncodeDate(2024, 1, 1);
    int n = 0;
    // n counts 1 to 5 beside the codes and varies the data: it picks the street, the house number,
    // the roads and the speed.
    for (int32_t code : {41, 42, 43, 44, 45}) {
        ++n;
        Address(store, tsTVehicle, code, n % 2 ? kSovetskaya : kMoskovsky, std::to_string(10 + n).c_str(), "",
                lat0 + 0.004 * n, lon0 - 0.003 * n);
        Person(store, tsTVehicle, code, "Алексей", "Водителев", "Иванович", 2,
               "7920555" + std::to_string(1010 + n));

        // The second person goes to vehicles 42 and 44 only, so that both one and two people per
        // vehicle occur.
        if (n % 2 == 0)
            Person(store, tsTVehicle, code, "Сергей", "Хозяинов", "Петрович", 1, "7920555" + std::to_string(2010 + n));
        SeedDemoDay(store, code, n, day);

        // Three sets of readings half an hour apart: 08:00, 08:30 and 09:00 of the day.
        if (code == 42 || code == 43)
            for (int i = 0; i < 3; ++i)
                for (TTsRecord& o : TsDemoObdRows(code, day + 8.0 / 24 + i * 30.0 / 1440))
                    TsAppendProtocolRow(store, code, std::move(o));
    }
    // Unlike the vehicle events, field 4001 stays 0 here, and only the link in 4005 names the
    // type, 20.
    TTsRecord e = TsNewRecord(tsTEvent, 1);
    e.Set(4001, I(0));
    e.Set(4006, I(0));
    e.Set(4002, S("Сервер запущен"));
    e.Set(tsFEventTime, T(day));
    e.Set(4005, L(20));
    TsAppendProtocolRow(store, -100, std::move(e));
}

// UTC, the same clock the seeded day is counted in, so live points and seeded ones can be
// compared.
double TsDemoNow()
{
    return NowUTC();
}

// Moves each live vehicle on by the given number of seconds and records one point for it, standing
// or driving. Returns the number of points stored; events are not counted. The same state has to
// come back on each call, or the vehicles return to their starting places.
int TsDemoLiveStep(TTsStore& store, TTsLiveState& state, double now, double seconds)
{
    const auto& roads = DemoRoads();
    constexpr int StandSteps = 4;
    std::vector<int32_t> codes;
    // Codes are gathered first, so that the table is not being walked while rows are added to its
    // records. Synthetic vehicles pass this filter and drive as well.
    for (const auto& [code, rec] : store.Table(tsTVehicle))
        if (code > 0 && rec.IntOf(tsFVehDeleted) == 0)
            codes.push_back(code);
    int added = 0;
    for (int32_t code : codes) {
        auto [it, fresh] = state.try_emplace(code);
        TTsLivePos& p = it->second;
        if (fresh) {
            // The code decides the start, so it is the same on each run: vehicle 1006 gets road 1
            // and, as 1006 / 5 is 201 and 201 % 4 is 1, begins on its second leg.
            p.road = size_t(code) % roads.size();
            // Vehicles do not all start together: each is somewhere along its road.
            p.leg = size_t(code / int32_t(roads.size())) % (roads[p.road].size() - 1);
        }
        // leg and km are measured in the direction of travel, so the path has to be turned round
        // before they are used.
        std::vector<TGeoPoint> path(roads[p.road]);
        if (p.back)
            std::reverse(path.begin(), path.end());
        // Between 30 and 60 km/h, fixed by the code: vehicle 42 drives at 30, vehicle 41 at 60.
        const double kmh = 30.0 + code % 7 * 5;
        auto event = [&](int32_t type, const char* text) {
            TTsRecord e = TsNewRecord(tsTEvent, 1);
            e.Set(4001, I(type));
            e.Set(4006, I(0));
            e.Set(4002, S(text));
            e.Set(tsFEventTime, T(now));
            e.Set(4005, L(type));
            TsAppendProtocolRow(store, code, std::move(e));
        };
        double speed = 0;
        // The arrival itself records a standing point, then four more steps follow, so a stop
        // gives five points at speed 0. The stop ends on the fourth of those steps, and driving
        // resumes on the next.
        if (p.standing > 0) {
            if (--p.standing == 0)
                event(12, "Конец стоянки");
        } else {
            speed = kmh;
            p.km += kmh * seconds / 3600;
            // A loop, since one long step may pass several corners. At 60 km/h and 5 seconds a
            // step is only about 0.083 km.
            while (p.leg + 1 < path.size() && p.km > Km(path[p.leg], path[p.leg + 1])) {
                p.km -= Km(path[p.leg], path[p.leg + 1]);
                ++p.leg;
            }
            if (p.leg + 1 >= path.size()) {
                // The end of the road: park, then drive the other way.
                p.leg = 0;
                p.km = 0;
                p.back = !p.back;
                p.standing = StandSteps;
                speed = 0;
                event(13, "Начало стоянки");
                // The point below is read from path, so it must match the new direction: leg 0 and
                // km 0 then mean the end just reached, not the far one. Distance left over from
                // the step is dropped.
                path.assign(roads[p.road].begin(), roads[p.road].end());
                if (p.back)
                    std::reverse(path.begin(), path.end());
            }
        }
        const TGeoPoint& a = path[p.leg];
        const TGeoPoint& b = path[std::min(p.leg + 1, path.size() - 1)];
        const double len = Km(a, b);
        // Two equal neighbouring points would give a length of 0; the test avoids dividing by it.
        const double f = len > 0 ? std::min(1.0, p.km / len) : 0;
        const TGeoPoint at{a.lat + (b.lat - a.lat) * f, a.lon + (b.lon - a.lon) * f};
        const double heading =
            std::fmod(std::atan2(b.lon - a.lon, b.lat - a.lat) * 57.29578 + 360, 360.0);
        TTsRecord m = TsNewRecord(tsTMove, 1);
        m.Set(tsFMoveTime, T(now));
        m.Set(4103, D(at.lat));
        m.Set(4104, D(at.lon));
        m.Set(4105, D(speed));
        m.Set(4106, D(heading));
        m.Set(4107, D(100.0));
        m.Set(4108, D(5.0));
        m.Set(4110, I(1));
        if (TsAppendProtocolRow(store, code, std::move(m)))
            ++added;
    }
    return added;
}
