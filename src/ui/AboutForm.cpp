/*
 * Shows a dialog with two tabs, one with a drawn logo beside formatted text on the client, server
 * and session, the other with plain release notes. The constructor builds the controls and then
 * has the text composed once into AboutText. Each activation applies the font height from the
 * settings and loads that text into the view again. Session values are therefore those of the
 * moment the form was made.
 */
#include "ui/AboutForm.h"

#include "common/FormatREditClass.h"
#include "data/Clientdata.h"
#include "data/Genericdata.h"
#include "link/Clientsettings.h"
#include "link/Iniparam.h"
#include "link/MsgHandle.h"
#include "platform/TagText.h"
#include "ui/DialogLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// NewsText carries the same number in its own wording, so the two are changed together.
const UnicodeString TFmAbout::ClientVersion = QStringLiteral("0.83");

namespace {

// The product's sign: a road bend under a location pin, drawn in code.
QPixmap Logo(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A margin of 24 on each side: a 276 by 276 picture gets a plate from 24 to 252 both ways. The
    // shapes below use fixed pixel offsets from it, so another size moves them without scaling
    // them.
    const QRectF r(24, 24, w - 48, h - 48);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x2E, 0x6D, 0xB4));
    g.setColorAt(1, QColor(0x12, 0x3C, 0x6E));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, 28, 28);
    QPainterPath road;
    road.moveTo(r.left() + 30, r.bottom() - 20);
    road.cubicTo(r.left() + 120, r.bottom() - 110, r.right() - 140, r.bottom() - 10, r.right() - 30,
                 r.top() + 120);
    // Without this the open road path would be filled with the gradient as well.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 200), 22, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(road);
    // The same path again, thin and dashed over the wide stroke, gives the centre line; drawn
    // first, it would be covered.
    p.setPen(QPen(QColor(0x12, 0x3C, 0x6E), 3, Qt::DashLine, Qt::RoundCap));
    p.drawPath(road);
    const QPointF pin(r.center().x() + 20, r.top() + 70);
    QPainterPath drop;
    // Starts at the lower tip and returns to it by two mirrored curves that meet at the pin point.
    // At 276 by 276 the point is (158, 94) and the tip (158, 156).
    drop.moveTo(pin + QPointF(0, 62));
    drop.cubicTo(pin + QPointF(-48, 10), pin + QPointF(-38, -40), pin);
    drop.cubicTo(pin + QPointF(38, -40), pin + QPointF(48, 10), pin + QPointF(0, 62));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0x4A, 0x3C));
    // Lifts the pin and its white dot by 10 pixels; the road is already painted and stays.
    p.translate(0, -10);
    p.drawPath(drop);
    p.setBrush(Qt::white);
    p.drawEllipse(pin + QPointF(0, -2), 13, 13);
    return pm;
}

const char16_t* const NewsText =
    u"Версия 0.83\n\n"
    u"Работа на Linux: окна, списки и карта на Qt.\n"
    u"Автозапуск при входе в сеанс рабочего стола.\n"
    u"Настройки и истории ввода хранятся в профиле пользователя.\n";

// Holds tags of its own, so it is joined to the text without QuoteTagText.
const char16_t* const MakerBlock =
    u"<SMALL>ООО «Орвант»<BR>Служба поддержки: support@orvant.example</SMALL>";

} // namespace

