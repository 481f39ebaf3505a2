#pragma once
// The three vehicle panes against the test server: a container loaded over loopback as workstation
// ARM1, the panes under one host window and wired as the main window wires them, and the server's
// control commands to change its data.
#include "domain/Kladr.h"
#include "link/Clientsettings.h"
#include "support/ContainerFixture.h"
#include "support/TestApp.h"
#include "ui/DataParts.h"
#include "ui/VehicleInfoFrame.h"
#include "ui/VehicleListFrame.h"
#include "ui/VehicleProtFrame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// The errors that the panes handed on (the hook that shows).
inline std::vector<QString>& PaneErrors()
{
    return HandledErrors();
}

class PanesFixture : public ::testing::Test, protected TContainerFixture {
protected:
    void SetUp() override
    {
        TestApp();
        RegisterDataParts();
        ASSERT_NO_FATAL_FAILURE(Init(TCDataParts::Instance(), rcShown));
        QuietLink();
        TCData::TblDKladr->SetFolder(QStringLiteral(MIRVALE_DEMO_KLADR_DIR "/"));
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_NO_FATAL_FAILURE(Load());
    }
    void TearDown() override
    {
        host_.reset();
        DeInit();
    }

    // The panes in a host named as the main window, switched on in the main window's order, with
    // the list's selection routed to the other two.
    void MakePanes()
    {
        host_ = std::make_unique<QWidget>();
        host_->setObjectName(QStringLiteral("FmMain"));
        host_->resize(1200, 500);
        auto* l = new QHBoxLayout(host_.get());
        list_ = new TFrVehicleList(host_.get(), host_.get());
        info_ = new TFrVehicleInfo(host_.get(), host_.get());
        prot_ = new TFrVehicleProt(host_.get(), host_.get());
        l->addWidget(list_);
        l->addWidget(info_);
        l->addWidget(prot_);
        list_->OnDeactivateAll = [this](TFrVehicleList*) {
            info_->DeactivateAll();
            prot_->DeactivateAll();
        };
        list_->OnActivate = [this](TFrVehicleList*, int code) {
            info_->ActivateVehicle(code);
            prot_->ActivateVehicle(code, false);
        };
        info_->SetActive(true);
        prot_->SetActive(true);
        list_->SetActive(true);
        host_->show();
    }

    // The server's change, then the polls until `done` holds (bounded).
    void Change(const std::string& command, const std::function<bool()>& done)
    {
        ASSERT_EQ(server_->Command(command).substr(0, 2), "OK") << command;
        Poll(done);
    }
    void Poll(const std::function<bool()>& done)
    {
        if (!polling_) {
            ASSERT_NO_FATAL_FAILURE(StartPolling());
            polling_ = true;
        }
        // The windows' events of the changes taken are handled before each look.
        ASSERT_TRUE(ApplyUntil([&] {
            QApplication::processEvents();
            return done();
        }));
    }

    TcxTreeListNode* Row(int code) const
    {
        TcxTreeList* l = list_->TlVehiclesList;
        for (int i = 0; i < l->Count(); ++i)
            if (l->Items(i)->Values(list_->cxCode->Index()).toInt() == code)
                return l->Items(i);
        return nullptr;
    }
    // Codes of the rows the operator sees, in list order.
    std::vector<int> ShownRows() const
    {
        std::vector<int> codes;
        TcxTreeList* l = list_->TlVehiclesList;
        for (int i = 0; i < l->VisibleCount(); ++i)
            codes.push_back(l->VisibleItems(i)->Values(list_->cxCode->Index()).toInt());
        return codes;
    }
    // The vehicle code of every protocol row, in list order.
    std::vector<int> ProtRows() const
    {
        std::vector<int> codes;
        TcxTreeList* l = prot_->TlVEvents;
        for (int i = 0; i < l->Count(); ++i)
            codes.push_back(TFrVehicleProt::RowVehicle(l->Items(i)));
        return codes;
    }
    static TVehicle* Vehicle(int code)
    {
        return static_cast<TVehicle*>(TGenericData::TblVehicle->GetRec(code));
    }

    std::unique_ptr<QWidget> host_;
    TFrVehicleList* list_ = nullptr;
    TFrVehicleInfo* info_ = nullptr;
    TFrVehicleProt* prot_ = nullptr;
    bool polling_ = false;
};
