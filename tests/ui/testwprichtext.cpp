#include "LineBreaks.h"
#include "TScriptedUserInterface.h"
#include "reports/layout/TPaginator.h"
#include "reports/layout/TabStops.h"
#include "reports/model/DocumentProperties.h"
#include "reports/model/TListLabels.h"
#include "reports/model/TSectionSetup.h"
#include "reports/render/TPageRenderer.h"
#include "reports/rtf/DocumentFiles.h"
#include "ui/TDlgTabStops.h"
#include "ui/TReportEditingCommands.h"
#include "ui/TRuler.h"
#include "ui/TTextObjectEditor.h"
#include "ui/TVmrRTFBase.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <memory>

using vmr::reports::TSectionSetup;
using vmr::ui::TTextObjectEditor;
using vmr::ui::TVmrRTFBase;

namespace {

// A shown editor with the report loaded, in a view mode.
std::unique_ptr<TVmrRTFBase> ShowReport(const QByteArray& rtf, int mode)
{
    auto editor = std::make_unique<TVmrRTFBase>();
    editor->Init(false);
    editor->resize(1000, 700);
    editor->ChangeReport([&](vmr::reports::TReportDocument& report) {
        QBuffer buffer;
        buffer.setData(rtf);
        buffer.open(QIODevice::ReadOnly);
        vmr::reports::LoadDocument(buffer, report, QStringLiteral("RTF"));
    });
    editor->SetViewMode(mode, 0);
    editor->show();
    editor->activateWindow();
    editor->setFocus();
    if (!QTest::qWaitForWindowExposed(editor.get()))
        qWarning("editor not exposed");
    return editor;
}

// The leftmost and rightmost dark pixels of the painted viewport between two rows; -1 if none.
std::pair<int, int> InkColumns(const QImage& image, int top, int bottom)
{
    int left = -1;
    int right = -1;
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                if (left < 0 || x < left)
                    left = x;
                right = std::max(right, x);
            }
    return {left, right};
}

// The rows of a paragraph in the viewport.
std::pair<int, int> BlockRows(TVmrRTFBase& editor, int blockNumber)
{
    const QTextBlock block = editor.document()->findBlockByNumber(blockNumber);
    const QRectF rect = editor.MapToViewport(editor.document()->documentLayout()->blockBoundingRect(block));
    return {qRound(rect.top()), qRound(rect.bottom())};
}

QImage Painted(TVmrRTFBase& editor)
{
    editor.viewport()->repaint();
    return editor.viewport()->grab().toImage();
}

// A black picture of pixels; a width or height of 0 leaves that size to the picture.
void InsertPicture(TVmrRTFBase& editor, int position, QSizeF points, QSize pixels = QSize(40, 40))
{
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::black);
    QTextImageFormat format;
    format.setName(vmr::reports::AddImageResource(*editor.document(), image));
    if (points.width() > 0)
        format.setWidth(points.width());
    if (points.height() > 0)
        format.setHeight(points.height());
    QTextCursor cursor(editor.document());
    cursor.setPosition(position);
    cursor.insertImage(format);
}

int PictureAt(TVmrRTFBase& editor)
{
    const QString text = editor.document()->toPlainText();
    return static_cast<int>(text.indexOf(QChar::ObjectReplacementCharacter));
}

