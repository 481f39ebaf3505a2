#pragma once
#include <QString>

class QTextDocument;

// The reference rendering of a tagged text, for comparison with RenderTagText.
void RenderTagTextReference(QTextDocument* doc, const QString& text, int fontHeight);
