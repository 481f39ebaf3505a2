// Golden records of every table kind, spelled out byte by byte from the tables' field lists, then read
// back into fresh records.
#include "domain/Computer.h"
#include "domain/Contract.h"
#include "domain/Dictionary.h"
#include "domain/Employee.h"
#include "domain/OtherInfo.h"
#include "domain/Vehicle.h"
#include "domain/VehicleLite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The goldens share one layout: a byte of table number, a two-byte field count N, then the
// entries, each a two-byte field id, a type byte and the value, with numbers stored low byte
// first. Here 0x15 is table 21, 0x34 0x08 is 0x0834 = 2100, and type 1 is a four-byte integer, 7.
// Type 4 is a string: a four-byte length, then the characters with no terminator, so NAME is 3
// followed by "WS1". N has to match the number of entries that follow.
const Bytes kComputer = {
    // table 21, N = 3
    0x15, 0x03, 0x00,
    // 2100 CODE_COMPUTER
    0x34, 0x08, 0x01, 0x07, 0x00, 0x00, 0x00,
    // 2101 NAME
    0x35, 0x08, 0x04, 0x03, 0x00, 0x00, 0x00, 0x57, 0x53, 0x31,
    // 2103 DELETED
    0x37, 0x08, 0x01, 0x00, 0x00, 0x00, 0x00,
};
// Entries follow the table's field list, not the numeric ids, so 2217 comes straight after 2201
// and 2214 precedes 2202. Type 3 is a date-time held as an eight-byte double: 45292.0 is
// 0x40E61D8000000000, and the added half day of 45292.5 changes only the 0x80 to 0x90. Type 7 is a
// link to another record's code, four bytes like type 1 but with its own type number.
const Bytes kContract = {
    // table 22, N = 17
    0x16, 0x11, 0x00,
    // 2200 CODE_CONTRACT
    0x98, 0x08, 0x01, 0x0C, 0x00, 0x00, 0x00,
    // 2201 DATE_DEAL
    0x99, 0x08, 0x03, 0x00, 0x00, 0x00, 0x00, 0x80, 0x1D, 0xE6, 0x40,
    // 2217 DATE_START
    0xA9, 0x08, 0x03, 0x00, 0x00, 0x00, 0x00, 0x90, 0x1D, 0xE6, 0x40,
    // 2214 CONTRACT_NUMBER
    0xA6, 0x08, 0x04, 0x03, 0x00, 0x00, 0x00, 0x4E, 0x2D, 0x31,
    // 2202 COMPANY_NAME
    0x9A, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x43, 0x4F,
    // 2203 PHONE
    0x9B, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x50, 0x48,
    // 2205 CODE_ADDRESS
    0x9D, 0x08, 0x07, 0x05, 0x00, 0x00, 0x00,
    // 2210 ACCOUNT
    0xA2, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x41, 0x43,
    // 2206 ACCOUNT_BANK
    0x9E, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x41, 0x42,
    // 2211 CORR_ACCOUNT
    0xA3, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x43, 0x41,
    // 2207 CORR_BANK
    0x9F, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x43, 0x42,
    // 2208 BIK
    0xA0, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x42, 0x49,
    // 2209 INN
    0xA1, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x49, 0x4E,
    // 2212 OKPO
    0xA4, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x4F, 0x50,
    // 2213 OKONH
    0xA5, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x4F, 0x48,
    // 2215 INFO
    0xA7, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x49, 0x46,
    // 2216 DELETED
    0xA8, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00,
};
// Nine entries, with 2306 followed directly by 2308 because this mask leaves the password out. The
// string length counts bytes: the four Cyrillic letters take one byte each in cp1251, so the
// length is 4, where UTF-8 would need 8. Between 2303 (0x08FF) and 2304 (0x0900) the id carries
// into its high byte, so both bytes of an id are put to the test.
const Bytes kEmployeeMask1 = {
    // table 23, N = 9
    0x17, 0x09, 0x00,
    // 2300 CODE_EMPLOYEE
    0xFC, 0x08, 0x01, 0x03, 0x00, 0x00, 0x00,
    // 2301 NAME (cp1251)
    0xFD, 0x08, 0x04, 0x04, 0x00, 0x00, 0x00, 0xC8, 0xE2, 0xE0, 0xED,
    // 2302 LAST_NAME
    0xFE, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x4C, 0x4E,
    // 2303 THIRD_NAME
    0xFF, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x54, 0x4E,
    // 2304 TITLE
    0x00, 0x09, 0x04, 0x02, 0x00, 0x00, 0x00, 0x54, 0x49,
    // 2305 PHONE
    0x01, 0x09, 0x04, 0x02, 0x00, 0x00, 0x00, 0x50, 0x48,
    // 2306 LOGIN
    0x02, 0x09, 0x04, 0x02, 0x00, 0x00, 0x00, 0x6C, 0x67,
    // 2308 ADMINACCESS
    0x04, 0x09, 0x01, 0x01, 0x00, 0x00, 0x00,
    // 2309 DELETED
    0x05, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00,
};
// Differs from kEmployeeMask1 in two places only: the count is 10 instead of 9, and a nine-byte
// entry for 2307 stands between 2306 and 2308 (two bytes of id, one of type, four of length, two
// of text). Keep the two arrays in step when an employee field changes.
const Bytes kEmployeeMask2001 = {
    // table 23, N = 10
    0x17, 0x0A, 0x00,
    // 2300 CODE_EMPLOYEE
    0xFC, 0x08, 0x01, 0x03, 0x00, 0x00, 0x00,
    // 2301 NAME (cp1251)
    0xFD, 0x08, 0x04, 0x04, 0x00, 0x00, 0x00, 0xC8, 0xE2, 0xE0, 0xED,
    // 2302 LAST_NAME
    0xFE, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x4C, 0x4E,
    // 2303 THIRD_NAME
    0xFF, 0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x54, 0x4E,
    // 2304 TITLE
    0x00, 0x09, 0x04, 0x02, 0x00, 0x00, 0x00, 0x54, 0x49,
    // 2305 PHONE
    0x01, 0x09, 0x04, 0x02, 0x00, 0x00, 0x00, 0x50, 0x48,
    // 2306 LOGIN
    0x02, 0x09, 0x04, 0x02, 0x00, 0x00, 0x00, 0x6C, 0x67,
    // 2307 PASSWORD
    0x03, 0x09, 0x04, 0x02, 0x00, 0x00, 0x00, 0x70, 0x77,
    // 2308 ADMINACCESS
    0x04, 0x09, 0x01, 0x01, 0x00, 0x00, 0x00,
    // 2309 DELETED
    0x05, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00,
};
// The field order again departs from the ids: 3005 before 3004, 3011 before 3009, and 3012 at the
// very end. The same bytes serve twice, as a record of their own and as the block nested in a
// contract, so a change here affects both tests.
const Bytes kPeople = {
    // table 30, N = 15
    0x1E, 0x0F, 0x00,
    // 3000 CODE_PEOPLE
    0xB8, 0x0B, 0x01, 0x09, 0x00, 0x00, 0x00,
    // 3001 FIRST_NAME
    0xB9, 0x0B, 0x04, 0x02, 0x00, 0x00, 0x00, 0x46, 0x4E,
    // 3002 LAST_NAME
    0xBA, 0x0B, 0x04, 0x02, 0x00, 0x00, 0x00, 0x4C, 0x4E,
    // 3003 THIRD_NAME
    0xBB, 0x0B, 0x04, 0x02, 0x00, 0x00, 0x00, 0x54, 0x4E,
    // 3005 INFO
    0xBD, 0x0B, 0x04, 0x02, 0x00, 0x00, 0x00, 0x49, 0x46,
    // 3004 STATUS
    0xBC, 0x0B, 0x01, 0x06, 0x00, 0x00, 0x00,
    // 3006 WORK_PHONE
    0xBE, 0x0B, 0x04, 0x02, 0x00, 0x00, 0x00, 0x57, 0x50,
    // 3007 HOME_PHONE
    0xBF, 0x0B, 0x04, 0x02, 0x00, 0x00, 0x00, 0x48, 0x50,
    // 3008 MOBILE_PHONE
    0xC0, 0x0B, 0x04, 0x02, 0x00, 0x00, 0x00, 0x4D, 0x50,
    // 3011 CODE_ADDRESS
    0xC3, 0x0B, 0x07, 0x04, 0x00, 0x00, 0x00,
    // 3009 CODE_OBJECT
    0xC1, 0x0B, 0x07, 0x14, 0x00, 0x00, 0x00,
    // 3010 CODE_CONTRACT
    0xC2, 0x0B, 0x07, 0x16, 0x00, 0x00, 0x00,
    // 3013 PASSPORT
    0xC5, 0x0B, 0x04, 0x02, 0x00, 0x00, 0x00, 0x50, 0x53,
    // 3014 PASSPORT_GIVEN 
    0xC6, 0x0B, 0x04, 0x02, 0x00, 0x00, 0x00, 0x50, 0x47,
    // 3012 DELETED
    0xC4, 0x0B, 0x01, 0x01, 0x00, 0x00, 0x00,
};
// Type 8 is an eight-byte integer. The street code 0x0102030405060708 has eight different bytes,
// so any mistake in byte order would show; it goes out as 08 07 06 down to 01. Type 2 is a plain
// double: 1.5 is 0x3FF8000000000000 and -2.0 is 0xC000000000000000, which also covers the sign
// bit. This array is nested in the contract record as well.
const Bytes kAddress = {
    // table 31, N = 11
    0x1F, 0x0B, 0x00,
    // 3100 CODE_ADDRESS
    0x1C, 0x0C, 0x01, 0x04, 0x00, 0x00, 0x00,
    // 3101 STREET_KLADR
    0x1D, 0x0C, 0x08, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
    // 3102 BUILDING_NUMBER
    0x1E, 0x0C, 0x04, 0x02, 0x00, 0x00, 0x00, 0x42, 0x4E,
    // 3103 BOX_NUMBER
    0x1F, 0x0C, 0x04, 0x02, 0x00, 0x00, 0x00, 0x42, 0x58,
    // 3104 PORCH
    0x20, 0x0C, 0x04, 0x02, 0x00, 0x00, 0x00, 0x50, 0x52,
    // 3105 FLOOR_NUM
    0x21, 0x0C, 0x04, 0x02, 0x00, 0x00, 0x00, 0x46, 0x4C,
    // 3106 LOCK_CODE
    0x22, 0x0C, 0x04, 0x02, 0x00, 0x00, 0x00, 0x4C, 0x43,
    // 3107 ALTER_ADR
    0x23, 0x0C, 0x04, 0x02, 0x00, 0x00, 0x00, 0x41, 0x41,
    // 3108 X
    0x24, 0x0C, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,
    // 3109 Y
    0x25, 0x0C, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,
    // 3111 DELETED
    0x27, 0x0C, 0x01, 0x00, 0x00, 0x00, 0x00,
};
// EXT_NUMBER (4006) is listed right after NUMBER (4001), ahead of 4002. The record's own key is
// type 1, while the reference to an event type is type 7, although both are four-byte integers; a
// reader that checks types would tell them apart.
const Bytes kEvent = {
    // table 40, N = 6
    0x28, 0x06, 0x00,
    // 4000 CODE_EVENT
    0xA0, 0x0F, 0x01, 0x64, 0x00, 0x00, 0x00,
    // 4001 NUMBER
    0xA1, 0x0F, 0x01, 0x02, 0x00, 0x00, 0x00,
    // 4006 EXT_NUMBER
    0xA6, 0x0F, 0x01, 0x03, 0x00, 0x00, 0x00,
    // 4002 TEXT
    0xA2, 0x0F, 0x04, 0x02, 0x00, 0x00, 0x00, 0x54, 0x58,
    // 4003 TIME_EVENT
    0xA3, 0x0F, 0x03, 0x00, 0x00, 0x00, 0x00, 0x90, 0x1D, 0xE6, 0x40,
    // 4005 CODE_EVENT_TYPE
    0xA5, 0x0F, 0x07, 0x0D, 0x00, 0x00, 0x00,
};
// MOVE_TIME and the six measurements take eight bytes each, but the time is marked type 3 and the
// others type 2. For example X = 55.5 is 0x404BC00000000000, so its last three bytes are C0 4B 40.
// FLAGS is an ordinary integer, 0x21 = 33.
const Bytes kMove = {
    // table 41, N = 9
    0x29, 0x09, 0x00,
    // 4100 CODE_MOVE
    0x04, 0x10, 0x01, 0xC8, 0x00, 0x00, 0x00,
    // 4102 MOVE_TIME
    0x06, 0x10, 0x03, 0x00, 0x00, 0x00, 0x00, 0x90, 0x1D, 0xE6, 0x40,
    // 4103 X
    0x07, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x4B, 0x40,
    // 4104 Y
    0x08, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x42, 0x40,
    // 4105 SPEED
    0x09, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4E, 0x40,
    // 4106 DIRECTION
    0x0A, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x56, 0x40,
    // 4107 HEIGHT
    0x0B, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x62, 0x40,
    // 4108 MISTAKE
    0x0C, 0x10, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40,
    // 4110 FLAGS
    0x0E, 0x10, 0x01, 0x21, 0x00, 0x00, 0x00,
};
// Type 10 has no four-byte length. It is a fixed run of 65 bytes: one count byte, then all 64 data
// bytes whatever the count says. Here the count is 4, the first two data bytes are 0x1A and 0xF8,
// and the other 62 are 0x30. The key 300 is 0x012C, so it needs two bytes, as does the parameter
// type 0x010C.
const Bytes kObd = {
    // table 42, N = 4
    0x2A, 0x04, 0x00,
    // 4200 CODE_OBD
    0x68, 0x10, 0x01, 0x2C, 0x01, 0x00, 0x00,
    // 4202 INFO_TIME
    0x6A, 0x10, 0x03, 0x00, 0x00, 0x00, 0x00, 0x90, 0x1D, 0xE6, 0x40,
    // 4203 PARAMETER_TYPE
    0x6B, 0x10, 0x07, 0x0C, 0x01, 0x00, 0x00,
    // 4204 VALUE: 4 digits, then the 64 data bytes
    0x6C, 0x10, 0x0A, 0x04, 0x1A, 0xF8, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30,
    0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30,
    0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30,
    0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30,
    0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30,
};
// CATEGORY (304) is written before DELETED (303), because the list order decides. Ids of this
// table start at 300 = 0x012C, giving the bytes 2C 01.
const Bytes kAutoModel = {
    // table 3, N = 5
    0x03, 0x05, 0x00,
    // 300 CODE_AUTO_MODEL
    0x2C, 0x01, 0x01, 0x08, 0x00, 0x00, 0x00,
    // 301 CODE_AUTO_MARK
    0x2D, 0x01, 0x07, 0x02, 0x00, 0x00, 0x00,
    // 302 VALUE
    0x2E, 0x01, 0x04, 0x03, 0x00, 0x00, 0x00, 0x56, 0x41, 0x5A,
    // 304 CATEGORY
    0x30, 0x01, 0x04, 0x02, 0x00, 0x00, 0x00, 0x42, 0x45,
    // 303 DELETED
    0x2F, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
};
// VALUE is a string even when it holds a number: "1" is length 1 and the character 0x31, not an
// integer entry. The key 128 sets the top bit of its low byte, and the three bytes after it stay
// zero, so the code is not sign-extended from a byte.
const Bytes kOtherInfo = {
    // table 7, N = 3
    0x07, 0x03, 0x00,
    // 700 CODE_OTHER_INFO
    0xBC, 0x02, 0x01, 0x80, 0x00, 0x00, 0x00,
    // 701 VALUE
    0xBD, 0x02, 0x04, 0x01, 0x00, 0x00, 0x00, 0x31,
    // 702 DELETED
    0xBE, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00,
};
// The table number is 100, yet the field ids are those of the full vehicle table (2000, 2002,
// 2010, 2012, 2015), with the same types. The length of the registration number is the shortened
// one, 10, so a reader takes exactly the ten characters present and finds 2015 next.
const Bytes kVehicleLite = {
    // table 100, N = 5
    0x64, 0x05, 0x00,
    // 2000 CODE_OBJECT
    0xD0, 0x07, 0x01, 0x14, 0x00, 0x00, 0x00,
    // 2002 NAME
    0xD2, 0x07, 0x04, 0x03, 0x00, 0x00, 0x00, 0x43, 0x61, 0x72,
    // 2010 CODE_AUTO_MODEL
    0xDA, 0x07, 0x07, 0x08, 0x00, 0x00, 0x00,
    // 2012 AUTO_REG_NUMBER, cut to 10
    0xDC, 0x07, 0x04, 0x0A, 0x00, 0x00, 0x00, 0x41, 0x31, 0x32, 0x33, 0x42, 0x43, 0x37,
    0x37, 0x30, 0x31,
    // 2015 DELETED
    0xDF, 0x07, 0x01, 0x01, 0x00, 0x00, 0x00,
};
// DELETED (2015) closes the vehicle's own fields, after 2016 and 2017, and the workstation set
// follows it. Type 6 is a set of codes: a four-byte count, then four bytes for each code, in
// ascending order. The link -1 is written as FF FF FF FF. Keep 2050 as the last entry: one test
// derives the record without the set by cutting off the tail of this array.
const Bytes kVehicleMask21 = {
    // table 20, N = 18
    0x14, 0x12, 0x00,
    // 2000 CODE_OBJECT
    0xD0, 0x07, 0x01, 0x14, 0x00, 0x00, 0x00,
    // 2001 CODE_DEVICE_TYPE
    0xD1, 0x07, 0x07, 0x01, 0x00, 0x00, 0x00,
    // 2002 NAME
    0xD2, 0x07, 0x04, 0x03, 0x00, 0x00, 0x00, 0x43, 0x61, 0x72,
    // 2003 INFO
    0xD3, 0x07, 0x04, 0x02, 0x00, 0x00, 0x00, 0x49, 0x46,
    // 2005 SERIAL_NUMBER
    0xD5, 0x07, 0x04, 0x02, 0x00, 0x00, 0x00, 0x53, 0x4E,
    // 2006 FIRMWARE_VERSION
    0xD6, 0x07, 0x04, 0x02, 0x00, 0x00, 0x00, 0x46, 0x57,
    // 2007 CODE_ADDRESS
    0xD7, 0x07, 0x07, 0x04, 0x00, 0x00, 0x00,
    // 2008 CODE_CONTRACT
    0xD8, 0x07, 0x07, 0xFF, 0xFF, 0xFF, 0xFF,
    // 2009 DATE_REGISTRATION
    0xD9, 0x07, 0x03, 0x00, 0x00, 0x00, 0x00, 0x80, 0x1D, 0xE6, 0x40,
    // 2010 CODE_AUTO_MODEL
    0xDA, 0x07, 0x07, 0x08, 0x00, 0x00, 0x00,
    // 2011 AUTO_COLOR
    0xDB, 0x07, 0x04, 0x02, 0x00, 0x00, 0x00, 0x43, 0x4C,
    // 2012 AUTO_REG_NUMBER
    0xDC, 0x07, 0x04, 0x02, 0x00, 0x00, 0x00, 0x52, 0x4E,
    // 2013 AUTO_VIN
    0xDD, 0x07, 0x04, 0x02, 0x00, 0x00, 0x00, 0x56, 0x4E,
    // 2014 FUEL_TYPE
    0xDE, 0x07, 0x01, 0x03, 0x00, 0x00, 0x00,
    // 2016 ANSWERABLE
    0xE0, 0x07, 0x07, 0x03, 0x00, 0x00, 0x00,
    // 2017 SERVER_CMD
    0xE1, 0x07, 0x04, 0x02, 0x00, 0x00, 0x00, 0x53, 0x43,
    // 2015 DELETED
    0xDF, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00,
    // 2050 CODE_COMPUTER {7, 21}
    0x02, 0x08, 0x06, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00,
    0x00,
};

