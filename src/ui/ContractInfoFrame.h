#pragma once
// The contract of a vehicle card: the number box with its lookup in the local contracts, the
// chooser button, and the button that creates a new contract or opens the named one in the contract
// wizard. The contract the wizard filled in stays with the frame until the card saves or drops it.
#include "platform/Components.h"
#include "platform/EditDialogs.h"

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QPushButton;
class TContract;

class TFrContractInfo : public TFrame {
    Q_OBJECT
public:
    TFrContractInfo(QObject* owner, QWidget* parent, const QString& name = QStringLiteral("FrContract"));
    ~TFrContractInfo() override;

    // One run of the contract wizard on `contract`; true when the operator confirmed it. `lockHeld`:
    // the contract's lock was taken by an earlier confirmed run, so the run takes no lock of its own
    // and gives none back. The card's program installs the wizard; without one no run is confirmed.
    using TContractWizard = std::function<bool(TContract* contract, bool isNew, bool lockHeld)>;
    static void SetContractWizard(TContractWizard wizard);
    // The chooser of a contract number: true with the chosen number. The contract list by default.
    using TContractChooser = std::function<bool(UnicodeString* number)>;
    static void SetContractChooser(TContractChooser chooser);

    TContract* FoundContract = nullptr; // a stored contract, not owned
    std::unique_ptr<TContract> PendingContract;
    bool PendingIsNew = false;
    bool AskAttach = false;

    QLineEdit* EdNumber = nullptr;
    QPushButton* BtSelect = nullptr;
    QPushButton* BtEdit = nullptr;
    TActionList* ActionList = nullptr;
    QAction* ActEdit = nullptr;
    QAction* ActAdd = nullptr;
    QAction* ActSelect = nullptr;

    void SetContractCode(int32_t code);
    int32_t GetContractCode() const;
    void FreeNewContract();
    void ShowContract();
    void UpdateEditAction();
    // The action BtEdit runs: ActAdd while the number names no contract.
    QAction* EditAction() const { return boundAdd_ ? ActAdd : ActEdit; }

    void ActionListUpdate();
    void EdNumberChange();
    void EdNumberExit();
    void EditContractExecute();
    void ActSelectExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BindEdit(bool add);
    bool boundAdd_ = true;
};
