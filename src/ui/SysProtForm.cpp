/*
 * Shows the system event log in a modal window by filling the vehicle protocol frame with one
 * fixed object code. The constructor loads the data, and ShowSystemProtocol displays the window
 * only if that succeeded.
 */
#include "ui/SysProtForm.h"

#include "link/MsgHandle.h"
#include "platform/Exception.h"
#include "ui/ControlPlacement.h"
#include "ui/VehicleProtFrame.h"

#include <QVBoxLayout>

namespace {
constexpr int kSystemObject = -100;
}

TFmSysProt::TFmSysProt(QObject* owner) : TFmBase(owner, QStringLiteral("FmSysProt"), true)
{
    setWindowTitle(QStringLiteral("Системный протокол"));
    setFont(MakeFont(QStringLiteral("Tahoma"), -11));
    resize(613, 279);
    try {
        LoadControlPlacement(this, false);
    } catch (const Exception&) {
        // A damaged placement leaves the designed bounds.
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    VProt = new TFrVehicleProt(this, this, QStringLiteral("VProt"));
    VProt->cxVRegNumber->SetVisible(false);
    l->addWidget(VProt);
    FormCreate();
}

// Handles a load error here, so the constructor still completes and Ready stays false.
void TFmSysProt::FormCreate()
{
    try {
        VProt->FullLoad = true;
        VProt->ActivateVehicle(kSystemObject, false);
        Ready = true;
        TcxTreeList* list = VProt->TlVEvents;
        // An empty log has no last row to select.
        if (list->VisibleCount() > 0) {
            TcxTreeListNode* last = list->VisibleItems(list->VisibleCount() - 1);
            last->SetSelected(true);
            last->SetFocused(true);
        }
    } catch (const Exception& e) {
        HandleExceptionPtr(&e);
    }
}

void ShowSystemProtocol(QObject* owner)
{
    auto* form = new TFmSysProt(owner);
    // After a failed load the error has already been handled, so the form is just deleted.
    if (form->Ready)
        form->ShowModal();
    delete form;
}
