/*
 * Describes the fields of the vehicle position table and turns one vehicle's stored track into
 * position lists for a period. Both filters need the records in ascending time: they walk from the
 * newest back, skip rows whose lowest flag bit is clear, and put what they find, oldest first, in
 * front of the list's existing items. GetFilterNew also leaves out impossible jumps and folds a
 * standstill into one item with a start and an end time. MergeMoveItems joins two finished items,
 * preferring the one with the acceptable MISTAKE.
 */
#include "domain/Move.h"

#include "common/Gadget.h"
#include "common/Utilslib.h"
#include "platform/Exception.h"

TTblMoveInfo::TTblMoveInfo() : TTblInfo(tiMove)
{
    Name = QStringLiteral("MOVE");
    Description = QStringLiteral("передвижений");
    KeyName = QStringLiteral("CODE_MOVE");
    auto& f = Fields;
    f.push_back(MakeFld<ftInt>("CODE_MOVE", 0, &TMove::Code, 4100, foMain));
    f.push_back(MakeFld<ftDateTime>("MOVE_TIME", 0, &TMove::Time, 4102, foMain));
    f.push_back(MakeFld<ftDouble>("X", 0, &TMove::X, 4103, foMain));
    f.push_back(MakeFld<ftDouble>("Y", 0, &TMove::Y, 4104, foMain));
    f.push_back(MakeFld<ftDouble>("SPEED", 0, &TMove::SPEED, 4105, foMain));
    f.push_back(MakeFld<ftDouble>("DIRECTION", 0, &TMove::DIRECTION, 4106, foMain));
    f.push_back(MakeFld<ftDouble>("HEIGHT", 0, &TMove::HEIGHT, 4107, foMain));
    f.push_back(MakeFld<ftDouble>("MISTAKE", 0, &TMove::MISTAKE, 4108, foMain));
    f.push_back(MakeFld<ftInt>("FLAGS", 0, &TMove::FLAGS, 4110, foMain));
}

TMove::TMove(int32_t code) : TProtRec(code) {}
TMove::~TMove() = default;

// The definition is shared and belongs to the vehicle table.
TTblMove::TTblMove(TTblInfo* info) : TProtTbl(info) {}
TTblMove::~TTblMove() = default;

TMove* TTblMove::CreateRecInstance(int32_t code)
{
    return NewRec<TMove>(code, "TMove");
}

// Clears the motion values and the five lowest flag bits, but leaves the last position, its
// MISTAKE and its time in place.
void TTblMove::ClearNonActualGPSDta()
{
    CurrentGPS.SPEED = 0.0;
    CurrentGPS.DIRECTION = 0.0;
    CurrentGPS.HEIGHT = 0.0;
    CurrentGPS.FLAGS &= ~0x1F;
}

void TTblMove::GetLastGPSData(TMoveItem& item) const
{
    // With no records the item keeps whatever the caller put in it.
    if (Records.empty())
        return;
    const TMove* m = Row(Records.size() - 1);
    item.X = m->X;
    item.Y = m->Y;
    item.SPEED = m->SPEED;
    item.DIRECTION = m->DIRECTION;
    item.HEIGHT = m->HEIGHT;
    item.MISTAKE = m->MISTAKE;
    item.FLAGS = m->FLAGS;
    item.Time = m->Time;
}

namespace {

TMoveItem ItemOf(const TMove* m)
{
    TMoveItem item;
    item.X = m->X;
    item.Y = m->Y;
    item.SPEED = m->SPEED;
    item.DIRECTION = m->DIRECTION;
    item.HEIGHT = m->HEIGHT;
    item.MISTAKE = m->MISTAKE;
    item.FLAGS = m->FLAGS;
    item.Time = m->Time;
    return item;
}

// Items are found newest first; together they go in front of what the list already holds.
void PutInFront(TMoveList* items, const TMoveList& newestFirst)
{
    items->insert(items->begin(), newestFirst.rbegin(), newestFirst.rend());
}

} // namespace

void TTblMove::GetFilter(TMoveList* items, TDateTime from, TDateTime to) const
{
    if (!items)
        throw Exception("Не инициализирован массив TMoves*");
    TMoveList found;
    for (size_t i = Records.size(); i-- > 0;) {
        const TMove* m = Row(i);
        // The flag test comes before the time test, so a skipped row cannot end the walk. The
        // period includes from and excludes to.
        if ((m->FLAGS & 1) == 0)
            continue;
        if (m->Time < from)
            break;
        if (m->Time < to)
            found.push_back(ItemOf(m));
    }
    PutInFront(items, found);
}

