#pragma once
// The three vehicle panes against the test server: a container loaded over loopback as workstation
// ARM1, the panes under one host window and wired as the main window wires them, and the server's
// control commands to change its data.
#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "domain/Kladr.h"
#include "link/ClientSocket.h"
#include "link/Clientsettings.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "support/TestApp.h"
#include "ui/DataParts.h"
#include "ui/VehicleInfoFrame.h"
#include "ui/VehicleListFrame.h"
#include "ui/VehicleProtFrame.h"

#include "TestServer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

inline std::vector<QString>& PaneErrors()
{
    static std::vector<QString> errors;
    return errors;
}

class PanesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(tmp_.isValid());
        qputenv("MIRVALE_CONFIG_DIR", (tmp_.path() + "/config").toUtf8());
        qputenv("XDG_CONFIG_HOME", (tmp_.path() + "/xdg").toUtf8());
        PaneErrors().clear();
        SetExceptionHandlers(
            [](const Exception* e) { PaneErrors().push_back(e ? e->Message() : QStringLiteral("?")); },
            [](const Exception*) {});
        RegisterDataParts();
        TCData::Init();
        TCData::TblDKladr->SetFolder(QStringLiteral(MIRVALE_DEMO_KLADR_DIR "/"));
        TCSocket::Settings() = TLinkSettings{};
        TCSocket::SetPoster([](TOwnerHandle, unsigned, intptr_t, intptr_t) {});

        TTsOptions options;
        options.port = 0;
        options.passwords = {{"admin", "123456"}};
        server_ = std::make_unique<TTestServer>(options);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        TCData::IniParam->Server = QStringLiteral("127.0.0.1");
        TCData::IniParam->Port = server_->Port();
        TCData::IniParam->CompName = QStringLiteral("ARM1");
        ASSERT_TRUE(TCSocket::SetMode(smOn, Owner()).IsOK());
        ASSERT_EQ(TCData::TryAuthorisation(QStringLiteral("admin"), QStringLiteral("123456")), QString());
        ASSERT_TRUE(TCData::TryIdentification().IsOK());
        ASSERT_TRUE(TCData::LoadAllTables().IsOK());
    }
    void TearDown() override
    {
        host_.reset();
        TCSocket::SetMode(smOff, nullptr);
        TCData::DeInit();
        UnregisterDataParts();
        TCSocket::SetPoster(nullptr);
        SetExceptionHandlers(nullptr, nullptr);
        if (server_)
            server_->Stop();
        qunsetenv("MIRVALE_CONFIG_DIR");
        qunsetenv("XDG_CONFIG_HOME");
    }

    TOwnerHandle Owner() { return reinterpret_cast<TOwnerHandle>(this); }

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
            ASSERT_TRUE(TCSocket::SetMode(smPolling, Owner()).IsOK());
            polling_ = true;
        }
        using namespace std::chrono_literals;
        for (int i = 0; i < 1000 && !done(); ++i) {
            std::this_thread::sleep_for(5ms);
            TCData::TakeChanges();
            QApplication::processEvents();
        }
        ASSERT_TRUE(done());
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

    QTemporaryDir tmp_;
    std::unique_ptr<TTestServer> server_;
    std::unique_ptr<QWidget> host_;
    TFrVehicleList* list_ = nullptr;
    TFrVehicleInfo* info_ = nullptr;
    TFrVehicleProt* prot_ = nullptr;
    bool polling_ = false;
};
