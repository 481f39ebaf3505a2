#pragma once
// The latest value of every OBD parameter a vehicle has reported, and the list pieces both OBD frames
// share: the columns, the rows of one decoded value and the cell painter.
#include "domain/Obd.h"
#include "platform/Components.h"
#include "platform/TreeList.h"

class TcxTreeList;
class TcxTreeListColumn;

// The columns of an OBD value list in creation order; the history list has the parameter code last.
struct TOBDListColumns {
    TcxTreeListColumn* Code = nullptr;
    TcxTreeListColumn* Time = nullptr;
    TcxTreeListColumn* Param = nullptr;
    TcxTreeListColumn* Value = nullptr;
    TcxTreeListColumn* ParamCode = nullptr;  // history only
};

// Builds the list's columns and look (styles of the styles module when there is one).
TOBDListColumns SetupOBDList(TcxTreeList* list, const QString& prefix, bool history);

// Adds the rows of one stored value (UTC time); a code without a decoder adds nothing.
// history: the code column holds true and the parameter-code column the code.
void AddOBDValueRows(TcxTreeList* list, const TOBDListColumns& cols, int32_t code, TDateTime utcTime,
                     const TBinData& value, bool history);

// The painter of both lists: the time in two lines (the date bold and smaller), parameter and value
// left-aligned half a line down; false leaves the cell to the default drawing.
bool DrawOBDCell(const TcxCellPaint& cell, const TOBDListColumns& cols);

class TFrOBDActual : public TFrame {
    Q_OBJECT
public:
    TFrOBDActual(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("FrOBDActual"));
    ~TFrOBDActual() override;

    bool Active() const { return active_; }
    void SetActive(bool value);
    int VCode = -1;

    void FillValues();

    TcxTreeList* TlActual;
    TOBDListColumns Columns;

private:
    bool active_ = false;
};
