/*
 * Gives small dialogs a common look and handles their line lists and combo box items. The
 * functions keep no state between calls and work on the widgets or texts passed in. Those that
 * take button pictures or screen sizes need a running QApplication.
 */
#include "ui/DialogLook.h"

#include "platform/Components.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

void SetDialogBorder(QWidget* form, int clientWidth, int clientHeight)
{
    // Replaces all earlier window flags; CustomizeWindowHint drops the default title bar buttons,
    // leaving those named here. Qt hides a visible window when its flags change, so this belongs
    // before showing the form.
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowCloseButtonHint);
    form->setFixedSize(clientWidth, clientHeight);
    // Comes after the size is fixed, because centring uses the form's rectangle.
    CenterOnDesktop(form);
}

void CenterOnDesktop(QWidget* form)
{
    // A form that a saved placement has put somewhere keeps that place.
    if (form->pos() != QPoint(0, 0))
        return;
    // The available area leaves out the taskbar. With 1920 x 1040 available at the origin and a
    // 400 x 200 form, (959, 519) - (199, 99) puts the corner at (760, 420).
    if (const QScreen* s = QGuiApplication::primaryScreen())
        form->move(s->availableGeometry().center() - form->rect().center());
}

QPushButton* MakeDialogButton(QObject* owner, QWidget* parent, const QString& name, const QString& caption,
                              QStyle::StandardPixmap picture)
{
    auto* b = CreateControl<QPushButton>(owner, parent, name, caption);
    b->setFont(MakeFont(QStringLiteral("Verdana"), -14));
    b->setIcon(QApplication::style()->standardIcon(picture));
    // Push buttons in a Qt dialog are auto-default, which would let Enter press them.
    b->setAutoDefault(false);
    return b;
}

QWidget* MakeHeaderPanel(QObject* owner, QWidget* parent, const QString& name, const QString& caption)
{
    auto* panel = CreateControl<QWidget>(owner, parent, name);
    // Without this a plain child widget does not paint its own background, and the white set below
    // would not show.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    panel->setFixedHeight(36);
    auto* lay = new QHBoxLayout(panel);
    lay->setContentsMargins(12, 0, 12, 0);
    auto* label = new QLabel(caption, panel);
    label->setObjectName(name + QStringLiteral("Caption"));
    label->setFont(MakeFont(QStringLiteral("Tahoma"), -15, true));
    lay->addWidget(label);
    return panel;
}

QStringList SplitLineList(const UnicodeString& text)
{
    TStrings list;
    list.SetText(text);
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Strings(i);
    return lines;
}

UnicodeString JoinLineList(const QStringList& lines)
{
    UnicodeString text;
    // The last line gets its CR LF too, so SplitLineList returns the same lines: "a" and "b"
    // become "a\r\nb\r\n" and then two lines again. An empty list gives an empty text.
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    return text;
}

void SetSortedItems(QComboBox* combo, QStringList items)
{
    // Typed text stays as typed: an item equal to it but for letter case does not replace it.
    if (combo->completer())
        combo->completer()->setCaseSensitivity(Qt::CaseSensitive);
    // Items that differ only in letter case compare equal and keep the order they came in.
    std::stable_sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
    // Saved first, because clear() empties the edit field and adding items selects the first one.
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(items);
    if (combo->isEditable())
        combo->setCurrentText(text);
}

void CenterAllText(QTextEdit* edit)
{
    QTextCursor c(edit->document());
    // The merge reaches only the selected paragraphs, and changes only their alignment.
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(Qt::AlignHCenter);
    c.mergeBlockFormat(f);
}
