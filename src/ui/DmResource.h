#pragma once
#include "common/Graphics.h"
#include "platform/TreeList.h"

#include <QIcon>
#include <QObject>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// The styles module: the shared cell and text styles of the lists and of the tagged texts,
// the two list style sheets and the pictures of the list actions. One instance, made by the
// data container at start-up.
class TDMResources : public QObject {
    Q_OBJECT
public:
    explicit TDMResources(QObject* owner = nullptr);
    ~TDMResources() override;

    // Sets the six styles that follow the setting FontHeight; nothing before the settings exist.
    void ChangeFontSize();

    // Where ChangeFontSize reads FontHeight; empty while there are no settings.
    using FontHeightSource = std::function<std::optional<int>()>;
    static void SetFontHeightSource(FontHeightSource source);

    // Styles by their component name (null when there is none).
    TcxStyle* StyleByName(const QString& name);

    std::vector<QIcon> ILListActs;

    TcxStyle csBackProt{QStringLiteral("csBackProt")};
    TcxStyle csBackList{QStringLiteral("csBackList")};
    TcxStyle csBackReport{QStringLiteral("csBackReport")};
    TcxStyle csBackOther{QStringLiteral("csBackOther")};
    TcxStyle csTLHeader{QStringLiteral("csTLHeader")};
    TcxStyle csTLContentProt{QStringLiteral("csTLContentProt")};
    TcxStyle csTLContentList{QStringLiteral("csTLContentList")};
    TcxStyle csTLInactive{QStringLiteral("csTLInactive")};
    TcxStyle csTLSelection{QStringLiteral("csTLSelection")};
    TcxStyle csColMain{QStringLiteral("csColMain")};
    TcxStyle csColCode{QStringLiteral("csColCode")};
    TcxStyle csColTitle{QStringLiteral("csColTitle")};
    TcxStyle csColPhone{QStringLiteral("csColPhone")};
    TcxStyle csColRegNum{QStringLiteral("csColRegNum")};
    TcxStyle csColDate{QStringLiteral("csColDate")};
    TcxStyle csColParam{QStringLiteral("csColParam")};
    TcxStyle csColContract{QStringLiteral("csColContract")};
    TcxStyle csColName{QStringLiteral("csColName")};
    TcxStyle csColAddr{QStringLiteral("csColAddr")};
    TcxStyle csColType{QStringLiteral("csColType")};

    TcxTreeListStyleSheet cxTLSProt;
    TcxTreeListStyleSheet cxTLSList;

private:
    // Every style of the module, in declaration order.
    std::array<TcxStyle*, 20> Styles();
    // Hands the text styles to TStyleTable, where the non-visual code reads them.
    void PublishTextStyles();
};

// A text style as the tag-text builders take it: its text colour and its font (they use only the
// bold, italic and underline bits).
TFont TextStyleFont(const TcxStyle& style);

// Grid lines of every list of the program, both ways.
constexpr int32_t ListGridLineColor = 11524010;
