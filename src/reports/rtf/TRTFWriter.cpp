#include "TRTFWriter.h"

#include "common/Exception.h"
#include "reports/model/DocumentProperties.h"
#include "reports/model/TBorderSides.h"
#include "reports/model/TListLabels.h"
#include "reports/model/TSectionSetup.h"
#include "reports/text/CodePages.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace vmr::reports {

namespace {

QByteArray Number(const char* word, int value)
{
    return QByteArray("\\") + word + QByteArray::number(value);
}

// The columns of a section; nothing for one column with the default gap.
QByteArray ColumnWords(const TSectionSetup& section)
{
    if (!section.HasColumns())
        return {};
    QByteArray out = Number("cols", section.Columns) + Number("colsx", section.ColumnGap);
    if (section.LineBetween)
        out += "\\linebetcol";
    for (qsizetype i = 0; i < std::max(section.ColumnWidths.size(), section.ColumnSpaces.size()); ++i) {
        out += Number("colno", static_cast<int>(i) + 1);
        if (i < section.ColumnWidths.size())
            out += Number("colw", section.ColumnWidths[i]);
        if (i < section.ColumnSpaces.size())
            out += Number("colsr", section.ColumnSpaces[i]);
    }
    return out;
}

// RTF text of a string: escapes, Windows-1252 bytes where they exist, \uN otherwise.
QByteArray Escape(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\':
            out += "\\\\";
            continue;
        case u'{':
            out += "\\{";
            continue;
        case u'}':
            out += "\\}";
            continue;
        case u'\t':
            out += "\\tab ";
            continue;
        case QChar::LineSeparator:
            out += "\\line ";
            continue;
        case 0x00A0:
            out += "\\~";
            continue;
        case 0x00AD:
            out += "\\-";
            continue;
        case 0x2011:
            out += "\\_";
            continue;
        default:
            break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            continue;
        } else {
            const int byte = EncodeCodePageChar(1252, c);
            if (byte >= 0x80 && !(c >= 0x80 && c < 0xA0)) {
                out += "\\'";
                out += QByteArray::number(byte, 16).rightJustified(2, '0');
            } else {
                out += "\\u" + QByteArray::number(static_cast<int>(static_cast<int16_t>(c))) + '?';
            }
        }
    }
    return out;
}

QByteArray Hex(const QByteArray& data)
{
    QByteArray out;
    out.reserve(data.size() * 2 + data.size() / 64 + 2);
    for (qsizetype i = 0; i < data.size(); i += 64) {
        out += '\n';
        out += data.mid(i, 64).toHex();
    }
    return out;
}

class TWriterRun {
public:
    TWriterRun(const TReportDocument& document, TWriteObjectMode mode) : FDocument(document), FMode(mode) { }

    QByteArray Run();

private:
    void Collect(const QTextDocument& text);
    void CollectFormat(const QTextCharFormat& format);
    int ColorIndex(const QColor& color);
    int FontIndex(const QTextCharFormat& format);
    void WriteFrame(QTextFrame* frame, int level, bool inCell);
    void WriteSectionStart(const QTextFormat& format);
    void WriteHeadersAndFooters(int section);
    void WriteBlock(const QTextBlock& block, int level, const char* terminator);
    void WriteTabStops(const QTextBlockFormat& format);
    void WriteParagraphBorders(const QTextBlockFormat& format);
    void WriteParagraphProps(const QTextBlock& block, int level);
    QByteArray CharProps(const QTextCharFormat& format);
    void WriteRuns(const QTextBlock& block);
    void WriteNoteMark(const QTextCharFormat& format, const QString& text);
    QByteArray NoteNumbering() const;
    void WriteImage(const QTextImageFormat& format, const QTextDocument* owner);
    void WritePict(const QTextImageFormat& format, const QTextDocument* owner);
    void WriteTable(QTextTable* table, int level);
    void WriteTextBox(QTextFrame* frame);
    QByteArray RowDef(QTextTable* table, int row, const std::vector<int>& bounds);
    // \brdrs\brdrwN\brdrcfN...; an invalid colour is automatic.
    QByteArray BorderWords(QTextFrameFormat::BorderStyle style, double width, const QColor& color);
    QByteArray Lists();

    const TReportDocument& FDocument;
    TWriteObjectMode FMode;
    QByteArray FOut;
    QStringList FFonts;
    std::vector<QColor> FColors;
    // The lists of the text by RTF list: one QTextList per level.
    struct TListGroup {
        std::array<QTextList*, 9> Levels{};
        QTextList* Any = nullptr;
    };
    std::vector<TListGroup> FListGroups;
    std::map<std::pair<int, quintptr>, size_t> FGroupOfKey;
    std::map<const QTextList*, size_t> FGroupOfList;
    std::map<const QTextDocument*, TListLabels> FLabels;
    std::vector<QTextFrame*> FPendingBoxes;
    bool FInNote = false;
    int FLastSection = -1; // the section whose headers and footers were written last
};