QByteArray CorpusFile(const QString& name)
{
    QFile file(QStringLiteral(VELMORA_CORPUS_DIR "/rtf-public/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where each tab of the block's first line ends, in layout points from the text's left edge.
QList<qreal> TabEnds(const QTextBlock& block)
{
    QList<qreal> ends;
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return ends;
    const QTextLine line = layout->lineAt(0);
    const qreal left = block.document()->documentLayout()->blockBoundingRect(block).left();
    const qreal units = vmr::reports::UnitsPerPoint(*block.document());
    const QString content = block.text();
    for (int i = line.textStart(); i < line.textStart() + line.textLength(); ++i)
        if (content[i] == QLatin1Char('\t'))
            ends.append((left + line.cursorToX(i + 1)) / units);
    return ends;
}

// The widths of the tables of a text, in points, in the order they start.
QList<qreal> TableWidths(const QTextDocument& text)
{
    text.documentLayout()->documentSize();
    QList<qreal> widths;
    std::vector<QTextFrame*> frames{text.rootFrame()};
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        const QList<QTextFrame*> children = frame->childFrames();
        frames.insert(frames.end(), children.rbegin(), children.rend());
        if (qobject_cast<QTextTable*>(frame))
            widths.append(
                text.documentLayout()->frameBoundingRect(frame).width() / vmr::reports::UnitsPerPoint(text));
    }
    return widths;
}

// The block formats of a text, to see that they do not change.
QList<QTextBlockFormat> BlockFormats(const QTextDocument& text)
{
    QList<QTextBlockFormat> formats;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        formats.append(block.blockFormat());
    return formats;
}

} // namespace

class TestWPRichText : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<vmr::testing::TScriptedUserInterface> FUI;

private slots:
    void init() { FUI = std::make_unique<vmr::testing::TScriptedUserInterface>(); }
    void cleanup() { FUI.reset(); }

    void indentsTabsAndPicturesShowAtTrueSize_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("100") << 100;
        QTest::newRow("150") << 150;
        QTest::newRow("50") << 50;
    }

    // At zoom 100 an inch of the report is the screen's logical inch, and zoom scales it all.
    void indentsTabsAndPicturesShowAtTrueSize()
    {
        QFETCH(int, zoom);
        auto editor
            = ShowReport("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\paperw12240\\margl1440"
                         "\\margr1440\\f0\\fs24\\pard\\li0 MMMM\\par\\pard\\li1440 MMMM\\par"
                         "\\pard\\tab\\tab MMMM\\par\\pard\\par}",
                3);
        InsertPicture(*editor, editor->document()->lastBlock().position(), QSizeF(72, 36));
        editor->SetZoom(zoom);
        const double inch = editor->logicalDpiX() * zoom / 100.0;
        const QImage image = Painted(*editor);

        const auto [plainTop, plainBottom] = BlockRows(*editor, 0);
        const auto [indentTop, indentBottom] = BlockRows(*editor, 1);
        const auto [tabTop, tabBottom] = BlockRows(*editor, 2);
        const auto [pictureTop, pictureBottom] = BlockRows(*editor, 3);
        const int plain = InkColumns(image, plainTop, plainBottom).first;
        const int indented = InkColumns(image, indentTop, indentBottom).first;
        const int tabbed = InkColumns(image, tabTop, tabBottom).first;
        const auto picture = InkColumns(image, pictureTop, pictureBottom);
        QVERIFY(plain >= 0 && indented >= 0 && tabbed >= 0 && picture.first >= 0);
        QVERIFY2(std::abs(indented - plain - inch) <= 2,
            qPrintable(QStringLiteral("indent %1 px for an inch of %2").arg(indented - plain).arg(inch)));
        const double tabs = 2 * inch * editor->Report().Header.DefaultTabstop / 1440.0;
        QVERIFY2(std::abs(tabbed - plain - tabs) <= 2,
            qPrintable(QStringLiteral("two default tabs %1 px for %2").arg(tabbed - plain).arg(tabs)));
        QVERIFY2(std::abs(picture.second - picture.first + 1 - inch) <= 2,
            qPrintable(QStringLiteral("picture %1..%2 rows %3..%4 blocks %5")
                           .arg(picture.first)
                           .arg(picture.second)
                           .arg(pictureTop)
                           .arg(pictureBottom)
                           .arg(editor->document()->blockCount())));

        // The page margin shown left of the text scales too, and the ruler agrees.
        const int margin = editor->viewport()->geometry().left() - editor->frameWidth()
            + qRound(editor->MapToViewport(QPointF(0, 0)).x());
        QVERIFY(std::abs(margin - inch) <= 1);
        vmr::ui::TRuler ruler(*editor, editor.get());
        ruler.setGeometry(0, 0, editor->width(), 24);
        QVERIFY(std::abs(ruler.XOfPoints(72) - ruler.XOfPoints(0) - inch) <= 0.5);
        const double textLeft = editor->viewport()->mapTo(editor.get(), QPoint(plain, 0)).x();
        QVERIFY(std::abs(ruler.XOfPoints(0) - textLeft) <= 2);
    }

    void picturesShowAtTheirPrintedSize_data()
    {
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSizeF>("inches");
        QTest::newRow("sized") << QSizeF(72, 36) << QSize(40, 40) << QSizeF(1, 0.5);
        QTest::newRow("width only") << QSizeF(144, 0) << QSize(80, 40) << QSizeF(2, 1);
        QTest::newRow("height only") << QSizeF(0, 72) << QSize(80, 40) << QSizeF(2, 1);
        // Paper takes a picture's pixels as points when the report gives no size.
        QTest::newRow("no size") << QSizeF() << QSize(108, 36) << QSizeF(1.5, 0.5);
    }

    // The editor sizes pictures as the printed page does.
    void picturesShowAtTheirPrintedSize()
    {
        QFETCH(QSizeF, points);
        QFETCH(QSize, pixels);
        QFETCH(QSizeF, inches);
        auto editor = ShowReport("{\\rtf1\\ansi\\paperw12240\\margl1440\\margr1440\\pard\\par}", 0);
        InsertPicture(*editor, 0, points, pixels);
        const double inch = editor->logicalDpiX();
        const auto [top, bottom] = BlockRows(*editor, 0);
        const auto [left, right] = InkColumns(Painted(*editor), top, bottom);
        QVERIFY(left >= 0);
        QVERIFY2(std::abs(right - left + 1 - inches.width() * inch) <= 2,
            qPrintable(QStringLiteral("%1 px for %2 in").arg(right - left + 1).arg(inches.width())));
        QVERIFY2(std::abs(bottom - top - inches.height() * inch) <= 3,
            qPrintable(QStringLiteral("%1 rows for %2 in").arg(bottom - top).arg(inches.height())));
    }

    void clicksLandOnTheCharacterUnderTheMouse()
    {
        auto editor
            = ShowReport("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24\\pard\\li1440 "
                         "abcdefghij\\par}",
                3);
        editor->SetZoom(150);
        const QTextBlock block = editor->document()->firstBlock();
        const QTextLine line = block.layout()->lineAt(0);
        const QPointF origin = editor->document()->documentLayout()->blockBoundingRect(block).topLeft();
        // Halfway between "e" and "f", in the layout, then on the screen.
        const qreal x = origin.x() + (line.cursorToX(4) + line.cursorToX(6)) / 2;
        const QPointF at = editor->MapToViewport(QPointF(x, origin.y() + line.height() / 2));
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, at.toPoint());
        QCOMPARE(editor->textCursor().position(), 5);
    }

    void caretStaysInViewAtAnyZoom_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("150") << 150;
        QTest::newRow("40") << 40;
    }

    void caretStaysInViewAtAnyZoom()
    {
        QFETCH(int, zoom);
        QByteArray rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 ");
        for (int i = 0; i < 300; ++i)
            rtf += "Line " + QByteArray::number(i) + "\\par ";
        auto editor = ShowReport(rtf + "Last}", 3);
        editor->SetZoom(zoom);
        QTest::keyClick(editor.get(), Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(editor->viewport()->rect().contains(editor->CaretRect()));
        QCOMPARE(editor->CursorAt(editor->CaretRect().center()).block().text(), QStringLiteral("Last"));
        QTest::keyClick(editor.get(), Qt::Key_Home, Qt::ControlModifier);
        QTRY_VERIFY(editor->viewport()->rect().contains(editor->CaretRect()));
        QCOMPARE(editor->verticalScrollBar()->value(), 0);
        // Page Down goes a screen on, Page Up back.
        const qreal linesShown = editor->viewport()->height() / qreal(editor->CaretRect().height());
        QTest::keyClick(editor.get(), Qt::Key_PageDown);
        QTRY_VERIFY(editor->viewport()->rect().contains(editor->CaretRect()));
        const int line = editor->textCursor().blockNumber();
        QVERIFY2(line >= linesShown * 0.7 && line <= linesShown * 1.3,
            qPrintable(QStringLiteral("line %1 after Page Down, %2 lines shown").arg(line).arg(linesShown)));
        QTest::keyClick(editor.get(), Qt::Key_PageUp);
        QTRY_COMPARE(editor->textCursor().blockNumber(), 0);
    }

    void pageMarginsScrollWithTheText_data()
    {
        QTest::addColumn<int>("zoom");
        QTest::newRow("100") << 100;
        QTest::newRow("150") << 150;
    }

    void pageMarginsScrollWithTheText()
    {
        QFETCH(int, zoom);
        // Two inches above the text, one below.
        QByteArray rtf(
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\margt2880\\margb1440\\f0\\fs24 ");
        for (int i = 0; i < 300; ++i)
            rtf += "Line " + QByteArray::number(i) + "\\par ";
        auto editor = ShowReport(rtf + "Last}", 3);
        editor->SetZoom(zoom);
        const qreal perInch = editor->PixelsPerInch(); // the zoom included
        // No band stays fixed above the text: the viewport starts at the frame.
        QCOMPARE(editor->viewport()->y(), editor->frameWidth());
        QVERIFY(qAbs(BlockRows(*editor, 0).first - 2 * perInch) <= 2);

        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(editor.get(), Qt::Key_PageDown);
            QTRY_VERIFY(editor->viewport()->rect().contains(editor->CaretRect()));
        }
        QVERIFY(BlockRows(*editor, 0).first < 0);

        // At the end the bottom margin shows below the last line.
        editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum());
        const int lastBottom = BlockRows(*editor, editor->document()->blockCount() - 1).second;
        QVERIFY2(qAbs(editor->viewport()->height() - lastBottom - perInch) <= 3,
            qPrintable(QStringLiteral("%1 / %2").arg(lastBottom).arg(editor->viewport()->height())));
    }

    void objectsAreSelectedResizedMovedAndDeletedInModeFive()
    {
        auto editor = ShowReport(
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 Before after\\par End\\par}", 5);
        InsertPicture(*editor, 6, QSizeF(72, 36));
        TTextObjectEditor& objects = editor->Objects();
        auto pictureCenter = [&] { return editor->MapToViewport(objects.SelectedRect()).center().toPoint(); };

        QVERIFY(objects.SelectAt(editor->MapToViewport(QPointF(1, 1))) == false);
        const QTextBlock first = editor->document()->firstBlock();
        const QTextLine line = first.layout()->lineAt(0);
        const QPointF pictureAt
            = editor->MapToViewport(QPointF(line.cursorToX(6) + 36, line.y() + line.ascent() - 18));
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, pictureAt.toPoint());
        QCOMPARE(objects.SelectedKind(), TTextObjectEditor::TKind::Picture);
        QCOMPARE(objects.SelectedPosition(), 6);

        // A corner handle keeps the ratio; the right edge changes the width alone.
        const qreal scale = editor->PixelsPerPoint();
        QPoint corner = editor->MapToViewport(objects.SelectedRect()).bottomRight().toPoint();
        QTest::mousePress(editor->viewport(), Qt::LeftButton, {}, corner);
        QTest::mouseMove(editor->viewport(), corner + QPoint(qRound(36 * scale), 0));
        QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {}, corner + QPoint(qRound(36 * scale), 0));
        QVERIFY(std::abs(objects.SelectedSize().width() - 108) <= 1);
        QVERIFY(std::abs(objects.SelectedSize().height() - 54) <= 1);
        const QRectF shown = editor->MapToViewport(objects.SelectedRect());
        const QPoint edge(qRound(shown.right()), qRound(shown.center().y()));
        QTest::mousePress(editor->viewport(), Qt::LeftButton, {}, edge);
        QTest::mouseMove(editor->viewport(), edge - QPoint(qRound(54 * scale), 0));
        QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {}, edge - QPoint(qRound(54 * scale), 0));
        QVERIFY(std::abs(objects.SelectedSize().width() - 54) <= 1);
        QVERIFY(std::abs(objects.SelectedSize().height() - 54) <= 1);
        // Shift with an edge keeps the ratio as well; Shift and an arrow key grows by 1/16 inch.
        const QRectF square = editor->MapToViewport(objects.SelectedRect());
        const QPoint bottom(qRound(square.center().x()), qRound(square.bottom()));
        QTest::mousePress(editor->viewport(), Qt::LeftButton, Qt::ShiftModifier, bottom);
        QTest::mouseMove(editor->viewport(), bottom + QPoint(0, qRound(18 * scale)));
        QTest::mouseRelease(
            editor->viewport(), Qt::LeftButton, Qt::ShiftModifier, bottom + QPoint(0, qRound(18 * scale)));
        QVERIFY(std::abs(objects.SelectedSize().width() - 72) <= 1);
        QTest::keyClick(editor.get(), Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(std::abs(objects.SelectedSize().width() - 76.5) <= 1);
        QVERIFY(editor->Report().Modified());

        // Dragged onto the next paragraph, then moved back with the keys.
        const QTextBlock last = editor->document()->lastBlock();
        const QPointF endAt = editor->MapToViewport(
            editor->document()->documentLayout()->blockBoundingRect(last).topLeft() + QPointF(1, 4));
        const QPoint from = pictureCenter();
        QTest::mousePress(editor->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(editor->viewport(), endAt.toPoint());
        QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {}, endAt.toPoint());
        QCOMPARE(editor->document()->toPlainText(),
            QStringLiteral("Before after\n%1End").arg(QChar(QChar::ObjectReplacementCharacter)));
        QCOMPARE(objects.SelectedKind(), TTextObjectEditor::TKind::Picture);
        QTest::keyClick(editor.get(), Qt::Key_Right);
        QCOMPARE(PictureAt(*editor), 14);
        QTest::keyClick(editor.get(), Qt::Key_Up);
        QCOMPARE(PictureAt(*editor), 0);
        QVERIFY(std::abs(objects.SelectedSize().width() - 76.5) <= 1);

        QTest::keyClick(editor.get(), Qt::Key_Delete);
        QCOMPARE(PictureAt(*editor), -1);
        QCOMPARE(objects.SelectedKind(), TTextObjectEditor::TKind::None);
        QCOMPARE(editor->document()->toPlainText(), QStringLiteral("Before after\nEnd"));
    }

    void otherModesDoNotSelectObjects_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("3") << 3;
        QTest::newRow("4") << 4;
        QTest::newRow("0") << 0;
    }

    void otherModesDoNotSelectObjects()
    {
        QFETCH(int, mode);
        auto editor
            = ShowReport("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 ab\\par}", mode);
        InsertPicture(*editor, 1, QSizeF(72, 36));
        const QTextBlock first = editor->document()->firstBlock();
        const QTextLine line = first.layout()->lineAt(0);
        const QPoint at
            = editor->MapToViewport(QPointF(line.cursorToX(1) + 36, line.y() + line.ascent() - 18)).toPoint();
        QTest::mousePress(editor->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseMove(editor->viewport(), at + QPoint(200, 0));
        QTest::mouseRelease(editor->viewport(), Qt::LeftButton, {}, at + QPoint(200, 0));
        QVERIFY(!editor->Objects().HasSelection());
        QCOMPARE(PictureAt(*editor), 1);
        QCOMPARE(editor->document()->toPlainText().size(), 3);
    }

    void textBoxOpensForEditingOnDoubleClick()
    {
        auto editor
            = ShowReport("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 Body\\par}", 5);
        bool handled = false;
        editor->ExecuteCommand(214, handled);
        QVERIFY(handled);
        QTextFrame* box = editor->document()->rootFrame()->childFrames().value(0);
        QVERIFY(box && box->frameFormat().boolProperty(vmr::reports::Prop::TextBox));
        const QRectF rect = editor->document()->documentLayout()->frameBoundingRect(box);
        const QPoint inside = editor->MapToViewport(rect).center().toPoint();

        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, inside);
        QCOMPARE(editor->Objects().SelectedKind(), TTextObjectEditor::TKind::TextBox);
        QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, inside);
        QVERIFY(!editor->Objects().HasSelection());
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("(Double-Click to edit)"));
        QTest::keyClicks(editor.get(), QStringLiteral("Seen"));
        QTextCursor text(editor->document());
        text.setPosition(box->firstPosition());
        text.setPosition(box->lastPosition(), QTextCursor::KeepAnchor);
        QCOMPARE(text.selectedText(), QStringLiteral("Seen"));

        // A click inside the box being edited stays in its text; the box can be resized and deleted.
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, inside);
        QVERIFY(!editor->Objects().HasSelection());
        QTest::mouseClick(
            editor->viewport(), Qt::LeftButton, {}, QPoint(2, editor->viewport()->height() - 4));
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, inside);
        QCOMPARE(editor->Objects().SelectedKind(), TTextObjectEditor::TKind::TextBox);
        QTest::keyClick(editor.get(), Qt::Key_Down, Qt::ShiftModifier);
        QVERIFY(std::abs(box->frameFormat().height().rawValue() - 76.5) <= 0.01);
        // The box shows at the size it prints.
        const auto laidSize = [](const QTextDocument& text, QTextFrame* frame) {
            return text.documentLayout()->frameBoundingRect(frame).size() / vmr::reports::UnitsPerPoint(text);
        };
        QTRY_VERIFY(std::abs(laidSize(*editor->document(), box).height() - 76.5) <= 4);
        const vmr::reports::TPaginator pages(editor->Report());
        const QTextDocument& printed = *pages.Page(1).Body();
        QTextFrame* printedBox = printed.rootFrame()->childFrames().value(0);
        QVERIFY(printedBox);
        const QSizeF shown = laidSize(*editor->document(), box);
        const QSizeF onPaper = laidSize(printed, printedBox);
        QVERIFY2(std::abs(shown.width() - onPaper.width()) <= 0.5
                && std::abs(shown.height() - onPaper.height()) <= 0.5,
            qPrintable(QStringLiteral("shown %1 x %2 pt, printed %3 x %4 pt")
                           .arg(shown.width())
                           .arg(shown.height())
                           .arg(onPaper.width())
                           .arg(onPaper.height())));
        QTest::keyClick(editor.get(), Qt::Key_Delete);
        QVERIFY(editor->document()->rootFrame()->childFrames().isEmpty());
        QVERIFY(editor->document()->toPlainText().contains(QStringLiteral("Body")));
    }

    // The editor's own layout of a report places tabs and tables as its printed page does.
    void tabsAndTablesLineUpWithThePrintedPage_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file : {"rtfpipe__phprtflite_tables.rtf", "rtfpipe__rtf2xml_toc.rtf",
                 "tika__testRTFVarious.rtf", "rtfjs__sample.rtf"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }

    void tabsAndTablesLineUpWithThePrintedPage()
    {
        QFETCH(QString, file);
        const QByteArray rtf = CorpusFile(file);
        if (rtf.isEmpty())
            QSKIP("corpus not found");
        auto editor = ShowReport(rtf, 3);
        vmr::reports::TLayoutOptions options;
        options.LeaveOutHidden = false;
        const vmr::reports::TPaginator pages(editor->Report(), options);
        const QTextDocument& printed = *pages.Page(1).Body();
        const QTextDocument& shown = *editor->document();

        int tabs = 0;
        QTextBlock other = printed.begin();
        for (QTextBlock block = shown.begin(); block.isValid() && other.isValid();
             block = block.next(), other = other.next()) {
            if (block.textList() || block.text() != other.text())
                continue;
            const QList<qreal> here = TabEnds(block);
            const QList<qreal> there = TabEnds(other);
            QCOMPARE(here.size(), there.size());
            for (qsizetype i = 0; i < here.size(); ++i, ++tabs)
                QVERIFY2(std::abs(here[i] - there[i]) <= 0.5,
                    qPrintable(QStringLiteral("tab %1 of \"%2\": %3 pt shown, %4 pt printed")
                                   .arg(i)
                                   .arg(block.text().left(30))
                                   .arg(here[i])
                                   .arg(there[i])));
        }
        const QList<qreal> shownTables = TableWidths(shown);
        const QList<qreal> printedTables = TableWidths(printed);
        QCOMPARE(shownTables.size(), printedTables.size());
        for (qsizetype i = 0; i < shownTables.size(); ++i)
            QVERIFY2(std::abs(shownTables[i] - printedTables[i]) <= 0.5,
                qPrintable(QStringLiteral("table %1: %2 pt shown, %3 pt printed")
                               .arg(i)
                               .arg(shownTables[i])
                               .arg(printedTables[i])));
        QVERIFY(tabs + shownTables.size() > 0);
    }

    // The editor breaks every paragraph into the lines it prints with, at any zoom: reports
    // with lists, tables, tab stops, several fonts and a section in columns.
    void linesBreakWhereThePageBreaksThem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("zoom");
        const QString corpus = QStringLiteral(VELMORA_CORPUS_DIR "/rtf-public/");
        const QString data = QStringLiteral(VELMORA_TEST_DATA "/reports/plain/");
        for (const int zoom : {100, 150})
            for (const QString& path : {data + QLatin1String("referral.rtf"),
                     data + QLatin1String("labs.rtf"), corpus + QLatin1String("rtfjs__HOMEAUDIOMETER.RTF"),
                     corpus + QLatin1String("rtfpipe__Issue33.rtf"),
                     corpus + QLatin1String("rtfpipe__Issue52.rtf"),
                     corpus + QLatin1String("tika__testRTFListMicrosoftWord.rtf"),
                     corpus + QLatin1String("tika__testRTFTIKA_2899.rtf")})
                QTest::addRow("%s at %d%%", qPrintable(QFileInfo(path).fileName()), zoom) << path << zoom;
    }

    void linesBreakWhereThePageBreaksThem()
    {
        QFETCH(QString, path);
        QFETCH(int, zoom);
        const QByteArray rtf = FileBytes(path);
        if (rtf.isEmpty())
            QSKIP("file not found");
        auto editor = ShowReport(rtf, 3);
        editor->SetZoom(zoom);
        const vmr::reports::TPaginator pages(editor->Report());
        const vmr::testing::TLineBreakMatch match = vmr::testing::CompareLineBreaks(
            vmr::testing::ParagraphLines(*editor->document()), vmr::testing::ParagraphLines(pages));
        QVERIFY(match.Paragraphs > 5);
        QVERIFY2(match.Equal == match.Paragraphs,
            qPrintable(QStringLiteral("%1 of %2 paragraphs break as printed; shown | printed:\n")
                           .arg(match.Equal)
                           .arg(match.Paragraphs)
                + match.Differences.join(QLatin1Char('\n'))));
    }

    // A report asking for pages of space after each of more than a thousand paragraphs, more
    // room than one layout holds, opens and can be scrolled to its end; its lines break as printed
    // and it saves the space it asks for.
    void reportAskingForPagesOfSpaceOpens()
    {
        const QByteArray rtf
            = FileBytes(QStringLiteral(VELMORA_TEST_DATA "/reports/fuzz/tall-spacing-then-row-height.rtf"));
        QVERIFY(!rtf.isEmpty());
        auto editor = ShowReport(rtf, 3);
        QTest::keyClick(editor.get(), Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(editor->viewport()->rect().contains(editor->CaretRect()));
        QTest::qWait(200);
        const vmr::reports::TPaginator pages(editor->Report());
        const vmr::testing::TLineBreakMatch match = vmr::testing::CompareLineBreaks(
            vmr::testing::ParagraphLines(*editor->document()), vmr::testing::ParagraphLines(pages));
        QCOMPARE(match.Equal, match.Paragraphs);
        editor->UseReportInPoints([](vmr::reports::TReportDocument& report) {
            QCOMPARE(report.Body().firstBlock().blockFormat().bottomMargin(), 1584.0);
        });
    }

    // A tab stop, an exact line height and a table's columns at the size the report gives them.
    void lengthsShowAtTheReportsSize()
    {
        auto editor
            = ShowReport("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\paperw12240\\margl1440"
                         "\\margr1440\\f0\\fs20\\pard\\li720\\tx2880 a\\tab b\\par"
                         "\\pard\\sl-480\\slmult0 exact\\line exact\\par"
                         "\\trowd\\trgaph0\\cellx2880\\cellx5760\\pard\\intbl A\\cell B\\cell\\row"
                         "\\pard\\par}",
                3);
        const QTextDocument& text = *editor->document();
        const QList<qreal> ends = TabEnds(text.findBlockByNumber(0));
        QCOMPARE(ends.size(), 1);
        QVERIFY2(std::abs(ends[0] - 144) <= 0.5, qPrintable(QString::number(ends[0])));
        const QTextLayout* exact = text.findBlockByNumber(1).layout();
        QCOMPARE(exact->lineCount(), 2);
        const qreal height
            = (exact->lineAt(1).y() - exact->lineAt(0).y()) / vmr::reports::UnitsPerPoint(text);
        QVERIFY2(std::abs(height - 24) <= 0.5, qPrintable(QString::number(height)));
        const QList<qreal> tables = TableWidths(text);
        QCOMPARE(tables.size(), 1);
        QVERIFY2(std::abs(tables[0] - 288) <= 2, qPrintable(QString::number(tables[0])));
    }

    void savedReportIsTheLoadedOne_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file : {"rtfpipe__phprtflite_tables.rtf", "rtfpipe__rtf2xml_toc.rtf",
                 "tika__testRTFVarious.rtf", "tika__testRTFTIKA_2899.rtf", "rtfpipe__Issue46.rtf"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }

    // Loaded into the editor and saved without edits, a report is written as it was read and its
    // pages are the ones of the report as read; saving is not an edit, and the editor keeps
    // showing the report as before.
    void savedReportIsTheLoadedOne()
    {
        QFETCH(QString, file);
        const QByteArray rtf = CorpusFile(file);
        if (rtf.isEmpty())
            QSKIP("corpus not found");
        QTemporaryDir dir;
        vmr::reports::TReportDocument read;
        QBuffer buffer;
        buffer.setData(rtf);
        buffer.open(QIODevice::ReadOnly);
        vmr::reports::LoadDocument(buffer, read, QStringLiteral("RTF"));
        vmr::reports::SaveDocumentFile(
            dir.filePath(QStringLiteral("read.rtf")), read, vmr::reports::TDocumentFormat::RTF);

        auto editor = ShowReport(rtf, 3);
        const QList<QTextBlockFormat> shown = BlockFormats(*editor->document());
        const vmr::reports::TPaginator readPages(read);
        const vmr::reports::TPaginator editorPages(editor->Report());
        QCOMPARE(editorPages.PageCount(), readPages.PageCount());
        const vmr::reports::TPageRenderer readRenderer(readPages);
        const vmr::reports::TPageRenderer editorRenderer(editorPages);
        for (int page = 1; page <= readPages.PageCount(); ++page)
            QVERIFY2(editorRenderer.PageImage(page, 48) == readRenderer.PageImage(page, 48),
                qPrintable(QStringLiteral("page %1").arg(page)));
        editor->SaveAs(dir.filePath(QStringLiteral("edited.rtf")), 0, QString());
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("edited.rtf"))),
            FileBytes(dir.filePath(QStringLiteral("read.rtf"))));
        QVERIFY(!editor->Report().Modified());
        QCOMPARE(editor->document()->availableUndoSteps(), 0);
        QVERIFY(BlockFormats(*editor->document()) == shown);
    }

    // A stop set through the dialog is where the user asked, on screen and in the saved report,
    // whatever the paragraph's indent; and an edit after it undoes in one step.
    void tabStopSetThroughTheDialogLandsWhereAsked()
    {
        auto editor
            = ShowReport("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\paperw12240\\margl1440"
                         "\\margr1440\\f0\\fs20\\pard\\li720 a\\tab b\\par}",
                3);
        editor->setTextCursor(QTextCursor(editor->document()));
        QTimer::singleShot(0, editor.get(), [] {
            auto* dialog = qobject_cast<vmr::ui::TDlgTabStops*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->AddTab(2.5, QTextOption::LeftTab);
            dialog->accept();
        });
        QVERIFY(vmr::ui::TDlgTabStops::Execute(*editor, 720));
        QCoreApplication::processEvents();
        const QTextBlock block = editor->document()->firstBlock();
        const QList<qreal> ends = TabEnds(block);
        QCOMPARE(ends.size(), 1);
        QVERIFY2(std::abs(ends[0] - 180) <= 0.5, qPrintable(QString::number(ends[0])));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tab.rtf"));
        editor->SaveAs(path, 0, QString());
        vmr::reports::TReportDocument saved;
        vmr::reports::LoadDocumentFile(path, saved, QStringLiteral("RTF"));
        const QList<QTextOption::Tab> stops = saved.Body().firstBlock().blockFormat().tabPositions();
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops[0].position, 180.0);

        editor->document()->undo();
        QCoreApplication::processEvents();
        QVERIFY(vmr::reports::BlockFormatInPoints(editor->document()->firstBlock().blockFormat())
                    .tabPositions()
                    .isEmpty());
    }

    // A table inserted with its lengths in points, and a copy of it pasted, show at true size and
    // save as inserted.
    void lengthsSetInPointsComeToTrueSize()
    {
        auto editor
            = ShowReport("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\paperw12240\\margl1440"
                         "\\margr1440\\f0\\fs20\\pard a\\par}",
                3);
        QTextCursor cursor(editor->document());
        cursor.movePosition(QTextCursor::End);
        QTextTableFormat format;
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        format.setColumnWidthConstraints(
            {QTextLength(QTextLength::FixedLength, 144), QTextLength(QTextLength::FixedLength, 144)});
        cursor.insertTable(1, 2, format)->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("A"));
        QCoreApplication::processEvents();
        editor->selectAll();
        editor->copy();
        QTextCursor end(editor->document());
        end.movePosition(QTextCursor::End);
        editor->setTextCursor(end);
        editor->paste();
        QCoreApplication::processEvents();
        const QList<qreal> tables = TableWidths(*editor->document());
        QCOMPARE(tables.size(), 2);
        for (const qreal width : tables)
            QVERIFY2(std::abs(width - 288) <= 0.5, qPrintable(QString::number(width)));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tables.rtf"));
        editor->SaveAs(path, 0, QString());
        vmr::reports::TReportDocument saved;
        vmr::reports::LoadDocumentFile(path, saved, QStringLiteral("RTF"));
        QCOMPARE(TableWidths(saved.Body()).size(), 2);
        for (QTextFrame* frame : saved.Body().rootFrame()->childFrames())
            for (const QTextLength& width :
                qobject_cast<QTextTable*>(frame)->format().columnWidthConstraints())
                QCOMPARE(width.rawValue(), 144.0);
    }

    // A typed tab goes to the report's next default stop, measured from the margin, and one
    // undo takes it back, leaving the step to redo.
    void typedTabGoesToTheDefaultStopAndUndoesInOneStep()
    {
        auto editor
            = ShowReport("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\paperw12240\\margl1440"
                         "\\margr1440\\deftab720\\f0\\fs20\\pard\\li720 ab\\par}",
                3);
        QTextCursor cursor(editor->document());
        cursor.setPosition(1);
        editor->setTextCursor(cursor);
        QTest::keyClick(editor.get(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(editor->document()->firstBlock().text(), QStringLiteral("a\tb"));
        const QList<qreal> ends = TabEnds(editor->document()->firstBlock());
        QCOMPARE(ends.size(), 1);
        QVERIFY2(std::abs(ends[0] - 72) <= 0.5, qPrintable(QString::number(ends[0])));

        editor->undo();
        QCoreApplication::processEvents();
        QCOMPARE(editor->document()->firstBlock().text(), QStringLiteral("ab"));
        QVERIFY(editor->document()->isRedoAvailable());
        editor->redo();
        QCoreApplication::processEvents();
        QCOMPARE(TabEnds(editor->document()->firstBlock()), ends);
    }

    void enterDoesNotStartTheSectionOrPageAgain()
    {
        auto editor = ShowReport("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard one\\par\\sect"
                                 "\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\cols2\\pard two\\par"
                                 "\\pard\\pagebb three\\par}",
            3);
        const auto starts = [&] {
            int sections = 0;
            int breaks = 0;
            for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next()) {
                sections += TSectionSetup::Of(block.blockFormat()).has_value();
                breaks += (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
            }
            return std::make_pair(sections, breaks);
        };
        const auto before = starts();
        QCOMPARE(before.first, 1);
        for (const QString& word : {QStringLiteral("two"), QStringLiteral("three")}) {
            QTextCursor cursor = editor->document()->find(word);
            cursor.clearSelection();
            editor->setTextCursor(cursor);
            QTest::keyClick(editor.get(), Qt::Key_Return);
            QTest::keyClicks(editor.get(), QStringLiteral("new"));
        }
        QCOMPARE(editor->document()->blockCount(), 5);
        QCOMPARE(starts(), before);
        QVERIFY(TSectionSetup::Of(editor->document()->findBlockByNumber(1).blockFormat()));
    }

    void listMadeInTheEditorKeepsItsIndentAndLabels_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("bullets") << QStringLiteral("bullets")
                                 << QStringList{QStringLiteral("\u2022\t"), QStringLiteral("\u2022\t")};
        QTest::newRow("numbers") << QStringLiteral("numbers")
                                 << QStringList{QStringLiteral("1.\t"), QStringLiteral("2.\t")};
        // A Qt list as pasted text brings it: indented by Qt, not by the paragraph.
        QTest::newRow("qt indent") << QStringLiteral("qt")
                                   << QStringList{QStringLiteral("\u2022\t"), QStringLiteral("\u2022\t")};
    }

    // A list made in the editor saves and reads back with its labels and its indents, and the
    // printed page hangs the label in the indent with the text at the left indent.
    void listMadeInTheEditorKeepsItsIndentAndLabels()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, labels);
        auto editor = ShowReport("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20"
                                 "\\pard one\\par two\\par after}",
            3);
        QTextCursor cursor(editor->document());
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        if (command == QLatin1String("bullets")) {
            editor->Commands().Bullets();
        } else if (command == QLatin1String("numbers")) {
            QVERIFY(editor->Commands().ExecuteCommand(416));
        } else {
            QTextListFormat list;
            list.setStyle(QTextListFormat::ListDisc);
            list.setIndent(1);
            cursor.createList(list);
        }
        // In points: the editor keeps paragraph indents so.
        const QTextBlockFormat made = editor->document()->firstBlock().blockFormat();
        const bool qtList = command == QLatin1String("qt");
        const qreal qtIndent = vmr::reports::IndentWidthInPoints(*editor->document());
        const qreal left = qtList ? qtIndent : made.leftMargin();
        const qreal first = qtList ? -std::min<qreal>(qtIndent, 18) : made.textIndent();
        QVERIFY(left > 0 && first < 0);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.rtf"));
        editor->SaveAs(path, 0, QString());
        vmr::reports::TReportDocument read;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        vmr::reports::LoadDocument(file, read, QStringLiteral("RTF"));
        vmr::reports::TListLabels numbering;
        QTextBlock block = read.Body().begin();
        for (int item = 0; item < 2; ++item, block = block.next()) {
            QVERIFY(block.textList());
            QCOMPARE(block.textList()->format().indent(), 0);
            QCOMPARE(numbering.Next(block), labels[item]);
            QCOMPARE(block.blockFormat().leftMargin(), left);
            QCOMPARE(block.blockFormat().textIndent(), first);
        }
        QVERIFY(!block.textList());

        const vmr::reports::TPaginator pages(read);
        const QTextBlock printed = pages.Page(1).Body()->firstBlock();
        QVERIFY(printed.text().startsWith(labels[0] + QLatin1String("one")));
        pages.Page(1).Body()->documentLayout()->documentSize();
        const QTextLine line = printed.layout()->lineAt(0);
        const qreal textStart = (pages.Page(1).Body()->documentLayout()->blockBoundingRect(printed).left()
                                    + line.cursorToX(static_cast<int>(labels[0].size())))
            / vmr::reports::TPaginator::UnitsPerPoint;
        QVERIFY2(std::abs(textStart - left) <= 0.5, qPrintable(QString::number(textStart)));
    }

    void pageShowsWhatPrintsLeftOfTheText_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file : {"rtfjs__wmf-and-emf.rtf", "rtfjs__sample.rtf"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }

    // A table that starts left of the margin shows its left border where it prints, in the page
    // margin left of the text. VELMORA_EDITOR_PNG names a folder to keep the pictures in.
    void pageShowsWhatPrintsLeftOfTheText()
    {
        QFETCH(QString, file);
        const QByteArray rtf = CorpusFile(file);
        if (rtf.isEmpty())
            QSKIP("corpus not found");
        auto editor = ShowReport(rtf, 3);
        const QImage painted = Painted(*editor);
        if (const QString folder = qEnvironmentVariable("VELMORA_EDITOR_PNG"); !folder.isEmpty())
            editor->grab().save(
                QDir(folder).filePath(QFileInfo(file).completeBaseName() + QLatin1String(".png")));
        QTextDocument& text = *editor->document();
        QTextTable* table = nullptr;
        for (QTextFrame* frame : text.rootFrame()->childFrames())
            if ((table = qobject_cast<QTextTable*>(frame)))
                break;
        QVERIFY(table);
        const int offset = table->format().intProperty(vmr::reports::Prop::TableLeft);
        QVERIFY(offset < 0);
        const QRectF rows = editor->MapToViewport(text.documentLayout()->frameBoundingRect(table));
        const qreal printed
            = editor
                  ->MapToViewport(
                      QPointF(vmr::reports::TwipsToPoints(offset) * vmr::reports::UnitsPerPoint(text), 0))
                  .x();
        QVERIFY(printed > 0);
        const int inkLeft = InkColumns(painted, qRound(rows.top()) + 1, qRound(rows.bottom()) - 1).first;
        QVERIFY2(std::abs(inkLeft - printed) <= 2,
            qPrintable(QStringLiteral("border at %1, printed at %2").arg(inkLeft).arg(printed)));
    }

    // A list level's indent shows at the width the report gives it, and prints so.
    void listLevelIndentShowsAtTrueSize()
    {
        auto editor
            = ShowReport("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\\pard x\\par}", 3);
        QTextListFormat list;
        list.setStyle(QTextListFormat::ListDisc);
        list.setIndent(1);
        QTextCursor(editor->document()).createList(list);
        QCoreApplication::processEvents();
        const qreal indent = vmr::reports::IndentWidthInPoints(*editor->document());
        const auto textStart = [](const QTextBlock& block) {
            const QTextLine line = block.layout()->lineAt(0);
            return (block.document()->documentLayout()->blockBoundingRect(block).left()
                       + line.cursorToX(line.textLength() - 1))
                / vmr::reports::UnitsPerPoint(*block.document());
        };
        const qreal shown = textStart(editor->document()->firstBlock());
        QVERIFY2(
            std::abs(shown - indent) <= 0.5, qPrintable(QStringLiteral("%1 for %2").arg(shown).arg(indent)));
        const vmr::reports::TPaginator pages(editor->Report());
        const qreal printed = textStart(pages.Page(1).Body()->firstBlock());
        QVERIFY2(std::abs(printed - indent) <= 0.5,
            qPrintable(QStringLiteral("%1 for %2").arg(printed).arg(indent)));
    }
};

QTEST_MAIN(TestWPRichText)
#include "testwprichtext.moc"
