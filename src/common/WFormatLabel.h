#pragma once
#include "platform/Types.h"

#include <QFont>
#include <QWidget>

class QTextDocument;

// Label for a tagged text ("<B>", "<I>", "<U>" with their closings, colours as in the rich edit,
// carriage return = line break). Drawn by the renderer of the rich edit; link tags ("<A ...>",
// "</A>") are taken out and their text drawn underlined.
class TFormatLabel : public QWidget {
    Q_OBJECT
public:
    explicit TFormatLabel(QWidget* parent = nullptr);
    ~TFormatLabel() override;

    UnicodeString Caption() const { return caption_; }
    void SetCaption(const UnicodeString& c);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);

    // The text drawn: the caption as it stands.
    virtual UnicodeString GetLabelText();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    // The canvas: font and measuring with the font styles the tags switch on.
    QFont canvasFont_;

private:
    UnicodeString caption_;
    bool wordWrap_ = false;
};

// The label that wraps its lines to its width by inserting carriage returns.
class TWFormatLabel : public TFormatLabel {
    Q_OBJECT
public:
    explicit TWFormatLabel(QWidget* parent = nullptr);
    ~TWFormatLabel() override;

    UnicodeString GetLabelText() override;
    int GetLabelHeight();
};
