#pragma once

#include <QString>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextListFormat>
#include <array>
#include <map>
#include <utility>

namespace vmr::reports {

// Numbers the items of a text's lists and gives each its label as the writing program showed
// it ("1.", "2.3.", "iv)", "•"). Feed it every block of a text in order: numbering runs on
// through other paragraphs and restarts the levels below an item.
class TListLabels {
public:
    // The label of the block with what follows it ("1.\t"); empty outside lists or for
    // lists without labels. Counts the block's item.
    QString Next(const QTextBlock& block);

    // The format of a copy of the block that carries its label as text instead of Qt's list
    // marker: the label hangs at the first-line indent, the text starts at the left indent.
    // A centred or right-aligned label sits on a tab stop at the first-line indent: the line
    // starts at the left edge and the label, as Placed gives it, begins with a tab.
    static QTextBlockFormat LabelledFormat(const QTextBlock& block, QTextBlockFormat format);
    static QString Placed(const QTextBlock& block, const QString& label);
    // The character format of the block's label: its paragraph mark's, in the level's size
    // where the level gives one.
    static QTextCharFormat LabelFormat(const QTextBlock& block);

    // The label text of a list's level, placeholders as U+0000..U+0008, and its RTF number
    // format; for lists Qt made, taken from their style.
    static QString LevelText(const QTextListFormat& format);
    static int NumberFormat(const QTextListFormat& format);

    // value in an RTF number format (see DocumentProperties.h); decimal for unknown formats.
    static QString NumberText(int value, int format);

    // The character a bullet's font shows for code, in Unicode: Symbol's and Wingdings'
    // private codes become the bullets they draw.
    static QString BulletText(const QString& text, const QString& fontName);

private:
    // Where a centred or right-aligned label's tab stop goes; 0 for labels that start at
    // the first-line indent.
    static qreal AlignedStop(const QTextBlock& block, const QTextBlockFormat& format);

    struct TCounters {
        std::array<int, 9> Values{};
        std::array<bool, 9> Set{};
    };
    std::map<std::pair<int, quintptr>, TCounters> FCounters;
};

} // namespace vmr::reports
