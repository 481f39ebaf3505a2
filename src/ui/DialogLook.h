#pragma once
#include "platform/Types.h"

#include <QStringList>
#include <QStyle>

class QComboBox;
class QPushButton;
class QWidget;
class QObject;

// Shared pieces of the program's small dialogs.

// A dialog border of fixed client size that is not scaled, centred on the desktop.
void SetDialogBorder(QWidget* form, int clientWidth, int clientHeight);
// Centres the form unless its saved placement has already put it somewhere.
void CenterOnDesktop(QWidget* form);
// A bitmap button: caption and a picture, Verdana 14 px.
QPushButton* MakeDialogButton(QObject* owner, QWidget* parent, const QString& name, const QString& caption,
                              QStyle::StandardPixmap picture);
// A white header panel with a bold caption, as the pages of the settings dialog begin.
QWidget* MakeHeaderPanel(QObject* owner, QWidget* parent, const QString& name, const QString& caption);

// Centres every paragraph of a rich edit's text (set after each new text).
void CenterAllText(class QTextEdit* edit);

// A line list read as the class library's string list reads a text: lines end with CR LF, LF or CR;
// a line end after the last line adds no empty line.
QStringList SplitLineList(const UnicodeString& text);
// Every line followed by CR LF.
UnicodeString JoinLineList(const QStringList& lines);

// Fills a combo box's items sorted (case-insensitively, as the class library sorts), keeping its text.
void SetSortedItems(QComboBox* combo, QStringList items);
