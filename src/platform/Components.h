#pragma once
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

// Components of the class library, on Qt widgets.
// Every component has an owner (who named it, who frees it) and every control a parent (where it
// sits). Both chains are kept here explicitly: placement keys are built from them, and Qt's own
// parent chain holds internal widgets (viewports, stacked pages) that must not leak into the keys.

// Owner link. The owner does not free the component; Qt's parent does. Null owner = application.
void SetOwner(QObject* component, QObject* owner);
QObject* GetOwner(const QObject* component);

// Parent control for naming. When none was set, the nearest named ancestor widget that is not one
// of Qt's internal widgets ("qt_" names) stands in.
void SetParentControl(QWidget* control, QWidget* parent);
QWidget* GetParentControl(const QWidget* control);

// Component name (the object name).
inline QString ComponentName(const QObject* c) { return c ? c->objectName() : QString(); }

// Creates `name` as child control of `parent`, owned by `owner`.
template <class T, class... A>
T* CreateControl(QObject* owner, QWidget* parent, const QString& name, A&&... args)
{
    T* c = new T(std::forward<A>(args)..., parent);
    c->setObjectName(name);
    SetOwner(c, owner);
    SetParentControl(c, parent);
    return c;
}

// Control alignment of the class library (used to decide what a placement stores).
enum TAlign { alNone = 0, alTop, alBottom, alLeft, alRight, alClient };
void SetAlign(QWidget* control, TAlign align);
TAlign GetAlign(const QWidget* control);

// Window state as the class library counts it.
enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// A top-level form. Keeps its normal (restored) bounds itself, so that a maximized or minimized
// form still knows the rectangle it returns to, whatever the window system reports.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QObject* owner, const QString& name = QString(), QWidget* parentWindow = nullptr);
    ~TForm() override;

    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    // Outer left/top and client width/height of the normal bounds.
    QRect NormalBounds() const;
    void SetNormalBounds(const QRect& r);

    // The form opens maximized over its normal bounds when it is first shown.
    void SetShowMaximizedOnShow(bool on) { showMaximized_ = on; }
    bool ShowMaximizedOnShow() const { return showMaximized_; }

    int ModalResult() const { return modalResult_; }
    // A modal result other than mrNone ends a modal showing, unless OnCloseQuery refuses it; closing
    // the window of a modal showing is mrCancel.
    void SetModalResult(int r);
    int ShowModal();
    // A modal show runs and no result has ended it yet.
    bool IsModal() const { return modalLoop_ != nullptr && modalResult_ == mrNone; }

    // Enter works the default button and Escape the cancel button, as a dialog's buttons do.
    class QAbstractButton* DefaultButton = nullptr;
    class QAbstractButton* CancelButton = nullptr;

    // Asked with the modal result before a modal showing ends; false keeps the form open.
    std::function<bool(int modalResult)> OnCloseQuery;

signals:
    void Activated();

protected:
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    // The close box ends a modal show with mrCancel.
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void TrackNormal();
    QRect normal_;
    bool showMaximized_ = false;
    bool minimized_ = false;
    int modalResult_ = 0;
    class QEventLoop* modalLoop_ = nullptr;
};


// The application's main form (null until the main window is made).
TForm* ApplicationMainForm();
void SetApplicationMainForm(TForm* form);

// A frame: a named child control that owns its own components.
class TFrame : public QWidget {
    Q_OBJECT
public:
    TFrame(QObject* owner, QWidget* parent, const QString& name);
};

// Fonts by the class library's terms: a family and a negative height in pixels.
// The families of the design (Tahoma, Verdana) are mapped once to installed fonts of the same
// role; see InstallFontSubstitutes.
void InstallFontSubstitutes();
QFont MakeFont(const QString& family, int height, bool bold = false);
int FontHeight(const QFont& font); // negative pixel height
void SetFontHeight(QFont& font, int height);