int TWriterRun::ColorIndex(const QColor& color)
{
    if (!color.isValid())
        return 0;
    const QColor rgb = color.toRgb();
    for (size_t i = 0; i < FColors.size(); ++i)
        if (FColors[i].rgb() == rgb.rgb())
            return static_cast<int>(i) + 1;
    FColors.push_back(rgb);
    return static_cast<int>(FColors.size());
}

int TWriterRun::FontIndex(const QTextCharFormat& format)
{
    const QStringList families = format.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? FFonts.first() : families.first();
    qsizetype index = FFonts.indexOf(family);
    if (index < 0) {
        FFonts.append(family);
        index = FFonts.size() - 1;
    }
    return static_cast<int>(index);
}

void TWriterRun::CollectFormat(const QTextCharFormat& format)
{
    FontIndex(format);
    if (format.foreground().style() != Qt::NoBrush)
        ColorIndex(format.foreground().color());
    if (format.background().style() != Qt::NoBrush)
        ColorIndex(format.background().color());
}

void TWriterRun::Collect(const QTextDocument& text)
{
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        CollectFormat(block.charFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            CollectFormat(it.fragment().charFormat());
        if (QTextList* list = block.textList(); list && !FGroupOfList.count(list)) {
            const QTextListFormat format = list->format();
            const auto key = format.hasProperty(Prop::ListId)
                ? std::pair<int, quintptr>(0, static_cast<quint32>(format.intProperty(Prop::ListId)))
                : std::pair<int, quintptr>(1, reinterpret_cast<quintptr>(list));
            auto found = FGroupOfKey.find(key);
            if (found == FGroupOfKey.end()) {
                found = FGroupOfKey.emplace(key, FListGroups.size()).first;
                FListGroups.emplace_back();
            }
            TListGroup& group = FListGroups[found->second];
            const int level = std::clamp(format.intProperty(Prop::ListLevel), 0, 8);
            if (!group.Levels[level])
                group.Levels[level] = list;
            if (!group.Any)
                group.Any = list;
            FGroupOfList.emplace(list, found->second);
        }
        if (QTextTable* table = qobject_cast<QTextTable*>(QTextCursor(block).currentFrame())) {
            const QTextTableCell cell = table->cellAt(block.position());
            const QTextTableCellFormat format = cell.format().toTableCellFormat();
            if (format.background().style() != Qt::NoBrush)
                ColorIndex(format.background().color());
            for (const QBrush& brush : {format.topBorderBrush(), format.leftBorderBrush(),
                     format.bottomBorderBrush(), format.rightBorderBrush()})
                if (brush.style() != Qt::NoBrush)
                    ColorIndex(brush.color());
        }
    }
}

QByteArray TWriterRun::CharProps(const QTextCharFormat& format)
{
    QByteArray out = Number("f", FontIndex(format));
    const double size = format.fontPointSize();
    out += Number("fs", size > 0 ? qRound(size * 2) : 24);
    if (format.fontWeight() >= QFont::DemiBold)
        out += "\\b";
    if (format.fontItalic())
        out += "\\i";
    switch (format.underlineStyle()) {
    case QTextCharFormat::NoUnderline:
        if (format.fontUnderline())
            out += "\\ul";
        break;
    case QTextCharFormat::DotLine:
        out += "\\uld";
        break;
    case QTextCharFormat::DashUnderline:
        out += "\\uldash";
        break;
    case QTextCharFormat::WaveUnderline:
        out += "\\ulwave";
        break;
    default:
        out += "\\ul";
        break;
    }
    if (format.fontStrikeOut())
        out += "\\strike";
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        out += "\\super";
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        out += "\\sub";
    if (format.fontCapitalization() == QFont::AllUppercase)
        out += "\\caps";
    else if (format.fontCapitalization() == QFont::SmallCaps)
        out += "\\scaps";
    if (format.foreground().style() != Qt::NoBrush)
        out += Number("cf", ColorIndex(format.foreground().color()));
    if (format.background().style() != Qt::NoBrush)
        out += Number("chcbpat", ColorIndex(format.background().color()));
    if (format.boolProperty(Prop::Hidden))
        out += "\\v";
    if (format.boolProperty(Prop::Protected))
        out += "\\protect";
    return out;
}

// A Qt list's own indent (RTF has none) moved into the paragraph's indents, the label
// hanging in it as print shows it.
QTextBlockFormat WithListIndent(const QTextBlock& block)
{
    QTextBlockFormat format = block.blockFormat();
    const QTextList* list = block.textList();
    if (!list || list->format().indent() <= 0)
        return format;
    const QTextBlockFormat labelled = TListLabels::LabelledFormat(block, format);
    format.setLeftMargin(labelled.leftMargin());
    format.setTextIndent(labelled.textIndent());
    return format;
}

