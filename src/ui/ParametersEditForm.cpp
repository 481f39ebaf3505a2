/*
 * Builds a dialog with a list of four page titles beside a stack of four pages, and carries the
 * client settings from TCData::Settings into the controls and back. The constructor creates the
 * widgets, BuildPages fills the stack and connects the change signals, and FormCreate then loads
 * lists and values and clears the changed mark that loading sets. List row and stack page share
 * one index, which the page switch and CheckPage both rely on. Saving runs in a fixed order: check
 * the shown page, write the settings object, store its text in the registry, update the font if
 * its height changed, and close with mrOk. Closing with another result goes through
 * FormCloseQuery, which asks first if Changed is set.
 */
#include "ui/ParametersEditForm.h"

#include "common/VisualgadgetWidgets.h"
#include "data/Clientdata.h"
#include "link/Clientsettings.h"
#include "link/MsgHandle.h"
#include "link/Regutils.h"
#include "map/Maphelper.h"
#include "map/Reportconst.h"
#include "platform/ComboItems.h"
#include "platform/EditDialogs.h"
#include "platform/TreeList.h"
#include "ui/DialogLook.h"
#include "ui/DmResource.h"
#include "ui/Searchengine.h"
#include "ui/SysTextForm.h"
#include "ui/TimeIntervalFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The order must match the addWidget order in BuildPages, because a row's index is used directly
// as the page index: row 2 opens TSMove, the page that CheckPage tests as 2.
const char16_t* const PageTitles[] = {u" Система", u" Вид", u" Отчёт по движению", u" Поиск"};

// Not editable, so the user can only pick a listed entry. Loading and saving work with the entry's
// index, never its text.
QComboBox* MakeCombo(QObject* owner, QWidget* parent, const QString& name)
{
    auto* c = CreateControl<QComboBox>(owner, parent, name);
    c->setEditable(false);
    c->setMinimumWidth(200);
    return c;
}

QLabel* MakeLabel(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// A page: its white header, then a grid of the controls with a margin, then the rest empty.
QGridLayout* PageGrid(QObject* owner, QWidget* page, const QString& header)
{
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(MakeHeaderPanel(owner, page, ComponentName(page) + QStringLiteral("Header"), header));
    auto* line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    lay->addWidget(line);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 14, 16, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    lay->addLayout(grid);
    lay->addStretch(1);
    return grid;
}

// A stored value outside the list (a hand-edited settings text) shows, and saves, the default.
void SetCombo(QComboBox* combo, int index, int def)
{
    // The range is the combo's current count, so the list must be filled first: with no entries
    // every stored value would go to the default. In a list of three, a stored 2 is kept, while 3
    // or -1 becomes def.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : def);
}

} // namespace

