#pragma once
#include "domain/Move.h"
#include "map/Movestat.h"
#include "platform/Types.h"
#include "store/Dsstreamutil.h"

#include <functional>

// Hands one vehicle's track to a map after its statistics, so that the stops show as they were
// counted; false when the track could not be drawn.
using TDrawTrack = std::function<bool(int32_t code, const TMoveList* moves)>;

// Move types of the report: every stored point of the interval, or the filtered track with merged
// stops (bounds raised to the vehicle's registration date).
enum TReportMoveType : int { rmtAllPoints = 0, rmtFiltered = 1 };

// The whole movement report of the vehicles (ascending codes) over [from, to), bounds in local time.
// Statistics take UTC bounds: for all points the window's bounds converted once, for the filtered
// track the bounds the filter hands back. Any other move type reports empty tracks.
UnicodeString MakeMoveReport(const TMoveStatContext& context, const TCodes& codes, int moveType,
                             TDateTime from, TDateTime to, const TDrawTrack& draw = nullptr);

// Lays a tagged report text out on A4 portrait pages and writes them as a PDF document to `fileName`.
// fontHeight: negative pixel height of the base font. Raises an exception when the file cannot be
// written; nothing is left behind then.
void WriteReportPdf(const UnicodeString& text, const UnicodeString& fileName, int fontHeight);

// Builds the report as MakeMoveReport does (without tracks) and writes it to `fileName`; returns the
// name of the file written, empty when no name was given.
UnicodeString MakeMoveReportPdf(const TMoveStatContext& context, const TCodes& codes, int moveType,
                                TDateTime from, TDateTime to, const UnicodeString& fileName,
                                int fontHeight);
