/*
 * Edits the command field of one vehicle record through a single check box. FormCreate takes the
 * record lock in server mode and reads the field; BtOKClick changes the local record, sends it to
 * the server and then notifies the viewers. LockHeld carries the lock's state between them and the
 * destructor, which gives the lock back when nothing was saved.
 */
#include "ui/DeviceControlForm.h"

#include "data/Clientdata.h"
#include "data/Clientviewer.h"
#include "data/Genericdata.h"
#include "link/Clientrequest.h"
#include "link/MsgHandle.h"
#include "platform/Cp1251.h"
#include "platform/Exception.h"
#include "platform/Notice.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

TFmDvcConfig::TFmDvcConfig(int vehicleCode)
    : TFmBase(nullptr, QStringLiteral("FmDvcConfig")), Code(vehicleCode)
{
    setWindowTitle(QStringLiteral("Управление устройством"));
    resize(590, 311);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    CBLoadFW = CreateControl<QCheckBox>(this, this, QStringLiteral("CBLoadFW"),
                                        QStringLiteral("Загрузить прошивку"));
    CBLoadFW->setFont(MakeFont(QStringLiteral("Tahoma"), -15));
    layout->addWidget(CBLoadFW);
    layout->addStretch(1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    BtOK = CreateControl<QPushButton>(this, this, QStringLiteral("BtOK"), QStringLiteral("OK"));
    BtCancel = CreateControl<QPushButton>(this, this, QStringLiteral("BtCancel"), QStringLiteral("Отмена"));
    for (QPushButton* b : {BtOK, BtCancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
        row->addWidget(b);
    }
    layout->addLayout(row);
    connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    if (QWidget* main = ApplicationMainForm())
        move(main->geometry().center() - rect().center());
    FormCreate();
}

TFmDvcConfig::~TFmDvcConfig()
{
    // Covers cancelling and closing the dialog. After a successful save LockHeld is already false,
    // and without server mode it was never set.
    if (LockHeld && ModalResult() != mrOk && TGenericData::TblVehicle)
        TCRequest::RequestCancelLockRecord(TGenericData::TblVehicle, Code, false);
}

void TFmDvcConfig::FormCreate()
{
    try {
        if (TCData::ModeServer()) {
            TSockResult r = TCRequest::RequestLockRecord(TGenericData::TblVehicle, Code);
            if (!r.IsOK()) {
                ShowNotice(r.GetText(), IDI_HAND);
                // Ready stays false, which tells a refused lock or a failed load from a filled
                // dialog.
                return;
            }
            LockHeld = true;
        }
        const auto* v = static_cast<const TVehicle*>(TGenericData::TblVehicle->GetRecSafe(Code));
        // CR LF stands first in the pattern so that the pair counts as one line break.
        const QStringList lines
            = FromCp1251(v->SERVER_CMD).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        bool load = false;
        // A line needs only to contain the command, in the same letter case; one such line is
        // enough.
        for (const QString& line : lines)
            load = load || line.contains(QLatin1String(LoadFWCommand));
        CBLoadFW->setChecked(load);
        Ready = true;
    } catch (...) {
        // FormCreate runs inside the constructor. An exception leaving it would skip the
        // destructor, and a lock already taken would not be released.
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmDvcConfig::BtOKClick()
{
    try {
        // The command replaces every line the field held: other device commands are erased.
        const QString command = CBLoadFW->isChecked() ? QString::fromLatin1(LoadFWCommand) : QString();
        TTblVehicle* table = TGenericData::TblVehicle;
        auto* v = static_cast<TVehicle*>(table->GetRec(Code));
        if (!v)
            throw Exception(QStringLiteral("Несуществующая запись ") + QString::number(Code));
        // The update request receives only the table and the code, so the record must hold the new
        // text before the call. The old text is kept for a refusal.
        const AnsiString before = v->SERVER_CMD;
        table->SetFldStr(v, 2017, command);
        TSockResult r = TCRequest::RequestUpdateRecord(table, Code, foMain);
        if (!r.IsOK()) {
            // Looked up again instead of using v, in case the record was replaced or removed
            // during the request.
            if (auto* still = static_cast<TVehicle*>(table->GetRec(Code)))
                still->SERVER_CMD = before;
            throw Exception(r.GetText());
        }
        TChangeItem item{Code, foMain};
        TCViewer::NotifyViewers(tiVehicle, &item);
        // Cleared so that the destructor does not cancel a lock after the save.
        LockHeld = false;
        SetModalResult(mrOk);
    } catch (...) {
        // No modal result is set on failure, so the dialog stays open, still holding its lock, and
        // OK can be pressed again.
        HandleExceptionPtr(std::current_exception());
    }
}