void TWriterRun::WriteTabStops(const QTextBlockFormat& format)
{
    const QString leaders = format.stringProperty(Prop::TabLeaders);
    int stop = 0;
    for (const QTextOption::Tab& tab : format.tabPositions()) {
        switch (stop < leaders.size() ? leaders.at(stop).unicode() : u' ') {
        case u'.':
            FOut += "\\tldot";
            break;
        case u'-':
            FOut += "\\tlhyph";
            break;
        case u'_':
            FOut += "\\tlul";
            break;
        case u'T':
            FOut += "\\tlth";
            break;
        case u'=':
            FOut += "\\tleq";
            break;
        default:
            break;
        }
        ++stop;
        switch (tab.type) {
        case QTextOption::RightTab:
            FOut += "\\tqr";
            break;
        case QTextOption::CenterTab:
            FOut += "\\tqc";
            break;
        case QTextOption::DelimiterTab:
            FOut += "\\tqdec";
            break;
        default:
            break;
        }
        FOut += Number("tx", PointsToTwips(tab.position));
    }
}

void TWriterRun::WriteParagraphBorders(const QTextBlockFormat& format)
{
    static const char* const sides[TBorderSides::Lines]
        = {"\\brdrt", "\\brdrl", "\\brdrb", "\\brdrr", "\\brdrbtw", "\\brdrbar"};
    for (int side = 0; side < TBorderSides::Lines; ++side) {
        const TBorderSides::TSide border = TBorderSides::Side(format, side);
        if (!border.Visible())
            continue;
        FOut += sides[side] + BorderWords(border.Style, border.Width, border.Color);
        if (border.Space != 0)
            FOut += Number("brsp", border.Space);
    }
}

void TWriterRun::WriteParagraphProps(const QTextBlock& block, int level)
{
    const QTextBlockFormat format = WithListIndent(block);
    FOut += "\\pard";
    if (level > 0) {
        FOut += "\\intbl";
        FOut += Number("itap", level);
    }
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        FOut += "\\qc";
    else if (align & Qt::AlignRight)
        FOut += "\\qr";
    else if (align & Qt::AlignJustify)
        FOut += "\\qj";
    if (const int v = PointsToTwips(format.leftMargin()))
        FOut += Number("li", v);
    if (const int v = PointsToTwips(format.rightMargin()))
        FOut += Number("ri", v);
    if (const int v = PointsToTwips(format.textIndent()))
        FOut += Number("fi", v);
    if (const int v = PointsToTwips(format.topMargin()))
        FOut += Number("sb", v);
    if (const int v = PointsToTwips(format.bottomMargin()))
        FOut += Number("sa", v);
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (qRound(format.lineHeight()) != 100)
            FOut += Number("sl", qRound(format.lineHeight() * 240 / 100)) + "\\slmult1";
        break;
    case QTextBlockFormat::MinimumHeight:
        FOut += Number("sl", PointsToTwips(format.lineHeight())) + "\\slmult0";
        break;
    case QTextBlockFormat::FixedHeight:
        FOut += Number("sl", -PointsToTwips(format.lineHeight())) + "\\slmult0";
        break;
    default:
        break;
    }
    if (format.nonBreakableLines())
        FOut += "\\keep";
    if (format.boolProperty(Prop::KeepWithNext))
        FOut += "\\keepn";
    if (format.boolProperty(Prop::WidowControl))
        FOut += "\\widctlpar";
    if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        FOut += "\\pagebb";
    WriteTabStops(format);
    WriteParagraphBorders(format);
    if (format.background().style() != Qt::NoBrush)
        FOut += Number("cbpat", ColorIndex(format.background().color()));
    if (QTextList* list = block.textList()) {
        const auto it = FGroupOfList.find(list);
        if (it != FGroupOfList.end()) {
            // Explicit indents, so a reader does not take the level's.
            if (PointsToTwips(format.leftMargin()) == 0)
                FOut += "\\li0";
            if (PointsToTwips(format.textIndent()) == 0)
                FOut += "\\fi0";
            FOut += Number("ls", static_cast<int>(it->second) + 1);
            FOut += Number("ilvl", std::clamp(list->format().intProperty(Prop::ListLevel), 0, 8));
        }
    }
    FOut += "\\plain" + CharProps(block.charFormat()) + ' ';
}

void TWriterRun::WriteBlock(const QTextBlock& block, int level, const char* terminator)
{
    WriteParagraphProps(block, level);
    // The label as it shows, for readers that do not number lists themselves.
    if (block.textList())
        if (const QString label = FLabels[block.document()].Next(block); !label.isEmpty())
            FOut += "{\\listtext\\pard\\plain" + CharProps(TListLabels::LabelFormat(block)) + ' '
                + Escape(label) + '}';
    for (QTextFrame* box : FPendingBoxes)
        WriteTextBox(box);
    FPendingBoxes.clear();
    WriteRuns(block);
    FOut += terminator;
    FOut += '\n';
}

