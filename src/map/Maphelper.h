#pragma once
// Helpers that the map frame, the track drawing and the settings dialog share.
#include "common/Graphics.h"
#include "map/GMMap.h"

#include "platform/Strings.h"

class TGMDots;
class TGMMarker;
class TMarker;
class TVehicle;

// 0 "Полилиния", 1 "Маршрут от Google"; any other type raises.
UnicodeString RouteTypeToStr(int type);
// The list gets the two route types, within one update bracket, so that an item's index is its
// route type.
void FillRouteTypes(TStrings& list);

// The selection circle's radius in metres for a zoom level; 0 outside 5..21.
double ZoomToRadius(unsigned zoom);

// "\..\Resources\Images\Icon" + ["Alarm"] + Bike/Car/Truck/Bus + ".PNG", by the first letter of
// the licence category; callers put the program's folder in front of it.
UnicodeString GetVehicleIconFile(const UnicodeString& category, bool alarm);
extern const UnicodeString IconFolder;

// Six hexadecimal digits red, green, blue, without "#".
UnicodeString ColorToHtml(TColor color);

// The content of a vehicle's info window. The tag skeleton is fixed; the vehicle's texts are
// HTML-escaped, as they come from the server. An empty model text leaves out the model line,
// an empty colour the colour line. The colours are those of the styles csColRegNum and csColType.
UnicodeString GetVehicleInfoHtml(const UnicodeString& regNumber, const UnicodeString& modelText,
                                 const UnicodeString& colour);
// The same for a vehicle record: its registration number, its make and model when it has a model,
// its colour text. A model the dictionaries do not hold raises their lookup error.
UnicodeString GetVehicleInfoHtml(const TVehicle& vehicle);

// "Начало пути: " or "Конец пути: " and the time as "dd mmm yyyy hh:nn:ss".
UnicodeString GetTrackEndTitle(bool isEnd, TDateTime time);

// The marker nearest to the point in plain degrees (the lower index on a tie), leaving out
// skipIndex (-1: none). Raises "Не указаны маркеры либо координаты!" without markers or point, and
// also when the skipped marker is the only one.
TMarker* FindNearestMarker(const TGMMarker* markers, const TLatLng* point, int skipIndex);
// The same for dots: the index of the nearest dot.
int FindNearestDot(const TGMDots* dots, const TLatLng* point, int skipIndex);
