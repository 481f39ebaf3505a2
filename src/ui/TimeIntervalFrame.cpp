/*
 * Builds a strip of fixed height with two equal halves, each a caption and a time editor; the time
 * values themselves live only in the two editors.
 */
#include "ui/TimeIntervalFrame.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// Creates one half and hands its label and editor back through the reference parameters. The
// objects are owned by the frame, not by the panel's layout. The editor's stretch of 1 gives it
// the width the caption leaves.
void BuildHalf(QObject* owner, QWidget* panel, QLabel*& label, TcxTimeEdit*& edit, const QString& caption,
               const QString& labelName, const QString& editName)
{
    auto* lay = new QHBoxLayout(panel);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(6);
    label = CreateControl<QLabel>(owner, panel, labelName, caption);
    label->setFont(MakeFont(QStringLiteral("Verdana"), -15));
    edit = CreateControl<TcxTimeEdit>(owner, panel, editName);
    edit->setFont(MakeFont(QStringLiteral("Verdana"), -15));
    edit->setFrame(true);
    lay->addWidget(label);
    lay->addWidget(edit, 1);
}

} // namespace

TFrTimeInterval::TFrTimeInterval(QObject* owner, QWidget* parent, const QString& name)
    : TFrame(owner, parent, name)
{
    setFixedHeight(36);
    setMinimumWidth(210);
    resize(210, 36);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    PnFrom = CreateControl<QWidget>(this, this, QStringLiteral("PnFrom"));
    PnTo = CreateControl<QWidget>(this, this, QStringLiteral("PnTo"));
    BuildHalf(this, PnFrom, LbFrom, TEFrom, QStringLiteral("С"), QStringLiteral("LbFrom"),
              QStringLiteral("TEFrom"));
    BuildHalf(this, PnTo, LbTo, TETo, QStringLiteral("До"), QStringLiteral("LbTo"), QStringLiteral("TETo"));
    // Equal stretch factors: at the minimum width of 210 each half gets 105.
    lay->addWidget(PnFrom, 1);
    lay->addWidget(PnTo, 1);
}