void TWriterRun::WriteRuns(const QTextBlock& block)
{
    // Consecutive fragments of one field (or one hyperlink) form one field group.
    QString openField;
    const auto closeField = [&] {
        if (!openField.isEmpty())
            FOut += "}}";
        openField.clear();
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            closeField();
            for (qsizetype i = 0; i < fragment.length(); ++i)
                WriteImage(format.toImageFormat(), block.document());
            continue;
        }
        QString key;
        QString instruction;
        if (format.hasProperty(Prop::FieldId)) {
            key = QString::number(format.intProperty(Prop::FieldId));
            instruction = format.stringProperty(Prop::FieldInstruction);
        } else if (format.isAnchor() && !format.anchorHref().isEmpty()) {
            key = QStringLiteral("href:") + format.anchorHref();
            instruction = QStringLiteral("HYPERLINK \"%1\"").arg(format.anchorHref());
        }
        if (key != openField) {
            closeField();
            if (!key.isEmpty()) {
                FOut += "{\\field{\\*\\fldinst {" + Escape(instruction) + "}}{\\fldrslt ";
                openField = key;
            }
        }
        if (format.boolProperty(Prop::FieldPlaceholder))
            continue;
        if (format.hasProperty(Prop::NoteRef) || format.boolProperty(Prop::NoteAutoNumber)) {
            WriteNoteMark(format, fragment.text());
            continue;
        }
        FOut += "{\\plain" + CharProps(format) + ' ' + Escape(fragment.text()) + '}';
    }
    closeField();
}

void TWriterRun::WriteNoteMark(const QTextCharFormat& format, const QString& text)
{
    const bool autoNumber = format.boolProperty(Prop::NoteAutoNumber);
    // The number is the reader's to count again; an author's mark is the text before this run.
    if (autoNumber)
        FOut += "{\\plain" + CharProps(format) + "\\chftn}";
    else if (!format.hasProperty(Prop::NoteRef))
        FOut += "{\\plain" + CharProps(format) + ' ' + Escape(text) + '}';
    const int note = format.intProperty(Prop::NoteRef);
    if (!format.hasProperty(Prop::NoteRef) || FInNote || note < 0 || note >= FDocument.NoteCount())
        return;
    FOut += "{\\footnote";
    if (FDocument.NoteKind(note) == TNoteKind::Endnote)
        FOut += "\\ftnalt";
    FOut += ' ';
    FInNote = true;
    WriteFrame(FDocument.Note(note).rootFrame(), 0, false);
    FInNote = false;
    FOut += "}";
}

QByteArray TWriterRun::NoteNumbering() const
{
    static const char* const formats[] = {"ar", "ruc", "rlc", "auc", "alc"};
    const auto format = [](const TNoteNumbering& numbering) {
        return formats[numbering.Format >= 0 && numbering.Format <= 4 ? numbering.Format : 0];
    };
    QByteArray out;
    if (FDocument.FootnoteNumbering != TNoteNumbering())
        out += Number("ftnstart", FDocument.FootnoteNumbering.Start) + "\\ftnn"
            + format(FDocument.FootnoteNumbering);
    if (FDocument.EndnoteNumbering != TNoteNumbering())
        out += Number("aftnstart", FDocument.EndnoteNumbering.Start) + "\\aftnn"
            + format(FDocument.EndnoteNumbering);
    return out;
}

void TWriterRun::WritePict(const QTextImageFormat& format, const QTextDocument* owner)
{
    QByteArray data = format.property(Prop::ImageData).toByteArray();
    QByteArray blip = format.stringProperty(Prop::ImageBlipType).toLatin1();
    const QImage image = owner->resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    if (blip.isEmpty())
        blip = "pngblip";
    if (data.isEmpty() && !image.isNull() && !format.boolProperty(Prop::ImagePlaceholder)) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        blip = "pngblip";
    }
    // A placeholder without data is written as one, so its size is kept.
    int width = PointsToTwips(format.width());
    int height = PointsToTwips(format.height());
    if (width <= 0 && !image.isNull())
        width = image.width() * 15;
    if (height <= 0 && !image.isNull())
        height = image.height() * 15;
    FOut += "{\\pict\\" + blip;
    // A metafile's extent is in hundredths of a millimetre, not the pixels of its raster.
    const bool metafile = blip.startsWith("wmetafile") || blip == "emfblip";
    if (!image.isNull() && !format.boolProperty(Prop::ImagePlaceholder) && !metafile) {
        FOut += Number("picw", image.width()) + Number("pich", image.height());
    } else {
        FOut += Number("picw", width * 2540 / 1440) + Number("pich", height * 2540 / 1440);
    }
    FOut += Number("picwgoal", width) + Number("pichgoal", height) + Hex(data) + "}";
}

void TWriterRun::WriteImage(const QTextImageFormat& format, const QTextDocument* owner)
{
    const QString link = format.stringProperty(Prop::ImageLinkFile);
    if (link.isEmpty()) {
        WritePict(format, owner);
        return;
    }
    QString path = link;
    path.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    const bool embed = FMode == TWriteObjectMode::wobRTF;
    FOut += "{\\field{\\*\\fldinst {INCLUDEPICTURE " + QByteArray(embed ? "" : "\\\\d ") + "\"" + Escape(path)
        + "\" \\\\* MERGEFORMATINET}}{\\fldrslt ";
    if (embed)
        WritePict(format, owner);
    FOut += "}}";
}