// The device-type row of the record format's own example (code 5, VALUE "ABC").
const Bytes kDeviceType = {0x01, 0x03, 0x00, 0x64, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00, 0x65, 0x00, 0x04,
                           0x03, 0x00, 0x00, 0x00, 0x41, 0x42, 0x43, 0x66, 0x00, 0x01, 0x00, 0x00, 0x00,
                           0x00};

// Encodes one record into a fresh stream and returns its bytes, so two calls never share output.
// The mask chooses which groups of fields go out, and the tests call this repeatedly on one record
// with different masks to compare the results.
Bytes Write(const TBaseTbl& tbl, TBaseRec& rec, int32_t mask)
{
    TStream stream;
    tbl.RecToStream(&rec, &stream, mask, nullptr, rtAll);
    return stream.Bytes();
}

// Reads the golden bytes into rec and checks that the whole record was consumed.
int32_t Read(TBaseTbl& tbl, const Bytes& bytes, TBaseRec& rec)
{
    // Starts at zero because the codec reports through it which field groups it met; callers
    // compare the result with the mask they expect, such as foMain.
    int32_t changes = 0;
    // Comparing the returned length with the size catches a reader that stops early or misjudges a
    // field's length, even when the fields checked later look right. EXPECT is needed here: the
    // ASSERT macros return without a value and do not compile in a function that returns int32_t.
    EXPECT_EQ(tbl.BufToRec(TBufCursor(bytes.data(), bytes.size()), &rec, &changes), bytes.size());
    return changes;
}

