#pragma once
// Two vehicles with plain tracks (no stops, no fuel readings) over Friday 7 to Monday 10 March 2025,
// report settings that show no sub-lines, and the report texts written out by hand for both move
// types.
#include "MovestatFixture.h"

namespace reporttest {

using namespace movestattest;

// The vehicles' moves as the server stores them: 30 km in one hour on Friday for 41, 50 km in one hour
// on the holiday for 42 (registered that day at 15:00).
inline Bytes MovesOf41()
{
    return WireBlock({WireMove(1, LocalToUTC(L(2025, 3, 7, 10)), Lat0, Lon0, 30),
                      WireMove(2, LocalToUTC(L(2025, 3, 7, 11)), Lat0 + 30 / KmPerDegree, Lon0, 30)});
}
inline Bytes MovesOf42()
{
    return WireBlock({WireMove(3, LocalToUTC(L(2025, 3, 8, 16)), Lat0, Lon0, 50),
                      WireMove(4, LocalToUTC(L(2025, 3, 8, 17)), Lat0 + 50 / KmPerDegree, Lon0, 50)});
}

inline const TDateTime ReportFrom = L(2025, 3, 7, 0);
inline const TDateTime ReportTo = L(2025, 3, 10, 0);

inline QString Section(const char* reg, const char* rest)
{
    return U("<br><br><B>Транспортное средство </B><b><COLOR=255>") + U(reg) + U("</b><COLOR=Black>")
        + U("<br><br>  <B>Расход топлива: Нет данных</B>") + U(rest);
}

// Move type 0: every vehicle over the window's three days.
inline QString AllPointsReport()
{
    return U("<BIG><COLOR=Black><B>Отчёт по движению </B>"
             "За время с 07 мар 2025 00:00 по 10 мар 2025 00:00 (3 д.)</BIG><br>"
             "<br>Для следующих транспортных средств: <COLOR=255>"
             "<br><TAB><B>A123BC77</B><br><TAB><B>K777KK</B><COLOR=Black>")
        + Section("A123BC77",
                  "<br><br>  <B>Пройденное расстояние: 30 км (10 км в день)</B>"
                  "<br><br>  <B>Продолжительность движения: 1 ч. 00 мин. (0 ч. 20 мин. в день)</B>"
                  "<br><br>  <B>Средняя скорость: 30 км/ч</B>"
                  "<br><br>  <B>Количество дней: 3</B>")
        + Section("K777KK",
                  "<br><br>  <B>Пройденное расстояние: 50 км (16.67 км в день)</B>"
                  "<br><br>  <B>Продолжительность движения: 1 ч. 00 мин. (0 ч. 20 мин. в день)</B>"
                  "<br><br>  <B>Средняя скорость: 50 км/ч</B>"
                  "<br><br>  <B>Количество дней: 3</B>")
        + U("<br><br>  <B>Общее пройденное расстояние: 80 км</B>"
            "<br><br>  <B>Общий расход топлива: 0 л</B>"
            "<small><br><br><I>Рабочее время с 9 часов 00 минут до 18 часов 00 минут.</I>"
            "<br><I>Нерабочее время считается рабочим.</I>"
            "<br><I>Выходные (1) и праздничные (1) дни считаются рабочими.</I>"
            "<br><I>Остановки не учитываются.</I></small>"
            "<br><br><I>Выполнил: <B>Иванов \uE03CИван></B>  12 мар 2025 12:30:15</I><br>");
}

// Move type 1: the filter raises 42's start to its registration, which the header shows.
inline QString FilteredReport()
{
    return U("<BIG><COLOR=Black><B>Отчёт по движению </B>"
             "За время с 07 мар 2025 00:00 по 10 мар 2025 00:00 (3 д.)</BIG><br>"
             "<br>Для следующих транспортных средств: <COLOR=255>"
             "<br><TAB><B>A123BC77</B>"
             "<br><TAB><B>K777KK</B><COLOR=Black><I> (с 08 мар 2025 15:00)</I><COLOR=255><COLOR=Black>")
        + Section("A123BC77",
                  "<br><br>  <B>Пройденное расстояние: 30 км (10 км в день)</B>"
                  "<br><br>  <B>Продолжительность движения: 1 ч. 00 мин. (0 ч. 20 мин. в день)</B>"
                  "<br><br>  <B>Средняя скорость: 30 км/ч</B>"
                  "<br><br>  <B>Количество дней: 3</B>")
        + Section("K777KK",
                  "<br><br>  <B>Пройденное расстояние: 50 км (25 км в день)</B>"
                  "<br><br>  <B>Продолжительность движения: 1 ч. 00 мин. (0 ч. 30 мин. в день)</B>"
                  "<br><br>  <B>Средняя скорость: 50 км/ч</B>"
                  "<br><br>  <B>Количество дней: 2</B>")
        + U("<br><br>  <B>Общее пройденное расстояние: 80 км</B>"
            "<br><br>  <B>Общий расход топлива: 0 л</B>"
            "<small><br><br><I>Рабочее время с 9 часов 00 минут до 18 часов 00 минут.</I>"
            "<br><I>Нерабочее время считается рабочим.</I>"
            "<br><I>Выходные (1) и праздничные (1) дни считаются рабочими.</I>"
            "<br><I>Остановки не учитываются.</I></small>"
            "<br><br><I>Выполнил: <B>Иванов \uE03CИван></B>  12 мар 2025 12:30:15</I><br>");
}

// Fills a vehicle table with the two vehicles and their moves. A stop that ended before the report
// tells the track filter that both vehicles are moving.
inline void AddFleet(TTblVehicle& vehicles)
{
    auto* v41 = static_cast<TVehicle*>(vehicles.AddNewRec(41));
    v41->AUTO_REG_NUMBER = "A123BC77";
    v41->DATE_REGISTRATION = LocalToUTC(L(2025, 1, 1, 0));
    auto* v42 = static_cast<TVehicle*>(vehicles.AddNewRec(42));
    v42->AUTO_REG_NUMBER = "K777KK";
    v42->DATE_REGISTRATION = LocalToUTC(L(2025, 3, 8, 15));
    const Bytes m41 = MovesOf41();
    vehicles.BufToSlaveTable(TBufCursor(m41.data(), m41.size()), v41, 2055, nullptr);
    const Bytes m42 = MovesOf42();
    vehicles.BufToSlaveTable(TBufCursor(m42.data(), m42.size()), v42, 2055, nullptr);
    const Bytes e41 = WireBlock({WireEvent(1, LocalToUTC(L(2025, 3, 1, 0)), 12)});
    vehicles.BufToSlaveTable(TBufCursor(e41.data(), e41.size()), v41, 2051, nullptr);
    const Bytes e42 = WireBlock({WireEvent(2, LocalToUTC(L(2025, 3, 8, 15)), 12)});
    vehicles.BufToSlaveTable(TBufCursor(e42.data(), e42.size()), v42, 2051, nullptr);
}

}  // namespace reporttest