QByteArray TWriterRun::BorderWords(QTextFrameFormat::BorderStyle style, double width, const QColor& color)
{
    QByteArray out;
    switch (style) {
    case QTextFrameFormat::BorderStyle_Double:
        out += "\\brdrdb";
        break;
    case QTextFrameFormat::BorderStyle_Dotted:
        out += "\\brdrdot";
        break;
    case QTextFrameFormat::BorderStyle_Dashed:
        out += "\\brdrdash";
        break;
    default:
        out += "\\brdrs";
        break;
    }
    out += Number("brdrw", PointsToTwips(width));
    if (color.isValid())
        out += Number("brdrcf", ColorIndex(color));
    return out;
}

QByteArray TWriterRun::RowDef(QTextTable* table, int row, const std::vector<int>& bounds)
{
    const QTextTableFormat format = table->format();
    QByteArray out = "\\trowd";
    const int gap = format.hasProperty(Prop::TableGap) ? format.intProperty(Prop::TableGap)
                                                       : PointsToTwips(format.cellPadding());
    out += Number("trgaph", gap);
    out += Number("trleft", bounds.front());
    if (row < format.headerRowCount())
        out += "\\trhdr";
    if (format.alignment() & Qt::AlignHCenter)
        out += "\\trqc";
    else if (format.alignment() & Qt::AlignRight)
        out += "\\trqr";
    if (format.hasProperty(Prop::TableWidthUnit))
        out += Number("trftsWidth", format.intProperty(Prop::TableWidthUnit))
            + Number("trwWidth", format.intProperty(Prop::TableWidth));
    const int columns = table->columns();
    for (int c = 0; c < columns; ++c) {
        const QTextTableCell cell = table->cellAt(row, c);
        if (cell.row() == row && cell.format().hasProperty(Prop::RowHeight)) {
            out += Number("trrh", cell.format().intProperty(Prop::RowHeight));
            break;
        }
    }
    for (int c = 0; c < columns;) {
        const QTextTableCell cell = table->cellAt(row, c);
        const int span = std::max(1, cell.columnSpan());
        if (cell.row() != row)
            out += "\\clvmrg";
        else if (cell.rowSpan() > 1)
            out += "\\clvmgf";
        const QTextTableCellFormat cf = cell.format().toTableCellFormat();
        if (cf.verticalAlignment() == QTextCharFormat::AlignMiddle)
            out += "\\clvertalc";
        else if (cf.verticalAlignment() == QTextCharFormat::AlignBottom)
            out += "\\clvertalb";
        const auto flow = static_cast<TCellTextFlow>(cf.intProperty(Prop::CellTextFlow));
        if (flow == TCellTextFlow::TopToBottom)
            out += "\\cltxtbrl";
        else if (flow == TCellTextFlow::BottomToTop)
            out += "\\cltxbtlr";
        const struct {
            const char* Word;
            double Width;
            QTextFrameFormat::BorderStyle Style;
            QBrush Brush;
        } borders[] = {
            {"\\clbrdrt", cf.topBorder(), cf.topBorderStyle(), cf.topBorderBrush()},
            {"\\clbrdrl", cf.leftBorder(), cf.leftBorderStyle(), cf.leftBorderBrush()},
            {"\\clbrdrb", cf.bottomBorder(), cf.bottomBorderStyle(), cf.bottomBorderBrush()},
            {"\\clbrdrr", cf.rightBorder(), cf.rightBorderStyle(), cf.rightBorderBrush()},
        };
        for (const auto& border : borders) {
            if (border.Style == QTextFrameFormat::BorderStyle_None || border.Width <= 0)
                continue;
            const bool colored
                = border.Brush.style() != Qt::NoBrush && border.Brush.color() != QColor(Qt::black);
            out += border.Word
                + BorderWords(border.Style, border.Width, colored ? border.Brush.color() : QColor());
        }
        if (cf.background().style() != Qt::NoBrush)
            out += Number("clcbpat", ColorIndex(cf.background().color()));
        // Word's words for the top and left paddings are each other's.
        const struct {
            const char* Unit;
            const char* Word;
            int Property;
            int Default;
        } paddings[] = {
            {"clpadfl", "clpadl", QTextFormat::TableCellTopPadding, 0},
            {"clpadft", "clpadt", QTextFormat::TableCellLeftPadding, gap},
            {"clpadfb", "clpadb", QTextFormat::TableCellBottomPadding, 0},
            {"clpadfr", "clpadr", QTextFormat::TableCellRightPadding, gap},
        };
        for (const auto& padding : paddings) {
            if (!cf.hasProperty(padding.Property))
                continue;
            const int twips = PointsToTwips(cf.doubleProperty(padding.Property));
            if (twips != padding.Default)
                out += Number(padding.Unit, static_cast<int>(TWidthUnit::Twips))
                    + Number(padding.Word, twips);
        }
        if (cf.hasProperty(Prop::CellWidthUnit))
            out += Number("clftsWidth", cf.intProperty(Prop::CellWidthUnit))
                + Number("clwWidth", cf.intProperty(Prop::CellWidth));
        const int last = std::min(columns, cell.column() + span);
        out += Number("cellx", bounds[last]);
        c = last > c ? last : c + 1;
    }
    return out;
}

