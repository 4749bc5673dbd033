/*
 * Checks the rule that fits a window rectangle to a screen, then the round trip of placements
 * through an ini file. FitPlacement takes the screen size as an argument, so its rows do not
 * depend on the real display. The other slots write a section with SavePlacement or TIniFile and
 * let RestorePlacement apply it to another widget.
 */
#include "ui/WindowPlacement.h"

#include "common/TIniFile.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace vmr;

class TestWindowPlacement : public QObject {
    Q_OBJECT

private:
    // Shared by the slots that write files; each uses its own ini name, so their order does not
    // matter.
    QTemporaryDir FDir;

private slots:
    void fitsTheScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<bool>("sizeable");
        QTest::addColumn<QRect>("fitted"); // on a 1280 x 1024 screen
        QTest::newRow("inside") << QRect(100, 50, 600, 400) << true << QRect(100, 50, 600, 400);
        QTest::newRow("top below the screen") << QRect(10, 5000, 600, 400) << true << QRect(10, 0, 600, 400);
        // 985 is past 1024 - 40 = 984, so too little of the window would show and the top goes
        // back to 0.
        QTest::newRow("top in the last 40") << QRect(10, 985, 600, 400) << true << QRect(10, 0, 600, 400);
        QTest::newRow("negative left") << QRect(-5, 10, 600, 400) << true << QRect(0, 10, 600, 400);
        QTest::newRow("too narrow") << QRect(0, 0, 50, 400) << true << QRect(0, 0, 160, 400);
        QTest::newRow("too low") << QRect(0, 0, 600, 20) << true << QRect(0, 0, 600, 171);
        // 1250 by 990 would fit, yet a size this near the screen's is taken up to the full 1280 by
        // 1024.
        QTest::newRow("too large") << QRect(0, 0, 1250, 990) << true << QRect(0, 0, 1280, 1024);
        QTest::newRow("dialog keeps its size") << QRect(0, 0, 50, 20) << false << QRect(0, 0, 50, 20);
    }

    void fitsTheScreen()
    {
        QFETCH(QRect, stored);
        QFETCH(bool, sizeable);
        QFETCH(QRect, fitted);
        QCOMPARE(ui::FitPlacement(stored, QSize(1280, 1024), sizeable), fitted);
    }

    void savedPlacementComesBack()
    {
        const QString ini = FDir.filePath(QStringLiteral("velmora4.ini"));
        QWidget saved;
        saved.setGeometry(30, 40, 500, 300);
        ui::SavePlacement(ini, QStringLiteral("rtfedit"), &saved);
        common::TIniFile file(ini);
        QCOMPARE(file.ReadInteger(QStringLiteral("rtfedit"), QStringLiteral("width"), 0), 500);
        QCOMPARE(file.ReadString(QStringLiteral("rtfedit"), QStringLiteral("maximized"), QString()),
            QStringLiteral("0"));

        QWidget restored;
        // Differs from the stored size, so 500 by 300 can only come from the file.
        restored.resize(100, 100);
        ui::RestorePlacement(ini, QStringLiteral("rtfedit"), &restored);
        QCOMPARE(restored.size(), QSize(500, 300));
        QCOMPARE(restored.pos(), saved.pos());

        // A fixed-size dialog takes the position only.
        QDialog dialog;
        dialog.setFixedSize(200, 120);
        // The section was saved in lower case; its name is matched without regard to case.
        ui::RestorePlacement(ini, QStringLiteral("RTFEDIT"), &dialog);
        QCOMPARE(dialog.size(), QSize(200, 120));
        QCOMPARE(dialog.pos(), saved.pos());

        // No section, no form: nothing happens.
        QWidget untouched;
        untouched.resize(123, 45);
        ui::RestorePlacement(ini, QStringLiteral("other"), &untouched);
        ui::RestorePlacement(ini, QStringLiteral("rtfedit"), nullptr);
        QCOMPARE(untouched.size(), QSize(123, 45));
    }

    void maximizedIsRestored()
    {
        const QString ini = FDir.filePath(QStringLiteral("max.ini"));
        {
            // The block ends the file object before RestorePlacement reads the same path. The
            // section holds the flag alone, with no position or size.
            common::TIniFile file(ini);
            file.WriteBool(QStringLiteral("main"), QStringLiteral("maximized"), true);
        }
        QWidget form;
        ui::RestorePlacement(ini, QStringLiteral("main"), &form);
        QVERIFY(form.windowState().testFlag(Qt::WindowMaximized));
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "testwindowplacement.moc"
