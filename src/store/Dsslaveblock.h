#pragma once
// Slave-table blocks inside an owner's record: the parts that every owner with slave tables
// (vehicles, contracts) shares. The owner's SlaveTblToStream and BufToSlaveTable pick the slave
// table by field id and hand it to these.
#include "store/Dsprottbl.h"
#include "store/Dsusual.h"

#include <cstdint>

class TSlaveBlock {
public:
    // A keyed slave table (people, addresses): the block of all its records with mask 1.
    // False, with nothing written, when the table is empty.
    static bool WriteKeyed(const TTbl& slave, TStream* stream);
    // Reads a keyed slave block into the table (records updated or added, none removed) and ORs
    // changeBit into *changes when changes is given. Gives the bytes consumed.
    static size_t ReadKeyed(const TBufCursor& buf, TTbl& slave, int32_t changeBit, int32_t* changes);

    // A protocol slave table (events, moves, OBD values): the rows after *lastCode for request
    // type 1, every row for type 0; raises *lastCode. Without a last code nothing is written:
    // a record written without last codes carries no protocol rows. False when nothing was written.
    static bool WriteProtocol(const TProtTbl& slave, TStream* stream, int32_t* lastCode, TRequestType type);
    // Appends a protocol block through the table's own reader; ORs changeBit as ReadKeyed does.
    static size_t ReadProtocol(const TBufCursor& buf, TProtTbl& slave, int32_t changeBit, int32_t* changes);
};
