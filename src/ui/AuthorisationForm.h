#pragma once
#include "ui/BaseForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog: a login picked from the history or typed, and the password. After OK the
// opener reads CBLogin and EdPassword, each trimmed. The history and the last login per server
// are kept when the dialog ends with OK; the password is kept nowhere.
class TFmAuthorisation : public TFmBase {
    Q_OBJECT
public:
    explicit TFmAuthorisation(QObject* owner = nullptr);
    ~TFmAuthorisation() override;

    QLabel* LbLogin;
    QComboBox* CBLogin;
    QLabel* LbPwd;
    QLineEdit* EdPassword;
    QCheckBox* CBShowPass;
    QPushButton* BtOk;
    QPushButton* BtCancel;

    void FormCreate();
    void CBShowPassClick();
    void BtOkClick();
    void BtCancelClick();
    void FormDestroy();
};