// Sets the count to 4 but fills only the first two bytes. The golden expects 0x30 in the remaining
// 62, so the test also pins down the filler that TBinData supplies by itself.
TBinData ObdValue()
{
    TBinData v;
    v.SetSize(4);
    v.Data[0] = 0x1A;
    v.Data[1] = 0xF8;
    return v;
}

// The slave definitions exist while a vehicle table does.
class GoldenTest : public ::testing::Test {
protected:
    // Built anew for each test, before its body runs. Tests that build a table from
    // TTblVehicle::PeopleTblInfo, AddressTblInfo, EventTblInfo, MoveTblInfo or ObdTblInfo rely on
    // this member even though they never name it.
    TTblVehicle vehicles;
};

// Deleted is never set on the record, so the zero in the golden also checks its default.
TEST_F(GoldenTest, Workstation)
{
    TTblComputer tbl;
    TComputer rec;
    rec.Code = 7;
    rec.NAME = "WS1";
    EXPECT_EQ(Write(tbl, rec, foMain), kComputer);

    TComputer back;
    // The reported groups must be exactly foMain: a record of plain fields may not claim that any
    // slave data arrived.
    EXPECT_EQ(Read(tbl, kComputer, back), foMain);
    EXPECT_EQ(back.Code, 7);
    EXPECT_EQ(back.NAME, "WS1");
    EXPECT_EQ(back.Deleted, 0);
}

