/*
 * Combines a line edit with a button that opens a file dialog and writes the chosen name back. A
 * click gathers the settings and the current name into a request, which the runner changes in
 * place; the name is taken over only when the runner returns true. The runner is shared by all
 * instances, and the real dialog is used while none is set. Filters are kept as "description=mask"
 * lines and converted at each click.
 */
#include "common/FileNameEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace {

TIntFileNameEdit::TDialogRunner& runner()
{
    // Created at the first call, so it can be used at any point of the program's start.
    static TIntFileNameEdit::TDialogRunner r;
    return r;
}

bool runRealDialog(QWidget* owner, TFileDialogRequest& rq)
{
    QFileDialog dialog(owner, rq.Title);
    dialog.setOptions(rq.Options);
    dialog.setAcceptMode(rq.Type == feSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(rq.Type == feSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(rq.NameFilters);
    // The index counts from 1: with three filters, 3 selects the last one, while 0 or 4 leaves the
    // dialog's own choice.
    if (rq.FilterIndex >= 1 && rq.FilterIndex <= rq.NameFilters.size())
        dialog.selectNameFilter(rq.NameFilters.at(rq.FilterIndex - 1));
    if (!rq.FileName.isEmpty())
        dialog.selectFile(rq.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    rq.FileName = dialog.selectedFiles().constFirst();
    return true;
}

} // namespace

TIntFileNameEdit::TIntFileNameEdit(QObject* owner, QWidget* parent, const QString& name)
    : TFrame(owner, parent, name),
      filter_{QStringLiteral("Все файлы (*.*)=*.*")}
{
    resize(391, 23);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Edit = CreateControl<QLineEdit>(this, this, QStringLiteral("Edit"));
    SetAlign(Edit, alClient);
    BtOpen = CreateControl<QToolButton>(this, this, QStringLiteral("BtOpen"));
    SetAlign(BtOpen, alRight);
    BtOpen->setFixedSize(23, 23);
    BtOpen->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    BtOpen->setToolTip(QStringLiteral("Выбор файла"));
    layout->addWidget(Edit, 1);
    layout->addWidget(BtOpen);
    connect(BtOpen, &QToolButton::clicked, this, &TIntFileNameEdit::BtOpenClick);
}

UnicodeString TIntFileNameEdit::FileName() const
{
    return Edit->text();
}

void TIntFileNameEdit::SetFileName(const UnicodeString& name)
{
    Edit->setText(name);
}

// Null keeps the current filter.
void TIntFileNameEdit::SetFilter(const QStringList* lines)
{
    if (lines)
        filter_ = *lines;
}

UnicodeString TIntFileNameEdit::FilterText() const
{
    QStringList parts;
    for (const QString& line : filter_) {
        const int eq = line.indexOf(u'=');
        // "Все файлы (*.*)=*.*" becomes "Все файлы (*.*)|*.*". A line without "=" gets an empty
        // mask here, but "*" in the name filters of BtOpenClick.
        parts << (eq < 0 ? line : line.left(eq)) + "|" + (eq < 0 ? QString() : line.mid(eq + 1));
    }
    return parts.join(u'|');
}

void TIntFileNameEdit::SetEnabled(bool enabled)
{
    setEnabled(enabled);
    // Enabling a parent in Qt does not enable a child that was disabled by itself, so both
    // children are set explicitly.
    Edit->setEnabled(enabled);
    BtOpen->setEnabled(enabled);
}

void TIntFileNameEdit::SetDialogRunner(TDialogRunner r)
{
    runner() = std::move(r);
}

void TIntFileNameEdit::BtOpenClick()
{
    TFileDialogRequest rq;
    rq.Type = FileEditType;
    rq.Options = Options;
    rq.FilterText = FilterText();
    for (const QString& line : filter_) {
        const int eq = line.indexOf(u'=');
        const QString desc = eq < 0 ? line : line.left(eq);
        QString mask = eq < 0 ? QStringLiteral("*") : line.mid(eq + 1);
        // "*.*" means every file, also one without a dot.
        mask.replace(QLatin1String("*.*"), QLatin1String("*"));
        // Qt separates masks by spaces and reads them from the parentheses, so a mask already in
        // the description is cut off: "Images (*.bmp)=*.bmp;*.jpg" becomes "Images (*.bmp *.jpg)".
        mask.replace(u';', u' ');
        rq.NameFilters << (desc.contains(u'(') ? desc.left(desc.lastIndexOf(u'(')).trimmed() : desc)
                              + " (" + mask + ")";
    }
    rq.Title = Title;
    rq.FilterIndex = DialogFilterIndex();
    rq.FileName = FileName();
    const bool ok = runner() ? runner()(rq) : runRealDialog(this, rq);
    if (ok)
        SetFileName(rq.FileName);
}
