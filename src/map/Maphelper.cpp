#include "map/Maphelper.h"

#include "common/StyleTable.h"
#include "data/Clientgadget.h"
#include "domain/Vehicle.h"
#include "platform/Cp1251.h"
#include "map/GMMarker.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

const UnicodeString IconFolder = QStringLiteral("\\..\\Resources\\Images\\");

UnicodeString RouteTypeToStr(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("Полилиния");
    case 1:
        return QStringLiteral("Маршрут от Google");
    default:
        throw Exception(QStringLiteral("Неверный тип прокладываемого маршрута: %1").arg(type));
    }
}

void FillRouteTypes(TStrings& list)
{
    list.BeginUpdate();
    try {
        list.Clear();
        list.Add(RouteTypeToStr(0));
        list.Add(RouteTypeToStr(1));
    } catch (...) {
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}

double ZoomToRadius(unsigned zoom)
{
    static const double radius[] = {64000, 32000, 16000, 8000, 4000, 2000, 960, 540, 320,
                                    160,   80,    60,    40,   24,   16,   8,   4};
    return zoom >= 5 && zoom <= 21 ? radius[zoom - 5] : 0;
}

UnicodeString GetVehicleIconFile(const UnicodeString& category, bool alarm)
{
    QString kind = QStringLiteral("Car");
    switch (category.isEmpty() ? u'\0' : category.at(0).unicode()) {
    case u'A':
    case u'M':
        kind = QStringLiteral("Bike");
        break;
    case u'C':
        kind = QStringLiteral("Truck");
        break;
    case u'D':
    case u'T':
        kind = QStringLiteral("Bus");
        break;
    default:
        break;
    }
    return IconFolder + QStringLiteral("Icon") + (alarm ? QStringLiteral("Alarm") : QString()) + kind +
           QStringLiteral(".PNG");
}

UnicodeString ColorToHtml(TColor color)
{
    const QString hex = QString::number(quint32(color), 16).toUpper().rightJustified(6, QLatin1Char('0'));
    return hex.mid(4, 2) + hex.mid(2, 2) + hex.mid(0, 2);
}

UnicodeString GetVehicleInfoHtml(const UnicodeString& regNumber, const UnicodeString& modelText,
                                 const UnicodeString& colour)
{
    UnicodeString html = QStringLiteral("<div align=center><FONT SIZE=\"2\" color=") +
                         ColorToHtml(TStyleTable::Get(QStringLiteral("csColRegNum")).TextColor) +
                         QStringLiteral("><strong><B>") + regNumber.toHtmlEscaped() +
                         QStringLiteral("</B></strong></FONT></div>");
    if (!modelText.isEmpty())
        html += QStringLiteral("<div align=center><FONT SIZE=\"2\" color=") +
                ColorToHtml(TStyleTable::Get(QStringLiteral("csColType")).TextColor) + QStringLiteral(">") +
                modelText.toHtmlEscaped() + QStringLiteral("</FONT></div>");
    if (!colour.isEmpty())
        html += QStringLiteral("<div align=center><FONT SIZE=\"2\">") + colour.toHtmlEscaped() +
                QStringLiteral("</FONT></div>");
    return html;
}

UnicodeString GetVehicleInfoHtml(const TVehicle& vehicle)
{
    const UnicodeString model =
        vehicle.CODE_AUTO_MODEL != 0 ? GetAutoModelText(vehicle.CODE_AUTO_MODEL, QStringLiteral(" ")) : QString();
    return GetVehicleInfoHtml(FromCp1251(vehicle.AUTO_REG_NUMBER), model, FromCp1251(vehicle.AUTO_COLOR));
}

UnicodeString GetTrackEndTitle(bool isEnd, TDateTime time)
{
    return (isEnd ? QStringLiteral("Конец пути: ") : QStringLiteral("Начало пути: ")) +
           FormatDateTime(QStringLiteral("dd mmm yyyy hh:nn:ss"), time);
}

TMarker* FindNearestMarker(const TGMMarker* markers, const TLatLng* point, int skipIndex)
{
    const UnicodeString error = QStringLiteral("Не указаны маркеры либо координаты!");
    if (!markers || markers->Count() == 0 || !point)
        throw Exception(error);
    TMarker* best = nullptr;
    double bestDistance = 0;
    for (int i = 0; i < markers->Count(); ++i) {
        if (i == skipIndex)
            continue;
        TMarker* m = markers->Items(i);
        const double dLat = m->Position().Lat - point->Lat;
        const double dLng = m->Position().Lng - point->Lng;
        const double d = dLat * dLat + dLng * dLng;
        if (!best || d < bestDistance) {
            best = m;
            bestDistance = d;
        }
    }
    if (!best)
        throw Exception(error);
    return best;
}