// The record is built directly rather than through the table's CreateRecInstance, and only foMain
// is asked for, so no address or people rows are needed. The text values differ from one another,
// so two swapped fields would fail both against the golden and when read back.
TEST_F(GoldenTest, ContractWithoutSlaveTables)
{
    TTblContract tbl;
    TContract rec;
    rec.Code = 12;
    rec.DATE_DEAL = 45292.0;
    rec.DATE_START = 45292.5;
    rec.CONTRACT_NUMBER = "N-1";
    rec.COMPANY_NAME = "CO";
    rec.PHONE = "PH";
    rec.CODE_ADDRESS = 5;
    rec.ACCOUNT = "AC";
    rec.ACCOUNT_BANK = "AB";
    rec.CORR_ACCOUNT = "CA";
    rec.CORR_BANK = "CB";
    rec.BIK = "BI";
    rec.INN = "IN";
    rec.OKPO = "OP";
    rec.OKONH = "OH";
    rec.INFO = "IF";
    rec.Deleted = 1;
    EXPECT_EQ(Write(tbl, rec, foMain), kContract);

    TContract back;
    Read(tbl, kContract, back);
    EXPECT_EQ(back.Code, 12);
    EXPECT_EQ(back.DATE_DEAL, 45292.0);
    EXPECT_EQ(back.DATE_START, 45292.5);
    EXPECT_EQ(back.CONTRACT_NUMBER, "N-1");
    EXPECT_EQ(back.COMPANY_NAME, "CO");
    EXPECT_EQ(back.PHONE, "PH");
    EXPECT_EQ(back.CODE_ADDRESS, 5);
    EXPECT_EQ(back.ACCOUNT, "AC");
    EXPECT_EQ(back.ACCOUNT_BANK, "AB");
    EXPECT_EQ(back.CORR_ACCOUNT, "CA");
    EXPECT_EQ(back.CORR_BANK, "CB");
    EXPECT_EQ(back.BIK, "BI");
    EXPECT_EQ(back.INN, "IN");
    EXPECT_EQ(back.OKPO, "OP");
    EXPECT_EQ(back.OKONH, "OH");
    EXPECT_EQ(back.INFO, "IF");
    EXPECT_EQ(back.Deleted, 1);
}

