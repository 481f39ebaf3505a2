#pragma once
#include "platform/Components.h"
#include "platform/Types.h"

#include <QFileDialog>
#include <QStringList>
#include <functional>

class QLineEdit;
class QToolButton;

enum TFileEditType { feOpen = 0, feSave = 1 };

// What the file dialog of a file-name edit is asked.
struct TFileDialogRequest {
    TFileEditType Type = feOpen;
    QFileDialog::Options Options;
    UnicodeString FilterText;   // description|mask|description|mask...
    QStringList NameFilters;    // the same pairs as the dialog shows them
    UnicodeString Title;
    int FilterIndex = 0;        // 1-based; 0 takes the first
    UnicodeString FileName;     // in: the current name; out: the chosen one
};

// A file-name edit with a button that opens the open or save dialog.
class TIntFileNameEdit : public TFrame {
    Q_OBJECT
public:
    TIntFileNameEdit(QObject* owner, QWidget* parent, const QString& name);

    QFileDialog::Options Options;
    TFileEditType FileEditType = feOpen;
    UnicodeString Title;

    UnicodeString FileName() const;
    void SetFileName(const UnicodeString& name);
    // Lines "description=mask"; initially "Все файлы (*.*)=*.*".
    const QStringList& Filter() const { return filter_; }
    void SetFilter(const QStringList* lines);   // copies; null is ignored
    // The Filter lines as the dialog's filter text.
    UnicodeString FilterText() const;

    void SetEnabled(bool enabled);

    QLineEdit* Edit;
    QToolButton* BtOpen;

    // Runs the dialog in place of a real one (tests); true when the operator confirmed.
    using TDialogRunner = std::function<bool(TFileDialogRequest&)>;
    static void SetDialogRunner(TDialogRunner runner);

public slots:
    void BtOpenClick();

protected:
    virtual int DialogFilterIndex() const { return 0; }

private:
    QStringList filter_;
};

class TFileNameEdit : public TIntFileNameEdit {
    Q_OBJECT
public:
    using TIntFileNameEdit::TIntFileNameEdit;
    int FilterIndex = 0;

protected:
    int DialogFilterIndex() const override { return FilterIndex; }
};
