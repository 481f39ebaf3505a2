/*
 * Small conversions for the map: route type names, a radius for a zoom level, icon paths, colour
 * codes, info window HTML, track end titles and nearest-item searches. The functions keep no state
 * of their own. The vehicle overload of the info window decodes the record's texts and hands them
 * to the text overload, which does the escaping. Both searches check their arguments and then
 * share one template, so markers and dots follow the same distance and tie rules.
 */
#include "map/Maphelper.h"

#include "common/StyleTable.h"
#include "data/Clientgadget.h"
#include "domain/Vehicle.h"
#include "platform/Cp1251.h"
#include "map/GMDots.h"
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

// The items are added in the order of their type numbers, because the index in the list serves as
// the route type.
void FillRouteTypes(TStrings& list)
{
    list.BeginUpdate();
    try {
        list.Clear();
        list.Add(RouteTypeToStr(0));
        list.Add(RouteTypeToStr(1));
    } catch (...) {
        // BeginUpdate must be matched on the failing path too, as RouteTypeToStr or Add may raise;
        // otherwise the list would stay in its update state.
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}

double ZoomToRadius(unsigned zoom)
{
    static const double radius[] = {64000, 32000, 16000, 8000, 4000, 2000, 960, 540, 320,
                                    160,   80,    60,    40,   24,   16,   8,   4};
    // The table starts at zoom 5, so zoom 11 reads entry 6 and gives 960. Its 17 entries match
    // 5..21 exactly; a change of the range needs a change of the table.
    return zoom >= 5 && zoom <= 21 ? radius[zoom - 5] : 0;
}

UnicodeString GetVehicleIconFile(const UnicodeString& category, bool alarm)
{
    QString kind = QStringLiteral("Car");
    // Only the first character counts, and only as a capital Latin letter: "CE" gives Truck. An
    // empty category becomes the null character and, like "B" or any other letter, keeps Car.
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

// The low byte of the colour is red, so the three pairs are put out in reverse: 0x00FF8040 is
// padded to "FF8040" and comes out as "4080FF". Without the padding, pure red (0xFF) would have
// too few digits to split.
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

// Model code 0 means no model; the empty text then makes the other overload leave out the model
// line.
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

namespace {

const UnicodeString NoMarkersText = QStringLiteral("Не указаны маркеры либо координаты!");

// The first index of the least squared distance in degrees, no projection; -1 when every index is
// skipped.
template <class PositionOf>
int NearestIndex(int count, const PositionOf& positionOf, const TLatLng& point, int skipIndex)
{
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        if (i == skipIndex)
            continue;
        const TLatLng p = positionOf(i);
        const double dLat = p.Lat - point.Lat;
        const double dLng = p.Lng - point.Lng;
        const double d = dLat * dLat + dLng * dLng;
        // The test for a negative best lets the first candidate in without a distance to beat. The
        // strict comparison keeps the earlier index on a tie.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    // The callers have already refused an empty collection, so this is reached only when the
    // single item is the skipped one. It raises, so -1 is never returned as an index.
    if (best < 0)
        throw Exception(NoMarkersText);
    return best;
}

} // namespace

TMarker* FindNearestMarker(const TGMMarker* markers, const TLatLng* point, int skipIndex)
{
    // The point is checked here because it is dereferenced for the search below.
    if (!markers || markers->Count() == 0 || !point)
        throw Exception(NoMarkersText);
    return markers->Items(NearestIndex(
        markers->Count(), [markers](int i) { return markers->Items(i)->Position(); }, *point, skipIndex));
}

int FindNearestDot(const TGMDots* dots, const TLatLng* point, int skipIndex)
{
    if (!dots || dots->Count() == 0 || !point)
        throw Exception(NoMarkersText);
    return NearestIndex(dots->Count(), [dots](int i) { return dots->Position(i); }, *point, skipIndex);
}
