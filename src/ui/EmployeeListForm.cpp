/*
 * Shows the employees as rows of a record list and decides which of them may be edited or deleted.
 * The constructor sets up the columns, FillCells turns a record into their texts, and the edit
 * dialog is opened for a single code.
 */
#include "ui/EmployeeListForm.h"

#include "common/Gadget.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "platform/Cp1251.h"
#include "platform/TreeList.h"
#include "ui/DmResource.h"
#include "ui/EmployeeEditForm.h"

namespace {
// Also the operator code for which the main window shows SystemUserName.
constexpr int kSystemUser = -1;
}

TFmEmployeeList::TFmEmployeeList()
    : TFmRecordList(QStringLiteral("FmEmployeeList"), QStringLiteral("TlEmpl"), tiEmployee, 2309,
                    QStringLiteral("Очистка списка сотрудников"))
{
    setWindowTitle(QStringLiteral("Список сотрудников"));
    resize(860, 360);
    TDMResources* s = TCData::CStyle;
    // Without a style module the columns get a null style; a member's address must not be formed
    // from a null s.
    auto style = [s](TcxStyle TDMResources::*member) { return s ? &(s->*member) : nullptr; };
    cxCode = AddColumn(QStringLiteral("cxCode"), QStringLiteral("#"), style(&TDMResources::csColCode));
    cxCode->SetWidth(62);
    cxName = AddColumn(QStringLiteral("cxName"), QStringLiteral("ФИО"), style(&TDMResources::csColMain));
    cxTitle
        = AddColumn(QStringLiteral("cxTitle"), QStringLiteral("Должность"), style(&TDMResources::csColTitle));
    cxPhone
        = AddColumn(QStringLiteral("cxPhone"), QStringLiteral("Телефон"), style(&TDMResources::csColPhone));
    cxLogin = AddColumn(QStringLiteral("cxLogin"), QStringLiteral("Логин"), style(&TDMResources::csColMain));
    cxAdmin = AddColumn(QStringLiteral("cxAdmin"), QStringLiteral("Доступ"), style(&TDMResources::csColMain));
    cxName->SetWidth(240);
    cxTitle->SetWidth(140);
    cxPhone->SetWidth(170);
    cxLogin->SetWidth(110);
    cxDeleted
        = AddColumn(QStringLiteral("cxDeleted"), QStringLiteral("Удалён"), style(&TDMResources::csColCode));
    cxDeleted->SetVisible(false);
    // Comes after the columns, because FillCells uses their indexes.
    FormCreate();
}

void TFmEmployeeList::FillCells(TRec* rec, TcxTreeListNode* node)
{
    const auto* e = static_cast<const TEmployee*>(rec);
    bool ok = false;
    node->SetValues(cxName->Index(), e->GetFullName());
    node->SetValues(cxTitle->Index(), FromCp1251(e->TITLE));
    // The verdict in ok is ignored: the list shows whatever FormatPhones returns.
    node->SetValues(cxPhone->Index(), FormatPhones(FromCp1251(e->PHONE), ok));
    node->SetValues(cxLogin->Index(), FromCp1251(e->LOGIN));
    node->SetValues(cxAdmin->Index(),
                    e->ADMINACCESS != 0 ? QStringLiteral("Администратор") : QStringLiteral("Обычный"));
}

// True only when the dialog ended with mrOk; cancelling it gives false.
bool TFmEmployeeList::OpenEditDialog(int code)
{
    return ShowEditDialog(new TFmEmployeeEdit(code, false)) == mrOk;
}

bool TFmEmployeeList::CanEdit(int code, bool deleted) const
{
    return code != kSystemUser && !deleted;
}

// Besides the system user, the current operator and the last administrator are protected. With
// operator 7, code 7 is refused before the table is asked.
bool TFmEmployeeList::CanDelete(int code) const
{
    return code != kSystemUser && code != TCData::GetOperator()
        && !TGenericData::TblEmployee->CheckLastAdmin(code);
}

// The leading space is part of the text, which continues a sentence begun by the caller.
QString TFmEmployeeList::DeleteObjectText(TcxTreeListNode* node) const
{
    return QStringLiteral(" сотрудника ") + node->Texts(cxName->Index());
}