void TWriterRun::WriteTable(QTextTable* table, int level)
{
    const QTextTableFormat format = table->format();
    const QList<QTextLength> widths = format.columnWidthConstraints();
    const int columns = table->columns();
    const int textWidth = std::max(
        1440, FDocument.Header.PageWidth - FDocument.Header.LeftMargin - FDocument.Header.RightMargin);
    std::vector<int> bounds;
    int position = format.hasProperty(Prop::TableLeft) ? format.intProperty(Prop::TableLeft)
                                                       : PointsToTwips(format.leftMargin());
    bounds.push_back(position);
    for (int c = 0; c < columns; ++c) {
        int width = textWidth / std::max(1, columns);
        if (c < widths.size()) {
            const QTextLength& length = widths[c];
            if (length.type() == QTextLength::FixedLength)
                width = PointsToTwips(length.rawValue());
            else if (length.type() == QTextLength::PercentageLength)
                width = static_cast<int>(textWidth * length.rawValue() / 100);
        }
        position += std::max(20, width);
        bounds.push_back(position);
    }
    const char* cellEnd = level > 1 ? "\\nestcell" : "\\cell";
    for (int r = 0; r < table->rows(); ++r) {
        const QByteArray def = RowDef(table, r, bounds);
        if (level == 1)
            FOut += def + '\n';
        for (int c = 0; c < columns;) {
            const QTextTableCell cell = table->cellAt(r, c);
            const int span = std::max(1, cell.columnSpan());
            if (cell.row() != r) {
                FOut += "\\pard\\intbl" + Number("itap", level) + "\\plain " + cellEnd + '\n';
            } else {
                const QTextFrame::iterator begin = cell.begin();
                const QTextFrame::iterator end = cell.end();
                std::vector<QTextFrame::iterator> items;
                for (auto it = begin; it != end; ++it)
                    items.push_back(it);
                for (size_t i = 0; i < items.size(); ++i) {
                    const auto& it = items[i];
                    const bool last = i + 1 == items.size();
                    if (QTextTable* inner = qobject_cast<QTextTable*>(it.currentFrame())) {
                        WriteTable(inner, level + 1);
                    } else if (it.currentFrame()) {
                        FPendingBoxes.push_back(it.currentFrame());
                    } else {
                        const QTextBlock block = it.currentBlock();
                        const bool nextIsFrame = !last && items[i + 1].currentFrame();
                        if (!last && block.length() <= 1 && nextIsFrame && i == 0 && !block.textList())
                            continue;
                        WriteBlock(block, level, last ? cellEnd : "\\par");
                    }
                }
            }
            const int next = std::min(columns, cell.column() + span);
            c = next > c ? next : c + 1;
        }
        if (level == 1)
            FOut += def + "\\row\n";
        else
            FOut += "{\\*\\nesttableprops " + def + "\\nestrow}{\\nonesttables\\par}\n";
    }
}

void TWriterRun::WriteTextBox(QTextFrame* frame)
{
    const QTextFrameFormat format = frame->frameFormat();
    const int left = format.intProperty(Prop::ShapeLeft);
    const int top = format.intProperty(Prop::ShapeTop);
    const int width
        = format.width().type() == QTextLength::FixedLength ? PointsToTwips(format.width().rawValue()) : 2880;
    const int height = PointsToTwips(format.height().rawValue());
    FOut += "{\\shp{\\*\\shpinst" + Number("shpleft", left) + Number("shptop", top)
        + Number("shpright", left + width) + Number("shpbottom", top + height)
        + "\\shpwr3\\shpwrk0{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt ";
    std::vector<QTextFrame*> outer;
    outer.swap(FPendingBoxes);
    WriteFrame(frame, 0, false);
    FPendingBoxes.swap(outer);
    FOut += "}}}";
}

// The texts a section shows that differ from those the section written before it shows; the
// reader links the others to that one. Written after the section's set-up.
void TWriterRun::WriteHeadersAndFooters(int section)
{
    const struct {
        THeaderFooterKind Kind;
        const char* Word;
    } parts[] = {{THeaderFooterKind::Header, "header"}, {THeaderFooterKind::Footer, "footer"},
        {THeaderFooterKind::FirstHeader, "headerf"}, {THeaderFooterKind::FirstFooter, "footerf"},
        {THeaderFooterKind::EvenHeader, "headerl"}, {THeaderFooterKind::EvenFooter, "footerl"}};
    // A header's text boxes stay in it; the body's wait for their paragraph.
    std::vector<QTextFrame*> outer;
    outer.swap(FPendingBoxes);
    for (const auto& part : parts) {
        QTextDocument* text = FDocument.LinkedHeaderFooter(section, part.Kind);
        if (!text || (FLastSection >= 0 && text == FDocument.LinkedHeaderFooter(FLastSection, part.Kind)))
            continue;
        FOut += QByteArray("{\\") + part.Word + ' ';
        WriteFrame(text->rootFrame(), 0, false);
        FOut += "}\n";
    }
    FPendingBoxes.swap(outer);
    FLastSection = section;
}

