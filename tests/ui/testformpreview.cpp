/*
 * Drives the print preview window over a real document and checks its page box, keys, wheel, zoom,
 * buttons and window size. The document is written, loaded and laid out once into three pages;
 * each test then opens its own preview over those shared pages through Open. Printing is replaced
 * by a callback that only counts, and init sets that count back to zero before each test.
 */
#include "ui/TFormPreview.h"
#include "ui/TVmrRTFFile.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using vmr::ui::TFormPreview;
using vmr::ui::TVmrRTFFile;

class TestFormPreview : public QObject {
    Q_OBJECT

private:
    // Declared first and so destroyed last, after the document, its pages and the renderer made
    // from them.
    QTemporaryDir FDir;
    std::unique_ptr<TVmrRTFFile> FDocument;
    std::unique_ptr<vmr::reports::TPaginator> FPages;
    std::unique_ptr<vmr::reports::TPageRenderer> FRenderer;
    int FPrints = 0;

    std::unique_ptr<TFormPreview> Open()
    {
        // Takes the place of real printing: it counts the call and returns the sentence that
        // SentText must then show.
        auto preview = std::make_unique<TFormPreview>(*FPages, *FRenderer, [this](const auto&) {
            ++FPrints;
            return QStringLiteral("Sent to Desk: report.rtf, 3 page(s), 1 copy");
        });
        preview->show();
        // QVERIFY cannot be used in a function that returns a value, so a window that never
        // appears gives null and each caller checks for it.
        if (!QTest::qWaitForWindowExposed(preview.get()))
            return nullptr;
        return preview;
    }

    static QScrollBar* Vertical(TFormPreview& preview)
    {
        return preview.findChild<QScrollArea*>()->verticalScrollBar();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // Set before any program object is made, so whatever looks up AppData finds the temporary
        // folder and not the user's own.
        qputenv("AppData", QFile::encodeName(FDir.path()));
        QByteArray body;
        for (int i = 0; i < 100; ++i)
            body += "\\pard Line " + QByteArray::number(i) + "\\par\n";
        const QString path = FDir.filePath(QStringLiteral("report.rtf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi\\fs24 " + body + "}");
        file.close();
        FDocument = std::make_unique<TVmrRTFFile>();
        FDocument->Init(false);
        FDocument->LoadWithOptions(path, QString(), true);
        FDocument->SetViewMode(6, 0);
        FPages = FDocument->LayoutPages();
        FRenderer = FDocument->Renderer(*FPages);
        // The tests take 3 as the last page. If the layout of the hundred lines gives another
        // count, this fails and Qt Test runs none of them.
        QCOMPARE(FPages->PageCount(), 3);
    }

    void init() { FPrints = 0; }

    void enterInThePageBoxOnlyGoesToThePage()
    {
        const auto preview = Open();
        QVERIFY(preview);
        // In a dialog, Enter presses a default or autoDefault button, so a single one left here
        // could print while the user is only choosing a page.
        for (const QPushButton* button : preview->findChildren<QPushButton*>())
            QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->text()));
        auto* pageBox = preview->findChild<QSpinBox*>();
        pageBox->setFocus();
        pageBox->selectAll();
        // The selected text is replaced, so the box holds 3 and not 13. The page must stay at 1
        // until Return confirms the number.
        QTest::keyClicks(pageBox, QStringLiteral("3"));
        QCOMPARE(preview->CurrentPage(), 1);
        QTest::keyClick(pageBox, Qt::Key_Return);
        QCOMPARE(preview->CurrentPage(), 3);
        QTest::keyClick(pageBox, Qt::Key_Return);
        QTest::keyClick(preview.get(), Qt::Key_Enter);
        QCOMPARE(FPrints, 0);
        QVERIFY(preview->isVisible());

