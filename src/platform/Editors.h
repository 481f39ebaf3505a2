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

// Date-and-time editor. The text is "dd-mmm hh:nn" with the program's own Russian month names,
// typed through an input mask; the drop-down shows a calendar that sets the date and keeps the time.
// The value is posted when the editor loses the focus or a day is chosen; an entry that is no valid
// date becomes today.
class TcxDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit TcxDateEdit(QWidget* parent = nullptr);

    TDateTime Value() const { return value_; }
    // Sets the value as it is (no range check: the owner applies its limits) and shows it.
    void SetValue(TDateTime value);
    // The same as an entry of the operator: the value-changed handler runs when the value differs.
    void SetEditValue(TDateTime value);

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

    static UnicodeString FormatValue(TDateTime value);
    // Reads "dd-mmm hh:nn"; false when the text is no valid date and time.
    static bool ParseValue(const UnicodeString& text, int year, TDateTime& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowValue();
    QLineEdit* edit_;
    QToolButton* button_;
    QWidget* popup_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    TDateTime value_ = 0;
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