TFmParametersEdit::TFmParametersEdit(int page, QObject* owner)
    : TFmBase(owner, QStringLiteral("FmParametersEdit")), StartPage(page)
{
    setWindowTitle(QStringLiteral("Параметры"));
    setFont(MakeFont(QStringLiteral("Tahoma"), -13));
    setMinimumSize(639, 344);
    // Only a smaller window is enlarged; a size already above the minimum stays. Centring comes
    // after this so that it works with the final size.
    if (width() < 639 || height() < 344)
        resize(639, 344);
    CenterOnDesktop(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 0);
    body->setSpacing(6);
    root->addLayout(body, 1);

    List = CreateControl<TcxTreeList>(this, this, QStringLiteral("List"));
    List->setFixedWidth(153);
    List->header()->hide();
    List->setRootIsDecorated(false);
    // Sorting and column moving are off because a reordered row would no longer match its page.
    List->ColumnSorting = false;
    List->SetColumnMoving(false);
    List->CreateColumn(QStringLiteral("ListColumn1"));
    List->Columns(0)->Sorting = false;
    List->Columns(0)->SetWidth(149);
    List->SetDefaultRowHeight(26);
    for (const char16_t* t : PageTitles)
        List->Add()->SetTexts(0, QString::fromUtf16(t));
    List->setFont(MakeFont(QStringLiteral("Tahoma"), -14));
    body->addWidget(List);

    PCParams = CreateControl<QStackedWidget>(this, this, QStringLiteral("PCParams"));
    PCParams->setFrameShape(QFrame::StyledPanel);
    body->addWidget(PCParams, 1);
    // Needs PCParams, which owns the pages, and must run before FormCreate, which fills the
    // controls created here.
    BuildPages();

    PnButtons = CreateControl<QWidget>(this, this, QStringLiteral("PnButtons"));
    PnButtons->setFixedHeight(46);
    auto* buttons = new QHBoxLayout(PnButtons);
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addStretch(1);
    BtAdd = MakeDialogButton(this, PnButtons, QStringLiteral("BtAdd"), QStringLiteral("Сохранить"),
                             QStyle::SP_DialogSaveButton);
    BtCancel = MakeDialogButton(this, PnButtons, QStringLiteral("BtCancel"), QStringLiteral("Отмена"),
                                QStyle::SP_DialogCancelButton);
    BtAdd->setMinimumSize(110, 28);
    BtCancel->setMinimumSize(110, 28);
    buttons->addWidget(BtAdd);
    buttons->addWidget(BtCancel);
    root->addWidget(PnButtons);
    CancelButton = BtCancel;

    // FormCloseQuery's answer decides whether the dialog may close, with the modal result telling
    // a save from a cancel.
    OnCloseQuery = [this](int modalResult) { return FormCloseQuery(modalResult); };
    connect(BtAdd, &QPushButton::clicked, this, [this] { BtOkClick(); });
    connect(BtCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(List, &TcxTreeList::FocusedNodeChanged, this,
            [this](TcxTreeListNode* n) { ListFocusedNodeChanged(n); });
    // Comes last because it moves the list focus and relies on the connections above to switch the
    // page.
    FormCreate();
}

void TFmParametersEdit::BuildPages()
{
    TSSystem = CreateControl<QWidget>(this, PCParams, QStringLiteral("TSSystem"));
    TSView = CreateControl<QWidget>(this, PCParams, QStringLiteral("TSView"));
    TSMove = CreateControl<QWidget>(this, PCParams, QStringLiteral("TSMove"));
    TSSearch = CreateControl<QWidget>(this, PCParams, QStringLiteral("TSSearch"));
    // The order added fixes the page numbers: 0 system, 1 view, 2 movement report, 3 search.
    for (QWidget* p : {TSSystem, TSView, TSMove, TSSearch})
        PCParams->addWidget(p);

    // System
    QGridLayout* g = PageGrid(this, TSSystem, QStringLiteral("Системные параметры"));
    CBShowSysCode = CreateControl<QCheckBox>(this, TSSystem, QStringLiteral("CBShowSysCode"),
                                             QStringLiteral("Отображать системный ключ в списках"));
    CBShowSysCode->setToolTip(QStringLiteral("Отображать первичный код в списках"));
    CBLangChange = CreateControl<QCheckBox>(this, TSSystem, QStringLiteral("CBLangChange"),
                                            QStringLiteral("Автозамена раскладки"));
    CBLangChange->setToolTip(QStringLiteral(
        "Разрешить автозамену раскладки при вводе данных, которые должны быть только на английском языке"));
    LbProtDays = CreateControl<QLabel>(this, TSSystem, QStringLiteral("LbProtDays"));
    // The spin button has no text of its own, so LbProtDays beside it shows the value;
    // SBProtDaysClick rewrites that caption.
    SBProtDays = CreateControl<TcxSpinButton>(this, TSSystem, QStringLiteral("SBProtDays"));
    SBProtDays->setFixedSize(20, 26);
    SBProtDays->Increment = 1;
    SBProtDays->LargeIncrement = 10;
    // Zero is a valid choice and means no limit on the days shown, not an empty protocol.
    SBProtDays->MinValue = 0;
    SBProtDays->MaxValue = 90;
    auto* prot = new QHBoxLayout;
    prot->setSpacing(8);
    prot->addWidget(SBProtDays);
    prot->addWidget(LbProtDays, 1);
    g->addWidget(CBShowSysCode, 0, 0);
    g->addWidget(CBLangChange, 1, 0);
    g->addLayout(prot, 2, 0);

    // View
    g = PageGrid(this, TSView, QStringLiteral("Внешний вид"));
    CBLineType = MakeCombo(this, TSView, QStringLiteral("CBLineType"));
    SEMinInterval = CreateControl<QSpinBox>(this, TSView, QStringLiteral("SEMinInterval"));
    // QSpinBox clamps what it is given, so a stored interval of 0 appears as 1 and is saved as 1.
    SEMinInterval->setRange(1, 60);
    SEMinInterval->setFixedWidth(80);
    SEFontHeight = CreateControl<QSpinBox>(this, TSView, QStringLiteral("SEFontHeight"));
    // The box holds a positive height while the settings hold it negated; both FillFromSettings
    // and WriteToSettings flip the sign.
    SEFontHeight->setRange(6, 72);
    SEFontHeight->setFixedWidth(80);
    g->addWidget(MakeLabel(TSView, QStringLiteral("Тип прокладываемого маршрута:")), 0, 0);
    g->addWidget(CBLineType, 0, 1);
    g->addWidget(MakeLabel(TSView, QStringLiteral("Минимальный интервал между\nточками на трассе (в минутах):")),
                 1, 0);
    g->addWidget(SEMinInterval, 1, 1, Qt::AlignLeft);
    g->addWidget(MakeLabel(TSView, QStringLiteral("Базовый размер шрифта:")), 2, 0);
    g->addWidget(SEFontHeight, 2, 1, Qt::AlignLeft);
    g->setColumnStretch(1, 1);

    // Movement report
    g = PageGrid(this, TSMove, QStringLiteral("Параметры составления отчёта по движению"));
    FrTime = new TFrTimeInterval(this, TSMove, QStringLiteral("FrTime"));
    CBNotWorkingTime = MakeCombo(this, TSMove, QStringLiteral("CBNotWorkingTime"));
    CBWeekend = MakeCombo(this, TSMove, QStringLiteral("CBWeekend"));
    CBHoliday = MakeCombo(this, TSMove, QStringLiteral("CBHoliday"));
    CBStopping = MakeCombo(this, TSMove, QStringLiteral("CBStopping"));
    CBStoppingTime = MakeCombo(this, TSMove, QStringLiteral("CBStoppingTime"));
    g->setVerticalSpacing(6);
    g->addWidget(MakeLabel(TSMove, QStringLiteral("Рабочее время")), 0, 0);
    g->addWidget(FrTime, 0, 1, Qt::AlignLeft);
    g->addWidget(MakeLabel(TSMove, QStringLiteral("Нерабочее время")), 1, 0);
    g->addWidget(CBNotWorkingTime, 1, 1);
    g->addWidget(MakeLabel(TSMove, QStringLiteral("Выходные")), 2, 0);
    g->addWidget(CBWeekend, 2, 1);
    g->addWidget(MakeLabel(TSMove, QStringLiteral("Праздники")), 3, 0);
    g->addWidget(CBHoliday, 3, 1);
    g->addWidget(MakeLabel(TSMove, QStringLiteral("Остановки")), 4, 0);
    g->addWidget(CBStopping, 4, 1);
    g->addWidget(CBStoppingTime, 5, 1);
    g->setColumnStretch(1, 1);

    // Search
    g = PageGrid(this, TSSearch, QStringLiteral("Параметры поиска"));
    CBSearchAllWords = MakeCombo(this, TSSearch, QStringLiteral("CBSearchAllWords"));
    CBSearchFullWord = MakeCombo(this, TSSearch, QStringLiteral("CBSearchFullWord"));
    CBSearchStartType = MakeCombo(this, TSSearch, QStringLiteral("CBSearchStartType"));
    CBSearchResult = MakeCombo(this, TSSearch, QStringLiteral("CBSearchResult"));
    CBCaseSense = CreateControl<QCheckBox>(this, TSSearch, QStringLiteral("CBCaseSense"),
                                           QStringLiteral("Учитывать регистр"));
    CBCircled = CreateControl<QCheckBox>(this, TSSearch, QStringLiteral("CBCircled"),
                                         QStringLiteral("Зациклить поиск"));
    g->addWidget(CBSearchAllWords, 0, 0);
    g->addWidget(CBSearchFullWord, 1, 0);
    g->addWidget(CBSearchStartType, 2, 0);
    g->addWidget(CBSearchResult, 3, 0);
    g->addWidget(CBCaseSense, 4, 0);
    g->addWidget(CBCircled, 5, 0);

    // What marks the dialog changed.
    connect(SEMinInterval, &QSpinBox::valueChanged, this, [this] { DateChanged(); });
    connect(SEFontHeight, &QSpinBox::valueChanged, this, [this] { DateChanged(); });
    connect(FrTime->TEFrom, &QTimeEdit::timeChanged, this, [this] { DateChanged(); });
    connect(FrTime->TETo, &QTimeEdit::timeChanged, this, [this] { DateChanged(); });
    // currentIndexChanged also fires when code changes the index, so loading the settings sets
    // Changed too. FormCreate resets it afterwards.
    for (QComboBox* c : {CBWeekend, CBHoliday, CBNotWorkingTime})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { DateChanged(); });
    // Unlike the signals above, clicked fires for the user's action and not for setChecked.
    connect(CBLangChange, &QCheckBox::clicked, this, [this] { DateChanged(); });
    connect(CBStopping, &QComboBox::currentIndexChanged, this, [this] { CBStoppingPropertiesChange(); });
    // Both combos lead to the same handler, which only adjusts the visibility of CBCircled.
    for (QComboBox* c : {CBSearchStartType, CBSearchResult})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { CBSearchResPropertiesChange(); });
    SBProtDays->OnClick = [this] { SBProtDaysClick(); };
}

