/*
 * Lets the user edit the connection parameters held in TCData::IniParam and the Windows autostart
 * entry. The constructor builds the controls, then FormCreate fills them from the registry
 * histories and the shared parameters. Saving copies the input into the same shared object, writes
 * the file and, once that has worked, the histories. Whether CBAutoRun is enabled carries the
 * access check from filling to saving. Errors end up in HandleExceptionPtr, both while filling and
 * on the save button, so neither path lets an exception out.
 */
#include "ui/ClientParamForm.h"

#include "data/Clientdata.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "platform/Autostart.h"
#include "ui/DialogLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Names of the registry values that hold the two histories; FillFromParams reads them and
// SaveParams writes them, so both must use the same constant.
const QString ServersValue = QStringLiteral("AllServersName");
const QString ClientsValue = QStringLiteral("AllClientsName");

// The combo's items and its text, sorted, duplicates (ignoring case) dropped.
UnicodeString HistoryText(const QComboBox* combo)
{
    QStringList all;
    for (int i = 0; i < combo->count(); ++i)
        all << combo->itemText(i);
    all << combo->currentText();
    // Comparing in lower case puts spellings of one name side by side, and the stable sort keeps
    // them in the combo's order, so the listed spelling wins over the typed one: items SRV1 and
    // alpha with the text srv1 give alpha, SRV1.
    std::stable_sort(all.begin(), all.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
    // Looking at the last kept entry is enough, because the sort has made duplicates neighbours.
    QStringList unique;
    for (const QString& s : all)
        if (unique.isEmpty() || unique.last().compare(s, Qt::CaseInsensitive) != 0)
            unique << s;
    return JoinLineList(unique);
}

bool AutostartOn()
{
    return !ReadAutostartEntry(AutoRunValueName).isEmpty();
}

} // namespace

TFmClientParam::TFmClientParam(QObject* owner) : TForm(owner, QStringLiteral("FmClientParam"))
{
    setWindowTitle(QStringLiteral("Параметры клиента \"Мирвале Авто\""));
    SetDialogBorder(this, 460, 233);
    setFont(MakeFont(QStringLiteral("Tahoma"), -13));

    const int lx = 20, cx = 196, cw = 244, rh = 26;
    Label4 = CreateControl<QLabel>(this, this, QStringLiteral("Label4"), QStringLiteral("Имя АРМ:"));
    Label4->setGeometry(lx, 18, cx - lx - 8, rh);
    CBComp = CreateControl<QComboBox>(this, this, QStringLiteral("CBComp"));
    CBComp->setEditable(true);
    // Enter in the box does not add the typed text to the items; HistoryText adds it when the
    // dialog is saved.
    CBComp->setInsertPolicy(QComboBox::NoInsert);
    CBComp->setGeometry(cx, 18, cw, rh);
    Label5 = CreateControl<QLabel>(this, this, QStringLiteral("Label5"), QStringLiteral("Имя/Адрес сервера:"));
    Label5->setGeometry(lx, 54, cx - lx - 8, rh);
    CBServer = CreateControl<QComboBox>(this, this, QStringLiteral("CBServer"));
    CBServer->setEditable(true);
    CBServer->setInsertPolicy(QComboBox::NoInsert);
    CBServer->setGeometry(cx, 54, cw, rh);
    Label6 = CreateControl<QLabel>(this, this, QStringLiteral("Label6"),
                                   QStringLiteral("Порт для подключения:"));
    Label6->setGeometry(lx, 92, cx - lx - 8, rh);
    EClientPort = CreateControl<QLineEdit>(this, this, QStringLiteral("EClientPort"));
    EClientPort->setFont(MakeFont(QStringLiteral("Verdana"), -16, true));
    EClientPort->setGeometry(cx, 90, 96, 30);
    CBAutoRun = CreateControl<QCheckBox>(this, this, QStringLiteral("CBAutoRun"),
                                         QStringLiteral("Запускать автоматически при старте Windows"));
    CBAutoRun->setGeometry(lx, 138, 420, 24);

    Panel1 = CreateControl<QWidget>(this, this, QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 233 - 49, 460, 49);
    BtOK = MakeDialogButton(this, Panel1, QStringLiteral("BtOK"), QStringLiteral("Сохранить"),
                            QStyle::SP_DialogSaveButton);
    BtOK->setGeometry(228, 11, 108, 28);
    BtCancel = MakeDialogButton(this, Panel1, QStringLiteral("BtCancel"), QStringLiteral("Отмена"),
                                QStyle::SP_DialogCancelButton);
    BtCancel->setGeometry(342, 11, 108, 28);
    DefaultButton = BtOK;
    CancelButton = BtCancel;
    connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Must stay last, since filling needs the controls to exist.
    FormCreate();
}

