/*
 * Shows a modal message box built from the flags and returns the button's id, unless a handler is
 * installed, which then answers in its place.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
TMessageBoxHandler& handler()
{
    static TMessageBoxHandler h;
    return h;
}
} // namespace

void SetMessageBoxHandler(TMessageBoxHandler h)
{
    handler() = std::move(h);
}

int ApplicationMessageBox(const UnicodeString& text, const UnicodeString& caption, int flags)
{
    if (handler())
        return handler()(text, caption, flags);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // The icon values are compared whole, since 0x30 contains the bits of 0x10 and 0x20. Flags of
    // 0x24 split into icon 0x20, a question, and buttons 0x4, Yes and No.
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    if ((flags & 0x0F) == MB_YESNO) {
        QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        // Escape or closing the window counts as No, so leaving the box never returns IDYES.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    return IDOK;
}
