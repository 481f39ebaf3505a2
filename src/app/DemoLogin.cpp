/*
 * Waits for the first login form to be shown, fills it in and presses its OK button. One event
 * filter on the application does this: it removes itself at the first form, queues the typing in
 * the event loop and deletes itself afterwards. The keys are sent synchronously, so both fields
 * are complete before the click.
 */
#include "app/DemoLogin.h"

#include "ui/AuthorisationForm.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

class TDemoLogin : public QObject {
public:
    TDemoLogin(QString login, QString password) : login_(std::move(login)), password_(std::move(password)) {}
    ~TDemoLogin() override { password_.fill(QChar(0)); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* form = qobject_cast<TFmAuthorisation*>(watched)) {
                qApp->removeEventFilter(this);
                QPointer<TFmAuthorisation> f(form);
                // The show event is still being handled here, so the typing waits for the next
                // turn of the event loop; the guarded pointer becomes null if the form is
                // destroyed meanwhile.
                QTimer::singleShot(0, this, [this, f] {
                    if (!f)
                        return;
                    if (QLineEdit* edit = f->CBLogin->lineEdit()) {
                        edit->clear();
                        TypeText(edit, login_);
                    } else {
                        f->CBLogin->setCurrentText(login_);
                    }
                    f->EdPassword->clear();
                    TypeText(f->EdPassword, password_);
                    password_.fill(QChar(0));
                    f->BtOk->click();
                    deleteLater();
                });
            }
        return false;
    }

private:
    QString login_;
    QString password_;
};

} // namespace

void TypeText(QWidget* target, const QString& text)
{
    target->setFocus();
    for (const QChar c : text) {
        // The key code is 0 and only the event's text carries the character.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
    }
}

void InstallDemoLogin()
{
    const QString login = qEnvironmentVariable("MIRVALE_DEMO_LOGIN");
    QString password = qEnvironmentVariable("MIRVALE_DEMO_PASSWORD");
    // Comes before the login test, so the variable is gone even when no login is set.
    qunsetenv("MIRVALE_DEMO_PASSWORD");
    if (login.isEmpty())
        return;
    qApp->installEventFilter(new TDemoLogin(login, password));
    password.fill(QChar(0));
}