// A later section's set-up, or a column break, before the paragraph or table that starts it.
void TWriterRun::WriteSectionStart(const QTextFormat& format)
{
    if (const std::optional<TSectionSetup> section = TSectionSetup::Of(format)) {
        static const char* const breaks[] = {"\\sbknone", "\\sbkcol", "\\sbkpage", "\\sbkeven", "\\sbkodd"};
        FOut += "\\sect\\sectd";
        FOut += breaks[static_cast<int>(section->Break)];
        FOut += Number("pgwsxn", section->Page.PageWidth) + Number("pghsxn", section->Page.PageHeight);
        FOut += Number("marglsxn", section->Page.LeftMargin) + Number("margrsxn", section->Page.RightMargin);
        FOut += Number("margtsxn", section->Page.TopMargin) + Number("margbsxn", section->Page.BottomMargin);
        FOut += Number("headery", section->Page.MarginHeader) + Number("footery", section->Page.MarginFooter);
        if (section->Page.Landscape)
            FOut += "\\lndscpsxn";
        if (section->TitlePage)
            FOut += "\\titlepg";
        FOut += ColumnWords(*section) + '\n';
        WriteHeadersAndFooters(section->Number);
    }
    if (format.boolProperty(Prop::ColumnBreakBefore))
        FOut += "\\column\n";
}

void TWriterRun::WriteFrame(QTextFrame* frame, int level, bool inCell)
{
    std::vector<QTextFrame::iterator> items;
    for (auto it = frame->begin(); !it.atEnd(); ++it)
        items.push_back(it);
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& it = items[i];
        if (QTextTable* table = qobject_cast<QTextTable*>(it.currentFrame())) {
            if (level == 0 && frame == FDocument.Body().rootFrame())
                WriteSectionStart(table->format());
            WriteTable(table, level + 1);
            continue;
        }
        if (it.currentFrame()) {
            FPendingBoxes.push_back(it.currentFrame());
            continue;
        }
        const QTextBlock block = it.currentBlock();
        const bool last = i + 1 == items.size();
        const bool nextIsFrame = !last && items[i + 1].currentFrame();
        const bool afterFrame = i > 0 && items[i - 1].currentFrame();
        const bool empty = block.length() <= 1 && !block.textList()
            && !(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            && !block.blockFormat().hasProperty(Prop::SectionBreak)
            && !block.blockFormat().hasProperty(Prop::ColumnBreakBefore);
        // Qt keeps a paragraph before and after every table and frame; those carry nothing.
        // One between two tables stays: it keeps them apart.
        if (empty && nextIsFrame && i == 0)
            continue;
        if (empty && last && afterFrame && FPendingBoxes.empty() && !inCell)
            continue;
        if (level == 0 && frame == FDocument.Body().rootFrame())
            WriteSectionStart(block.blockFormat());
        WriteBlock(block, level, "\\par");
    }
    if (!FPendingBoxes.empty()) {
        FOut += "\\pard\\plain ";
        for (QTextFrame* box : FPendingBoxes)
            WriteTextBox(box);
        FPendingBoxes.clear();
        FOut += "\\par\n";
    }
}

QByteArray TWriterRun::Lists()
{
    if (FListGroups.empty())
        return QByteArray();
    const auto hexByte
        = [](int value) { return "\\'" + QByteArray::number(value, 16).rightJustified(2, '0'); };
    QByteArray table = "{\\*\\listtable\n";
    QByteArray overrides = "{\\*\\listoverridetable\n";
    for (size_t i = 0; i < FListGroups.size(); ++i) {
        const TListGroup& group = FListGroups[i];
        const QTextListFormat any = group.Any->format();
        const QList<int> formats = any.property(Prop::ListLevelFormats).value<QList<int>>();
        const QList<int> starts = any.property(Prop::ListLevelStarts).value<QList<int>>();
        const int id = static_cast<int>(i) + 1;
        table += "{\\list\\listtemplateid" + QByteArray::number(id) + "\\listhybrid";
        for (int level = 0; level < 9; ++level) {
            int nfc = level < formats.size() ? formats[level] : 0;
            int start = level < starts.size() ? starts[level] : 1;
            int follow = 0;
            int align = 0;
            int left = 720 * (level + 1);
            int first = -360;
            QByteArray size;
            QString text = nfc == 23 ? QString(QChar(0x2022))
                                     : QString(QChar(static_cast<char16_t>(level))) + QLatin1Char('.');
            if (const QTextList* list = group.Levels[level]) {
                const QTextListFormat format = list->format();
                nfc = TListLabels::NumberFormat(format);
                start = format.hasProperty(Prop::ListStart) ? format.intProperty(Prop::ListStart) : 1;
                follow = format.intProperty(Prop::ListFollow);
                align = format.intProperty(Prop::ListAlign);
                text = TListLabels::LevelText(format).left(60);
                const QTextBlockFormat item = WithListIndent(list->item(0));
                left = PointsToTwips(item.leftMargin());
                first = PointsToTwips(item.textIndent());
                if (const qreal points = format.doubleProperty(Prop::ListLabelSize); points > 0)
                    size = Number("fs", qRound(points * 2));
            }
            QByteArray levelText;
            QByteArray numbers;
            for (qsizetype at = 0; at < text.size(); ++at) {
                const char16_t c = text.at(at).unicode();
                if (c < 9) {
                    levelText += hexByte(c);
                    numbers += hexByte(static_cast<int>(at) + 1);
                } else {
                    levelText += Escape(QString(QChar(c)));
                }
            }
            table += "{\\listlevel" + Number("levelnfc", nfc) + Number("levelnfcn", nfc)
                + Number("leveljc", align) + Number("leveljcn", align) + Number("levelfollow", follow)
                + Number("levelstartat", start) + "{\\leveltext" + hexByte(static_cast<int>(text.size()))
                + levelText + ";}{\\levelnumbers" + numbers + ";}" + Number("fi", first) + Number("li", left)
                + size + "}";
        }
        table += Number("listid", id) + "}\n";
        overrides
            += "{\\listoverride" + Number("listid", id) + "\\listoverridecount0" + Number("ls", id) + "}\n";
    }
    return table + "}\n" + overrides + "}\n";
}