void TTblMove::GetFilterNew(TMoveList* items, TDateTime from, TDateTime to, TMoveCount* counters) const
{
    if (!items || !counters)
        throw Exception("Не инициализированы входные параметры!");
    TMoveList found;
    TMoveItem c;
    int32_t n = 0;
    // Finishes the current cluster. Speed, direction and height were summed and are divided here,
    // while the position was averaged on the way. A cluster of three rows adds 2 to Merged.
    auto close = [&] {
        if (n > 1) {
            c.SPEED /= n;
            c.DIRECTION /= n;
            c.HEIGHT /= n;
        }
        found.push_back(c);
        counters->Merged += n - 1;
        n = 0;
    };
    for (size_t i = Records.size(); i-- > 0;) {
        const TMove* p = Row(i);
        if (IsZero(DivTolerance, p->Time) || (p->FLAGS & 1) == 0)
            continue;
        if (p->Time < from)
            break;
        if (p->Time >= to)
            continue;
        if (n > 0) {
            const double d = GetEarthDistance(c.X, c.Y, p->X, p->Y);
            const double delta = c.Time - p->Time;
            // Times are in days, so delta * 24 is hours and the quotient a speed. One minute and a
            // distance of 6 give 360, a jump; a distance of 4 gives 240 and passes. Equal times
            // are let through, as they would divide by zero.
            if (!IsZero(DivTolerance, delta) && d / (delta * 24) > 300) {
                // A jump leaves no position but stretches the cluster back to its time.
                if (IsZero(DivTolerance, c.EndTime))
                    c.EndTime = c.Time;
                // The next older row is measured from this time but still from the cluster's
                // position, so one stray row does not break up a standstill.
                c.Time = p->Time;
                ++counters->Jumps;
                continue;
            }
            if (p->SPEED <= 0 && d <= 0.005) {
                // Each step halves the weight of what came before: of three rows the oldest counts
                // one half, the other two a quarter each.
                c.X = (c.X + p->X) * 0.5;
                c.Y = (c.Y + p->Y) * 0.5;
                c.MISTAKE = (c.MISTAKE + p->MISTAKE) * 0.5;
                c.SPEED += p->SPEED;
                c.DIRECTION += p->DIRECTION;
                c.HEIGHT += p->HEIGHT;
                // The walk goes back in time, so the cluster's first row is its latest. Its time
                // is saved as the end once, before Time moves to the older row.
                if (IsZero(DivTolerance, c.EndTime))
                    c.EndTime = c.Time;
                if (!IsZero(DivTolerance, p->Time))
                    c.Time = p->Time;
                c.FLAGS |= p->FLAGS;
                ++n;
                continue;
            }
            close();
        }
        c = ItemOf(p);
        n = 1;
    }
    if (n > 0)
        close();
    PutInFront(items, found);
    // Ten accepted rows with one jump and one cluster of four give 6 items, 1 jump and 3 merged,
    // again 10. This holds for an empty list and zeroed counters, or for both carried on together
    // from call to call.
    counters->Total = int32_t(items->size()) + counters->Jumps + counters->Merged;
}

// The source has to be the later item: the target's Time is left alone, and its EndTime is taken
// from the source without comparing.
void MergeMoveItems(TMoveItem& target, const TMoveItem& source)
{
    const bool goodTarget = target.MISTAKE < 250;
    const bool goodSource = source.MISTAKE < 250;
    // Two items on the same side of the limit are averaged. With 40 in the target and 300 in the
    // source the target's values stand, and only its end time moves.
    if (goodTarget == goodSource) {
        target.X = (target.X + source.X) * 0.5;
        target.Y = (target.Y + source.Y) * 0.5;
        target.SPEED = (target.SPEED + source.SPEED) * 0.5;
        target.DIRECTION = (target.DIRECTION + source.DIRECTION) * 0.5;
        target.HEIGHT = (target.HEIGHT + source.HEIGHT) * 0.5;
        target.MISTAKE = (target.MISTAKE + source.MISTAKE) * 0.5;
        target.FLAGS |= source.FLAGS;
    } else if (target.MISTAKE > 250) {
        target.X = source.X;
        target.Y = source.Y;
        target.SPEED = source.SPEED;
        target.DIRECTION = source.DIRECTION;
        target.HEIGHT = source.HEIGHT;
        target.MISTAKE = source.MISTAKE;
        target.FLAGS = source.FLAGS;
    }
    // A target of exactly 250 is neither good nor replaced: it keeps its values.
    if (!IsZero(DivTolerance, source.EndTime))
        target.EndTime = source.EndTime;
    else if (!IsZero(DivTolerance, source.Time))
        target.EndTime = source.Time;
}