void TFmClientParam::FormCreate()
{
    try {
        FillFromParams();
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmClientParam::FillFromParams()
{
    // The lists go in before the current texts, because filling a combo can change the text it
    // shows.
    SetSortedItems(CBComp, SplitLineList(ReadRegStr(RegSystemSection, ClientsValue, QString())));
    SetSortedItems(CBServer, SplitLineList(ReadRegStr(RegSystemSection, ServersValue, QString())));
    if (const TIniParam* p = TCData::IniParam) {
        CBComp->setCurrentText(p->CompName);
        CBServer->setCurrentText(p->Server);
        EClientPort->setText(QString::number(p->Port));
    }
    // An empty answer from CheckAutoRunAccess enables the box. Otherwise it stays disabled and
    // SaveParams leaves the autostart entry alone.
    CBAutoRun->setEnabled(false);
    if (CheckAutoRunAccess().isEmpty()) {
        CBAutoRun->setEnabled(true);
        CBAutoRun->setChecked(AutostartOn());
    }
}

int TFmClientParam::ParsePort(const QString& text)
{
    // Up to five digits pass, so toInt cannot overflow: "8080" gives 8080, "00080" gives 80, while
    // "70000" matches but fails the range test and gives 0. An empty text or a sign gives 0 as
    // well.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return 0;
    const int port = text.toInt();
    return port >= 1 && port <= 65535 ? port : 0;
}

void TFmClientParam::SaveParams()
{
    TIniParam* p = TCData::IniParam;
    if (!p)
        return;
    // The old values are taken before the first change, so that a failed save can put them back.
    const UnicodeString oldComp = p->CompName, oldServer = p->Server;
    const int oldPort = p->Port;
    const bool oldAuto = AutostartOn();
    const bool autoStep = CBAutoRun->isEnabled();

    // The autostart step first: when it fails, nothing else has changed.
    if (autoStep)
        SetAutoRun(CBAutoRun->isChecked());
    p->CompName = CBComp->currentText();
    p->Server = CBServer->currentText();
    // ParsePort's 0 counts as false here, so a text that is no port keeps the previous one.
    if (const int port = ParsePort(EClientPort->text()))
        p->Port = port;
    try {
        p->Save(tpClient);
    } catch (...) {
        p->CompName = oldComp;
        p->Server = oldServer;
        p->Port = oldPort;
        // The entry is put back only when this call has set it.
        if (autoStep) {
            try {
                SetAutoRun(oldAuto);
            } catch (...) {
                // the first error is the one to report
            }
        }
        // Throws the error of Save again, even if the inner handler has run meanwhile, since that
        // one is finished by now.
        throw;
    }
    // Written after the file, so names from a failed save do not enter the histories.
    WriteRegStr(RegSystemSection, ServersValue, HistoryText(CBServer));
    WriteRegStr(RegSystemSection, ClientsValue, HistoryText(CBComp));
}

void TFmClientParam::BtOKClick()
{
    try {
        SaveParams();
        // Reached only when SaveParams returns normally; after an error the dialog stays open with
        // the input intact.
        SetModalResult(mrOk);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}
