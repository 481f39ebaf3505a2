/*
 * Shows the workstation records as a list with a code and a name column, on top of TFmRecordList.
 * The constructor sets up the columns before calling FormCreate; the overrides then fill the name
 * cell, open TFmComputerEdit and decide which rows may be edited or deleted.
 */
#include "ui/ComputerListForm.h"

#include "data/Clientdata.h"
#include "store/Dsusual.h"
#include "platform/TreeList.h"
#include "ui/ComputerEditForm.h"
#include "ui/DmResource.h"

TFmComputerList::TFmComputerList()
    : TFmRecordList(QStringLiteral("FmComputerList"), QStringLiteral("TlList"), tiComputer, 2103,
                    QStringLiteral("Очистка списка компьютеров"))
{
    setWindowTitle(QStringLiteral("Список компьютеров"));
    resize(749, 332);
    setMinimumSize(765, 200);
    List()->setFont(MakeFont(QStringLiteral("Tahoma"), -14));
    List()->SetDefaultRowHeight(21);
    // The styles may be absent; the columns are then created with a null style.
    TDMResources* styles = TCData::CStyle;
    cxCode = AddColumn(QStringLiteral("cxCode"), QStringLiteral("#"), styles ? &styles->csColCode : nullptr);
    cxCode->SetWidth(62);
    cxName = AddColumn(QStringLiteral("cxName"), QStringLiteral("Название"),
                       styles ? &styles->csColMain : nullptr);
    cxDeleted = AddColumn(QStringLiteral("cxDeleted"), QStringLiteral("Удалён"),
                          styles ? &styles->csColCode : nullptr);
    cxDeleted->SetVisible(false);
    FormCreate();
}

void TFmComputerList::ApplyStyle()
{
    TFmRecordList::ApplyStyle();
}

void TFmComputerList::FillCells(TRec* rec, TcxTreeListNode* node)
{
    node->SetValues(cxName->Index(), Table()->GetFldStr(rec, 2101));
}

bool TFmComputerList::OpenEditDialog(int code)
{
    // The false selects ordinary editing, not registration; only a confirmed dialog counts as a
    // change.
    return ShowEditDialog(new TFmComputerEdit(code, false)) == mrOk;
}

bool TFmComputerList::CanEdit(int, bool deleted) const
{
    return !deleted;
}

bool TFmComputerList::CanDelete(int code) const
{
    // The workstation this client runs as cannot be deleted from its own list.
    return code != TCData::GetComputer();
}

QString TFmComputerList::DeleteObjectText(TcxTreeListNode* node) const
{
    return QStringLiteral(" АРМ ") + node->Texts(cxName->Index());
}