        // The Print button prints and the preview says what was sent.
        preview->findChild<QPushButton*>(QStringLiteral("btnPrint"))->click();
        QCOMPARE(FPrints, 1);
        QCOMPARE(preview->SentText(), QStringLiteral("Sent to Desk: report.rtf, 3 page(s), 1 copy"));
    }

    void pageKeysAndWheelGoThroughAllPagesAndKeepTheZoom_data()
    {
        QTest::addColumn<bool>("wheel");
        QTest::addColumn<bool>("zoomBoxFocused");
        QTest::newRow("page down") << false << false;
        QTest::newRow("page down in the zoom box") << false << true;
        QTest::newRow("wheel") << true << false;
        QTest::newRow("wheel over the zoom box") << true << true;
    }

    void pageKeysAndWheelGoThroughAllPagesAndKeepTheZoom()
    {
        QFETCH(bool, wheel);
        QFETCH(bool, zoomBoxFocused);
        const auto preview = Open();
        QVERIFY(preview);
        preview->SetZoom(150);
        auto* zoomBox = preview->findChild<QComboBox*>();
        QWidget* target = zoomBoxFocused ? static_cast<QWidget*>(zoomBox)
                                         : preview->findChild<QScrollArea*>()->viewport();
        target->setFocus();
        QScrollBar* vertical = Vertical(*preview);
        QVERIFY(vertical->maximum() > 0);
        int steps = 0;
        bool scrolledWithinAPage = false;
        // The limit of 500 steps turns a preview that no longer moves on into a failed comparison
        // instead of an endless loop.
        while (preview->CurrentPage() < 3 && steps++ < 500) {
            const int before = vertical->value();
            if (wheel) {
                // A turn of -120 is one notch of a common wheel towards the user. Left to itself,
                // a combo box would change its entry on this event, and so change the zoom.
                QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(target, &event);
            } else {
                QTest::keyClick(target, Qt::Key_PageDown);
            }
            // Turning a page can set the bar back, so only a rise counts as scrolling inside a
            // page.
            scrolledWithinAPage |= vertical->value() > before;
        }
        QCOMPARE(preview->CurrentPage(), 3);
        QVERIFY(scrolledWithinAPage);
        QCOMPARE(preview->Zoom(), 150);
        QCOMPARE(zoomBox->currentText(), QStringLiteral("150%"));

        // Back up: the previous page shows from its foot.
        vertical->setValue(0);
        QTest::keyClick(preview.get(), Qt::Key_PageUp);
        QCOMPARE(preview->CurrentPage(), 2);
        QCOMPARE(vertical->value(), vertical->maximum());
    }

    void wholePageZoomShowsTheWholePage()
    {
        const auto preview = Open();
        QVERIFY(preview);
        auto* zoomBox = preview->findChild<QComboBox*>();
        const int index = zoomBox->findText(QStringLiteral("Whole page"));
        QVERIFY(index >= 0);
        zoomBox->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // the test emits it.
        emit zoomBox->activated(index);
        QCOMPARE(preview->Zoom(), TFormPreview::WholePage);
        const QWidget* viewport = preview->findChild<QScrollArea*>()->viewport();
        const QLabel* page = qobject_cast<QLabel*>(preview->findChild<QScrollArea*>()->widget());
        QVERIFY(page->height() <= viewport->height());
        QVERIFY(page->width() <= viewport->width());
        QCOMPARE(Vertical(*preview)->maximum(), 0);
    }

    void navigationButtonsHaveIconsAndTips()
    {
        const auto preview = Open();
        QVERIFY(preview);
        const QList<QToolButton*> buttons = preview->findChildren<QToolButton*>();
        QCOMPARE(buttons.size(), 6);
        for (const QToolButton* button : buttons) {
            QVERIFY(!button->icon().isNull());
            QVERIFY(!button->toolTip().isEmpty());
        }
    }

    void opensToFitTheScreenAndWhereItWasLeft()
    {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QRect moved;
        {
            const auto preview = Open();
            QVERIFY(preview);
            QVERIFY2(room.contains(preview->frameGeometry()),
                qPrintable(QStringLiteral("%1x%2").arg(preview->width()).arg(preview->height())));
            // The geometry is read back after this call because a minimum size can make the window
            // larger than asked.
            preview->setGeometry(room.left() + 30, room.top() + 20, room.width() / 2, room.height() / 2);
            moved = preview->geometry();
            // The first preview is closed and destroyed before the second opens, so the size can
            // only come from what was stored.
            preview->accept();
        }
        const auto again = Open();
        QVERIFY(again);
        QCOMPARE(again->size(), moved.size());
    }
};

QTEST_MAIN(TestFormPreview)
#include "testformpreview.moc"
