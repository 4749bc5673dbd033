#pragma once

#include "reports/spelling/TSpellChecker.h"

#include <QSyntaxHighlighter>

namespace vmr::ui {

// Live spell check: underlines the misspelt words of the text in red while live checking is
// on. Only the display changes; the report's formats stay as they are.
class TSpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    // Owned by owner, not by the text: an editor's text is replaced when a report is loaded.
    TSpellHighlighter(const reports::TSpellChecker& checker, QObject* owner);

    // Whether words are underlined: the checker's live option with a dictionary loaded.
    bool Active() const;

protected:
    void highlightBlock(const QString& text) override;

private:
    const reports::TSpellChecker& FChecker;
};

} // namespace vmr::ui
