/*
 * Runs the program from the application object to the exit code and ties the main window's
 * commands to the TCLifeI chains. Outside debug mode a start has to get the instance lock before
 * it connects. FirstConnect comes next, and the main window is built only after it succeeds.
 * InstallMainForm hands out callbacks that hold the bare form pointer, so the normal end calls it
 * again with null before the form is destroyed.
 */
#include "app/Program.h"

#include "app/Clientlife.h"
#include "app/DemoLogin.h"
#include "common/Common.h"
#include "data/Clientdata.h"
#include "link/MsgHandle.h"
#include "platform/Components.h"
#include "platform/EditDialogs.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/WindowChannel.h"
#include "platform/WindowFront.h"
#include "ui/MainForm.h"

#include <QApplication>

#include <memory>

namespace {

// An exception that escapes the handling of one event is shown, and the loop goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override
    {
        // Qt does not support exceptions that travel through its event loop, so they are stopped
        // at the single point where events are delivered, nested dialog loops included.
        try {
            return QApplication::notify(receiver, e);
        } catch (const Exception& ex) {
            HandleExceptionPtr(&ex);
        } catch (...) {
            HandleExceptionPtr(std::current_exception());
        }
        return false;
    }
};

bool Confirm(const UnicodeString& text)
{
    return AskYesNo(text);
}

// True only when the question was confirmed and the chain succeeded. A refusal returns before the
// views are touched; after a failed chain they stay inactive.
bool AroundChain(TFmMain& form, const UnicodeString& question, bool (*chain)())
{
    if (!Confirm(question))
        return false;
    form.SetViewsActive(false);
    if (!chain())
        return false;
    form.SetViewsActive(true);
    return true;
}

} // namespace

UnicodeString OtherUserText()
{
    return ProductName + QStringLiteral(" уже запущена под другим пользователем.\r\nЗапуск второй копии невозможен.");
}

void MainExitCommand(TFmMain& form)
{
    if (!Confirm(QStringLiteral("Приложение 'Мирвале-Авто' будет закрыто. Продолжить?")))
        return;
    form.SetViewsActive(false);
    TCLifeI::Exit();
}

bool MainRestartCommand(TFmMain& form)
{
    return AroundChain(form, QStringLiteral("Приложение 'Мирвале-Авто' будет перезапущено. Продолжить?"),
                       &TCLifeI::Restart);
}

// Asks no question of its own, so it does not go through AroundChain.
bool MainChangeEmployeeCommand(TFmMain& form)
{
    form.SetViewsActive(false);
    if (!TCLifeI::ChangeEmployee())
        return false;
    form.SetViewsActive(true);
    return true;
}

bool MainClientParamCommand(TFmMain& form)
{
    return AroundChain(form,
                       QStringLiteral("При изменении параметров приложение 'Мирвале-Авто' будет отключено от "
                                      "сервера. Для возобновления работы необходимо будет повторно "
                                      "авторизоваться. Продолжить?"),
                       &TCLifeI::EditParam);
}

void InstallMainForm(TFmMain* form)
{
    if (!form) {
        // This handler is static and would outlive the form it captured; the form's own callbacks
        // go with the form.
        TMsgHandle::OnShowRunningCopy = nullptr;
        return;
    }
    TMsgHandle::OnShowRunningCopy = [form] { BringWindowToFront(form); };
    form->OnExitCommand = [form] { MainExitCommand(*form); };
    form->OnRestartCommand = [form] { return MainRestartCommand(*form); };
    form->OnChangeEmployeeCommand = [form] { return MainChangeEmployeeCommand(*form); };
    form->OnClientParamCommand = [form] { return MainClientParamCommand(*form); };
}

int RunProgram(int argc, char** argv, const std::function<void()>& onStarted)
{
    TApplication app(argc, argv);
    InstallFontSubstitutes();
    // Closing the last visible window must not end the application; the loop ends through
    // TCLifeI::Exit.
    app.setQuitOnLastWindowClosed(false);

    const bool debug = HasDebugSwitch(app.arguments());
    // Declared outside the branch so that the lock is held until this function returns. In debug
    // mode it stays null, and several copies may run side by side.
    std::unique_ptr<TInstanceLock> lock;
    if (debug) {
        TCData::SetDebug();
    } else {
        lock = std::make_unique<TInstanceLock>(InstanceLockPath());
        if (lock->State() == TInstanceState::SameUser) {
            PostMessageToProcess(MsgHandleTitle, WM_SHOW_RUNNING_COPY, 0, 0);
            return 0;
        }
        if (lock->State() == TInstanceState::OtherUser) {
            TCLifeI::ErrorOnStart(OtherUserText());
            return 1;
        }
    }

    int rc = 0;
    try {
        app.setApplicationName(QStringLiteral("MirvaleAuto"));
        app.setApplicationDisplayName(ProductName);
        InstallDemoLogin();
        if (onStarted)
            onStarted();
        if (!TCLifeI::FirstConnect()) {
            rc = 1;
        } else {
            auto form = std::make_unique<TFmMain>();
            InstallMainForm(form.get());
            form->FormCreate();
            form->show();
            // In Qt an exit requested before exec has no effect on the loop started later, so a
            // termination during the steps above has to skip the loop.
            if (!TCLifeI::Terminated)
                app.exec();
            InstallMainForm(nullptr);
            form.reset();
        }
    } catch (const Exception& e) {
        TCLifeI::ErrorOnStart(&e);
        rc = 1;
    } catch (...) {
        // Null stands for an exception of unknown type; the cast selects the overload that takes
        // an exception.
        TCLifeI::ErrorOnStart(static_cast<const Exception*>(nullptr));
        rc = 1;
    }
    // Runs after a failed start too, and before Finish, which releases the container only once
    // Exit was asked for.
    TCLifeI::Exit();
    TCLifeI::Finish();
    return rc;
}
