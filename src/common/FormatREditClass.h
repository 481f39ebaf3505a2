#pragma once
#include "common/Graphics.h"
#include "platform/Types.h"

#include <QFont>
#include <QTextEdit>
#include <cstdint>

class QMenu;
class QAction;
class QTextDocument;

// Renders a tagged text into a document, replacing its content: the tags become character formats
// and leave the text. `fontHeight` is the negative pixel height of the base font (for SMALL and BIG).
// Quoted "<" of outside text show as "<". Used by the rich edit and the label.
void RenderTagText(QTextDocument* doc, const UnicodeString& text, int fontHeight);

enum TFreStyle : uint8_t { fresEdit = 0, fresLabel = 1 };

// Rich edit that shows a tagged text formatted and keeps the raw text.
class TFormatREdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TFormatREdit(QWidget* parent = nullptr);
    ~TFormatREdit() override;

    // The control's text; assigning a tagged text shows it formatted.
    UnicodeString Text() const;
    void SetText(const UnicodeString& text);
    const UnicodeString& TextWithTags() const { return textWithTags_; }
    // Renders TextWithTags anew (after a change of font height or colour).
    void Refresh();

    TFreStyle Style() const { return style_; }
    void SetStyle(TFreStyle style);

    // The control's font height (negative pixels) that SMALL and BIG are measured from.
    int FontHeight() const;
    void SetFontHeight(int height);

    // Colour of the control's background (class-library colour value).
    void SetColor(TColor color);

    // Text operations on 0-based positions of the control's text.
    int FindTextLocal(const UnicodeString& text, int start) const;
    UnicodeString SubString(int start, int length);
    void DeleteText(int start, int length);
    void InsertText(const UnicodeString& text, int position);
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int start);
    void SetSelLength(int length);

    QMenu* PopupMenu() const { return menu_; }
    QAction* MiCopy() const { return miCopy_; }
    QAction* MiSelectAll() const { return miSelectAll_; }

    // Set while the control is being built from its form description: text is neither kept nor parsed.
    void SetLoading(bool on) { loading_ = on; }

public slots:
    void miCopyClick();
    void miSelectAllClick();

protected:
    void Change();
    void SelectionChange();
    void ParseText();

private:
    bool reentry_ = false;
    bool loading_ = false;
    TFreStyle style_ = fresEdit;
    UnicodeString textWithTags_;
    // Look saved when the label style is set.
    QPalette savedPalette_;
    int savedFrameShape_ = 0;
    bool savedAutoFill_ = false;
    QMenu* menu_;
    QAction* miCopy_;
    QAction* miSelectAll_;
};