QByteArray TWriterRun::Run()
{
    FFonts.append(FDocument.DefaultFont().family());
    Collect(FDocument.Body());
    for (const QTextDocument* text : FDocument.AllHeadersAndFooters())
        Collect(*text);
    for (int note = 0; note < FDocument.NoteCount(); ++note)
        Collect(FDocument.Note(note));

    // The body first: colours and fonts are only known once everything was seen.
    QByteArray body;
    const TPageHeader& header = FDocument.Header;
    const TPrintParameter& print = FDocument.PrintParameter;
    FOut += "\\sectd";
    FOut += Number("pgwsxn", header.PageWidth) + Number("pghsxn", header.PageHeight);
    FOut += Number("marglsxn", header.LeftMargin) + Number("margrsxn", header.RightMargin);
    FOut += Number("margtsxn", header.TopMargin) + Number("margbsxn", header.BottomMargin);
    FOut += Number("headery", header.MarginHeader) + Number("footery", header.MarginFooter);
    if (header.Landscape)
        FOut += "\\lndscpsxn";
    if (print.FirstPagePaperSource != 0)
        FOut += Number("binfsxn", print.FirstPagePaperSource);
    if (print.AllPagePaperSource != 0)
        FOut += Number("binsxn", print.AllPagePaperSource);
    if (FDocument.TitlePage())
        FOut += "\\titlepg";
    if (FDocument.FacingPages())
        FOut += "\\facingp";
    if (const auto first = FDocument.Body().rootFrame()->begin(); !first.atEnd()) {
        TSectionSetup columns;
        if (const QTextTable* table = qobject_cast<QTextTable*>(first.currentFrame()))
            columns.ReadColumns(table->format());
        else if (!first.currentFrame())
            columns.ReadColumns(first.currentBlock().blockFormat());
        FOut += ColumnWords(columns);
    }
    FOut += '\n';
    WriteHeadersAndFooters(0);
    WriteFrame(FDocument.Body().rootFrame(), 0, false);
    body.swap(FOut);

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < FFonts.size(); ++i) {
        const QString& name = FFonts[i];
        out += "{" + Number("f", static_cast<int>(i)) + "\\fnil\\fcharset0 " + Escape(name) + ";}";
    }
    out += "}\n{\\colortbl;";
    for (const QColor& color : FColors)
        out += Number("red", color.red()) + Number("green", color.green()) + Number("blue", color.blue())
            + ';';
    out += "}\n";
    out += Lists();
    for (const auto& [name, value] : FDocument.RTFVariables.Entries())
        out += "{\\*\\docvar {" + Escape(name) + "}{" + Escape(value) + "}}\n";
    out += Number("paperw", header.PageWidth) + Number("paperh", header.PageHeight);
    out += Number("margl", header.LeftMargin) + Number("margr", header.RightMargin);
    out += Number("margt", header.TopMargin) + Number("margb", header.BottomMargin);
    out += Number("deftab", header.DefaultTabstop);
    if (FDocument.SuppressSpaceAfterBreaks())
        out += "\\sprsspbf";
    out += NoteNumbering();
    if (header.Landscape)
        out += "\\landscape";
    out += '\n';
    out += body;
    out += "}\n";
    return out;
}

} // namespace

TRTFWriter::TRTFWriter(TWriteObjectMode mode) : FMode(mode)
{
}

QByteArray TRTFWriter::Write(const TReportDocument& document) const
{
    TWriterRun run(document, FMode);
    return run.Run();
}

void TRTFWriter::Write(const TReportDocument& document, QIODevice& device) const
{
    const QByteArray data = Write(document);
    if (device.write(data) != data.size())
        throw common::Exception(QStringLiteral("Cannot write the report: %1").arg(device.errorString()));
}

} // namespace vmr::reports
