/*
 * Keeps owner, parent and alignment links for Qt objects in side tables, and builds forms, frames
 * and fonts on top of them. The tables are shared by the whole process, without locking, and an
 * object's entries vanish when it is destroyed. A form follows its own moves, resizes and state
 * changes to remember its normal rectangle. Its modal showing runs a nested event loop that
 * SetModalResult ends, and key presses and the close box lead to that same path.
 */
#include "platform/Components.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QHash>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QWindow>

namespace {

// Keys are bare addresses and are never dereferenced, while owners and parents are guarded
// pointers that read as null once the object is gone.
struct Links {
    QHash<const QObject*, QPointer<QObject>> owner;
    QHash<const QObject*, QPointer<QWidget>> parent;
    QHash<const QObject*, int> align;
};

Links& links()
{
    static Links l;
    return l;
}

void Forget(QObject* o)
{
    links().owner.remove(o);
    links().parent.remove(o);
    links().align.remove(o);
}

void Watch(QObject* o)
{
    // The setters for owner, parent and alignment all come through here, so the property keeps the
    // cleanup from being connected more than once per object. Without the cleanup, a new object at
    // a reused address would inherit old links.
    if (!o->property("_mvWatched").toBool()) {
        o->setProperty("_mvWatched", true);
        QObject::connect(o, &QObject::destroyed, [](QObject* d) { Forget(d); });
    }
}

QPointer<TForm>& mainForm()
{
    static QPointer<TForm> f;
    return f;
}

} // namespace

void SetOwner(QObject* component, QObject* owner)
{
    if (!component)
        return;
    Watch(component);
    links().owner.insert(component, owner);
}

QObject* GetOwner(const QObject* component)
{
    if (!component)
        return nullptr;
    auto it = links().owner.constFind(component);
    return it == links().owner.constEnd() ? nullptr : it->data();
}

void SetParentControl(QWidget* control, QWidget* parent)
{
    if (!control)
        return;
    Watch(control);
    links().parent.insert(control, parent);
}

QWidget* GetParentControl(const QWidget* control)
{
    if (!control)
        return nullptr;
    auto it = links().parent.constFind(control);
    // An explicit entry settles the matter even when it holds null or its parent has been
    // destroyed; the widget walk is only for controls never registered.
    if (it != links().parent.constEnd())
        return it->data();
    if (control->isWindow())
        return nullptr;
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        const QString n = w->objectName();
        if (!n.isEmpty() && !n.startsWith(QLatin1String("qt_")))
            return w;
        // The enclosing window may itself be the answer, but the search does not go beyond it.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void SetAlign(QWidget* control, TAlign align)
{
    if (!control)
        return;
    Watch(control);
    links().align.insert(control, align);
}

TAlign GetAlign(const QWidget* control)
{
    return control ? TAlign(links().align.value(control, alNone)) : alNone;
}

TForm::TForm(QObject* owner, const QString& name, QWidget* parentWindow)
    : QWidget(parentWindow, Qt::Window)
{
    setObjectName(name);
    SetOwner(this, owner);
    normal_ = QRect(0, 0, 400, 300);
    resize(normal_.size());
}

TForm::~TForm()
{
    // A form destroyed while showing modally releases the loop waiting in ShowModal, which then
    // notices that the form is gone.
    if (modalLoop_)
        modalLoop_->exit(modalResult_);
}

TWindowState TForm::WindowState() const
{
    const Qt::WindowStates s = windowState();
    // The own flag counts as well, so a requested minimize holds even if Qt's state does not show
    // it.
    if (s & Qt::WindowMinimized || minimized_)
        return wsMinimized;
    if (s & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState state)
{
    // The rectangle has to be saved before the state changes, because afterwards position and size
    // may belong to the maximized window.
    if (WindowState() == wsNormal)
        normal_ = QRect(pos(), size());
    minimized_ = state == wsMinimized;
    Qt::WindowStates s = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == wsMinimized)
        s |= Qt::WindowMinimized;
    else if (state == wsMaximized)
        s |= Qt::WindowMaximized;
    setWindowState(s);
}

QRect TForm::NormalBounds() const
{
    // A hidden widget gets its move and resize events only when shown: read it directly.
    return WindowState() == wsNormal ? QRect(pos(), size()) : normal_;
}

void TForm::SetNormalBounds(const QRect& r)
{
    // While minimized or maximized only the stored rectangle changes; the visible window is left
    // alone.
    normal_ = r;
    if (WindowState() == wsNormal) {
        move(r.topLeft());
        resize(r.size());
    }
}

void TForm::TrackNormal()
{
    // Geometry in these states is not the normal rectangle and would overwrite the one to return
    // to.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (minimized_)
        return;
    normal_ = QRect(pos(), size());
}

void TForm::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    TrackNormal();
}

void TForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    TrackNormal();
}

void TForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (showMaximized_) {
        // Cleared first, so later showings do not maximize the form again.
        showMaximized_ = false;
        SetWindowState(wsMaximized);
    }
}

void TForm::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        emit Activated();
    // Also catches a restore done by the user or the window system, which does not pass through
    // SetWindowState.
    if (e->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized))
        minimized_ = false;
}

void TForm::SetModalResult(int r)
{
    // The query is asked only during a modal showing. A refusal resets the result to mrNone, so
    // the form still counts as modal and can be asked again.
    if (r != mrNone && modalLoop_ && OnCloseQuery && !OnCloseQuery(r)) {
        modalResult_ = mrNone;
        return;
    }
    modalResult_ = r;
    if (r != mrNone && modalLoop_)
        modalLoop_->exit(r);
}

void TForm::keyPressEvent(QKeyEvent* e)
{
    QAbstractButton* b = nullptr;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier)
        b = DefaultButton;
    else if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier)
        b = CancelButton;
    // A disabled or hidden button does not swallow the key; it goes on to the default handling.
    if (b && b->isEnabled() && b->isVisible()) {
        b->click();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TForm::closeEvent(QCloseEvent* e)
{
    // The close is ignored and turned into a cancel result, so OnCloseQuery can refuse it;
    // ShowModal does the hiding once the loop ends.
    if (modalLoop_ && modalResult_ == mrNone) {
        e->ignore();
        SetModalResult(mrCancel);
        return;
    }
    QWidget::closeEvent(e);
}

int TForm::ShowModal()
{
    // Clears the result of an earlier showing, which would otherwise make closeEvent treat this
    // one as already ended.
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    modalLoop_ = &loop;
    QPointer<TForm> self(this);
    loop.exec();
    // The form may have been deleted inside the loop, so no member may be touched before this
    // check.
    if (!self)
        return mrCancel;
    modalLoop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

TForm* ApplicationMainForm()
{
    return mainForm().data();
}

void SetApplicationMainForm(TForm* form)
{
    mainForm() = form;
}

TFrame::TFrame(QObject* owner, QWidget* parent, const QString& name)
    : QWidget(parent)
{
    setObjectName(name);
    SetOwner(this, owner);
    SetParentControl(this, parent);
}

void InstallFontSubstitutes()
{
    // Tahoma is a narrow humanist sans: DejaVu Sans Condensed keeps its width best.
    // Verdana and DejaVu Sans share the Vera design.
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
        {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
         QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Verdana"),
        {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
}

QFont MakeFont(const QString& family, int height, bool bold)
{
    // Done before the font is made, so that the substitutes are in place when the family is looked
    // up.
    InstallFontSubstitutes();
    QFont f(family);
    SetFontHeight(f, height);
    f.setBold(bold);
    return f;
}

int FontHeight(const QFont& font)
{
    // A font sized in points has no pixel size and is converted at 96 dpi: 9 points give -12.
    return font.pixelSize() > 0 ? -font.pixelSize() : -qRound(font.pointSizeF() * 96.0 / 72.0);
}

void SetFontHeight(QFont& font, int height)
{
    // The sign is dropped, so -11 and 11 both set 11 pixels and both read back as -11; zero
    // selects 14.
    font.setPixelSize(height < 0 ? -height : (height > 0 ? height : 14));
}