// The contract's own fields, then its ADDRESS (2250) and PEOPLE (2251) blocks, each a one-row table block.
TEST_F(GoldenTest, ContractCarriesItsAddressAndPeopleBlocks)
{
    TTblContract tbl;
    // CreateRecInstance yields a contract whose ADDRESS and PEOPLE tables are there to be filled.
    // The caller owns the record, hence the unique_ptr. It is declared after tbl, so it is
    // destroyed first, while its table still exists.
    std::unique_ptr<TContract> rec(tbl.CreateRecInstance(12));
    rec->DATE_DEAL = 45292.0;
    rec->DATE_START = 45292.5;
    rec->CONTRACT_NUMBER = "N-1";
    rec->COMPANY_NAME = "CO";
    rec->PHONE = "PH";
    rec->CODE_ADDRESS = 5;
    rec->ACCOUNT = "AC";
    rec->ACCOUNT_BANK = "AB";
    rec->CORR_ACCOUNT = "CA";
    rec->CORR_BANK = "CB";
    rec->BIK = "BI";
    rec->INN = "IN";
    rec->OKPO = "OP";
    rec->OKONH = "OH";
    rec->INFO = "IF";
    rec->Deleted = 1;
    // AddNewRec puts a row with key 4 into the slave table and returns that same row, so the
    // values set through the pointer afterwards are the ones written. The contract's own link,
    // CODE_ADDRESS = 5, is independent of this key.
    auto* address = static_cast<TAddressRec*>(rec->ADDRESS->AddNewRec(4));
    address->STREET_KLADR = 0x0102030405060708;
    address->BUILDING_NUMBER = "BN";
    address->BOX_NUMBER = "BX";
    address->PORCH = "PR";
    address->FLOOR_NUM = "FL";
    address->LOCK_CODE = "LC";
    address->ALTER_ADR = "AA";
    address->X = 1.5;
    address->Y = -2.0;
    auto* person = static_cast<TPeople*>(rec->PEOPLE->AddNewRec(9));
    person->FIRST_NAME = "FN";
    person->LAST_NAME = "LN";
    person->THIRD_NAME = "TN";
    person->INFO = "IF";
    person->STATUS = psDriver | psContracted;
    person->WORK_PHONE = "WP";
    person->HOME_PHONE = "HP";
    person->MOBILE_PHONE = "MP";
    person->CODE_ADDRESS = 4;
    person->CODE_OBJECT = 20;
    person->CODE_CONTRACT = 22;
    person->PASSPORT = "PS";
    person->PASSPORT_GIVEN = "PG";
    person->Deleted = 1;

    Bytes expected = kContract;
    // Only the low byte of N changes: 17 + 2 = 19 still fits in it, so the high byte at index 2
    // stays 0.
    expected[1] = 19;  // two more entries
    // Header of a slave field: id 0x08CA = 2250, type 9, then a four-byte count of 1. No byte
    // length follows, so a reader finds the end of the nested data only by decoding it.
    for (uint8_t b : {0xCA, 0x08, 0x09, 0x01, 0x00, 0x00, 0x00})
        expected.push_back(b);
    // The nested row is the complete stand-alone record, with its own table number and field
    // count, which is why kAddress can be appended unchanged.
    expected.insert(expected.end(), kAddress.begin(), kAddress.end());
    for (uint8_t b : {0xCB, 0x08, 0x09, 0x01, 0x00, 0x00, 0x00})
        expected.push_back(b);
    expected.insert(expected.end(), kPeople.begin(), kPeople.end());

    // foAll brings in both slave blocks after the contract's own fields, the address before the
    // people. Field order matters here too, since whole byte arrays are compared.
    EXPECT_EQ(Write(tbl, *rec, foAll), expected);
    EXPECT_EQ(Write(tbl, *rec, foMain), kContract) << "the slave blocks need their own bits";
    Bytes onlyPeople = kContract;
    // With just one slave group chosen, N is 17 + 1 = 18. The count therefore has to be worked out
    // from the mask and not taken from the length of the field list.
    onlyPeople[1] = 18;
    for (uint8_t b : {0xCB, 0x08, 0x09, 0x01, 0x00, 0x00, 0x00})
        onlyPeople.push_back(b);
    onlyPeople.insert(onlyPeople.end(), kPeople.begin(), kPeople.end());
    EXPECT_EQ(Write(tbl, *rec, foMain | foPeople), onlyPeople);

    std::unique_ptr<TContract> back(tbl.CreateRecInstance(12));
    // A slave group is reported only when its block was present, so the result rebuilds the mask
    // that would write these bytes: main fields, address and people.
    EXPECT_EQ(Read(tbl, expected, *back), foMain | foAddress | foPeople);
    // These two checks are fatal so that the row lookups below are not tried on an empty table.
    // The person was sent with Deleted = 1 and still counts as a row: the flag travels as data and
    // does not remove anything on reading.
    ASSERT_EQ(back->ADDRESS->Records.size(), 1u);
    ASSERT_EQ(back->PEOPLE->Records.size(), 1u);
    EXPECT_EQ(back->ADDRESS->GetRecSafe(4)->ALTER_ADR, "AA");
    EXPECT_EQ(back->ADDRESS->GetRecSafe(4)->Y, -2.0);
    EXPECT_EQ(back->PEOPLE->GetRecSafe(9)->PASSPORT_GIVEN, "PG");
    EXPECT_EQ(back->PEOPLE->GetRecSafe(9)->STATUS, psDriver | psContracted);
    EXPECT_EQ(back->INFO, "IF");
}

