/*
 * Runs the registration dialogs modally and turns their result into a bool, hiding the progress
 * window first because it stays on top of other windows. A cancelled dialog gives false, while a
 * refused or forbidden workstation registration leaves by exception.
 */
#include "ui/RegistrationSteps.h"

#include "data/Clientdata.h"
#include "link/Iniparam.h"
#include "platform/EditDialogs.h"
#include "platform/Exception.h"
#include "platform/Splash.h"
#include "platform/TagText.h"
#include "ui/ComputerEditForm.h"
#include "ui/EmployeeEditForm.h"

#include <memory>

namespace {
void HideSplash()
{
    if (TProgressHost* splash = TProgressHost::Instance())
        splash->Hide();
}

// Shown whatever its creation gave: there is no record lock to wait for in registration mode.
int ShowRegistration(TFmRecordEdit* dialog)
{
    // Takes ownership, so the dialog is freed even if ShowModal throws.
    std::unique_ptr<TFmRecordEdit> owned(dialog);
    return dialog->ShowModal();
}
} // namespace

bool OperatorRegistration()
{
    HideSplash();
    return ShowRegistration(new TFmEmployeeEdit(0, true)) == mrOk;
}

bool ComputerRegistration()
{
    HideSplash();
    const UnicodeString name = TCData::IniParam ? TCData::IniParam->CompName : UnicodeString();
    const UnicodeString text
        = QStringLiteral("АРМ \"") + name + QStringLiteral("\" не зарегистрировано в БД.");
    if (TCData::IsAdmin()) {
        if (AskYesNo(text + QStringLiteral("\nПерейти к регистрации АРМ?")))
            return ShowRegistration(new TFmComputerEdit(0, true)) == mrOk;
        // Reached when the administrator answers No. The raised text is tag text, so the
        // workstation name is quoted; the question above gets it plain.
        throw Exception(QuoteTagText(text));
    }
    throw Exception(QuoteTagText(text) + QStringLiteral("<BR>У вас нет доступа для дальнейшей работы."));
}
