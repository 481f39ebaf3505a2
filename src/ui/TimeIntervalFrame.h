#pragma once
#include "platform/Components.h"
#include "platform/Editors.h"
#include "platform/Types.h"

class QLabel;

// Two clock times, "from" and "to" (the working hours of the settings dialog).
class TFrTimeInterval : public TFrame {
    Q_OBJECT
public:
    TFrTimeInterval(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("FrTimeInterval"));

    // Times as day fractions.
    TDateTime From() const { return TEFrom->Value(); }
    TDateTime To() const { return TETo->Value(); }
    void SetFrom(TDateTime v) { TEFrom->SetValue(v); }
    void SetTo(TDateTime v) { TETo->SetValue(v); }

    QWidget* PnFrom;
    QLabel* LbFrom;
    TcxTimeEdit* TEFrom;
    QWidget* PnTo;
    QLabel* LbTo;
    TcxTimeEdit* TETo;
};
