#pragma once
// The process-wide registry of OBD parameters: one object of every code the system decodes, for
// names, titles and codes in lists. It is built once at start and never gets values. Main thread
// only; GetFirst/GetNext share one cursor, so one walk at a time.
#include "obd/Obdparam.h"

#include <map>
#include <memory>

class TStrings;

class TOBDArray {
public:
    TOBDArray() = delete;

    static void Init();
    static void AddItem(unsigned code);
    static TOBDParam* GetFirst();
    static TOBDParam* GetNext();
    static void DeInit();

    static std::map<unsigned, std::unique_ptr<TOBDParam>> OBDMap;
    static std::map<unsigned, std::unique_ptr<TOBDParam>>::iterator Current;
};

// "Неизвестно" (0) and the fuel types 1..22 of the fuel-type parameter, each with its code.
void FillFuelTypes(TStrings* list);
