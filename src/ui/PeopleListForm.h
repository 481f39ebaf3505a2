#pragma once
// Picking a person of a vehicle or contract from its people list.
#include "ui/BaseForm.h"

class TContract;
class TFrPeopleList;
class TVehicle;

class TFmPeopleList : public TFmBase {
    Q_OBJECT
public:
    TFmPeopleList(TVehicle* vehicle, TContract* contract);
    ~TFmPeopleList() override;

    TVehicle* Vehicle;
    TContract* Contract;
    bool Ready = false;
    TFrPeopleList* FrPeopleList = nullptr;

private:
    void FormCreate();
};