// Shows that the password is handled differently in each direction. It is written only when
// foPassword is named, and it is not stored when read, so a record that goes out and comes back
// loses it.
TEST_F(GoldenTest, EmployeePasswordOnlyWithItsOwnBit)
{
    TTblEmployee tbl;
    TEmployee rec;
    rec.Code = 3;
    // The name is given as raw cp1251 bytes, so the result does not depend on how the source file
    // is encoded.
    rec.FIRST_NAME = "\xC8\xE2\xE0\xED";
    rec.LAST_NAME = "LN";
    rec.THIRD_NAME = "TN";
    rec.TITLE = "TI";
    rec.PHONE = "PH";
    rec.LOGIN = "lg";
    rec.PASSWORD = "pw";
    rec.ADMINACCESS = 1;
    EXPECT_EQ(Write(tbl, rec, foMain), kEmployeeMask1);
    // foAll does not include the password: the output is the same nine entries as with foMain.
    // Code that wants it sent has to add foPassword explicitly.
    EXPECT_EQ(Write(tbl, rec, foAll), kEmployeeMask1);
    EXPECT_EQ(Write(tbl, rec, foPassword | foMain), kEmployeeMask2001);

    TEmployee back;
    Read(tbl, kEmployeeMask2001, back);
    EXPECT_EQ(back.Code, 3);
    EXPECT_EQ(back.FIRST_NAME, "\xC8\xE2\xE0\xED");
    // The full name is last, first, then third name, joined by spaces. The first name must be
    // decoded from cp1251 for the comparison with the Unicode literal to hold.
    EXPECT_EQ(back.GetFullName(), QStringLiteral("LN Иван TN"));
    EXPECT_EQ(back.LAST_NAME, "LN");
    EXPECT_EQ(back.THIRD_NAME, "TN");
    EXPECT_EQ(back.TITLE, "TI");
    EXPECT_EQ(back.PHONE, "PH");
    EXPECT_EQ(back.LOGIN, "lg");
    // The password goes out only; one that comes in is skipped, and the fields after it still read.
    EXPECT_EQ(back.PASSWORD, "");
    EXPECT_EQ(back.ADMINACCESS, 1);
    EXPECT_EQ(back.Deleted, 0);

    TEmployee noPassword;
    // A record that arrives without entry 2307 also reads to its end and leaves the password at
    // its empty default, so both wire forms give the client the same employee.
    Read(tbl, kEmployeeMask1, noPassword);
    EXPECT_EQ(noPassword.PASSWORD, "");
    EXPECT_EQ(noPassword.LOGIN, "lg");
}

// Exercises a slave table's codec without a parent record: the table is built straight from the
// shared definition and treated like a primary one.
TEST_F(GoldenTest, Person)
{
    TTblPeople tbl(TTblVehicle::PeopleTblInfo);
    TPeople rec;
    rec.Code = 9;
    rec.FIRST_NAME = "FN";
    rec.LAST_NAME = "LN";
    rec.THIRD_NAME = "TN";
    rec.INFO = "IF";
    rec.STATUS = psDriver | psContracted;
    rec.WORK_PHONE = "WP";
    rec.HOME_PHONE = "HP";
    rec.MOBILE_PHONE = "MP";
    rec.CODE_ADDRESS = 4;
    rec.CODE_OBJECT = 20;
    rec.CODE_CONTRACT = 22;
    rec.PASSPORT = "PS";
    rec.PASSPORT_GIVEN = "PG";
    rec.Deleted = 1;
    EXPECT_EQ(Write(tbl, rec, foMain), kPeople);

    TPeople back;
    Read(tbl, kPeople, back);
    EXPECT_EQ(back.Code, 9);
    EXPECT_EQ(back.FIRST_NAME, "FN");
    EXPECT_EQ(back.LAST_NAME, "LN");
    EXPECT_EQ(back.THIRD_NAME, "TN");
    EXPECT_EQ(back.INFO, "IF");
    // Compared with the plain number, unlike the flags used to set it, so the test also fixes
    // psDriver | psContracted at 6 and would notice a renumbering of the constants.
    EXPECT_EQ(back.STATUS, 6);
    EXPECT_EQ(back.WORK_PHONE, "WP");
    EXPECT_EQ(back.HOME_PHONE, "HP");
    EXPECT_EQ(back.MOBILE_PHONE, "MP");
    EXPECT_EQ(back.CODE_ADDRESS, 4);
    EXPECT_EQ(back.CODE_OBJECT, 20);
    EXPECT_EQ(back.CODE_CONTRACT, 22);
    EXPECT_EQ(back.PASSPORT, "PS");
    EXPECT_EQ(back.PASSPORT_GIVEN, "PG");
    EXPECT_EQ(back.Deleted, 1);
}

