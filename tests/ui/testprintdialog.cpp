#include "TPrivateCups.h"
#include "common/Exception.h"
#include "common/MachineInfo.h"
#include "print/Printers.h"
#include "print/TPrintProfiles.h"
#include "print/TPrinterList.h"
#include "ui/TfrmPrintDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vmr;
using ui::TfrmPrintDialog;
using vmr::testing::TPrivateCups;

class TestPrintDialog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FSettings;
    TPrivateCups FCups;
    std::unique_ptr<TfrmPrintDialog> FDialog; // one dialog for the whole run, as in the program

    static QStringList Items(const QComboBox* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items.append(list->itemText(i));
        return items;
    }

    static QString ErrorOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const common::Exception& e) {
            return e.Message();
        }
        return QString();
    }

    void Choose(QComboBox* list, const QString& text)
    {
        list->setCurrentIndex(list->findText(text));
        QCOMPARE(list->currentText(), text);
    }

    const QStringList TwoTrays{QStringLiteral("Tray 1 (letterhead)"), QStringLiteral("Tray 2 (plain)")};

private slots:
    // Opens the dialog as the program does and runs check on it, then cancels.
    void WhileOpen(TfrmPrintDialog& dialog, const std::function<void()>& check)
    {
        QTimer::singleShot(0, &dialog, [&dialog, check] {
            check();
            dialog.reject();
        });
        dialog.exec();
    }

    void initTestCase()
    {
        QVERIFY(FSettings.isValid());
        qputenv("AppData", QFile::encodeName(FSettings.path()));
        QVERIFY2(FCups.Start(), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddPrinterWithoutTrays(QStringLiteral("Plain")), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddTwoTrayPrinter(QStringLiteral("Desk")), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddPrinter(QStringLiteral("Ward"), QStringLiteral("longtray.ppd")),
            qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.SetDefault(QStringLiteral("Desk")), qPrintable(FCups.ErrorText()));
        print::Printers().Refresh();
        FDialog = std::make_unique<TfrmPrintDialog>();
    }

    void cleanupTestCase() { FDialog.reset(); }

    void opensOnTheCurrentPrinter()
    {
        TfrmPrintDialog& dialog = *FDialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Printer Selection"));
        QCOMPARE(dialog.lblBin1->text(), QStringLiteral("Paper source for page 1"));
        QCOMPARE(dialog.lblBin2->text(), QStringLiteral("Paper source for page 2"));
        QCOMPARE(dialog.cboBin2->toolTip(), QStringLiteral("Used for page 2 and every later page"));
        QVERIFY(!dialog.lblNoPrinters->isVisibleTo(&dialog));
        QCOMPARE(Items(dialog.cboPrinter),
            QStringList({QStringLiteral("Desk"), QStringLiteral("Plain"), QStringLiteral("Ward")}));
        QCOMPARE(dialog.cboPrinter->currentText(), QStringLiteral("Desk"));
        QCOMPARE(Items(dialog.cboBin1), TwoTrays);
        QCOMPARE(Items(dialog.cboBin2), TwoTrays);
        QCOMPARE(dialog.cboBin1->itemData(1).toInt(), 2);
        QCOMPARE(dialog.edtCopies->text(), QStringLiteral("1"));
        QCOMPARE(dialog.edtCopies->maxLength(), 2);
    }

    void printerChangeRefillsBothTrayLists()
    {
        TfrmPrintDialog& dialog = *FDialog;
        Choose(dialog.cboPrinter, QStringLiteral("Desk"));
        Choose(dialog.cboBin2, QStringLiteral("Tray 2 (plain)"));
        Choose(dialog.cboPrinter, QStringLiteral("Plain"));
        QCOMPARE(print::CurrentPrinterName(), QStringLiteral("Plain"));
        QVERIFY(Items(dialog.cboBin1).isEmpty());
        QVERIFY(Items(dialog.cboBin2).isEmpty());
        Choose(dialog.cboPrinter, QStringLiteral("Ward"));
        QCOMPARE(print::CurrentPrinterName(), QStringLiteral("Ward"));
        QCOMPARE(Items(dialog.cboBin2), TwoTrays + QStringList{QStringLiteral("Large Capacity Feeder fo")});
        QCOMPARE(dialog.cboBin2->currentIndex(), 0);
    }

    void copies_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("copies");
        QTest::newRow("empty") << ""
                               << "" << 1;
        QTest::newRow("zero") << "0"
                              << "0" << 1;
        QTest::newRow("twelve") << "12"
                                << "12" << 12;
        QTest::newRow("third character refused") << "123"
                                                 << "12" << 12;
        QTest::newRow("sign refused") << "-3"
                                      << "3" << 3;
    }

    void copies()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, copies);
        TfrmPrintDialog& dialog = *FDialog;
        dialog.show();
        dialog.edtCopies->clear();
        QTest::keyClicks(dialog.edtCopies, typed);
        QCOMPARE(dialog.edtCopies->text(), shown);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Copies(), copies);
    }

    void okReturnsTheChoicesAndTheDialogKeepsThem()
    {
        TfrmPrintDialog& dialog = *FDialog;
        dialog.show();
        Choose(dialog.cboPrinter, QStringLiteral("Desk"));
        Choose(dialog.cboBin1, QStringLiteral("Tray 1 (letterhead)"));
        Choose(dialog.cboBin2, QStringLiteral("Tray 2 (plain)"));
        dialog.edtCopies->setText(QStringLiteral("3"));
        print::SelectPrinter(QStringLiteral("Plain")); // someone else changed the current printer
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.PrinterName(), QStringLiteral("Desk"));
        QCOMPARE(dialog.PaperSource1(), QStringLiteral("Tray 1 (letterhead)"));
        QCOMPARE(dialog.PaperSource2(), QStringLiteral("Tray 2 (plain)"));
        QCOMPARE(dialog.Copies(), 3);
        QCOMPARE(print::CurrentPrinterName(), QStringLiteral("Desk"));

        // Shown again, it offers the last choices; Cancel changes nothing.
        dialog.show();
        QCOMPARE(dialog.cboPrinter->currentText(), QStringLiteral("Desk"));
        QCOMPARE(dialog.cboBin2->currentText(), QStringLiteral("Tray 2 (plain)"));
        QCOMPARE(dialog.edtCopies->text(), QStringLiteral("3"));
        Choose(dialog.cboBin1, QStringLiteral("Tray 2 (plain)"));
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.PaperSource1(), QStringLiteral("Tray 1 (letterhead)"));
    }

    void okWithoutPrinterStaysOpen()
    {
        TfrmPrintDialog& dialog = *FDialog;
        dialog.show();
        dialog.setResult(0);
        {
            const QSignalBlocker blocker(dialog.cboPrinter);
            dialog.cboPrinter->setCurrentIndex(-1);
        }
        QCOMPARE(ErrorOf([&] { dialog.btnOKClick(); }), QStringLiteral("Please select a printer"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        dialog.reject();
    }

    void printersAreReadAgainOnOpeningAndOnRefresh()
    {
        TfrmPrintDialog& dialog = *FDialog;
        dialog.show();
        Choose(dialog.cboPrinter, QStringLiteral("Desk"));
        Choose(dialog.cboBin1, QStringLiteral("Tray 2 (plain)"));
        dialog.edtCopies->setText(QStringLiteral("7"));
        dialog.reject();
        QVERIFY2(FCups.AddTwoTrayPrinter(QStringLiteral("Annex")), qPrintable(FCups.ErrorText()));
        WhileOpen(dialog, [&] {
            QCOMPARE(Items(dialog.cboPrinter),
                QStringList({QStringLiteral("Annex"), QStringLiteral("Desk"), QStringLiteral("Plain"),
                    QStringLiteral("Ward")}));
            // The choice made before stays while its printer is there.
            QCOMPARE(dialog.cboPrinter->currentText(), QStringLiteral("Desk"));
            QCOMPARE(dialog.cboBin1->currentText(), QStringLiteral("Tray 2 (plain)"));
            QCOMPARE(dialog.edtCopies->text(), QStringLiteral("7"));
        });

        Choose(dialog.cboPrinter, QStringLiteral("Annex"));
        QVERIFY2(FCups.RemovePrinter(QStringLiteral("Annex")), qPrintable(FCups.ErrorText()));
        dialog.btnRefresh->click();
        QCOMPARE(Items(dialog.cboPrinter),
            QStringList({QStringLiteral("Desk"), QStringLiteral("Plain"), QStringLiteral("Ward")}));
        QVERIFY(!dialog.cboPrinter->currentText().isEmpty());
        QCOMPARE(Items(dialog.cboBin1).isEmpty(), dialog.cboPrinter->currentText() == QLatin1String("Plain"));
    }

    void choicesAreRememberedAcrossARestart()
    {
        {
            TfrmPrintDialog first;
            const auto printWith = [&](const QString& printer, const QString& tray1, const QString& tray2,
                                       const QString& copies) {
                first.show();
                Choose(first.cboPrinter, printer);
                Choose(first.cboBin1, tray1);
                Choose(first.cboBin2, tray2);
                first.edtCopies->setText(copies);
                first.btnOK->click();
                QCOMPARE(first.result(), int(QDialog::Accepted));
            };
            printWith(QStringLiteral("Ward"), QStringLiteral("Tray 2 (plain)"),
                QStringLiteral("Large Capacity Feeder fo"), QStringLiteral("4"));
            printWith(QStringLiteral("Desk"), QStringLiteral("Tray 1 (letterhead)"),
                QStringLiteral("Tray 2 (plain)"), QStringLiteral("2"));
        }
        print::SelectPrinter(QStringLiteral("Plain"));

        // A new run offers the last printer with its trays and copies, and each printer's own.
        TfrmPrintDialog next;
        WhileOpen(next, [&] {
            QCOMPARE(next.cboPrinter->currentText(), QStringLiteral("Desk"));
            QCOMPARE(next.cboBin1->currentText(), QStringLiteral("Tray 1 (letterhead)"));
            QCOMPARE(next.cboBin2->currentText(), QStringLiteral("Tray 2 (plain)"));
            QCOMPARE(next.edtCopies->text(), QStringLiteral("2"));
            Choose(next.cboPrinter, QStringLiteral("Ward"));
            QCOMPARE(next.cboBin1->currentText(), QStringLiteral("Tray 2 (plain)"));
            QCOMPARE(next.cboBin2->currentText(), QStringLiteral("Large Capacity Feeder fo"));
            QCOMPARE(next.edtCopies->text(), QStringLiteral("4"));
            Choose(next.cboPrinter, QStringLiteral("Plain"));
            QVERIFY(Items(next.cboBin1).isEmpty());
            QCOMPARE(next.edtCopies->text(), QStringLiteral("4"));
        });
    }

    void matchingProfileWinsOverTheRememberedChoice_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("tray1");
        QTest::addColumn<QString>("copies");
        QTest::newRow("pattern matches") << "0815_Consult_smith.rtf"
                                         << "Ward"
                                         << "Large Capacity Feeder fo"
                                         << "3";
        QTest::newRow("no pattern, no default") << "0815_letter.rtf"
                                                << "Desk"
                                                << "Tray 1 (letterhead)"
                                                << "2";
    }

    void matchingProfileWinsOverTheRememberedChoice()
    {
        QFETCH(QString, report);
        QFETCH(QString, printer);
        QFETCH(QString, tray1);
        QFETCH(QString, copies);
        TfrmPrintDialog dialog;
        dialog.show();
        // Saved from the dialog: the choice shown becomes a profile, edited before saving.
        Choose(dialog.cboPrinter, QStringLiteral("Ward"));
        Choose(dialog.cboBin1, QStringLiteral("Large Capacity Feeder fo"));
        dialog.edtCopies->setText(QStringLiteral("3"));
        QTimer::singleShot(0, &dialog, [] {
            auto* profiles = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(profiles);
            profiles->findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("Consults"));
            profiles->findChild<QLineEdit*>(QStringLiteral("edtPattern"))
                ->setText(QStringLiteral("*_consult_*"));
            profiles->findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
            profiles->accept();
        });
        dialog.btnSaveProfile->click();
        Choose(dialog.cboPrinter, QStringLiteral("Desk"));
        Choose(dialog.cboBin1, QStringLiteral("Tray 1 (letterhead)"));
        dialog.edtCopies->setText(QStringLiteral("2"));
        dialog.btnOK->click();

        dialog.OfferProfileFor(report);
        WhileOpen(dialog, [&] {
            QCOMPARE(dialog.cboPrinter->currentText(), printer);
            QCOMPARE(dialog.cboBin1->currentText(), tray1);
            QCOMPARE(dialog.edtCopies->text(), copies);
        });
        print::TPrintProfiles(common::UserIniFileName()).Remove(QStringLiteral("Consults"));
    }

    void noPrintersInstalled()
    {
        {
            TPrivateCups empty;
            QVERIFY2(empty.Start(), qPrintable(empty.ErrorText()));
            TfrmPrintDialog dialog;
            WhileOpen(dialog, [&] {
                QVERIFY(Items(dialog.cboPrinter).isEmpty());
                QVERIFY(dialog.lblNoPrinters->isVisible());
                QVERIFY(dialog.lblNoPrinters->text().startsWith(
                    QStringLiteral("No printers defined on this computer. Add a printer")));
            });
        }
        print::Printers().Refresh();
    }

    void printSystemDownIsToldOnOpening()
    {
        {
            TPrivateCups down;
            QVERIFY2(down.Start(), qPrintable(down.ErrorText()));
            TfrmPrintDialog dialog;
            down.Stop();
            QTimer::singleShot(0, &dialog, &QDialog::reject); // should it open after all
            QVERIFY(ErrorOf([&] { dialog.exec(); }).startsWith(QStringLiteral("The print system (CUPS at ")));
            QVERIFY(!dialog.isVisible());
        }
        print::Printers().Refresh();
    }

    void printerRemovedAfterTheListWasShown()
    {
        TfrmPrintDialog& dialog = *FDialog;
        QVERIFY2(FCups.RemovePrinter(QStringLiteral("Ward")), qPrintable(FCups.ErrorText()));
        {
            const QSignalBlocker blocker(dialog.cboPrinter);
            Choose(dialog.cboPrinter, QStringLiteral("Ward"));
        }
        QCOMPARE(ErrorOf([&] { dialog.cboPrinterChange(); }),
            QStringLiteral("Printer not defined in CUPS - WARD"));
        QVERIFY(Items(dialog.cboBin1).isEmpty());
        QCOMPARE(ErrorOf([&] { dialog.btnOKClick(); }), QStringLiteral("Printer not defined in CUPS - WARD"));
        QCOMPARE(dialog.PrinterName(), QStringLiteral("Desk"));
    }
};

QTEST_MAIN(TestPrintDialog)
#include "testprintdialog.moc"
