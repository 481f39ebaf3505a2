/*
 * Declares a form whose widgets, state flags and event methods are public, so outside code can
 * read or drive them directly; only the page building and refocusing_ are private. The flags and
 * StartPage start from the initialisers here, while the widget pointers have none and hold no
 * usable value until the dialog's own code assigns them.
 */
#pragma once
#include "platform/Editors.h"
#include "platform/Types.h"
#include "ui/BaseForm.h"

// Forward declarations are enough because the class holds or passes these types only by pointer.
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class TcxTreeList;
class TcxTreeListNode;
class TFrTimeInterval;

// The client settings dialog: four pages chosen from the list at the left. Saving writes the
// workstation settings, stores their text under "System"/"ClientSettings" and re-applies the shared
// styles when the font size changed.
class TFmParametersEdit : public TFmBase {
    Q_OBJECT
public:
    explicit TFmParametersEdit(int page, QObject* owner = nullptr);

    bool Ready = false;
    bool Changed = false;
    int StartPage = 0;
    bool FontChanged = false;

    QWidget* PnButtons;
    QPushButton* BtAdd;
    QPushButton* BtCancel;
    TcxTreeList* List;
    QStackedWidget* PCParams;
    QWidget* TSSystem;
    QWidget* TSView;
    QWidget* TSMove;
    QWidget* TSSearch;

    QCheckBox* CBShowSysCode;
    QCheckBox* CBLangChange;
    QLabel* LbProtDays;
    TcxSpinButton* SBProtDays;

    QComboBox* CBLineType;
    QSpinBox* SEMinInterval;
    QSpinBox* SEFontHeight;

    TFrTimeInterval* FrTime;
    QComboBox* CBNotWorkingTime;
    QComboBox* CBWeekend;
    QComboBox* CBHoliday;
    QComboBox* CBStopping;
    QComboBox* CBStoppingTime;

    QComboBox* CBSearchAllWords;
    QComboBox* CBSearchFullWord;
    QComboBox* CBSearchStartType;
    QComboBox* CBSearchResult;
    QCheckBox* CBCaseSense;
    QCheckBox* CBCircled;

    // Kept as a narrow string, so it has to be converted before display; PeopleEditForm.cpp does
    // this for its own constant text with QString::fromUtf8.
    static constexpr const char* WorkTimeError = "Неверно указано рабочее время";

    void FormCreate();
    void FillOptionLists();
    void FillFromSettings();
    bool WriteToSettings();
    UnicodeString CheckPage(int page) const;
    void BtOkClick();
    void ListFocusedNodeChanged(TcxTreeListNode* node);
    bool FormCloseQuery(int modalResult);
    void DateChanged();
    void CBStoppingPropertiesChange();
    void CBSearchResPropertiesChange();
    void SBProtDaysClick();

private:
    void BuildPages();
    bool refocusing_ = false;
};