// The order matters: the lists must exist before stored indexes can be selected, and Changed is
// cleared only after loading and focusing are done. An exception is passed to HandleExceptionPtr.
void TFmParametersEdit::FormCreate()
{
    try {
        SetAppWindowStyle(this);
        FillOptionLists();
        FillFromSettings();
        // A start page outside the list opens the first one: with four rows, -1 and 4 both become
        // 0.
        const int page = StartPage >= 0 && StartPage < List->Count() ? StartPage : 0;
        List->SetFocusedNode(List->Items(page));
        // Covers the case where setting the focus did not switch the page, so list and stack agree
        // when the dialog opens.
        if (PCParams->currentIndex() != page)
            PCParams->setCurrentIndex(page);
        // Loading ran the change handlers; without this reset, cancelling an untouched dialog
        // would ask for confirmation.
        Changed = false;
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmParametersEdit::FillOptionLists()
{
    TComboItems lineType(CBLineType);
    FillRouteTypes(lineType);
    TComboItems notWorking(CBNotWorkingTime), weekend(CBWeekend), holiday(CBHoliday);
    FillNotWorkDayTypes(&notWorking, true);
    FillNotWorkDayTypes(&weekend, false);
    FillNotWorkDayTypes(&holiday, false);
    TComboItems stopping(CBStopping), stoppingTime(CBStoppingTime);
    FillStoppingTypes(&stopping);
    FillStoppingTimes(&stoppingTime);
    TComboItems allWords(CBSearchAllWords), fullWord(CBSearchFullWord), startType(CBSearchStartType),
        result(CBSearchResult);
    FillSearchAllWords(allWords);
    FillSearchFullWord(fullWord);
    FillSearchStartType(startType);
    FillSearchResult(result);
    // Gives these combos a selection even if there are no settings, when FillFromSettings returns
    // without touching them.
    for (QComboBox* c : {CBStoppingTime, CBSearchAllWords, CBSearchFullWord, CBSearchStartType, CBSearchResult})
        c->setCurrentIndex(0);
}

// Copies the settings into the controls and leaves them as they are when there is no settings
// object. Needs the combo lists filled, since SetCombo checks against their length.
void TFmParametersEdit::FillFromSettings()
{
    const TCSettings* s = TCData::Settings;
    if (!s)
        return;
    CBShowSysCode->setChecked(s->ShowSysCode);
    CBLangChange->setChecked(s->LangChange);
    SBProtDays->SetValue(s->MainProtDays);
    SetCombo(CBLineType, s->MapLineType, TCSettings::DefMapLineType);
    SEMinInterval->setValue(s->MinInterval);
    // A stored -13 shows as 13. A stored -100 is clamped to 72, so a save would see -72 as a new
    // height and update the font.
    SEFontHeight->setValue(-s->FontHeight);
    FrTime->SetFrom(s->WorkTimeFrom);
    FrTime->SetTo(s->WorkTimeTo);
    SetCombo(CBNotWorkingTime, s->NotWorkingTime, TCSettings::DefNotWorkingTime);
    SetCombo(CBWeekend, s->Weekend, TCSettings::DefWeekend);
    SetCombo(CBHoliday, s->Holiday, TCSettings::DefHoliday);
    SetCombo(CBStopping, s->Stopping, TCSettings::DefStopping);
    SetCombo(CBStoppingTime, s->StoppingTime, TCSettings::DefStoppingTime);
    SetCombo(CBSearchAllWords, s->SearchAllWords, TCSettings::DefSearchAllWords);
    SetCombo(CBSearchFullWord, s->SearchFullWord, TCSettings::DefSearchFullWord);
    SetCombo(CBSearchResult, s->SearchResult, TCSettings::DefSearchResult);
    // The stored start type is not read: the second entry is selected and the combo locked, so
    // WriteToSettings saves this selection.
    CBSearchStartType->setCurrentIndex(1);
    CBSearchStartType->setEnabled(false);
    CBSearchStartType->setToolTip(QStringLiteral("Адаптивный поиск на данный момент не поддерживается"));
    CBCaseSense->setChecked(s->CaseSense);
    CBCircled->setChecked(s->Circled);
    // Called directly because a combo sends no signal when the loaded index equals the current
    // one, and the visibility and the caption must still match the values.
    CBStoppingPropertiesChange();
    CBSearchResPropertiesChange();
    SBProtDaysClick();
}

// Copies the controls of all four pages, not just the shown one, into TCData::Settings in place.
// The registry is left to BtOkClick. Both paths return true.
bool TFmParametersEdit::WriteToSettings()
{
    TCSettings* s = TCData::Settings;
    if (!s)
        return true;
    s->ShowSysCode = CBShowSysCode->isChecked();
    s->LangChange = CBLangChange->isChecked();
    // The spin button's value is rounded rather than cut off, so a value just below 7 still gives
    // 7 days.
    s->MainProtDays = int(std::lround(SBProtDays->Value()));
    s->MapLineType = CBLineType->currentIndex();
    s->MinInterval = SEMinInterval->value();
    // FontChanged is set only for a real difference, which lets BtOkClick skip the font update
    // otherwise. The comparison must come before the new height is stored.
    if (-SEFontHeight->value() != s->FontHeight) {
        s->FontHeight = -SEFontHeight->value();
        FontChanged = true;
    }
    s->WorkTimeFrom = FrTime->From();
    s->WorkTimeTo = FrTime->To();
    s->NotWorkingTime = CBNotWorkingTime->currentIndex();
    s->Weekend = CBWeekend->currentIndex();
    s->Holiday = CBHoliday->currentIndex();
    s->Stopping = CBStopping->currentIndex();
    s->StoppingTime = CBStoppingTime->currentIndex();
    s->SearchAllWords = CBSearchAllWords->currentIndex();
    s->SearchFullWord = CBSearchFullWord->currentIndex();
    s->SearchStartType = CBSearchStartType->currentIndex();
    s->SearchResult = CBSearchResult->currentIndex();
    s->CaseSense = CBCaseSense->isChecked();
    s->Circled = CBCircled->isChecked();
    return true;
}

// Returns an empty string when the page may be left or saved. Only the movement page has a rule:
// the end must be later than the start, so 09:00 to 18:00 passes, while 09:00 to 09:00 and 22:00
// to 06:00 are refused.
UnicodeString TFmParametersEdit::CheckPage(int page) const
{
    if (page == 2 && FrTime->To() <= FrTime->From())
        return QString::fromUtf8(WorkTimeError);
    return UnicodeString();
}

void TFmParametersEdit::BtOkClick()
{
    try {
        const UnicodeString error = CheckPage(PCParams->currentIndex());
        if (!error.isEmpty()) {
            // The message needs FmSysText, but the save is refused and the dialog stays open even
            // without it.
            if (FmSysText)
                FmSysText->ShowText(error, IDI_HAND, 0, 0, false);
            return;
        }
        WriteToSettings();
        // Must follow WriteToSettings, because GetCompParams builds the registry text from the
        // settings object, not from the controls.
        if (const TCSettings* s = TCData::Settings)
            WriteRegStr(RegSystemSection, RegClientSettings, s->GetCompParams());
        if (FontChanged && TCData::CStyle)
            TCData::CStyle->ChangeFontSize();
        // mrOk lets FormCloseQuery pass without a question although Changed may still be set.
        SetModalResult(mrOk);
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

// Checks the page being left, which is still the current one in PCParams, before showing the page
// of the newly focused row.
void TFmParametersEdit::ListFocusedNodeChanged(TcxTreeListNode* node)
{
    if (!node || refocusing_)
        return;
    const UnicodeString error = CheckPage(PCParams->currentIndex());
    if (!error.isEmpty()) {
        if (FmSysText)
            FmSysText->ShowText(error, IDI_HAND, 0, 0, false);
        // The list keeps pointing at the page that is shown.
        refocusing_ = true;
        // With 18:00 to 09:00 entered on page 2, a click on row 3 shows the error and moves the
        // focus back to row 2. The refocusing_ flag makes the handler ignore this move; otherwise
        // it would check the same bad times and report them again.
        List->SetFocusedNode(List->Items(PCParams->currentIndex()));
        refocusing_ = false;
        return;
    }
    PCParams->setCurrentIndex(node->Index());
    // The old selection is cleared first so that only the row of the shown page stays highlighted.
    List->ClearSelection();
    node->SetSelected(true);
}

// Closes without a question after a save or when nothing is marked changed; otherwise the user's
// answer decides.
bool TFmParametersEdit::FormCloseQuery(int modalResult)
{
    if (modalResult == mrOk || !Changed)
        return true;
    return AskYesNo(QString::fromUtf8(TEditState::CancelQuestion));
}

void TFmParametersEdit::DateChanged()
{
    Changed = true;
}

void TFmParametersEdit::CBStoppingPropertiesChange()
{
    // Entry 0 needs no stopping time, so the second combo is hidden. It keeps its index, and
    // WriteToSettings saves it even while hidden.
    CBStoppingTime->setVisible(CBStopping->currentIndex() != 0);
    DateChanged();
}

void TFmParametersEdit::CBSearchResPropertiesChange()
{
    // Entry 0 of the result list hides the wrap-around option; its check state is kept and still
    // saved.
    CBCircled->setVisible(CBSearchResult->currentIndex() != 0);
}

// Builds the caption from the rounded value: 0 gives "всё время", 7 gives "последние 7 д.". Also
// called after loading, so the label has text before the first click.
void TFmParametersEdit::SBProtDaysClick()
{
    const int days = int(std::lround(SBProtDays->Value()));
    const QString depth = days == 0 ? QStringLiteral("всё время")
                                    : QStringLiteral("последние ") + QString::number(days) + QStringLiteral(" д.");
    LbProtDays->setText(QStringLiteral("Отображать протокол в главном окне за ") + depth);
}
