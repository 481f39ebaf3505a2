/*
 * Builds the header band and the button row that dialogs share, leaving it to the caller to place
 * both in a layout of its own.
 */
#include "ui/EditHeader.h"

#include "platform/Components.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

QWidget* MakeEditHeader(TForm* form, const QString& text)
{
    auto* band = CreateControl<QWidget>(form, form, QStringLiteral("PanelTop"));
    // A plain widget paints its palette's window colour only with this on; without it the white
    // would not show.
    band->setAutoFillBackground(true);
    QPalette p = band->palette();
    p.setColor(QPalette::Window, Qt::white);
    band->setPalette(p);
    band->setFixedHeight(48);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(8, 8, 8, 8);
    auto* picture = CreateControl<QLabel>(form, band, QStringLiteral("ImgTop"));
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    picture->setFixedSize(32, 32);
    row->addWidget(picture);
    auto* label = CreateControl<QLabel>(form, band, QStringLiteral("LbTop"), text);
    label->setAlignment(Qt::AlignCenter);
    // Text that looks like markup is shown as typed.
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label, 1);
    return band;
}

QHBoxLayout* MakeButtonRow(QPushButton* ok, QPushButton* cancel)
{
    // The row has no parent yet; the layout it is added to takes it over.
    auto* row = new QHBoxLayout();
    row->setContentsMargins(12, 8, 12, 12);
    // The stretch comes first and takes the spare width, which pushes both buttons to the right.
    row->addStretch(1);
    // Keeps Enter in a field from pressing a button just because it is an automatic default of the
    // dialog.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    ok->setMinimumWidth(100);
    cancel->setMinimumWidth(100);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
