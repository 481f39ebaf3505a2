#pragma once
// People and addresses of a vehicle's edited copy against the test server with the demo classifier.
#include "support/EditFixture.h"

#include "data/Genericdata.h"
#include "domain/Address.h"
#include "domain/People.h"
#include "domain/Vehicle.h"
#include "link/Clientrequest.h"

#include <memory>

class PeopleFixture : public EditFixture {
protected:
    // The card's copy of a stored vehicle: its people and addresses with it.
    static std::unique_ptr<TVehicle> CopyOf(int code)
    {
        auto* stored = static_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(code));
        EXPECT_NE(stored, nullptr);
        std::unique_ptr<TVehicle> copy(TGenericData::TblVehicle->CreateRecInstance(code));
        copy->CopyFrom(*stored);
        return copy;
    }
    // The save of the vehicle card: the copy into the stored vehicle, sent with its slave tables.
    static void SaveVehicle(TVehicle* copy, int options)
    {
        int code = copy->Code;
        ASSERT_TRUE(TCRequest::RequestLockRecord(TGenericData::TblVehicle, code).IsOK());
        static_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(code))->CopyFrom(*copy);
        ASSERT_TRUE(TCRequest::RequestUpdateRecord(TGenericData::TblVehicle, code, options).IsOK());
    }
    // The slave rows of a vehicle as the server stores them.
    std::vector<TTsRecord> ServerRows(int vehicle, int16_t slave)
    {
        std::vector<TTsRecord> rows;
        server_->WithStore([&](TTsStore& s) {
            if (TTsRecord* v = s.Get(tsTVehicle, vehicle))
                if (const TTsValue* f = v->Find(slave))
                    rows = f->rows;
        });
        return rows;
    }
    static int KeyRequests(const std::vector<int>& codes)
    {
        return int(std::count(codes.begin(), codes.end(), 32));
    }
};