TFmAbout::TFmAbout(QObject* owner) : TFmBase(owner, QStringLiteral("FmAbout"))
{
    setWindowTitle(QStringLiteral("О программе"));
    // CustomizeWindowHint drops the default title bar set, so only the hints listed here apply and
    // no minimize or maximize button is requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Comes to 634 by 342, the same size the test below uses. If either side is short both are
    // reset, so 800 by 300 becomes 634 by 342.
    setMinimumSize(650 - 16, 380 - 38);
    if (width() < 634 || height() < 342)
        resize(634, 342);
    // Follows the resize, since the centred position depends on the final size.
    CenterOnDesktop(this);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 8, 8, 8);
    lay->setSpacing(8);
    PageControl = CreateControl<QTabWidget>(this, this, QStringLiteral("PageControl"));
    TSInfo = CreateControl<QWidget>(this, PageControl, QStringLiteral("TSInfo"));
    TSNews = CreateControl<QWidget>(this, PageControl, QStringLiteral("TSNews"));
    PageControl->addTab(TSInfo, QStringLiteral("Сведения"));
    PageControl->addTab(TSNews, QStringLiteral("Что нового"));

    auto* info = new QHBoxLayout(TSInfo);
    info->setContentsMargins(0, 0, 0, 0);
    ImgLogo = CreateControl<QLabel>(this, TSInfo, QStringLiteral("ImgLogo"));
    // Wider than the 276 pixel logo, which leaves 39 pixels free on each side.
    ImgLogo->setFixedWidth(354);
    ImgLogo->setPixmap(Logo(276, 276));
    ImgLogo->setAlignment(Qt::AlignCenter);
    FREAbout = CreateControl<TFormatREdit>(this, TSInfo, QStringLiteral("FREAbout"));
    FREAbout->setReadOnly(true);
    FREAbout->setFrameShape(QFrame::NoFrame);
    FREAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FREAbout->setFont(MakeFont(QStringLiteral("Tahoma"), -15));
    FREAbout->SetFontHeight(-15);
    info->addWidget(ImgLogo);
    // The stretch gives all extra width to the text, as the logo's width is fixed.
    info->addWidget(FREAbout, 1);

    auto* news = new QVBoxLayout(TSNews);
    MNews = CreateControl<QPlainTextEdit>(this, TSNews, QStringLiteral("MNews"));
    MNews->setReadOnly(true);
    MNews->setPlainText(QString::fromUtf16(NewsText));
    news->addWidget(MNews);

    BtClose = MakeDialogButton(this, this, QStringLiteral("BtClose"), QStringLiteral("Закрыть"),
                               QStyle::SP_DialogCloseButton);
    BtClose->setFixedSize(110, 28);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(BtClose);
    lay->addWidget(PageControl, 1);
    lay->addLayout(bottom);
    CancelButton = BtClose;
    // Closing with this button ends the dialog with mrOk, although it is also set as the
    // CancelButton.
    connect(BtClose, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(this, &TForm::Activated, this, [this] { FormActivate(); });
    FormCreate();
}

// A failure is reported here and does not leave the constructor, so the form still opens.
// AboutText is assigned last in FillAboutText, so it then stays empty and Ready is not set.
void TFmAbout::FormCreate()
{
    try {
        FillAboutText();
        Ready = true;
    } catch (...) {
        HandleExceptionPtr(std::current_exception());
    }
}

void TFmAbout::FormActivate()
{
    ApplyFontSize();
    FREAbout->SetText(AboutText);
    // Repeated although ApplyFontSize has just centred, because that was done on the text SetText
    // has now replaced.
    CenterAllText(FREAbout);
}

void TFmAbout::ApplyFontSize()
{
    // Without settings the view keeps the height of -15 given in the constructor.
    if (const TCSettings* s = TCData::Settings) {
        if (FREAbout->FontHeight() != s->FontHeight)
            FREAbout->SetFontHeight(s->FontHeight);
    }
    FREAbout->Refresh();
    CenterAllText(FREAbout);
}

// Composes the text in a local string with tags for line breaks and colours. Values from outside
// pass through QuoteTagText, so that a character such as < in a name is shown and not read as a
// tag. Where the settings or a table do not exist, the label stays with an empty value.
void TFmAbout::FillAboutText()
{
    UnicodeString t = QStringLiteral("Программный комплекс для мониторинга транспортных средств");
    if (TCData::ModeSystem())
        t += QStringLiteral("<BR>Ограниченный режим");
    t += QStringLiteral("<BR>Версия клиента: <COLOR=Maroon>") + ClientVersion + QStringLiteral("<COLOR=Black>");
    t += QStringLiteral("<BR><BR>Адрес сервера: ") + QuoteTagText(TCData::IniParam ? TCData::IniParam->Server : QString());
    t += QStringLiteral("<BR><BR>Текущий пользователь: ")
         + QuoteTagText(TGenericData::TblEmployee ? TGenericData::TblEmployee->GetName(TCData::GetOperator())
                                                  : QString());
    t += QStringLiteral("<BR>Текущий АРМ: ")
         + QuoteTagText(TGenericData::TblComputer ? TGenericData::TblComputer->GetName(TCData::GetComputer())
                                                  : QString());
    t += QStringLiteral("<BR><BR>") + QString::fromUtf16(MakerBlock);
    AboutText = t;
}
