/*
 * Builds the shared styles in two passes, design values first and run-time colours over them, then
 * takes the font height from a source set from outside. The text styles are published by name to
 * TStyleTable, which is reached without this object. ChangeFontSize can be called again when the
 * setting changes and publishes anew; the destructor empties the table.
 */
#include "ui/DmResource.h"

#include "common/GraphicsQt.h"
#include "common/StyleTable.h"
#include "common/VisualgadgetWidgets.h"
#include "platform/Components.h"

#include <QApplication>
#include <QStyle>

namespace {

// The design font of the styles; Tahoma stands for an installed font (InstallFontSubstitutes).
void design(TcxStyle& s, int32_t color, int32_t textColor, int height, bool bold)
{
    // A height of 0 leaves the style's font untouched, and the bold argument then has no effect;
    // such styles only set colours.
    s.Color = color;
    s.TextColor = textColor;
    if (height != 0)
        s.SetFont(MakeFont(QStringLiteral("Tahoma"), height, bold));
}

TDMResources::FontHeightSource& fontHeightSource()
{
    // A local static exists from its first use and does not depend on a module instance, so the
    // source can be set before the module is built.
    static TDMResources::FontHeightSource s;
    return s;
}

} // namespace

void TDMResources::SetFontHeightSource(FontHeightSource source)
{
    fontHeightSource() = std::move(source);
}

TDMResources::TDMResources(QObject* owner)
    : QObject(nullptr)
{
    setObjectName(QStringLiteral("DMResources"));
    SetOwner(this, owner);
    // Every list of the program draws its cells in two lines where a text holds U+000B.
    InstallTwoLineCells();

    // Design values.
    design(csBackProt, clDefault, clDefault, 0, false);
    design(csBackList, clDefault, clDefault, 0, false);
    design(csBackReport, clWindow, clDefault, 0, false);
    design(csBackOther, clDefault, clDefault, 0, false);
    design(csTLHeader, clDefault, clDefault, -11, true);
    design(csTLContentProt, clDefault, clWindowText, -14, false);
    design(csTLContentList, clDefault, clWindowText, -14, false);
    design(csTLInactive, clDefault, clDefault, 0, false);
    design(csColMain, clDefault, clWindowText, -14, false);
    design(csColCode, clDefault, clMedGray, -14, false);
    design(csColTitle, clDefault, clGreen, -14, false);
    design(csColPhone, clDefault, clNavy, -14, false);
    design(csColRegNum, clDefault, clWindowText, -14, true);
    design(csColDate, clDefault, clMaroon, -14, false);
    design(csColParam, clDefault, clBlack, -14, true);
    design(csColContract, clDefault, clTeal, -14, true);
    design(csColName, clDefault, clPurple, -14, false);
    design(csColAddr, clDefault, clGreen, -14, false);
    design(csColType, clDefault, clPurple, 0, false);

    // The sheets get the addresses of the member styles, so the colours and heights set further
    // down reach them as well. They must not be used after the module is gone.
    cxTLSProt = {QStringLiteral("cxTLSProt"), QStringLiteral("Протокол"), &csBackProt, &csTLContentProt,
                 &csTLInactive, &csTLSelection, &csTLHeader};
    cxTLSList = {QStringLiteral("cxTLSList"), QStringLiteral("Список"), &csBackList, &csTLContentList,
                 &csTLInactive, &csTLSelection, &csTLHeader};

    // Pictures of the list actions: add, create, edit, delete, restore, show/hide deleted, select.
    if (QApplication::instance() && qobject_cast<QApplication*>(QApplication::instance())) {
        // Widget styles need a QApplication; with a console application object or none, ILListActs
        // stays empty. The icons are stored in the order of the list below.
        QStyle* st = QApplication::style();
        for (QStyle::StandardPixmap p : {QStyle::SP_FileDialogNewFolder, QStyle::SP_FileIcon,
                                         QStyle::SP_FileDialogDetailedView, QStyle::SP_TrashIcon,
                                         QStyle::SP_BrowserReload, QStyle::SP_FileDialogContentsView,
                                         QStyle::SP_DialogApplyButton})
            ILListActs.push_back(st->standardIcon(p));
    }

    // Run-time values.
    csBackProt.Color = 0xEBF5F5;
    csBackList.Color = 0xF0F5EB;
    csBackOther.Color = 0xEBF5F5;
    // The colour is copied, so this must follow the assignment of the run-time background, and a
    // later change of csBackProt or csBackList does not carry over to the cell styles.
    csTLContentProt.Color = csBackProt.Color;
    csTLContentList.Color = csBackList.Color;
    csTLInactive.Color = 0xE9E4D9;
    csTLInactive.TextColor = clWindowText;
    csTLSelection.Color = clHighlight;
    csTLSelection.TextColor = clHighlightText;
    csColRegNum.TextColor = 0x8B0000;
    csColParam.TextColor = 0x8B0000;
    csColAddr.TextColor = 0x003300;
    csColDate.TextColor = 0x004B96;
    csColType.TextColor = 0xFF3DC5;
    csColName.TextColor = 0xCC6600;
    ChangeFontSize();
    // Needed besides the call in ChangeFontSize, which returns before publishing when no height is
    // available.
    PublishTextStyles();
}

TDMResources::~TDMResources()
{
    TStyleTable::Clear();
}

void TDMResources::ChangeFontSize()
{
    const FontHeightSource& source = fontHeightSource();
    // An empty std::function throws when called, so it is tested first. A missing source and a
    // source without a value both leave the present fonts in place.
    const std::optional<int> height = source ? source() : std::nullopt;
    if (!height)
        return;
    // The remaining styles keep their design heights: csColParam, for one, stays at -14 whatever
    // the setting says.
    for (TcxStyle* s : {&csColCode, &csColDate, &csColMain, &csColPhone, &csColRegNum, &csColTitle})
        s->SetFontHeight(*height);
    PublishTextStyles();
}

std::array<TcxStyle*, 20> TDMResources::Styles()
{
    // A new style must be added here and the array size raised, or it is neither published nor
    // found by name. A size larger than the list would leave null pointers at the end, which the
    // loops below dereference.
    return {&csBackProt, &csBackList, &csBackReport, &csBackOther, &csTLHeader, &csTLContentProt,
            &csTLContentList, &csTLInactive, &csTLSelection, &csColMain, &csColCode, &csColTitle,
            &csColPhone, &csColRegNum, &csColDate, &csColParam, &csColContract, &csColName,
            &csColAddr, &csColType};
}

void TDMResources::PublishTextStyles()
{
    // Existing entries are set again under the same names, so colour or font changes made after
    // this call stay unseen in the table until the next one.
    for (const TcxStyle* s : Styles())
        TStyleTable::Set(s->Name, TTextStyle{s->TextColor, TextStyleFont(*s)});
}

TcxStyle* TDMResources::StyleByName(const QString& name)
{
    // The comparison is exact, letter case included.
    for (TcxStyle* s : Styles())
        if (s->Name == name)
            return s;
    return nullptr;
}

TFont TextStyleFont(const TcxStyle& style)
{
    TFont f = style.FontAssigned ? FromQFont(style.Font, style.TextColor) : TFont();
    // Set on both paths, because a style without an assigned font starts from a default TFont that
    // knows nothing of the style's colour.
    f.Color = style.TextColor;
    return f;
}
