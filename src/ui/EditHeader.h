#pragma once
// The white band with a picture and a centred text at the top of the edit dialogs, and their row of
// buttons at the bottom right.
#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;
class TForm;

QWidget* MakeEditHeader(TForm* form, const QString& text);
QHBoxLayout* MakeButtonRow(QPushButton* ok, QPushButton* cancel);
