#pragma once

#include "TWPTextWriter.h"

#include <QByteArray>
#include <QString>
#include <QTextBlock>
#include <array>
#include <vector>

namespace vmr::reports {

// Fixed-width text for systems that take reports as text: one byte per character, CR LF
// line ends, the report's lines as they break on the printed page. Indents become blanks
// (a character stands for 144 twips), tabs go to stops every 3 columns, centred paragraphs
// are centred on the line width, numbered paragraphs get "1. ", "2. " and tables become
// aligned columns.
class TWPVmrWriter : public TWPTextWriter {
public:
    // At this width a paragraph's lines are joined into one line of text.
    static constexpr int ContinuousLineWidth = 99;
    static constexpr int MaxTableRows = 80;
    static constexpr int MaxTableColumns = 10;
    static constexpr int TabStopCount = 50;
    static constexpr int TabStopStep = 3;
    // Cells wider than this are cut and wrapped when a table does not fit the line.
    static constexpr int MaxCellWidth = 50;

    // The line width is the product's (gTextLineWidth) unless set.
    TWPVmrWriter();

    int LineWidth() const { return FLineWidth; }
    void SetLineWidth(int width) { FLineWidth = width; }

protected:
    QByteArray WriteBody(const TReportDocument& document) override;

private:
    struct TParagraph {
        int LeftIndent = 0; // twips
        int FirstIndent = 0; // twips
        bool Centred = false;
        char Alignment = 'L';
        bool Numbered = false;
        int LabelLength = 0;
        int TableRow = 0; // row from 1; 0 outside tables
        bool ContinuedCell = false;
        const void* Table = nullptr;
    };

    static TParagraph ParagraphOf(const QTextBlock& block, qreal unitsPerPoint);
    void WriteParagraph(const QTextBlock& block, const TParagraph& paragraph);
    void ParagraphStart(const TParagraph& paragraph);
    void WriteCellText(const QString& line, bool firstLine, const TParagraph& paragraph);
    void WriteText(const QString& text, const TParagraph& paragraph);
    void LineEnd(const TParagraph& paragraph, bool moreLines);
    void ParagraphEnd(const TParagraph& paragraph);
    void WriteTable();
    void Blanks(int count);
    void Put(QChar c);
    void NewLine();

    int FLineWidth = 0;
    QByteArray FOut;
    int FColumn = 0;
    int FLineIndent = 0;
    int FLineTextStart = 0;
    int FNextStop = 1;
    int FNumber = 0;
    QString FCentredText;
    // Grid of the table being collected: rows from 1, columns from 1.
    std::vector<std::array<QString, MaxTableColumns>> FGrid;
    std::array<char, MaxTableColumns> FAlignment{};
    int FRow = 0;
    int FCol = 0;
    int FColumnCount = 0;
    const void* FTable = nullptr;
};

} // namespace vmr::reports
