/*
 * Passes slave blocks to the tables' own readers and writers, turning row counts into a written
 * flag and noting reads in the owner's change mask.
 */
#include "store/Dsslaveblock.h"

bool TSlaveBlock::WriteKeyed(const TTbl& slave, TStream* stream)
{
    return slave.TableToStream(stream, foMain) > 0;
}

size_t TSlaveBlock::ReadKeyed(const TBufCursor& buf, TTbl& slave, int32_t changeBit, int32_t* changes)
{
    const size_t size = slave.BufToTable(buf, nullptr);
    // Set only after the reader returns, so a block that throws leaves the mask alone.
    if (changes)
        *changes |= changeBit;
    return size;
}

bool TSlaveBlock::WriteProtocol(const TProtTbl& slave, TStream* stream, int32_t* lastCode, TRequestType type)
{
    if (!lastCode)
        return false;
    return slave.TableToStream(stream, *lastCode, type) > 0;
}

size_t TSlaveBlock::ReadProtocol(const TBufCursor& buf, TProtTbl& slave, int32_t changeBit, int32_t* changes)
{
    const size_t size = slave.BufToTable(buf);
    if (changes)
        *changes |= changeBit;
    return size;
}
