#include "ui/BaseForm.h"

#include "platform/Exception.h"
#include "ui/ControlPlacement.h"

TFmBase::TFmBase(QObject* owner, const QString& name, bool noPlacement, QWidget* parentWindow)
    : TForm(owner, name, parentWindow)
{
    if (!noPlacement) {
        try {
            LoadControlPlacement(this, false);
        } catch (const Exception&) {
            // A damaged placement leaves the designed bounds.
        }
    }
}

TFmBase::~TFmBase()
{
    try {
        SaveControlPlacement(this);
    } catch (const Exception&) {
        // Nothing may leave a destructor; the placement is simply not kept.
    }
}