// The doubles used here and in the other tests, such as 1.5 and -2.0, are exact in binary. That is
// why they can be compared with EXPECT_EQ and no tolerance; a value like 0.1 would make the golden
// bytes harder to derive by hand.
TEST_F(GoldenTest, Address)
{
    TTblAddress tbl(TTblVehicle::AddressTblInfo);
    TAddressRec rec;
    rec.Code = 4;
    rec.STREET_KLADR = 0x0102030405060708;
    rec.BUILDING_NUMBER = "BN";
    rec.BOX_NUMBER = "BX";
    rec.PORCH = "PR";
    rec.FLOOR_NUM = "FL";
    rec.LOCK_CODE = "LC";
    rec.ALTER_ADR = "AA";
    rec.X = 1.5;
    rec.Y = -2.0;
    EXPECT_EQ(Write(tbl, rec, foMain), kAddress);

    TAddressRec back;
    Read(tbl, kAddress, back);
    EXPECT_EQ(back.Code, 4);
    EXPECT_EQ(back.STREET_KLADR, 0x0102030405060708);
    EXPECT_EQ(back.BUILDING_NUMBER, "BN");
    EXPECT_EQ(back.BOX_NUMBER, "BX");
    EXPECT_EQ(back.PORCH, "PR");
    EXPECT_EQ(back.FLOOR_NUM, "FL");
    EXPECT_EQ(back.LOCK_CODE, "LC");
    EXPECT_EQ(back.ALTER_ADR, "AA");
    EXPECT_EQ(back.X, 1.5);
    EXPECT_EQ(back.Y, -2.0);
    EXPECT_EQ(back.Deleted, 0);
}

// The key goes in through the constructor here, while the record read into starts without one, so
// Code = 100 afterwards must have come from the bytes.
TEST_F(GoldenTest, Event)
{
    TTblEvent tbl(TTblVehicle::EventTblInfo);
    TEventRec rec(100);
    rec.NUMBER = 2;
    rec.EXT_NUMBER = 3;
    rec.TEXT = "TX";
    rec.Time = 45292.5;
    rec.CODE_EVENT_TYPE = 13;
    EXPECT_EQ(Write(tbl, rec, foMain), kEvent);

    TEventRec back;
    Read(tbl, kEvent, back);
    EXPECT_EQ(back.Code, 100);
    EXPECT_EQ(back.NUMBER, 2);
    EXPECT_EQ(back.EXT_NUMBER, 3);
    EXPECT_EQ(back.TEXT, "TX");
    EXPECT_EQ(back.Time, 45292.5);
    EXPECT_EQ(back.CODE_EVENT_TYPE, 13);
}

// The six measurements all differ, so a swap between neighbours of the same type, such as X and Y
// or SPEED and DIRECTION, cannot go unnoticed.
TEST_F(GoldenTest, Move)
{
    TTblMove tbl(TTblVehicle::MoveTblInfo);
    TMove rec(200);
    rec.Time = 45292.5;
    rec.X = 55.5;
    rec.Y = 37.25;
    rec.SPEED = 60.0;
    rec.DIRECTION = 90.0;
    rec.HEIGHT = 150.0;
    rec.MISTAKE = 2.5;
    rec.FLAGS = 33;
    EXPECT_EQ(Write(tbl, rec, foMain), kMove);

    TMove back;
    Read(tbl, kMove, back);
    EXPECT_EQ(back.Code, 200);
    EXPECT_EQ(back.Time, 45292.5);
    EXPECT_EQ(back.X, 55.5);
    EXPECT_EQ(back.Y, 37.25);
    EXPECT_EQ(back.SPEED, 60.0);
    EXPECT_EQ(back.DIRECTION, 90.0);
    EXPECT_EQ(back.HEIGHT, 150.0);
    EXPECT_EQ(back.MISTAKE, 2.5);
    EXPECT_EQ(back.FLAGS, 33);
}

// Count says 4, but the whole 64-byte area is written and restored. Sending just the counted bytes
// would shorten the record and fail against the golden.
TEST_F(GoldenTest, ObdValueCarriesTheWholeBlock)
{
    TTblObd tbl(TTblVehicle::ObdTblInfo);
    TOBD rec(300);
    rec.Time = 45292.5;
    rec.PARAMETER_TYPE = 0x010C;
    rec.VALUE = ObdValue();
    EXPECT_EQ(Write(tbl, rec, foMain), kObd);

    TOBD back;
    Read(tbl, kObd, back);
    EXPECT_EQ(back.Code, 300);
    EXPECT_EQ(back.Time, 45292.5);
    EXPECT_EQ(back.PARAMETER_TYPE, 0x010C);
    EXPECT_EQ(back.VALUE.Count, 4);
    // Compares all DataSize bytes rather than the first Count, so the filler has to survive the
    // round trip as well.
    EXPECT_EQ(0, std::memcmp(back.VALUE.Data, ObdValue().Data, TBinData::DataSize));
}

// The device type is checked in the writing direction only; the model is also read back and tried
// with a value that is too long.
TEST_F(GoldenTest, DictionaryRows)
{
    TTblDDeviceType devices;
    TDDeviceType device;
    device.Code = 5;
    device.VALUE = "ABC";
    EXPECT_EQ(Write(devices, device, foMain), kDeviceType);

    TTblDAutoModel models;
    TDAutoModel model;
    model.Code = 8;
    model.CODE_AUTO_MARK = 2;
    model.VALUE = "VAZ";
    model.CATEGORY = "BE";
    EXPECT_EQ(Write(models, model, foMain), kAutoModel);
    // CATEGORY holds at most six characters on the wire.
    model.CATEGORY = "BE12345";
    // "BE12345" has seven characters and must go out as length 6 and "BE1234". DELETED follows
    // CATEGORY, so a length left at 7 would swallow a byte of the next entry, and Read would then
    // fail its check on the bytes consumed. The record in memory is not what is tested here, only
    // what is written from it.
    Bytes cut = Write(models, model, foMain);
    TDAutoModel shortened;
    Read(models, cut, shortened);
    EXPECT_EQ(shortened.CATEGORY, "BE1234");

    TDAutoModel back;
    Read(models, kAutoModel, back);
    EXPECT_EQ(back.Code, 8);
    EXPECT_EQ(back.CODE_AUTO_MARK, 2);
    EXPECT_EQ(back.VALUE, "VAZ");
    EXPECT_EQ(back.CATEGORY, "BE");
    EXPECT_EQ(back.Deleted, 0);
}

