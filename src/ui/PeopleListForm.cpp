/*
 * Hosts the people list frame in a modal window for choosing one person. FormCreate gives the
 * frame its owner, switches it to selection mode and turns its OnSelect callback into mrOk. Ready
 * is set only after all of this worked, and the destructor stores the column layout only then.
 */
#include "ui/PeopleListForm.h"

#include "link/MsgHandle.h"
#include "platform/Exception.h"
#include "ui/ControlPlacement.h"
#include "ui/PeopleListFrame.h"

#include <QVBoxLayout>

TFmPeopleList::TFmPeopleList(TVehicle* vehicle, TContract* contract)
    : TFmBase(nullptr, QStringLiteral("FmPeopleList")), Vehicle(vehicle), Contract(contract)
{
    setWindowTitle(QStringLiteral("Выбор человека из списка"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FrPeopleList = new TFrPeopleList(this, this);
    layout->addWidget(FrPeopleList);
    resize(720, 320);
    FormCreate();
}

TFmPeopleList::~TFmPeopleList()
{
    if (!Ready)
        return;
    // An exception leaving a destructor would end the program, so a failed save is just recorded.
    try {
        SaveColumnsLayout(FrPeopleList->TlPeople);
    } catch (...) {
        SaveExceptionPtr(std::current_exception());
    }
}

void TFmPeopleList::FormCreate()
{
    try {
        if (!Vehicle && !Contract)
            throw Exception(QString::fromUtf8(TFrPeopleList::NoOwnerText));
        FrPeopleList->SetOwner(Vehicle, Contract);
        FrPeopleList->SetMode(1);
        FrPeopleList->OnSelect = [this](QObject*) { SetModalResult(mrOk); };
        LoadColumnsLayout(FrPeopleList->TlPeople);
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}
