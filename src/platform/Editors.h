#pragma once
#include "platform/Types.h"

#include <QTimeEdit>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;
class QCalendarWidget;

// Editors of the class library's component pack: a date-and-time editor with a calendar drop-down,
// a spin button that only holds a float value, and a time editor with a Ctrl step.

// What a date editor shows and takes: the date and the time, or the date alone.
enum TcxDateEditKind { ckDateTime, ckDate };

// Date editor. The date-and-time kind shows "dd-mmm hh:nn" with the program's own Russian month
// names, the date kind "dd.mm.yyyy"; both are typed through an input mask, and the drop-down shows
// a calendar that sets the date and keeps the time. The value is posted when the editor loses the
// focus or a day is chosen; an entry that is no valid date becomes today. With a null text, the
// empty date (EmptyDate) shows that text while the editor has no focus, and a blank entry clears the
// value to it.
class TcxDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit TcxDateEdit(QWidget* parent = nullptr);

    TDateTime Value() const { return value_; }
    // Sets the value as it is (no range check: the owner applies its limits) and shows it.
    void SetValue(TDateTime value);
    // The same as an entry of the operator: the value-changed handler runs when the value differs.
    void SetEditValue(TDateTime value);

    TcxDateEditKind Kind() const { return kind_; }
    void SetKind(TcxDateEditKind kind);
    UnicodeString NullString() const { return nullString_; }
    void SetNullString(const UnicodeString& text);

    // Limits that the owner applies; 0 means none.
    TDateTime MaxDate = 0;
    TDateTime MinDate = 0;

    bool ReadOnly() const;
    void SetReadOnly(bool on);

    // Handlers of the editor's properties.
    std::function<void()> OnEditValueChanged;
    std::function<void()> OnPopup;
    std::function<void()> OnCloseUp;

    QLineEdit* Edit() const { return edit_; }
    QToolButton* Button() const { return button_; }
    // Opens the calendar drop-down; CloseUp ends it.
    void DropDown();
    void CloseUp();
    bool DroppedDown() const { return popup_ != nullptr; }
    QCalendarWidget* Calendar() const { return calendar_; }

    // Posts what the operator typed: the same as leaving the editor.
    void PostEditValue();

    // "dd-mmm hh:nn", and its reading (false when the text is no valid date and time).
    static UnicodeString FormatValue(TDateTime value);
    static bool ParseValue(const UnicodeString& text, int year, TDateTime& value);
    // "dd.mm.yyyy", and its reading (false when the text is no valid date).
    static UnicodeString FormatDate(TDateTime value);
    static bool ParseDate(const UnicodeString& text, TDateTime& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ShowsNull() const;
    UnicodeString ShownText() const;
    void ShowValue();
    QLineEdit* edit_;
    QToolButton* button_;
    QWidget* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    TDateTime value_ = 0;
    TcxDateEditKind kind_ = ckDateTime;
    UnicodeString nullString_;
    bool editing_ = false;  // the operator is in the editor: the mask stands, the null text does not
};

// Spin button: two arrows that change a float value by Increment (LargeIncrement with Ctrl or with
// Page Up and Page Down) and report it at once. Holding an arrow repeats the step after a pause.
class TcxSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TcxSpinButton(QWidget* parent = nullptr);

    double Value() const { return value_; }
    void SetValue(double value) { value_ = value; }
    double Increment = 1;
    double LargeIncrement = 10;
    // A step stays within these when MaxValue is above MinValue.
    double MinValue = 0;
    double MaxValue = 0;

    // Steps up (+1) or down (-1) and calls OnClick.
    void Step(int direction, bool large);

    std::function<void()> OnClick;
    std::function<void()> OnMouseDown;
    std::function<void()> OnMouseUp;

    QSize sizeHint() const override { return {24, 28}; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    double value_ = 0;
    int held_ = 0;   // direction of the arrow held down
    bool heldLarge_ = false;
    class QTimer* repeat_;
};

// Time editor of hours and minutes; the arrows step by the minutes' section, with Ctrl by
// LargeIncrement minutes.
class TcxTimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit TcxTimeEdit(QWidget* parent = nullptr);
    // The time as a day fraction.
    double Value() const;
    void SetValue(double dayFraction);
    int LargeIncrementMinutes = 15;
    void stepBy(int steps) override;
};