// The setting's number is the record key and its value is text, so a numeric setting is stored and
// compared as the string "1".
TEST_F(GoldenTest, SettingsRow)
{
    TTblDOtherInfo tbl;
    TDOtherInfo rec;
    rec.Code = 128;
    rec.VALUE = "1";
    EXPECT_EQ(Write(tbl, rec, foMain), kOtherInfo);

    TDOtherInfo back;
    Read(tbl, kOtherInfo, back);
    EXPECT_EQ(back.Code, 128);
    EXPECT_EQ(back.VALUE, "1");
    EXPECT_EQ(back.Deleted, 0);
}

// One record type serves two tables: the full TVehicle is passed to the light table, whose own
// field list decides what is written.
TEST_F(GoldenTest, LightVehicleCarriesFiveFields)
{
    TPTblVehicleLite tbl;
    TVehicle rec;
    rec.Code = 20;
    rec.NAME = "Car";
    rec.CODE_AUTO_MODEL = 8;
    rec.AUTO_REG_NUMBER = "A123BC77012";  // cut to ten characters
    rec.Deleted = 1;
    rec.INFO = "not in this table";
    rec.CODE_COMPUTER = {1};
    // foAll widens nothing here. INFO and CODE_COMPUTER are filled in beforehand to show that
    // fields outside the table's list are left out, and the checks below find both empty after
    // reading.
    EXPECT_EQ(Write(tbl, rec, foAll), kVehicleLite);

    TVehicle back;
    Read(tbl, kVehicleLite, back);
    EXPECT_EQ(back.Code, 20);
    EXPECT_EQ(back.NAME, "Car");
    EXPECT_EQ(back.CODE_AUTO_MODEL, 8);
    EXPECT_EQ(back.AUTO_REG_NUMBER, "A123BC7701");
    EXPECT_EQ(back.Deleted, 1);
    EXPECT_EQ(back.INFO, "");
    EXPECT_TRUE(back.CODE_COMPUTER.empty());
}

// Uses the fixture's own vehicle table instead of building a second one.
TEST_F(GoldenTest, VehicleOwnFieldsThenWorkstationSet)
{
    TVehicle rec;
    rec.Code = 20;
    rec.CODE_DEVICE_TYPE = 1;
    rec.NAME = "Car";
    rec.INFO = "IF";
    rec.SERIAL_NUMBER = "SN";
    rec.FIRMWARE_VERSION = "FW";
    rec.CODE_ADDRESS = 4;
    rec.CODE_CONTRACT = -1;
    rec.DATE_REGISTRATION = 45292.0;
    rec.CODE_AUTO_MODEL = 8;
    rec.AUTO_COLOR = "CL";
    rec.AUTO_REG_NUMBER = "RN";
    rec.AUTO_VIN = "VN";
    rec.FUEL_TYPE = 3;
    rec.ANSWERABLE = 3;
    rec.SERVER_CMD = "SC";
    // Given as {21, 7} on purpose: the golden holds 7 before 21, so the order of insertion must
    // not reach the wire.
    rec.CODE_COMPUTER = {21, 7};
    EXPECT_EQ(Write(vehicles, rec, foMain | foComputer), kVehicleMask21);

    // With mask 1 the record ends before the workstation set (15 bytes) and counts 17 fields.
    Bytes mask1(kVehicleMask21.begin(), kVehicleMask21.end() - 15);
    // The 15 bytes cut off are the set's entry: 2 of id, 1 of type, 4 of count and 2 codes of 4
    // bytes each. N then drops from 18 to 17; without this correction the expected record would
    // announce an entry that is not there.
    mask1[1] = 17;
    EXPECT_EQ(Write(vehicles, rec, foMain), mask1);

    TVehicle back;
    // The workstation set has a group bit of its own, and its presence in the bytes is reported
    // next to foMain.
    EXPECT_EQ(Read(vehicles, kVehicleMask21, back), foMain | foComputer);
    EXPECT_EQ(back.Code, 20);
    EXPECT_EQ(back.CODE_DEVICE_TYPE, 1);
    EXPECT_EQ(back.NAME, "Car");
    EXPECT_EQ(back.INFO, "IF");
    EXPECT_EQ(back.SERIAL_NUMBER, "SN");
    EXPECT_EQ(back.FIRMWARE_VERSION, "FW");
    EXPECT_EQ(back.CODE_ADDRESS, 4);
    EXPECT_EQ(back.CODE_CONTRACT, -1);
    EXPECT_EQ(back.DATE_REGISTRATION, 45292.0);
    EXPECT_EQ(back.CODE_AUTO_MODEL, 8);
    EXPECT_EQ(back.AUTO_COLOR, "CL");
    EXPECT_EQ(back.AUTO_REG_NUMBER, "RN");
    EXPECT_EQ(back.AUTO_VIN, "VN");
    EXPECT_EQ(back.FUEL_TYPE, 3);
    EXPECT_EQ(back.ANSWERABLE, 3);
    EXPECT_EQ(back.SERVER_CMD, "SC");
    EXPECT_EQ(back.Deleted, 0);
    // The extra parentheses keep the preprocessor from taking the comma between 7 and 21 as a
    // separator of macro arguments.
    EXPECT_EQ(back.CODE_COMPUTER, (TCodes{7, 21}));
}

} // namespace
