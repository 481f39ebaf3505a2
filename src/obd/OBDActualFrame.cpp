/*
 * Turns stored OBD values into rows of a tree list and paints their cells, for the latest-value
 * frame here and for the history list. SetupOBDList comes first: it creates the columns and
 * installs DrawOBDCell with a copy of their pointers. AddOBDValueRows then decodes one value and
 * stores plain texts in the cells, and the painter reads them back, taking the two-line time text
 * apart again. The frame expects VCode to be set before SetActive(true), which loads the rows;
 * SetActive(false) saves the column layout and empties the list, and the destructor relies on that
 * same path.
 */
#include "obd/OBDActualFrame.h"

#include "common/Visualgadget.h"
#include "common/VisualgadgetWidgets.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "domain/Vehicle.h"
#include "link/MsgHandle.h"
#include "obd/Obdparam.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Splash.h"
#include "ui/ControlPlacement.h"
#include "ui/DmResource.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

namespace {

constexpr QChar CellBreak(0x000B);

QFont ListFont()
{
    return MakeFont(QStringLiteral("Tahoma"), -15);
}

// The top argument is the upper edge of the text line. QPainter places text by its baseline, so
// the font's ascent is added. The alignment number goes straight to GetTextLeft; the painter below
// passes 2 for the time column and 0 for the others.
void DrawText(QPainter* p, const QFont& f, const QString& text, const QRect& r, int top, int alignment)
{
    const QFontMetrics fm(f);
    int width = fm.horizontalAdvance(text);
    const TRect cell{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    const int x = GetTextLeft(width, cell, std::uint8_t(alignment));
    p->setFont(f);
    p->drawText(x, top + fm.ascent(), text);
}

}  // namespace

TOBDListColumns SetupOBDList(TcxTreeList* list, const QString& prefix, bool history)
{
    TOBDListColumns c;
    c.Code = list->CreateColumn(prefix + QStringLiteral("Code"), QStringLiteral("Code"));
    c.Time = list->CreateColumn(prefix + QStringLiteral("Time"), QStringLiteral("Время"));
    c.Param = list->CreateColumn(prefix + QStringLiteral("Param"), QStringLiteral("Параметр"));
    c.Value = list->CreateColumn(prefix + QStringLiteral("Value"), QStringLiteral("Значение"));
    // Without history ParamCode stays null, and the code that hides or fills this column tests the
    // pointer first.
    if (history)
        c.ParamCode = list->CreateColumn(QStringLiteral("cxParamCode"));
    c.Code->SetVisible(false);
    if (c.ParamCode)
        c.ParamCode->SetVisible(false);
    c.Time->SetWidth(89);
    c.Param->SetWidth(127);
    c.Value->SetWidth(232);
    for (int i = 0; i < list->ColumnCount(); ++i) {
        TcxTreeListColumn* col = list->Columns(i);
        col->Moving = false;
        col->Sorting = false;
    }
    list->ColumnSorting = false;
    list->SetColumnMoving(false);
    list->setFont(ListFont());
    list->SetDefaultRowHeight(30);
    list->setRootIsDecorated(false);
    // The columns share the list's width by their widths.
    list->SetColumnAutoWidth(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (TDMResources* s = TCData::CStyle) {
        list->SetStyleSheet(&s->cxTLSProt);
        c.Code->ContentStyle = &s->csColCode;
        c.Param->ContentStyle = &s->csColParam;
        c.Time->ContentStyle = &s->csColDate;
        c.Value->ContentStyle = &s->csColMain;
    }
    list->SetGridLineColor(ListGridLineColor);
    // The lambda holds its own copy of the column pointers, so it has to be installed after the
    // last column is created; a column added to c later would be unknown to the painter.
    list->SetCellPainter([c](const TcxCellPaint& cell) { return DrawOBDCell(cell, c); });
    list->RefreshLook();
    return c;
}

void AddOBDValueRows(TcxTreeList* list, const TOBDListColumns& cols, int32_t code, TDateTime utcTime,
                     const TBinData& value, bool history)
{
    std::unique_ptr<TOBDParam> p(CreateOBDParam(unsigned(code)));
    if (!p)
        return;
    uint8_t bytes[TBinData::DataSize];
    value.GetData(bytes);
    // Half of Count, rounded up, is the number of bytes handed to the decoder: a Count of 5 gives
    // (5 + 1) / 2 = 3, so the odd last half is not lost.
    p->SetBinary(bytes, (int(value.Count) + 1) / 2);
    const int n = p->GetValueCount();
    // DrawOBDCell takes a row as its own when this cell converts to a non-zero integer. True
    // converts to 1, so history rows pass whatever their code is.
    const QVariant marker = history ? QVariant(true) : QVariant(code);
    const TDateTime local = UTCToLocal(utcTime);
    TcxTreeListNode* first = list->Add();
    first->SetValues(cols.Code->Index(), marker);
    // Time and date share one cell, joined by the break character; the painter draws them as two
    // lines.
    first->SetTexts(cols.Time->Index(), FormatDateTime(QStringLiteral("hh:nn:ss"), local) + CellBreak
                                            + FormatDateTime(QStringLiteral("dd mmm yy"), local));
    // A value with several parts shows the group title, or the first part's name when the group
    // has none. The part names then move into the value column: with n = 3 the first row reads
    // "name 0: text unit" beside the title, and two more rows follow for parts 1 and 2.
    UnicodeString title = n != 1 ? p->GetGroupTitle() : UnicodeString();
    if (title.isEmpty())
        title = p->GetName(0);
    first->SetTexts(cols.Param->Index(), title);
    const UnicodeString prefix = n != 1 ? p->GetName(0) + QStringLiteral(": ") : UnicodeString();
    first->SetTexts(cols.Value->Index(),
                    prefix + p->GetText(0) + QStringLiteral(" ") + QString::fromUtf16(p->GetUnit(0)));
    if (cols.ParamCode)
        first->SetValues(cols.ParamCode->Index(), code);
    // Continuation rows leave time and parameter empty so the parts read as one block, but they
    // still carry the marker and the code, because painting looks at each row by itself.
    for (int i = 1; i < n; ++i) {
        TcxTreeListNode* row = list->Add();
        row->SetValues(cols.Code->Index(), marker);
        row->SetTexts(cols.Time->Index(), QString());
        row->SetTexts(cols.Param->Index(), QString());
        row->SetTexts(cols.Value->Index(), p->GetName(i) + QStringLiteral(": ") + p->GetText(i)
                                               + QStringLiteral(" ") + QString::fromUtf16(p->GetUnit(i)));
        if (cols.ParamCode)
            row->SetValues(cols.ParamCode->Index(), code);
    }
}

bool DrawOBDCell(const TcxCellPaint& c, const TOBDListColumns& cols)
{
    if (!c.Column || !c.Node || !c.Column->Visible())
        return false;
    if (c.Node->Values(cols.Code->Index()).toInt() == 0)
        return false;
    const bool time = c.Column == cols.Time;
    if (!time && c.Column != cols.Param && c.Column != cols.Value)
        return false;
    const QVariant v = c.Node->Values(c.Column->Index());
    if (!v.isValid())
        return false;
    QPainter* p = c.Painter;
    // Font heights are negative here, as in ListFont: -15 gives a line of 1 + 15 = 16 pixels. The
    // date then starts 16 pixels below the time, and the single-line columns start 8 pixels down.
    const int line = 1 - FontHeight(c.Font);
    const QRect r = c.Rect.adjusted(1, 0, -1, 0);
    p->save();
    p->setClipRect(c.Rect);
    p->setPen(c.TextColor);
    const QString text = v.toString();
    if (time) {
        DrawText(p, c.Font, SplitCellText(text, true), r, r.top(), 2);
        // The date takes the column style's font when one is assigned, otherwise the cell's font.
        // It is a copy, so making it bold and rescaling it leaves the style unchanged.
        const TcxStyle* style = c.Column->ContentStyle;
        QFont bold = style && style->FontAssigned ? style->Font : c.Font;
        bold.setBold(true);
        SetFontHeight(bold, ScaleFontHeight(FontHeight(bold)));
        DrawText(p, bold, SplitCellText(text, false), r, r.top() + line, 2);
    } else {
        DrawText(p, c.Font, SplitCellText(text, true), r, r.top() + line / 2, 0);
    }
    p->restore();
    return true;
}

TFrOBDActual::TFrOBDActual(QObject* owner, QWidget* parent, const QString& name) : TFrame(owner, parent, name)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    TlActual = new TcxTreeList(this);
    TlActual->setObjectName(QStringLiteral("TlActual"));
    lay->addWidget(TlActual);
    Columns = SetupOBDList(TlActual, QStringLiteral("cxActual"), false);
}

TFrOBDActual::~TFrOBDActual()
{
    // An exception leaving a destructor would end the program, so it is reported here instead. For
    // a frame that is already inactive the call does nothing.
    try {
        SetActive(false);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

// The flag changes last, so when the vehicle code is missing or loading throws, the frame stays
// inactive and a later SetActive(true) tries again. Repeating the current state returns at once
// and does not reload the values.
void TFrOBDActual::SetActive(bool value)
{
    if (value == active_)
        return;
    if (value) {
        if (VCode == -1)
            throw Exception(QStringLiteral("Не указан код ТС!"));
        FillValues();
    } else {
        SaveColumnsLayout(TlActual);
        ClearTreeList(TlActual, QStringLiteral("Очистка списка актуальных данных OBD"));
    }
    active_ = value;
}

// Replaces all rows with the vehicle's latest values; without a vehicle table the list ends up
// empty. BeginUpdate is matched by EndUpdate on both the normal and the failing path, and the
// exception goes on to the caller.
void TFrOBDActual::FillValues()
{
    TSplash splash(QStringLiteral("Получение текущих показателей..."), sfAbortButton);
    TlActual->BeginUpdate();
    try {
        TlActual->Clear();
        if (TGenericData::TblVehicle) {
            const TOBDActualMap values = TGenericData::TblVehicle->GetOBDAllActualData(VCode);
            for (const auto& [code, actual] : values)
                AddOBDValueRows(TlActual, Columns, code, actual.Time, actual.Value, false);
        }
    } catch (...) {
        TlActual->EndUpdate();
        throw;
    }
    TlActual->EndUpdate();
}
