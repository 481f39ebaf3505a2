#pragma once
#include "platform/Components.h"

// Base of the program's forms: the window placement is kept per user and form name, restored
// when the form is made and saved when it is destroyed.
class TFmBase : public TForm {
    Q_OBJECT
public:
    // `name` is the form's component name, which the placement key is built from.
    TFmBase(QObject* owner, const QString& name, bool noPlacement = false, QWidget* parentWindow = nullptr);
    ~TFmBase() override;
};
