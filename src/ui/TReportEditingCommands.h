#pragma once

#include "reports/render/TReportRules.h"
#include "ui/TWPRichText.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <QTextListFormat>
#include <functional>

class QTextFrame;

namespace vmr::ui {

// The product's numbered editing commands, hidden markers, placeholders and paragraph indent
// operations over the report of a word-processing component. The report document owns one
// and forwards ExecuteCommand to it; it watches the component's keys and mouse itself.
class TReportEditingCommands : public QObject {
    Q_OBJECT

public:
    TReportEditingCommands(TWPRichText& editor, reports::TReportRules& rules);

    // Runs one command; false when the number is not a command.
    bool ExecuteCommand(int command);

    void NextPlaceholder(bool gotoStartWhenNone);
    void PriorPlaceholder();
    // Case-insensitive; "*" is a wildcard unless the text itself begins with "*".
    bool ReplaceAllText(const QString& text, const QString& replacement);
    void RemoveMarkers();
    void BoldLabels();
    // Inserts one of the hidden red markers "^", "*START*", "*END*".
    void InsertMarker(const QString& marker);

    using TParagraphOperation = std::function<void(QTextCursor&)>;
    void ForEachSelectedParagraph(const TParagraphOperation& operation);
    void IndentPlus(QTextCursor& cursor);
    void IndentMinus(QTextCursor& cursor);
    void HangingIndentPlus(QTextCursor& cursor);
    void HangingIndentMinus(QTextCursor& cursor);
    void ResetParagraph(QTextCursor& cursor);

    // Twips; 0 takes the default.
    void InsertTextBox(int left, int top, int width, int height);
    // The border named by the user: "NONE", "FINE", "1PT", "2PT", "SHADOW" (any case);
    // anything else leaves the frame. Returns whether the frame changed.
    static bool ApplyTextBoxBorder(QTextFrame& frame, const QString& answer);
    void ToggleRevealCodes();
    bool EnforceOrphanControl();
    void RemoveTrailingEmptyLines();
    // Makes the selected paragraphs a bullet list, or takes them out of their list.
    void Bullets();

    void SetViewMode(int mode) { FViewMode = mode; }

    // The character format of hidden markers.
    static QTextCharFormat MarkerFormat();
    // The typing format switched back to visible text in the default colour.
    static QTextCharFormat VisibleFormat(QTextCharFormat format);

    int FIndentTabs = 0;
    bool FStopParagraphRun = false;
    int FTabColumn = 0;
    bool FRevealCodes = false;
    bool FAllTableIcons = false;
    bool FFindStarted = false;

    // Set by the owner: the print preview of command 602, and the toolbar's table icons.
    std::function<void()> OnPreview;
    std::function<void(bool all)> OnAllTableIcons;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int DefaultTab() const;
    reports::TReportDocument& Report() const { return FEditor.Report(); }
    void Modified();
    void ReadOnlyOff();
    QWidget* DialogParent() const;
    bool KeyDown(int key);
    bool KeyPress(const QString& text, int key);
    bool MouseDown(QPoint position);
    // The cursor's horizontal position from the text's left edge, twips.
    int CursorX(const QTextCursor& cursor) const;
    QChar CharAt(int position) const;
    void SetTabStopsAndIndent(int x);
    void ChangeCase(bool upper);
    void ToggleCharacter(int property);
    void SetTypingVisible();
    void Normal();
    void SetKeepTogether(bool on);
    void NumberedParagraph(bool increaseIndent);
    void MakeList(QTextListFormat::Style style);
    void OutlineLevel(int change, bool start);
    void InsertPicture(bool linked);
    void TableCommand(int command);
    void PageBreak();
    void Repaint();

    TWPRichText& FEditor;
    reports::TReportRules& FRules;
    // Kept, not asked for: the editor is no scroll area any more while its children go.
    QWidget* FViewport;
    int FViewMode = 0;
};

} // namespace vmr::ui
