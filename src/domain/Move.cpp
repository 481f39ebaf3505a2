#include "domain/Move.h"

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

void TTblMove::ClearNonActualGPSDta()
{
    CurrentGPS.SPEED = 0.0;
    CurrentGPS.DIRECTION = 0.0;
    CurrentGPS.HEIGHT = 0.0;
    CurrentGPS.FLAGS &= ~0x1F;
}
